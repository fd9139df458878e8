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
    if (m.majorStep == 1) {
        // Time is the tick count times the step, formed afresh: never a running sum.
        const std::uint32_t nextLow = m.tickCountLow + 1U;
        if (nextLow != 0U) {
            m.stepEndTime = static_cast<double>(m.tickCountHigh) * m.stepSize * 4294967296.0 +
                            static_cast<double>(nextLow) * m.stepSize;
        } else {
            m.stepEndTime = static_cast<double>(m.tickCountHigh + 1U) * m.stepSize * 4294967296.0;
        }
    }

    evaluateControlLaw();

    if (m.majorStep != 1) {
        return;
    }

    updateLogVariables(m.logSetup, m.timePointer);

    modelMemory.filterStartPending = 0;
    modelMemory.integratorStartPending = 0;

    integrateRK4();

    ++m.tickCountLow;
    if (m.tickCountLow == 0U) {
        ++m.tickCountHigh;
    }
    m.time = m.stepEndTime;
}

void modelTerminate() {}

}  // namespace discon
