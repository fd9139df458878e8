/*
 * Loads small controller libraries built for testing and flies them against the simulated turbine,
 * checking what passes between host and controller. The loader test needs no simulation; the
 * others pass a loaded library, a wind and run settings to the simulation and look at samples,
 * call counts and failure text. For the recorded runs, the simulation's calls fill a recording
 * inside the library, which the fixture reads back through functions looked up in that same
 * library. The fixture must therefore load and clear the library before a run and keep it open
 * until the checks are done.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "controller_loader.h"
#include "simulation.h"
#include "turbine_physics.h"

namespace discon::sim {
namespace {

// Loaded on the first call and kept until the program ends, so the settings can hold a plain
// pointer to it and the tests share one description.
const Turbine& referenceTurbine()
{
    static const Turbine turbine = turbine::loadTurbine(std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml");
    return turbine;
}

TEST(ControllerLoader, ReportsEachLoadingFaultOnOneLine)
{
    // The process id keeps test processes running at the same time from writing or removing each
    // other's file.
    const std::filesystem::path text = std::filesystem::temp_directory_path() /
                                       ("discon-sim-not-a-library-" + std::to_string(::getpid()) + ".so");
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the loader opens it.
    std::ofstream(text) << "not a shared library\n";
    struct Case {
        std::string path;
        std::string start;
    };
    // The second case stops at the colon because the rest of that message is not pinned here; it
    // only has to stay on the same line.
    const Case cases[] = {
        {"/nonexistent/libcontroller.so",
         "cannot load the controller library /nonexistent/libcontroller.so: no such file"},
        {text.string(), "cannot load the controller library " + text.string() + ": "},
        {SIM_NO_DISCON_MODULE,
         std::string("the controller library ") + SIM_NO_DISCON_MODULE + " exports no DISCON function"},
    };
    for (const Case& c : cases) {
        std::string error;
        LoadedLibrary library = loadController(c.path, error);
        EXPECT_EQ(library.entry, nullptr) << c.path;
        EXPECT_EQ(library.handle, nullptr) << c.path;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(error.rfind(c.start, 0), 0U) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::filesystem::remove(text);

    std::string error;
    LoadedLibrary library = loadController(SIM_RECORDING_CONTROLLER, error);
    EXPECT_NE(library.entry, nullptr) << error;
    unloadController(library);
}

// The recording controller keeps a copy of everything it is handed; the test reads it through the same loaded copy.
class RecordedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        library_ = loadController(SIM_RECORDING_CONTROLLER, error);
        ASSERT_NE(library_.entry, nullptr) << error;
        // RTLD_NOLOAD returns a handle only if the library is already loaded, so the lookups below
        // reach the copy the simulation calls, not a second one with an empty recording. The
        // handle is a reference of its own and needs its own dlclose.
        handle_ = ::dlopen(SIM_RECORDING_CONTROLLER, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle_, nullptr);
        count_ = reinterpret_cast<int (*)()>(::dlsym(handle_, "recordedCallCount"));
        record_ = reinterpret_cast<float (*)(int, int)>(::dlsym(handle_, "recordedRecord"));
        fail_ = reinterpret_cast<int (*)(int)>(::dlsym(handle_, "recordedFail"));
        infile_ = reinterpret_cast<const char* (*)(int)>(::dlsym(handle_, "recordedInfile"));
        outname_ = reinterpret_cast<const char* (*)(int)>(::dlsym(handle_, "recordedOutname"));
        messageClear_ = reinterpret_cast<int (*)(int)>(::dlsym(handle_, "recordedMessageClear"));
        // A library that stays resident between tests keeps its recording; clearing it makes call
        // 0 the first call of the current test.
        reinterpret_cast<void (*)()>(::dlsym(handle_, "clearRecording"))();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when this handle may still be
        // null.
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
        unloadController(library_);
    }

    LoadedLibrary library_;
    void* handle_ = nullptr;
    int (*count_)() = nullptr;
    float (*record_)(int, int) = nullptr;
    int (*fail_)(int) = nullptr;
    const char* (*infile_)(int) = nullptr;
    const char* (*outname_)(int) = nullptr;
    int (*messageClear_)(int) = nullptr;
};

TEST_F(RecordedRun, HostFillsTheRecordsAsACommonHostDoes)
{
    RunSettings settings;
    settings.parameterFile = "/data/turbine/vorn5mw.in";
    settings.outputName = "out/run";
    settings.settle = false;  // the recording controller's fixed demands would hold no steady state
    settings.turbine = &referenceTurbine();
    const WindInput wind{steadyWind(16.0), {}};
    Simulation simulation;
    std::vector<Sample> samples;
    ASSERT_TRUE(runSimulation(simulation, library_, wind, settings, 0.05, 1,
                              [&samples](const Sample& sample) { samples.push_back(sample); }));

    // Four intervals: the first call, four ordinary calls, then the last call.
    ASSERT_EQ(count_(), 6);
    // One sample for each call except the last, which is why samples[call] can be compared with
    // the records of the same call below.
    ASSERT_EQ(samples.size(), 5U);
    const TurbineState start = steadyOperatingPoint(referenceTurbine(), 16.0);
    for (int call = 0; call < 5; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        // Record indices count from zero. The status is 0 on the first call, 1 on ordinary calls
        // and -1 on the last.
        EXPECT_EQ(record_(call, 0), call == 0 ? 0.0F : 1.0F);
        EXPECT_EQ(record_(call, 1), static_cast<float>(call * 0.0125));
        EXPECT_EQ(record_(call, 2), 0.0125F) << "the library refuses a host that states another interval";
        EXPECT_EQ(record_(call, 3), static_cast<float>(samples[call].pitch));
        // The three blades carry one collective pitch, so the records of the second and third
        // repeat that of the first.
        EXPECT_EQ(record_(call, 32), record_(call, 3));
        EXPECT_EQ(record_(call, 33), record_(call, 3));
        EXPECT_EQ(record_(call, 19), static_cast<float>(samples[call].generatorSpeed));
        EXPECT_EQ(record_(call, 20), static_cast<float>(samples[call].rotorSpeed));
        EXPECT_EQ(record_(call, 22), static_cast<float>(samples[call].torque));
        EXPECT_EQ(record_(call, 14), static_cast<float>(samples[call].power));
        // The turbine's figures come from its description.
        EXPECT_EQ(record_(call, 6), 1.570796F);
        EXPECT_EQ(record_(call, 8), 0.1396263F);
        EXPECT_EQ(record_(call, 7), -0.1396263F);
        EXPECT_EQ(record_(call, 12), 5.0e6F);
        // Rated generator speed is rated rotor speed times the gearbox ratio, about 122.91 rad/s.
        // The product is formed in double and narrowed once, since the comparison is exact.
        EXPECT_EQ(record_(call, 17), static_cast<float>(97.0 * 1.267109));
        EXPECT_EQ(record_(call, 94), 1.225F);
        EXPECT_EQ(record_(call, 108), static_cast<float>(97.0 * samples[call].torque));
        EXPECT_EQ(record_(call, 26), 16.0F);
        EXPECT_EQ(record_(call, 27), 0.0F) << "collective pitch: the library refuses a host that asks for more";
        EXPECT_EQ(record_(call, 34), 1.0F);
        EXPECT_EQ(record_(call, 48), 8197.0F);
        // The lengths count the terminating NUL: 24 characters of path give 25, and "out/run"
        // gives 8.
        EXPECT_EQ(record_(call, 49), static_cast<float>(settings.parameterFile.size() + 1));
        EXPECT_EQ(record_(call, 50), static_cast<float>(settings.outputName.size() + 1));
        EXPECT_EQ(record_(call, 60), 3.0F);
        EXPECT_EQ(record_(call, 128), static_cast<float>(kSwapSize));
        EXPECT_EQ(fail_(call), 0);
        EXPECT_STREQ(infile_(call), settings.parameterFile.c_str());
        EXPECT_STREQ(outname_(call), "out/run");
        EXPECT_EQ(messageClear_(call), 1);
    }
    EXPECT_EQ(record_(0, 3), static_cast<float>(start.pitch));
    // No demand exists before the first call, so the previous demand starts as the actual pitch.
    EXPECT_EQ(record_(0, 10), static_cast<float>(start.pitch));
    // The demands come back on the next call as the previous pitch demand; the actuators move towards them at
    // their rate limits (8 deg/s and 15 kN m/s) from the starting state.
    EXPECT_EQ(record_(1, 10), 0.05F);
    // One interval at the rate limit is 0.1 deg, about 0.001745 rad, downwards because the demand
    // of 0.05 lies below the starting pitch. The torque likewise falls by 187.5 N m.
    EXPECT_NEAR(record_(1, 3), start.pitch - 8.0 * std::numbers::pi / 180.0 * 0.0125, 1e-6);
    EXPECT_NEAR(record_(1, 22), start.generatorTorque - 15000.0 * 0.0125, 1e-2);

    // The last call rewrites the status only: every other record is as the previous call left it, demands included.
    EXPECT_EQ(record_(5, 0), -1.0F);
    for (int index = 1; index < static_cast<int>(kSwapSize); ++index) {
        // Indices 44 and 46 are the pitch and torque demands the controller wrote during call 4.
        // The recording of that call holds what was handed in, so they are compared with the
        // demanded values instead.
        const float expected = index == 44 ? 0.05F : index == 46 ? 20000.0F : record_(4, index);
        ASSERT_EQ(record_(5, index), expected) << "record " << index;
    }
}

TEST_F(RecordedRun, AnInterruptedRunStopsBeforeTheNextInterval)
{
    RunSettings settings;
    settings.parameterFile = "vorn5mw.in";
    settings.settle = false;
    settings.turbine = &referenceTurbine();
    int asked = 0;
    // The fourth question is the first answered with true. Asked before each interval after the
    // first call, that lets three more calls through. The counter is captured by reference, so
    // setting it back to 0 rearms the same settings.
    settings.interrupted = [&asked] { return ++asked > 3; };
    const WindInput wind{steadyWind(12.0), {}};
    Simulation simulation;
    int samples = 0;
    EXPECT_FALSE(
        runSimulation(simulation, library_, wind, settings, 10.0, 1, [&samples](const Sample&) { ++samples; }));
    EXPECT_EQ(simulation.failure, "interrupted");
    // The first call and three ordinary ones; no last call, which would be a fifth.
    EXPECT_EQ(count_(), 4);
    EXPECT_EQ(samples, 4);

    // A steady point stops the same way, within its settling windows.
    asked = 0;
    SweepPoint point{};
    std::string failure;
    EXPECT_FALSE(runSteadyPoint(library_, settings, 12.0, point, failure));
    EXPECT_EQ(failure, "interrupted");
}

TEST(ControllerFailure, StopsTheRunWithTheLibrarysMessage)
{
    std::string error;
    LoadedLibrary library = loadController(SIM_FAILING_CONTROLLER, error);
    ASSERT_NE(library.entry, nullptr) << error;
    RunSettings settings;
    settings.parameterFile = "missing.in";
    settings.turbine = &referenceTurbine();
    const WindInput wind{steadyWind(8.0), {}};
    Simulation simulation;
    int samples = 0;
    // Settling is left at its default here, so the failure comes before the run proper and no
    // sample is delivered. The expected text joins the fail value, the time, the phase and the
    // controller's own message.
    EXPECT_FALSE(runSimulation(simulation, library, wind, settings, 10.0, 1, [&samples](const Sample&) { ++samples; }));
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(
        simulation.failure,
        "the controller reported a failure (fail = -1) at t = 0.0000 s of the settling before the run: cannot open the "
        "parameter file missing.in");
    unloadController(library);
}

}  // namespace
}  // namespace discon::sim
