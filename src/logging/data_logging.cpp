/*
 * Creates the logs that a LogSetup asks for and adds a row to them on each update.
 * startDataLogging drops the logs of an earlier start, hangs a fresh context on the setup and
 * fills it with the time, states, final-states and output logs. updateLogVariables then records
 * through that context, and releaseLogContext frees it. The setup's format decides between matrix
 * and structure logs, both at creation and at each update, so it must stay the same in between. If
 * one log cannot be created, all of them are released and later updates record nothing.
 */
#include "logging/data_logging.h"

#include <cstdio>
#include <cstring>

#include "logging/log_heap.h"
#include "logging/log_variable.h"
#include "logging/recording.h"
#include "logging/struct_log.h"

namespace discon {

namespace {

// Handed out as an error status by pointer, so it needs static storage to outlive the call that
// reports it.
const char kMemoryError[] = "Memory allocation error";
const char kStartFailed[] = "*** Errors occurred when starting data logging.\n";

// A null or empty name means that the log is not wanted, which is no error.
bool named(const char* name) { return name != nullptr && name[0] != '\0'; }

bool matrixFormat(const LogSetup* setup) { return setup->format == 0; }

// Format 0 is the matrix form and 2 the structure form with time; any other value gives structures
// without a time log.
bool structureHasTime(const LogSetup* setup) { return setup->format == 2; }

// Releases every log of the context and clears every reference to one, so later updates record nothing.
void releaseContextLogs(LogContext* context)
{
    // The logs themselves are freed through these two lists. The time log and the handles below
    // only refer to them, so they are cleared and not freed again.
    if (context->variables != nullptr) {
        freeLogVariables(context->variables);
    }
    if (context->structLogs != nullptr) {
        freeStructLogs(context->structLogs);
    }
    context->variables = nullptr;
    context->structLogs = nullptr;
    context->timeLog = nullptr;
    context->statesLog = LogHandle{};
    context->finalStatesLog = LogHandle{};
    // The array of output handles is a block of its own, taken from logHeap by createOutputLogs,
    // and goes back there.
    logHeap.release(context->outputLogs);
    context->outputLogs = nullptr;
    context->numOutputs = 0;
}

// The shape of a matrix log that covers a group of signals: one signal keeps its own dimensions, several are laid
// side by side in one row.
struct MatrixShape {
    std::int32_t width;
    std::int32_t nDims;
    // Points into the SignalInfo and is not a copy. For several signals createGroupLog passes its
    // own single dimension instead.
    const std::int32_t* dims;
    std::int32_t dataType;
    std::int32_t complex;
    const DataTypeInfo* typeInfo;
};

// Arrays missing from the SignalInfo fall back to one dimension, real double values and no type
// information. The caller gives the width, since it may be that of one signal or the sum over a
// group.
MatrixShape firstSignalShape(const SignalInfo* info, std::int32_t width)
{
    return MatrixShape{width,
                       info->numDims != nullptr ? info->numDims[0] : 1,
                       info->dims,
                       info->dataTypes != nullptr ? info->dataTypes[0] : kLogDouble,
                       info->complexFlags != nullptr ? info->complexFlags[0] : 0,
                       info->typeInfos != nullptr ? &info->typeInfos[0] : nullptr};
}

// Without a widths array the sum is 0; widths of 3, 1 and 2 give 6.
std::int32_t totalWidth(const SignalInfo* info)
{
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < info->numSignals && info->widths != nullptr; ++i) {
        width += info->widths[i];
    }
    return width;
}

// The dimensions come in separately and are used in place of shape.dims, because a group of
// signals has a shape that none of its members has.
LogVariable* createMatrixLog(LogSetup* setup, double startTime, double stopTime, double stepSize,
                             const char** errorStatus, const char* name, const MatrixShape& shape,
                             const std::int32_t* dims, std::int32_t maxRows)
{
    return createLogVariable(setup, startTime, stopTime, stepSize, errorStatus, name, shape.dataType, shape.typeInfo,
                             shape.complex, 0, shape.width, shape.nDims, dims, 0, nullptr, nullptr, maxRows,
                             setup->decimation, stepSize, true);
}

// A group of signals in one matrix log: with one signal the log takes its shape, with several one dimension [width].
LogVariable* createGroupLog(LogSetup* setup, double startTime, double stopTime, double stepSize,
                            const char** errorStatus, const char* name, const SignalInfo* info, std::int32_t maxRows)
{
    MatrixShape shape = firstSignalShape(info, totalWidth(info));
    if (info->numSignals == 1) {
        return createMatrixLog(setup, startTime, stopTime, stepSize, errorStatus, name, shape, shape.dims, maxRows);
    }
    // Signals of widths 3, 1 and 2 become one row of six elements, so the dimensions of the single
    // signals are not kept.
    shape.nDims = 1;
    const std::int32_t dims[1] = {shape.width};
    return createMatrixLog(setup, startTime, stopTime, stepSize, errorStatus, name, shape, dims, maxRows);
}

// The states or final-states log: a matrix log or a structure log by the format; false when it failed.
bool createStatesLog(LogSetup* setup, double startTime, double stopTime, double stepSize, const char** errorStatus,
                     const char* name, std::int32_t maxRows, LogHandle& log)
{
    const SignalInfo* info = setup->stateSignalInfo;
    // Only the member of the handle that fits the format is set. The update looks at the same
    // member and takes a null one as a log that was not asked for.
    if (matrixFormat(setup)) {
        log.variable = createGroupLog(setup, startTime, stopTime, stepSize, errorStatus, name, info, maxRows);
        return log.variable != nullptr;
    }
    log.structure = createStructLog(setup, startTime, stopTime, stepSize, errorStatus, name, structureHasTime(setup),
                                    maxRows, setup->decimation, stepSize, info);
    return log.structure != nullptr;
}

// Every entry of the list needs a name: an empty one (a leading or trailing comma, or two adjacent commas) would
// leave a port without its log while the update still records it.
bool allEntriesNamed(const char* list)
{
    // The list must not be empty, or the look at its last character would read before its start;
    // createOutputLogs tests that with named() first. The ends catch ",a" and "a,", and the search
    // for two commas catches "a,,b".
    const std::size_t length = std::strlen(list);
    if (list[0] == ',' || list[length - 1] == ',') {
        return false;
    }
    return std::strstr(list, ",,") == nullptr;
}

// Pairs the structure's value logs with the pointers in order: the first log takes pointers[0],
// the next pointers[1]. Used for the states and final states, whose pointers are not tested for
// null as those of the output ports are.
void recordStructSignals(StructLogVariable* structure, const void* const* pointers, const double* time)
{
    if (structure->hasTime != 0) {
        logRow(static_cast<LogVariable*>(structure->timeLog), time, false);
    }
    std::int32_t i = 0;
    for (LogVariable* values = structure->values; values != nullptr && i < structure->numSignals;
         values = values->next, ++i) {
        logRow(values, pointers[i], false);
    }
}

bool varDims(const StructLogVariable* structure, std::int32_t signal)
{
    return structure->varDimsFlags != nullptr && structure->varDimsFlags[signal] != 0;
}

void updateMatrixLogs(const LogSetup* setup, LogContext* context)
{
    if (context->statesLog.variable != nullptr) {
        logSignalsRow(context->statesLog.variable, setup->statePointers, setup->stateSignalInfo->widths,
                      setup->stateSignalInfo->numSignals);
    }
    // The final states are recorded on every update, into a log created with maxRows 1, because
    // nothing in the call tells which update is the last.
    if (context->finalStatesLog.variable != nullptr) {
        logSignalsRow(context->finalStatesLog.variable, setup->statePointers, setup->stateSignalInfo->widths,
                      setup->stateSignalInfo->numSignals);
    }
    if (context->outputLogs == nullptr) {
        return;
    }
    // Logs exist only for connected ports, packed without gaps, so slot moves on only when a port
    // is recorded. With ports A, null and B, log 0 takes port 0 and log 1 takes port 2. This holds
    // as long as the same ports are null as when the logs were created.
    std::int32_t slot = 0;
    for (std::int32_t port = 0; port < context->numOutputs; ++port) {
        if (setup->outputPointers[port] != nullptr) {
            logRow(context->outputLogs[slot].variable, setup->outputPointers[port], false);
            ++slot;
        }
    }
}

void updateStructOutputs(const LogSetup* setup, LogContext* context, const double* time)
{
    if (context->outputLogs == nullptr) {
        return;
    }
    const void* const* pointers = setup->outputPointers;
    std::int32_t port = 0;
    if (context->numOutputs == 1) {
        // One name: its signals take the non-null ports one after another.
        StructLogVariable* structure = context->outputLogs[0].structure;
        if (structure->hasTime != 0) {
            logRow(static_cast<LogVariable*>(structure->timeLog), time, false);
        }
        std::int32_t k = 0;
        for (LogVariable* values = structure->values; values != nullptr && k < structure->numSignals;
             values = values->next, ++k) {
            // Null ports are passed over without using up a signal: with ports A, null and B,
            // signal 0 takes port 0 and signal 1 takes port 2. The setup must supply a non-null
            // port for each signal of the structure.
            while (pointers[port] == nullptr) {
                ++port;
            }
            logRow(values, pointers[port], varDims(structure, k));
            ++port;
        }
        return;
    }
    for (std::int32_t slot = 0; slot < context->numOutputs; ++slot) {
        StructLogVariable* structure = context->outputLogs[slot].structure;
        // The handle array has one slot per name, but names of null ports create no log. The used
        // slots come first and the rest stay zeroed, so the first null structure ends the work.
        if (structure == nullptr) {
            break;
        }
        if (structure->hasTime != 0) {
            logRow(static_cast<LogVariable*>(structure->timeLog), time, false);
        }
        while (port < context->numOutputs && pointers[port] == nullptr) {
            ++port;
        }
        // With several names each structure stands for one port, so only its first value log is
        // written.
        if (port < context->numOutputs && structure->values != nullptr) {
            logRow(structure->values, pointers[port], varDims(structure, 0));
        }
        ++port;
    }
}

}  // namespace

