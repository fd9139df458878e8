/*
 * Binds the replaceable logHeap entries to thin wrappers over the C runtime; a block taken through
 * one set of entries must be released through a set that uses the same heap.
 */
#include "logging/log_heap.h"

#include <cstdlib>

namespace discon {

namespace {
void* heapAllocate(std::size_t bytes) { return std::malloc(bytes); }
void* heapAllocateZeroed(std::size_t count, std::size_t bytes) { return std::calloc(count, bytes); }
void* heapResize(void* block, std::size_t bytes) { return std::realloc(block, bytes); }
void heapRelease(void* block) { std::free(block); }
void processExit(int status) { std::exit(status); }
}  // namespace

LogHeap defaultLogHeap() { return LogHeap{heapAllocate, heapAllocateZeroed, heapResize, heapRelease, processExit}; }

LogHeap logHeap = defaultLogHeap();

}  // namespace discon
