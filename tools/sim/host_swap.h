#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "turbine_model.h"

namespace discon::sim {

// Sizes of what the host hands to DISCON. Index 128 of the array holds its size; 8197 is the message buffer a
// common host passes, NUL included.
inline constexpr std::size_t kSwapSize = 500;
inline constexpr std::size_t kMessageSize = 8197;
inline constexpr std::size_t kOutnameSize = 1024;
inline constexpr std::size_t kMaxLoggingChannels = 300;
inline constexpr std::size_t kLoggingStartRecord = 201;  // 1-based, as the records that name records count
inline constexpr double kControllerInterval = 0.0125;    // s
// A turbine description has no blade count; the controller does not read it, and a host writes one all the same.
inline constexpr int kBladeCount = 3;

// The buffers a host owns across the calls of one run.
struct HostBuffers {
    std::vector<float> swap = std::vector<float>(kSwapSize, 0.0F);
    int fail = 0;
    std::string infile;  // the parameter file path; c_str() is the NUL-terminated string handed over
    std::vector<char> outname = std::vector<char>(kOutnameSize, '\0');
    std::vector<char> message = std::vector<char>(kMessageSize, '\0');
    float contactor = 1.0F;  // generator contactor as the controller last left it
};

// What the turbine shows the controller at a call.
struct HostMeasurements {
    double time = 0.0;           // s
    double windSpeed = 0.0;      // m/s, hub height
    double meanWindSpeed = 0.0;  // m/s, over the run
};

// Prepares the buffers for a new run: the whole array zero, the strings set, fail 0, the contactor on.
void resetHostBuffers(HostBuffers& buffers, const std::string& parameterFile, const std::string& outputName);

// Fills the records a host writes before an ordinary or a first call, status included.
void fillSwapRecords(HostBuffers& buffers, int status, const Turbine& turbine, const TurbineState& state,
                     const ActuatorDemands& held, const HostMeasurements& measured);

// The last call: only the status is rewritten, every other record keeps the previous call's value.
void markLastCall(HostBuffers& buffers);

// Reads the demands back after a call; returns an empty text, or why the run must stop.
std::string readDemands(HostBuffers& buffers, ActuatorDemands& demands);

// The library's message text, up to its NUL.
std::string messageText(const HostBuffers& buffers);

}  // namespace discon::sim
