/*
 * Drives the built controller through its DISCON entry point as a simulation host would, and
 * checks what its set-up takes from a parameter file, what it refuses and how it reports a
 * failure. A test writes status, speed and pitch into the swap array, makes the call, then reads
 * the demands, the fail flag and the message from the same buffers. Status 0 sets up and steps,
 * while status 1 only steps on the state left behind, so the order of calls within a test matters.
 * Sentinels fill the buffers beforehand, which lets a test tell "nothing reported" from a report.
 * Tests that need a first call for each case load a further copy of the module in place of the
 * fixture's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/loaded_controller.h"
#include "host/reference_file.h"

namespace {

using discon_test::HostBuffers;
using discon_test::LoadedController;

using namespace discon_test::swap_records;

// The slash is joined to the directory by literal concatenation, so DISCON_TEST_DATA_DIR has to be
// defined as a string literal.
std::string dataFile(const char* name) { return std::string(DISCON_TEST_DATA_DIR "/") + name; }
const std::string kExampleFile = DISCON_EXAMPLES_DIR "/vorn5mw.in";

// One private module per test, a host's buffers, and calls that set status and the two measurements.
class HostParameters : public ::testing::Test {
protected:
    // Without this, record 48 would keep the sentinel 12345.5, which is not a whole number, and
    // the controller would write no message at all. The size counts the terminating NUL.
    HostParameters() { host_.swap[kMessageSize] = static_cast<float>(host_.message.size()); }

    // Writes only these three records, so whatever a test put in the others (message size,
    // interval, pitch control) stays in force for later calls. Speed and pitch are narrowed to 32
    // bits here, and expectations have to allow for that: 0.1 arrives as the float nearest to it.
    void call(float status, double speed, double pitch, const char* infile)
    {
        host_.swap[kStatus] = status;
        host_.swap[kSpeed] = static_cast<float>(speed);
        host_.swap[kPitch] = static_cast<float>(pitch);
        // The fail flag and message are not reset first, so a report from an earlier call remains
        // visible until resetReport().
        controller_.call(host_.swap.data(), &host_.fail, infile, host_.outname.data(), host_.message.data());
    }
    // Same call with standard output redirected, for the tests that check what the set-up prints.
    std::string callCaptured(float status, double speed, double pitch, const char* infile)
    {
        ::testing::internal::CaptureStdout();
        call(status, speed, pitch, infile);
        // Pushes out text still held in the stdio buffer, so that it belongs to this capture and
        // not to a later one.
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    // Puts back the values HostBuffers starts with, so that the next check sees the effect of the
    // following call alone. The output name is left as it is.
    void resetReport()
    {
        host_.fail = 7;
        host_.message.fill(HostBuffers::kTextSentinel);
    }
    // True only if the flag still holds 7 and not one character of the message was overwritten;
    // even an empty message would show, by its NUL.
    bool reportUntouched() const
    {
        for (const char c : host_.message) {
            if (c != HostBuffers::kTextSentinel) {
                return false;
            }
        }
        return host_.fail == 7;
    }
    // Reads up to the first NUL. The sentinel fill contains none, so this has a meaning only after
    // a call that wrote a message.
    std::string message() const { return std::string(host_.message.data()); }
    // The banner serves as evidence that the controller went through its set-up, even when that
    // set-up is reported as failed.
    bool printedBanner(const std::string& output) const
    {
        return output.find("* Baseline controller for the VORN 5MW reference wind turbine *") != std::string::npos;
    }

    // Each edit pairs a key with the whole line that takes its place. The cases below count on an
    // empty line removing the key and on an empty key adding a line.
    std::string referenceFile(const discon_test::ReferenceFiles::Edits& edits) { return files_.write(edits); }

    discon_test::ReferenceFiles files_;
    float torque() const { return host_.swap[kTorqueDemand]; }
    float pitch() const { return host_.swap[kPitchDemand]; }

    // GoogleTest constructs the fixture anew for each test, so the first call in a test is also
    // the first one this copy of the library sees.
    LoadedController controller_;
    HostBuffers host_;
};

// Stage-4 filter state of one step from y0 at a constant measured speed: the demands are taken there.
double stageFourSpeed(double y0, double measured, double t63)
{
    // The filter is first order: the slope at a state y is (measured - y) / T63. The tests compare
    // the demands exactly, so the grouping of the operations below is worth keeping.
    const double gain = 1.0 / t63;
    const double half = kStep * 0.5;
    const double k1 = (measured - y0) * gain;
    const double k2 = (measured - (half * k1 + y0)) * gain;
    const double k3 = (measured - (k2 * half + y0)) * gain;
    // For y0 = 100, measured = 104 and T63 = 0.25, the gain is 4, k1 = 16, k2 = 15.6 and k3 =
    // 15.61, which gives 100 + 15.61 * 0.0125 = 100.195125.
    return k3 * kStep + y0;
}

// Uses round parameters so that the torque can be checked by hand: k = 0.02 at 100 rad/s gives
// 0.02 * 100 * 100 = 200.
TEST_F(HostParameters, WorkedExampleFileGivesItsDemands)
{
    const std::string file = dataFile("params_worked_example.in");
    call(0.0F, 100.0, 0.0, file.c_str());
    EXPECT_EQ(torque(), 200.0F);
    EXPECT_EQ(pitch(), 0.0F);

    call(1.0F, 104.0, 0.0, file.c_str());
    // The set-up call started the filter at its own measured speed, hence y0 = 100. The control
    // speed becomes about 100.195 and the torque about 200.78, not the 216.32 that an unfiltered
    // 104 would give.
    const double speed = stageFourSpeed(100.0, 104.0, 0.25);
    EXPECT_EQ(torque(), static_cast<float>((speed * speed) * 0.02));
    // Rules out a filter that stays at its starting value.
    EXPECT_NE(torque(), 200.0F);
    EXPECT_EQ(pitch(), 0.0F);
    EXPECT_TRUE(reportUntouched()) << "a clean set-up without theta_K reports nothing";
}

// Demands computed here from the reference turbine's figures, independently of the library.
TEST_F(HostParameters, ExampleFileBindsTheReferenceTurbine)
{
    const double k = 2.332287;
    const double kp = 0.01882681;
    const double ti = 2.333333;
    const double ratedSpeed = 122.9096;
    const double ratedPower = 5296610.0;
    const char* file = kExampleFile.c_str();

    // Region 2 at a steady speed, pitch 0: k times speed squared; the pitch demand rests at theta_min.
    call(0.0F, 100.0, 0.0, file);
    // 100 * 100 * 2.332287 = 23322.87, a figure that several later tests use as the sign that the
    // reference file is in effect.
    EXPECT_EQ(torque(), static_cast<float>((100.0 * 100.0) * k));
    EXPECT_EQ(pitch(), 0.0F);

    // A speed step: the filter with T63 0.6366198 s moves the control speed, then settles at the new speed.
    call(1.0F, 110.0, 0.0, file);
    const double speed = stageFourSpeed(100.0, 110.0, 0.6366198);
    EXPECT_EQ(torque(), static_cast<float>((speed * speed) * k));
    // 800 steps of 0.0125 s are 10 s, nearly 16 times T63. The remaining speed error is a few
    // millionths of a rad/s, so the tolerance of 0.01 mainly has to cover float rounding near
    // 28220.
    for (int i = 0; i < 800; ++i) {
        call(1.0F, 110.0, 0.0, file);
    }
    EXPECT_NEAR(torque(), (110.0 * 110.0) * k, 0.01);

    // Region 1.5 after a new set-up: the line a_1_5 times speed plus b_1_5.
    call(0.0F, 80.0, 0.0, file);
    // The status-0 call restarts the filter at 80, so no transient from 110 enters: 921.8302 * 80
    // - 64677.67 is about 9068.75.
    EXPECT_EQ(torque(), static_cast<float>(921.8302 * 80.0 + -64677.67));

    // Region 2 pitched above theta_fine: rated torque P_a_rated / speed, limited to M_g_max.
    call(0.0F, 100.0, 0.05, file);
    // 5296610 / 100 would be 52966.1, above the limit, so the demand is the limit itself.
    EXPECT_EQ(torque(), 47402.91F);

    // Region 3 (Mode 1): P_a_rated / speed; the pitch controller acts on the error against the rated speed.
    const double measuredPitch = static_cast<double>(static_cast<float>(0.1));
    // The expectation starts from the float nearest 0.1, since the pitch reaches the controller
    // through a 32-bit record; 125 is exact in a float.
    call(0.0F, 125.0, measuredPitch, file);
    EXPECT_EQ(torque(), static_cast<float>(ratedPower / 125.0));
    // The proportional action weakens as the blades pitch: at 0.1 rad the factor is about 0.524,
    // and at pitch 0 it would be 1.
    const double gain = 1.0 / (measuredPitch / 0.10999651376696935 + 1.0);
    const double proportional = (gain * (125.0 - ratedSpeed)) * kp;
    const double integrator = (proportional / ti) * kStep + measuredPitch;
    // The integrator starts from the measured pitch and has already advanced one step when the
    // demand is formed. With a speed error of about 2.09 the proportional part is about 0.0206,
    // the integral step about 0.00011 and the demand about 0.1207 rad.
    EXPECT_EQ(pitch(), static_cast<float>(integrator + proportional));
    EXPECT_TRUE(reportUntouched());
}

// Pins the console text as well as the report: the two reading lines come first, then the banner
// between its rules, with CR LF endings that the reading lines do not have.
TEST_F(HostParameters, MissingFileRunsOnMinusOneAndReportsIt)
{
    const std::string missing = dataFile("params_absent.in");
    const std::string output = callCaptured(0.0F, 100.0, 0.0, missing.c_str());
    const std::string rule(63, '*');
    EXPECT_EQ(output.substr(0, output.find(rule)),
              "Reading parameter file:" + missing + "\nPreferences file not found: " + missing + "\n");
    EXPECT_NE(output.find(rule + "\r\n* Baseline controller for the VORN 5MW reference wind turbine *\r\n"),
              std::string::npos);
    // The 3 stands for the closing "\r\n\n" after the last row of 63 asterisks.
    EXPECT_EQ(output.substr(output.size() - rule.size() - 3), rule + "\r\n\n");
    // The step still runs without a file and writes its demands, so they leave the sentinel value
    // and become -1.
    EXPECT_EQ(torque(), -1.0F);
    EXPECT_EQ(pitch(), -1.0F);
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Preferences file not found: " + missing);
}

// Runs every case on its own copy of the library, because a failure must be seen at a first set-up
// and then be absent from the ordinary call after it.
TEST_F(HostParameters, FailedSetUpIsReportedOnce)
{
    // Longer than 60 characters on purpose: the report quotes only the first 60 and adds "...".
    const std::string badLine = "Parameter.VSC.k 0.02 (this line has no equals sign and runs on past the cut)";
    struct Case {
        std::string file;
        // A std::string cannot hold a null pointer, so the flag selects one. The report then names
        // an empty path.
        bool nullPath;
        std::string message;
    };
    const Case cases[] = {
        {dataFile("params_absent.in"), false, "Preferences file not found: " + dataFile("params_absent.in")},
        {"", true, "Preferences file not found: "},
        {dataFile("params_bad_line.in"), false,
         "Badly formatted parameter line found: " + badLine.substr(0, 60) + "... (line 4 of " +
             dataFile("params_bad_line.in") + "); Parameters missing or empty in " + dataFile("params_bad_line.in") +
             ": Parameter.CPC.Omega_g_rated, Parameter.CPC.theta_max, Parameter.CPC.theta_min, Parameter.VSC.k, "
             "Parameter.VSC.theta_fine, Parameter.VSC.Mode, Parameter.VSC.M_g_rated, Parameter.VSC.M_g_max, "
             "Parameter.VSC.M_g_min, Parameter.VSC.P_a_rated, Parameter.VSC.Omega_g_1To1_5, "
             "Parameter.VSC.Omega_g_1_5To2, Parameter.VSC.Omega_g_2_5To3, Parameter.VSC.a_1_5, Parameter.VSC.b_1_5, "
             "Parameter.VSC.a_2_5, Parameter.VSC.b_2_5, Parameter.VSC.Omega_g_2To2_5, "
             "Parameter.Filter.FilterGenSpeed.Omega_g.Enable, Parameter.Filter.FilterGenSpeed.T63"},
        {dataFile("params_missing_keys.in"), false,
         "Parameters missing or empty in " + dataFile("params_missing_keys.in") +
             ": Parameter.VSC.k, Parameter.Filter.FilterGenSpeed.T63"},
    };
    for (const Case& c : cases) {
        LoadedController controller;
        HostBuffers host;
        host.swap[kMessageSize] = static_cast<float>(host.message.size());
        // The pitch record is not set here and keeps its sentinel, which is a finite number, so
        // the demands stay finite and the second call has nothing to report.
        host.swap[kSpeed] = 100.0F;
        host.swap[kStatus] = 0.0F;
        const char* infile = c.nullPath ? nullptr : c.file.c_str();
        controller.call(host.swap.data(), &host.fail, infile, host.outname.data(), host.message.data());
        EXPECT_EQ(host.fail, -1) << c.file;
        EXPECT_EQ(std::string(host.message.data()), c.message);
        EXPECT_NE(host.swap[kTorqueDemand], HostBuffers::kSentinel) << "the step still runs";

        host.fail = 7;
        host.message.fill(HostBuffers::kTextSentinel);
        host.swap[kStatus] = 1.0F;
        controller.call(host.swap.data(), &host.fail, infile, host.outname.data(), host.message.data());
        EXPECT_EQ(host.fail, 7) << "an ordinary call with finite demands reports nothing";
        EXPECT_EQ(host.message[0], HostBuffers::kTextSentinel);
        // The output name is not refilled between the two calls, so this covers the set-up call as
        // well.
        EXPECT_EQ(host.outname[0], HostBuffers::kTextSentinel);
    }
}

// Each reason in the order of the reading, separated by "; "; a key that is missing is not also out of range.
TEST_F(HostParameters, OutOfRangeValuesFailTheSetUp)
{
    const std::string ti = "Parameter.CPC.Ti";
    const std::string t63 = "Parameter.Filter.FilterGenSpeed.T63";
    const std::string t63Why = " (must be positive while the filter is enabled)";
    struct Case {
        const char* name;
        // Key and replacement line, as referenceFile() takes them. The order of the edits does not
        // decide the order of the reasons in the message.
        std::vector<std::pair<std::string, std::string>> edits;
        std::string message;  // after the path's "in <path>" parts are filled in; empty: a clean set-up
    };
    const Case cases[] = {
        {"Ti zero", {{ti, ti + " = 0"}}, "Parameters out of range in @: Parameter.CPC.Ti = 0 (must be positive)"},
        {"kp beyond a double",
         {{"Parameter.CPC.kp", "Parameter.CPC.kp = 1e400"}},
         "Parameters out of range in @: Parameter.CPC.kp = inf (not finite)"},
        {"T63 zero, filter on", {{t63, t63 + " = 0"}}, "Parameters out of range in @: " + t63 + " = 0" + t63Why},
        {"T63 zero, filter off",
         {{t63, t63 + " = 0"},
          {"Parameter.Filter.FilterGenSpeed.Omega_g.Enable", "Parameter.Filter.FilterGenSpeed.Omega_g.Enable = 0.5"}},
         ""},
        {"theta_K beyond a double", {{"Parameter.CPC.theta_K", "Parameter.CPC.theta_K = 1e400"}}, ""},
        {"theta_K written nan", {{"Parameter.CPC.theta_K", "Parameter.CPC.theta_K = nan"}}, ""},
        {"negative gains and crossed limits",
         {{"Parameter.CPC.kp", "Parameter.CPC.kp = -0.01"},
          {"Parameter.VSC.k", "Parameter.VSC.k = -2"},
          {"Parameter.CPC.theta_min", "Parameter.CPC.theta_min = 2"},
          {"Parameter.CPC.theta_max", "Parameter.CPC.theta_max = 1"},
          {"Parameter.VSC.M_g_min", "Parameter.VSC.M_g_min = 5e4"},
          {"Parameter.VSC.Omega_g_1To1_5", "Parameter.VSC.Omega_g_1To1_5 = 200"}},
         ""},
        {"missing, not also out of range",
         {{ti, ""}, {t63, t63 + " =   "}},
         "Parameters missing or empty in @: Parameter.CPC.Ti, " + t63},
        {"missing, then out of range",
         {{ti, ""}, {t63, t63 + " = -0.5"}},
         "Parameters missing or empty in @: Parameter.CPC.Ti; Parameters out of range in @: " + t63 + " = -0.5" +
             t63Why},
        {"stopped, then out of range",
         {{"Parameter.CPC.kp", "Parameter.CPC.kp = -1d999"}, {"", "Parameter.Extra 1"}},
         "Badly formatted parameter line found: Parameter.Extra 1 (line 24 of @); "
         "Parameters out of range in @: Parameter.CPC.kp = -inf (not finite)"},
        {"stopped, missing, out of range",
         {{ti, ti + " = 0"}, {"Parameter.VSC.Omega_g_1To1_5", "Parameter.VSC.Omega_g_1To1_5 70.16224"}},
         "Badly formatted parameter line found: Parameter.VSC.Omega_g_1To1_5 70.16224 (line 14 of @); "
         "Parameters missing or empty in @: Parameter.VSC.Omega_g_1To1_5, Parameter.VSC.Omega_g_1_5To2, "
         "Parameter.VSC.Omega_g_2_5To3, Parameter.VSC.a_1_5, Parameter.VSC.b_1_5, Parameter.VSC.a_2_5, "
         "Parameter.VSC.b_2_5, Parameter.VSC.Omega_g_2To2_5, Parameter.Filter.FilterGenSpeed.Omega_g.Enable, " +
             t63 + "; Parameters out of range in @: Parameter.CPC.Ti = 0 (must be positive)"},
        {"several out of range, in binding order",
         {{t63, t63 + " = -0"}, {ti, ti + " = -2.5e-3"}, {"Parameter.VSC.b_2_5", "Parameter.VSC.b_2_5 = 1e309"}},
         "Parameters out of range in @: Parameter.CPC.Ti = -0.0025 (must be positive), "
         "Parameter.VSC.b_2_5 = inf (not finite), " +
             t63 + " = -0" + t63Why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedController controller;
        HostBuffers host;
        host.swap[kMessageSize] = static_cast<float>(host.message.size());
        host.swap[kStatus] = 0.0F;
        host.swap[kSpeed] = 100.0F;
        host.swap[kPitch] = 0.0F;
        const std::string file = referenceFile(c.edits);
        ::testing::internal::CaptureStdout();
        controller.call(host.swap.data(), &host.fail, file.c_str(), host.outname.data(), host.message.data());
        std::fflush(stdout);
        EXPECT_TRUE(printedBanner(::testing::internal::GetCapturedStdout())) << "the controller still sets up";
        EXPECT_NE(host.swap[kTorqueDemand], HostBuffers::kSentinel) << "and steps";
        EXPECT_NE(host.swap[kPitchDemand], HostBuffers::kSentinel);
        // An empty expectation means the call must leave both the flag and the message alone;
        // there is no text to compare.
        if (c.message.empty()) {
            EXPECT_EQ(host.fail, 7);
            EXPECT_EQ(host.message[0], HostBuffers::kTextSentinel);
            continue;
        }
        // The path is known only once the file is written, so the table carries "@" in its place.
        // Every joined reason names the file once, so a message with three reasons has three marks
        // to fill.
        std::string expected = c.message;
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at)) {
            expected.replace(at, 1, file);
        }
        EXPECT_EQ(host.fail, -1);
        EXPECT_EQ(std::string(host.message.data()), expected);
    }
}

// A bound value the law cannot use fails the set-up, yet the controller runs on it: Ti = 0 leaves the first
// torque demand that of the reference file.
TEST_F(HostParameters, RefusedValuesStillRun)
{
    // The temporary string lives until the end of the full expression, so the path stays valid
    // throughout the call.
    call(0.0F, 100.0, 0.0, referenceFile({{"Parameter.CPC.Ti", "Parameter.CPC.Ti = 0"}}).c_str());
    EXPECT_EQ(host_.fail, -1);
    // Ti belongs to the pitch controller and has no part in the region 2 torque, which is why this
    // demand equals the reference value.
    EXPECT_EQ(torque(), static_cast<float>((100.0 * 100.0) * 2.332287));
}

// Non-finite demands: a NaN measured speed reaches the pitch demand through the speed error, and stays in the
// pitch integrator until the next set-up. The time is that of the call's step start, n times 0.0125 s on call n.
TEST_F(HostParameters, NonFiniteDemandIsReportedOnEveryCallThatHasOne)
{
    const std::string file = referenceFile({});
    call(0.0F, 125.0, 0.1, file.c_str());
    // The set-up is call 0 and the loop makes calls 1 to 986, so the NaN below falls on call 987,
    // at 987 * 0.0125 = 12.3375 s.
    for (int n = 1; n < 987; ++n) {
        call(1.0F, 125.0, 0.1, file.c_str());
    }
    EXPECT_TRUE(reportUntouched());

    call(1.0F, std::numeric_limits<double>::quiet_NaN(), 0.1, file.c_str());
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Non-finite demand at t = 12.3375 s: pitch nan rad, torque 0 N m (measured generator speed "
                         "nan rad/s, blade-1 pitch 0.1 rad)");
    EXPECT_TRUE(std::isnan(pitch())) << "the demands are written as computed";
    EXPECT_EQ(torque(), 0.0F) << "a NaN control speed falls through to region 1";

    resetReport();
    // The measured speed is good again, yet the torque is still 0 instead of 5296610 / 125 =
    // 42372.88: the speed filter keeps the NaN too, since its next state is computed from its
    // last.
    call(1.0F, 125.0, 0.1, file.c_str());
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Non-finite demand at t = 12.35 s: pitch nan rad, torque 0 N m (measured generator speed "
                         "125 rad/s, blade-1 pitch 0.1 rad)");

    resetReport();
    call(0.0F, 125.0, 0.1, file.c_str());
    // The ordinary call after the set-up shows that the stored states are finite, not only the
    // demands of the set-up step.
    call(1.0F, 125.0, 0.1, file.c_str());
    EXPECT_TRUE(reportUntouched()) << "a set-up starts the states afresh";
}

// The check is made on the 32-bit records: a torque that a double holds but a float does not is reported, on the
// set-up call too when the set-up itself went well.
TEST_F(HostParameters, DemandBeyondAFloatIsNonFinite)
{
    // 1e39 fits a double but exceeds the largest float, about 3.4e38. The limit is raised to 1e40
    // because the usual one would bring the torque back into range.
    const std::string file = referenceFile({{"Parameter.VSC.Mode", "Parameter.VSC.Mode = 0"},
                                            {"Parameter.VSC.M_g_rated", "Parameter.VSC.M_g_rated = 1e39"},
                                            {"Parameter.VSC.M_g_max", "Parameter.VSC.M_g_max = 1e40"}});
    call(0.0F, 10000.0, 0.0, file.c_str());
    EXPECT_EQ(host_.fail, -1);
    // The torque is quoted as the record holds it, inf and not 1e39. The pitch is finite because
    // it is limited: the proportional part alone would be about (10000 - 122.9096) * 0.01882681 =
    // 186 rad.
    EXPECT_EQ(message(), "Non-finite demand at t = 0 s: pitch 1.570796 rad, torque inf N m (measured generator speed "
                         "10000 rad/s, blade-1 pitch 0 rad)");
    EXPECT_EQ(torque(), std::numeric_limits<float>::infinity());
}

// On a set-up call the set-up's reason is the one the host reads; the next call reports the demand.
TEST_F(HostParameters, SetUpProblemTakesPrecedence)
{
    const std::string file = referenceFile({{"Parameter.CPC.Ti", "Parameter.CPC.Ti = 0"}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    call(0.0F, nan, 0.0, file.c_str());
    // Confirms that both problems are present on this call, so the message below really shows
    // which one wins.
    EXPECT_TRUE(std::isnan(pitch()));
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Parameters out of range in " + file + ": Parameter.CPC.Ti = 0 (must be positive)");

    resetReport();
    call(1.0F, nan, 0.0, file.c_str());
    EXPECT_EQ(host_.fail, -1);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(message().rfind("Non-finite demand at t = 0.0125 s: pitch nan rad, ", 0), 0U) << message();
}

// Runs the same sizes against a set-up report and a demand report, as both have to respect the
// record.
TEST_F(HostParameters, MessageSizeComesFromRecord48)
{
    const std::string missing = dataFile("params_absent.in");
    const std::string notFound = "Preferences file not found: " + missing;
    const std::string demand = "Non-finite demand at t = 0.0125 s: pitch nan rad, torque 0 N m (measured generator "
                               "speed nan rad/s, blade-1 pitch 0 rad)";
    struct Case {
        float size;
        std::size_t written;  // characters before the NUL; npos: nothing written
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string reference = referenceFile({});
    for (const bool onSetUp : {true, false}) {
        const std::string& full = onSetUp ? notFound : demand;
        // The table is rebuilt for each report because two sizes depend on its length. A size that
        // is not a positive, finite whole number writes nothing; any other leaves room for the
        // NUL, so 10 gives 9 characters and a size equal to the length loses the last one. 1e30
        // shows that a huge size does no more than admit the whole text.
        const Case cases[] = {
            {HostBuffers::kSentinel, std::string::npos},
            {0.0F, std::string::npos},
            {-5.0F, std::string::npos},
            {12.5F, std::string::npos},
            {nan, std::string::npos},
            {inf, std::string::npos},
            {1.0F, 0},
            {10.0F, 9},
            {static_cast<float>(full.size()), full.size() - 1},
            {static_cast<float>(full.size() + 1), full.size()},
            {1e30F, full.size()},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(full);
            if (onSetUp) {
                resetReport();
                host_.swap[kMessageSize] = c.size;
                call(0.0F, 100.0, 0.0, missing.c_str());
            } else {
                // A demand report needs a finished set-up, and a fresh one for each case puts the
                // time back so that the message reads t = 0.0125 s again. The reset follows it, so
                // only the ordinary call is judged.
                call(0.0F, 100.0, 0.0, reference.c_str());
                resetReport();
                host_.swap[kMessageSize] = c.size;
                call(1.0F, std::numeric_limits<double>::quiet_NaN(), 0.0, reference.c_str());
            }
            // The flag is raised whatever the size, so a host that gives no usable size still
            // learns of the failure.
            EXPECT_EQ(host_.fail, -1) << c.size;
            if (c.written == std::string::npos) {
                EXPECT_EQ(host_.message[0], HostBuffers::kTextSentinel) << c.size;
                continue;
            }
            EXPECT_EQ(std::string(host_.message.data()), full.substr(0, c.written)) << c.size;
            // The NUL sits at index c.written; the byte after it must still be the sentinel, which
            // shows that the write stopped there.
            EXPECT_EQ(host_.message[c.written + 1], HostBuffers::kTextSentinel) << c.size;
        }
    }
}

// Each call keeps status 0 and so repeats the failed set-up, with a different choice of null
// pointers.
TEST_F(HostParameters, NullHostPointersAreSafe)
{
    const std::string missing = dataFile("params_absent.in");
    host_.swap[kStatus] = 0.0F;
    controller_.call(host_.swap.data(), nullptr, missing.c_str(), nullptr, nullptr);
    // The message is written even though there is no flag to set, and the call below shows the
    // reverse: each output is handled on its own.
    controller_.call(host_.swap.data(), nullptr, missing.c_str(), nullptr, host_.message.data());
    EXPECT_EQ(message(), "Preferences file not found: " + missing);
    controller_.call(host_.swap.data(), &host_.fail, missing.c_str(), nullptr, nullptr);
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(torque(), -1.0F);
}

// The set-up that a first call makes, whatever its status, is reported like a status-0 set-up; so is a later
// set-up whose file has gone, although the store still holds the keys of the earlier reading.
TEST_F(HostParameters, EverySetUpIsChecked)
{
    const std::string missing = dataFile("params_absent.in");
    // Status 1 on a library that has not been set up yet, which is why this has to be the test's
    // first call.
    call(1.0F, 100.0, 0.0, missing.c_str());
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Preferences file not found: " + missing);

    resetReport();
    call(0.0F, 100.0, 0.0, kExampleFile.c_str());
    EXPECT_TRUE(reportUntouched());
    // A call with status -1 after a good set-up has nothing to report either.
    call(-1.0F, 100.0, 0.0, kExampleFile.c_str());
    EXPECT_TRUE(reportUntouched());

    call(0.0F, 100.0, 0.0, missing.c_str());
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Preferences file not found: " + missing);
    // The demand is the reference file's 23322.87 and not -1: the values read earlier are still in
    // use, so the torque alone would not reveal that the file is gone.
    EXPECT_EQ(torque(), static_cast<float>((100.0 * 100.0) * 2.332287));
}

// "@" marks the place of the host's interval, which intervalRefusal() fills in.
const std::string kIntervalRefusal = "The host calls every @ s, but this controller steps 0.0125 s per call: call it "
                                     "every 0.0125 s (OpenFAST: DLL_DT = 0.0125 in ServoDyn)";
// The text counts records from 1, so its record 28 is index 27, kPitchControl.
const std::string kPitchRefusal = "The host expects individual pitch demands (swap record 28 = 1), but this controller "
                                  "gives a collective pitch demand only: set Ptch_Cntrl = 0 (OpenFAST) or collective "
                                  "pitch in the host";

std::string intervalRefusal(const std::string& interval)
{
    // Works on a copy, so the shared template keeps its mark for the next call.
    std::string text = kIntervalRefusal;
    return text.replace(text.find('@'), 1, interval);
}

// The interval a host states and the pitch control it asks for, checked at set-up only: a host that says nothing
// (0, negative, not finite) or what this controller does is served; the controller sets up and steps either way.
TEST_F(HostParameters, SetUpRefusesAHostThatCallsAtAnotherIntervalOrAsksForIndividualPitch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float interval;
        float pitchControl;
        std::string message;  // empty: a clean set-up
    };
    // The interval tolerance lies between the two pairs of near values: 0.9 microseconds off is
    // accepted, 2 microseconds off is refused. A tiny positive interval such as 1e-30 still counts
    // as a statement and is refused. The pitch control is taken to the nearest whole number and
    // only 1 is refused, so 0.5 and 1.4 fail while 0.4, 1.5 and 1.6 pass. When both records are
    // wrong, the interval comes first.
    const Case cases[] = {
        {0.0125F, 0.0F, ""},
        {0.0F, 0.0F, ""},
        {-0.0125F, 0.0F, ""},
        {nan, 0.0F, ""},
        {inf, 0.0F, ""},
        {-inf, 0.0F, ""},
        {0.0125F + 9e-7F, 0.0F, ""},
        {0.0125F - 9e-7F, 0.0F, ""},
        {0.0125F, 2.0F, ""},
        {0.0125F, 0.4F, ""},
        {0.0125F, 1.6F, ""},
        {0.0125F, 1.5F, ""},
        {0.0125F, -1.0F, ""},
        {0.0125F, nan, ""},
        {0.0125F + 2e-6F, 0.0F, intervalRefusal("0.012502")},
        {0.00625F, 0.0F, intervalRefusal("0.00625")},
        {0.025F, 0.0F, intervalRefusal("0.025")},
        {1e-30F, 0.0F, intervalRefusal("1e-30")},
        {0.0125F, 1.0F, kPitchRefusal},
        {0.0125F, 0.5F, kPitchRefusal},
        {0.0125F, 1.4F, kPitchRefusal},
        {0.00625F, 1.0F, intervalRefusal("0.00625") + "; " + kPitchRefusal},
    };
    const std::string file = referenceFile({});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "interval " << c.interval << ", pitch control " << c.pitchControl);
        // A new copy for every case makes each call a first set-up, so no result depends on the
        // case before it.
        LoadedController controller;
        HostBuffers host;
        host.swap[kMessageSize] = static_cast<float>(host.message.size());
        host.swap[HostBuffers::kInterval] = c.interval;
        host.swap[HostBuffers::kPitchControl] = c.pitchControl;
        host.swap[kStatus] = 0.0F;
        host.swap[kSpeed] = 100.0F;
        host.swap[kPitch] = 0.0F;
        ::testing::internal::CaptureStdout();
        controller.call(host.swap.data(), &host.fail, file.c_str(), host.outname.data(), host.message.data());
        std::fflush(stdout);
        EXPECT_TRUE(printedBanner(::testing::internal::GetCapturedStdout()));
        EXPECT_EQ(host.swap[kTorqueDemand], static_cast<float>((100.0 * 100.0) * 2.332287)) << "the step runs as ever";
        if (c.message.empty()) {
            EXPECT_EQ(host.fail, 7);
            EXPECT_EQ(host.message[0], HostBuffers::kTextSentinel);
        } else {
            EXPECT_EQ(host.fail, -1);
            EXPECT_EQ(std::string(host.message.data()), c.message);
        }
    }
}

// The refusals follow the parameter file's reasons, all in one message as far as record 48 allows; ordinary calls
// read neither record, and a first call of another status is checked like a status-0 call.
TEST_F(HostParameters, HostRefusalsJoinTheParameterFileReasons)
{
    const std::string missing = dataFile("params_absent.in");
    // Half the controller's step. It stays in the record for the rest of the test, so every later
    // set-up on this buffer is refused for it.
    host_.swap[HostBuffers::kInterval] = 0.00625F;
    call(0.0F, 100.0, 0.0, missing.c_str());
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Preferences file not found: " + missing + "; " + intervalRefusal("0.00625"));

    const std::string tiZero = referenceFile({{"Parameter.CPC.Ti", "Parameter.CPC.Ti = 0"}});
    const std::string joined = "Parameters out of range in " + tiZero + ": Parameter.CPC.Ti = 0 (must be positive); " +
                               intervalRefusal("0.00625") + "; " + kPitchRefusal;
    host_.swap[HostBuffers::kPitchControl] = 1.0F;
    resetReport();
    call(0.0F, 100.0, 0.0, tiZero.c_str());
    EXPECT_EQ(message(), joined);

    // The four sizes give an empty text, a cut after 89 characters, the loss of the last
    // character, and the whole text.
    for (const std::size_t size : {std::size_t{1}, std::size_t{90}, joined.size(), joined.size() + 1}) {
        SCOPED_TRACE(size);
        resetReport();
        host_.swap[kMessageSize] = static_cast<float>(size);
        call(0.0F, 100.0, 0.0, tiZero.c_str());
        EXPECT_EQ(host_.fail, -1);
        EXPECT_EQ(message(), joined.substr(0, size - 1));
        // The NUL is at size - 1, so this is the first byte beyond the size the host stated.
        EXPECT_EQ(host_.message[size], HostBuffers::kTextSentinel);
    }

    const std::string clean = referenceFile({});
    call(0.0F, 100.0, 0.0, clean.c_str());
    // The file is good but the two host records are still wrong, so the set-up above has reported
    // them; that report is cleared before the ordinary call is judged.
    resetReport();
    call(1.0F, 100.0, 0.0, clean.c_str());
    EXPECT_TRUE(reportUntouched()) << "an ordinary call reads neither record";

    // The fixture's library has already been set up, so a status-1 call there would only step. A
    // second copy is needed to see a first call with that status.
    LoadedController restarted;
    HostBuffers host;
    host.swap[kMessageSize] = static_cast<float>(host.message.size());
    host.swap[HostBuffers::kPitchControl] = 1.0F;
    host.swap[kStatus] = 1.0F;
    host.swap[kSpeed] = 100.0F;
    restarted.call(host.swap.data(), &host.fail, kExampleFile.c_str(), host.outname.data(), host.message.data());
    EXPECT_EQ(host.fail, -1);
    EXPECT_EQ(std::string(host.message.data()), kPitchRefusal);
}

}  // namespace
