/*
 * Advances the two model states by one fixed step through the shared record. Each later stage
 * writes a trial state into x, has modelStep evaluate the law there and copies modelStates.dx into
 * its own row. The caller must have set stepEndTime and left the major evaluation's derivatives in
 * modelStates.dx.
 */
#include "model/rk4.h"

#include "model/model.h"
#include "model/model_records.h"

namespace discon {

namespace {
constexpr int kStateCount = 2;

void collectDerivatives()
{
    for (int i = 0; i < kStateCount; ++i) {
        modelRecord.derivativeTarget[i] = modelStates.dx[i];
    }
}
}  // namespace

void integrateRK4()
{
    ModelRecord& m = modelRecord;
    double* x = m.statePointer;
    double* y0 = m.stepStartStates;
    double* k1 = m.stageDerivatives[0];
    double* k2 = m.stageDerivatives[1];
    double* k3 = m.stageDerivatives[2];
    double* k4 = m.stageDerivatives[3];

    const double t = *m.timePointer;
    const double tEnd = m.stepEndTime;
    const double h = m.stepSize;

    // At 0, modelStep only evaluates the law; left at 1, the calls below would each start a whole
    // step.
    m.majorStep = 0;
    for (int i = 0; i < kStateCount; ++i) {
        y0[i] = x[i];
    }

    // Stage 1: the derivatives of the major evaluation that has just run, at t and y0.
    m.derivativeTarget = k1;
    collectDerivatives();

    const double hh = h * 0.5;
    for (int i = 0; i < kStateCount; ++i) {
        x[i] = hh * k1[i] + y0[i];
    }
    *m.timePointer = t + hh;
    m.derivativeTarget = k2;
    modelStep();
    collectDerivatives();

    for (int i = 0; i < kStateCount; ++i) {
        x[i] = k2[i] * hh + y0[i];
    }
    m.derivativeTarget = k3;
    modelStep();
    collectDerivatives();

    for (int i = 0; i < kStateCount; ++i) {
        x[i] = k3[i] * h + y0[i];
    }
    *m.timePointer = tEnd;
    m.derivativeTarget = k4;
    modelStep();
    collectDerivatives();

    const double weight = h / 6.0;
    for (int i = 0; i < kStateCount; ++i) {
        // Equal slopes of 1 sum to 6, which gives y0 + h.
        x[i] = (((k2[i] * 2.0 + k1[i]) + k3[i] * 2.0) + k4[i]) * weight + y0[i];
    }

    m.majorStep = 1;
}

}  // namespace discon
