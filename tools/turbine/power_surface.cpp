#include "power_surface.h"

#include <algorithm>
#include <cstddef>
#include <numbers>

namespace discon::turbine {

namespace {

// The second derivatives at the nodes of the not-a-knot cubic spline through (x[i], y[i]): the third derivative is
// continuous across the second and the last but one node, so the spline reproduces any cubic, edges included.
std::vector<double> splineCurvatures(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    std::vector<double> curvature(n, 0.0);
    if (n == 3) {
        // The parabola through the three points.
        const double second = 2.0 * ((y[2] - y[1]) / (x[2] - x[1]) - (y[1] - y[0]) / (x[1] - x[0])) / (x[2] - x[0]);
        curvature.assign(3, second);
    }
    if (n < 4) {
        return curvature;
    }
    std::vector<double> h(n - 1);
    std::vector<double> slope(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = x[i + 1] - x[i];
        slope[i] = (y[i + 1] - y[i]) / h[i];
    }
    // Rows 1 .. n-2 of h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (slope[i] - slope[i-1]), with M[0] and
    // M[n-1] eliminated through the end conditions: a tridiagonal system, solved by the Thomas algorithm.
    std::vector<double> lower(n, 0.0);
    std::vector<double> diagonal(n, 0.0);
    std::vector<double> upper(n, 0.0);
    std::vector<double> right(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        lower[i] = h[i - 1];
        diagonal[i] = 2.0 * (h[i - 1] + h[i]);
        upper[i] = h[i];
        right[i] = 6.0 * (slope[i] - slope[i - 1]);
    }
    // M[0] = ((h0 + h1) M[1] - h0 M[2]) / h1 and M[n-1] = ((a + b) M[n-2] - b M[n-3]) / a, a = h[n-3], b = h[n-2].
    diagonal[1] += h[0] * (h[0] + h[1]) / h[1];
    upper[1] -= h[0] * h[0] / h[1];
    const double a = h[n - 3];
    const double b = h[n - 2];
    diagonal[n - 2] += b * (a + b) / a;
    lower[n - 2] -= b * b / a;
    for (std::size_t i = 2; i + 1 < n; ++i) {
        const double factor = lower[i] / diagonal[i - 1];
        diagonal[i] -= factor * upper[i - 1];
        right[i] -= factor * right[i - 1];
    }
    curvature[n - 2] = right[n - 2] / diagonal[n - 2];
    for (std::size_t i = n - 3; i >= 1; --i) {
        curvature[i] = (right[i] - upper[i] * curvature[i + 1]) / diagonal[i];
    }
    curvature[0] = ((h[0] + h[1]) * curvature[1] - h[0] * curvature[2]) / h[1];
    curvature[n - 1] = ((a + b) * curvature[n - 2] - b * curvature[n - 3]) / a;
    return curvature;
}

// The spline's slopes at the nodes.
std::vector<double> splineSlopes(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    const std::vector<double> curvature = splineCurvatures(x, y);
    std::vector<double> slopes(n, 0.0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = x[i + 1] - x[i];
        slopes[i] = (y[i + 1] - y[i]) / h - h * (2.0 * curvature[i] + curvature[i + 1]) / 6.0;
    }
    const double h = x[n - 1] - x[n - 2];
    slopes[n - 1] = (y[n - 1] - y[n - 2]) / h + h * (curvature[n - 2] + 2.0 * curvature[n - 1]) / 6.0;
    return slopes;
}

// The cell [axis[i], axis[i + 1]] that holds value (clamped to the axis), and the position t in [0, 1] within it.
struct Cell {
    std::size_t index = 0;
    double width = 1.0;
    double t = 0.0;
    bool clamped = false;
};

Cell cellOf(const std::vector<double>& axis, double value)
{
    Cell cell;
    const double low = axis.front();
    const double high = axis.back();
    cell.clamped = !(value >= low && value <= high);
    const double position = std::clamp(value, low, high);
    const auto upper = std::upper_bound(axis.begin(), axis.end(), position);
    const auto index = static_cast<std::size_t>(std::distance(axis.begin(), upper));
    cell.index = std::min(index == 0 ? 0 : index - 1, axis.size() - 2);
    cell.width = axis[cell.index + 1] - axis[cell.index];
    cell.t = (position - axis[cell.index]) / cell.width;
    return cell;
}

// Cubic Hermite basis on [0, 1]: weights of the start value, the end value, the start slope and the end slope, and
// their derivatives.
struct Hermite {
    double startValue;
    double endValue;
    double startSlope;
    double endSlope;
};

Hermite hermite(double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    return {2.0 * t3 - 3.0 * t2 + 1.0, -2.0 * t3 + 3.0 * t2, t3 - 2.0 * t2 + t, t3 - t2};
}

Hermite hermiteDerivative(double t)
{
    const double t2 = t * t;
    return {6.0 * t2 - 6.0 * t, -6.0 * t2 + 6.0 * t, 3.0 * t2 - 4.0 * t + 1.0, 3.0 * t2 - 2.0 * t};
}

}  // namespace

PowerSurface makePowerSurface(const PerformanceTable& table)
{
    PowerSurface surface;
    surface.tipSpeedRatios = table.tipSpeedRatios;
    for (const double degrees : table.pitchDegrees) {
        surface.pitches.push_back(degrees * (std::numbers::pi / 180.0));
    }
    surface.values = table.powerCoefficients;
    const std::size_t rows = surface.tipSpeedRatios.size();
    const std::size_t columns = surface.pitches.size();
    surface.slopesPitch.resize(rows * columns);
    surface.slopesTipSpeedRatio.resize(rows * columns);
    surface.crossDerivatives.resize(rows * columns);

    for (std::size_t row = 0; row < rows; ++row) {
        const std::vector<double> values(surface.values.begin() + static_cast<std::ptrdiff_t>(row * columns),
                                         surface.values.begin() + static_cast<std::ptrdiff_t>((row + 1) * columns));
        const std::vector<double> slopes = splineSlopes(surface.pitches, values);
        std::copy(slopes.begin(), slopes.end(),
                  surface.slopesPitch.begin() + static_cast<std::ptrdiff_t>(row * columns));
    }
    std::vector<double> values(rows);
    std::vector<double> pitchSlopes(rows);
    for (std::size_t column = 0; column < columns; ++column) {
        for (std::size_t row = 0; row < rows; ++row) {
            values[row] = surface.values[row * columns + column];
            pitchSlopes[row] = surface.slopesPitch[row * columns + column];
        }
        const std::vector<double> slopes = splineSlopes(surface.tipSpeedRatios, values);
        const std::vector<double> cross = splineSlopes(surface.tipSpeedRatios, pitchSlopes);
        for (std::size_t row = 0; row < rows; ++row) {
            surface.slopesTipSpeedRatio[row * columns + column] = slopes[row];
            surface.crossDerivatives[row * columns + column] = cross[row];
        }
    }
    return surface;
}

namespace {

// One corner's share of the patch: its value, slopes and cross derivative (scaled to the cell) under the Hermite
// weights along each axis (those of the basis for the value, those of its derivative for a slope).
double cornerTerm(double f, double fx, double fy, double fxy, double vx, double sx, double vy, double sy)
{
    return f * vx * vy + fx * sx * vy + fy * vx * sy + fxy * sx * sy;
}

// The patch of the cell that holds the point; the partial derivatives only when asked for, since the simulator
// needs the value alone several times a step. The value is the same either way, term for term.
template <bool kWithSlopes>
SurfaceSample evaluate(const PowerSurface& surface, double tipSpeedRatio, double pitch)
{
    const Cell x = cellOf(surface.tipSpeedRatios, tipSpeedRatio);
    const Cell y = cellOf(surface.pitches, pitch);
    const Hermite hx = hermite(x.t);
    const Hermite hy = hermite(y.t);
    const Hermite dx = kWithSlopes ? hermiteDerivative(x.t) : Hermite{};
    const Hermite dy = kWithSlopes ? hermiteDerivative(y.t) : Hermite{};
    const std::size_t columns = surface.pitches.size();

    SurfaceSample sample;
    for (std::size_t corner = 0; corner < 4; ++corner) {
        const bool xEnd = (corner & 1U) != 0;
        const bool yEnd = (corner & 2U) != 0;
        const std::size_t node = (x.index + (xEnd ? 1 : 0)) * columns + y.index + (yEnd ? 1 : 0);
        const double f = surface.values[node];
        const double fx = surface.slopesTipSpeedRatio[node] * x.width;
        const double fy = surface.slopesPitch[node] * y.width;
        const double fxy = surface.crossDerivatives[node] * x.width * y.width;
        const double vx = xEnd ? hx.endValue : hx.startValue;
        const double sx = xEnd ? hx.endSlope : hx.startSlope;
        const double vy = yEnd ? hy.endValue : hy.startValue;
        const double sy = yEnd ? hy.endSlope : hy.startSlope;
        sample.value += cornerTerm(f, fx, fy, fxy, vx, sx, vy, sy);
        if constexpr (kWithSlopes) {
            const double dvx = xEnd ? dx.endValue : dx.startValue;
            const double dsx = xEnd ? dx.endSlope : dx.startSlope;
            const double dvy = yEnd ? dy.endValue : dy.startValue;
            const double dsy = yEnd ? dy.endSlope : dy.startSlope;
            sample.dTipSpeedRatio += cornerTerm(f, fx, fy, fxy, dvx, dsx, vy, sy);
            sample.dPitch += cornerTerm(f, fx, fy, fxy, vx, sx, dvy, dsy);
        }
    }
    if constexpr (kWithSlopes) {
        sample.dTipSpeedRatio = x.clamped ? 0.0 : sample.dTipSpeedRatio / x.width;
        sample.dPitch = y.clamped ? 0.0 : sample.dPitch / y.width;
    }
    sample.inside = !x.clamped && !y.clamped;
    return sample;
}

}  // namespace

SurfaceSample sampleSurface(const PowerSurface& surface, double tipSpeedRatio, double pitch)
{
    return evaluate<true>(surface, tipSpeedRatio, pitch);
}

double powerCoefficient(const PowerSurface& surface, double tipSpeedRatio, double pitch)
{
    return evaluate<false>(surface, tipSpeedRatio, pitch).value;
}

bool insideSurface(const PowerSurface& surface, double tipSpeedRatio, double pitch)
{
    return tipSpeedRatio >= surface.tipSpeedRatios.front() && tipSpeedRatio <= surface.tipSpeedRatios.back() &&
           pitch >= surface.pitches.front() && pitch <= surface.pitches.back();
}

}  // namespace discon::turbine
