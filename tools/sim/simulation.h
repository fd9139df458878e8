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
    // Settle the closed loop in the wind of t = 0 before the run, so that the run starts where the loaded controller
    // holds the turbine; the settling is never sampled.
    bool settle = true;
    const Turbine* turbine = nullptr;  // the turbine flown; it outlives the run
    // Asked before each controller interval, when set: true stops the run there as a failure "interrupted" (a host
    // whose user may stop a long run, such as an interpreter's Ctrl-C).
    std::function<bool()> interrupted;
};

// The largest change of each demand from one ordinary call to the next over the run (the settling left out), per
// second of the interval: what the actuators are asked to follow.
struct DemandRates {
    double torque = 0.0;      // N m/s
    double pitch = 0.0;       // rad/s
    double torqueTime = 0.0;  // s, when the largest torque step came
    double pitchTime = 0.0;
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
    std::int64_t calls = 0;        // intervals since the first call
    std::int64_t originCalls = 0;  // intervals before t = 0, spent settling
    bool settling = false;         // the wind is held at its value of t = 0
    bool settled = false;          // the settling ended with two agreeing windows
    DemandRates largestRates;
    std::string lastWarning;
    std::string failure;  // set when the run had to stop
};

struct Sample {
    double time;            // s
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
    bool insideTable;  // the operating point lies within the performance table's range
};

// Starts the turbine at the steady operating point for the wind at time 0 under an ideal controller and makes the
// first call (status 0); with settings.settle the simulation is then settling. Returns false with failure set when
// the controller reports a failure.
bool startSimulation(Simulation& simulation, const LoadedLibrary& library, const WindInput& wind,
                     const RunSettings& settings, double duration);

// Advances the turbine over one controller interval and makes the ordinary call at its end.
bool advanceSimulation(Simulation& simulation);

// The last call (status -1); its demands are not used.
bool finishSimulation(Simulation& simulation);

Sample currentSample(const Simulation& simulation);
// Time of the run: 0 where the settling ended (during the settling, the time since the first call).
double currentTime(const Simulation& simulation);
// Time since the controller's first call, as the host's time record shows it.
double controllerTime(const Simulation& simulation);
// Settling time spent before t = 0.
double settlingTime(const Simulation& simulation);

// Settles (with settings.settle), then runs for the whole number of controller intervals nearest to duration,
// handing every sampleEvery-th call's sample (the first, at t = 0, and the last included) to the sink.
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
    double timeOutsideTable;  // s of the last window in which the operating point lay outside the performance table
    bool aboveCutOut;         // the wind lies above the turbine's cut-out wind speed
};

// A sweep point stands for the turbine only when its rotor stayed within the performance table and its wind within
// cut-out.
bool validPoint(const SweepPoint& point);

// Length of the averaging windows of a steady point, and the bounds of a settling.
inline constexpr double kSteadyWindow = 20.0;  // s
inline constexpr int kMinimumSettlingWindows = 3;
inline constexpr int kMaximumSettlingWindows = 30;

// Runs the held wind in windows of kSteadyWindow until the means over two successive windows agree (at least
// kMinimumSettlingWindows, at most kMaximumSettlingWindows); point holds the last window's means and whether they
// agreed with the one before.
bool settleSimulation(Simulation& simulation, SweepPoint& point);

// Runs one steady wind speed until the averages over two successive windows agree, then reports the last window.
bool runSteadyPoint(const LoadedLibrary& library, const RunSettings& settings, double windSpeed, SweepPoint& point,
                    std::string& failure);

}  // namespace discon::sim
