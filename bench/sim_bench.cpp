// A closed-loop run as discon-sim and the Python package fly it: 60 s of the reference turbine at 14 m/s, without a
// host's interruption check (the command line) and with the Python package's (a count of intervals and, every 16th,
// a read of the clock; the interpreter is asked for its signals only every 10 ms). The two side by side give the
// check's cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "controller_loader.h"
#include "host/quiet_stdout.h"
#include "simulation.h"

namespace {

using namespace discon::sim;

void flyRun(benchmark::State& state, bool checked)
{
    const discon::turbine::Turbine turbine = discon::turbine::loadTurbine(DISCON_EXAMPLES_DIR "/vorn5mw.yaml");
    std::string error;
    LoadedLibrary library = loadController(DISCON_MODULE_PATH, error);
    if (library.entry == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunSettings settings;
    settings.parameterFile = DISCON_EXAMPLES_DIR "/vorn5mw.in";
    settings.outputName = "bench";
    settings.settle = false;
    settings.turbine = &turbine;
    int calls = 0;
    auto last = std::chrono::steady_clock::now();
    bool stop = false;
    if (checked) {
        settings.interrupted = [&] {
            if (++calls % 16 != 0) {
                return false;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= std::chrono::milliseconds(10)) {
                last = now;
                benchmark::DoNotOptimize(stop);
            }
            return stop;
        };
    }
    const WindInput wind{steadyWind(14.0), {}};
    const discon_test::QuietStdout quiet;
    for (auto _ : state) {
        Simulation simulation;
        double sum = 0.0;
        const bool done = runSimulation(simulation, library, wind, settings, 60.0, 4,
                                        [&sum](const Sample& sample) { sum += sample.power; });
        benchmark::DoNotOptimize(sum);
        if (!done) {
            state.SkipWithError(simulation.failure.c_str());
            break;
        }
    }
    unloadController(library);
}

void BM_SimulatedMinute(benchmark::State& state) { flyRun(state, false); }
void BM_SimulatedMinuteInterruptible(benchmark::State& state) { flyRun(state, true); }

BENCHMARK(BM_SimulatedMinute)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SimulatedMinuteInterruptible)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
