/*
 * Ties the example performance table to the formula it is generated from. The file must equal the
 * generator's text, its interpolated surface must reproduce the published check values, and steady
 * operating points computed from it must stay close to those computed from the formula itself.
 */
#include "vorn5mw_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "reference_control.h"
#include "steady_state.h"
#include "turbine_description.h"

namespace discon::turbine {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
const std::string exampleDescription = std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml";
const std::string exampleTable = std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw-cp.txt";

TEST(Vorn5mwTable, TheExampleTableIsTheGeneratorsOutput)
{
    std::ifstream file(exampleTable, std::ios::binary);
    // Read in binary so that line ends count as well. A file that can't be opened leaves the text
    // empty, and the comparison fails.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both tables in full.
    EXPECT_TRUE(text == vorn5mwTableText()) << "regenerate it: discon-vorn5mw-table > examples/vorn5mw-cp.txt";
}

TEST(Vorn5mwTable, TheTableHoldsThePublishedCheckValues)
{
    const Turbine turbine = loadTurbine(exampleDescription);
    const std::tuple<double, double, double> checks[] = {
        {7.5, 0.0, 0.466828},  {5.0, 10.0, 0.223263}, {4.0, 17.0, 0.094663},
        {3.2, 23.0, 0.044616}, {9.0, 0.0, 0.454323},  {6.0, 5.0, 0.360591},
    };
    for (const auto& [lambda, degrees, cp] : checks) {
        EXPECT_NEAR(vorn5mwPowerCoefficient(lambda, degrees), cp, 1e-6);
        // The surface takes its pitch in radians, the formula in degrees. The tolerance is twice
        // as wide here because the value comes by way of the tabulated points.
        EXPECT_NEAR(powerCoefficient(turbine.surface, lambda, degrees * kDegree), cp, 2e-6)
            << lambda << ", " << degrees;
    }
}

TEST(Vorn5mwTable, SteadyPointsMoveByLessThanFiveHundredthsOfADegreeAndAFifthOfAPercent)
{
    // The published fit itself, through a surface so fine (0.025 in tip-speed ratio, 0.05 deg) that it agrees with
    // the fit to 1e-9: the steady points the simulator had from the fit.
    Turbine fit = loadTurbine(exampleDescription);
    PerformanceTable fine;
    // Integer counters keep rounding from building up along the axis, so the last point is sure to
    // be reached: 2.5 + 0.025 * 340 = 11.
    for (int i = 0; i <= 340; ++i) {
        fine.tipSpeedRatios.push_back(2.5 + 0.025 * i);
    }
    for (int j = 0; j <= 560; ++j) {
        fine.pitchDegrees.push_back(-2.0 + 0.05 * j);
    }
    // Coefficients go in row by row, with the ratio outside and the pitch inside; swapping the
    // loops would scramble the surface.
    for (const double lambda : fine.tipSpeedRatios) {
        for (const double degrees : fine.pitchDegrees) {
            fine.powerCoefficients.push_back(vorn5mwPowerCoefficient(lambda, degrees));
        }
    }
    // Only the surface is replaced, so both turbines share one description and differ in their
    // power coefficients alone.
    fit.surface = makePowerSurface(fine);
    // The steps are no multiples of the grid spacing, so the check also falls between grid points.
    // ASSERT ends the test here, since the comparison below means nothing if this surface strays
    // from the formula.
    for (double lambda = 2.51; lambda < 11.0; lambda += 0.173) {
        for (double degrees = -1.99; degrees < 26.0; degrees += 0.377) {
            ASSERT_NEAR(powerCoefficient(fit.surface, lambda, degrees * kDegree),
                        vorn5mwPowerCoefficient(lambda, degrees), 1e-9);
        }
    }

    const Turbine table = loadTurbine(exampleDescription);
    const SteadyControl control = referenceControl();
    for (const double wind :
         {5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 11.5, 12.0, 13.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0, 25.0}) {
        const SteadyPoint expected = steadyPoint(fit, control, wind);
        const SteadyPoint actual = steadyPoint(table, control, wind);
        EXPECT_EQ(actual.pitchRegulated, expected.pitchRegulated) << wind << " m/s";
        // Pitch gets an absolute tolerance because it can be zero; power and rotor speed get
        // relative ones of 0.2 percent.
        EXPECT_NEAR(actual.pitch / kDegree, expected.pitch / kDegree, 0.05) << wind << " m/s";
        EXPECT_NEAR(actual.aerodynamics.power, expected.aerodynamics.power, 0.002 * expected.aerodynamics.power)
            << wind << " m/s";
        EXPECT_NEAR(actual.rotorSpeed, expected.rotorSpeed, 0.002 * expected.rotorSpeed) << wind << " m/s";
    }
}

}  // namespace
}  // namespace discon::turbine
