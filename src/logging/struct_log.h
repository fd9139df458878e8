#pragma once

#include <cstdint>

#include "logging/log_types.h"

namespace discon {

// Returns the new structure log, entered at the end of the context's structLogs list, or null after storing an
// error text at errorStatus.
StructLogVariable* createStructLog(LogSetup* setup, double startTime, double stopTime, double stepSize,
                                   const char** errorStatus, const char* name, bool withTime, std::int32_t maxRows,
                                   std::int32_t decimation, double sampleTime, const SignalInfo* info);

// Fills the signals structure; returns null, or the error text.
const char* createSignalsStructure(const SignalInfo* info, LogSetup* setup, double startTime, double stopTime,
                                   double stepSize, const char** errorStatus, StructLogVariable* structure,
                                   std::int32_t maxRows, std::int32_t decimation, double sampleTime);

void freeStructLogs(StructLogVariable* first);

}  // namespace discon
