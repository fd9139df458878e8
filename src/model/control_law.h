#pragma once

#include <cstddef>

#include "model/always_inline.h"
#include "model/model_records.h"
#include "parameters/controller_parameters.h"
#include "parameters/law_extensions.h"

namespace discon {

// One evaluation of the torque and pitch control law on the process-wide records: writes the demands and the state
// derivatives, and takes the states from the measurements while a start flag is set.
void evaluateControlLaw();

// The law in pieces, inline, so that a model step can keep its four evaluations in registers and form the torque only
// where it is handed over. Every operation stands in the order it is written: the results are bit for bit those of
// that order, whichever evaluation forms them.
namespace law {

// The pitch controller's gains at the measured pitch from its table: linear between breakpoints, held at the end
// values beyond the ends. The weights (1 - w, w) give a breakpoint's own gains exactly; a NaN pitch gives NaN gains,
// as it gives a NaN gain factor without a table.
DISCON_ALWAYS_INLINE inline void scheduledGains(const GainSchedule& s, double pitch, double& kp, double& ti)
{
    if (s.count == 1) {
        kp = s.kp[0];
        ti = s.Ti[0];
        return;
    }
    std::size_t upper = 1;
    while (upper + 1 < s.count && pitch > s.theta[upper]) {
        ++upper;
    }
    const std::size_t lower = upper - 1;
    double w = (pitch - s.theta[lower]) / (s.theta[upper] - s.theta[lower]);
    if (w < 0.0) {
        w = 0.0;
    } else if (w > 1.0) {
        w = 1.0;
    }
    kp = s.kp[lower] * (1.0 - w) + s.kp[upper] * w;
    ti = s.Ti[lower] * (1.0 - w) + s.Ti[upper] * w;
}

// What every evaluation of one step shares: it depends only on the measurements, the parameters and the previous
// call's demand, none of which change between the evaluations of a host call.
struct StepTerms {
    double measuredSpeed;  // omega_m
    double measuredPitch;  // theta_m
    double aboveFine;      // A, 0.0 or 1.0
    double gain;           // G, formed from the measured pitch; 1.0 under a gain schedule
    double kp;             // the proportional gain: kp, or the table's at the measured pitch
    double Ti;             // the integral time: Ti, or the table's
    double pitchMax;       // the pitch clamp: theta_max and theta_min, narrowed by the pitch-rate limit
    double pitchMin;
    double inverseT63;  // 1 / T63, the reciprocal formed first
    bool filtered;      // the law works on the filtered speed
};

// stepSize is the call interval over which the pitch-rate limit moves the demand.
DISCON_ALWAYS_INLINE inline StepTerms stepTerms(const ControllerParameters& p, const LawExtensions& e,
                                                const DemandMemory& previous, const ModelInputs& in, double stepSize)
{
    StepTerms t{};
    t.measuredSpeed = in.generatorSpeed;
    t.measuredPitch = in.bladePitch;
    t.filtered = p.Enable > 0.5;
    t.aboveFine = t.measuredPitch > p.theta_fine ? 1.0 : 0.0;
    if (e.schedule.count == 0) {
        t.gain = 1.0 / (t.measuredPitch / gainHalvingPitch(p.theta_K) + 1.0);
        t.kp = p.kp;
        t.Ti = p.Ti;
    } else {
        t.gain = 1.0;
        scheduledGains(e.schedule, t.measuredPitch, t.kp, t.Ti);
    }
    t.pitchMax = p.theta_max;
    t.pitchMin = p.theta_min;
    if (e.theta_rate_max > 0.0 && previous.previousGiven != 0) {
        const double move = e.theta_rate_max * stepSize;
        const double upper = previous.pitchDemand + move;
        const double lower = previous.pitchDemand - move;
        if (upper < t.pitchMax) {
            t.pitchMax = upper;
        }
        if (lower > t.pitchMin) {
            t.pitchMin = lower;
        }
    }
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
// derivative with anti-windup: the clamp's excess is fed back with the integral weight. The clamp includes the
// pitch-rate limit, so the integrator does not wind up against it either.
DISCON_ALWAYS_INLINE inline PitchResult pitch(const ControllerParameters& p, const StepTerms& t, double omega,
                                              double integratorValue)
{
    const double proportional = (t.gain * (omega - p.Omega_g_rated)) * t.kp;
    const double unclamped = integratorValue + proportional;
    double clamped = unclamped;
    if (unclamped > t.pitchMax) {
        clamped = t.pitchMax;
    } else if (unclamped < t.pitchMin) {
        clamped = t.pitchMin;
    }
    return {clamped, (proportional + (clamped - unclamped)) / t.Ti};
}

// The torque-rate limit, a stage on the demand that the host receives, after the step: the demand moves from the
// previous call's by at most M_g_rate_max times the call interval.
DISCON_ALWAYS_INLINE inline double rateLimitedTorque(const LawExtensions& e, const DemandMemory& previous,
                                                     double demand, double stepSize)
{
    if (!(e.M_g_rate_max > 0.0) || previous.previousGiven == 0) {
        return demand;
    }
    const double move = e.M_g_rate_max * stepSize;
    const double upper = previous.torqueDemand + move;
    const double lower = previous.torqueDemand - move;
    if (demand > upper) {
        return upper;
    }
    if (demand < lower) {
        return lower;
    }
    return demand;
}

// dx[0]: the filter runs on the measured speed whatever Enable holds.
DISCON_ALWAYS_INLINE inline double filterDerivative(const StepTerms& t, double filterValue)
{
    return (t.measuredSpeed - filterValue) * t.inverseT63;
}

}  // namespace law

}  // namespace discon
