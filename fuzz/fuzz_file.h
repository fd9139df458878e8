#pragma once

// A fuzz input written to a file of its own, for code that reads by path, in memory where /dev/shm exists, so that
// writing one per input stays cheap. Standard output is closed by the runner (-close_fd_mask=1) or left as it is.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace discon_fuzz {

inline const std::string& inputPath()
{
    static const std::string path = [] {
        const char* directory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(directory) + "/discon-fuzz-" + std::to_string(::getpid()) + ".in";
    }();
    return path;
}

inline void writeInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (file == nullptr) {
        std::perror("discon fuzz: cannot write the input file");
        std::abort();
    }
    if (size != 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror("discon fuzz: cannot write the input file");
        std::abort();
    }
    std::fclose(file);
}

// Removes the input file when the process ends normally.
struct RemoveInputAtExit {
    RemoveInputAtExit()
    {
        std::atexit([] { std::remove(inputPath().c_str()); });
    }
};

// A finding that no sanitizer reports: a broken invariant.
[[noreturn]] inline void invariantBroken(const char* what)
{
    std::fprintf(stderr, "discon fuzz: invariant broken: %s\n", what);
    std::abort();
}

}  // namespace discon_fuzz
