#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/loaded_controller.h"

namespace {

using discon_test::HostBuffers;
using discon_test::LoadedController;

constexpr int kStatus = 0;
constexpr int kPitch = 3;
constexpr int kSpeed = 19;
constexpr int kPitchDemand = 44;
constexpr int kTorqueDemand = 46;
constexpr int kMessageSize = 48;
constexpr double kStep = 0.0125;

std::string dataFile(const char* name) { return std::string(DISCON_TEST_DATA_DIR "/") + name; }
const std::string kExampleFile = DISCON_EXAMPLES_DIR "/vorn5mw.in";

// One private module per test, a host's buffers, and calls that set status and the two measurements.
class HostParameters : public ::testing::Test {
protected:
    HostParameters() { host_.swap[kMessageSize] = static_cast<float>(host_.message.size()); }

    void call(float status, double speed, double pitch, const char* infile)
    {
        host_.swap[kStatus] = status;
        host_.swap[kSpeed] = static_cast<float>(speed);
        host_.swap[kPitch] = static_cast<float>(pitch);
        controller_.call(host_.swap.data(), &host_.fail, infile, host_.outname.data(), host_.message.data());
    }
    std::string callCaptured(float status, double speed, double pitch, const char* infile)
    {
        ::testing::internal::CaptureStdout();
        call(status, speed, pitch, infile);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    void resetReport()
    {
        host_.fail = 7;
        host_.message.fill(HostBuffers::kTextSentinel);
    }
    bool reportUntouched() const
    {
        for (const char c : host_.message) {
            if (c != HostBuffers::kTextSentinel) {
                return false;
            }
        }
        return host_.fail == 7;
    }
    std::string message() const { return std::string(host_.message.data()); }
    float torque() const { return host_.swap[kTorqueDemand]; }
    float pitch() const { return host_.swap[kPitchDemand]; }

    LoadedController controller_;
    HostBuffers host_;
};

// Stage-4 filter state of one step from y0 at a constant measured speed: the demands are taken there.
double stageFourSpeed(double y0, double measured, double t63)
{
    const double gain = 1.0 / t63;
    const double half = kStep * 0.5;
    const double k1 = (measured - y0) * gain;
    const double k2 = (measured - (half * k1 + y0)) * gain;
    const double k3 = (measured - (k2 * half + y0)) * gain;
    return k3 * kStep + y0;
}

TEST_F(HostParameters, WorkedExampleFileGivesItsDemands)
{
    const std::string file = dataFile("params_worked_example.in");
    call(0.0F, 100.0, 0.0, file.c_str());
    EXPECT_EQ(torque(), 200.0F);
    EXPECT_EQ(pitch(), 0.0F);

    call(1.0F, 104.0, 0.0, file.c_str());
    const double speed = stageFourSpeed(100.0, 104.0, 0.25);
    EXPECT_EQ(torque(), static_cast<float>((speed * speed) * 0.02));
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
    EXPECT_EQ(torque(), static_cast<float>((100.0 * 100.0) * k));
    EXPECT_EQ(pitch(), 0.0F);

    // A speed step: the filter with T63 0.6366198 s moves the control speed, then settles at the new speed.
    call(1.0F, 110.0, 0.0, file);
    const double speed = stageFourSpeed(100.0, 110.0, 0.6366198);
    EXPECT_EQ(torque(), static_cast<float>((speed * speed) * k));
    for (int i = 0; i < 800; ++i) {
        call(1.0F, 110.0, 0.0, file);
    }
    EXPECT_NEAR(torque(), (110.0 * 110.0) * k, 0.01);

    // Region 1.5 after a new set-up: the line a_1_5 times speed plus b_1_5.
    call(0.0F, 80.0, 0.0, file);
    EXPECT_EQ(torque(), static_cast<float>(921.8302 * 80.0 + -64677.67));

    // Region 2 pitched above theta_fine: rated torque P_a_rated / speed, limited to M_g_max.
    call(0.0F, 100.0, 0.05, file);
    EXPECT_EQ(torque(), 47402.91F);

    // Region 3 (Mode 1): P_a_rated / speed; the pitch controller acts on the error against the rated speed.
    const double measuredPitch = static_cast<double>(static_cast<float>(0.1));
    call(0.0F, 125.0, measuredPitch, file);
    EXPECT_EQ(torque(), static_cast<float>(ratedPower / 125.0));
    const double gain = 1.0 / (measuredPitch / 0.10999651376696935 + 1.0);
    const double proportional = (gain * (125.0 - ratedSpeed)) * kp;
    const double integrator = (proportional / ti) * kStep + measuredPitch;
    EXPECT_EQ(pitch(), static_cast<float>(integrator + proportional));
    EXPECT_TRUE(reportUntouched());
}

TEST_F(HostParameters, MissingFileRunsOnMinusOneAndReportsIt)
{
    const std::string missing = dataFile("params_absent.in");
    const std::string output = callCaptured(0.0F, 100.0, 0.0, missing.c_str());
    const std::string rule(63, '*');
    EXPECT_EQ(output.substr(0, output.find(rule)),
              "Reading parameter file:" + missing + "\nPreferences file not found: " + missing + "\n");
    EXPECT_NE(output.find(rule + "\r\n* Baseline controller for the VORN 5MW reference wind turbine *\r\n"),
              std::string::npos);
    EXPECT_EQ(output.substr(output.size() - rule.size() - 3), rule + "\r\n\n");
    EXPECT_EQ(torque(), -1.0F);
    EXPECT_EQ(pitch(), -1.0F);
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Preferences file not found: " + missing);
}

TEST_F(HostParameters, FailedSetUpIsReportedOnce)
{
    const std::string badLine = "Parameter.VSC.k 0.02 (this line has no equals sign and runs on past the cut)";
    struct Case {
        std::string file;
        bool nullPath;
        std::string message;
    };
    const Case cases[] = {
        {dataFile("params_absent.in"), false, "Preferences file not found: " + dataFile("params_absent.in")},
        {"", true, "Preferences file not found: "},
        {dataFile("params_bad_line.in"), false,
         "Badly formatted parameter line found: " + badLine.substr(0, 60) + "... (line 4 of " +
             dataFile("params_bad_line.in") + ")"},
        {dataFile("params_missing_keys.in"), false,
         "Parameters missing or empty in " + dataFile("params_missing_keys.in") +
             ": Parameter.VSC.k, Parameter.Filter.FilterGenSpeed.T63"},
    };
    for (const Case& c : cases) {
        LoadedController controller;
        HostBuffers host;
        host.swap[kMessageSize] = static_cast<float>(host.message.size());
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
        EXPECT_EQ(host.fail, 7) << "ordinary calls never report";
        EXPECT_EQ(host.message[0], HostBuffers::kTextSentinel);
        EXPECT_EQ(host.outname[0], HostBuffers::kTextSentinel);
    }
}

TEST_F(HostParameters, MessageSizeComesFromRecord48)
{
    const std::string missing = dataFile("params_absent.in");
    const std::string full = "Preferences file not found: " + missing;
    struct Case {
        float size;
        std::size_t written;  // characters before the NUL; npos: nothing written
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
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
        resetReport();
        host_.swap[kMessageSize] = c.size;
        call(0.0F, 100.0, 0.0, missing.c_str());
        EXPECT_EQ(host_.fail, -1) << c.size;
        if (c.written == std::string::npos) {
            EXPECT_EQ(host_.message[0], HostBuffers::kTextSentinel) << c.size;
            continue;
        }
        EXPECT_EQ(std::string(host_.message.data()), full.substr(0, c.written)) << c.size;
        EXPECT_EQ(host_.message[c.written + 1], HostBuffers::kTextSentinel) << c.size;
    }
}

TEST_F(HostParameters, NullHostPointersAreSafe)
{
    const std::string missing = dataFile("params_absent.in");
    host_.swap[kStatus] = 0.0F;
    controller_.call(host_.swap.data(), nullptr, missing.c_str(), nullptr, nullptr);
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
    call(1.0F, 100.0, 0.0, missing.c_str());
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Preferences file not found: " + missing);

    resetReport();
    call(0.0F, 100.0, 0.0, kExampleFile.c_str());
    EXPECT_TRUE(reportUntouched());
    call(-1.0F, 100.0, 0.0, kExampleFile.c_str());
    EXPECT_TRUE(reportUntouched());

    call(0.0F, 100.0, 0.0, missing.c_str());
    EXPECT_EQ(host_.fail, -1);
    EXPECT_EQ(message(), "Preferences file not found: " + missing);
    EXPECT_EQ(torque(), static_cast<float>((100.0 * 100.0) * 2.332287));
}

}  // namespace