// Clearing the pointer makes a second call, or an update after the release, do nothing.
void releaseLogContext(LogSetup* setup)
{
    if (setup->context == nullptr) {
        return;
    }
    releaseContextLogs(setup->context);
    logHeap.release(setup->context);
    setup->context = nullptr;
}

// Returns null on success, otherwise the error text that *errorStatus also holds. The steps run in
// a chain: once one has failed, the later ones are skipped and the cleanup at the end takes over.
// After a failure the emptied context stays on the setup until the next start or release.
const char* startDataLogging(LogSetup* setup, double startTime, double stopTime, double stepSize,
                             const char** errorStatus)
{
    // Nothing refers to the logs of an earlier start any more: without this every new start would leak them.
    releaseLogContext(setup);

    *errorStatus = nullptr;
    // Zeroed memory matters here: the cleanup after a failure halfway and the updates both read a
    // null pointer as a log that does not exist.
    auto* context = static_cast<LogContext*>(logHeap.allocateZeroed(1, sizeof(LogContext)));
    bool failed = context == nullptr;
    if (failed) {
        *errorStatus = kMemoryError;
    } else {
        // Must come before the logs are created, since createOutputLogs finds the context through
        // the setup.
        setup->context = context;
    }

    if (!failed && named(setup->timeName)) {
        const std::int32_t dims[1] = {1};
        context->timeLog = createLogVariable(setup, startTime, stopTime, stepSize, errorStatus, setup->timeName,
                                             kLogDouble, nullptr, 0, 0, 1, 1, dims, 0, nullptr, nullptr, setup->maxRows,
                                             setup->decimation, stepSize, true);
        failed = context->timeLog == nullptr;
    }

    if (!failed && named(setup->statesName)) {
        failed = !createStatesLog(setup, startTime, stopTime, stepSize, errorStatus, setup->statesName, setup->maxRows,
                                  context->statesLog);
    }
    // Built like the states log and from the same signals, but with maxRows 1 in place of the
    // setup's limit.
    if (!failed && named(setup->finalStatesName)) {
        failed = !createStatesLog(setup, startTime, stopTime, stepSize, errorStatus, setup->finalStatesName, 1,
                                  context->finalStatesLog);
    }

    if (!failed) {
        *errorStatus = createOutputLogs(setup, startTime, stopTime, stepSize, errorStatus);
        if (*errorStatus == nullptr) {
            return nullptr;
        }
    }

    std::fputs(kStartFailed, stderr);
    // A more exact text left by the step that failed is kept.
    if (*errorStatus == nullptr) {
        *errorStatus = kMemoryError;
    }
    // The context is null only when its own allocation failed, and then there are no logs to
    // release.
    if (context != nullptr) {
        releaseContextLogs(context);
    }
    return *errorStatus;
}

