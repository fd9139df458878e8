#include "turbine_physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "reference_control.h"
#include "steady_state.h"

namespace discon::turbine {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
const std::string exampleDescription = std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml";

// The reference turbine with a surface of our choosing, tabulated every 0.25 in tip-speed ratio and 0.5 deg.
Turbine withSurface(const std::function<double(double, double)>& cp, double highestRatio = 12.0)
{
    PerformanceTable table;
    for (double lambda = 2.0; lambda <= highestRatio + 1e-9; lambda += 0.25) {
        table.tipSpeedRatios.push_back(lambda);
    }
    for (double degrees = 0.0; degrees <= 30.0 + 1e-9; degrees += 0.5) {
        table.pitchDegrees.push_back(degrees);
    }
    for (const double lambda : table.tipSpeedRatios) {
        for (const double degrees : table.pitchDegrees) {
            table.powerCoefficients.push_back(cp(lambda, degrees * kDegree));
        }
    }
    return makeTurbine(readTurbineDescription(exampleDescription), table);
}

TEST(TurbinePhysics, RatedFiguresOfTheReferenceTurbine)
{
    const TurbineDescription d = readTurbineDescription(exampleDescription);
    EXPECT_NEAR(drivetrainInertia(d), 43702538.0, 1.0);
    EXPECT_NEAR(ratedGeneratorSpeed(d), 122.9096, 1e-4);
    EXPECT_NEAR(ratedShaftPower(d), 5296610.0, 1.0);
    TurbineDescription lossy = d;
    lossy.drivetrain.gearboxEfficiency = 0.5;
    EXPECT_NEAR(ratedAerodynamicPower(lossy), 2.0 * 5296610.0, 2.0);
}

TEST(TurbinePhysics, PowerTorqueAndTheirDerivatives)
{
    auto cp = [](double lambda, double pitch) {
        return 0.4 - 0.01 * (lambda - 7.0) * (lambda - 7.0) - pitch * lambda * 0.1;
    };
    const Turbine turbine = withSurface(cp);
    const double wind = 10.0;
    const double speed = 1.1;
    const double pitch = 5.0 * kDegree;
    const double lambda = speed * 63.0 / wind;
    const double windPower = 0.5 * 1.225 * std::numbers::pi * 63.0 * 63.0 * wind * wind * wind;
    const AerodynamicPoint point = aerodynamics(turbine, wind, speed, pitch);
    EXPECT_NEAR(point.tipSpeedRatio, lambda, 1e-12);
    EXPECT_NEAR(point.power, windPower * cp(lambda, pitch), 1e-6 * point.power);
    EXPECT_NEAR(point.torque, point.power / speed, 1e-9 * point.torque);
    const double h = 1e-6;
    EXPECT_NEAR(
        point.powerPerPitch,
        (aerodynamicPower(turbine, wind, speed, pitch + h) - aerodynamicPower(turbine, wind, speed, pitch - h)) /
            (2.0 * h),
        1e-5 * std::abs(point.powerPerPitch));
    EXPECT_NEAR(
        point.powerPerRotorSpeed,
        (aerodynamicPower(turbine, wind, speed + h, pitch) - aerodynamicPower(turbine, wind, speed - h, pitch)) /
            (2.0 * h),
        1e-5 * std::abs(point.powerPerRotorSpeed));
    EXPECT_EQ(pitchSensitivity(turbine, wind, speed, pitch), point.powerPerPitch);
    EXPECT_TRUE(point.insideTable);

    // Below the table's lowest tip-speed ratio the torque coefficient is held: a rotor at rest has a finite torque.
    const double lowest = 2.0 * wind / 63.0;
    EXPECT_NEAR(aerodynamicTorque(turbine, wind, 0.0, pitch), aerodynamicTorque(turbine, wind, lowest, pitch), 1e-6);
    EXPECT_FALSE(aerodynamics(turbine, wind, 0.0, pitch).insideTable);
    EXPECT_FALSE(aerodynamics(turbine, wind, speed, 40.0 * kDegree).insideTable);
    EXPECT_EQ(aerodynamicTorque(turbine, 0.0, speed, pitch), 0.0);
}

TEST(TurbinePhysics, PowerAndTorqueAloneAreBitForBitThoseOfTheFullPoint)
{
    // Still and reversed air, a rotor at rest (below the table's lowest tip-speed ratio), inside the table, and
    // beyond its highest tip-speed ratio and pitch.
    const Turbine turbine = loadTurbine(exampleDescription);
    for (const double wind : {-1.0, 0.0, 3.0, 8.0, 11.4, 25.0, 70.0}) {
        for (const double speed : {0.0, 0.3, 0.9, 1.2671, 3.0}) {
            for (const double pitch : {-0.1, 0.0, 0.07, 0.4, 1.0}) {
                const AerodynamicPoint point = aerodynamics(turbine, wind, speed, pitch);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(aerodynamicPower(turbine, wind, speed, pitch)),
                          std::bit_cast<std::uint64_t>(point.power))
                    << wind << ", " << speed << ", " << pitch;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(aerodynamicTorque(turbine, wind, speed, pitch)),
                          std::bit_cast<std::uint64_t>(point.torque))
                    << wind << ", " << speed << ", " << pitch;
            }
        }
    }
}

