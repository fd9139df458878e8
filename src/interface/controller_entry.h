#pragma once

namespace discon {

// One host call: the whole call cycle behind the exported DISCON. Never throws.
void disconEntry(float* swap, int* fail, const char* infile, char* outname, char* message) noexcept;

}  // namespace discon
