#pragma once

#include <cstdint>

#include "logging/log_types.h"

namespace discon {

struct ModelInputs {
    double generatorSpeed;  // measured generator speed, rad/s
    double bladePitch;      // measured pitch angle of blade 1, rad
};

struct ModelOutputs {
    double torqueDemand;  // N m
    double pitchDemand;   // rad
};

// x[0] the filtered generator speed, x[1] the pitch integrator; dx their derivatives from the latest evaluation.
struct ModelStates {
    double x[2];
    double dx[2];
};

struct ModelMemory {
    std::int32_t filterStartPending;
    std::int32_t integratorStartPending;
};

// The demands the host received from the previous call, which the rate limits measure from. Empty after a set-up:
// the first call is not limited.
struct DemandMemory {
    std::int32_t previousGiven;  // nonzero: the fields hold the previous call's demands
    double torqueDemand;         // N m, after the torque-rate limit
    double pitchDemand;          // rad
};

struct ModelRecord {
    const char* errorStatus;
    LogSetup* logSetup;
    double stepEndTime;
    double* statePointer;
    double* derivativeTarget;
    double stepStartStates[2];
    double stageDerivatives[4][2];
    std::uint32_t tickCountLow;
    std::uint32_t tickCountHigh;
    double stepSize;
    double stopTime;
    std::int32_t majorStep;
    double* timePointer;
    double time;
};

extern ModelInputs modelInputs;
extern ModelOutputs modelOutputs;
extern ModelStates modelStates;
extern ModelMemory modelMemory;
extern DemandMemory demandMemory;
extern ModelRecord modelRecord;
extern LogSetup logSetup;

}  // namespace discon