// Splits the comma-separated list and creates one log per name whose port is connected. A
// non-empty list needs a context on the setup already. Returns null on success or when no outputs
// are asked for.
const char* createOutputLogs(LogSetup* setup, double startTime, double stopTime, double stepSize,
                             const char** errorStatus)
{
    *errorStatus = nullptr;
    const char* list = setup->outputsName;
    if (!named(list)) {
        return nullptr;
    }
    LogContext* context = setup->context;

    bool failed = !allEntriesNamed(list);
    // One more than the number of commas: "a,b,c" gives 3.
    std::int32_t count = 1;
    for (const char* c = list; *c != '\0'; ++c) {
        if (*c == ',') {
            ++count;
        }
    }
    if (!failed) {
        context->numOutputs = count;
        context->outputLogs = static_cast<LogHandle*>(
            logHeap.allocateZeroed(static_cast<std::size_t>(count), sizeof(LogHandle)));
        failed = context->outputLogs == nullptr;
    }

    // Moves on only when a log has been created, so outputSignalInfo holds one entry per connected
    // port and not one per name. With ports A, null and B, the third name uses entry 1.
    const SignalInfo* cursor = setup->outputSignalInfo;
    std::int32_t slot = 0;
    const char* entry = list;
    for (std::int32_t k = 0; k < count && !failed; ++k) {
        // Every entry has a name, so its end is the next comma after its first character, or the end of the list.
        const char* end = std::strchr(entry + 1, ',');
        // For "ab,c" the first pass finds the comma and takes length 2; the second finds none and
        // takes the remaining 1.
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
        char name[kLogNameSize] = {};
        // A name that does not fit is cut to kLogNameSize - 1 characters. The zeroed buffer
        // supplies the terminator in both cases.
        std::memcpy(name, entry, length < sizeof name ? length : sizeof name - 1);
        entry = end != nullptr ? end + 1 : entry + length;

        // The name of a null port is used up, as entry has already moved on, but it takes neither
        // a slot nor a signal entry. A single name stands for the whole group and is not tied to
        // port 0, so it is not skipped.
        if (count > 1 && setup->outputPointers[k] == nullptr) {
            continue;
        }
        LogHandle& log = context->outputLogs[slot];
        if (!matrixFormat(setup)) {
            log.structure = createStructLog(setup, startTime, stopTime, stepSize, errorStatus, name,
                                            structureHasTime(setup), setup->maxRows, setup->decimation, stepSize,
                                            cursor);
            failed = log.structure == nullptr;
        } else if (count == 1) {
            log.variable = createGroupLog(setup, startTime, stopTime, stepSize, errorStatus, name, cursor,
                                          setup->maxRows);
            failed = log.variable == nullptr;
        } else {
            const MatrixShape shape = firstSignalShape(cursor, cursor->widths != nullptr ? cursor->widths[0] : 0);
            log.variable = createMatrixLog(setup, startTime, stopTime, stepSize, errorStatus, name, shape, shape.dims,
                                           setup->maxRows);
            failed = log.variable == nullptr;
        }
        if (cursor != nullptr) {
            ++cursor;
        }
        ++slot;
    }
    if (!failed) {
        return nullptr;
    }

    std::fputs(kStartFailed, stderr);
    if (*errorStatus == nullptr) {
        *errorStatus = kMemoryError;
    }
    // Drops every log of the context, the time and states logs included, and not just the outputs
    // created here.
    releaseContextLogs(context);
    return *errorStatus;
}

// Adds one row to each log that exists. The value behind time goes to the time log and, in the
// formats that have them, to the time logs of the structures. Without a context there is nothing
// to record.
void updateLogVariables(LogSetup* setup, const double* time)
{
    LogContext* context = setup->context;
    if (context == nullptr) {
        return;
    }
    if (context->timeLog != nullptr) {
        logRow(context->timeLog, time, false);
    }
    if (matrixFormat(setup)) {
        updateMatrixLogs(setup, context);
        return;
    }
    if (context->statesLog.structure != nullptr) {
        recordStructSignals(context->statesLog.structure, setup->statePointers, time);
    }
    updateStructOutputs(setup, context, time);
    if (context->finalStatesLog.structure != nullptr) {
        recordStructSignals(context->finalStatesLog.structure, setup->statePointers, time);
    }
}

}  // namespace discon
