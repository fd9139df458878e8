// The law's optional keys through DISCON as a host calls it: the pitch-gain table, the torque-rate limit and the
// pitch-rate limit. Expected demands are formed here from the file's figures, independently of the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/loaded_controller.h"
#include "host/quiet_stdout.h"
#include "host/reference_file.h"

namespace {

using discon_test::HostBuffers;
using discon_test::LoadedController;
using discon_test::ReferenceFiles;

using namespace discon_test::swap_records;
constexpr double kRatedSpeed = 122.9096;
constexpr double kRegionTwoGain = 2.332287;

const std::string kMeasuredSpeed = "Parameter.Filter.FilterGenSpeed.Omega_g.Enable";

// Breakpoints that a 32-bit measurement holds exactly, so that a host can measure a pitch on a breakpoint.
struct Table {
    std::vector<double> theta{0.0625, 0.125, 0.25};
    std::vector<double> kp{0.02, 0.012, 0.005};
    std::vector<double> Ti{1.5, 3.0, 6.0};

    static std::string list(const std::vector<double>& values)
    {
        std::string text;
        for (const double value : values) {
            text += (text.empty() ? "" : " ") + std::to_string(value);
        }
        return text;
    }
    ReferenceFiles::Edits lines() const
    {
        return {{"", "Parameter.CPC.GS.theta = " + list(theta)},
                {"", "Parameter.CPC.GS.kp = " + list(kp)},
                {"", "Parameter.CPC.GS.Ti = " + list(Ti)}};
    }
    // The gains at a pitch, by the table's rule: linear between breakpoints, held beyond the ends.
    void gains(double pitch, double& kpAt, double& tiAt) const
    {
        if (pitch <= theta.front()) {
            kpAt = kp.front();
            tiAt = Ti.front();
            return;
        }
        if (pitch >= theta.back()) {
            kpAt = kp.back();
            tiAt = Ti.back();
            return;
        }
        std::size_t upper = 1;
        while (pitch > theta[upper]) {
            ++upper;
        }
        const double w = (pitch - theta[upper - 1]) / (theta[upper] - theta[upper - 1]);
        kpAt = kp[upper - 1] * (1.0 - w) + kp[upper] * w;
        tiAt = Ti[upper - 1] * (1.0 - w) + Ti[upper] * w;
    }
};

ReferenceFiles::Edits joined(ReferenceFiles::Edits a, const ReferenceFiles::Edits& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LawExtensions : public ::testing::Test {
protected:
    LawExtensions() { host_.swap[kMessageSize] = static_cast<float>(host_.message.size()); }

    void call(float status, double speed, double pitch)
    {
        host_.swap[kStatus] = status;
        host_.swap[kSpeed] = static_cast<float>(speed);
        host_.swap[kPitch] = static_cast<float>(pitch);
        const discon_test::QuietStdout quiet;
        controller_->call(host_.swap.data(), &host_.fail, file_.c_str(), host_.outname.data(), host_.message.data());
    }
    // A freshly loaded module: a later reading into the same store would keep the keys that the new file lacks.
    void setUp(const ReferenceFiles::Edits& edits, double speed, double pitch)
    {
        file_ = files_.write(edits);
        controller_.emplace();
        call(0.0F, speed, pitch);
    }
    float torque() const { return host_.swap[kTorqueDemand]; }
    float pitch() const { return host_.swap[kPitchDemand]; }
    bool reportedNothing() const { return host_.fail == 7 && host_.message[0] == HostBuffers::kTextSentinel; }

    ReferenceFiles files_;
    std::string file_;
    std::optional<LoadedController> controller_;
    HostBuffers host_;
};

// The first call at a steady speed, from the measured pitch: the integrator moves by h P / Ti in every stage, and the
// demand is that of the fourth stage, x1 + P.
double firstPitchDemand(double measuredPitch, double proportional, double ti)
{
    return ((proportional / ti) * kStep + measuredPitch) + proportional;
}

TEST_F(LawExtensions, TableGainsAreInterpolatedInTheMeasuredPitchAndHeldBeyondTheEnds)
{
    const Table table;
    const double speed = 125.0;
    const struct {
        const char* name;
        double pitch;
    } cases[] = {
        {"below the first breakpoint", 0.0}, {"on the first breakpoint", 0.0625}, {"between the first two", 0.1},
        {"on the middle breakpoint", 0.125}, {"between the last two", 0.2},       {"on the last breakpoint", 0.25},
        {"beyond the last breakpoint", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double measured = static_cast<double>(static_cast<float>(c.pitch));
        setUp(table.lines(), speed, measured);
        EXPECT_TRUE(reportedNothing());
        double kp = 0.0;
        double ti = 0.0;
        table.gains(measured, kp, ti);
        const double proportional = (1.0 * (speed - kRatedSpeed)) * kp;
        EXPECT_EQ(pitch(), static_cast<float>(firstPitchDemand(measured, proportional, ti)));
    }
}

// The integral time of the table, interpolated, sets the integrator's rate: at a steady speed error and pitch the
// demand climbs by h P / Ti a call.
TEST_F(LawExtensions, TableIntegralTimeSetsTheIntegratorRate)
{
    const Table table;
    const double speed = 124.0;
    const double measured = static_cast<double>(0.2F);
    setUp(joined(table.lines(), {{kMeasuredSpeed, kMeasuredSpeed + " = 0"}}), speed, measured);
    const float first = pitch();
    constexpr int kCalls = 400;
    for (int n = 0; n < kCalls; ++n) {
        call(1.0F, speed, measured);
    }
    double kp = 0.0;
    double ti = 0.0;
    table.gains(measured, kp, ti);
    const double rate = (speed - kRatedSpeed) * kp / ti;
    EXPECT_NEAR(pitch() - first, rate * kCalls * kStep, 1e-6);
    EXPECT_GT(std::abs(rate * kCalls * kStep - (speed - kRatedSpeed) * kp / table.Ti[1] * kCalls * kStep), 1e-3)
        << "the test tells the interpolated integral time from a breakpoint's";
}

// Held at theta_max, the anti-windup feedback draws the integrator to the limit with the interpolated integral time:
// x1 = theta_max - (theta_max - x1(0)) exp(-t / Ti). At the set point the demand is the integrator, so it leaves the
// limit at once instead of waiting for a wound-up integrator to run down.
TEST_F(LawExtensions, TableAntiWindupUsesTheInterpolatedIntegralTime)
{
    const Table table;
    const double measured = static_cast<double>(0.2F);
    const double limit = 0.3;
    setUp(joined(table.lines(), {{kMeasuredSpeed, kMeasuredSpeed + " = 0"},
                                 {"Parameter.CPC.theta_max", "Parameter.CPC.theta_max = 0.3"}}),
          140.0, measured);
    constexpr int kCalls = 240;
    for (int n = 1; n < kCalls; ++n) {
        call(1.0F, 140.0, measured);
        ASSERT_EQ(pitch(), static_cast<float>(limit)) << "call " << n;
    }
    double kp = 0.0;
    double ti = 0.0;
    table.gains(measured, kp, ti);
    const double integrator = limit - (limit - measured) * std::exp(-kCalls * kStep / ti);

    const float ratedSpeed = static_cast<float>(kRatedSpeed);
    call(1.0F, ratedSpeed, measured);
    const double error = static_cast<double>(ratedSpeed) - kRatedSpeed;
    EXPECT_NEAR(pitch(), integrator + error * kp, 2e-6);
    EXPECT_LT(pitch(), static_cast<float>(limit) - 0.005F);
}

// A table that cannot be used fails the set-up with the key and what is wrong; the controller then runs on the law
// without a table, as if the file gave none. Rate limits that are not finite are out of range; one not above 0 is no
// limit, and a table of the largest size or of one breakpoint is used.
TEST_F(LawExtensions, UnusableTablesAndRatesAreRefusedAtSetUp)
{
    const std::string theta = "Parameter.CPC.GS.theta = ";
    const std::string kp = "Parameter.CPC.GS.kp = ";
    const std::string ti = "Parameter.CPC.GS.Ti = ";
    std::string many;
    std::string manyGains;
    for (int i = 0; i < 33; ++i) {
        many += std::to_string(0.01 * i) + " ";
        manyGains += "0.01 ";
    }
    const std::string refused = "Gain schedule refused in @: ";
    struct Case {
        const char* name;
        ReferenceFiles::Edits lines;
        std::string message;  // "@" is the path; empty: a clean set-up
        bool tableUsed;
    };
    const Case cases[] = {
        {"lengths differ",
         {{"", theta + "0.1 0.2 0.3"}, {"", kp + "0.02 0.01"}, {"", ti + "2 3 4 5"}},
         refused + "Parameter.CPC.GS.kp has 2 values (Parameter.CPC.GS.theta has 3), "
                   "Parameter.CPC.GS.Ti has 4 values (Parameter.CPC.GS.theta has 3)",
         false},
        {"breakpoints equal",
         {{"", theta + "0.1 0.2 0.2"}, {"", kp + "0.02 0.01 0.005"}, {"", ti + "2 3 4"}},
         refused + "Parameter.CPC.GS.theta value 3 = 0.2 (not above value 2 = 0.2: breakpoints must rise strictly)",
         false},
        {"breakpoints falling",
         {{"", theta + "[0.3 0.2 0.1]"}, {"", kp + "[0.02 0.01 0.005]"}, {"", ti + "[2 3 4]"}},
         refused + "Parameter.CPC.GS.theta value 2 = 0.2 (not above value 1 = 0.3: breakpoints must rise strictly)",
         false},
        {"a gain zero, an integral time negative",
         {{"", theta + "0.1 0.2"}, {"", kp + "0.02 0"}, {"", ti + "-2 3"}},
         refused + "Parameter.CPC.GS.kp value 2 = 0 (must be positive), Parameter.CPC.GS.Ti value 1 = -2 (must be "
                   "positive)",
         false},
        {"values not finite",
         {{"", theta + "0.1 1e400"}, {"", kp + "0.02 0.01"}, {"", ti + "2 -1e999"}},
         refused + "Parameter.CPC.GS.theta value 2 = inf (not finite), Parameter.CPC.GS.Ti value 2 = -inf (not "
                   "finite)",
         false},
        {"not numbers",
         {{"", theta + "0.1, 0.2"}, {"", kp + "0.02 abc"}, {"", ti + "2 3"}},
         refused + "Parameter.CPC.GS.theta value 1 = \"0.1,\" (not a number), "
                   "Parameter.CPC.GS.kp value 2 = \"abc\" (not a number)",
         false},
        {"more than 32 breakpoints",
         {{"", theta + many}, {"", kp + manyGains}, {"", ti + manyGains}},
         refused + "Parameter.CPC.GS.theta has 33 breakpoints (at most 32)",
         false},
        {"only the breakpoints",
         {{"", theta + "0.1 0.2"}},
         refused + "Parameter.CPC.GS.kp missing or empty (the table needs Parameter.CPC.GS.theta, "
                   "Parameter.CPC.GS.kp and Parameter.CPC.GS.Ti), Parameter.CPC.GS.Ti missing or empty (the table "
                   "needs Parameter.CPC.GS.theta, Parameter.CPC.GS.kp and Parameter.CPC.GS.Ti)",
         false},
        {"integral times empty",
         {{"", theta + "0.1 0.2"}, {"", kp + "0.02 0.01"}, {"", ti + "  "}},
         refused + "Parameter.CPC.GS.Ti missing or empty (the table needs Parameter.CPC.GS.theta, "
                   "Parameter.CPC.GS.kp and Parameter.CPC.GS.Ti)",
         false},
        {"rates not finite",
         {{"", "Parameter.VSC.M_g_rate_max = 1e400"}, {"", "Parameter.CPC.theta_rate_max = -1e400"}},
         "Parameters out of range in @: Parameter.VSC.M_g_rate_max = inf (not finite), "
         "Parameter.CPC.theta_rate_max = -inf (not finite)",
         false},
        {"rates not above 0",
         {{"", "Parameter.VSC.M_g_rate_max = 0"}, {"", "Parameter.CPC.theta_rate_max = -2"}},
         "",
         false},
        {"one breakpoint", {{"", theta + "0.1"}, {"", kp + "0.012"}, {"", ti + "3"}}, "", true},
        {"32 breakpoints",
         {{"", theta + many.substr(0, many.rfind(' ', many.size() - 2))},
          {"", kp + manyGains.substr(5)},
          {"", ti + manyGains.substr(5)}},
         "",
         true},
    };
    const double speed = 125.0;
    const double measured = static_cast<double>(0.1F);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedController controller;
        HostBuffers host;
        host.swap[kMessageSize] = static_cast<float>(host.message.size());
        host.swap[kStatus] = 0.0F;
        host.swap[kSpeed] = static_cast<float>(speed);
        host.swap[kPitch] = static_cast<float>(measured);
        const std::string file = files_.write(c.lines);
        {
            const discon_test::QuietStdout quiet;
            controller.call(host.swap.data(), &host.fail, file.c_str(), host.outname.data(), host.message.data());
        }
        std::string expected = c.message;
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at)) {
            expected.replace(at, 1, file);
        }
        if (expected.empty()) {
            EXPECT_EQ(host.fail, 7);
            EXPECT_EQ(host.message[0], HostBuffers::kTextSentinel);
        } else {
            EXPECT_EQ(host.fail, -1);
            EXPECT_EQ(std::string(host.message.data()), expected);
        }
        const double gain = 1.0 / (measured / 0.10999651376696935 + 1.0);
        const double withoutTable = firstPitchDemand(measured, (gain * (speed - kRatedSpeed)) * 0.01882681, 2.333333);
        if (c.tableUsed) {
            EXPECT_NE(host.swap[kPitchDemand], static_cast<float>(withoutTable));
        } else {
            EXPECT_EQ(host.swap[kPitchDemand], static_cast<float>(withoutTable)) << "the law without a table";
        }
    }
}

