#include "logging/data_logging.h"

namespace discon {

// Placeholder until the logging start and update land: nothing is configured, so nothing is logged.
const char* startDataLogging(LogSetup* /*setup*/, double /*startTime*/, double /*stopTime*/, double /*stepSize*/,
                             const char** errorStatus)
{
    *errorStatus = nullptr;
    return nullptr;
}

const char* createOutputLogs(LogSetup* /*setup*/, double /*startTime*/, double /*stopTime*/, double /*stepSize*/,
                             const char** errorStatus)
{
    *errorStatus = nullptr;
    return nullptr;
}

void updateLogVariables(LogSetup* setup, const double* /*time*/)
{
    if (setup->context == nullptr) {
        return;
    }
}

}  // namespace discon
