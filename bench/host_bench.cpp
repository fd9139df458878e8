// The host's view of the cost: the floor that an ordinary DISCON call (BM_DisconOrdinaryCall) is measured against,
// the first call of a run, set-up included, and the ordinary call with the law's optional keys. The program's summary
// (bench_main.cpp) sets the ordinary call beside its floor from the repetitions of one run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "discon/discon.h"
#include "host/loaded_controller.h"
#include "host/quiet_stdout.h"
#include "parameters/controller_parameters.h"
#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"

namespace {

using discon_test::LoadedController;
using discon_test::QuietStdout;

const char* const kExampleFile = DISCON_EXAMPLES_DIR "/vorn5mw.in";

// The ordinary call and its floor are repeated so that the spread of a loaded machine shows; the program's summary
// sets the two side by side.
constexpr int kRepetitions = 9;

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double maximum(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// Hides a value from the optimiser without forcing it, or anything else, through memory.
inline void opaque(double& value)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    asm volatile("" : "+x"(value));
#else
    benchmark::DoNotOptimize(value);
#endif
}

// The least an ordinary call could cost: the same control law, written out once with the example's parameters in
// locals, evaluated four times for one RK4 step of the same two states, from the same measurements as
// BM_DisconOrdinaryCall; no records, no calls, no swap array. It takes every shortcut the library's step takes and
// no other: the choice between filtered and measured speed is made once, what the four evaluations share (the gain
// factor, the above-fine indicator, the reciprocal of T63) is formed once per call, the pitch branch and the
// derivatives in every evaluation, and the torque only in the last, whose demands are the ones handed over.
template <bool filtered>
void controlLawFloor(benchmark::State& state, const discon::ControllerParameters& p)
{
    const double h = 0.0125;
    const double halvingPitch = std::isfinite(p.theta_K) && p.theta_K > 0.0 ? p.theta_K : 0.10999651376696935;
    double x0 = 120.0;
    double x1 = static_cast<double>(0.05F);
    for (auto _ : state) {
        // The measurements are opaque once per call, as the host's swap array is to the library.
        double omegaM = 120.0;
        double thetaM = static_cast<double>(0.05F);
        opaque(omegaM);
        opaque(thetaM);
        const double aboveFine = thetaM > p.theta_fine ? 1.0 : 0.0;
        const double gain = 1.0 / (thetaM / halvingPitch + 1.0);

        double k[4][2];
        double s0 = x0;
        double s1 = x1;
        double torque = 0.0;
        double pitch = 0.0;
        for (int stage = 0; stage < 4; ++stage) {
            const double omega = filtered ? s0 : omegaM;
            const double proportional = (gain * (omega - p.Omega_g_rated)) * p.kp;
            const double unclamped = s1 + proportional;
            pitch = unclamped > p.theta_max ? p.theta_max : (unclamped < p.theta_min ? p.theta_min : unclamped);
            k[stage][1] = (proportional + (pitch - unclamped)) / p.Ti;
            k[stage][0] = (omegaM - s0) * (1.0 / p.T63);
            if (stage == 3) {
                double region = 0.0;
                if (omega > p.Omega_g_2_5To3) {
                    region = p.Mode == 1.0 ? p.P_a_rated / omega : p.M_g_rated;
                } else if (omega > p.Omega_g_2To2_5) {
                    const double rated = p.Mode == 1.0 ? p.P_a_rated / omega : p.M_g_rated;
                    region = rated * aboveFine + (p.a_2_5 * omega + p.b_2_5) * (1.0 - aboveFine);
                } else if (omega > p.Omega_g_1_5To2) {
                    const double rated = p.Mode == 1.0 ? p.P_a_rated / omega : p.M_g_rated;
                    region = rated * aboveFine + ((omega * omega) * p.k) * (1.0 - aboveFine);
                } else if (omega > p.Omega_g_1To1_5) {
                    region = p.a_1_5 * omega + p.b_1_5;
                }
                torque = region > p.M_g_max ? p.M_g_max : (region < p.M_g_min ? p.M_g_min : region);
            } else {
                const double advance = stage < 2 ? h * 0.5 : h;
                s0 = k[stage][0] * advance + x0;
                s1 = k[stage][1] * advance + x1;
            }
        }
        x0 = (((k[1][0] * 2.0 + k[0][0]) + k[2][0] * 2.0) + k[3][0]) * (h / 6.0) + x0;
        x1 = (((k[1][1] * 2.0 + k[0][1]) + k[2][1] * 2.0) + k[3][1]) * (h / 6.0) + x1;
        benchmark::DoNotOptimize(static_cast<float>(torque));
        benchmark::DoNotOptimize(static_cast<float>(pitch));
    }
}
void BM_ControlLawFloor(benchmark::State& state)
{
    discon::ParameterStore store;
    discon::ControllerParameters p{};
    {
        const QuietStdout quiet;
        discon::readParameterFile(kExampleFile, store, nullptr);
    }
    discon::bindParameters(store, p);
    if (p.Enable > 0.5) {
        controlLawFloor<true>(state, p);
    } else {
        controlLawFloor<false>(state, p);
    }
}
BENCHMARK(BM_ControlLawFloor)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);

