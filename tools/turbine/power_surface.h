#pragma once

#include <vector>

#include "performance_table.h"

namespace discon::turbine {

// The power coefficient as a smooth function of tip-speed ratio and pitch (rad): the tensor-product cubic spline
// through the table's nodes, with not-a-knot ends. It passes through every node and is twice continuously
// differentiable, so its partial derivatives (the pitch sensitivity, the optimum over tip-speed ratio) are smooth
// across the cells rather than kinked at the nodes as with a piecewise-linear or Catmull-Rom surface; the not-a-knot
// ends keep its fourth-order accuracy up to the table's edges, where natural ends (zero curvature) would lose it.
// Each cell is evaluated as a bicubic Hermite patch from the spline's value, slopes and cross derivative at its four
// corners.
struct PowerSurface {
    std::vector<double> tipSpeedRatios;  // rising
    std::vector<double> pitches;         // rising, rad
    // Per node, row-major by tip-speed ratio: the value and the spline's dCp/dlambda, dCp/dtheta, d2Cp/dlambda dtheta.
    std::vector<double> values;
    std::vector<double> slopesTipSpeedRatio;
    std::vector<double> slopesPitch;
    std::vector<double> crossDerivatives;
};

PowerSurface makePowerSurface(const PerformanceTable& table);

struct SurfaceSample {
    double value = 0.0;
    double dTipSpeedRatio = 0.0;  // per unit tip-speed ratio
    double dPitch = 0.0;          // per rad
    bool inside = true;           // the point lies inside the table's range
};

// Outside the table's range the surface is held at its nearest edge: the value there, and no slope across it.
SurfaceSample sampleSurface(const PowerSurface& surface, double tipSpeedRatio, double pitch);
// The value alone, bit for bit sampleSurface's, without the work of the partial derivatives.
double powerCoefficient(const PowerSurface& surface, double tipSpeedRatio, double pitch);

bool insideSurface(const PowerSurface& surface, double tipSpeedRatio, double pitch);

}  // namespace discon::turbine
