#include "tuning_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace discon::tune {
namespace {

constexpr double kLoopGain = 0.84;

// Design points whose plant gain follows the given function of pitch, each designed for the loop gain kLoopGain.
template <typename Gain>
std::vector<PitchDesignPoint> pointsOf(const std::vector<double>& pitches, Gain gain)
{
    std::vector<PitchDesignPoint> points;
    for (const double pitch : pitches) {
        PitchDesignPoint point;
        point.pitch = pitch;
        point.plantGain = gain(pitch);
        point.designedGain = kLoopGain / point.plantGain;
        points.push_back(point);
    }
    return points;
}

const std::vector<double> pitches{0.05, 0.12, 0.18, 0.23, 0.28, 0.33, 0.38};

TEST(GainFit, ASensitivityGrowingLinearlyWithPitchIsFittedExactly)
{
    // c(theta) = c0 (1 + theta / 0.11): the classic straight line; the schedule cancels it exactly.
    const double target = kLoopGain;
    const std::vector<PitchDesignPoint> points = pointsOf(pitches,
                                                          [](double pitch) { return 40.0 * (1.0 + pitch / 0.11); });
    const GainFit fit = fitPitchGain(points, 0.0);
    EXPECT_NEAR(fit.theta_K, 0.11, 1e-7);
    EXPECT_NEAR(fit.kp, target / 40.0, 1e-9);
    EXPECT_LT(fit.rmsLogError, 1e-8);
    EXPECT_FALSE(fit.atSearchEnd);
    EXPECT_FALSE(fit.boundBinds);
    for (const PitchDesignPoint& point : points) {
        EXPECT_NEAR(fit.kp / (1.0 + point.pitch / fit.theta_K) * point.plantGain, target, 1e-7);
    }
}

TEST(GainFit, TheFitIsLeastSquaresInLogGain)
{
    // A sensitivity that grows faster than linearly: no theta_K is exact; the fit's error must be the least.
    const std::vector<PitchDesignPoint> points = pointsOf(
        pitches, [](double pitch) { return 10.0 * (1.0 + 30.0 * pitch * pitch); });
    const GainFit fit = fitPitchGain(points, 0.0);
    auto error = [&](double kp, double thetaK) {
        double squares = 0.0;
        for (const PitchDesignPoint& point : points) {
            const double miss = std::log(kp / (1.0 + point.pitch / thetaK) / point.designedGain);
            squares += miss * miss;
        }
        return std::sqrt(squares / static_cast<double>(points.size()));
    };
    EXPECT_NEAR(error(fit.kp, fit.theta_K), fit.rmsLogError, 1e-12);
    EXPECT_GT(fit.rmsLogError, 0.01);
    for (const double factor : {0.98, 1.02}) {
        EXPECT_GT(error(fit.kp * factor, fit.theta_K), fit.rmsLogError);
        EXPECT_GT(error(fit.kp, fit.theta_K * factor), fit.rmsLogError);
    }
    EXPECT_FALSE(fit.atSearchEnd);
}

TEST(GainFit, NeverAGainThatIsNotPositiveEvenWhereALineFitWouldGiveOne)
{
    // A sensitivity that falls with pitch: a straight-line fit would give a negative theta_K. The search ends at its
    // upper end (a flat schedule) and says so, with a positive kp.
    const GainFit falling = fitPitchGain(pointsOf(pitches, [](double pitch) { return 50.0 - 60.0 * pitch; }), 0.0);
    EXPECT_TRUE(falling.atSearchEnd);
    EXPECT_EQ(falling.theta_K, 10.0);
    EXPECT_GT(falling.kp, 0.0);
    EXPECT_TRUE(std::isfinite(falling.kp));
}

TEST(GainFit, BelowTheFirstPointTheScheduleRisesAtMostTwofold)
{
    // A sensitivity that grows with the square of pitch wants theta_K ever smaller, and a schedule that rises
    // steeply below the first point (0.05 rad): theta_K stops at theta_1 - 2 theta_min, where the gain at theta_min
    // is exactly twice that at theta_1; only where that bound lies below the search's own end does the fit reach it.
    const std::vector<PitchDesignPoint> points = pointsOf(pitches, [](double pitch) { return 100.0 * pitch * pitch; });
    struct Case {
        double minPitch;
        double thetaK;
        bool boundBinds;
    };
    for (const Case& c :
         {Case{0.0, 0.05, true}, Case{0.01, 0.03, true}, Case{-0.02, 0.09, true}, Case{0.025, 0.001, false}}) {
        const GainFit fit = fitPitchGain(points, c.minPitch);
        EXPECT_NEAR(fit.theta_K, c.thetaK, 1e-15) << c.minPitch;
        EXPECT_EQ(fit.boundBinds, c.boundBinds) << c.minPitch;
        EXPECT_EQ(fit.atSearchEnd, !c.boundBinds) << c.minPitch;
        const double ratio = gainFactor(c.minPitch, fit.theta_K) / gainFactor(pitches.front(), fit.theta_K);
        if (c.boundBinds) {
            EXPECT_NEAR(ratio, 2.0, 1e-12) << c.minPitch;
        } else {
            EXPECT_LT(ratio, 2.0) << c.minPitch;
        }
    }
}

TEST(StraightLine, TheLeastSquaresLine)
{
    // Through a line exactly, far from x = 0 as wind speeds are; and the classic three points off one.
    const StraightLine exact = leastSquaresLine({12.0, 13.0, 17.0, 25.0}, {-5.0, -5.5, -7.5, -11.5});
    EXPECT_NEAR(exact.slope, -0.5, 1e-14);
    EXPECT_NEAR(exact.intercept, 1.0, 1e-12);
    const StraightLine flat = leastSquaresLine({0.0, 1.0, 2.0}, {0.0, 1.0, 0.0});
    EXPECT_NEAR(flat.slope, 0.0, 1e-15);
    EXPECT_NEAR(flat.at(7.0), 1.0 / 3.0, 1e-15);
}

TEST(GainFit, BelowZeroPitchTheScheduleStaysPositive)
{
    // Blades that pitch to -0.05 rad: theta_K must stay above 0.05 so that 1 + theta / theta_K > 0 there.
    const std::vector<PitchDesignPoint> points = pointsOf({-0.03, 0.0, 0.05, 0.1},
                                                          [](double pitch) { return 10.0 * (1.0 + pitch / 0.02); });
    const GainFit fit = fitPitchGain(points, -0.05);
    EXPECT_GT(fit.searchLow, 0.05);
    EXPECT_GE(fit.theta_K, fit.searchLow);
    EXPECT_GT(1.0 - 0.05 / fit.theta_K, 0.0);
}

}  // namespace
}  // namespace discon::tune
