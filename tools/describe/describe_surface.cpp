/*
 * Computes the rotor's performance surface, finds its optima and refuses surfaces that no rotor
 * can have. describeSurface runs the BEM over a grid and, with a base and no ratio axis given by
 * hand, keeps adding rows while the optimum calls for a longer axis. The peak search works on the
 * interpolated PowerSurface, whose pitches are in rad, while the table's pitches are in degrees.
 * Table values are stored row by row, one row per tip-speed ratio, and both the appending and the
 * checks rest on that layout.
 */
#include "describe_surface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

#include "description_error.h"
#include "number_text.h"
#include "turbine_physics.h"

namespace discon::describe {

namespace {

// Radians in one degree, used to turn pitches in rad into the degrees that SurfacePeak holds.
constexpr double kDegree = std::numbers::pi / 180.0;

// The maximum of a function on [a, b] by golden-section search.
double goldenMaximum(const std::function<double(double)>& f, double a, double b)
{
    // The inverse golden ratio, about 0.618: each step keeps this share of the interval.
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    // An interval of width 1 falls below 1e-10 after 48 steps; the count of 100 bounds the loop
    // for widths where rounding would keep the difference above the limit. The search assumes a
    // single maximum between a and b; with several it settles on one of them.
    for (int i = 0; i < 100 && b - a > 1e-10; ++i) {
        const double c = b - golden * (b - a);
        const double d = a + golden * (b - a);
        if (f(c) > f(d)) {
            b = d;
        } else {
            a = c;
        }
    }
    return 0.5 * (a + b);
}

// The grid values on either side of `value` (the ends held).
std::pair<double, double> neighbours(const std::vector<double>& axis, double value)
{
    // The bracket reaches one cell beyond the one that holds the value, because the maximum near a
    // sample may lie in the next cell. On the axis 0, 1, 2, 3, 4 the value 2.5 gives 1 and 4, and
    // the value 4 gives 3 and 4. The axis must not be empty.
    const auto upper = std::upper_bound(axis.begin(), axis.end(), value);
    const std::size_t above = static_cast<std::size_t>(upper - axis.begin());
    const std::size_t below = above == 0 ? 0 : above - 1;
    return {axis[below == 0 ? 0 : below - 1], axis[std::min(above + 1, axis.size() - 1)]};
}

// Rows lie one after another, so adding at the end of each vector extends the table without moving
// anything. This holds only if both parts have the same pitches and the new tip-speed ratios
// continue the old ones upwards.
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

// Only the minimum pitch, the table and its interpolant are filled in; the rest of the Turbine
// keeps its defaults. Using regionTwoOptimum itself keeps this figure the same as the one found
// elsewhere by that function.
turbine::PowerOptimum optimumAtPitch(const turbine::PerformanceTable& table, double pitch)
{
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

    // Started after the axes are built, so the time covers the BEM passes together with the
    // optimum searches between them. A steady clock is not disturbed by changes to the system
    // time.
    const auto start = std::chrono::steady_clock::now();
    DescribedSurface described;
    described.bem = turbine::computeBemSurface(rotor, grid);
    // Rows are added until 1.5 x the optimum lies within: an optimum on the first pass's edge moves out with them.
    while (!request.tipSpeedRatios && base) {
        const double optimum = optimumAtPitch(described.bem.table, base->limits.minPitch).tipSpeedRatio;
        // The longer axis must begin with the values already computed, since only the count is
        // compared. With 30 rows present and 34 wanted, the last four are computed and appended.
        // Each round either adds rows or ends the loop.
        const std::vector<double> all = axisValues(tipSpeedRatioAxis(tipSpeedRatioLimit(base, radius, optimum)));
        const std::size_t have = described.bem.table.tipSpeedRatios.size();
        if (all.size() <= have) {
            break;
        }
        grid.tipSpeedRatios.assign(all.begin() + static_cast<std::ptrdiff_t>(have), all.end());
        appendRows(described.bem, turbine::computeBemSurface(rotor, grid));
    }
    described.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return described;
}

// Both axes must hold at least one value. The search has two stages, because a climb from one
// start could end on a lesser hill: the lattice picks the region, and the alternating line
// searches then sharpen the point.
SurfacePeak surfacePeak(const turbine::PowerSurface& surface)
{
    const std::vector<double>& ratios = surface.tipSpeedRatios;
    const std::vector<double>& pitches = surface.pitches;
    const auto at = [&](double lambda, double pitch) { return turbine::powerCoefficient(surface, lambda, pitch); };
    // Every cell sampled on a lattice of its own (the nodes included), so that a peak between the nodes, above every
    // node, is found wherever it lies; then the best sample refined within the cells around it.
    constexpr int kSamples = 4;
    double lambda = ratios.front();
    double pitch = pitches.front();
    double best = at(lambda, pitch);
    for (std::size_t row = 0; row < ratios.size(); ++row) {
        // The last node has no cell after it, so its step is 0 and only the node itself is
        // sampled. Other nodes give four samples, as 7, 7.25, 7.5 and 7.75 between 7 and 8; 8
        // belongs to the next cell. A grid of 3 by 2 nodes thus takes 9 * 5 = 45 samples.
        const double lambdaStep = row + 1 < ratios.size() ? (ratios[row + 1] - ratios[row]) / kSamples : 0.0;
        for (std::size_t column = 0; column < pitches.size(); ++column) {
            const double pitchStep = column + 1 < pitches.size() ? (pitches[column + 1] - pitches[column]) / kSamples
                                                                 : 0.0;
            for (int i = 0; i < (lambdaStep > 0.0 ? kSamples : 1); ++i) {
                for (int j = 0; j < (pitchStep > 0.0 ? kSamples : 1); ++j) {
                    const double l = ratios[row] + i * lambdaStep;
                    const double p = pitches[column] + j * pitchStep;
                    const double value = at(l, p);
                    // Strictly greater, so among equal samples the first stays: the lowest
                    // tip-speed ratio, then the lowest pitch.
                    if (value > best) {
                        best = value;
                        lambda = l;
                        pitch = p;
                    }
                }
            }
        }
    }
    // The brackets are fixed once around the best sample, so the refinement cannot wander to
    // another part of the surface.
    const auto [lambdaLow, lambdaHigh] = neighbours(ratios, lambda);
    const auto [pitchLow, pitchHigh] = neighbours(pitches, pitch);
    // One coordinate is improved with the other held, and the pitch search already uses the new
    // tip-speed ratio. A ridge that runs aslant to both axes is climbed in small steps, hence the
    // repeated rounds. A result is taken only if it is not lower, so best never falls.
    for (int round = 0; round < 20; ++round) {
        const double l = goldenMaximum([&](double x) { return at(x, pitch); }, lambdaLow, lambdaHigh);
        if (at(l, pitch) >= best) {
            lambda = l;
            best = at(l, pitch);
        }
        const double p = goldenMaximum([&](double x) { return at(lambda, x); }, pitchLow, pitchHigh);
        if (at(lambda, p) >= best) {
            pitch = p;
            best = at(lambda, p);
        }
    }
    return {lambda, pitch / kDegree, best};
}

SurfacePeak surfacePeak(const turbine::PowerSurface& surface, const turbine::PowerOptimum& line, double linePitch)
{
    SurfacePeak peak = surfacePeak(surface);
    // The peak is never below a point of the surface the summary also prints.
    if (line.powerCoefficient > peak.powerCoefficient) {
        peak = {line.tipSpeedRatio, linePitch / kDegree, line.powerCoefficient};
    }
    return peak;
}

// Points are visited by tip-speed ratio, then pitch, and the first bad one is named in the
// message.
void checkSurface(const turbine::PerformanceTable& table, const openfast::Source& blade)
{
    const std::size_t columns = table.pitchDegrees.size();
    double largest = -std::numeric_limits<double>::infinity();
    for (std::size_t row = 0; row < table.tipSpeedRatios.size(); ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t at = row * columns + column;
            const std::string point = "at tip-speed ratio " + turbine::formatNumber(table.tipSpeedRatios[row]) +
                                      " and pitch " + turbine::formatNumber(table.pitchDegrees[column]) + " deg";
            for (const auto* values :
                 {&table.powerCoefficients, &table.thrustCoefficients, &table.torqueCoefficients}) {
                // This test comes before the Betz test because NaN compares false with any limit
                // and would pass it. The size check skips thrust or torque when the table has
                // none.
                if (at < values->size() && !std::isfinite((*values)[at])) {
                    throw turbine::DescriptionError(
                        turbine::messageText(blade.file + ":" + std::to_string(blade.line) + ": " + blade.key +
                                             ": the surface is not finite " + point +
                                             ": the blade or its polars hold figures no rotor has"));
                }
            }
            const double power = table.powerCoefficients[at];
            if (power > kBetzLimit) {
                throw turbine::DescriptionError(turbine::messageText(
                    blade.file + ":" + std::to_string(blade.line) + ": " + blade.key + ": the power coefficient " +
                    turbine::formatFixed(power, 4) + " " + point + " is above the Betz limit 16/27 = " +
                    turbine::formatFixed(kBetzLimit, 4) + ": the blade or its polars hold figures no rotor has"));
            }
            largest = std::max(largest, power);
        }
    }
    // largest starts at minus infinity, so a table without points also ends here. The separate
    // exception type lets a caller tell a rotor without power from figures that cannot be true.
    if (!(largest > 0.0)) {
        throw EmptySurface(
            turbine::messageText(blade.file + ":" + std::to_string(blade.line) + ": " + blade.key +
                                 ": the surface has no point of positive "
                                 "power (its largest power coefficient is " +
                                 turbine::formatNumber(largest) +
                                 "): the blade's chords, or its polars' lift and drag, give the rotor no load"));
    }
}

}  // namespace discon::describe
