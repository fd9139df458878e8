// The rotor's blade-element momentum surface at the size of the reference rotor's default table: 19 nodes, 8 airfoils
// of 136 angles, tip-speed ratios 1 to 25 by 0.25 and pitch -5 to 45 deg by 0.5 (9797 points).
#include <benchmark/benchmark.h>

#include "rotor_bem.h"
#include "turbine/bem_rotors.h"

namespace {

using namespace discon::turbine;

void BM_BemSurface(benchmark::State& state)
{
    const BemRotor rotor = test::referenceSizedRotor();
    BemGrid grid;
    grid.tipSpeedRatios = test::steps(1.0, 0.25, 97);
    grid.pitchDegrees = test::steps(-5.0, 0.5, 101);
    for (auto _ : state) {
        BemSurface surface = computeBemSurface(rotor, grid);
        benchmark::DoNotOptimize(surface);
    }
    state.counters["points"] = static_cast<double>(grid.tipSpeedRatios.size() * grid.pitchDegrees.size());
}
BENCHMARK(BM_BemSurface)->Unit(benchmark::kMillisecond);

}  // namespace
