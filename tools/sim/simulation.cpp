#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "cp_surface.h"

namespace discon::sim {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

std::string formatTime(double time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", time);
    return text;
}

// Hands the buffers to the library and checks what comes back.
bool callController(Simulation& simulation)
{
    HostBuffers& buffers = simulation.buffers;
    if (buffers.message.front() != '\0') {
        std::fill(buffers.message.begin(), buffers.message.end(), '\0');
    }
    buffers.fail = 0;
    simulation.library->entry(buffers.swap.data(), &buffers.fail, buffers.infile.c_str(), buffers.outname.data(),
                              buffers.message.data());
    const double time = currentTime(simulation);
    if (buffers.fail < 0) {
        simulation.failure = "the controller reported a failure (fail = " + std::to_string(buffers.fail) +
                             ") at t = " + formatTime(time) + " s: " + messageText(buffers);
        return false;
    }
    if (buffers.fail > 0) {
        const std::string warning = messageText(buffers);
        if (warning != simulation.lastWarning) {
            std::fprintf(stderr, "discon-sim: warning from the controller at t = %s s: %s\n", formatTime(time).c_str(),
                         warning.c_str());
            simulation.lastWarning = warning;
        }
    }
    return true;
}

bool exchange(Simulation& simulation, int status)
{
    const double time = currentTime(simulation);
    HostMeasurements measured;
    measured.time = time;
    measured.windSpeed = windAt(*simulation.wind, time);
    measured.meanWindSpeed = simulation.meanWindSpeed;
    fillSwapRecords(simulation.buffers, status, simulation.settings.turbine, simulation.state, simulation.demands,
                    measured);
    if (!callController(simulation)) {
        return false;
    }
    const std::string problem = readDemands(simulation.buffers, simulation.demands);
    if (!problem.empty()) {
        simulation.failure = problem + " at t = " + formatTime(time) + " s";
        return false;
    }
    return true;
}

}  // namespace

double baseWindAt(const WindInput& wind, double time) { return windSpeedAt(wind.history, time); }

double windAt(const WindInput& wind, double time)
{
    const double base = baseWindAt(wind, time);
    if (wind.turbulence.intensity == 0.0) {
        return base;
    }
    return std::max(0.0, base * (1.0 + wind.turbulence.intensity * turbulenceAt(wind.turbulence, time)));
}

double currentTime(const Simulation& simulation)
{
    // Times are whole multiples of the interval, never a running sum.
    return static_cast<double>(simulation.calls) * kControllerInterval;
}

bool startSimulation(Simulation& simulation, const LoadedLibrary& library, const WindInput& wind,
                     const RunSettings& settings, double duration)
{
    simulation.library = &library;
    simulation.wind = &wind;
    simulation.settings = settings;
    simulation.meanWindSpeed = meanWindSpeed(wind.history, std::max(duration, kControllerInterval));
    simulation.state = steadyOperatingPoint(settings.turbine, baseWindAt(wind, 0.0));
    simulation.demands = ActuatorDemands{simulation.state.pitch, simulation.state.generatorTorque};
    simulation.calls = 0;
    simulation.lastWarning.clear();
    simulation.failure.clear();
    resetHostBuffers(simulation.buffers, settings.parameterFile, settings.outputName);
    return exchange(simulation, 0);
}

bool advanceSimulation(Simulation& simulation)
{
    const TurbineProperties& turbine = simulation.settings.turbine;
    const int substeps = simulation.settings.substeps;
    const double h = kControllerInterval / substeps;
    const double start = currentTime(simulation);
    for (int i = 0; i < substeps; ++i) {
        const double t0 = start + h * i;
        advanceActuators(turbine, simulation.state, simulation.demands, h);
        advanceRotor(turbine, simulation.state, windAt(*simulation.wind, t0), windAt(*simulation.wind, t0 + 0.5 * h),
                     windAt(*simulation.wind, t0 + h), h);
    }
    ++simulation.calls;
    return exchange(simulation, 1);
}

bool finishSimulation(Simulation& simulation)
{
    markLastCall(simulation.buffers);
    return callController(simulation);
}

