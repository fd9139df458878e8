// discon-describe on the shared OpenFAST deck of the reference turbine, with examples/vorn5mw.yaml's name,
// operation, limits and controller as its base: the default surface alone, and the whole command (reading the
// model, the surface, writing the description and its table). Skipped where the deck is absent.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base_description.h"
#include "describe/reference_base.h"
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

void BM_DescribeSurface(benchmark::State& state)
{
    // Tested before the scratch folder is made, so a skipped run leaves nothing behind.
    // SkipWithError does not leave the function, hence the return.
    if (!fs::exists(kDeck)) {
        state.SkipWithError(("the shared deck is absent: " + kDeck).c_str());
        return;
    }
    using namespace discon::describe;
    const fs::path folder = scratchFolder();
    const discon::openfast::Model model = discon::openfast::readModel(kDeck);
    const ModelFigures figures = modelFigures(model);
    const discon::turbine::BemRotor rotor = bemRotor(model, figures);
    const BaseDescription base = readBaseDescription((folder / "base.yaml").string(), figures, "vorn5mw",
                                                     "vorn5mw-performance.txt");
    // Model, figures, rotor and base are prepared once above, so the time is that of the surface
    // alone.
    for (auto _ : state) {
        benchmark::DoNotOptimize(describeSurface(rotor, base.description, figures.radius.value, SurfaceRequest{}));
    }
    fs::remove_all(folder);
}
// The count is fixed at three, so the library does not search for an iteration count of its own.
BENCHMARK(BM_DescribeSurface)->Unit(benchmark::kMillisecond)->Iterations(3);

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
