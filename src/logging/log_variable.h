#pragma once

#include <cstdint>

#include "logging/log_types.h"

namespace discon {

std::int32_t elementSizeOf(std::int32_t dataType);
std::int32_t complexElementSizeOf(std::int32_t dataType);
std::int32_t classCodeOf(std::int32_t dataType);

// Writes the stored name (the base name with the setup's name modifier) into a 64-character name field.
void applyNameModifier(const LogSetup* setup, const char* baseName, char* destination);

// Returns the new log, or null after its messages and after storing "Memory allocation error" at errorStatus.
// valueDimsMode: 0 none, 1 an empty ValueDimensionsLog, 2 a variable-size signal.
LogVariable* createLogVariable(LogSetup* setup, double startTime, double stopTime, double stepSize,
                               const char** errorStatus, const char* name, std::int32_t dataType,
                               const DataTypeInfo* typeInfo, std::int32_t complex, std::int32_t frameData,
                               std::int32_t nCols, std::int32_t nDims, const std::int32_t* dims,
                               std::int32_t valueDimsMode, const void* const* currDims,
                               const std::int32_t* currDimsSize, std::int32_t maxRows, std::int32_t decimation,
                               double sampleTime, bool ownedByContext);

// Adds 1024 rows, or ends the process with exit status 1 after its messages.
void growLogVariable(LogVariable* log, bool withValueDims);

// Releases the list that begins with first.
void freeLogVariables(LogVariable* first);

}  // namespace discon
