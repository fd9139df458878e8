#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controller_loader.h"
#include "host_swap.h"
#include "turbine_model.h"
#include "turbulence.h"
#include "wind_input.h"

namespace discon::sim {

struct WindInput {
    WindHistory history;
    Turbulence turbulence;  // intensity 0: none
};

double baseWindAt(const WindInput& wind, double time);
double windAt(const WindInput& wind, double time);

struct RunSettings {
    std::string parameterFile;
    std::string outputName;  // the run's root name, handed over as outname
    int substeps = 4;        // turbine-model steps per controller interval
    TurbineProperties turbine = vorn5mw;
};

// One closed-loop run: the turbine, the host's buffers and the count of controller calls made.
struct Simulation {
    const LoadedLibrary* library = nullptr;
    const WindInput* wind = nullptr;
    RunSettings settings;
    double meanWindSpeed = 0.0;
    TurbineState state;
    ActuatorDemands demands;
    HostBuffers buffers;
    std::int64_t calls = 0;  // the next call is at calls x 0.0125 s
    std::string lastWarning;
    std::string failure;  // set when the run had to stop
};

struct Sample {
    double time;            // s
    double baseWind;        // m/s, the wind history without turbulence
    double wind;            // m/s
    double rotorSpeed;      // rad/s
    double generatorSpeed;  // rad/s
    double pitchDemand;     // rad
    double pitch;           // rad
    double torqueDemand;    // N m
    double torque;          // N m
    double power;           // W, electrical
    double tipSpeedRatio;
    double powerCoefficient;
};

// Starts the turbine at the steady operating point for the wind at time 0 and makes the first call (status 0).
// Returns false with failure set when the controller reports a failure.
bool startSimulation(Simulation& simulation, const LoadedLibrary& library, const WindInput& wind,
                     const RunSettings& settings, double duration);

// Advances the turbine over one controller interval and makes the ordinary call at its end.
bool advanceSimulation(Simulation& simulation);

// The last call (status -1); its demands are not used.
bool finishSimulation(Simulation& simulation);

Sample currentSample(const Simulation& simulation);
double currentTime(const Simulation& simulation);

// Runs for the whole number of controller intervals nearest to duration, handing every sampleEvery-th call's
// sample (the first and the last included) to the sink.
bool runSimulation(Simulation& simulation, const LoadedLibrary& library, const WindInput& wind,
                   const RunSettings& settings, double duration, int sampleEvery,
                   const std::function<void(const Sample&)>& sink);

struct SweepPoint {
    double windSpeed;
    double power;           // W, electrical
    double rotorSpeed;      // rad/s
    double generatorSpeed;  // rad/s
    double pitch;           // rad
    double torque;          // N m
    double tipSpeedRatio;
    double simulatedTime;  // s, the whole run the point took
    bool settled;
};

// Length of the averaging windows of a steady point.
inline constexpr double kSteadyWindow = 20.0;  // s

// Runs one steady wind speed until the averages over two successive windows agree, then reports the last window.
bool runSteadyPoint(const LoadedLibrary& library, const RunSettings& settings, double windSpeed, SweepPoint& point,
                    std::string& failure);

}  // namespace discon::sim