// The demands of a run over every torque region and both sides of fine pitch, with and without keys.
std::vector<float> demandsOfARun(const std::string& file)
{
    LoadedController controller;
    HostBuffers host;
    std::vector<float> demands;
    const discon_test::QuietStdout quiet;
    for (int n = 0; n < 3000; ++n) {
        host.swap[kStatus] = n == 0 ? 0.0F : 1.0F;
        host.swap[kSpeed] = 60.0F + static_cast<float>(n % 1500) * 0.05F;
        host.swap[kPitch] = static_cast<float>((n % 700) - 100) * 0.0003F;
        controller.call(host.swap.data(), &host.fail, file.c_str(), host.outname.data(), host.message.data());
        demands.push_back(host.swap[kTorqueDemand]);
        demands.push_back(host.swap[kPitchDemand]);
    }
    return demands;
}

TEST_F(LawExtensions, RateLimitsNotAboveZeroLeaveTheLawAsWithoutThem)
{
    const std::vector<float> without = demandsOfARun(files_.write({}));
    for (const char* value : {"0", "-1", "-0.5", "nan"}) {
        SCOPED_TRACE(value);
        const std::string file = files_.write({{"", std::string("Parameter.VSC.M_g_rate_max = ") + value},
                                               {"", std::string("Parameter.CPC.theta_rate_max = ") + value}});
        EXPECT_EQ(demandsOfARun(file), without);
    }
}

