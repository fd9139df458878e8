// The surface's own checks: what no rotor has is refused at the blade file, naming the grid point; the peak the
// summary prints is the interpolant's maximum and never below the region-2 line it also prints.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "describe_surface.h"
#include "description_error.h"
#include "power_surface.h"

namespace discon::describe {
namespace {

// Feeds small hand-made performance tables to the surface check and the peak search and compares
// the results with figures known from the formulas behind the tables. The check is tried on one
// spoiled copy of a smooth table per case, then on the unspoiled table. The peak tests build a
// power surface from such a table and search it, once alone and once together with the optimum
// along a line of fixed pitch. Tables hold pitch in degrees, while the optimum and coefficient
// calls take radians, hence this factor.
constexpr double kDegree = std::numbers::pi / 180.0;

// A smooth surface with its peak of 0.45 at tip-speed ratio 7.3 and pitch 0.8 deg, between the nodes.
turbine::PerformanceTable peakedTable()
{
    turbine::PerformanceTable table;
    // Whole steps are exact in a double, so the end value is included: 11 tip-speed ratios here
    // and 7 pitches below, 77 points in all.
    for (double lambda = 2.0; lambda <= 12.0; lambda += 1.0) {
        table.tipSpeedRatios.push_back(lambda);
    }
    for (double pitch = -4.0; pitch <= 8.0; pitch += 2.0) {
        table.pitchDegrees.push_back(pitch);
    }
    // Pitch varies fastest: the point at row r and column c is stored at r * 7 + c. The cases
    // below index by this order.
    for (const double lambda : table.tipSpeedRatios) {
        for (const double pitch : table.pitchDegrees) {
            const double value = 0.45 - 0.01 * (lambda - 7.3) * (lambda - 7.3) - 0.004 * (pitch - 0.8) * (pitch - 0.8);
            table.powerCoefficients.push_back(value);
            table.thrustCoefficients.push_back(0.8);
            table.torqueCoefficients.push_back(value / lambda);
        }
    }
    return table;
}

// Gives the messages their prefix: file, line and key become "blade.dat:7: BlSpn: ".
const openfast::Source kBlade{"blade.dat", "BlSpn", 7};

TEST(SurfaceCheck, WhatNoRotorHasIsRefusedNamingTheGridPoint)
{
    struct Case {
        const char* what;
        std::function<void(turbine::PerformanceTable&)> change;
        bool empty;           // EmptySurface, else DescriptionError
        std::string message;  // the whole message
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string noRotor = ": the blade or its polars hold figures no rotor has";
    // Index 3 * 7 + 2 is the fourth ratio and third pitch, 5 and 0 deg; index 0 is the first grid
    // point and 76 the last, 12 and 8 deg.
    const Case cases[] = {
        {"above the Betz limit", [](turbine::PerformanceTable& t) { t.powerCoefficients[3 * 7 + 2] = 0.6; }, false,
         "blade.dat:7: BlSpn: the power coefficient 0.6000 at tip-speed ratio 5 and pitch 0 deg is above the Betz "
         "limit 16/27 = 0.5926" +
             noRotor},
        {"a power coefficient not a number", [nan](turbine::PerformanceTable& t) { t.powerCoefficients[0] = nan; },
         false, "blade.dat:7: BlSpn: the surface is not finite at tip-speed ratio 2 and pitch -4 deg" + noRotor},
        {"an infinite thrust", [inf](turbine::PerformanceTable& t) { t.thrustCoefficients[76] = -inf; }, false,
         "blade.dat:7: BlSpn: the surface is not finite at tip-speed ratio 12 and pitch 8 deg" + noRotor},
        {"no power anywhere",
         [](turbine::PerformanceTable& t) {
             for (double& value : t.powerCoefficients) {
                 // Some points of the table are already negative, so the absolute value is taken
                 // first; every point ends at -0.01 or lower.
                 value = -std::abs(value) - 0.01;
             }
         },
         true, ""},
        {"all zero",
         [](turbine::PerformanceTable& t) {
             for (double& value : t.powerCoefficients) {
                 value = 0.0;
             }
         },
         true,
         "blade.dat:7: BlSpn: the surface has no point of positive power (its largest power coefficient is 0): the "
         "blade's chords, or its polars' lift and drag, give the rotor no load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        turbine::PerformanceTable table = peakedTable();
        c.change(table);
        // These starting values make a check that throws nothing fail each case, through the
        // message or the flag.
        std::string message = "no error";
        bool empty = false;
        // EmptySurface is caught first, so that it sets the flag even if it is also a
        // DescriptionError.
        try {
            checkSurface(table, kBlade);
        } catch (const EmptySurface& error) {
            message = error.what();
            empty = true;
        } catch (const turbine::DescriptionError& error) {
            message = error.what();
        }
        EXPECT_EQ(empty, c.empty);
        // An empty expected message leaves the text uncompared; the case then tests the
        // exception's type alone.
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        }
    }
    // Negative points alone are no ground for refusal: this table holds about -0.038 at tip-speed
    // ratio 2 and pitch 8 deg.
    EXPECT_NO_THROW(checkSurface(peakedTable(), kBlade));
}

TEST(SurfacePeak, IsTheInterpolantsMaximumBetweenTheNodes)
{
    const turbine::PowerSurface surface = turbine::makePowerSurface(peakedTable());
    const SurfacePeak peak = surfacePeak(surface);
    // The best node, ratio 7 and pitch 0 deg, holds 0.44654, so an answer taken from the nodes
    // would miss the last bound by over 0.003.
    EXPECT_NEAR(peak.tipSpeedRatio, 7.3, 1e-4);
    EXPECT_NEAR(peak.pitchDegrees, 0.8, 1e-3);
    EXPECT_NEAR(peak.powerCoefficient, 0.45, 1e-9);
}

TEST(SurfacePeak, IsNeverBelowTheRegionTwoLine)
{
    // Two ridges: a narrow one between the nodes, higher than every node, beside a broad one whose nodes are the
    // highest. The peak is the narrow ridge's, and never below the optimum along the line at its pitch.
    turbine::PerformanceTable table = peakedTable();
    const std::size_t columns = table.pitchDegrees.size();
    for (std::size_t row = 0; row < table.tipSpeedRatios.size(); ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            const double lambda = table.tipSpeedRatios[row];
            const double pitch = table.pitchDegrees[column];
            // Only the power coefficients are replaced; thrust and torque stay those of
            // peakedTable, and nothing below reads them.
            table.powerCoefficients[row * columns + column] = 0.40 - 0.002 * (lambda - 5.0) * (lambda - 5.0) -
                                                              0.001 * pitch * pitch +
                                                              0.05 * std::exp(-std::pow((lambda - 9.5) / 0.6, 2) -
                                                                              std::pow((pitch - 3.0) / 1.2, 2));
        }
    }
    const turbine::PowerSurface surface = turbine::makePowerSurface(table);
    // 3 deg lies midway between the pitch nodes 2 and 4, so the line runs between columns of the
    // table.
    const turbine::PowerOptimum line = optimumAtPitch(table, 3.0 * kDegree);
    const SurfacePeak peak = surfacePeak(surface, line, 3.0 * kDegree);
    EXPECT_GE(peak.powerCoefficient, line.powerCoefficient);
    for (const double value : table.powerCoefficients) {
        EXPECT_GE(peak.powerCoefficient, value);
    }
    // The reported coefficient must be the surface's own value at the reported place, not a figure
    // carried over from elsewhere.
    EXPECT_NEAR(peak.powerCoefficient,
                turbine::powerCoefficient(surface, peak.tipSpeedRatio, peak.pitchDegrees * kDegree), 1e-12);
}

}  // namespace
}  // namespace discon::describe
