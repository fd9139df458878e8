/*
 * Checks the spline surface that makePowerSurface builds from a performance table. Each test
 * tabulates a function with known slopes through tableOf, builds the surface and compares what
 * sampleSurface returns: the value, the slopes in tip-speed ratio and pitch, and whether the point
 * lies inside the table. powerCoefficient returns the value alone and must agree with it to the
 * last bit. Tables hold pitch in degrees while the surface takes radians, so kDegree appears
 * wherever the two meet.
 */
#include "power_surface.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace discon::turbine {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// A table of f(lambda, pitch in rad) on the given axes (pitch in degrees, as the file holds it).
PerformanceTable tableOf(const std::vector<double>& ratios, const std::vector<double>& pitchDegrees,
                         const std::function<double(double, double)>& f)
{
    PerformanceTable table;
    table.tipSpeedRatios = ratios;
    table.pitchDegrees = pitchDegrees;
    // The ratio loop is the outer one, which gives the row-by-row order that powerCoefficientAt
    // reads. Swapping the loops would transpose the table without any error.
    for (const double lambda : ratios) {
        for (const double degrees : pitchDegrees) {
            table.powerCoefficients.push_back(f(lambda, degrees * kDegree));
        }
    }
    return table;
}

// The count includes the first value: range(2.0, 0.25, 33) ends at 2 + 0.25 * 32 = 10.
std::vector<double> range(double first, double step, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        // Each value comes from its index, so rounding does not build up along the axis as it
        // would with repeated addition.
        values.push_back(first + step * i);
    }
    return values;
}

// Uneven axes, so that the spline's tridiagonal system is exercised with cells of different widths.
const std::vector<double> ratios{2.0, 3.0, 3.5, 5.0, 6.0, 8.0, 8.5, 10.0};
// The cells are 1 to 9 degrees wide, and a 5 degree cell sits directly beside a 1 degree one.
const std::vector<double> pitchDegrees{-2.0, 0.0, 1.0, 4.0, 6.0, 10.0, 15.0, 16.0, 25.0};

// Not a polynomial, so a cubic spline can only approximate it, and both of its slopes are known in
// closed form.
double smooth(double lambda, double pitch) { return std::sin(0.5 * lambda) * std::cos(3.0 * pitch) + 0.1 * lambda; }

TEST(PowerSurface, PassesThroughEveryNode)
{
    // Values with no pattern: 0.5 sin(37 i + 11 j).
    PerformanceTable table = tableOf(ratios, pitchDegrees, [](double, double) { return 0.0; });
    // The index runs through the whole matrix, so node n gets 0.5 sin(37 n) and neighbours in a
    // row are 37 radians apart in the sine's argument.
    for (std::size_t i = 0; i < table.powerCoefficients.size(); ++i) {
        table.powerCoefficients[i] = 0.5 * std::sin(37.0 * static_cast<double>(i));
    }
    const PowerSurface surface = makePowerSurface(table);
    for (std::size_t row = 0; row < ratios.size(); ++row) {
        for (std::size_t column = 0; column < pitchDegrees.size(); ++column) {
            // The pitch is taken from the surface's own axis, so the sample falls exactly on the
            // stored node; a fresh conversion from degrees could miss it by a rounding error.
            const SurfaceSample sample = sampleSurface(surface, ratios[row], surface.pitches[column]);
            EXPECT_DOUBLE_EQ(sample.value, powerCoefficientAt(table, row, column));
            // Nodes on the first and last row and column count as inside too.
            EXPECT_TRUE(sample.inside);
        }
    }
}

TEST(PowerSurface, ReproducesABilinearFunctionAndItsSlopesEverywhere)
{
    auto f = [](double lambda, double pitch) { return 0.3 + 0.02 * lambda - 0.7 * pitch + 0.05 * lambda * pitch; };
    const PowerSurface surface = makePowerSurface(tableOf(ratios, pitchDegrees, f));
    // Steps of 0.37 and 0.83 degrees do not match the cell widths, so the samples land at varying
    // places within the cells.
    for (double lambda = 2.0; lambda <= 10.0; lambda += 0.37) {
        for (double pitch = -2.0 * kDegree; pitch <= 25.0 * kDegree; pitch += 0.83 * kDegree) {
            const SurfaceSample sample = sampleSurface(surface, lambda, pitch);
            EXPECT_NEAR(sample.value, f(lambda, pitch), 1e-13);
            EXPECT_NEAR(sample.dTipSpeedRatio, 0.02 + 0.05 * pitch, 1e-12);
            // The tolerance is wider for this slope because it divides by pitch cells as narrow as
            // 1 degree, about 0.0175 rad, which magnifies rounding errors some 57 times.
            EXPECT_NEAR(sample.dPitch, -0.7 + 0.05 * lambda, 1e-11);
        }
    }
}

