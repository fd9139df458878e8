#pragma once

#include <cmath>

namespace discon {

// The 23 bound controller parameters, in binding order; each field carries the last component of its key.
struct ControllerParameters {
    double kp;
    double Ti;
    double theta_K;
    double Omega_g_rated;
    double theta_max;
    double theta_min;
    double k;
    double theta_fine;
    double Mode;
    double M_g_rated;
    double M_g_max;
    double M_g_min;
    double P_a_rated;
    double Omega_g_1To1_5;
    double Omega_g_1_5To2;
    double Omega_g_2_5To3;
    double a_1_5;
    double b_1_5;
    double a_2_5;
    double b_2_5;
    double Omega_g_2To2_5;
    double Enable;
    double T63;
};

extern ControllerParameters controllerParameters;

// Pitch at which the pitch controller's gain factor has fallen to one half, when theta_K is not usable.
inline constexpr double kDefaultGainHalvingPitch = 0.10999651376696935;

// The gain schedule's divisor: theta_K when it is finite and positive, the default otherwise.
inline bool usableGainHalvingPitch(double thetaK) { return std::isfinite(thetaK) && thetaK > 0.0; }
inline double gainHalvingPitch(double thetaK)
{
    return usableGainHalvingPitch(thetaK) ? thetaK : kDefaultGainHalvingPitch;
}

}  // namespace discon
