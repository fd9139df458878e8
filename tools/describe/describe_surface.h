#pragma once

#include <optional>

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

// The peak over the whole surface: the largest node, refined on the interpolated surface.
struct SurfacePeak {
    double tipSpeedRatio = 0.0;
    double pitchDegrees = 0.0;
    double powerCoefficient = 0.0;
};
SurfacePeak surfacePeak(const turbine::PowerSurface& surface);

}  // namespace discon::describe