// The torque demand's moves, with the limit and without; the law's own torque is k w^2 in region 2 and the
// region-1.5 line below it, on the measured speed.
TEST_F(LawExtensions, TorqueRateLimitBoundsEachCallsMoveBothWays)
{
    const double rate = 15000.0;  // N m/s: 187.5 N m a call
    const double move = rate * kStep;
    const ReferenceFiles::Edits measuredSpeed = {{kMeasuredSpeed, kMeasuredSpeed + " = 0"}};
    setUp(joined(measuredSpeed, {{"", "Parameter.VSC.M_g_rate_max = 15000"}}), 100.0, 0.0);
    EXPECT_TRUE(reportedNothing());
    double expected = (100.0 * 100.0) * kRegionTwoGain;
    EXPECT_EQ(torque(), static_cast<float>(expected)) << "the first call after set-up is not limited";

    const double up = (110.0 * 110.0) * kRegionTwoGain;
    int limitedUp = 0;
    while (expected + move < up) {
        call(1.0F, 110.0, 0.0);
        expected += move;
        ASSERT_EQ(torque(), static_cast<float>(expected)) << "call " << limitedUp;
        ++limitedUp;
    }
    call(1.0F, 110.0, 0.0);
    EXPECT_EQ(torque(), static_cast<float>(up)) << "the law's own torque once within reach";
    EXPECT_EQ(limitedUp, 26);

    expected = up;
    const double down = 921.8302 * 90.0 + -64677.67;
    int limitedDown = 0;
    while (expected - move > down) {
        call(1.0F, 90.0, 0.0);
        expected -= move;
        ASSERT_EQ(torque(), static_cast<float>(expected)) << "call " << limitedDown;
        ++limitedDown;
    }
    call(1.0F, 90.0, 0.0);
    EXPECT_EQ(torque(), static_cast<float>(down));
    EXPECT_EQ(limitedDown, 52);

    // A new set-up starts afresh: its first demand is the law's, however far from the last one.
    call(0.0F, 110.0, 0.0);
    EXPECT_EQ(torque(), static_cast<float>(up));

    // Without the key the same steps go through at once.
    setUp(measuredSpeed, 100.0, 0.0);
    call(1.0F, 110.0, 0.0);
    EXPECT_EQ(torque(), static_cast<float>(up));
    call(1.0F, 90.0, 0.0);
    EXPECT_EQ(torque(), static_cast<float>(down));
}

