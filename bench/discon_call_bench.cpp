/*
 * Times repeated calls of the DISCON entry resolved from a module loaded with dlopen. The set-up
 * call runs first, outside the timed loop, with swap[0] still zero; the timed calls then reuse the
 * same buffers with swap[0] at 1.
 */
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "discon/discon.h"

namespace {

// One ordinary host call through the loaded module, after a set-up call (its banner goes to /dev/null).
void BM_DisconOrdinaryCall(benchmark::State& state)
{
    void* handle = ::dlopen(DISCON_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        state.SkipWithError("cannot load the module");
        return;
    }
    auto entry = reinterpret_cast<DisconFunction>(::dlsym(handle, "DISCON"));
    std::array<float, 160> swap{};
    std::array<char, 256> outname{};
    std::array<char, 8197> message{};
    int fail = 0;
    const char* infile = DISCON_EXAMPLES_DIR "/vorn5mw.in";
    swap[19] = 120.0F;
    swap[3] = 0.05F;
    swap[48] = static_cast<float>(message.size());
    // Empties stdio's buffer first, or text already waiting there would go to /dev/null too.
    std::fflush(stdout);
    const int savedStdout = ::dup(1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    entry(swap.data(), &fail, infile, outname.data(), message.data());
    // Flushed while descriptor 1 still points at /dev/null, or buffered text would appear once the
    // output is restored.
    std::fflush(stdout);
    ::dup2(savedStdout, 1);
    ::close(devNull);
    ::close(savedStdout);
    swap[0] = 1.0F;
    for (auto _ : state) {
        entry(swap.data(), &fail, infile, outname.data(), message.data());
        benchmark::DoNotOptimize(swap[46]);
    }
    ::dlclose(handle);
}
BENCHMARK(BM_DisconOrdinaryCall);

}  // namespace
