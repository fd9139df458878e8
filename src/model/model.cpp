#include "model/model.h"

#include "logging/data_logging.h"
#include "logging/non_finite.h"
#include "model/control_law.h"
#include "model/model_records.h"
#include "model/rk4.h"

namespace discon {

ModelInputs modelInputs{};
ModelOutputs modelOutputs{};
ModelStates modelStates{};
ModelMemory modelMemory{};
ModelRecord modelRecord{};
LogSetup logSetup{};

namespace {
const char kNoName[] = "";
const char kNameModifier[] = "rt_";

// The logs of the last start are released when the library is unloaded, so that a host that loads and unloads the
// library once per run does not lose memory with every run.
struct LogsReleasedAtUnload {
    LogsReleasedAtUnload() = default;
    LogsReleasedAtUnload(const LogsReleasedAtUnload&) = delete;
    LogsReleasedAtUnload& operator=(const LogsReleasedAtUnload&) = delete;
    ~LogsReleasedAtUnload() { releaseLogContext(&logSetup); }
} logsReleasedAtUnload;
}  // namespace

void modelInitialize()
{
    initNonFinite();

    modelRecord = ModelRecord{};
    modelRecord.stopTime = -1.0;
    modelRecord.stepSize = 0.0125;

    modelRecord.statePointer = modelStates.x;
    modelRecord.timePointer = &modelRecord.time;
    modelRecord.logSetup = &logSetup;
    modelRecord.majorStep = 1;

    // This configuration names no log: only the logging context is created.
    logSetup.timeName = kNoName;
    logSetup.statesName = kNoName;
    logSetup.finalStatesName = kNoName;
    logSetup.outputsName = kNoName;
    logSetup.maxRows = 1000;
    logSetup.decimation = 1;
    logSetup.format = 0;
    logSetup.nameModifier = kNameModifier;
    logSetup.statePointers = nullptr;
    logSetup.outputPointers = nullptr;
    logSetup.stateSignalInfo = nullptr;
    logSetup.outputSignalInfo = nullptr;

    modelStates = ModelStates{};
    modelMemory = ModelMemory{};
    modelInputs = ModelInputs{};
    modelOutputs = ModelOutputs{};

    startDataLogging(modelRecord.logSetup, 0.0, modelRecord.stopTime, modelRecord.stepSize, &modelRecord.errorStatus);

    modelMemory.filterStartPending = 1;
    modelMemory.integratorStartPending = 1;
}

void modelStep()
{
    ModelRecord& m = modelRecord;
    if (m.majorStep != 1) {
        // A stage evaluation: no clock work and no integration.
        evaluateControlLaw();
        return;
    }

    // Time is the tick count times the step, formed afresh: never a running sum.
    const std::uint32_t nextLow = m.tickCountLow + 1U;
    if (nextLow != 0U) {
        m.stepEndTime = static_cast<double>(m.tickCountHigh) * m.stepSize * 4294967296.0 +
                        static_cast<double>(nextLow) * m.stepSize;
    } else {
        m.stepEndTime = static_cast<double>(m.tickCountHigh + 1U) * m.stepSize * 4294967296.0;
    }

    // The logging configuration that modelInitialize makes records no states and no outputs: the logger reads only
    // the time, which the evaluations below do not change, so it is handed the time before them.
    updateLogVariables(m.logSetup, m.timePointer);

    // The four evaluations of the step work on locals; the records receive what they leave behind at the end. Every
    // evaluation overwrites the demands, so only the last stage's are formed: the torque branch runs once per step.
    const ControllerParameters& p = controllerParameters;
    const law::StepTerms terms = law::stepTerms(p, modelInputs);
    double torqueDemand = 0.0;
    double pitchDemand = 0.0;
    const auto evaluate = [&](const double(&x)[kStateCount], double(&dx)[kStateCount], bool lastStage)
                              DISCON_ALWAYS_INLINE {
                                  const double omega = law::controlSpeed(terms, x[0]);
                                  const law::PitchResult pitch = law::pitch(p, terms, omega, x[1]);
                                  dx[0] = law::filterDerivative(terms, x[0]);
                                  dx[1] = pitch.integratorRate;
                                  if (lastStage) {
                                      torqueDemand = law::torqueDemand(p, terms, omega);
                                      pitchDemand = pitch.demand;
                                  }
                              };

    // The major evaluation, which takes the states from the measurements while the start flags are set.
    double* const states = m.statePointer;
    double y0[kStateCount] = {states[0], states[1]};
    if (modelMemory.filterStartPending != 0) {
        y0[0] = terms.measuredSpeed;
    }
    if (modelMemory.integratorStartPending != 0) {
        y0[1] = terms.measuredPitch;
    }
    double k[4][kStateCount];
    evaluate(y0, k[0], false);

    double x[kStateCount];
    integrateRK4(m.stepSize, y0, k, x, evaluate);

    modelMemory.filterStartPending = 0;
    modelMemory.integratorStartPending = 0;
    for (int i = 0; i < kStateCount; ++i) {
        m.stepStartStates[i] = y0[i];
        for (int stage = 0; stage < 4; ++stage) {
            m.stageDerivatives[stage][i] = k[stage][i];
        }
        states[i] = x[i];
        modelStates.dx[i] = k[3][i];
    }
    m.derivativeTarget = m.stageDerivatives[3];
    modelOutputs.torqueDemand = torqueDemand;
    modelOutputs.pitchDemand = pitchDemand;

    ++m.tickCountLow;
    if (m.tickCountLow == 0U) {
        ++m.tickCountHigh;
    }
    *m.timePointer = m.stepEndTime;
}

void modelTerminate() {}

}  // namespace discon
