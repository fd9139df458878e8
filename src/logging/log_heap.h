#pragma once

#include <cstddef>

namespace discon {

// The one allocation seam and the one process-exit seam of the data-logging code. Tests replace the entries to make
// an allocation fail or to observe the exit; the defaults are the C runtime's heap and std::exit.
struct LogHeap {
    void* (*allocate)(std::size_t bytes);
    void* (*allocateZeroed)(std::size_t count, std::size_t bytes);
    void* (*resize)(void* block, std::size_t bytes);  // keeps the contents; null on failure, block untouched
    void (*release)(void* block);
    void (*exitProcess)(int status);
};

extern LogHeap logHeap;

// The defaults, for tests that wrap them.
LogHeap defaultLogHeap();

}  // namespace discon
