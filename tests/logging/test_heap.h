#pragma once

// A log heap for tests: counts the live blocks, can make the n-th allocation fail, and turns a process exit into an
// exception so that tests can observe it without ending the runner.

#include <cstddef>
#include <map>
#include <stdexcept>

#include "logging/log_heap.h"

namespace discon_test {

struct ProcessExit : std::runtime_error {
    explicit ProcessExit(int exitStatus) : std::runtime_error("process exit"), status(exitStatus) {}
    int status;
};

class TestHeap {
public:
    TestHeap() : saved_(discon::logHeap)
    {
        active_ = this;
        discon::logHeap = discon::LogHeap{allocate, allocateZeroed, resize, release, exitProcess};
    }
    ~TestHeap()
    {
        discon::logHeap = saved_;
        active_ = nullptr;
    }
    TestHeap(const TestHeap&) = delete;
    TestHeap& operator=(const TestHeap&) = delete;

    // The n-th allocation from now on (1-based, counting allocate, allocateZeroed and resize) fails; 0: none.
    void failAt(int n)
    {
        failAt_ = n;
        calls_ = 0;
    }
    std::size_t liveBlocks() const { return live_.size(); }
    int calls() const { return calls_; }

private:
    static bool shouldFail()
    {
        ++active_->calls_;
        return active_->failAt_ > 0 && active_->calls_ == active_->failAt_;
    }
    static void* allocate(std::size_t bytes)
    {
        if (shouldFail()) {
            return nullptr;
        }
        void* block = active_->saved_.allocate(bytes);
        active_->live_[block] = bytes;
        return block;
    }
    static void* allocateZeroed(std::size_t count, std::size_t bytes)
    {
        if (shouldFail()) {
            return nullptr;
        }
        void* block = active_->saved_.allocateZeroed(count, bytes);
        active_->live_[block] = count * bytes;
        return block;
    }
    static void* resize(void* block, std::size_t bytes)
    {
        if (shouldFail()) {
            return nullptr;
        }
        void* moved = active_->saved_.resize(block, bytes);
        if (moved != nullptr) {
            active_->live_.erase(block);
            active_->live_[moved] = bytes;
        }
        return moved;
    }
    static void release(void* block)
    {
        if (block != nullptr) {
            active_->live_.erase(block);
        }
        active_->saved_.release(block);
    }
    [[noreturn]] static void exitProcess(int status) { throw ProcessExit(status); }

    static inline TestHeap* active_ = nullptr;
    discon::LogHeap saved_;
    std::map<void*, std::size_t> live_;
    int failAt_ = 0;
    int calls_ = 0;
};

}  // namespace discon_test
