#pragma once

#include <optional>

#include "turbine_description.h"

namespace discon::turbine {

// J = rotor + N^2 x generator inertia, referred to the low-speed shaft (a rigid drivetrain).
double drivetrainInertia(const TurbineDescription& turbine);

// N x rated rotor speed.
double ratedGeneratorSpeed(const TurbineDescription& turbine);

// Rated electrical power / generator efficiency: the mechanical power at the generator's shaft.
double ratedShaftPower(const TurbineDescription& turbine);

// The shaft power / gearbox efficiency: what the rotor must take from the wind at rated.
double ratedAerodynamicPower(const TurbineDescription& turbine);

// lambda = Omega R / V; 0 in still air.
double tipSpeedRatio(const Turbine& turbine, double windSpeed, double rotorSpeed);

// The rotor in steady wind at a given speed and pitch.
struct AerodynamicPoint {
    double tipSpeedRatio = 0.0;
    double powerCoefficient = 0.0;
    double power = 0.0;               // P = 1/2 rho pi R^2 V^3 Cp(lambda, theta), W
    double torque = 0.0;              // on the low-speed shaft, N m
    double powerPerPitch = 0.0;       // dP/dtheta at fixed wind and rotor speed, W/rad
    double powerPerRotorSpeed = 0.0;  // dP/dOmega at fixed wind and pitch, W s/rad
    bool insideTable = true;          // false: the table's edge was held
};

// Outside the table's range the surface's edge is held (see PowerSurface). The torque is P / Omega, with the
// torque coefficient Cp / lambda held at its value at the table's lowest tip-speed ratio below it, so that a rotor
// at rest sees a finite starting torque. Zero in still air.
AerodynamicPoint aerodynamics(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch);
double aerodynamicPower(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch);
double aerodynamicTorque(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch);

// The pitch sensitivity S = dP/dtheta at fixed wind and rotor speed, W/rad.
double pitchSensitivity(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch);

// The peak of the power coefficient over the table's tip-speed ratios at the minimum pitch, where the blades sit
// below rated.
struct PowerOptimum {
    double tipSpeedRatio = 0.0;
    double powerCoefficient = 0.0;
    bool atTableEdge = false;  // the peak lies on the table's lowest or highest tip-speed ratio
};
PowerOptimum regionTwoOptimum(const Turbine& turbine);

// The pitch in [limits.min_pitch, min(limits.max_pitch, the table's highest pitch)] at which the rotor, at this
// wind and rotor speed, takes the given aerodynamic power on the stable branch: the lowest such pitch where power
// falls as pitch rises (near rated some rotors' power first rises with pitch, so this may lie above the minimum).
// Empty when the wind holds less than that power at every pitch, or more at every pitch the table covers.
std::optional<double> pitchForPower(const Turbine& turbine, double windSpeed, double rotorSpeed, double power);

// The lowest wind speed in [cut-in, cut-out] at which the rotor at rated speed and minimum pitch takes the rated
// aerodynamic power; empty when it never does.
std::optional<double> ratedWindSpeed(const Turbine& turbine);

}  // namespace discon::turbine
