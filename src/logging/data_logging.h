#pragma once

#include "logging/log_types.h"

namespace discon {

// Creates the logs the setup names; returns null on success or the error text, also stored at errorStatus.
const char* startDataLogging(LogSetup* setup, double startTime, double stopTime, double stepSize,
                             const char** errorStatus);

// The output step of startDataLogging.
const char* createOutputLogs(LogSetup* setup, double startTime, double stopTime, double stepSize,
                             const char** errorStatus);

// Releases the setup's context with every log it owns and clears the reference; a new start does this first.
void releaseLogContext(LogSetup* setup);

// Records one sample into every log of the setup's context.
void updateLogVariables(LogSetup* setup, const double* time);

}  // namespace discon