TEST(PowerSurface, ReproducesABicubicPolynomialUpToTheEdges)
{
    // The not-a-knot spline holds every cubic exactly, so the product of two cubics is reproduced with its slopes,
    // in the table's edge cells too (natural ends, with their zero curvature there, would not).
    auto p = [](double lambda) { return 0.2 + lambda * (0.3 + lambda * (-0.05 + 0.002 * lambda)); };
    // Derivative of p: 0.3 - 0.1 x + 0.006 x^2, in nested form. If the coefficients of p or q
    // change, dp or dq must change with them.
    auto dp = [](double lambda) { return 0.3 + lambda * (-0.1 + 0.006 * lambda); };
    auto q = [](double pitch) { return 1.0 + pitch * (-2.0 + pitch * (1.5 + 4.0 * pitch)); };
    auto dq = [](double pitch) { return -2.0 + pitch * (3.0 + 12.0 * pitch); };
    const PowerSurface surface = makePowerSurface(
        tableOf(ratios, pitchDegrees, [&](double lambda, double pitch) { return p(lambda) * q(pitch); }));
    for (double lambda = 2.0; lambda <= 10.0; lambda += 0.23) {
        for (double pitch = -2.0 * kDegree; pitch <= 25.0 * kDegree; pitch += 0.61 * kDegree) {
            const SurfaceSample sample = sampleSurface(surface, lambda, pitch);
            EXPECT_NEAR(sample.value, p(lambda) * q(pitch), 1e-12);
            EXPECT_NEAR(sample.dTipSpeedRatio, dp(lambda) * q(pitch), 1e-11);
            EXPECT_NEAR(sample.dPitch, p(lambda) * dq(pitch), 1e-10);
        }
    }
    // Three nodes: the parabola through them, 2 x - x^2.
    const PowerSurface three = makePowerSurface(
        tableOf({0.0, 1.0, 2.0}, {0.0, 10.0}, [](double lambda, double) { return lambda == 1.0; }));
    // The slope of 2 x - x^2 is 2 - 2 x, so 2 at the first node and -2 at the last; at x = 0.5 the
    // value is 1 - 0.25 = 0.75. The table does not vary with pitch, so any pitch from 0 to 10
    // degrees would do.
    EXPECT_NEAR(sampleSurface(three, 0.0, 0.0).dTipSpeedRatio, 2.0, 1e-14);
    EXPECT_NEAR(sampleSurface(three, 2.0, 0.0).dTipSpeedRatio, -2.0, 1e-14);
    EXPECT_NEAR(powerCoefficient(three, 0.5, 0.05), 0.75, 1e-14);
    // Two nodes: the straight line.
    const PowerSurface two = makePowerSurface(
        tableOf({1.0, 3.0}, {0.0, 10.0}, [](double lambda, double) { return lambda; }));
    EXPECT_NEAR(powerCoefficient(two, 2.5, 0.1), 2.5, 1e-14);
}

TEST(PowerSurface, IsSmoothBetweenAndAcrossTheNodes)
{
    // 33 ratios from 2 to 10 and 57 pitches from -2 to 26 degrees: fine enough for the spline's
    // error to stay below the tolerances that follow.
    const PowerSurface surface = makePowerSurface(tableOf(range(2.0, 0.25, 33), range(-2.0, 0.5, 57), smooth));
    // Close to the function between the nodes, and so are its slopes (the tuner's sensitivities).
    for (double lambda = 2.1; lambda < 10.0; lambda += 0.29) {
        // Both loops start off the nodes, since a sample on a node would show no interpolation
        // error in the value.
        for (double pitch = -1.9 * kDegree; pitch < 26.0 * kDegree; pitch += 0.71 * kDegree) {
            const SurfaceSample sample = sampleSurface(surface, lambda, pitch);
            EXPECT_NEAR(sample.value, smooth(lambda, pitch), 1e-5);
            EXPECT_NEAR(sample.dTipSpeedRatio, 0.5 * std::cos(0.5 * lambda) * std::cos(3.0 * pitch) + 0.1, 1e-3);
            EXPECT_NEAR(sample.dPitch, -3.0 * std::sin(0.5 * lambda) * std::sin(3.0 * pitch), 1e-3);
        }
    }
    // Across a node, the value, both slopes and the curvature along the crossing line are continuous: one-sided
    // differences of the slope agree (a C1-only scheme such as Catmull-Rom would break this).
    const double h = 1e-6;
    // These ratios and the pitches below are nodes of the axes: 5.25 = 2 + 13 * 0.25 and 4.5 = -2
    // + 13 * 0.5. A change of the axes has to keep them so, or the test no longer crosses a node.
    for (const double lambda : {3.0, 5.25, 7.5}) {
        for (const double degrees : {0.0, 4.5, 12.0}) {
            const double pitch = degrees * kDegree;
            const SurfaceSample below = sampleSurface(surface, lambda, pitch - h);
            const SurfaceSample at = sampleSurface(surface, lambda, pitch);
            const SurfaceSample above = sampleSurface(surface, lambda, pitch + h);
            // The two samples are 2e-6 rad apart and the function's pitch slope is at most 3, so a
            // continuous surface differs by about 6e-6 at most, under the tolerance of 1e-5.
            EXPECT_NEAR(below.value, above.value, 1e-5);
            EXPECT_NEAR(below.dTipSpeedRatio, above.dTipSpeedRatio, 1e-5);
            // Each quotient estimates the curvature on one side of the node. A jump in curvature
            // appears here at its full size, however small h is, whereas the slopes themselves
            // would differ only by about h times the jump.
            EXPECT_NEAR((at.dPitch - below.dPitch) / h, (above.dPitch - at.dPitch) / h, 1e-3);
            const SurfaceSample left = sampleSurface(surface, lambda - h, pitch);
            const SurfaceSample right = sampleSurface(surface, lambda + h, pitch);
            const SurfaceSample centre = sampleSurface(surface, lambda, pitch);
            EXPECT_NEAR((centre.dTipSpeedRatio - left.dTipSpeedRatio) / h,
                        (right.dTipSpeedRatio - centre.dTipSpeedRatio) / h, 1e-3);
        }
    }
}

