/*
 * Follows the model from initialisation through stepping to termination, and checks its clock, its
 * states and what the data logger receives. The tests drive the process-wide records through the
 * ModelTest fixture, so each one calls initialize before its first step to drop what an earlier
 * test left. The clock is a tick count in two 32-bit words from which the time is computed. The
 * last test also fills the process-wide logging set-up, and has to undo that before its local
 * arrays go out of scope.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "logging/data_logging.h"
#include "logging/log_types.h"
#include "logging/signal_group.h"
#include "model/model_fixture.h"

namespace {

using discon::modelMemory;
using discon::modelRecord;
using discon::modelStates;
using discon_test::ModelTest;
using discon_test::workedExampleParameters;

// Initialises twice: the first pass checks the starting values, the second that a model which has
// run returns to them.
TEST_F(ModelTest, InitializeResetsClockStatesAndFlags)
{
    initialize(workedExampleParameters());
    EXPECT_EQ(modelRecord.time, 0.0);
    EXPECT_EQ(modelRecord.stepEndTime, 0.0);
    EXPECT_EQ(modelRecord.tickCountLow, 0U);
    EXPECT_EQ(modelRecord.tickCountHigh, 0U);
    EXPECT_EQ(modelRecord.majorStep, 1);
    EXPECT_EQ(modelRecord.stepSize, 0.0125);
    EXPECT_EQ(modelRecord.stopTime, -1.0);
    EXPECT_EQ(modelRecord.errorStatus, nullptr);
    EXPECT_EQ(modelStates.x[0], 0.0);
    EXPECT_EQ(modelStates.x[1], 0.0);
    // The pending flags make the first evaluation take both states from the measurements, so the
    // zeros above are not what integration starts from.
    EXPECT_EQ(modelMemory.filterStartPending, 1);
    EXPECT_EQ(modelMemory.integratorStartPending, 1);

    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.time, 0.0125);
    EXPECT_EQ(modelRecord.tickCountLow, 1U);
    EXPECT_EQ(modelRecord.majorStep, 1);
    EXPECT_EQ(modelMemory.filterStartPending, 0);
    EXPECT_EQ(modelMemory.integratorStartPending, 0);

    // Ten more steps with a changed speed and pitch move the clock and the filter state away from
    // zero; otherwise the reset below would prove little.
    for (int n = 0; n < 10; ++n) {
        step(104.0, 0.1);
    }
    const discon::ControllerParameters before = discon::controllerParameters;
    // Called directly and not through the fixture's initialize, which would write the parameters
    // again and hide a reset of them.
    discon::modelInitialize();
    EXPECT_EQ(modelRecord.time, 0.0);
    EXPECT_EQ(modelRecord.tickCountLow, 0U);
    EXPECT_EQ(modelStates.x[0], 0.0);
    EXPECT_EQ(modelStates.x[1], 0.0);
    EXPECT_EQ(modelMemory.filterStartPending, 1);
    EXPECT_EQ(modelMemory.integratorStartPending, 1);
    EXPECT_EQ(discon::controllerParameters.kp, before.kp) << "parameters are not the model's to reset";
    EXPECT_EQ(discon::controllerParameters.T63, before.T63);
}

// Adding 0.0125 repeatedly gathers rounding error, whereas a product of the tick count and the
// step is rounded afresh each time. After 800 steps the product is exactly 10.0 and the running
// sum is not.
TEST_F(ModelTest, TimeIsTickCountTimesStepNeverARunningSum)
{
    initialize(workedExampleParameters());
    double runningSum = 0.0;
    for (std::uint32_t n = 1; n <= 2000; ++n) {
        step(100.0, 0.0);
        runningSum += 0.0125;
        // ASSERT ends the test at the first wrong tick instead of reporting up to 2000 of them.
        ASSERT_EQ(modelRecord.time, static_cast<double>(n) * 0.0125) << n;
        if (n == 800) {
            EXPECT_EQ(modelRecord.time, 10.0);
            EXPECT_NE(runningSum, 10.0);
        }
    }
}

// Places the low word two ticks before its wrap, since reaching it by stepping would take over
// four billion calls.
TEST_F(ModelTest, TickCountCarriesIntoTheHighWord)
{
    initialize(workedExampleParameters());
    step(100.0, 0.0);
    modelRecord.tickCountLow = 0xFFFFFFFEU;
    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.tickCountLow, 0xFFFFFFFFU);
    // Written in the form high * step * 2^32 + low * step, with a high word of 0, to get the same
    // rounding.
    EXPECT_EQ(modelRecord.time, 0.0 * 0.0125 * 4294967296.0 + 4294967295.0 * 0.0125);
    const double before = modelRecord.time;
    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.tickCountLow, 0U);
    EXPECT_EQ(modelRecord.tickCountHigh, 1U);
    EXPECT_EQ(modelRecord.time, 1.0 * 0.0125 * 4294967296.0);
    // Near 5.4e7 neighbouring doubles lie about 7.5e-9 apart, so the difference cannot be expected
    // to equal 0.0125 exactly.
    EXPECT_NEAR(modelRecord.time - before, 0.0125, 1e-6) << "still one step per call across the carry";
    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.time, 1.0 * 0.0125 * 4294967296.0 + 1.0 * 0.0125);
}

// Terminating leaves the records readable and the model able to step on.
TEST_F(ModelTest, TerminateChangesNothing)
{
    initialize(workedExampleParameters());
    step(100.0, 0.0);
    step(104.0, 0.0);
    // Copies by value, because the records themselves are what modelTerminate could alter.
    const discon::ModelRecord record = modelRecord;
    const discon::ModelStates states = modelStates;
    const discon::ModelOutputs outputs = discon::modelOutputs;
    discon::modelTerminate();
    EXPECT_EQ(modelRecord.time, record.time);
    EXPECT_EQ(modelRecord.tickCountLow, record.tickCountLow);
    EXPECT_EQ(modelStates.x[0], states.x[0]);
    EXPECT_EQ(modelStates.x[1], states.x[1]);
    EXPECT_EQ(discon::modelOutputs.torqueDemand, outputs.torqueDemand);
    EXPECT_EQ(discon::modelOutputs.pitchDemand, outputs.pitchDemand);
    step(104.0, 0.0);
    // The third step continues from the two before termination: the clock was not restarted.
    EXPECT_EQ(modelRecord.time, 3 * 0.0125);
}

// Whenever the logging context holds a log, the step hands the logger the records as the major evaluation leaves
// them, at the major step's time: logs of the time and of the states started after the model's own set-up get one
// row per step, the first with the states taken from the measurements.
TEST_F(ModelTest, LoggerSeesTheMajorEvaluationAtTheMajorStepsTime)
{
    initialize(workedExampleParameters());
    // Points into the live state record, so the logger reads whatever the states hold at the
    // moment it is called.
    const void* statePointers[2] = {&modelStates.x[0], &modelStates.x[1]};
    const std::int32_t widths[2] = {1, 1};
    const std::int32_t dims[2] = {1, 1};
    const discon::SignalInfo stateInfo = discon_test::signalGroup(2, widths, nullptr, dims);
    discon::LogSetup& setup = discon::logSetup;
    setup.timeName = "time";
    setup.statesName = "x";
    setup.statePointers = statePointers;
    setup.stateSignalInfo = &stateInfo;
    // -1.0 and 0.0125 match the stopTime and stepSize that modelInitialize sets. A non-null result
    // ends the test before setup.context is dereferenced.
    ASSERT_EQ(discon::startDataLogging(&setup, 0.0, -1.0, 0.0125, &modelRecord.errorStatus), nullptr);

    step(100.0, 0.02);
    // Kept now because the next steps overwrite the states; the second logged row is compared with
    // these values.
    const double afterFirstStep[2] = {modelStates.x[0], modelStates.x[1]};
    step(104.0, 0.02);
    step(104.0, 0.02);

    const discon::LogVariable* timeLog = setup.context->timeLog;
    const discon::LogVariable* statesLog = setup.context->statesLog.variable;
    ASSERT_NE(timeLog, nullptr);
    ASSERT_NE(statesLog, nullptr);
    ASSERT_EQ(timeLog->rowIdx, 3);
    ASSERT_EQ(statesLog->rowIdx, 3);
    const auto* times = static_cast<const double*>(timeLog->re);
    const auto* states = static_cast<const double*>(statesLog->re);
    for (int n = 0; n < 3; ++n) {
        // The rows carry the times at which the steps begin, 0, 0.0125 and 0.025, although the
        // clock stands at 0.0375 after the third step.
        EXPECT_EQ(times[n], static_cast<double>(n) * 0.0125) << n;
    }
    EXPECT_EQ(states[0], 100.0) << "the first row holds the states the major evaluation took from the measurements";
    EXPECT_EQ(states[1], 0.02);
    // The two states of a row lie side by side, so index 2 begins the second row. It holds the
    // result of the first step, which is where the second one starts.
    EXPECT_EQ(states[2], afterFirstStep[0]);
    EXPECT_EQ(states[3], afterFirstStep[1]);

    // The set-up outlives this test, while statePointers and stateInfo are local: their addresses
    // must be cleared before the function returns.
    setup.timeName = "";
    setup.statesName = "";
    setup.statePointers = nullptr;
    setup.stateSignalInfo = nullptr;
    discon::releaseLogContext(&setup);
}

}  // namespace
