/*
 * Supplies the controller settings as one fixed SteadyControl, returned by value so that a test
 * can alter its own copy.
 */
#pragma once

#include "steady_state.h"

namespace discon::turbine {

// The reference turbine's controller (examples/vorn5mw.in) as it acts in steady wind.
inline SteadyControl referenceControl()
{
    SteadyControl control;
    control.k = 2.332287;
    control.Mode = 1.0;
    control.M_g_rated = 43093.55;
    control.P_a_rated = 5296610.0;
    control.M_g_max = 47402.91;
    control.M_g_min = 0.0;
    control.Omega_g_1To1_5 = 70.16224;
    control.Omega_g_1_5To2 = 91.21091;
    control.Omega_g_2To2_5 = 119.0138;
    control.Omega_g_2_5To3 = 121.6805;
    // These slopes and offsets belong to the speeds above: 921.8302 * 70.16224 - 64677.67 is about
    // 0, and at 91.21091 the same line gives about 19403, which is k * 91.21091^2. Change them
    // together.
    control.a_1_5 = 921.8302;
    control.b_1_5 = -64677.67;
    control.a_2_5 = 3935.036;
    control.b_2_5 = -435288.3;
    control.Omega_g_rated = 122.9096;
    control.theta_min = 0.0;
    control.theta_max = 1.570796;
    return control;
}

}  // namespace discon::turbine
