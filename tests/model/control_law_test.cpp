/*
 * Checks the torque and pitch demands that one call of the control law produces, together with the
 * state derivatives it leaves for the integrator. Parameters, states, inputs and outputs are
 * process-wide objects, so a case fills them, calls the law once and reads the results back. The
 * helper evaluate does this for the tests with clear start flags; the start-flag test sets the
 * globals itself. Expected values repeat the arithmetic in a chosen order because EXPECT_EQ
 * compares doubles exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/control_law.h"
#include "model/model_fixture.h"

namespace {

using discon::controllerParameters;
using discon::ControllerParameters;
using discon::modelInputs;
using discon::modelMemory;
using discon::modelOutputs;
using discon::modelStates;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Thresholds 70 / 90 / 110 / 120, a region-1.5 line through (90, 200) and a region-2.5 line through (110, 250).
ControllerParameters lawParameters()
{
    ControllerParameters p = discon_test::workedExampleParameters();
    p.Enable = 0.0;  // the law works on the measured speed: the speed under test is the one handed in
    p.a_1_5 = 10.0;
    p.b_1_5 = -700.0;
    p.a_2_5 = 25.0;
    p.b_2_5 = -2500.0;
    // Kept below the maximum of 450, so a rated torque of 400 can be told apart from a clamped
    // one.
    p.M_g_rated = 400.0;
    p.P_a_rated = 48000.0;
    return p;
}

// One evaluation after the first step: start flags clear, x as given.
void evaluate(const ControllerParameters& p, double speed, double pitch, double filterState = 0.0,
              double integratorState = 0.0)
{
    controllerParameters = p;
    // Clears the start flags; if they were set, the law would overwrite the two states given below
    // with the measurements. Law extensions, demand memory and the step size are not reset here
    // and carry over between calls.
    modelMemory = discon::ModelMemory{};
    modelStates = discon::ModelStates{};
    modelStates.x[0] = filterState;
    modelStates.x[1] = integratorState;
    modelInputs.generatorSpeed = speed;
    modelInputs.bladePitch = pitch;
    discon::evaluateControlLaw();
}

struct TorqueCase {
    const char* what;
    double speed;
    double pitch;
    // Called for each row without a null check, so a row that changes nothing must name none. The
    // lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*adjust)(ControllerParameters&);
    double torque;
};

void none(ControllerParameters& /*p*/) {}