// The limit acts on the demand that the host receives: the filter and the pitch integrator run as without it, so the
// pitch demands are the same and the torque demand is the law's again once it has caught up. Crossing fine pitch
// switches region 2 to the rated torque in one call without the limit.
TEST_F(LawExtensions, TorqueRateLimitLeavesTheModelStatesAlone)
{
    const std::string limited = files_.write({{"", "Parameter.VSC.M_g_rate_max = 15000"}});
    const std::string free = files_.write({});
    LoadedController controller;
    LoadedController other;
    HostBuffers freeHost;
    const discon_test::QuietStdout quiet;
    float largestLimitedMove = 0.0F;
    float largestFreeMove = 0.0F;
    float lastLimited = 0.0F;
    float lastFree = 0.0F;
    for (int n = 0; n < 1200; ++n) {
        const float status = n == 0 ? 0.0F : 1.0F;
        const double speed = 118.0 + 0.004 * n;
        const double pitch = n < 400 ? 0.0 : 0.03;
        host_.swap[kStatus] = status;
        host_.swap[kSpeed] = static_cast<float>(speed);
        host_.swap[kPitch] = static_cast<float>(pitch);
        controller.call(host_.swap.data(), &host_.fail, limited.c_str(), host_.outname.data(), host_.message.data());
        freeHost.swap[kStatus] = status;
        freeHost.swap[kSpeed] = static_cast<float>(speed);
        freeHost.swap[kPitch] = static_cast<float>(pitch);
        other.call(freeHost.swap.data(), &freeHost.fail, free.c_str(), freeHost.outname.data(),
                   freeHost.message.data());
        ASSERT_EQ(host_.swap[kPitchDemand], freeHost.swap[kPitchDemand]) << "call " << n;
        if (n > 0) {
            largestLimitedMove = std::max(largestLimitedMove, std::abs(host_.swap[kTorqueDemand] - lastLimited));
            largestFreeMove = std::max(largestFreeMove, std::abs(freeHost.swap[kTorqueDemand] - lastFree));
        }
        lastLimited = host_.swap[kTorqueDemand];
        lastFree = freeHost.swap[kTorqueDemand];
    }
    EXPECT_GT(largestFreeMove, 1000.0F) << "the free run steps at fine pitch";
    EXPECT_LE(largestLimitedMove, 187.5F + 0.01F) << "up to the rounding of the 32-bit record";
    EXPECT_EQ(lastLimited, lastFree) << "caught up: the law's own torque";
}

