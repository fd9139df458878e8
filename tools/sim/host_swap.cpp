/*
 * Translates between the turbine model's doubles and the float array and text buffers that DISCON
 * works on. A run starts with resetHostBuffers; then each step fills the records, calls the
 * controller and reads its demands back. The contactor state travels through HostBuffers:
 * readDemands stores what the controller set, and the next fillSwapRecords hands it back. Indices
 * here count from 0.
 */
#include "host_swap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "turbine_physics.h"

namespace discon::sim {

namespace {

// Narrows to float, the array's type; the index is not checked and must be below kSwapSize.
void put(HostBuffers& buffers, std::size_t index, double value) { buffers.swap[index] = static_cast<float>(value); }

std::string number(double value)
{
    char text[32];
    // %g gives up to six significant digits, and prints inf or nan for values that are not finite,
    // which readDemands relies on for its message.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

void resetHostBuffers(HostBuffers& buffers, const std::string& parameterFile, const std::string& outputName)
{
    std::fill(buffers.swap.begin(), buffers.swap.end(), 0.0F);
    buffers.fail = 0;
    buffers.infile = parameterFile;
    std::fill(buffers.outname.begin(), buffers.outname.end(), '\0');
    // Copies at most 1023 of the 1024 characters, so the last one stays the NUL set by the fill
    // above. A longer name is cut.
    std::copy_n(outputName.begin(), std::min(outputName.size(), buffers.outname.size() - 1), buffers.outname.begin());
    std::fill(buffers.message.begin(), buffers.message.end(), '\0');
    buffers.contactor = 1.0F;
}

void fillSwapRecords(HostBuffers& buffers, int status, const Turbine& turbine, const TurbineState& state,
                     const ActuatorDemands& held, const HostMeasurements& measured)
{
    const turbine::TurbineDescription& description = turbine.description;
    const turbine::LimitsDescription& limits = description.limits;
    const double generator = generatorSpeed(turbine, state);
    const double ratedSpeed = turbine::ratedGeneratorSpeed(description);
    const double ratedTorque = turbine::ratedShaftPower(description) / ratedSpeed;
    // Measured on the stored copy, so a name that was cut is announced at its cut length.
    const double outnameLength = static_cast<double>(std::strlen(buffers.outname.data()));

    // Records not written below keep their content: zero after a reset, or whatever the controller
    // last put there. That includes the demands at 44 and 46.
    put(buffers, 0, status);
    put(buffers, 1, measured.time);
    put(buffers, 2, kControllerInterval);
    put(buffers, 3, state.pitch);
    put(buffers, 4, limits.minPitch);
    put(buffers, 5, limits.minPitch);
    put(buffers, 6, limits.maxPitch);
    put(buffers, 7, -limits.maxPitchRate);
    put(buffers, 8, limits.maxPitchRate);
    put(buffers, 9, 0.0);
    put(buffers, 10, held.pitch);
    put(buffers, 12, description.operation.ratedPower);
    put(buffers, 13, state.generatorTorque * generator);
    put(buffers, 14, electricalPower(turbine, state));
    put(buffers, 15, 0.0);
    put(buffers, 16, 0.0);
    put(buffers, 17, ratedSpeed);
    put(buffers, 18, ratedSpeed);
    put(buffers, 19, generator);
    put(buffers, 20, state.rotorSpeed);
    put(buffers, 21, ratedTorque);
    put(buffers, 22, state.generatorTorque);
    put(buffers, 23, 0.0);
    put(buffers, 24, 0.0);
    put(buffers, 25, 0.0);
    put(buffers, 26, measured.windSpeed);
    put(buffers, 27, 0.0);
    put(buffers, 28, 0.0);
    // The model has a single pitch angle, so indices 3, 32 and 33 all carry the same value.
    put(buffers, 32, state.pitch);
    put(buffers, 33, state.pitch);
    buffers.swap[34] = buffers.contactor;
    put(buffers, 36, 0.0);
    put(buffers, 48, static_cast<double>(kMessageSize));
    // The lengths at 49 and 50 include the NUL: a path of 10 characters is given as 11.
    put(buffers, 49, static_cast<double>(buffers.infile.size() + 1));
    put(buffers, 50, outnameLength + 1.0);
    put(buffers, 59, state.rotorAzimuth);
    put(buffers, 60, kBladeCount);
    put(buffers, 61, static_cast<double>(kMaxLoggingChannels));
    put(buffers, 62, static_cast<double>(kLoggingStartRecord));
    put(buffers, 63, static_cast<double>(kOutnameSize));
    put(buffers, 94, description.airDensity);
    put(buffers, 95, measured.meanWindSpeed);
    put(buffers, 108, shaftTorque(turbine, state));
    put(buffers, 116, 0.0);
    put(buffers, 128, static_cast<double>(kSwapSize));
}

void markLastCall(HostBuffers& buffers) { put(buffers, 0, -1.0); }

std::string readDemands(HostBuffers& buffers, ActuatorDemands& demands)
{
    const float contactor = buffers.swap[34];
    // A NaN differs from both 0 and 1, so it is rejected here too.
    if (contactor != 0.0F && contactor != 1.0F) {
        return "the controller set the generator contactor (record 34) to " + number(contactor) + ", not 0 or 1";
    }
    const float pitch = buffers.swap[44];
    const float torque = buffers.swap[46];
    // Both demands are checked before anything is stored, so after an error the contactor and the
    // demands still hold their previous values.
    if (!std::isfinite(pitch) || !std::isfinite(torque)) {
        return "the controller returned a pitch demand of " + number(pitch) + " rad and a torque demand of " +
               number(torque) + " N m";
    }
    buffers.contactor = contactor;
    demands.pitch = pitch;
    // With the contactor at 0 the generator gives no torque, whatever the controller asked for;
    // the pitch demand still applies.
    demands.generatorTorque = contactor == 0.0F ? 0.0 : static_cast<double>(torque);
    return {};
}

std::string messageText(const HostBuffers& buffers)
{
    // Without a NUL, find returns the end and the text is the whole buffer, so nothing past it is
    // read.
    const auto end = std::find(buffers.message.begin(), buffers.message.end(), '\0');
    return std::string(buffers.message.begin(), end);
}

}  // namespace discon::sim
