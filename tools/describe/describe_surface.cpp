/*
 * Evaluates a rotor's BEM performance over a grid of tip-speed ratio and pitch, and finds peaks on
 * it. describeSurface computes a first set of rows and, when the request leaves the tip-speed
 * ratio axis open and there is a base, asks optimumAtPitch whether appendRows must extend them.
 * surfacePeak works on a finished power surface: it picks the largest node, then refines it with
 * goldenMaximum. Angles are in degrees in the grid and in the reported peak, but in radians for
 * the optimum and the interpolated surface.
 */
#include "describe_surface.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>

#include "turbine_physics.h"

namespace discon::describe {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The maximum of a function on [a, b] by golden-section search.
double goldenMaximum(const std::function<double(double)>& f, double a, double b)
{
    // Each step keeps 0.618 of the interval: [0, 1] is probed at 0.382 and 0.618, and about 48
    // steps bring it below 1e-10. The cap of 100 ends the loop even where rounding stops the
    // interval from shrinking further.
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 100 && b - a > 1e-10; ++i) {
        const double c = b - golden * (b - a);
        const double d = a + golden * (b - a);
        // Dropping the part beyond the lower probe is right only if f has a single maximum on [a,
        // b]. Equal probes keep the upper part.
        if (f(c) > f(d)) {
            b = d;
        } else {
            a = c;
        }
    }
    return 0.5 * (a + b);
}

// Values are stored row by row, one row per tip-speed ratio, so adding at the end keeps the layout
// only while both surfaces share the same pitches and the new ratios follow the old ones.
void appendRows(turbine::BemSurface& surface, const turbine::BemSurface& more)
{
    turbine::PerformanceTable& table = surface.table;
    const turbine::PerformanceTable& extra = more.table;
    table.tipSpeedRatios.insert(table.tipSpeedRatios.end(), extra.tipSpeedRatios.begin(), extra.tipSpeedRatios.end());
    table.powerCoefficients.insert(table.powerCoefficients.end(), extra.powerCoefficients.begin(),
                                   extra.powerCoefficients.end());
    table.thrustCoefficients.insert(table.thrustCoefficients.end(), extra.thrustCoefficients.begin(),
                                    extra.thrustCoefficients.end());
    table.torqueCoefficients.insert(table.torqueCoefficients.end(), extra.torqueCoefficients.begin(),
                                    extra.torqueCoefficients.end());
    surface.nodesWithoutRoot.insert(surface.nodesWithoutRoot.end(), more.nodesWithoutRoot.begin(),
                                    more.nodesWithoutRoot.end());
}

}  // namespace

turbine::PowerOptimum optimumAtPitch(const turbine::PerformanceTable& table, double pitch)
{
    // Only the pitch limit, the table and the surface made from it are filled in; the rest of the
    // turbine keeps its defaults.
    turbine::Turbine turbine;
    turbine.description.limits.minPitch = pitch;
    turbine.table = table;
    turbine.surface = turbine::makePowerSurface(table);
    return turbine::regionTwoOptimum(turbine);
}

DescribedSurface describeSurface(const turbine::BemRotor& rotor, const std::optional<turbine::TurbineDescription>& base,
                                 double radius, const SurfaceRequest& request)
{
    turbine::BemGrid grid;
    grid.windSpeed = request.windSpeed;
    grid.pitchDegrees = axisValues(request.pitchDegrees.value_or(defaultPitchAxis(base)));
    const GridAxis first = request.tipSpeedRatios.value_or(tipSpeedRatioAxis(firstTipSpeedRatioLimit(base, radius)));
    grid.tipSpeedRatios = axisValues(first);

    const auto start = std::chrono::steady_clock::now();
    DescribedSurface described;
    described.bem = turbine::computeBemSurface(rotor, grid);
    // Rows are added until 1.5 x the optimum lies within: an optimum on the first pass's edge moves out with them.
    while (!request.tipSpeedRatios && base) {
        const double optimum = optimumAtPitch(described.bem.table, base->limits.minPitch).tipSpeedRatio;
        const std::vector<double> all = axisValues(tipSpeedRatioAxis(tipSpeedRatioLimit(base, radius, optimum)));
        const std::size_t have = described.bem.table.tipSpeedRatios.size();
        // Each round either adds at least one row or stops here, once the axis the optimum asks
        // for is no longer than the one computed.
        if (all.size() <= have) {
            break;
        }
        // Rows are skipped by count, so the longer axis must begin with the very values already
        // computed.
        grid.tipSpeedRatios.assign(all.begin() + static_cast<std::ptrdiff_t>(have), all.end());
        appendRows(described.bem, turbine::computeBemSurface(rotor, grid));
    }
    // The time also covers the optimum searches between the passes.
    described.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return described;
}

SurfacePeak surfacePeak(const turbine::PowerSurface& surface)
{
    const std::vector<double>& ratios = surface.tipSpeedRatios;
    const std::vector<double>& pitches = surface.pitches;
    std::size_t bestRow = 0;
    std::size_t bestColumn = 0;
    for (std::size_t row = 0; row < ratios.size(); ++row) {
        for (std::size_t column = 0; column < pitches.size(); ++column) {
            // The strict comparison keeps the first of equal nodes. The surface needs at least one
            // node on each axis.
            if (surface.values[row * pitches.size() + column] > surface.values[bestRow * pitches.size() + bestColumn]) {
                bestRow = row;
                bestColumn = column;
            }
        }
    }
    // Alternate searches along each axis within the neighbouring nodes: the surface is smooth near its peak.
    const double lambdaLow = ratios[bestRow == 0 ? 0 : bestRow - 1];
    // At the edge of the grid the best node is its own neighbour, so the search never leaves the
    // grid.
    const double lambdaHigh = ratios[std::min(bestRow + 1, ratios.size() - 1)];
    const double pitchLow = pitches[bestColumn == 0 ? 0 : bestColumn - 1];
    const double pitchHigh = pitches[std::min(bestColumn + 1, pitches.size() - 1)];
    double lambda = ratios[bestRow];
    double pitch = pitches[bestColumn];
    for (int round = 0; round < 20; ++round) {
        lambda = goldenMaximum([&](double l) { return turbine::powerCoefficient(surface, l, pitch); }, lambdaLow,
                               lambdaHigh);
        pitch = goldenMaximum([&](double p) { return turbine::powerCoefficient(surface, lambda, p); }, pitchLow,
                              pitchHigh);
    }
    const double node = surface.values[bestRow * pitches.size() + bestColumn];
    const double refined = turbine::powerCoefficient(surface, lambda, pitch);
    // The alternating search can end below the node it started from; the node is then the answer.
    // The negated test also catches a NaN.
    if (!(refined >= node)) {
        return {ratios[bestRow], pitches[bestColumn] / kDegree, node};
    }
    return {lambda, pitch / kDegree, refined};
}

}  // namespace discon::describe