TEST(TurbinePhysics, TheRegionTwoOptimumIsThePeakAtMinimumPitch)
{
    const Turbine turbine = withSurface(
        [](double lambda, double pitch) { return 0.48 - 0.01 * (lambda - 7.3) * (lambda - 7.3) - pitch; });
    const PowerOptimum optimum = regionTwoOptimum(turbine);
    EXPECT_NEAR(optimum.tipSpeedRatio, 7.3, 1e-6);
    EXPECT_NEAR(optimum.powerCoefficient, 0.48, 1e-12);
    EXPECT_FALSE(optimum.atTableEdge);

    const PowerOptimum rising = regionTwoOptimum(withSurface([](double lambda, double) { return 0.04 * lambda; }, 9.0));
    EXPECT_NEAR(rising.tipSpeedRatio, 9.0, 1e-6);
    EXPECT_TRUE(rising.atTableEdge);
}

TEST(TurbinePhysics, ThePitchForPowerLiesOnTheStableBranch)
{
    // Power first rises with pitch, peaks at 0.025 rad and then falls: a target between Cp(0) and the peak has two
    // pitches, and only the upper one, where power falls as pitch rises, is stable.
    auto cp = [](double, double pitch) { return 0.45 + 0.3 * pitch - 6.0 * pitch * pitch; };
    const Turbine turbine = withSurface(cp);
    const double wind = 12.0;
    const double speed = 1.2;
    const double windPower = 0.5 * 1.225 * std::numbers::pi * 63.0 * 63.0 * wind * wind * wind;
    const double target = windPower * 0.452;
    const std::optional<double> pitch = pitchForPower(turbine, wind, speed, target);
    ASSERT_TRUE(pitch.has_value());
    const double upperRoot = (0.3 + std::sqrt(0.09 - 24.0 * 0.002)) / 12.0;
    EXPECT_NEAR(*pitch, upperRoot, 1e-9);
    EXPECT_LT(pitchSensitivity(turbine, wind, speed, *pitch), 0.0);
    // Above the peak there is no such pitch; below, it lies where power has fallen from its value at zero.
    EXPECT_FALSE(pitchForPower(turbine, wind, speed, windPower * 0.46).has_value());
    EXPECT_NEAR(*pitchForPower(turbine, wind, speed, windPower * 0.40), (0.3 + std::sqrt(0.09 + 24.0 * 0.05)) / 12.0,
                1e-9);
    // A power the rotor holds even at the table's highest pitch needs more pitch than the table covers.
    EXPECT_FALSE(pitchForPower(turbine, wind, speed, windPower * (cp(0.0, 30.0 * kDegree) - 0.01)).has_value());
}

