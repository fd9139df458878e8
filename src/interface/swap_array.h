#pragma once

#include <cstdint>

namespace discon {

// Accessors of the host's swap array, one per record (0-based indices).
std::int32_t getStatus(const float* swap);           // 0
double getCommunicationInterval(const float* swap);  // 2: s between calls, read only at set-up
double getGeneratorSpeed(const float* swap);         // 19
double getBladePitch(const float* swap, int blade);  // 3, 32, 33 for blades 0, 1, 2
double getPitchControl(const float* swap);           // 27: 0 collective, 1 individual; read only at set-up
double getMessageSize(const float* swap);            // 48: message buffer size, NUL included
void setPitchDemand(float* swap, float value);       // 44
void setTorqueDemand(float* swap, float value);      // 46

}  // namespace discon
