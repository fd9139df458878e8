/*
 * Measures the cost of logging one row against a plain copy of the same bytes, with 1 and 100
 * columns. Both benchmarks allocate before the timed loop and report bytes processed, so their
 * throughputs compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "logging/log_types.h"
#include "logging/log_variable.h"
#include "logging/non_finite.h"
#include "logging/recording.h"

namespace {

constexpr std::int32_t kRows = 1024;

// One sample per iteration into a 1024-row wrapping log of 64-bit floats with range(0) columns.
void BM_LogRow(benchmark::State& state)
{
    discon::initNonFinite();
    const auto cols = static_cast<std::int32_t>(state.range(0));
    discon::LogContext context{};
    discon::LogSetup setup{};
    setup.context = &context;
    const char* errorStatus = nullptr;
    const std::int32_t dims[] = {cols};
    discon::LogVariable* log = discon::createLogVariable(&setup, 0.0, -1.0, 0.0125, &errorStatus, "bench",
                                                         discon::kLogDouble, nullptr, 0, 0, cols, 1, dims, 0, nullptr,
                                                         nullptr, kRows, 1, 0.0125, false);
    if (log == nullptr) {
        state.SkipWithError("cannot create the log");
        return;
    }
    std::vector<double> sample(static_cast<std::size_t>(cols), 1.5);
    for (auto _ : state) {
        // The same sample is logged each time; creating and freeing the log stay outside the loop.
        discon::logRow(log, sample.data(), false);
        benchmark::ClobberMemory();
    }
    // With 100 columns each iteration counts 100 * 8 = 800 bytes, the same figure as the
    // baseline's.
    state.SetBytesProcessed(state.iterations() * cols * static_cast<std::int64_t>(sizeof(double)));
    discon::freeLogVariables(log);
}
BENCHMARK(BM_LogRow)->Arg(1)->Arg(100);

// The same bytes copied in a plain loop into a buffer of the same shape, wrapping after 1024 rows.
void BM_CopyRowBaseline(benchmark::State& state)
{
    const auto cols = static_cast<std::size_t>(state.range(0));
    std::vector<double> buffer(kRows * cols);
    std::vector<double> sample(cols, 1.5);
    std::size_t row = 0;
    for (auto _ : state) {
        // Tested before the write, so the row index used is 0 to 1023: after row 1023 the counter
        // is 1024 and the next pass starts again at 0.
        if (row == kRows) {
            row = 0;
        }
        double* destination = buffer.data() + row * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            destination[c] = sample[c];
        }
        ++row;
        // Makes the compiler treat the buffer as read here, so the copies cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(cols * sizeof(double)));
}
BENCHMARK(BM_CopyRowBaseline)->Arg(1)->Arg(100);

}  // namespace
