// A long campaign in one process, as a host that runs simulation after simulation: RUNS set-ups (status 0), each
// followed by ordinary calls and a last call, CALLS calls per run. It reports how far the resident set and the live
// heap moved between the end of the warm-up runs and the end, and fails when the heap grew at all or the resident set
// by more than 256 KiB. Under AddressSanitizer the same run ends with LeakSanitizer's check instead.
//   discon_soak [MODULE [PARAMETER_FILE [RUNS [CALLS]]]]   (default: 1000 runs of 10000 calls)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "discon/discon.h"
#include "host/allocation_counter.h"

namespace {

// VmRSS from /proc/self/status, in KiB.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            std::string_view digits(line);
            digits.remove_prefix(std::min(digits.find_first_of("0123456789"), digits.size()));
            long kib = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), kib);
            return kib;
        }
    }
    return -1;
}

long argumentOr(int argc, char** argv, int index, long fallback)
{
    if (argc <= index) {
        return fallback;
    }
    long value = 0;
    const std::string_view text(argv[index]);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value > 0 ? value : fallback;
}

struct Sample {
    long rssKiB = 0;
    std::size_t heapBytes = 0;
};

Sample sample() { return Sample{residentKiB(), discon_test::liveHeapBytes()}; }

}  // namespace

int main(int argc, char** argv)
{
    const char* module = argc > 1 ? argv[1] : DISCON_MODULE_PATH;
    const std::string parameters = argc > 2 ? argv[2] : DISCON_EXAMPLES_DIR "/vorn5mw.in";
    const long runs = argumentOr(argc, argv, 3, 1000);
    const long callsPerRun = argumentOr(argc, argv, 4, 10000);
    const long warmUpRuns = std::min(10L, std::max(1L, runs / 10));

    void* handle = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "discon_soak: cannot load %s: %s\n", module, ::dlerror());
        return 2;
    }
    auto discon = reinterpret_cast<DisconFunction>(::dlsym(handle, "DISCON"));
    if (discon == nullptr) {
        std::fprintf(stderr, "discon_soak: DISCON not found in %s\n", module);
        return 2;
    }

    std::array<float, 160> swap{};
    std::array<char, 64> outname{};
    std::array<char, 8197> message{};
    int fail = 0;
    swap[48] = static_cast<float>(message.size());

    // Every set-up prints the reader's lines and the banner: silence them at the descriptor.
    std::cout.flush();
    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);

    Sample warm;
    Sample highest;
    long calls = 0;
    for (long run = 0; run < runs; ++run) {
        for (long call = 0; call < callsPerRun; ++call) {
            swap[0] = call == 0 ? 0.0F : (call == callsPerRun - 1 ? -1.0F : 1.0F);
            swap[19] = 60.0F + static_cast<float>((calls + run) % 1500) * 0.05F;
            swap[3] = static_cast<float>((calls % 700) - 100) * 0.0003F;
            discon(swap.data(), &fail, parameters.c_str(), outname.data(), message.data());
            ++calls;
        }
        if (run + 1 >= warmUpRuns) {
            const Sample now = sample();
            if (run + 1 == warmUpRuns) {
                warm = now;
            }
            highest.rssKiB = std::max(highest.rssKiB, now.rssKiB);
            highest.heapBytes = std::max(highest.heapBytes, now.heapBytes);
        }
    }
    const Sample end = sample();

    std::cout.flush();
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);

    const long rssMoved = end.rssKiB - warm.rssKiB;
    std::printf("discon_soak: %ld calls, %ld set-ups; after %ld warm-up runs RSS %ld KiB, at the end %ld KiB "
                "(moved %+ld KiB, highest %ld KiB)\n",
                calls, runs, warmUpRuns, warm.rssKiB, end.rssKiB, rssMoved, highest.rssKiB);
    bool flat = true;
    if (discon_test::allocationCountingAvailable()) {
        const long long heapMoved = static_cast<long long>(end.heapBytes) - static_cast<long long>(warm.heapBytes);
        std::printf("discon_soak: live heap after warm-up %zu bytes, at the end %zu bytes (moved %+lld bytes, "
                    "highest %zu bytes)\n",
                    warm.heapBytes, end.heapBytes, heapMoved, highest.heapBytes);
        flat = rssMoved <= 256 && highest.rssKiB - warm.rssKiB <= 256 && heapMoved <= 0 &&
               highest.heapBytes <= warm.heapBytes;
    } else {
        // AddressSanitizer's quarantine holds released blocks, so the resident set grows by design; LeakSanitizer
        // checks for leaks when the process exits.
        std::printf("discon_soak: memory not judged under AddressSanitizer; LeakSanitizer checks at exit\n");
    }
    if (!flat) {
        std::printf("discon_soak: FAIL: memory grew over the campaign\n");
        return 1;
    }
    std::printf("discon_soak: ok\n");
    return 0;
}