TEST(TurbinePhysics, SteadyPointsOfTheReferenceTurbineUnderItsController)
{
    const Turbine turbine = loadTurbine(exampleDescription);
    const SteadyControl control = referenceControl();
    // Region 2: tip-speed ratio 7.48, 9.07 rpm and 1825 kW at 8 m/s, 11.34 rpm at 10 m/s.
    const SteadyPoint eight = steadyPoint(turbine, control, 8.0);
    EXPECT_NEAR(eight.aerodynamics.tipSpeedRatio, 7.48, 0.005);
    EXPECT_NEAR(eight.rotorSpeed * 30.0 / std::numbers::pi, 9.07, 0.005);
    EXPECT_NEAR(eight.aerodynamics.power, 1825e3, 1e3);
    EXPECT_FALSE(eight.pitchRegulated);
    EXPECT_NEAR(eight.aerodynamics.torque, 97.0 * eight.generatorTorque, 1e-6 * eight.aerodynamics.torque);
    EXPECT_NEAR(steadyPoint(turbine, control, 10.0).rotorSpeed * 30.0 / std::numbers::pi, 11.34, 0.005);
    // Above rated: rated speed, rated power, and the published pitch.
    const std::pair<double, double> pitches[] = {{12.0, 3.9},  {14.0, 8.7},  {16.0, 12.0}, {18.0, 14.9},
                                                 {20.0, 17.4}, {22.0, 19.8}, {25.0, 23.1}};
    for (const auto& [wind, degrees] : pitches) {
        const SteadyPoint point = steadyPoint(turbine, control, wind);
        EXPECT_TRUE(point.pitchRegulated);
        EXPECT_TRUE(point.found);
        EXPECT_EQ(point.rotorSpeed, 122.9096 / 97.0);
        EXPECT_NEAR(point.aerodynamics.power, 5296610.0, 1.0);
        EXPECT_NEAR(point.electricalPower, 5296610.0 * 0.944, 1.0);
        EXPECT_NEAR(point.pitch / kDegree, degrees, 0.06) << wind << " m/s";  // published to 0.1 deg
    }
    const std::optional<double> rated = ratedWindSpeed(turbine);
    ASSERT_TRUE(rated.has_value());
    EXPECT_NEAR(aerodynamicPower(turbine, *rated, 1.267109, 0.0), 5296610.17, 1.0);
    EXPECT_GT(*rated, 11.0);
    EXPECT_LT(*rated, 11.6);
}

TEST(TurbinePhysics, ARotorThatStallsAtTheMinimumPitchInStrongWindIsHeldAtRatedByPitch)
{
    // Below a tip-speed ratio of 5 (above 16 m/s at rated speed) the best pitch moves above 0 and the minimum pitch
    // stalls: from about 19 m/s it cannot even turn the rotor at rated speed, while pitching out of the stall can.
    auto cp = [](double lambda, double pitch) {
        const double best = std::max(0.0, 0.15 * (5.0 - lambda));
        return 0.48 - 0.01 * (lambda - 7.5) * (lambda - 7.5) - 20.0 * (pitch - best) * (pitch - best);
    };
    const Turbine turbine = withSurface(cp);
    const SteadyControl control = referenceControl();
    for (const double wind : {14.0, 18.0, 20.0, 22.0}) {
        const SteadyPoint point = steadyPoint(turbine, control, wind);
        EXPECT_TRUE(point.pitchRegulated) << wind << " m/s";
        EXPECT_TRUE(point.found) << wind << " m/s";
        EXPECT_EQ(point.rotorSpeed, 122.9096 / 97.0) << wind << " m/s";
        EXPECT_NEAR(point.aerodynamics.power, 5296610.0, 1.0) << wind << " m/s";
    }
    EXPECT_LT(aerodynamicTorque(turbine, 22.0, 122.9096 / 97.0, 0.0), 0.0);
}

}  // namespace
}  // namespace discon::turbine
