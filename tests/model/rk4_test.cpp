/*
 * Checks the fourth-order Runge-Kutta step against values worked out by hand. Every test
 * initialises the model through the ModelTest fixture, steps it and reads the saved stage
 * derivatives, the states and the demands from the process-wide records. The first step after
 * initialising takes the states from the measurements, so its inputs also choose the starting
 * point of the integration.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/model_fixture.h"

namespace {

using discon::modelOutputs;
using discon::modelRecord;
using discon::modelStates;
using discon_test::ModelTest;
using discon_test::workedExampleParameters;

// The factor by which one such step shrinks the distance of a first-order lag from a constant
// input: the series of exp(z) up to z^4. For h = 0.0125 and T63 = 0.25, z is -0.05 and the factor
// about 0.951229.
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
    // The filter still holds 100 when the measurement becomes 104: (104 - 100) / 0.25 = 16.
    EXPECT_EQ(modelRecord.stageDerivatives[0][0], 16.0);
    const double h = 0.0125;
    // The fourth stage evaluates the law at about 100.195, so the torque left after the step is
    // about 200.78 and not the 200 of the step's start.
    const double stage4State = 100.0 + h * modelRecord.stageDerivatives[2][0];
    EXPECT_EQ(modelOutputs.torqueDemand, (stage4State * stage4State) * 0.02);
    EXPECT_NE(modelOutputs.torqueDemand, 200.0);
    // The distance from 104 shrinks from 4 to about 3.805, leaving the filter state near 100.195.
    EXPECT_NEAR(modelStates.x[0], 104.0 - 4.0 * rFactor(h, 0.25), 1e-12);
    EXPECT_EQ(modelOutputs.pitchDemand, 0.0);
    EXPECT_EQ(modelStates.x[1], 0.0);
}
}  // namespace

namespace {

TEST_F(ModelTest, ConstantDerivativeAdvancesByStepTimesDerivative)
{
    // Measured speed, unsaturated pitch: the integrator derivative is the same in all four stages.
    discon::ControllerParameters p = workedExampleParameters();
    p.Enable = 0.0;
    initialize(p);
    step(130.0, 0.2);
    const double c = ((1.0 / (0.2 / 0.10999651376696935 + 1.0)) * 10.0) * 0.01 / 5.0;
    for (int stage = 0; stage < 4; ++stage) {
        EXPECT_EQ(modelRecord.stageDerivatives[stage][1], c);
    }
    // The stage weights 1, 2, 2, 1 add up to 6c, and the sum is formed in this order to match the
    // rounding exactly.
    EXPECT_EQ(modelStates.x[1], (((c * 2.0 + c) + c * 2.0) + c) * (0.0125 / 6.0) + 0.2);
    // Doubles near 0.2 are about 2.8e-17 apart, so this tolerance accepts no neighbouring value.
    EXPECT_NEAR(modelStates.x[1], 0.2 + 0.0125 * c, 1e-17);
}

TEST_F(ModelTest, FirstStepStageOneIsTheMajorEvaluation)
{
    initialize(workedExampleParameters());
    step(130.0, 0.2);
    const double gain = 1.0 / (0.2 / 0.10999651376696935 + 1.0);
    const double proportional = (gain * 10.0) * 0.01;
    EXPECT_EQ(modelRecord.stageDerivatives[0][0], 0.0);
    // The demand is inside its limits, so the clamp correction added to the proportional term is
    // zero.
    EXPECT_EQ(modelRecord.stageDerivatives[0][1], (proportional + 0.0) / 5.0);
    // The start states are saved after the measurements have been taken over; saved earlier they
    // would be the zeros from initialising.
    EXPECT_EQ(modelRecord.stepStartStates[0], 130.0);
    EXPECT_EQ(modelRecord.stepStartStates[1], 0.2);
}

TEST_F(ModelTest, DemandsAreTheFourthStagesAndRestingStatesGiveTheMajorOnes)
{
    initialize(workedExampleParameters());
    step(100.0, 0.0);
    // The last evaluation of the step wrote its derivatives into the fourth row, and the target
    // pointer still refers to it.
    EXPECT_EQ(modelRecord.derivativeTarget, modelRecord.stageDerivatives[3]);
    EXPECT_EQ(modelRecord.majorStep, 1);
    EXPECT_EQ(modelRecord.time, modelRecord.stepEndTime);
    // At rest (constant speed, pitch held at its lower limit) every stage gives the major evaluation's demands.
    for (int n = 0; n < 3; ++n) {
        // The speed error gives -0.2, which the lower limit cuts to 0; the correction cancels the
        // integrator rate, so neither state moves.
        step(100.0, 0.0);
        EXPECT_EQ(modelOutputs.torqueDemand, 200.0);
        EXPECT_EQ(modelOutputs.pitchDemand, 0.0);
    }
}

}  // namespace
