#pragma once

#include "turbine_description.h"
#include "turbine_physics.h"

namespace discon::turbine {

// What a controller of this library holds in steady wind, in its parameters' names: the torque regions as they act
// with the blades at or below theta_fine, and the pitch controller's speed set point and limits.
struct SteadyControl {
    double k = 0.0;
    double Mode = 1.0;
    double M_g_rated = 0.0;
    double P_a_rated = 0.0;
    double M_g_max = 0.0;
    double M_g_min = 0.0;
    double Omega_g_1To1_5 = 0.0;
    double Omega_g_1_5To2 = 0.0;
    double Omega_g_2To2_5 = 0.0;
    double Omega_g_2_5To3 = 0.0;
    double a_1_5 = 0.0;
    double b_1_5 = 0.0;
    double a_2_5 = 0.0;
    double b_2_5 = 0.0;
    double Omega_g_rated = 0.0;
    double theta_min = 0.0;
    double theta_max = 0.0;
};

// The torque law's region table at this generator speed (tests from region 3 down, each strict), then the clamp.
double steadyGeneratorTorque(const SteadyControl& control, double generatorSpeed);

struct SteadyPoint {
    double windSpeed = 0.0;
    double rotorSpeed = 0.0;
    double generatorSpeed = 0.0;
    double pitch = 0.0;
    double generatorTorque = 0.0;
    double electricalPower = 0.0;  // generator efficiency x torque x generator speed
    AerodynamicPoint aerodynamics;
    bool pitchRegulated = false;  // the rotor is held at the pitch controller's set point by pitch
    bool found = true;            // false: no pitch within the table holds the set point (the table's edge is held)
};

// The steady state under the controller. Below rated the blades sit at theta_min and the rotor turns at the
// highest stable speed at or below the set point where the aerodynamic torque equals N x generator torque / gearbox
// efficiency; when even the set point is too slow for that, the rotor is held at the set point and the pitch is the
// one on the stable branch that balances the torques there. So is a rotor that stalls at the minimum pitch in strong
// wind, where the pitch branch reaches down, without a break, to a wind in which the minimum pitch reaches the set
// point: the pitch controller holds it there from rated wind up.
SteadyPoint steadyPoint(const Turbine& turbine, const SteadyControl& control, double windSpeed);

}  // namespace discon::turbine
