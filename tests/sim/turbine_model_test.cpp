/*
 * Checks the simulated turbine's physics with no controller in the loop, against balances written
 * out by hand. Steady states from steadyOperatingPoint are tested for torque and power balance and
 * then handed to advanceRotor, while advanceActuators is driven with demands far outside its
 * limits, one 0.0125 s step at a time. The balance checks run on the reference turbine and on a
 * lossy, heavier variant.
 */
#include "turbine_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "turbine_physics.h"

namespace discon::sim {
namespace {

const std::string exampleDescription = std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml";

// The reference turbine with some of its figures changed, so that a figure the model ignored would show.
Turbine variant(void (*change)(turbine::TurbineDescription&))
{
    const Turbine reference = turbine::loadTurbine(exampleDescription);
    // The loaded turbine is const, so a copy is changed and the turbine built again by
    // makeTurbine, which lets whatever it works out from the description see the new figures.
    turbine::TurbineDescription description = reference.description;
    change(description);
    return turbine::makeTurbine(description, reference.table);
}

void lossyAndHeavy(turbine::TurbineDescription& d)
{
    d.drivetrain.gearboxEfficiency = 0.95;
    d.drivetrain.generatorEfficiency = 0.9;
    d.drivetrain.generatorInertia *= 2.0;
}

TEST(TurbineModel, SteadyOperatingPointIsInBalance)
{
    const Turbine turbines[] = {turbine::loadTurbine(exampleDescription), variant(lossyAndHeavy)};
    for (const Turbine& t : turbines) {
        const double efficiency = t.description.drivetrain.gearboxEfficiency;
        for (const double wind : {6.0, 9.0, 16.0, 24.0}) {
            const TurbineState state = steadyOperatingPoint(t, wind);
            const double aero = turbine::aerodynamicTorque(t, wind, state.rotorSpeed, state.pitch);
            // Torque balance on the rotor side: the generator torque times the gearbox ratio 97 is
            // what is left after the gearbox loss, hence the division.
            EXPECT_NEAR(aero, 97.0 * state.generatorTorque / efficiency, 1e-6 * aero) << wind << " m/s";
            EXPECT_NEAR(shaftTorque(t, state), aero, 1e-6 * aero);
            // The factor 1 + 1e-12 only absorbs rounding; the speed must not pass rated even at 24
            // m/s.
            EXPECT_LE(generatorSpeed(t, state), 97.0 * 1.267109 * (1.0 + 1e-12));
        }
        EXPECT_EQ(steadyOperatingPoint(t, 6.0).pitch, 0.0);
        // Above rated the generator's shaft takes the rated electrical power over the generator's efficiency,
        // whatever the gearbox loses on the way.
        const TurbineState rated = steadyOperatingPoint(t, 16.0);
        // With the variant's generator efficiency of 0.9 the shaft must take 5.0e6 / 0.9 = 5.56 MW
        // to deliver 5 MW.
        EXPECT_NEAR(rated.generatorTorque * generatorSpeed(t, rated),
                    5.0e6 / t.description.drivetrain.generatorEfficiency, 1.0);
        EXPECT_NEAR(electricalPower(t, rated), 5.0e6, 1.0);
    }
}

TEST(TurbineModel, ActuatorsKeepTheDescriptionsRangesAndRateLimits)
{
    const Turbine t = variant([](turbine::TurbineDescription& d) {
        d.limits.minPitch = -0.02;
        d.limits.maxPitch = 0.5;
        d.limits.maxPitchRate = 0.05;
        d.limits.minTorque = 1000.0;
        d.limits.maxTorque = 40000.0;
        d.limits.maxTorqueRate = 8000.0;
    });
    TurbineState state;
    const double h = 0.0125;
    advanceActuators(t, state, ActuatorDemands{1.0, 1.0e6}, h);
    EXPECT_DOUBLE_EQ(state.pitch, 0.05 * h);
    // One step allows 8000 * 0.0125 = 100 Nm, so the rate limit holds even though the torque is
    // still below the 1000 Nm minimum.
    EXPECT_DOUBLE_EQ(state.generatorTorque, 8000.0 * h);
    // The pitch needs about 800 steps to reach 0.5 rad and the torque 400, so both have long been
    // resting on their upper limits.
    for (int i = 0; i < 100000; ++i) {
        advanceActuators(t, state, ActuatorDemands{3.0, 1.0e6}, h);
    }
    EXPECT_DOUBLE_EQ(state.pitch, 0.5);
    EXPECT_DOUBLE_EQ(state.generatorTorque, 40000.0);
    advanceActuators(t, state, ActuatorDemands{-1.0, -5.0}, h);
    EXPECT_DOUBLE_EQ(state.pitch, 0.5 - 0.05 * h);
    for (int i = 0; i < 100000; ++i) {
        advanceActuators(t, state, ActuatorDemands{-1.0, -5.0}, h);
    }
    EXPECT_DOUBLE_EQ(state.pitch, -0.02);
    EXPECT_DOUBLE_EQ(state.generatorTorque, 1000.0);
}

TEST(TurbineModel, RotorFollowsTheTorqueBalance)
{
    // With the load matched the rotor holds; with no generator torque it speeds up at T_aero / J, J = rotor + N^2
    // generator inertia.
    for (const Turbine& t : {turbine::loadTurbine(exampleDescription), variant(lossyAndHeavy)}) {
        TurbineState state = steadyOperatingPoint(t, 8.0);
        const double balanced = state.rotorSpeed;
        advanceRotor(t, state, 8.0, 8.0, 8.0, 0.0125);
        EXPECT_NEAR(state.rotorSpeed, balanced, 1e-9);
        // Zero pitch matches the state only because 8 m/s is below rated; a wind above rated would
        // need state.pitch here.
        const double aero = turbine::aerodynamicTorque(t, 8.0, balanced, 0.0);
        const double inertia = 38677041.0 + 97.0 * 97.0 * t.description.drivetrain.generatorInertia;
        state.generatorTorque = 0.0;
        advanceRotor(t, state, 8.0, 8.0, 8.0, 0.0125);
        // Within the step the aerodynamic torque follows the rising speed a little.
        EXPECT_NEAR(state.rotorSpeed - balanced, aero / inertia * 0.0125, 1e-3 * aero / inertia * 0.0125);
    }
    // Torque as power over speed is undefined at standstill, so zero rotor speed needs its own
    // finite result.
    EXPECT_TRUE(std::isfinite(turbine::aerodynamicTorque(turbine::loadTurbine(exampleDescription), 8.0, 0.0, 0.0)));
}

}  // namespace
}  // namespace discon::sim
