#include <gtest/gtest.h>

#include <cmath>

#include "model/model_fixture.h"

namespace {

using discon::modelOutputs;
using discon::modelRecord;
using discon::modelStates;
using discon_test::ModelTest;
using discon_test::workedExampleParameters;

double rFactor(double h, double t63)
{
    const double z = -h / t63;
    return 1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0;
}

TEST_F(ModelTest, WorkedExampleFirstAndSecondCall)
{
    initialize(workedExampleParameters());
    step(100.0, 0.0);
    EXPECT_EQ(modelStates.x[0], 100.0);
    EXPECT_EQ(modelStates.x[1], 0.0);
    EXPECT_EQ(modelRecord.stageDerivatives[0][0], 0.0);
    EXPECT_EQ(modelRecord.stageDerivatives[0][1], 0.0);
    EXPECT_EQ(modelOutputs.torqueDemand, 200.0);
    EXPECT_EQ(modelOutputs.pitchDemand, 0.0);

    step(104.0, 0.0);
    EXPECT_EQ(modelRecord.stageDerivatives[0][0], 16.0);
    const double h = 0.0125;
    const double stage4State = 100.0 + h * modelRecord.stageDerivatives[2][0];
    EXPECT_EQ(modelOutputs.torqueDemand, (stage4State * stage4State) * 0.02);
    EXPECT_NE(modelOutputs.torqueDemand, 200.0);
    EXPECT_NEAR(modelStates.x[0], 104.0 - 4.0 * rFactor(h, 0.25), 1e-12);
    EXPECT_EQ(modelOutputs.pitchDemand, 0.0);
    EXPECT_EQ(modelStates.x[1], 0.0);
}
}  // namespace