// The pitch demand's moves with a limit of 2 deg/s: each call by at most rate x interval, in both directions, from
// a measured pitch that follows the demand as an ideal actuator would.
TEST_F(LawExtensions, PitchRateLimitBoundsEachCallsMoveBothWays)
{
    const double rate = 0.034906585;  // rad/s
    const double move = rate * kStep;
    const ReferenceFiles::Edits edits = {{kMeasuredSpeed, kMeasuredSpeed + " = 0"},
                                         {"", "Parameter.CPC.theta_rate_max = 0.034906585"}};
    setUp(edits, kRatedSpeed, 0.1);
    EXPECT_TRUE(reportedNothing());
    double previous = pitch();
    int fullMoves = 0;
    for (int n = 0; n < 200; ++n) {
        call(1.0F, 150.0, previous);
        const double step = pitch() - previous;
        EXPECT_LE(step, move + 1e-7) << "call " << n;
        fullMoves += std::abs(step - move) < 1e-7 ? 1 : 0;
        previous = pitch();
    }
    EXPECT_EQ(fullMoves, 200) << "the error asks for far more: every call moves by the whole bound";
    for (int n = 0; n < 200; ++n) {
        call(1.0F, 95.0, previous);
        const double step = pitch() - previous;
        EXPECT_GE(step, -move - 1e-7) << "call " << n;
        fullMoves += std::abs(step + move) < 1e-7 ? 1 : 0;
        previous = pitch();
    }
    EXPECT_EQ(fullMoves, 400);

    // The first call after a set-up is not limited: it starts from its own measured pitch.
    call(0.0F, 150.0, 0.6);
    EXPECT_GT(pitch(), 0.6F + 0.01F);

    // Without the key the same speed step moves the demand by the proportional term at once.
    setUp({{kMeasuredSpeed, kMeasuredSpeed + " = 0"}}, kRatedSpeed, 0.1);
    const float before = pitch();
    call(1.0F, 135.0, before);
    EXPECT_GT(pitch() - before, 0.05F);
}

