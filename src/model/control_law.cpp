/*
 * Evaluates the law once, directly on the shared records, when modelStep runs with majorStep other
 * than 1; time, start flags and demandMemory stay unchanged.
 */
#include "model/control_law.h"

#include "model/model_records.h"
#include "parameters/controller_parameters.h"

namespace discon {

void evaluateControlLaw()
{
    const ControllerParameters& p = controllerParameters;
    const law::StepTerms t = law::stepTerms(p, lawExtensions, demandMemory, modelInputs, modelRecord.stepSize);
    double* x = modelStates.x;

    if (modelMemory.filterStartPending != 0) {
        x[0] = t.measuredSpeed;
    }
    const double omegaF = x[0];
    const double omega = law::controlSpeed(t, omegaF);
    // Not rate-limited here: modelStep applies rateLimitedTorque only after a major step's
    // integration.
    modelOutputs.torqueDemand = law::torqueDemand(p, t, omega);

    if (modelMemory.integratorStartPending != 0) {
        // Starts the pitch demand from the blade's measured angle instead of zero.
        x[1] = t.measuredPitch;
    }
    const law::PitchResult pitch = law::pitch(p, t, omega, x[1]);
    modelOutputs.pitchDemand = pitch.demand;

    modelStates.dx[1] = pitch.integratorRate;
    modelStates.dx[0] = law::filterDerivative(t, omegaF);
}

}  // namespace discon
