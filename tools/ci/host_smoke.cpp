// A minimal simulation host that builds for Linux and for Windows: it loads the controller library by path, finds
// DISCON by its plain name and runs a fixed call sequence (set-up, ordinary calls with changing measurements, the
// last call, a second set-up). It checks what a host relies on and writes every demand's bit pattern to a file, so
// that the runs of the Linux module and of the Windows DLL can be compared bit for bit.
//   host_smoke LIBRARY PARAMETER_FILE RESULT_FILE
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "discon/discon.h"

namespace {

DisconFunction loadDiscon(const char* path)
{
#if defined(_WIN32)
    HMODULE module = ::LoadLibraryA(path);
    if (module == nullptr) {
        std::fprintf(stderr, "host_smoke: LoadLibrary(%s) failed with error %lu\n", path, ::GetLastError());
        return nullptr;
    }
    return reinterpret_cast<DisconFunction>(reinterpret_cast<void*>(::GetProcAddress(module, "DISCON")));
#else
    void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "host_smoke: dlopen(%s) failed: %s\n", path, ::dlerror());
        return nullptr;
    }
    return reinterpret_cast<DisconFunction>(::dlsym(module, "DISCON"));
#endif
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: host_smoke LIBRARY PARAMETER_FILE RESULT_FILE\n");
        return 2;
    }
    const DisconFunction discon = loadDiscon(argv[1]);
    if (discon == nullptr) {
        std::fprintf(stderr, "host_smoke: DISCON not found in %s\n", argv[1]);
        return 1;
    }
    std::FILE* results = std::fopen(argv[3], "wb");
    if (results == nullptr) {
        std::fprintf(stderr, "host_smoke: cannot write %s\n", argv[3]);
        return 1;
    }

    constexpr float kSentinel = 12345.5F;
    std::array<float, 160> swap{};
    std::array<char, 64> outname{};
    std::array<char, 8197> message{};
    int fail = 0;
    swap.fill(kSentinel);
    outname.fill('#');

    int failures = 0;
    const int calls = 4000;
    for (int call = 0; call <= calls; ++call) {
        float status = 1.0F;
        if (call == 0 || call == calls / 2) {
            status = 0.0F;
        } else if (call == calls / 2 - 1 || call == calls) {
            status = -1.0F;
        }
        swap[0] = status;
        // A slow ramp through the torque regions with a pitch that rises above fine pitch and falls back.
        swap[19] = 70.0F + static_cast<float>(call % 1000) * 0.06F;
        swap[3] = static_cast<float>((call % 800) - 100) * 0.0002F;
        discon(swap.data(), &fail, argv[2], outname.data(), message.data());

        if (!std::isfinite(swap[44]) || !std::isfinite(swap[46])) {
            std::fprintf(stderr, "host_smoke: call %d returned a demand that is not finite\n", call);
            ++failures;
        }
        for (std::size_t index = 1; index < swap.size(); ++index) {
            if (index != 3 && index != 19 && index != 44 && index != 46 && bitsOf(swap[index]) != bitsOf(kSentinel)) {
                std::fprintf(stderr, "host_smoke: call %d changed record %zu\n", call, index);
                ++failures;
            }
        }
        std::fprintf(results, "%d %08x %08x\n", call, static_cast<unsigned>(bitsOf(swap[46])),
                     static_cast<unsigned>(bitsOf(swap[44])));
    }
    if (outname[0] != '#' || outname[outname.size() - 1] != '#') {
        std::fprintf(stderr, "host_smoke: the output name buffer was written\n");
        ++failures;
    }
    std::fclose(results);
    std::fprintf(stderr, "host_smoke: %d calls, fail flag %d, %d problems\n", calls + 1, fail, failures);
    return failures == 0 ? 0 : 1;
}