// During a long rate-limited move the integrator follows the limited demand instead of winding up, so when the speed
// error vanishes the demand does not go on past where the move stopped. The same file without anti-windup against
// the rate bound would keep rising towards a wound-up integrator.
TEST_F(LawExtensions, PitchRateLimitDoesNotWindTheIntegratorUp)
{
    const double rate = 0.034906585;
    const double ti = 2.333333;
    const ReferenceFiles::Edits edits = {{kMeasuredSpeed, kMeasuredSpeed + " = 0"},
                                         {"", "Parameter.CPC.theta_rate_max = 0.034906585"}};
    setUp(edits, kRatedSpeed, 0.05);
    double previous = pitch();
    for (int n = 0; n < 800; ++n) {  // 10 s against a large error: 0.35 rad of move, limited all the way
        call(1.0F, 160.0, previous);
        previous = pitch();
    }
    ASSERT_NEAR(previous, 0.05 + 800 * rate * kStep, 1e-3) << "the move was rate-limited throughout";
    const double moveEnd = previous;

    double highest = previous;
    double settled = previous;
    for (int n = 0; n < 800; ++n) {
        settled = previous;
        call(1.0F, static_cast<float>(kRatedSpeed), previous);
        highest = std::max(highest, static_cast<double>(pitch()));
        previous = pitch();
    }
    EXPECT_LE(highest, moveEnd + 1e-6) << "no overshoot past the end of the move";
    // The integrator trailed the ramp by about rate x Ti: at the set point the demand settles within that of the end.
    EXPECT_GE(previous, moveEnd - rate * ti - 1e-3);
    EXPECT_NEAR(previous, settled, 1e-6) << "settled";
}

}  // namespace
