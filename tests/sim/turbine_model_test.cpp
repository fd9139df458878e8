#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "cp_surface.h"
#include "turbine_model.h"

namespace discon::sim {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kRpm = std::numbers::pi / 30.0;

TEST(PowerCoefficient, MatchesTheCheckValuesAndClampsOutsideTheBox)
{
    struct Case {
        double lambda;
        double pitch;
        double cp;
    };
    const Case cases[] = {{7.5, 0.0, 0.466828}, {5.0, 10.0, 0.223263}, {4.0, 17.0, 0.094663}, {3.2, 23.0, 0.044616},
                          {9.0, 0.0, 0.454323}, {6.0, 5.0, 0.360591},  {2.0, -5.0, 0.048737}, {2.5, -2.0, 0.048737}};
    for (const Case& c : cases) {
        EXPECT_NEAR(powerCoefficient(c.lambda, c.pitch), c.cp, 1e-6) << "lambda " << c.lambda << ", pitch " << c.pitch;
    }
    EXPECT_EQ(powerCoefficient(14.0, 40.0), powerCoefficient(11.0, 26.0));
}

// Region 2: the rotor settles where the aerodynamic torque meets N k (N Omega)^2.
double regionTwoRotorSpeed(double wind)
{
    const TurbineProperties& t = vorn5mw;
    constexpr double k = 2.332287;
    double low = 0.1;
    double high = 2.0;
    for (int i = 0; i < 200; ++i) {
        const double omega = 0.5 * (low + high);
        const double generator = t.gearboxRatio * omega;
        if (aerodynamicTorque(t, wind, omega, 0.0) > t.gearboxRatio * k * generator * generator) {
            low = omega;
        } else {
            high = omega;
        }
    }
    return 0.5 * (low + high);
}

TEST(TurbineModel, RegionTwoSteadyPointMatchesTheReference)
{
    const double omega8 = regionTwoRotorSpeed(8.0);
    EXPECT_NEAR(tipSpeedRatio(vorn5mw, 8.0, omega8), 7.48, 0.005);
    EXPECT_NEAR(omega8 / kRpm, 9.07, 0.005);
    EXPECT_NEAR(aerodynamicTorque(vorn5mw, 8.0, omega8, 0.0) * omega8 / 1000.0, 1825.0, 1.0);
    EXPECT_NEAR(regionTwoRotorSpeed(10.0) / kRpm, 11.34, 0.005);
}

TEST(TurbineModel, PitchHoldingRatedPowerMatchesTheReferenceTable)
{
    const double ratedRotorSpeed = 12.1 * kRpm;
    const std::pair<double, double> table[] = {{12, 3.9},  {14, 8.7},  {16, 12.0}, {18, 14.9},
                                               {20, 17.4}, {22, 19.8}, {25, 23.1}};
    for (const auto& [wind, pitchDegrees] : table) {
        const double pitch = pitchForPower(vorn5mw, wind, ratedRotorSpeed, vorn5mw.ratedMechanicalPower);
        EXPECT_NEAR(pitch / kRadiansPerDegree, pitchDegrees, 0.06) << wind << " m/s";
        EXPECT_NEAR(aerodynamicTorque(vorn5mw, wind, ratedRotorSpeed, pitch) * ratedRotorSpeed,
                    vorn5mw.ratedMechanicalPower, 1.0);
    }
}

TEST(TurbineModel, SteadyOperatingPointIsInBalance)
{
    for (const double wind : {6.0, 9.0, 16.0, 24.0}) {
        const TurbineState state = steadyOperatingPoint(vorn5mw, wind);
        const double aero = aerodynamicTorque(vorn5mw, wind, state.rotorSpeed, state.pitch);
        EXPECT_NEAR(aero, vorn5mw.gearboxRatio * state.generatorTorque, 1e-6 * aero) << wind << " m/s";
        EXPECT_LE(generatorSpeed(vorn5mw, state), vorn5mw.ratedGeneratorSpeed * (1.0 + 1e-12));
    }
    EXPECT_EQ(steadyOperatingPoint(vorn5mw, 6.0).pitch, 0.0);
    EXPECT_NEAR(electricalPower(vorn5mw, steadyOperatingPoint(vorn5mw, 16.0)), 5.0e6, 1.0);
}

TEST(TurbineModel, ActuatorsKeepTheirRangesAndRateLimits)
{
    TurbineState state;
    const double h = 0.0125;
    advanceActuators(vorn5mw, state, ActuatorDemands{1.0, 1.0e6}, h);
    EXPECT_DOUBLE_EQ(state.pitch, vorn5mw.maxPitchRate * h);
    EXPECT_DOUBLE_EQ(state.generatorTorque, vorn5mw.maxTorqueRate * h);
    for (int i = 0; i < 100000; ++i) {
        advanceActuators(vorn5mw, state, ActuatorDemands{3.0, 1.0e6}, h);
    }
    EXPECT_DOUBLE_EQ(state.pitch, vorn5mw.maxPitch);
    EXPECT_DOUBLE_EQ(state.generatorTorque, vorn5mw.maxGeneratorTorque);
    advanceActuators(vorn5mw, state, ActuatorDemands{-1.0, -5.0}, h);
    EXPECT_DOUBLE_EQ(state.pitch, vorn5mw.maxPitch - vorn5mw.maxPitchRate * h);
}

TEST(TurbineModel, RotorFollowsTheTorqueBalance)
{
    // With no generator torque the rotor speeds up at T_aero / J; with the aerodynamic torque matched it holds.
    TurbineState state = steadyOperatingPoint(vorn5mw, 8.0);
    const double balanced = state.rotorSpeed;
    advanceRotor(vorn5mw, state, 8.0, 8.0, 8.0, 0.0125);
    EXPECT_NEAR(state.rotorSpeed, balanced, 1e-9);
    const double aero = aerodynamicTorque(vorn5mw, 8.0, balanced, 0.0);
    state.generatorTorque = 0.0;
    advanceRotor(vorn5mw, state, 8.0, 8.0, 8.0, 0.0125);
    EXPECT_NEAR(state.rotorSpeed - balanced, aero / vorn5mw.drivetrainInertia * 0.0125, 1e-6);
    EXPECT_TRUE(std::isfinite(aerodynamicTorque(vorn5mw, 8.0, 0.0, 0.0)));
}

}  // namespace
}  // namespace discon::sim
