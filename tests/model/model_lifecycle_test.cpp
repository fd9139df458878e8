#include <gtest/gtest.h>

#include <cstdint>

#include "logging/data_logging.h"
#include "logging/log_types.h"
#include "model/model_fixture.h"

namespace {

using discon::modelMemory;
using discon::modelRecord;
using discon::modelStates;
using discon_test::ModelTest;
using discon_test::workedExampleParameters;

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
    EXPECT_EQ(modelMemory.filterStartPending, 1);
    EXPECT_EQ(modelMemory.integratorStartPending, 1);

    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.time, 0.0125);
    EXPECT_EQ(modelRecord.tickCountLow, 1U);
    EXPECT_EQ(modelRecord.majorStep, 1);
    EXPECT_EQ(modelMemory.filterStartPending, 0);
    EXPECT_EQ(modelMemory.integratorStartPending, 0);

    for (int n = 0; n < 10; ++n) {
        step(104.0, 0.1);
    }
    const discon::ControllerParameters before = discon::controllerParameters;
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

TEST_F(ModelTest, TimeIsTickCountTimesStepNeverARunningSum)
{
    initialize(workedExampleParameters());
    double runningSum = 0.0;
    for (std::uint32_t n = 1; n <= 2000; ++n) {
        step(100.0, 0.0);
        runningSum += 0.0125;
        ASSERT_EQ(modelRecord.time, static_cast<double>(n) * 0.0125) << n;
        if (n == 800) {
            EXPECT_EQ(modelRecord.time, 10.0);
            EXPECT_NE(runningSum, 10.0);
        }
    }
}

TEST_F(ModelTest, TickCountCarriesIntoTheHighWord)
{
    initialize(workedExampleParameters());
    step(100.0, 0.0);
    modelRecord.tickCountLow = 0xFFFFFFFEU;
    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.tickCountLow, 0xFFFFFFFFU);
    EXPECT_EQ(modelRecord.time, 0.0 * 0.0125 * 4294967296.0 + 4294967295.0 * 0.0125);
    const double before = modelRecord.time;
    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.tickCountLow, 0U);
    EXPECT_EQ(modelRecord.tickCountHigh, 1U);
    EXPECT_EQ(modelRecord.time, 1.0 * 0.0125 * 4294967296.0);
    EXPECT_NEAR(modelRecord.time - before, 0.0125, 1e-6) << "still one step per call across the carry";
    step(100.0, 0.0);
    EXPECT_EQ(modelRecord.time, 1.0 * 0.0125 * 4294967296.0 + 1.0 * 0.0125);
}

TEST_F(ModelTest, TerminateChangesNothing)
{
    initialize(workedExampleParameters());
    step(100.0, 0.0);
    step(104.0, 0.0);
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
    EXPECT_EQ(modelRecord.time, 3 * 0.0125);
}

// The step hands the logger its major time whenever the logging context holds a log: a time log started after the
// model's own set-up gets one row per step, the n-th at n times the step.
TEST_F(ModelTest, StepRecordsIntoAContextThatHoldsALog)
{
    initialize(workedExampleParameters());
    discon::logSetup.timeName = "time";
    ASSERT_EQ(discon::startDataLogging(&discon::logSetup, 0.0, -1.0, 0.0125, &modelRecord.errorStatus), nullptr);
    const discon::LogVariable* timeLog = discon::logSetup.context->timeLog;
    ASSERT_NE(timeLog, nullptr);
    for (int n = 0; n < 5; ++n) {
        step(100.0, 0.0);
    }
    ASSERT_EQ(timeLog->rowIdx, 5);
    const auto* times = static_cast<const double*>(timeLog->re);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(times[n], static_cast<double>(n) * 0.0125) << n;
    }
    discon::logSetup.timeName = "";
    discon::releaseLogContext(&discon::logSetup);
}

}  // namespace
