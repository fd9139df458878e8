/*
 * Wraps glibc's allocator so that a test can count allocations and follow the live heap level. The
 * C entry points hand the work to the __libc_ functions and report blocks to noteAllocated and
 * noteReleased, which update shared atomics. Live bytes are followed all the time, while the count
 * and the peak move only between start and stop. Under AddressSanitizer the hooks are compiled out
 * and availability reports false.
 */
#include "host/allocation_counter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DISCON_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with &&, because a compiler without __has_feature could not parse the
// call.
#define DISCON_TEST_ASAN 1
#endif
#endif

namespace {

// These atomics are constant-initialised, so the hooks can use them even for allocations made
// before dynamic initialisation runs.
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocationCount{0};
// Signed: a block that glibc hands out through a path not hooked here is still released through free.
std::atomic<long long> liveBytes{0};
std::atomic<long long> startBytes{0};
std::atomic<long long> peakBytes{0};

}  // namespace

#if !defined(DISCON_TEST_ASAN)

// glibc's own allocator under its public alias names; the definitions below wrap them.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
std::size_t malloc_usable_size(void* block) noexcept;
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

namespace {

void noteAllocated(void* block)
{
    if (block == nullptr) {
        return;
    }
    // The usable size, not the requested one, is added, because it can be read again from the
    // block alone at release and so cancels exactly.
    const auto size = static_cast<long long>(::malloc_usable_size(block));
    const long long live = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    if (counting.load(std::memory_order_relaxed)) {
        allocationCount.fetch_add(1, std::memory_order_relaxed);
        long long peak = peakBytes.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once this level is stored or another
        // thread has stored one at least as high.
        while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {}
    }
}

void noteReleased(void* block)
{
    if (block != nullptr) {
        liveBytes.fetch_sub(static_cast<long long>(::malloc_usable_size(block)), std::memory_order_relaxed);
    }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept
{
    void* block = __libc_malloc(size);
    noteAllocated(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    noteAllocated(block);
    return block;
}

void* realloc(void* block, std::size_t size) noexcept
{
    // The old size must be read before the call, which may free the block. Old and new copies are
    // therefore never counted as live together.
    noteReleased(block);
    void* resized = __libc_realloc(block, size);
    // With size 0 glibc frees the block and returns null, so nothing is added back in that case.
    if (resized == nullptr && size != 0 && block != nullptr) {
        // The old block is still there.
        liveBytes.fetch_add(static_cast<long long>(::malloc_usable_size(block)), std::memory_order_relaxed);
        return nullptr;
    }
    noteAllocated(resized);
    return resized;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        return nullptr;
    }
    // realloc does the bookkeeping; noting the block here too would count it twice.
    return realloc(block, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    void* block = __libc_memalign(alignment, size);
    noteAllocated(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    // A power of two shares no bit with its predecessor: 16 & 15 is 0, but 24 & 23 is 16, so 24 is
    // refused.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return 22;  // EINVAL
    }
    void* block = memalign(alignment, size);
    if (block == nullptr) {
        return 12;  // ENOMEM
    }
    *result = block;
    return 0;
}

void free(void* block) noexcept
{
    noteReleased(block);
    __libc_free(block);
}

}  // extern "C"

#endif

namespace discon_test {

bool allocationCountingAvailable()
{
#if defined(DISCON_TEST_ASAN)
    return false;
#else
    return true;
#endif
}

void startCountingAllocations()
{
    allocationCount.store(0);
    const long long now = liveBytes.load();
    // Start and peak take the same reading before counting goes on, so a tally without allocations
    // gives a growth of 0.
    startBytes.store(now);
    peakBytes.store(now);
    counting.store(true);
}

AllocationTally stopCountingAllocations()
{
    counting.store(false);
    AllocationTally tally;
    tally.allocations = allocationCount.load();
    const long long growth = peakBytes.load() - startBytes.load();
    tally.peakBytes = growth > 0 ? static_cast<std::size_t>(growth) : 0;
    return tally;
}

std::size_t liveHeapBytes()
{
    const long long live = liveBytes.load();
    // A negative level would wrap to a huge size_t, so it is reported as 0.
    return live > 0 ? static_cast<std::size_t>(live) : 0;
}

}  // namespace discon_test
