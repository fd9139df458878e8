#pragma once

#include "model/always_inline.h"
#include "model/model_records.h"
#include "parameters/controller_parameters.h"

namespace discon {

// One evaluation of the torque and pitch control law on the process-wide records: writes the demands and the state
// derivatives, and takes the states from the measurements while a start flag is set.
void evaluateControlLaw();

// The law in pieces, inline, so that a model step can keep its four evaluations in registers and form the torque only
// where it is handed over. Every operation stands in the order it is written: the results are bit for bit those of
// that order, whichever evaluation forms them.
namespace law {

// What every evaluation of one step shares: it depends only on the measurements and the parameters, which do not
// change between the evaluations of a host call.
struct StepTerms {
    double measuredSpeed;  // omega_m
    double measuredPitch;  // theta_m
    double aboveFine;      // A, 0.0 or 1.0
    double gain;           // G, formed from the measured pitch
    double inverseT63;     // 1 / T63, the reciprocal formed first
    bool filtered;         // the law works on the filtered speed
};

DISCON_ALWAYS_INLINE inline StepTerms stepTerms(const ControllerParameters& p, const ModelInputs& in)
{
    StepTerms t{};
    t.measuredSpeed = in.generatorSpeed;
    t.measuredPitch = in.bladePitch;
    t.filtered = p.Enable > 0.5;
    t.aboveFine = t.measuredPitch > p.theta_fine ? 1.0 : 0.0;
    t.gain = 1.0 / (t.measuredPitch / gainHalvingPitch(p.theta_K) + 1.0);
    t.inverseT63 = 1.0 / p.T63;
    return t;
}

// The control speed omega at the filter value omega_f.
DISCON_ALWAYS_INLINE inline double controlSpeed(const StepTerms& t, double filterValue)
{
    return t.filtered ? filterValue : t.measuredSpeed;
}

// Generator torque demand: the region torque from the top region down, then the clamp, upper limit first. The rated
// torque is formed only in the regions that use it.
DISCON_ALWAYS_INLINE inline double torqueDemand(const ControllerParameters& p, const StepTerms& t, double omega)
{
    const double a = t.aboveFine;
    double region = 0.0;
    if (omega > p.Omega_g_2_5To3) {
        region = p.Mode == 1.0 ? p.P_a_rated / omega : p.M_g_rated;
    } else if (omega > p.Omega_g_2To2_5) {
        const double rated = p.Mode == 1.0 ? p.P_a_rated / omega : p.M_g_rated;
        region = rated * a + (p.a_2_5 * omega + p.b_2_5) * (1.0 - a);
    } else if (omega > p.Omega_g_1_5To2) {
        const double rated = p.Mode == 1.0 ? p.P_a_rated / omega : p.M_g_rated;
        region = rated * a + ((omega * omega) * p.k) * (1.0 - a);
    } else if (omega > p.Omega_g_1To1_5) {
        region = p.a_1_5 * omega + p.b_1_5;
    }
    if (region > p.M_g_max) {
        return p.M_g_max;
    }
    if (region < p.M_g_min) {
        return p.M_g_min;
    }
    return region;
}

struct PitchResult {
    double demand;          // s, the clamped pitch demand
    double integratorRate;  // dx[1]
};

// Gain-scheduled PI pitch demand at the integrator value x[1], clamped upper limit first, and the integrator
// derivative with anti-windup: the clamp's excess is fed back with the integral weight.
DISCON_ALWAYS_INLINE inline PitchResult pitch(const ControllerParameters& p, const StepTerms& t, double omega,
                                              double integratorValue)
{
    const double proportional = (t.gain * (omega - p.Omega_g_rated)) * p.kp;
    const double unclamped = integratorValue + proportional;
    double clamped = unclamped;
    if (unclamped > p.theta_max) {
        clamped = p.theta_max;
    } else if (unclamped < p.theta_min) {
        clamped = p.theta_min;
    }
    return {clamped, (proportional + (clamped - unclamped)) / p.Ti};
}

// dx[0]: the filter runs on the measured speed whatever Enable holds.
DISCON_ALWAYS_INLINE inline double filterDerivative(const StepTerms& t, double filterValue)
{
    return (t.measuredSpeed - filterValue) * t.inverseT63;
}

}  // namespace law

}  // namespace discon
