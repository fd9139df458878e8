#pragma once

#include <cstdint>

#include "logging/log_types.h"

namespace discon_test {

// A group of signals with only the lists every log needs; tests add the optional ones.
inline discon::SignalInfo signalGroup(std::int32_t numSignals, const std::int32_t* widths, const std::int32_t* numDims,
                                      const std::int32_t* dims)
{
    discon::SignalInfo info{};
    info.numSignals = numSignals;
    info.widths = widths;
    info.numDims = numDims;
    info.dims = dims;
    return info;
}

// The same with variable-size signals.
inline discon::SignalInfo varDimsGroup(std::int32_t numSignals, const std::int32_t* widths, const std::int32_t* numDims,
                                       const std::int32_t* dims, const std::uint8_t* isVarDims,
                                       const void* const* currDims, const std::int32_t* currDimsSize)
{
    discon::SignalInfo info = signalGroup(numSignals, widths, numDims, dims);
    info.isVarDims = isVarDims;
    info.currDims = currDims;
    info.currDimsSize = currDimsSize;
    return info;
}

}  // namespace discon_test
