#include "model/model.h"

#include "logging/data_logging.h"
#include "logging/non_finite.h"
#include "model/always_inline.h"
#include "model/control_law.h"
#include "model/model_records.h"
#include "model/rk4.h"

namespace discon {

ModelInputs modelInputs{};
ModelOutputs modelOutputs{};
ModelStates modelStates{};
ModelMemory modelMemory{};
DemandMemory demandMemory{};
ModelRecord modelRecord{};
LogSetup logSetup{};

namespace {
const char kNoName[] = "";
const char kNameModifier[] = "rt_";

// Whether the logging context holds any log: it owns every log it holds through these two lists. Without one the
// logger has nothing to record, and the step neither calls it nor forms what it would read.
bool holdsLogs(const LogSetup& setup)
{
    const LogContext* context = setup.context;
    return context != nullptr && (context->variables != nullptr || context->structLogs != nullptr);
}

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
    demandMemory = DemandMemory{};
    modelInputs = ModelInputs{};
    modelOutputs = ModelOutputs{};

    startDataLogging(modelRecord.logSetup, 0.0, modelRecord.stopTime, modelRecord.stepSize, &modelRecord.errorStatus);

    modelMemory.filterStartPending = 1;
    modelMemory.integratorStartPending = 1;
}

namespace {

// One evaluation of the step, on locals: the pitch branch and the derivatives always, the demands only when asked for
// (the last stage's, which the step leaves behind, and the major evaluation's when a logger may record them).
struct StageEvaluation {
    const ControllerParameters& p;
    const law::StepTerms& terms;
    double torqueDemand = 0.0;
    double pitchDemand = 0.0;

    DISCON_ALWAYS_INLINE void operator()(const double (&x)[kStateCount], double (&dx)[kStateCount], bool formDemands)
    {
        const double omega = law::controlSpeed(terms, x[0]);
        const law::PitchResult pitch = law::pitch(p, terms, omega, x[1]);
        dx[0] = law::filterDerivative(terms, x[0]);
        dx[1] = pitch.integratorRate;
        if (formDemands) {
            torqueDemand = law::torqueDemand(p, terms, omega);
            pitchDemand = pitch.demand;
        }
    }
};

// The major evaluation, the logging work and the integration of one step, with the choice between filtered and
// measured speed made once for the step rather than in each evaluation. The stage states and derivatives go straight
// into the record's work arrays, as each is formed.
template <bool filtered>
DISCON_ALWAYS_INLINE inline void evaluateAndIntegrate(ModelRecord& m, const ControllerParameters& p,
                                                      law::StepTerms terms, bool logging)
{
    terms.filtered = filtered;
    StageEvaluation evaluate{p, terms};

    // The major evaluation, which takes the states from the measurements while the start flags are set.
    double* const states = m.statePointer;
    double(&y0)[kStateCount] = m.stepStartStates;
    y0[0] = states[0];
    y0[1] = states[1];
    if (modelMemory.filterStartPending != 0) {
        y0[0] = terms.measuredSpeed;
    }
    if (modelMemory.integratorStartPending != 0) {
        y0[1] = terms.measuredPitch;
    }
    evaluate(y0, m.stageDerivatives[0], logging);
    if (logging) {
        // The logger sees the records as the major evaluation leaves them, at the major step's time.
        for (int i = 0; i < kStateCount; ++i) {
            states[i] = y0[i];
            modelStates.dx[i] = m.stageDerivatives[0][i];
        }
        modelOutputs.torqueDemand = evaluate.torqueDemand;
        modelOutputs.pitchDemand = evaluate.pitchDemand;
        updateLogVariables(m.logSetup, m.timePointer);
    }
    modelMemory.filterStartPending = 0;
    modelMemory.integratorStartPending = 0;

    double x[kStateCount];
    integrateRK4(m.stepSize, y0, m.stageDerivatives, x, evaluate);

    m.derivativeTarget = m.stageDerivatives[3];
    for (int i = 0; i < kStateCount; ++i) {
        states[i] = x[i];
        modelStates.dx[i] = m.stageDerivatives[3][i];
    }
    modelOutputs.torqueDemand = law::rateLimitedTorque(lawExtensions, demandMemory, evaluate.torqueDemand, m.stepSize);
    modelOutputs.pitchDemand = evaluate.pitchDemand;
    demandMemory.torqueDemand = modelOutputs.torqueDemand;
    demandMemory.pitchDemand = modelOutputs.pitchDemand;
    demandMemory.previousGiven = 1;
}

}  // namespace

// Kept out of the host call: merged into it by the link-time optimiser, the two ran slower.
DISCON_NEVER_INLINE void modelStep()
{
    ModelRecord& m = modelRecord;
    if (m.majorStep != 1) {
        // A stage evaluation: no clock work and no integration.
        evaluateControlLaw();
        return;
    }

    // The terms that every evaluation shares come first: they wait on the measurements alone.
    const ControllerParameters& p = controllerParameters;
    const law::StepTerms terms = law::stepTerms(p, lawExtensions, demandMemory, modelInputs, m.stepSize);

    // Time is the tick count times the step, formed afresh: never a running sum.
    const std::uint32_t nextLow = m.tickCountLow + 1U;
    if (nextLow != 0U) {
        m.stepEndTime = static_cast<double>(m.tickCountHigh) * m.stepSize * 4294967296.0 +
                        static_cast<double>(nextLow) * m.stepSize;
    } else {
        m.stepEndTime = static_cast<double>(m.tickCountHigh + 1U) * m.stepSize * 4294967296.0;
    }

    // Every evaluation overwrites the demands: only those that anything reads are formed, so in a step whose logger
    // has no log (the configuration that modelInitialize makes) the torque branch runs once, in the last stage.
    const bool logging = holdsLogs(*m.logSetup);
    if (terms.filtered) {
        evaluateAndIntegrate<true>(m, p, terms, logging);
    } else {
        evaluateAndIntegrate<false>(m, p, terms, logging);
    }

    ++m.tickCountLow;
    if (m.tickCountLow == 0U) {
        ++m.tickCountHigh;
    }
    *m.timePointer = m.stepEndTime;
}

void modelTerminate() {}

}  // namespace discon
