#pragma once

#include <cstdint>

#include "logging/log_types.h"

namespace discon {

// Records one sample of one signal (one row per frame row for frame data).
void logRow(LogVariable* log, const void* data, bool withValueDims);

// Records one row made of count signals, one after another.
void logSignalsRow(LogVariable* log, const void* const* data, const std::int32_t* widths, std::int32_t count);

// The value of a scaled integer held in n 32-bit chunks, chunk 0 the least significant.
double multiwordToDouble(const std::uint32_t* chunks, std::int32_t n, std::int32_t chunkBits, bool isSigned,
                         double slope, std::int32_t exponent, double bias);

}  // namespace discon
