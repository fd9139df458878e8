#pragma once

#include <optional>
#include <stdexcept>

#include "openfast_model.h"
#include "power_surface.h"
#include "rotor_bem.h"
#include "surface_grid.h"
#include "turbine_description.h"
#include "turbine_physics.h"

namespace discon::describe {

// The grid as asked for: the axes given by hand, or the default ones.
struct SurfaceRequest {
    std::optional<GridAxis> tipSpeedRatios;
    std::optional<GridAxis> pitchDegrees;
    double windSpeed = 8.0;
};

struct DescribedSurface {
    turbine::BemSurface bem;
    double seconds = 0.0;  // the time the BEM took, both passes
};

// The rotor's surface over the grid. The default tip-speed ratio axis is computed first up to the slowest steady
// point (or 18 without a base); while 1.5 x the region-2 optimum found on it lies beyond, the rows up to there are
// computed and appended (each point stands alone, so the result is that of one pass over the whole axis).
DescribedSurface describeSurface(const turbine::BemRotor& rotor, const std::optional<turbine::TurbineDescription>& base,
                                 double radius, const SurfaceRequest& request);

// The peak of the power coefficient over tip-speed ratio at one pitch (rad), the tuner's own: the region-2
// optimum at limits.min_pitch.
turbine::PowerOptimum optimumAtPitch(const turbine::PerformanceTable& table, double pitch);

// The peak over the whole surface: the maximum of its interpolant, which may lie between the nodes and above every one
// of them. Every cell is sampled on a lattice, and the best sample refined within the cells around it.
struct SurfacePeak {
    double tipSpeedRatio = 0.0;
    double pitchDegrees = 0.0;
    double powerCoefficient = 0.0;
};
SurfacePeak surfacePeak(const turbine::PowerSurface& surface);
// The same, never below the optimum `line` found along the pitch `linePitch` (rad) of the same surface.
SurfacePeak surfacePeak(const turbine::PowerSurface& surface, const turbine::PowerOptimum& line, double linePitch);

inline constexpr double kBetzLimit = 16.0 / 27.0;

// The surface gives the rotor no power anywhere (exit status 3).
class EmptySurface : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A surface no rotor has is refused, at the blade file that gives it (`blade`: its table's first line): a value that
// is not finite, or a power coefficient above the Betz limit, throws turbine::DescriptionError naming the grid point;
// no point of positive power throws EmptySurface.
void checkSurface(const turbine::PerformanceTable& table, const openfast::Source& blade);

}  // namespace discon::describe