TEST(PowerSurface, TheValueAloneIsBitForBitTheSampledValue)
{
    // Uneven cells and the reference rotor's table; points on the nodes and a step either side of them, between
    // them, on the edges, outside them and in the corners beyond, non-finite inputs included.
    const PowerSurface surfaces[] = {
        makePowerSurface(tableOf(ratios, pitchDegrees, smooth)),
        makePowerSurface(readPerformanceTable(std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw-cp.txt"))};
    for (const PowerSurface& surface : surfaces) {
        // The lists start with points far outside, a NaN and an infinity; the loop below adds the
        // points that depend on each axis.
        std::vector<double> lambdas{-1.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 1e300};
        std::vector<double> pitches{-1.0, std::numeric_limits<double>::infinity()};
        // Each axis is paired with a pointer to its own list, so the insertions reach lambdas and
        // pitches and not copies of them.
        for (const auto& [axis, points] :
             {std::pair{&surface.tipSpeedRatios, &lambdas}, std::pair{&surface.pitches, &pitches}}) {
            const double low = axis->front();
            const double high = axis->back();
            for (const double node : *axis) {
                // The node and the nearest double on either side of it: these are the points where
                // the choice of cell changes.
                points->insert(points->end(), {node, std::nextafter(node, -1e300), std::nextafter(node, 1e300)});
            }
            // A sweep in steps of 1/97 of the axis, from a tenth of its length below the first
            // node to a tenth above the last.
            for (double at = low - 0.1 * (high - low); at <= high + 0.1 * (high - low); at += (high - low) / 97.0) {
                points->push_back(at);
            }
        }
        for (const double lambda : lambdas) {
            for (const double pitch : pitches) {
                const double value = powerCoefficient(surface, lambda, pitch);
                // Comparing the bits lets a NaN match an identical NaN and tells 0.0 from -0.0;
                // plain equality does neither. The assertion stops at the first mismatch, as
                // thousands of pairs are compared.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(value),
                          std::bit_cast<std::uint64_t>(sampleSurface(surface, lambda, pitch).value))
                    << lambda << ", " << pitch;
            }
        }
    }
}

TEST(PowerSurface, OutsideTheTableHoldsTheEdgeAndSaysSo)
{
    const PowerSurface surface = makePowerSurface(tableOf(range(2.0, 0.5, 17), range(0.0, 1.0, 21), smooth));
    // The table's far corner: the axes end at 2 + 0.5 * 16 = 10 and at 20 degrees.
    const SurfaceSample edge = sampleSurface(surface, 10.0, 20.0 * kDegree);
    const SurfaceSample beyond = sampleSurface(surface, 14.0, 35.0 * kDegree);
    EXPECT_TRUE(edge.inside);
    EXPECT_FALSE(beyond.inside);
    EXPECT_EQ(beyond.value, edge.value);
    // Both coordinates are held at the edge, so the value no longer changes with either one and
    // both slopes are zero.
    EXPECT_EQ(beyond.dTipSpeedRatio, 0.0);
    EXPECT_EQ(beyond.dPitch, 0.0);

    const SurfaceSample low = sampleSurface(surface, 1.0, 5.0 * kDegree);
    EXPECT_FALSE(low.inside);
    // Only the ratio is outside, so it alone is held at 2.0: its slope is zero while the pitch
    // slope is still that of the surface along the edge.
    EXPECT_EQ(low.value, powerCoefficient(surface, 2.0, 5.0 * kDegree));
    EXPECT_EQ(low.dTipSpeedRatio, 0.0);
    EXPECT_NE(low.dPitch, 0.0);

    // The limits themselves belong to the table, and a small step past either axis does not.
    EXPECT_TRUE(insideSurface(surface, 2.0, 0.0));
    EXPECT_TRUE(insideSurface(surface, 10.0, 20.0 * kDegree));
    EXPECT_FALSE(insideSurface(surface, 10.01, 0.0));
    EXPECT_FALSE(insideSurface(surface, 5.0, -0.001));
}

}  // namespace
}  // namespace discon::turbine