struct Host {
    std::array<float, 160> swap{};
    std::array<char, 64> outname{};
    std::array<char, 8197> message{};
    int fail = 0;
    Host()
    {
        swap[19] = 120.0F;
        swap[3] = 0.05F;
        swap[48] = static_cast<float>(message.size());
    }
    void call(const LoadedController& controller)
    {
        controller.call(swap.data(), &fail, kExampleFile, outname.data(), message.data());
    }
};

// The first call of a process: a freshly loaded module (the loading is not timed) reads the example file, binds,
// initialises, prints its banner and makes its first step.
void BM_DisconFirstCall(benchmark::State& state)
{
    const QuietStdout quiet;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const LoadedController controller;
            Host host;
            state.ResumeTiming();
            host.call(controller);
            benchmark::DoNotOptimize(host.swap[46]);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DisconFirstCall)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A later status-0 call in the same process: the same set-up on a store that already holds the file's keys.
void BM_DisconRepeatedSetUp(benchmark::State& state)
{
    const LoadedController controller;
    const QuietStdout quiet;
    Host host;
    for (auto _ : state) {
        host.swap[0] = 0.0F;
        host.call(controller);
        benchmark::DoNotOptimize(host.swap[46]);
    }
}
BENCHMARK(BM_DisconRepeatedSetUp)->Unit(benchmark::kMicrosecond);

// One ordinary host call after the set-up call, the cost measured against the floor above.
void BM_DisconOrdinaryCall(benchmark::State& state)
{
    const LoadedController controller;
    Host host;
    {
        const QuietStdout quiet;
        host.call(controller);
    }
    host.swap[0] = 1.0F;
    for (auto _ : state) {
        host.call(controller);
        benchmark::DoNotOptimize(host.swap[46]);
    }
}
BENCHMARK(BM_DisconOrdinaryCall)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);

// The example file with the law's optional keys added, in a file of its own for the benchmark's lifetime.
class ExtendedExample {
public:
    explicit ExtendedExample(const std::string& lines)
        : path_(std::filesystem::temp_directory_path() /
                ("discon-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".in"))
    {
        std::ifstream example(kExampleFile, std::ios::binary);
        std::ostringstream text;
        text << example.rdbuf() << lines;
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << text.str();
    }
    ~ExtendedExample()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ExtendedExample(const ExtendedExample&) = delete;
    ExtendedExample& operator=(const ExtendedExample&) = delete;
    std::string path() const { return path_.string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// A table of n breakpoints that puts the measured pitch (0.05 rad) in its last interval, so that the search walks
// the whole table: the dearest a table of that size can be.
std::string scheduleLines(int n)
{
    std::string theta = "Parameter.CPC.GS.theta =";
    std::string kp = "Parameter.CPC.GS.kp =";
    std::string ti = "Parameter.CPC.GS.Ti =";
    for (int i = 0; i < n; ++i) {
        theta += " " + std::to_string(0.06 - 0.02 * (n - 1 - i));
        kp += " " + std::to_string(0.02 - 0.0004 * i);
        ti += " " + std::to_string(2.0 + 0.1 * i);
    }
    return theta + "\n" + kp + "\n" + ti + "\n";
}

const std::string kRateLines = "Parameter.VSC.M_g_rate_max = 15000\nParameter.CPC.theta_rate_max = 0.1396263\n";

// An ordinary call with the law's optional keys, measured in the same run as BM_DisconOrdinaryCall, which the
// program's summary sets it beside.
void BM_DisconOrdinaryCallWith(benchmark::State& state, const std::string& lines)
{
    const ExtendedExample file(lines);
    const std::string path = file.path();
    const LoadedController controller;
    Host host;
    const auto call = [&] {
        controller.call(host.swap.data(), &host.fail, path.c_str(), host.outname.data(), host.message.data());
    };
    {
        const QuietStdout quiet;
        call();
    }
    if (host.fail == -1) {
        state.SkipWithError("the set-up refused the file");
        return;
    }
    host.swap[0] = 1.0F;
    for (auto _ : state) {
        call();
        benchmark::DoNotOptimize(host.swap[46]);
    }
}
BENCHMARK_CAPTURE(BM_DisconOrdinaryCallWith, table4, scheduleLines(4))
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);
BENCHMARK_CAPTURE(BM_DisconOrdinaryCallWith, table32, scheduleLines(32))
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);
BENCHMARK_CAPTURE(BM_DisconOrdinaryCallWith, rates, kRateLines)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);
BENCHMARK_CAPTURE(BM_DisconOrdinaryCallWith, table32_rates, scheduleLines(32) + kRateLines)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", minimum)
    ->ComputeStatistics("max", maximum);

}  // namespace
