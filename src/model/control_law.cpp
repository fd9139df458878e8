#include "model/control_law.h"

#include <cmath>

#include "model/model_records.h"
#include "parameters/controller_parameters.h"

namespace discon {

namespace {
// Pitch at which the gain factor has fallen to one half, when the file gives no usable theta_K.
constexpr double kDefaultGainHalvingPitch = 0.10999651376696935;
}  // namespace

// Every operation stands in the order it is written: the results are bit for bit those of that order.
void evaluateControlLaw()
{
    const ControllerParameters& p = controllerParameters;
    double* x = modelStates.x;
    double* dx = modelStates.dx;
    const double omegaM = modelInputs.generatorSpeed;
    const double thetaM = modelInputs.bladePitch;

    double omegaF = 0.0;
    if (modelMemory.filterStartPending != 0) {
        x[0] = omegaM;
        omegaF = omegaM;
    } else {
        omegaF = x[0];
    }

    const double omega = p.Enable > 0.5 ? omegaF : omegaM;
    const double aboveFine = thetaM > p.theta_fine ? 1.0 : 0.0;
    const double ratedTorque = p.Mode == 1.0 ? p.P_a_rated / omega : p.M_g_rated;

    double regionTorque = 0.0;
    if (omega > p.Omega_g_2_5To3) {
        regionTorque = ratedTorque;
    } else if (omega > p.Omega_g_2To2_5) {
        regionTorque = ratedTorque * aboveFine + (p.a_2_5 * omega + p.b_2_5) * (1.0 - aboveFine);
    } else if (omega > p.Omega_g_1_5To2) {
        regionTorque = ratedTorque * aboveFine + ((omega * omega) * p.k) * (1.0 - aboveFine);
    } else if (omega > p.Omega_g_1To1_5) {
        regionTorque = p.a_1_5 * omega + p.b_1_5;
    }

    if (regionTorque > p.M_g_max) {
        modelOutputs.torqueDemand = p.M_g_max;
    } else if (regionTorque < p.M_g_min) {
        modelOutputs.torqueDemand = p.M_g_min;
    } else {
        modelOutputs.torqueDemand = regionTorque;
    }

    const double gainHalvingPitch = std::isfinite(p.theta_K) && p.theta_K > 0.0 ? p.theta_K : kDefaultGainHalvingPitch;
    const double gain = 1.0 / (thetaM / gainHalvingPitch + 1.0);
    const double speedError = omega - p.Omega_g_rated;
    const double proportional = (gain * speedError) * p.kp;

    if (modelMemory.integratorStartPending != 0) {
        x[1] = thetaM;
    }

    const double unclamped = x[1] + proportional;
    double clamped = unclamped;
    if (unclamped > p.theta_max) {
        clamped = p.theta_max;
    } else if (unclamped < p.theta_min) {
        clamped = p.theta_min;
    }
    modelOutputs.pitchDemand = clamped;

    // Anti-windup: the clamp's excess is fed back into the integrator with the integral weight.
    dx[1] = (proportional + (clamped - unclamped)) / p.Ti;
    dx[0] = (omegaM - omegaF) * (1.0 / p.T63);
}

}  // namespace discon
