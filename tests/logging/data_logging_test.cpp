/*
 * Runs the data logger from start through updates to release and checks the names, buffers, lists,
 * messages and heap blocks it leaves. The fixture owns the setup and the state and port arrays the
 * setup points to. start() builds a context from the setup, so names and format must be set before
 * it; run() then changes the arrays and calls the update, which reads them through those pointers.
 * A counting heap can refuse a chosen allocation, and TearDown expects no live blocks, so each
 * test is also a leak check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "logging/data_logging.h"
#include "logging/log_types.h"
#include "logging/non_finite.h"
#include "logging/signal_group.h"
#include "logging/test_heap.h"
#include "model/model.h"
#include "model/model_fixture.h"
#include "model/model_records.h"

namespace {

using discon::LogContext;
using discon::LogSetup;
using discon::LogVariable;
using discon::SignalInfo;
using discon::StructLogVariable;
using discon_test::signalGroup;
using discon_test::TestHeap;
using discon_test::varDimsGroup;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

const char kStartFailed[] = "*** Errors occurred when starting data logging.\n";
const std::string kMemoryError = "Memory allocation error";

// Rows lie one after another, so row 2, column 1 of a three-column log is element 7. The cast
// holds for logs of doubles only.
double rowValue(const LogVariable* log, int row, int col = 0)
{
    return static_cast<const double*>(log->re)[row * log->nCols + col];
}

// The search resumes behind each match, so matches do not overlap. An empty part would hold it at
// the same place for good, so part needs at least one character.
int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The length test comes first because the unsigned subtraction would wrap round for a text
    // shorter than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int listLength(const LogVariable* log)
{
    int n = 0;
    for (; log != nullptr; log = log->next) {
        ++n;
    }
    return n;
}

// A setup like the model's own (no names), with two state signals and up to three output ports at hand.
class DataLoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        discon::initNonFinite();
        setup.maxRows = 1000;
        setup.decimation = 1;
        setup.nameModifier = "rt_";
        setup.timeName = "";
        setup.statesName = "";
        setup.finalStatesName = "";
        setup.outputsName = "";
        setup.statePointers = statePointers;
        setup.stateSignalInfo = &stateInfo;
        setup.outputPointers = outputPointers;
        setup.outputSignalInfo = outputInfo;
        // Port k is one vector of k + 1 elements starting at ports[3 k], so port 1 covers ports[3]
        // and ports[4]. The dimension of a vector equals its width, hence one array serves as
        // both.
        for (int k = 0; k < 3; ++k) {
            outputInfo[k] = SignalInfo{};
            outputInfo[k].numSignals = 1;
            outputInfo[k].widths = &portWidths[k];
            outputInfo[k].dims = &portWidths[k];
            outputPointers[k] = &ports[k * 3];
        }
    }
    // The release has to come before the count, since the context and its logs are heap blocks. It
    // covers the fixture's setup only; a test that starts the global one must release that itself.
    void TearDown() override
    {
        discon::releaseLogContext(&setup);
        EXPECT_EQ(heap.liveBlocks(), 0U);
    }

    // The stop time of -1 stands for no known end, so logs of several rows get maxRows rows and
    // wrap instead of growing.
    const char* start() { return discon::startDataLogging(&setup, 0.0, -1.0, 0.0125, &errorStatus); }

    // Step n records time n x 0.0125, states (n, -n) and port element e of port k as 100 k + n + e / 10.
    void run(int steps)
    {
        // Counting restarts at zero with each call, so a second run repeats the same times and
        // values. With n = 2, element 4 belongs to port 1 and gets 100 + 2 + 0.1 = 102.1.
        for (int n = 0; n < steps; ++n) {
            time = static_cast<double>(n) * 0.0125;
            states[0] = n;
            states[1] = -n;
            for (int e = 0; e < 9; ++e) {
                ports[e] = 100.0 * (e / 3) + n + (e % 3) / 10.0;
            }
            discon::updateLogVariables(&setup, &time);
        }
    }

    // Leaves a setup with every kind of log: time, states, final states and the outputs "a,b".
    void nameEverything(std::int32_t format)
    {
        setup.format = format;
        setup.timeName = "time";
        setup.statesName = "x";
        setup.finalStatesName = "xFinal";
        setup.outputsName = "a,b";
    }

    TestHeap heap;
    LogSetup setup{};
    // Not null at first, so that a null after a start shows that the start wrote it.
    const char* errorStatus = "unset";
    double time = 0.0;
    double states[2] = {};
    const void* statePointers[2] = {&states[0], &states[1]};
    const std::int32_t stateWidths[2] = {1, 1};
    const std::int32_t stateDims[2] = {1, 1};
    SignalInfo stateInfo = signalGroup(2, stateWidths, nullptr, stateDims);
    double ports[9] = {};
    const void* outputPointers[3] = {};
    const std::int32_t portWidths[3] = {1, 2, 3};
    SignalInfo outputInfo[3] = {};
};

// Works on the global setup that the model starts, not on the fixture's. The single live block is
// the context, and the ten steps must allocate nothing.
TEST_F(DataLoggingTest, ModelConfigurationCreatesOnlyTheContextAndRecordsNothing)
{
    discon::controllerParameters = discon_test::workedExampleParameters();
    CaptureStdout();
    CaptureStderr();
    discon::modelRecord.errorStatus = "unset";
    discon::modelInitialize();
    const int callsAfterStart = heap.calls();
    for (int n = 0; n < 10; ++n) {
        discon::modelInputs.generatorSpeed = 100.0;
        discon::modelStep();
    }
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");

    EXPECT_EQ(discon::modelRecord.errorStatus, nullptr);
    const LogContext* context = discon::logSetup.context;
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->timeLog, nullptr);
    EXPECT_EQ(context->statesLog.variable, nullptr);
    EXPECT_EQ(context->finalStatesLog.variable, nullptr);
    EXPECT_EQ(context->numOutputs, 0);
    EXPECT_EQ(context->outputLogs, nullptr);
    EXPECT_EQ(context->variables, nullptr);
    EXPECT_EQ(context->structLogs, nullptr);
    EXPECT_EQ(heap.calls(), callsAfterStart);
    EXPECT_EQ(heap.liveBlocks(), 1U);

    // Every status-0 call starts again; the earlier context is released, so memory stays flat.
    for (int n = 0; n < 1000; ++n) {
        discon::modelInitialize();
    }
    EXPECT_EQ(heap.liveBlocks(), 1U);
    // TearDown does not know this setup, and its count would find the block left over. The
    // parameters are global too and go back to their defaults for later tests.
    discon::releaseLogContext(&discon::logSetup);
    discon::controllerParameters = discon::ControllerParameters{};
}

// A start over an existing context has to release all logs of the earlier one, whatever the
// format. The block count after the first start is the reference; it must exceed the one block of
// a bare context to show that logs were made.
TEST_F(DataLoggingTest, ThousandStartsWithEveryLogLeaveMemoryFlat)
{
    for (std::int32_t format : {0, 1, 2}) {
        nameEverything(format);
        ASSERT_EQ(start(), nullptr);
        const std::size_t live = heap.liveBlocks();
        EXPECT_GT(live, 1U);
        for (int n = 0; n < 1000; ++n) {
            start();
        }
        EXPECT_EQ(heap.liveBlocks(), live) << "format " << format;
        EXPECT_EQ(errorStatus, nullptr);
    }
}

TEST_F(DataLoggingTest, ContextThatCannotBeCreated)
{
    nameEverything(0);
    ASSERT_EQ(start(), nullptr);
    // The context is the first allocation of a start, so refusing number 1 leaves no place for any
    // log.
    heap.failAt(1);
    CaptureStderr();
    const char* result = start();
    EXPECT_EQ(GetCapturedStderr(), kStartFailed);
    // Against a std::string the text is compared, while the next check compares two pointers and
    // so asks for the very same message.
    EXPECT_EQ(result, kMemoryError);
    EXPECT_EQ(result, errorStatus);
    // The earlier context went with the new start, so nothing is left to record into.
    EXPECT_EQ(setup.context, nullptr);
    EXPECT_EQ(heap.liveBlocks(), 0U);
    run(3);
    EXPECT_EQ(heap.liveBlocks(), 0U);
}

// The 1000 rows form a ring. Steps 1000 to 1499 overwrite rows 0 to 499, so rowIdx stops at 500,
// the next row to be written and the oldest one kept. Row 499 holds step 1499 and row 500 still
// holds step 500.
TEST_F(DataLoggingTest, TimeLogKeepsTheLatestThousandSteps)
{
    setup.timeName = "time";
    CaptureStdout();
    ASSERT_EQ(start(), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
    run(1500);
    const LogVariable* log = setup.context->timeLog;
    ASSERT_NE(log, nullptr);
    EXPECT_STREQ(log->name, "rt_time");
    EXPECT_EQ(setup.context->variables, log);
    EXPECT_EQ(log->nRows, 1000);
    EXPECT_EQ(log->nCols, 1);
    EXPECT_EQ(log->rowIdx, 500);
    EXPECT_EQ(log->wrapCount, 1);
    for (int row = 0; row < 1000; ++row) {
        const int step = row < 500 ? 1000 + row : row;
        ASSERT_EQ(rowValue(log, row), static_cast<double>(step) * 0.0125) << "row " << row;
    }
}

TEST_F(DataLoggingTest, NoRowLimitGivesTheDefaultBuffer)
{
    setup.timeName = "time";
    setup.maxRows = 0;
    CaptureStdout();
    ASSERT_EQ(start(), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "*** Using a default buffer of size 1024 for logging variable time\n");
    // Six steps more than the buffer has rows: steps 1024 to 1029 land in rows 0 to 5. With no
    // known end the log wraps here and does not grow.
    run(1030);
    const LogVariable* log = setup.context->timeLog;
    EXPECT_EQ(log->nRows, 1024);
    EXPECT_EQ(log->growWhenFull, 0);
    EXPECT_EQ(log->rowIdx, 6);
    EXPECT_EQ(rowValue(log, 0), 1024 * 0.0125);
}

// Several names: a port whose pointer is null gets no log and uses up neither a slot nor a signal description.
TEST_F(DataLoggingTest, SkippedPortsInTheMatrixFormat)
{
    // present has an entry for each name, while the three log lists describe only the slots that
    // are filled. In the last case gamma moves up to slot 1 and reads port 2, but takes the second
    // description, so its width is 2 and not 3.
    struct Case {
        const char* names;
        std::vector<int> present;
        std::vector<std::string> logNames;
        std::vector<int> logPorts;
        std::vector<int> logWidths;
    };
    const Case cases[] = {
        {"a,b", {1, 0}, {"rt_a"}, {0}, {1}},
        {"a,b", {0, 1}, {"rt_b"}, {1}, {1}},
        {"alpha,beta,gamma", {1, 0, 1}, {"rt_alpha", "rt_gamma"}, {0, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        setup.outputsName = c.names;
        for (std::size_t k = 0; k < c.present.size(); ++k) {
            outputPointers[k] = c.present[k] != 0 ? &ports[k * 3] : nullptr;
        }
        ASSERT_EQ(start(), nullptr);
        run(2);
        const LogContext* context = setup.context;
        // The count follows the names, not the logs: three names with one null port still give 3,
        // and the slot left over at the end stays null.
        EXPECT_EQ(context->numOutputs, static_cast<std::int32_t>(c.present.size()));
        EXPECT_EQ(listLength(context->variables), static_cast<int>(c.logNames.size()));
        for (std::size_t j = 0; j < c.present.size(); ++j) {
            const LogVariable* log = context->outputLogs[j].variable;
            if (j >= c.logNames.size()) {
                EXPECT_EQ(log, nullptr);
                continue;
            }
            ASSERT_NE(log, nullptr);
            EXPECT_STREQ(log->name, c.logNames[j].c_str());
            ASSERT_EQ(log->nCols, c.logWidths[j]);
            EXPECT_EQ(log->rowIdx, 2);
            for (int e = 0; e < log->nCols; ++e) {
                EXPECT_EQ(rowValue(log, 1, e), 100.0 * c.logPorts[j] + 1 + e / 10.0);
            }
        }
    }
}

TEST_F(DataLoggingTest, OneNameOverSeveralPortsInTheMatrixFormat)
{
    // Several signals under one name are flattened into one vector, 1 + 2 + 1 = 4 columns, while a
    // single signal keeps its own shape of 3 by 2.
    struct Case {
        std::int32_t numSignals;
        std::vector<std::int32_t> widths;
        std::vector<std::int32_t> numDims;
        std::vector<std::int32_t> dims;
        std::vector<std::int32_t> logDims;
    };
    const Case cases[] = {
        {3, {1, 2, 1}, {1, 1, 1}, {1, 2, 1}, {4}},
        {1, {6}, {2}, {3, 2}, {3, 2}},
    };
    for (const Case& c : cases) {
        setup.outputsName = "y";
        outputInfo[0].numSignals = c.numSignals;
        outputInfo[0].widths = c.widths.data();
        outputInfo[0].numDims = c.numDims.data();
        outputInfo[0].dims = c.dims.data();
        ASSERT_EQ(start(), nullptr);
        run(1);
        const LogVariable* log = setup.context->outputLogs[0].variable;
        ASSERT_NE(log, nullptr);
        EXPECT_STREQ(log->name, "rt_y");
        EXPECT_EQ(log->nDims, static_cast<std::int32_t>(c.logDims.size()));
        for (std::size_t k = 0; k < c.logDims.size(); ++k) {
            EXPECT_EQ(log->dims[k], c.logDims[k]);
        }
        // The output values lie one after another from the first port's location.
        ASSERT_EQ(log->nCols, c.numSignals == 1 ? 6 : 4);
        for (int e = 0; e < log->nCols; ++e) {
            // After step 0, column 1 must be ports[1], which is 0.1. Reading the second signal
            // through the second port pointer would give ports[3], which is 100.
            EXPECT_EQ(rowValue(log, 0, e), ports[e]);
        }
    }
}

TEST_F(DataLoggingTest, EveryFailedCreationLeavesNoLog)
{
    for (std::int32_t format : {0, 2}) {
        nameEverything(format);
        setup.outputsName = "";
        // Passing 0 refuses nothing and restarts the call count, so calls() then covers the next
        // start alone. Counting once without and once with output names gives the number of the
        // last allocation that precedes the outputs.
        heap.failAt(0);
        ASSERT_EQ(start(), nullptr);
        const int beforeOutputs = heap.calls();
        setup.outputsName = "a,b";
        heap.failAt(0);
        ASSERT_EQ(start(), nullptr);
        const int total = heap.calls();
        ASSERT_GT(total, beforeOutputs);

        for (int failAt = 1; failAt <= total; ++failAt) {
            SCOPED_TRACE("format " + std::to_string(format) + ", allocation " + std::to_string(failAt));
            heap.failAt(failAt);
            CaptureStderr();
            const char* result = start();
            const std::string messages = GetCapturedStderr();
            EXPECT_EQ(result, kMemoryError);
            EXPECT_EQ(errorStatus, result);
            // Refusals past the count without outputs hit an output log and print the start
            // message twice; earlier ones print it once.
            EXPECT_EQ(occurrences(messages, kStartFailed), failAt > beforeOutputs ? 2 : 1);
            EXPECT_TRUE(endsWith(messages, kStartFailed)) << messages;
            // A context that could be made is kept, but bare: logs finished before the failure are
            // released with the one that failed. Updates on it must then leave the heap alone.
            EXPECT_EQ(heap.liveBlocks(), failAt > 1 ? 1U : 0U);
            if (setup.context != nullptr) {
                const LogContext* context = setup.context;
                EXPECT_EQ(context->timeLog, nullptr);
                EXPECT_EQ(context->statesLog.variable, nullptr);
                EXPECT_EQ(context->finalStatesLog.variable, nullptr);
                EXPECT_EQ(context->outputLogs, nullptr);
                EXPECT_EQ(context->variables, nullptr);
                EXPECT_EQ(context->structLogs, nullptr);
            }
            const int calls = heap.calls();
            run(2);
            EXPECT_EQ(heap.calls(), calls);
        }
    }
}

TEST_F(DataLoggingTest, FailedOutputLogPrintsTheStartMessageTwice)
{
    nameEverything(0);
    setup.outputsName = "";
    heap.failAt(0);
    ASSERT_EQ(start(), nullptr);
    const int beforeOutputs = heap.calls();
    setup.outputsName = "a,b";
    // The list of output logs, then the record of log "a".
    heap.failAt(beforeOutputs + 2);
    CaptureStderr();
    EXPECT_EQ(start(), kMemoryError);
    EXPECT_EQ(GetCapturedStderr(),
              std::string("*** Error allocating memory for logging a\n") + kStartFailed + kStartFailed);
    EXPECT_EQ(heap.liveBlocks(), 1U);
}

// An empty entry would leave a port without its log while updates still record that port: the start is refused.
TEST_F(DataLoggingTest, EmptyOutputNameEntryRefusesTheStart)
{
    // A trailing comma counts as the start of one more, empty entry. The result is the memory
    // message although no allocation was refused.
    for (const char* names : {"a,,b", ",a", "a,", ","}) {
        SCOPED_TRACE(names);
        setup.timeName = "time";
        setup.outputsName = names;
        CaptureStderr();
        EXPECT_EQ(start(), kMemoryError);
        EXPECT_EQ(GetCapturedStderr(), std::string(kStartFailed) + kStartFailed);
        EXPECT_EQ(setup.context->numOutputs, 0);
        EXPECT_EQ(setup.context->outputLogs, nullptr);
        // The time log has a valid name but must go as well, since a refused start keeps no log.
        EXPECT_EQ(setup.context->timeLog, nullptr);
        EXPECT_EQ(heap.liveBlocks(), 1U);
        run(1);
    }
}

TEST_F(DataLoggingTest, LongOutputNamesAreCut)
{
    const std::string first(70, 'p');
    const std::string names = first + ",q";
    setup.outputsName = names.c_str();
    ASSERT_EQ(start(), nullptr);
    // A name holds 63 characters with its prefix, so 60 of the 70 remain. The cut must not disturb
    // the search for the next entry, which begins after the comma in the full list.
    EXPECT_EQ(std::string(setup.context->outputLogs[0].variable->name), "rt_" + std::string(60, 'p'));
    EXPECT_STREQ(setup.context->outputLogs[1].variable->name, "rt_q");
}

TEST_F(DataLoggingTest, FinalStatesHoldTheLatestState)
{
    for (std::int32_t format : {0, 2}) {
        SCOPED_TRACE(format);
        setup.format = format;
        setup.finalStatesName = "xFinal";
        ASSERT_EQ(start(), nullptr);
        run(5);
        if (format == 0) {
            const LogVariable* log = setup.context->finalStatesLog.variable;
            ASSERT_NE(log, nullptr);
            EXPECT_EQ(log->nRows, 1);
            EXPECT_EQ(log->nCols, 2);
            // One row takes five steps: the first fills it and the next four wrap, so it ends with
            // the values of step 4.
            EXPECT_EQ(log->wrapCount, 4);
            EXPECT_EQ(rowValue(log, 0, 0), 4.0);
            EXPECT_EQ(rowValue(log, 0, 1), -4.0);
        } else {
            // The structure format splits the states into a list with one log for each signal,
            // each of a single row. The time log beside them is overwritten in the same way.
            const StructLogVariable* structure = setup.context->finalStatesLog.structure;
            ASSERT_NE(structure, nullptr);
            EXPECT_STREQ(structure->name, "rt_xFinal");
            const auto* timeLog = static_cast<const LogVariable*>(structure->timeLog);
            EXPECT_EQ(timeLog->nRows, 1);
            EXPECT_EQ(rowValue(timeLog, 0), 4 * 0.0125);
            const LogVariable* values = structure->values;
            ASSERT_EQ(listLength(values), 2);
            EXPECT_EQ(values->nRows, 1);
            EXPECT_EQ(rowValue(values, 0), 4.0);
            EXPECT_EQ(rowValue(values->next, 0), -4.0);
        }
    }
}

// One output name in a structure format: its signals take the non-null ports in order, a variable-size one with its
// current size.
TEST_F(DataLoggingTest, StructureFormatsRecordTimeStatesAndOutputs)
{
    // Updates read these locals through pointers, so they must outlive run(). The second signal
    // has room for 3 elements but a current size of 2.
    const std::int32_t widths[2] = {1, 3};
    const std::int32_t dims[2] = {1, 3};
    const std::uint8_t varDims[2] = {0, 1};
    const std::int32_t one = 1;
    const std::int32_t currentSize = 2;
    const void* currDims[2] = {&one, &currentSize};
    const std::int32_t currDimsSize[2] = {4, 4};
    outputInfo[0] = varDimsGroup(2, widths, nullptr, dims, varDims, currDims, currDimsSize);
    outputPointers[0] = &ports[0];
    outputPointers[1] = nullptr;
    outputPointers[2] = &ports[3];

    for (std::int32_t format : {1, 2}) {
        SCOPED_TRACE(format);
        setup.format = format;
        setup.statesName = "x";
        setup.outputsName = "y";
        ASSERT_EQ(start(), nullptr);
        run(2);
        const LogContext* context = setup.context;
        const StructLogVariable* statesLog = context->statesLog.structure;
        const StructLogVariable* outputs = context->outputLogs[0].structure;
        ASSERT_NE(statesLog, nullptr);
        ASSERT_NE(outputs, nullptr);
        // Both structures hang on the context's list in order of creation. The logs inside them
        // are reached through the structures, so the plain list stays empty.
        EXPECT_EQ(context->structLogs, statesLog);
        EXPECT_EQ(statesLog->next, outputs);
        EXPECT_EQ(context->variables, nullptr);

        EXPECT_EQ(statesLog->hasTime, format == 2 ? 1 : 0);
        if (format == 2) {
            const auto* timeLog = static_cast<const LogVariable*>(statesLog->timeLog);
            EXPECT_EQ(timeLog->rowIdx, 2);
            EXPECT_EQ(rowValue(timeLog, 1), 0.0125);
        } else {
            EXPECT_EQ(statesLog->timeLog->nRows, 0);
        }
        EXPECT_EQ(rowValue(statesLog->values, 1), 1.0);
        EXPECT_EQ(rowValue(statesLog->values->next, 1), -1.0);

        const LogVariable* first = outputs->values;
        const LogVariable* second = first->next;
        EXPECT_EQ(rowValue(first, 1), ports[0]);
        EXPECT_EQ(rowValue(second, 1, 0), ports[3]);
        EXPECT_EQ(rowValue(second, 1, 1), ports[4]);
        // Step 1 writes ports[3] and ports[4], which are 101 and 101.1. The third column lies
        // beyond the current size and holds NaN, and the size recorded for the same row tells how
        // many columns count.
        EXPECT_TRUE(std::isnan(rowValue(second, 1, 2)));
        ASSERT_NE(second->valueDims, nullptr);
        EXPECT_EQ(second->valueDims->re[1], 2.0);
    }
}

TEST_F(DataLoggingTest, SeveralNamesInAStructureFormat)
{
    setup.format = 1;
    setup.outputsName = "a,b,c";
    outputPointers[1] = nullptr;
    ASSERT_EQ(start(), nullptr);
    run(3);
    const LogContext* context = setup.context;
    const StructLogVariable* a = context->outputLogs[0].structure;
    // The port of b is null, so c moves up to slot 1 and slot 2 stays empty.
    const StructLogVariable* c = context->outputLogs[1].structure;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(context->outputLogs[2].structure, nullptr);
    EXPECT_STREQ(a->name, "rt_a");
    EXPECT_STREQ(c->name, "rt_c");
    // "c" is described by the second record, of width 2.
    ASSERT_EQ(c->values->nCols, 2);
    // Row 2 is step 2, so a holds 2 and c holds 202 and 202.1.
    EXPECT_EQ(rowValue(a->values, 2), ports[0]);
    EXPECT_EQ(rowValue(c->values, 2, 0), ports[6]);
    EXPECT_EQ(rowValue(c->values, 2, 1), ports[7]);
}

// The matrix format records the final states before the outputs, the structure formats after them. A growing log
// that cannot grow ends the process in the middle of an update, which shows how far the update got.
TEST_F(DataLoggingTest, RecordingOrderOfTheTwoFormats)
{
    for (std::int32_t format : {0, 2}) {
        SCOPED_TRACE(format);
        nameEverything(format);
        setup.outputsName = "y";
        setup.maxRows = 0;
        // A run of two steps: growing logs of two rows, and a one-row final-states log that wraps.
        auto startTwoSteps = [&] { return discon::startDataLogging(&setup, 0.0, 0.0125, 0.0125, &errorStatus); };
        ASSERT_EQ(startTwoSteps(), nullptr);
        run(2);
        // A trial update counts the growths. There must be more than one, so that the refused
        // growth of the output log comes after others in the same update.
        heap.failAt(0);
        run(1);
        const int growths = heap.calls();
        ASSERT_GT(growths, 1);

        ASSERT_EQ(startTwoSteps(), nullptr);
        run(2);
        // The last growth of the third update is the output log's.
        heap.failAt(growths);
        CaptureStderr();
        try {
            run(1);
            ADD_FAILURE() << "the update went on";
        } catch (const discon_test::ProcessExit& exit) {
            EXPECT_EQ(exit.status, 1);
        }
        // Ends the capture; gtest accepts no second one while the first is active.
        GetCapturedStderr();
        const LogVariable* finalStates = format == 0 ? setup.context->finalStatesLog.variable
                                                     : setup.context->finalStatesLog.structure->values;
        // The one-row log wraps on its second and third record. Two wraps mean that the third
        // update had recorded the final states before the output log failed; one means that it had
        // not.
        EXPECT_EQ(finalStates->wrapCount, format == 0 ? 2 : 1);
        heap.failAt(0);
    }
}

}  // namespace
