#pragma once

// Loads a private copy of the built module, as a simulation host does, so that every test starts from a library
// whose process-wide state is fresh (two loads of one path would share one copy).

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "discon/discon.h"

namespace discon_test {

class LoadedController {
public:
    LoadedController()
    {
        static std::atomic<int> counter{0};
        const auto dir = std::filesystem::temp_directory_path();
        copyPath_ = dir / ("discon-host-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".so");
        std::filesystem::copy_file(DISCON_MODULE_PATH, copyPath_, std::filesystem::copy_options::overwrite_existing);
        handle_ = ::dlopen(copyPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
        }
        entry_ = reinterpret_cast<DisconFunction>(::dlsym(handle_, "DISCON"));
        if (entry_ == nullptr) {
            throw std::runtime_error("DISCON not found");
        }
    }
    ~LoadedController()
    {
        ::dlclose(handle_);
        std::error_code ignored;
        std::filesystem::remove(copyPath_, ignored);
    }
    LoadedController(const LoadedController&) = delete;
    LoadedController& operator=(const LoadedController&) = delete;

    void call(float* swap, int* fail, const char* infile, char* outname, char* message) const
    {
        entry_(swap, fail, infile, outname, message);
    }

private:
    std::filesystem::path copyPath_;
    void* handle_ = nullptr;
    DisconFunction entry_ = nullptr;
};

// The swap records (0-based) that the host tests write and read, and the call interval the library is built for.
namespace swap_records {
inline constexpr int kStatus = 0;
inline constexpr int kPitch = 3;
inline constexpr int kSpeed = 19;
inline constexpr int kPitchDemand = 44;
inline constexpr int kTorqueDemand = 46;
inline constexpr int kMessageSize = 48;
inline constexpr double kStep = 0.0125;
}  // namespace swap_records

// A swap array and string buffers filled with sentinels, as a host would hand them over; the two records that the
// set-up checks hold what a host that fits this controller writes there.
struct HostBuffers {
    static constexpr float kSentinel = 12345.5F;
    static constexpr char kTextSentinel = '#';
    static constexpr int kInterval = 2;
    static constexpr int kPitchControl = 27;
    std::array<float, 160> swap{};
    int fail = 7;
    std::array<char, 64> outname{};
    std::array<char, 8197> message{};

    HostBuffers()
    {
        for (std::size_t i = 0; i < swap.size(); ++i) {
            swap[i] = hostRecord(i);
        }
        outname.fill(kTextSentinel);
        message.fill(kTextSentinel);
    }
    // What the host put into a record before the first call.
    static float hostRecord(std::size_t index)
    {
        return index == kInterval ? 0.0125F : index == kPitchControl ? 0.0F : kSentinel;
    }
};

}  // namespace discon_test
