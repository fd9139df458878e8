/*
 * Fixes which element of the float swap array each tested accessor reads or writes, and how the
 * status record becomes an integer. Both tests fill a plain array and pass its data pointer, so
 * the indices checked here count from zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "interface/swap_array.h"

namespace {

constexpr std::int32_t kMostNegative = std::numeric_limits<std::int32_t>::min();

TEST(SwapArray, StatusRoundsHalfAwayFromZeroAndMapsTheUnrepresentable)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 2147483520 is the largest float below 2147483648, so it is the last positive value that
    // converts. The result for -2147483648 is the same number that marks unrepresentable input.
    const struct {
        float record;
        std::int32_t status;
    } cases[] = {
        {0.0F, 0},
        {0.4F, 0},
        {-0.4F, 0},
        {0.5F, 1},
        {-0.5F, -1},
        {-1.4F, -1},
        {-1.5F, -2},
        {1.0F, 1},
        {2.6F, 3},
        {-8.0F, -8},
        {std::numeric_limits<float>::quiet_NaN(), kMostNegative},
        {inf, kMostNegative},
        {-inf, kMostNegative},
        {3e9F, kMostNegative},
        {-3e9F, kMostNegative},
        {2147483648.0F, kMostNegative},
        {-2147483648.0F, kMostNegative},
        {2147483520.0F, 2147483520},
    };
    std::array<float, 1> swap{};
    for (const auto& c : cases) {
        swap[0] = c.record;
        EXPECT_EQ(discon::getStatus(swap.data()), c.status) << c.record;
    }
}

TEST(SwapArray, AccessorsUseTheirRecordsOnly)
{
    std::array<float, 64> swap{};
    for (std::size_t i = 0; i < swap.size(); ++i) {
        // The quarter is exact in float, so no tolerance is needed, and the whole part names the
        // index: 32.25 for blade 1 comes from element 32.
        swap[i] = static_cast<float>(i) + 0.25F;
    }
    EXPECT_EQ(discon::getGeneratorSpeed(swap.data()), 19.25);
    EXPECT_EQ(discon::getBladePitch(swap.data(), 0), 3.25);
    EXPECT_EQ(discon::getBladePitch(swap.data(), 1), 32.25);
    EXPECT_EQ(discon::getBladePitch(swap.data(), 2), 33.25);
    EXPECT_EQ(discon::getCommunicationInterval(swap.data()), 2.25);
    EXPECT_EQ(discon::getPitchControl(swap.data()), 27.25);
    EXPECT_EQ(discon::getMessageSize(swap.data()), 48.25);
    discon::setPitchDemand(swap.data(), -1.5F);
    discon::setTorqueDemand(swap.data(), 2.5F);
    EXPECT_EQ(swap[44], -1.5F);
    EXPECT_EQ(swap[46], 2.5F);
    // A setter that was off by one would overwrite these neighbours.
    EXPECT_EQ(swap[45], 45.25F);
    EXPECT_EQ(swap[47], 47.25F);
}

}  // namespace