Sample currentSample(const Simulation& simulation)
{
    const TurbineProperties& turbine = simulation.settings.turbine;
    const TurbineState& state = simulation.state;
    const double time = currentTime(simulation);
    Sample sample{};
    sample.time = time;
    sample.baseWind = baseWindAt(*simulation.wind, time);
    sample.wind = windAt(*simulation.wind, time);
    sample.rotorSpeed = state.rotorSpeed;
    sample.generatorSpeed = generatorSpeed(turbine, state);
    sample.pitchDemand = simulation.demands.pitch;
    sample.pitch = state.pitch;
    sample.torqueDemand = simulation.demands.generatorTorque;
    sample.torque = state.generatorTorque;
    sample.power = electricalPower(turbine, state);
    sample.tipSpeedRatio = tipSpeedRatio(turbine, sample.wind, state.rotorSpeed);
    sample.powerCoefficient = powerCoefficient(sample.tipSpeedRatio, state.pitch * kDegreesPerRadian);
    return sample;
}

bool runSimulation(Simulation& simulation, const LoadedLibrary& library, const WindInput& wind,
                   const RunSettings& settings, double duration, int sampleEvery,
                   const std::function<void(const Sample&)>& sink)
{
    const auto intervals = static_cast<std::int64_t>(std::llround(duration / kControllerInterval));
    if (!startSimulation(simulation, library, wind, settings, duration)) {
        return false;
    }
    sink(currentSample(simulation));
    while (simulation.calls < intervals) {
        if (!advanceSimulation(simulation)) {
            return false;
        }
        if (simulation.calls % sampleEvery == 0 || simulation.calls == intervals) {
            sink(currentSample(simulation));
        }
    }
    return finishSimulation(simulation);
}

bool runSteadyPoint(const LoadedLibrary& library, const RunSettings& settings, double windSpeed, SweepPoint& point,
                    std::string& failure)
{
    const auto kWindowCalls = static_cast<std::int64_t>(std::llround(kSteadyWindow / kControllerInterval));
    constexpr std::int64_t kMinimumWindows = 3;
    constexpr std::int64_t kMaximumWindows = 30;  // 600 s
    constexpr double kSpeedTolerance = 1e-4;      // relative
    constexpr double kPitchTolerance = 1e-4;      // rad
    constexpr double kPowerTolerance = 1e-4;      // relative

    const WindInput wind{steadyWind(windSpeed), {}};
    Simulation simulation;
    if (!startSimulation(simulation, library, wind, settings, kMaximumWindows * kSteadyWindow)) {
        failure = simulation.failure;
        return false;
    }
    SweepPoint previous{};
    point = SweepPoint{};
    for (std::int64_t window = 1; window <= kMaximumWindows; ++window) {
        SweepPoint sums{};
        for (std::int64_t i = 0; i < kWindowCalls; ++i) {
            if (!advanceSimulation(simulation)) {
                failure = simulation.failure;
                return false;
            }
            const Sample sample = currentSample(simulation);
            sums.power += sample.power;
            sums.rotorSpeed += sample.rotorSpeed;
            sums.generatorSpeed += sample.generatorSpeed;
            sums.pitch += sample.pitch;
            sums.torque += sample.torque;
            sums.tipSpeedRatio += sample.tipSpeedRatio;
        }
        const auto n = static_cast<double>(kWindowCalls);
        point = SweepPoint{windSpeed,      sums.power / n,  sums.rotorSpeed / n,    sums.generatorSpeed / n,
                           sums.pitch / n, sums.torque / n, sums.tipSpeedRatio / n, currentTime(simulation),
                           false};
        const auto close = [](double a, double b, double tolerance) {
            return std::abs(a - b) <= tolerance * std::max(std::abs(b), 1.0);
        };
        if (window >= kMinimumWindows && close(point.rotorSpeed, previous.rotorSpeed, kSpeedTolerance) &&
            std::abs(point.pitch - previous.pitch) <= kPitchTolerance &&
            close(point.power, previous.power, kPowerTolerance)) {
            point.settled = true;
            break;
        }
        previous = point;
    }
    if (!finishSimulation(simulation)) {
        failure = simulation.failure;
        return false;
    }
    return true;
}

}  // namespace discon::sim
