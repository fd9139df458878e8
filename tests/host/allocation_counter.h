#pragma once

// Counts the heap allocations of the whole process, the loaded controller module included: the test executable
// defines malloc and its relatives, and a module loaded into it resolves its own calls to them (and, through
// libstdc++'s operator new, its calls to new) to those definitions. Not available under AddressSanitizer, whose
// runtime owns malloc.

#include <cstddef>

namespace discon_test {

struct AllocationTally {
    std::size_t allocations = 0;  // malloc, calloc, realloc and the aligned forms while counting
    std::size_t peakBytes = 0;    // highest live heap bytes while counting, above the level at the start
};

// True when the process's malloc is the counting one.
bool allocationCountingAvailable();

// Starts a tally (live bytes measured from now); stop returns it. Not nested.
void startCountingAllocations();
AllocationTally stopCountingAllocations();

// Live heap bytes of the process right now (usable sizes of the blocks handed out and not released).
std::size_t liveHeapBytes();

}  // namespace discon_test
