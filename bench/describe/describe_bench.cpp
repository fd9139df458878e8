// discon-describe on the shared OpenFAST deck of the reference turbine, with examples/vorn5mw.yaml's name,
// operation, limits and controller as its base: the default surface alone, and the whole command (reading the
// model, the surface, writing the description and its table). Skipped where the deck is absent.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base_description.h"
#include "describe/reference_base.h"
#include "describe/shared_rotors.h"
#include "describe_command.h"
#include "describe_surface.h"
#include "model_figures.h"
#include "openfast_model.h"

namespace {

namespace fs = std::filesystem;

const std::string kDeck = DISCON_SHARED_DECK_DIR "/vorn5mw.fst";

fs::path scratchFolder()
{
    // The process id keeps runs in separate processes apart. Both benchmarks of one process get
    // the same path, so each removes the folder when it ends and the next one creates it again.
    const fs::path folder = fs::temp_directory_path() / ("discon-describe-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and
    // base.yaml is complete before a benchmark reads it.
    std::ofstream(folder / "base.yaml") << discon::describe::referenceBaseText(DISCON_EXAMPLES_DIR);
    return folder;
}

// The reference turbine's default surface; with the argument 0, untilted (the baseline of the tilt's cost), else in
// the deck's ShftTilt.
void BM_DescribeSurface(benchmark::State& state)
{
    if (!fs::exists(kDeck)) {
        state.SkipWithError(("the shared deck is absent: " + kDeck).c_str());
        return;
    }
    using namespace discon::describe;
    const fs::path folder = scratchFolder();
    const discon::openfast::Model model = discon::openfast::readModel(kDeck);
    const ModelFigures figures = modelFigures(model);
    discon::turbine::BemRotor rotor = bemRotor(model, figures);
    if (state.range(0) == 0) {
        rotor.shaftTilt = 0.0;
    }
    const BaseDescription base = readBaseDescription((folder / "base.yaml").string(), figures, "vorn5mw",
                                                     "vorn5mw-performance.txt");
    for (auto _ : state) {
        benchmark::DoNotOptimize(describeSurface(rotor, base.description, figures.radius.value, SurfaceRequest{}));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_DescribeSurface)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

// bar10's default surface without a base (tip-speed ratios 1 to 18, pitch -5 to 45 deg), its rotor from its AeroDyn
// files; with the argument 0 untilted, else in its ShftTilt.
void BM_DescribeSurfaceBar10(benchmark::State& state)
{
    const std::string folder = DISCON_SHARED_OPENFAST_DIR "/bar10/";
    if (!fs::exists(folder + "BAR_10_AeroDyn15.dat")) {
        state.SkipWithError(("the shared deck is absent: " + folder).c_str());
        return;
    }
    using namespace discon::describe;
    discon::turbine::BemRotor rotor = bar10Rotor(folder);
    if (state.range(0) == 0) {
        rotor.shaftTilt = 0.0;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(describeSurface(rotor, std::nullopt, bar10Radius(rotor), SurfaceRequest{}));
    }
}
BENCHMARK(BM_DescribeSurfaceBar10)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

void BM_DescribeCommand(benchmark::State& state)
{
    if (!fs::exists(kDeck)) {
        state.SkipWithError(("the shared deck is absent: " + kDeck).c_str());
        return;
    }
    const fs::path folder = scratchFolder();
    const std::vector<std::string> arguments = {kDeck, "--base", (folder / "base.yaml").string(), "-o",
                                                (folder / "vorn5mw.yaml").string()};
    for (auto _ : state) {
        // New streams in each pass keep the command's text from piling up over the iterations.
        std::ostringstream out;
        std::ostringstream err;
        benchmark::DoNotOptimize(discon::describe::runDescribeCommand(arguments, out, err));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_DescribeCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
