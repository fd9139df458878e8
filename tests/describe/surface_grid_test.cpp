#include "surface_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "describe_fixture.h"
#include "describe_surface.h"
#include "model_figures.h"

namespace discon::describe {
namespace {

turbine::TurbineDescription referenceBase()
{
    turbine::TurbineDescription base;
    base.operation.minRotorSpeed = 0.7233221;
    base.operation.cutInWind = 3.0;
    base.limits.minPitch = 0.0;
    return base;
}

TEST(GridAxis, FromToStepAndItsValues)
{
    const std::optional<GridAxis> axis = parseGridAxis("2:4:0.5");
    ASSERT_TRUE(axis.has_value());
    EXPECT_EQ(axisValues(*axis), (std::vector<double>{2.0, 2.5, 3.0, 3.5, 4.0}));
    // The last value stands within a millionth of a step of TO, and never beyond it.
    EXPECT_EQ(axisValues(*parseGridAxis("0:0.3:0.1")).size(), 4U);
    EXPECT_EQ(axisValues(*parseGridAxis("0:1:0.3")).back(), 0.3 * 3.0);
    EXPECT_GT(axisSize(*parseGridAxis("1:1e12:1e-3")), 1e14);
    for (const char* bad : {"", "1:2", "1:2:3:4", "a:2:0.5", "2:1:0.5", "1:1:0.5", "1:2:0", "1:2:-1", "1:nan:0.1",
                            "1 :2:0.1", "1:2:0,1"}) {
        EXPECT_FALSE(parseGridAxis(bad).has_value()) << bad;
    }
}

TEST(DefaultGrid, CoversTheSlowestSteadyPointAndTheOptimumWithItsMargins)
{
    const std::optional<turbine::TurbineDescription> none;
    const std::optional<turbine::TurbineDescription> base = referenceBase();
    const double radius = 63.0 * std::cos(2.5 * std::numbers::pi / 180.0);

    // Without a base: tip-speed ratio 1 to 18, pitch -5 to 45 deg.
    EXPECT_EQ(axisValues(tipSpeedRatioAxis(firstTipSpeedRatioLimit(none, radius))).back(), 18.0);
    EXPECT_EQ(tipSpeedRatioLimit(none, radius, 16.0), 18.0);
    const std::vector<double> pitches = axisValues(defaultPitchAxis(none));
    EXPECT_EQ(pitches.front(), -5.0);
    EXPECT_EQ(pitches.back(), 45.0);
    EXPECT_EQ(pitches.size(), 101U);

    // The reference turbine: 1.2 x 0.7233 rad/s x 62.94 m / 3 m/s = 18.21, so up to 18.25; the optimum near 7.5
    // does not widen it, a faster rotor's would, up to 25.
    const double first = firstTipSpeedRatioLimit(base, radius);
    EXPECT_NEAR(first, 1.2 * 0.7233221 * radius / 3.0, 1e-12);
    const std::vector<double> ratios = axisValues(tipSpeedRatioAxis(first));
    EXPECT_EQ(ratios.front(), 1.0);
    EXPECT_EQ(ratios[1], 1.25);
    EXPECT_EQ(ratios.back(), 18.25);
    EXPECT_EQ(tipSpeedRatioLimit(base, radius, 7.5), first);
    EXPECT_EQ(tipSpeedRatioLimit(base, radius, 14.0), 21.0);
    EXPECT_EQ(tipSpeedRatioLimit(base, radius, 20.0), 25.0);

    turbine::TurbineDescription fine = referenceBase();
    fine.limits.minPitch = -0.05;  // -2.86 deg
    const std::vector<double> below = axisValues(defaultPitchAxis(fine));
    EXPECT_NEAR(below.front(), -0.05 * 180.0 / std::numbers::pi - 5.0, 1e-12);
    EXPECT_LE(below.back(), 45.0);
    EXPECT_GT(below.back(), 44.5);
}

// The rows added for the optimum are that are bit for bit those of one pass over the whole axis.
TEST(DescribedSurface, TheOptimumsRowsAppendedAreThoseOfOnePass)
{
    const openfast::Model model = smallModel();
    const ModelFigures figures = modelFigures(model);
    const turbine::BemRotor rotor = bemRotor(model, figures);
    turbine::TurbineDescription base = referenceBase();
    base.operation.minRotorSpeed = 0.1;  // a first limit of 1.2 x 0.1 x 9.99 / 3 = 0.4, below the optimum
    SurfaceRequest request;
    request.pitchDegrees = GridAxis{0.0, 10.0, 5.0};
    const DescribedSurface described = describeSurface(rotor, base, figures.radius.value, request);
    const std::vector<double>& ratios = described.bem.table.tipSpeedRatios;
    const double optimum = optimumAtPitch(described.bem.table, 0.0).tipSpeedRatio;
    EXPECT_EQ(ratios.back(), axisValues(tipSpeedRatioAxis(1.5 * optimum)).back()) << optimum;

    turbine::BemGrid grid;
    grid.tipSpeedRatios = ratios;
    grid.pitchDegrees = {0.0, 5.0, 10.0};
    const turbine::BemSurface once = turbine::computeBemSurface(rotor, grid);
    EXPECT_EQ(described.bem.table.powerCoefficients, once.table.powerCoefficients);
    EXPECT_EQ(described.bem.table.thrustCoefficients, once.table.thrustCoefficients);
    EXPECT_EQ(described.bem.table.torqueCoefficients, once.table.torqueCoefficients);
}

TEST(SurfacePeak, FindsTheMaximumBetweenTheNodes)
{
    // Cp = 0.5 - 0.01 (l - 7.3)^2 - 0.002 (p - 1.2 deg)^2 in deg: a quadratic, which the spline reproduces.
    turbine::PerformanceTable table;
    for (double l = 5.0; l <= 10.0; l += 0.5) {
        table.tipSpeedRatios.push_back(l);
    }
    for (double p = -2.0; p <= 6.0; p += 1.0) {
        table.pitchDegrees.push_back(p);
    }
    for (const double l : table.tipSpeedRatios) {
        for (const double p : table.pitchDegrees) {
            table.powerCoefficients.push_back(0.5 - 0.01 * (l - 7.3) * (l - 7.3) - 0.002 * (p - 1.2) * (p - 1.2));
        }
    }
    const SurfacePeak peak = surfacePeak(turbine::makePowerSurface(table));
    EXPECT_NEAR(peak.tipSpeedRatio, 7.3, 1e-5);
    EXPECT_NEAR(peak.pitchDegrees, 1.2, 1e-4);
    EXPECT_NEAR(peak.powerCoefficient, 0.5, 1e-12);
}

}  // namespace
}  // namespace discon::describe