// Rows on a threshold belong to the region below it. The crossed-limit rows fix the order of the
// clamp with minimum 500 and maximum 450: at speed 120 the line gives 500, above the maximum,
// hence 450; at speed 100 the curve gives 200, not above the maximum but below the minimum, hence
// 500. NaN rows rely on comparisons with NaN being false.
const TorqueCase kTorqueCases[] = {
    {"region 1", 60.0, 0.0, none, 0.0},
    {"on the region 1 / 1.5 threshold: region 1", 70.0, 0.0, none, 0.0},
    {"region 1 raised to a positive minimum", 70.0, 0.0, [](ControllerParameters& p) { p.M_g_min = 5.0; }, 5.0},
    {"region 1.5", 80.0, 0.0, none, 10.0 * 80.0 + -700.0},
    {"on the region 1.5 / 2 threshold: region 1.5", 90.0, 0.0, none, 10.0 * 90.0 + -700.0},
    {"region 2", 100.0, 0.0, none, (100.0 * 100.0) * 0.02},
    {"on the region 2 / 2.5 threshold: region 2", 110.0, 0.0, none, (110.0 * 110.0) * 0.02},
    {"region 2.5", 115.0, 0.0, none, 25.0 * 115.0 + -2500.0},
    {"on the region 2.5 / 3 threshold: region 2.5, clamped to the maximum", 120.0, 0.0, none, 450.0},
    {"region 3 takes the rated torque", 121.0, 0.0, none, 400.0},
    {"pitch exactly at fine pitch follows the region-2 curve", 100.0, 0.01, none, (100.0 * 100.0) * 0.02},
    {"above fine pitch region 2 takes the rated torque", 100.0, 0.02, none, 400.0},
    {"above fine pitch region 2.5 takes the rated torque", 115.0, 0.02, none, 400.0},
    {"above fine pitch region 1.5 keeps its line", 80.0, 0.02, none, 10.0 * 80.0 + -700.0},
    {"above fine pitch region 1 keeps zero", 60.0, 0.02, none, 0.0},
    {"Mode 1: rated power over speed", 121.0, 0.0, [](ControllerParameters& p) { p.Mode = 1.0; }, 48000.0 / 121.0},
    {"Mode 1: torque falls as speed rises", 160.0, 0.0, [](ControllerParameters& p) { p.Mode = 1.0; }, 300.0},
    {"Mode 0.99 takes the fixed rated torque", 121.0, 0.0, [](ControllerParameters& p) { p.Mode = 0.99; }, 400.0},
    {"Mode 2 takes the fixed rated torque", 121.0, 0.0, [](ControllerParameters& p) { p.Mode = 2.0; }, 400.0},
    {"torque exactly at the maximum passes", 110.0, 0.0, [](ControllerParameters& p) { p.M_g_max = 242.0; }, 242.0},
    {"torque exactly at the minimum passes", 100.0, 0.0, [](ControllerParameters& p) { p.M_g_min = 200.0; }, 200.0},
    {"crossed limits, torque above the maximum", 120.0, 0.0, [](ControllerParameters& p) { p.M_g_min = 500.0; }, 450.0},
    {"crossed limits, any other torque gives the minimum", 100.0, 0.0,
     [](ControllerParameters& p) { p.M_g_min = 500.0; }, 500.0},
    {"thresholds out of order: region 2.5 never occurs", 115.0, 0.0,
     [](ControllerParameters& p) { p.Omega_g_2To2_5 = 125.0; }, (115.0 * 115.0) * 0.02},
    {"NaN speed falls through to region 1", kNaN, 0.0, none, 0.0},
    {"NaN Mode takes the fixed rated torque", 121.0, 0.0, [](ControllerParameters& p) { p.Mode = kNaN; }, 400.0},
    {"NaN pitch is not above fine pitch", 100.0, kNaN, none, (100.0 * 100.0) * 0.02},
};

TEST(ControlLaw, TorqueRegionsThresholdsAndClamps)
{
    for (const TorqueCase& c : kTorqueCases) {
        // Fresh parameters for each row, so one row's adjustment cannot leak into the next.
        ControllerParameters p = lawParameters();
        c.adjust(p);
        evaluate(p, c.speed, c.pitch);
        EXPECT_EQ(modelOutputs.torqueDemand, c.torque) << c.what;
    }
}

TEST(ControlLaw, NaNTorqueAndPitchPassTheirClamps)
{
    ControllerParameters p = lawParameters();
    // Speed 100 with a pitch that does not compare above fine pitch selects the region-2 curve, so
    // the NaN in k reaches the torque. Neither limit comparison holds for NaN, so the clamp lets
    // it through.
    p.k = kNaN;
    evaluate(p, 100.0, kNaN);
    EXPECT_TRUE(std::isnan(modelOutputs.torqueDemand));
    EXPECT_TRUE(std::isnan(modelOutputs.pitchDemand));  // a NaN pitch makes the gain factor NaN
}

TEST(ControlLaw, EnableSelectsFilteredOrMeasuredSpeed)
{
    ControllerParameters p = lawParameters();
    // Filtering needs Enable above 0.5; 0.5 itself, NaN and negative values select the measured
    // speed. The filter state of 80 differs from the measured 100, so the torque reveals the
    // choice: 200 from the measured speed, 100 from the filtered one.
    for (const double enable : {0.5, kNaN, -1.0}) {
        p.Enable = enable;
        evaluate(p, 100.0, 0.0, 80.0);
        EXPECT_EQ(modelOutputs.torqueDemand, (100.0 * 100.0) * 0.02) << enable;
        // With T63 at 0.25 the derivative is 20 * 4 = 80.
        EXPECT_EQ(modelStates.dx[0], (100.0 - 80.0) * (1.0 / 0.25)) << "the filter runs whatever Enable holds";
    }
    p.Enable = 0.51;
    evaluate(p, 100.0, 0.0, 80.0);
    EXPECT_EQ(modelOutputs.torqueDemand, 10.0 * 80.0 + -700.0);
}

