/*
 * Drives the loaded controller as a host does, through set-up, ordinary and last calls, and checks
 * the demands, the printed text and the buffers it must leave alone. The fixture writes a
 * parameter file, and every test goes through call(), which places status, generator speed and
 * pitch in the swap array and captures standard output. Torque and pitch demands are then read
 * back from the same array. Controller and buffers live for a whole test, so a result depends on
 * the calls before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "host/loaded_controller.h"

namespace {

using discon_test::HostBuffers;
using discon_test::LoadedController;

// The parameters of the integrator's worked example, as a parameter file.
const char kWorkedExampleFile[] = "* worked example\n"
                                  "Parameter.CPC.kp = 0.01\n"
                                  "Parameter.CPC.Ti = 5\n"
                                  "Parameter.CPC.theta_K = 0.1099965\n"
                                  "Parameter.CPC.Omega_g_rated = 120\n"
                                  "Parameter.CPC.theta_max = 1.5\n"
                                  "Parameter.CPC.theta_min = 0\n"
                                  "Parameter.VSC.k = 0.02\n"
                                  "Parameter.VSC.theta_fine = 0.01\n"
                                  "Parameter.VSC.Mode = 0\n"
                                  "Parameter.VSC.M_g_rated = 400\n"
                                  "Parameter.VSC.M_g_max = 450\n"
                                  "Parameter.VSC.M_g_min = 0\n"
                                  "Parameter.VSC.P_a_rated = 48000\n"
                                  "Parameter.VSC.Omega_g_1To1_5 = 70\n"
                                  "Parameter.VSC.Omega_g_1_5To2 = 90\n"
                                  "Parameter.VSC.Omega_g_2_5To3 = 120\n"
                                  "Parameter.VSC.a_1_5 = 10\n"
                                  "Parameter.VSC.b_1_5 = -700\n"
                                  "Parameter.VSC.a_2_5 = 25\n"
                                  "Parameter.VSC.b_2_5 = -2500\n"
                                  "Parameter.VSC.Omega_g_2To2_5 = 110\n"
                                  "Parameter.Filter.FilterGenSpeed.Omega_g.Enable = 1\n"
                                  "Parameter.Filter.FilterGenSpeed.T63 = 0.25\n";

class CallCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side from overwriting or removing
        // one another's file.
        path_ = std::filesystem::temp_directory_path() / ("discon-call-cycle-" + std::to_string(::getpid()) + ".in");
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before a call reads it.
        std::ofstream(path_) << kWorkedExampleFile;
        buffers_.swap[48] = static_cast<float>(buffers_.message.size());
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // One host call with the given status and measurements; returns what it printed on standard output.
    std::string call(float status, float speed, float pitch)
    {
        buffers_.swap[0] = status;
        buffers_.swap[19] = speed;
        buffers_.swap[3] = pitch;
        ::testing::internal::CaptureStdout();
        controller_.call(buffers_.swap.data(), &buffers_.fail, path_.c_str(), buffers_.outname.data(),
                         buffers_.message.data());
        // Pushes text still held in stdout's buffer into the capture before it is read back.
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    // The tests take the banner as the sign that a call did a set-up. It is searched for anywhere,
    // since the line naming the parameter file comes first.
    static bool printedBanner(const std::string& out)
    {
        return out.find("* Baseline controller for the VORN 5MW reference wind turbine *") != std::string::npos;
    }
    float torque() const { return buffers_.swap[46]; }
    float pitch() const { return buffers_.swap[44]; }

    LoadedController controller_;
    HostBuffers buffers_;
    std::filesystem::path path_;
};

TEST_F(CallCycle, FirstCallSetsUpAndReturnsTheWorkedExampleDemands)
{
    const std::string out = call(0.0F, 100.0F, 0.0F);
    // rfind from position 0 can match only at the start, so 0 means the output begins with this
    // line.
    EXPECT_EQ(out.rfind("Reading parameter file:" + path_.string() + "\n", 0), 0U) << out;
    EXPECT_TRUE(printedBanner(out));
    // A speed of 100 lies between the region limits 90 and 110, where torque is k times speed
    // squared: 0.02 * 100^2 = 200.
    EXPECT_EQ(torque(), 200.0F);
    EXPECT_EQ(pitch(), 0.0F);

    EXPECT_EQ(call(1.0F, 104.0F, 0.0F), "");
    // The stage-4 demand, at the filter state 100 + h k3, narrowed to the nearest float: neither the major
    // evaluation's 200 nor 0.02 * 104^2.
    const double h = 0.0125;
    // Follows the Runge-Kutta stages of the speed filter, whose time constant is 0.25 s. k1 = 16,
    // k2 = 15.6 and k3 = 15.61 put the state at about 100.195 and the torque near 200.78, against
    // 216.32 for the unfiltered 104. The order of the operations matters, because the result is
    // compared for exact equality.
    const double hh = h * 0.5;
    const double k1 = (104.0 - 100.0) * (1.0 / 0.25);
    const double k2 = (104.0 - (hh * k1 + 100.0)) * (1.0 / 0.25);
    const double k3 = (104.0 - (k2 * hh + 100.0)) * (1.0 / 0.25);
    const double stage4 = k3 * h + 100.0;
    const double expected = (stage4 * stage4) * 0.02;
    // Makes sure that narrowing changes the value; otherwise the next check would say nothing
    // about the rounding to float.
    ASSERT_NE(static_cast<double>(static_cast<float>(expected)), expected);
    EXPECT_EQ(torque(), static_cast<float>(expected));
    EXPECT_EQ(pitch(), 0.0F);
}

TEST_F(CallCycle, StatusDecidesSetUp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Values within half of zero set up, while 0.5 and -0.5 already do not. NaN, the infinities
    // and 3e9, which is too large for a 32-bit int, must not pass for zero either.
    const struct {
        float status;
        bool setUp;
    } cases[] = {
        {0.4F, true}, {-0.4F, true}, {0.5F, false}, {-0.5F, false}, {-1.4F, false}, {-1.5F, false},
        {nan, false}, {inf, false},  {-inf, false}, {3e9F, false},  {2.0F, false},
    };
    call(0.0F, 100.0F, 0.0F);
    for (const auto& c : cases) {
        // Pulls the filter state away from 104 first. A state left at 104 by an earlier set-up
        // would give the set-up torque without one, and the two outcomes could not be told apart.
        call(1.0F, 100.0F, 0.0F);
        const std::string out = call(c.status, 104.0F, 0.0F);
        EXPECT_EQ(printedBanner(out), c.setUp) << c.status;
        // A set-up starts the filter at the measured speed: region 2 at exactly 104.
        EXPECT_EQ(torque() == static_cast<float>(0.02 * (104.0 * 104.0)), c.setUp) << c.status;
    }
}

// A clean run through every torque region, with a second set-up and a last call, reports nothing.
TEST_F(CallCycle, RecordsAndBuffersOtherThanTheDemandsStayUntouched)
{
    call(0.0F, 100.0F, 0.05F);
    for (int n = 1; n < 3000; ++n) {
        const float status = n == 1500 ? 0.0F : 1.0F;
        // Speed sweeps from 60 to 149.9, across the region limits at 70, 90, 110 and 120, and
        // pitch from -0.03 to 0.199, on both sides of the fine pitch 0.01.
        call(status, 60.0F + static_cast<float>(n % 900) * 0.1F, static_cast<float>((n % 230) - 30) * 0.001F);
    }
    call(-1.0F, 102.0F, 0.05F);
    for (std::size_t i = 0; i < buffers_.swap.size(); ++i) {
        // Skips what the fixture writes (0, 3, 19 and 48) and the two demands (44 and 46).
        if (i == 0 || i == 3 || i == 19 || i == 48 || i == 44 || i == 46) {
            continue;
        }
        EXPECT_EQ(buffers_.swap[i], HostBuffers::hostRecord(i)) << "record " << i;
    }
    EXPECT_EQ(buffers_.fail, 7);
    for (const char c : buffers_.outname) {
        // ASSERT stops at the first changed character instead of reporting one failure for each.
        ASSERT_EQ(c, HostBuffers::kTextSentinel);
    }
    for (const char c : buffers_.message) {
        ASSERT_EQ(c, HostBuffers::kTextSentinel);
    }
}

TEST_F(CallCycle, LastCallStillWritesDemandsAndLaterCallsGoOn)
{
    call(0.0F, 100.0F, 0.0F);
    // Overwrites the demands of the set-up call; without this, the last call could write nothing
    // and the old 200 and 0 would still pass.
    buffers_.swap[44] = HostBuffers::kSentinel;
    buffers_.swap[46] = HostBuffers::kSentinel;
    call(-1.0F, 100.0F, 0.0F);
    EXPECT_EQ(torque(), 200.0F);
    EXPECT_EQ(pitch(), 0.0F);
    EXPECT_EQ(call(1.0F, 100.0F, 0.0F), "") << "terminate releases nothing; an ordinary call goes on";
    EXPECT_EQ(torque(), 200.0F);
}

TEST_F(CallCycle, LaterStatusZeroRestartsTheModel)
{
    call(0.0F, 100.0F, 0.0F);
    // Fifty steps of 0.0125 s are 0.625 s, or 2.5 filter time constants. The filtered speed passes
    // the rated 120 on the way to about 127.5, so the pitch demand has time to rise.
    for (int n = 0; n < 50; ++n) {
        call(1.0F, 130.0F, 0.0F);
    }
    // Shows that the state has really moved, so the zero pitch after the restart is not just a
    // leftover.
    EXPECT_GT(pitch(), 0.0F);
    const std::string out = call(0.0F, 100.0F, 0.0F);
    EXPECT_TRUE(printedBanner(out));
    EXPECT_EQ(torque(), 200.0F);
    EXPECT_EQ(pitch(), 0.0F) << "the integrator restarts from the measured pitch";
}

TEST_F(CallCycle, ACallBeforeAnySetUpSetsUpFirst)
{
    // Status 1 asks for an ordinary call, yet the demands must equal those of a set-up at the same
    // measurements.
    const std::string out = call(1.0F, 100.0F, 0.0F);
    EXPECT_TRUE(printedBanner(out));
    EXPECT_EQ(torque(), 200.0F);
    EXPECT_EQ(pitch(), 0.0F);
    // The forced set-up happens once: the next ordinary call prints no banner.
    EXPECT_FALSE(printedBanner(call(1.0F, 100.0F, 0.0F)));
}

}  // namespace
