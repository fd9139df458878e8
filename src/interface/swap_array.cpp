#include "interface/swap_array.h"

#include <limits>

namespace discon {

namespace {
constexpr int kStatusIndex = 0;
constexpr int kCommunicationIntervalIndex = 2;
constexpr int kGeneratorSpeedIndex = 19;
constexpr int kBladePitchIndex[3] = {3, 32, 33};
constexpr int kPitchControlIndex = 27;
constexpr int kMessageSizeIndex = 48;
constexpr int kPitchDemandIndex = 44;
constexpr int kTorqueDemandIndex = 46;
}  // namespace

std::int32_t getStatus(const float* swap)
{
    // Rounded half away from zero in double precision (the widening is exact); NaN takes the subtracting side.
    const double value = swap[kStatusIndex];
    const double rounded = value >= 0.0 ? value + 0.5 : value - 0.5;
    if (!(rounded > -2147483649.0 && rounded < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

double getCommunicationInterval(const float* swap) { return swap[kCommunicationIntervalIndex]; }

double getGeneratorSpeed(const float* swap) { return swap[kGeneratorSpeedIndex]; }

double getBladePitch(const float* swap, int blade)
{
    // Only blade 0 is asked for; other numbers read blade 1's record rather than an arbitrary one.
    const int index = blade >= 0 && blade < 3 ? kBladePitchIndex[blade] : kBladePitchIndex[0];
    return swap[index];
}

double getPitchControl(const float* swap) { return swap[kPitchControlIndex]; }

double getMessageSize(const float* swap) { return swap[kMessageSizeIndex]; }

void setPitchDemand(float* swap, float value) { swap[kPitchDemandIndex] = value; }

void setTorqueDemand(float* swap, float value) { swap[kTorqueDemandIndex] = value; }

}  // namespace discon