TEST(ControlLaw, GainSchedulingAndProportionalTerm)
{
    // A pitch equal to the default gain divisor, so the factor 1 / (pitch / divisor + 1) is one
    // half. The speed error is 130 - 120 = 10, the proportional term 0.05 and the demand 0.25.
    const double halving = 0.10999651376696935;
    ControllerParameters p = lawParameters();
    evaluate(p, 130.0, halving, 0.0, 0.2);
    const double proportional = (0.5 * 10.0) * 0.01;
    EXPECT_EQ(modelOutputs.pitchDemand, 0.2 + proportional);
    EXPECT_EQ(modelStates.dx[1], proportional / 5.0);

    evaluate(p, 130.0, 0.0, 0.0, 0.2);
    EXPECT_EQ(modelOutputs.pitchDemand, 0.2 + (1.0 * 10.0) * 0.01) << "pitch 0 gives gain factor 1";
}

// theta_K is the gain divisor when it is finite and positive; otherwise the default divisor holds.
TEST(ControlLaw, GainDivisorIsThetaKWhenUsable)
{
    const double defaultDivisor = 0.10999651376696935;
    const struct {
        double thetaK;
        double divisor;
    } cases[] = {{0.2, 0.2},
                 {1e-3, 1e-3},
                 {-1.0, defaultDivisor},
                 {0.0, defaultDivisor},
                 {kNaN, defaultDivisor},
                 {std::numeric_limits<double>::infinity(), defaultDivisor}};
    // Zero, negative, NaN and infinite values fall back to the default. The pitch of 0.1 is
    // nonzero because at pitch 0 the factor is 1 whatever the divisor.
    for (const auto& c : cases) {
        ControllerParameters p = lawParameters();
        p.theta_K = c.thetaK;
        evaluate(p, 130.0, 0.1, 0.0, 0.2);
        const double gain = 1.0 / (0.1 / c.divisor + 1.0);
        EXPECT_EQ(modelOutputs.pitchDemand, 0.2 + (gain * 10.0) * 0.01) << c.thetaK;
    }
}

TEST(ControlLaw, PitchClampAndAntiWindup)
{
    ControllerParameters p = lawParameters();
    // The unclamped demand is 1.6 + 0.1 = 1.7 and is cut to 1.5. The excess of -0.2 joins the
    // proportional 0.1, so the derivative is -0.1 / 5 = -0.02 and the integrator unwinds.
    evaluate(p, 130.0, 0.0, 0.0, 1.6);
    const double proportional = (1.0 * 10.0) * 0.01;
    const double unclamped = 1.6 + proportional;
    EXPECT_EQ(modelOutputs.pitchDemand, 1.5);
    EXPECT_EQ(modelStates.dx[1], (proportional + (1.5 - unclamped)) / 5.0);
    // The proportional term cancels out while the clamp is active, leaving only the distance from
    // the integrator state to the limit; the tolerance absorbs the rounding of that cancellation.
    EXPECT_NEAR(modelStates.dx[1], (1.5 - 1.6) / 5.0, 1e-15);

    evaluate(p, 130.0, 0.0, 0.0, 1.5 - proportional);
    EXPECT_EQ(modelOutputs.pitchDemand, 1.5) << "exactly at the upper limit passes";
    EXPECT_EQ(modelStates.dx[1], proportional / 5.0);

    // The speed error is -20, so the demand would be 0.1 - 0.2 = -0.1.
    evaluate(p, 100.0, 0.0, 0.0, 0.1);
    EXPECT_EQ(modelOutputs.pitchDemand, 0.0) << "below the lower limit";

    p.theta_min = 2.0;  // crossed limits: always one of the two
    // The unclamped -0.1 is not above the maximum and so takes the minimum, while 1.7 below is
    // caught by the maximum first.
    evaluate(p, 100.0, 0.0, 0.0, 0.1);
    EXPECT_EQ(modelOutputs.pitchDemand, 2.0);
    evaluate(p, 130.0, 0.0, 0.0, 1.6);
    EXPECT_EQ(modelOutputs.pitchDemand, 1.5);
}

