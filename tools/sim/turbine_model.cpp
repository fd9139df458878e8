/*
 * Models the turbine as one rotating mass, driven by the torque from the performance table and
 * braked by the generator. A time step works on one TurbineState that the caller owns: the
 * actuator step moves pitch and generator torque, and the rotor step reads both as constants while
 * it integrates speed and azimuth. The steady operating point builds such a state from a wind
 * speed alone.
 */
#include "turbine_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "turbine_physics.h"

namespace discon::sim {

namespace {

// The rotor speed is a parameter of its own so that the Runge-Kutta stages can try speeds without
// touching the state.
double rotorAcceleration(const Turbine& turbine, const TurbineState& state, double windSpeed, double rotorSpeed)
{
    const double aerodynamic = turbine::aerodynamicTorque(turbine, windSpeed, rotorSpeed, state.pitch);
    return (aerodynamic - shaftTorque(turbine, state)) / turbine::drivetrainInertia(turbine.description);
}

double moveTowards(double position, double target, double maxChange)
{
    // A target within reach is met exactly, without overshoot: from 0.10 towards 0.30 with a
    // maximum change of 0.05 gives 0.15, from 0.28 it gives 0.30. The maximum change must not be
    // negative, as std::clamp needs ordered bounds.
    return position + std::clamp(target - position, -maxChange, maxChange);
}

}  // namespace

double generatorSpeed(const Turbine& turbine, const TurbineState& state)
{
    return turbine.description.drivetrain.gearboxRatio * state.rotorSpeed;
}

double electricalPower(const Turbine& turbine, const TurbineState& state)
{
    return turbine.description.drivetrain.generatorEfficiency * state.generatorTorque * generatorSpeed(turbine, state);
}

double shaftTorque(const Turbine& turbine, const TurbineState& state)
{
    const turbine::DrivetrainDescription& drivetrain = turbine.description.drivetrain;
    return drivetrain.gearboxRatio * state.generatorTorque / drivetrain.gearboxEfficiency;
}

bool insideTable(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch)
{
    return turbine::insideSurface(turbine.surface, turbine::tipSpeedRatio(turbine, windSpeed, rotorSpeed), pitch);
}

void advanceActuators(const Turbine& turbine, TurbineState& state, const ActuatorDemands& demands, double h)
{
    const turbine::LimitsDescription& limits = turbine.description.limits;
    const double pitchTarget = std::clamp(demands.pitch, limits.minPitch, limits.maxPitch);
    state.pitch = moveTowards(state.pitch, pitchTarget, limits.maxPitchRate * h);
    const double torqueTarget = std::clamp(demands.generatorTorque, limits.minTorque, limits.maxTorque);
    state.generatorTorque = moveTowards(state.generatorTorque, torqueTarget, limits.maxTorqueRate * h);
}

void advanceRotor(const Turbine& turbine, TurbineState& state, double windStart, double windMiddle, double windEnd,
                  double h)
{
    const double omega = state.rotorSpeed;
    const double k1 = rotorAcceleration(turbine, state, windStart, omega);
    const double k2 = rotorAcceleration(turbine, state, windMiddle, omega + 0.5 * h * k1);
    const double k3 = rotorAcceleration(turbine, state, windMiddle, omega + 0.5 * h * k2);
    const double k4 = rotorAcceleration(turbine, state, windEnd, omega + h * k3);
    // The rotor has no reverse: a stalled rotor stays at rest until the wind turns it again.
    state.rotorSpeed = std::max(0.0, omega + h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4));
    // The angle grows by the mean of the old and new speeds: 1.0 and 1.2 rad/s over 0.1 s add 0.11
    // rad.
    state.rotorAzimuth = std::fmod(state.rotorAzimuth + 0.5 * h * (omega + state.rotorSpeed), 2.0 * std::numbers::pi);
}

TurbineState steadyOperatingPoint(const Turbine& turbine, double windSpeed)
{
    TurbineState state;
    // The negated test also catches NaN. Without wind the rotor speed would be zero, and the
    // torque formula below divides by it.
    if (!(windSpeed > 0.0)) {
        return state;
    }
    const turbine::TurbineDescription& description = turbine.description;
    const turbine::LimitsDescription& limits = description.limits;
    const double best = turbine::regionTwoOptimum(turbine).tipSpeedRatio;
    // Tip-speed ratio is rotor speed x radius / wind speed, solved here for the rotor speed: a
    // ratio of 8 in 8 m/s with a 64 m radius gives 1 rad/s, unless the rated speed is lower.
    state.rotorSpeed = std::min(best * windSpeed / description.rotor.radius, description.operation.ratedRotorSpeed);
    const double rated = turbine::ratedAerodynamicPower(description);
    state.pitch = limits.minPitch;
    if (turbine::aerodynamicPower(turbine, windSpeed, state.rotorSpeed, state.pitch) > rated) {
        const std::optional<double> pitch = turbine::pitchForPower(turbine, windSpeed, state.rotorSpeed, rated);
        // When no pitch brings the power down to rated, the largest angle that both the actuator
        // and the table allow is used.
        state.pitch = pitch.value_or(std::min(limits.maxPitch, turbine.surface.pitches.back()));
    }
    const double power = std::min(turbine::aerodynamicPower(turbine, windSpeed, state.rotorSpeed, state.pitch), rated);
    // In balance: N x generator torque / gearbox efficiency = power / rotor speed.
    state.generatorTorque = std::clamp(power * description.drivetrain.gearboxEfficiency /
                                           (description.drivetrain.gearboxRatio * state.rotorSpeed),
                                       limits.minTorque, limits.maxTorque);
    return state;
}

}  // namespace discon::sim
