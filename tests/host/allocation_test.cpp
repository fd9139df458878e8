#include <gtest/gtest.h>

#include <string>

#include "host/allocation_counter.h"
#include "host/loaded_controller.h"
#include "host/quiet_stdout.h"

namespace {

using discon_test::HostBuffers;
using discon_test::LoadedController;

// Measurements that walk through every torque region and take the pitch above and below fine pitch, so that every
// branch of the control law runs while the allocations are counted.
void setMeasurements(HostBuffers& host, int call)
{
    host.swap[19] = 60.0F + static_cast<float>(call % 1500) * 0.05F;
    host.swap[3] = static_cast<float>((call % 700) - 100) * 0.0003F;
}

TEST(SteadyStateCalls, OneMillionOrdinaryCallsAllocateNothing)
{
    if (!discon_test::allocationCountingAvailable()) {
        GTEST_SKIP() << "allocation counting needs the process's own malloc (not available under AddressSanitizer)";
    }
    LoadedController controller;
    HostBuffers host;
    const std::string parameters = DISCON_EXAMPLES_DIR "/vorn5mw.in";

    host.swap[0] = 0.0F;
    setMeasurements(host, 0);
    discon_test::AllocationTally setUp;
    {
        discon_test::QuietStdout quiet;
        discon_test::startCountingAllocations();
        controller.call(host.swap.data(), &host.fail, parameters.c_str(), host.outname.data(), host.message.data());
        setUp = discon_test::stopCountingAllocations();
    }
    // Reading the parameter file allocates: if the counter saw nothing, it is not hooked into the module.
    ASSERT_GT(setUp.allocations, 0U) << "the counter does not see the module's allocations";

    constexpr int kCalls = 1'000'000;
    host.swap[0] = 1.0F;
    discon_test::startCountingAllocations();
    for (int call = 1; call <= kCalls; ++call) {
        setMeasurements(host, call);
        controller.call(host.swap.data(), &host.fail, parameters.c_str(), host.outname.data(), host.message.data());
    }
    const discon_test::AllocationTally steady = discon_test::stopCountingAllocations();
    EXPECT_EQ(steady.allocations, 0U);
    EXPECT_EQ(steady.peakBytes, 0U);
}

}  // namespace