// One evaluation with a gain table and a pitch-rate bound: the table's gains at the measured pitch take the place of
// kp, Ti and the gain factor; the bound narrows the clamp around the previous demand, and the anti-windup feeds the
// clamp's excess back with the table's integral time.
TEST(ControlLaw, GainTableAndPitchRateBoundInOneEvaluation)
{
    // A reference into the process-wide extensions, so filling the table switches the law to it
    // for the calls that follow, until the reset at the end of the test.
    discon::GainSchedule& table = discon::lawExtensions.schedule;
    table = discon::GainSchedule{};
    table.count = 2;
    table.theta[0] = 0.1;
    table.theta[1] = 0.3;
    table.kp[0] = 0.02;
    table.kp[1] = 0.01;
    table.Ti[0] = 2.0;
    table.Ti[1] = 6.0;
    const ControllerParameters p = lawParameters();
    discon::modelRecord.stepSize = 0.0125;  // the call interval of the rate bound, as modelInitialize sets it

    // Pitch 0.15: a quarter of the way, kp 0.0175 and Ti 3; the speed error is 10.
    evaluate(p, 130.0, 0.15, 0.0, 0.2);
    const double w = (0.15 - 0.1) / (0.3 - 0.1);
    const double kp = 0.02 * (1.0 - w) + 0.01 * w;
    const double ti = 2.0 * (1.0 - w) + 6.0 * w;
    // The gain factor stays 1 despite the nonzero pitch, since the table already depends on pitch:
    // 0.2 + 10 * 0.0175 = 0.375.
    EXPECT_EQ(modelOutputs.pitchDemand, 0.2 + (1.0 * 10.0) * kp);
    EXPECT_EQ(modelStates.dx[1], ((1.0 * 10.0) * kp) / ti);

    // A previous demand of 0.25 and 0.5 rad/s over a call: the demand may rise to 0.25625.
    discon::lawExtensions.theta_rate_max = 0.5;
    // The last value is the previous demand. The law reads this memory without updating it, so the
    // falling case further down still starts from 0.25.
    discon::demandMemory = {1, 0.0, 0.25};
    evaluate(p, 130.0, 0.15, 0.0, 0.2);
    const double bound = 0.25 + 0.5 * 0.0125;
    const double unclamped = 0.2 + (1.0 * 10.0) * kp;
    EXPECT_EQ(modelOutputs.pitchDemand, bound);
    // The excess is 0.25625 - 0.375 = -0.11875, which gives (0.175 - 0.11875) / 3 = 0.01875.
    EXPECT_EQ(modelStates.dx[1], ((1.0 * 10.0) * kp + (bound - unclamped)) / ti);

    // Falling: bounded below by 0.25 - 0.00625; without a previous demand the bound is off.
    evaluate(p, 100.0, 0.15, 0.0, 0.3);
    // Unbounded, the demand would be 0.3 - 20 * 0.0175 = -0.05; the rate bound of 0.24375 takes
    // effect above the fixed lower limit of 0.
    EXPECT_EQ(modelOutputs.pitchDemand, 0.25 - 0.5 * 0.0125);
    discon::demandMemory = discon::DemandMemory{};
    evaluate(p, 100.0, 0.15, 0.0, 0.5);
    EXPECT_EQ(modelOutputs.pitchDemand, 0.5 + (1.0 * -20.0) * kp);

    // Removes the table and the rate bound, which evaluate leaves in place and which would alter
    // later tests in the same process. EXPECT failures do not end the test, so this line is still
    // reached after one.
    discon::lawExtensions = discon::LawExtensions{};
}

TEST(ControlLaw, StartFlagsTakeTheStatesFromTheMeasurements)
{
    ControllerParameters p = lawParameters();
    controllerParameters = p;
    modelStates = discon::ModelStates{};
    // Set by hand because evaluate clears the flags. The states must be taken before the demands
    // are computed: the filter then starts with no error, hence a zero derivative, and the pitch
    // demand starts from the measured 0.3 instead of 0.
    modelMemory.filterStartPending = 1;
    modelMemory.integratorStartPending = 1;
    modelInputs.generatorSpeed = 130.0;
    modelInputs.bladePitch = 0.3;
    discon::evaluateControlLaw();
    EXPECT_EQ(modelStates.x[0], 130.0);
    EXPECT_EQ(modelStates.x[1], 0.3);
    EXPECT_EQ(modelStates.dx[0], 0.0);
    const double gain = 1.0 / (0.3 / 0.10999651376696935 + 1.0);
    EXPECT_EQ(modelOutputs.pitchDemand, 0.3 + (gain * 10.0) * 0.01);
}

}  // namespace
