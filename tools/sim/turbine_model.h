#pragma once

#include <numbers>

namespace discon::sim {

// The VORN 5MW reference turbine as the simulator sees it: one rotational degree of freedom on the low-speed shaft.
struct TurbineProperties {
    double rotorRadius = 63.0;              // m
    double airDensity = 1.225;              // kg/m^3
    double gearboxRatio = 97.0;             // generator speed / rotor speed
    double drivetrainInertia = 43702538.0;  // kg m^2, referred to the low-speed shaft
    double generatorEfficiency = 0.944;
    double ratedElectricalPower = 5.0e6;                   // W
    double ratedMechanicalPower = 5296610.0;               // W at the low-speed shaft
    double ratedGeneratorSpeed = 122.9096;                 // rad/s
    double maxGeneratorTorque = 47402.91;                  // N m
    double maxTorqueRate = 15000.0;                        // N m/s
    double minPitch = 0.0;                                 // rad
    double maxPitch = std::numbers::pi / 2.0;              // rad
    double maxPitchRate = 8.0 * std::numbers::pi / 180.0;  // rad/s
    int bladeCount = 3;
};

inline constexpr TurbineProperties vorn5mw{};

struct TurbineState {
    double rotorSpeed = 0.0;       // rad/s
    double rotorAzimuth = 0.0;     // rad, in [0, 2 pi)
    double pitch = 0.0;            // rad, the actuator's position (all three blades)
    double generatorTorque = 0.0;  // N m, the actuator's output on the high-speed shaft
};

// What the host holds between two controller calls.
struct ActuatorDemands {
    double pitch = 0.0;            // rad
    double generatorTorque = 0.0;  // N m
};

double tipSpeedRatio(const TurbineProperties& turbine, double windSpeed, double rotorSpeed);

// Aerodynamic torque on the low-speed shaft. Below the surface's lowest tip-speed ratio the torque is held at its
// value there, so that a rotor at rest or in very strong wind sees a finite starting torque.
double aerodynamicTorque(const TurbineProperties& turbine, double windSpeed, double rotorSpeed, double pitch);

double generatorSpeed(const TurbineProperties& turbine, const TurbineState& state);
double electricalPower(const TurbineProperties& turbine, const TurbineState& state);

// Moves both actuators towards their demands over one step h: positions limited to their ranges, rates to their
// maxima.
void advanceActuators(const TurbineProperties& turbine, TurbineState& state, const ActuatorDemands& demands, double h);

// Advances the rotor over one step h (fourth-order Runge-Kutta) with the actuators held; the wind speeds are those
// at the start, the middle and the end of the step.
void advanceRotor(const TurbineProperties& turbine, TurbineState& state, double windStart, double windMiddle,
                  double windEnd, double h);

// The pitch in [minPitch, maxPitch] at which the rotor turning at rotorSpeed takes the given power from the wind;
// minPitch when the wind holds less than that.
double pitchForPower(const TurbineProperties& turbine, double windSpeed, double rotorSpeed, double power);

// The state the turbine would hold in steady wind under an ideal controller (best tip-speed ratio below rated,
// rated speed and power above): a starting point from which a closed-loop run settles quickly.
TurbineState steadyOperatingPoint(const TurbineProperties& turbine, double windSpeed);

}  // namespace discon::sim
