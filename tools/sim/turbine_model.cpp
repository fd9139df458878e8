#include "turbine_model.h"

#include <algorithm>
#include <cmath>

#include "cp_surface.h"

namespace discon::sim {

namespace {

constexpr double kMinSurfaceTipSpeedRatio = 2.5;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

double sweptAreaTimesHalfDensity(const TurbineProperties& turbine)
{
    return 0.5 * turbine.airDensity * std::numbers::pi * turbine.rotorRadius * turbine.rotorRadius;
}

double aerodynamicPower(const TurbineProperties& turbine, double windSpeed, double rotorSpeed, double pitch)
{
    const double lambda = tipSpeedRatio(turbine, windSpeed, rotorSpeed);
    return sweptAreaTimesHalfDensity(turbine) * windSpeed * windSpeed * windSpeed *
           powerCoefficient(lambda, pitch * kDegreesPerRadian);
}

double rotorAcceleration(const TurbineProperties& turbine, const TurbineState& state, double windSpeed,
                         double rotorSpeed)
{
    const double shaftTorque = aerodynamicTorque(turbine, windSpeed, rotorSpeed, state.pitch);
    return (shaftTorque - turbine.gearboxRatio * state.generatorTorque) / turbine.drivetrainInertia;
}

double moveTowards(double position, double target, double maxChange)
{
    return position + std::clamp(target - position, -maxChange, maxChange);
}

}  // namespace

double tipSpeedRatio(const TurbineProperties& turbine, double windSpeed, double rotorSpeed)
{
    return windSpeed > 0.0 ? rotorSpeed * turbine.rotorRadius / windSpeed : 0.0;
}

double aerodynamicTorque(const TurbineProperties& turbine, double windSpeed, double rotorSpeed, double pitch)
{
    if (!(windSpeed > 0.0)) {
        return 0.0;
    }
    // T = P / Omega = 1/2 rho pi R^3 V^2 Cp / lambda, which stays finite as the rotor stops.
    const double lambda = std::max(tipSpeedRatio(turbine, windSpeed, rotorSpeed), kMinSurfaceTipSpeedRatio);
    return sweptAreaTimesHalfDensity(turbine) * turbine.rotorRadius * windSpeed * windSpeed *
           powerCoefficient(lambda, pitch * kDegreesPerRadian) / lambda;
}

double generatorSpeed(const TurbineProperties& turbine, const TurbineState& state)
{
    return turbine.gearboxRatio * state.rotorSpeed;
}

double electricalPower(const TurbineProperties& turbine, const TurbineState& state)
{
    return turbine.generatorEfficiency * state.generatorTorque * generatorSpeed(turbine, state);
}

void advanceActuators(const TurbineProperties& turbine, TurbineState& state, const ActuatorDemands& demands, double h)
{
    const double pitchTarget = std::clamp(demands.pitch, turbine.minPitch, turbine.maxPitch);
    state.pitch = moveTowards(state.pitch, pitchTarget, turbine.maxPitchRate * h);
    const double torqueTarget = std::clamp(demands.generatorTorque, 0.0, turbine.maxGeneratorTorque);
    state.generatorTorque = moveTowards(state.generatorTorque, torqueTarget, turbine.maxTorqueRate * h);
}

void advanceRotor(const TurbineProperties& turbine, TurbineState& state, double windStart, double windMiddle,
                  double windEnd, double h)
{
    const double omega = state.rotorSpeed;
    const double k1 = rotorAcceleration(turbine, state, windStart, omega);
    const double k2 = rotorAcceleration(turbine, state, windMiddle, omega + 0.5 * h * k1);
    const double k3 = rotorAcceleration(turbine, state, windMiddle, omega + 0.5 * h * k2);
    const double k4 = rotorAcceleration(turbine, state, windEnd, omega + h * k3);
    // The rotor has no reverse: a stalled rotor stays at rest until the wind turns it again.
    state.rotorSpeed = std::max(0.0, omega + h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4));
    state.rotorAzimuth = std::fmod(state.rotorAzimuth + 0.5 * h * (omega + state.rotorSpeed), 2.0 * std::numbers::pi);
}

double pitchForPower(const TurbineProperties& turbine, double windSpeed, double rotorSpeed, double power)
{
    // Power falls with pitch over the surface's range: bisect on it.
    double low = turbine.minPitch;
    double high = std::min(turbine.maxPitch, 26.0 / kDegreesPerRadian);
    if (aerodynamicPower(turbine, windSpeed, rotorSpeed, low) <= power) {
        return low;
    }
    for (int i = 0; i < 100; ++i) {
        const double middle = 0.5 * (low + high);
        if (aerodynamicPower(turbine, windSpeed, rotorSpeed, middle) > power) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return 0.5 * (low + high);
}

TurbineState steadyOperatingPoint(const TurbineProperties& turbine, double windSpeed)
{
    // Best tip-speed ratio at fine pitch, by golden-section search over the surface's range.
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = kMinSurfaceTipSpeedRatio;
    double b = 11.0;
    for (int i = 0; i < 100; ++i) {
        const double c = b - ratio * (b - a);
        const double d = a + ratio * (b - a);
        if (powerCoefficient(c, turbine.minPitch * kDegreesPerRadian) >
            powerCoefficient(d, turbine.minPitch * kDegreesPerRadian)) {
            b = d;
        } else {
            a = c;
        }
    }
    const double bestTipSpeedRatio = 0.5 * (a + b);

    TurbineState state;
    if (!(windSpeed > 0.0)) {
        return state;
    }
    const double ratedRotorSpeed = turbine.ratedGeneratorSpeed / turbine.gearboxRatio;
    state.rotorSpeed = std::min(bestTipSpeedRatio * windSpeed / turbine.rotorRadius, ratedRotorSpeed);
    state.pitch = pitchForPower(turbine, windSpeed, state.rotorSpeed, turbine.ratedMechanicalPower);
    const double power = std::min(aerodynamicPower(turbine, windSpeed, state.rotorSpeed, state.pitch),
                                  turbine.ratedMechanicalPower);
    state.generatorTorque = std::clamp(power / generatorSpeed(turbine, state), 0.0, turbine.maxGeneratorTorque);
    return state;
}

}  // namespace discon::sim
