#pragma once

#include "turbine_description.h"

namespace discon::sim {

// The simulator flies the turbine a description gives (tools/turbine): one rotational degree of freedom on the
// low-speed shaft, with the drivetrain's inertia J = rotor + N^2 generator, the performance table's power and the
// description's limits.
using Turbine = turbine::Turbine;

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

double generatorSpeed(const Turbine& turbine, const TurbineState& state);

// Generator efficiency x torque x generator speed.
double electricalPower(const Turbine& turbine, const TurbineState& state);

// The generator's load on the low-speed shaft: N x generator torque / gearbox efficiency.
double shaftTorque(const Turbine& turbine, const TurbineState& state);

// Whether the rotor's operating point lies within the performance table's range (tip-speed ratio and pitch).
bool insideTable(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch);

// Moves both actuators towards their demands over one step h: positions limited to the description's ranges, rates
// to its maxima.
void advanceActuators(const Turbine& turbine, TurbineState& state, const ActuatorDemands& demands, double h);

// Advances the rotor over one step h (fourth-order Runge-Kutta) with the actuators held; the wind speeds are those
// at the start, the middle and the end of the step. J dOmega/dt = aerodynamic torque - shaftTorque.
void advanceRotor(const Turbine& turbine, TurbineState& state, double windStart, double windMiddle, double windEnd,
                  double h);

// The state the turbine would hold in steady wind under an ideal controller (the table's best tip-speed ratio at the
// minimum pitch below rated, rated speed and power above): a starting point from which a closed-loop run settles
// quickly.
TurbineState steadyOperatingPoint(const Turbine& turbine, double windSpeed);

}  // namespace discon::sim
