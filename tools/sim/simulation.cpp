/*
 * Couples the turbine model to a loaded controller, one call per controller interval.
 * startSimulation sets the state and makes the first call, advanceSimulation moves the turbine and
 * then exchanges measurements for new demands, and finishSimulation makes the last call; they must
 * run in that order. Simulation carries everything between them, and its call counter is the clock
 * from which the times are derived. runSimulation and runSteadyPoint are the complete sequences,
 * both using settleSimulation to wait for steady window means. A false return leaves the reason in
 * simulation.failure.
 */
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "turbine_physics.h"

namespace discon::sim {

namespace {

// "t = 12.3375 s", or where in the settling before the run a call was.
std::string describeTime(const Simulation& simulation)
{
    char text[96];
    std::snprintf(text, sizeof text, simulation.settling ? "t = %.4f s of the settling before the run" : "t = %.4f s",
                  currentTime(simulation));
    return text;
}

// The wind the rotor sees: held at its value of t = 0 while settling.
double hostWindAt(const Simulation& simulation, double time)
{
    return windAt(*simulation.wind, simulation.settling ? 0.0 : time);
}

// Hands the buffers to the library and checks what comes back.
bool callController(Simulation& simulation)
{
    HostBuffers& buffers = simulation.buffers;
    // A message left by the previous call must not be read as belonging to this one. The first
    // character tells whether there is any text, which spares the fill on calls that follow a
    // silent one.
    if (buffers.message.front() != '\0') {
        std::fill(buffers.message.begin(), buffers.message.end(), '\0');
    }
    buffers.fail = 0;
    simulation.library->entry(buffers.swap.data(), &buffers.fail, buffers.infile.c_str(), buffers.outname.data(),
                              buffers.message.data());
    // A negative fail stops the run, a positive one is a warning and the run goes on, and zero is
    // silent.
    if (buffers.fail < 0) {
        simulation.failure = "the controller reported a failure (fail = " + std::to_string(buffers.fail) + ") at " +
                             describeTime(simulation) + ": " + messageText(buffers);
        return false;
    }
    if (buffers.fail > 0) {
        const std::string warning = messageText(buffers);
        // Only a change of text is printed, so a warning repeated on every call appears once.
        // Texts A, A, B, A print three lines.
        if (warning != simulation.lastWarning) {
            std::fprintf(stderr, "discon-sim: warning from the controller at %s: %s\n",
                         describeTime(simulation).c_str(), warning.c_str());
            simulation.lastWarning = warning;
        }
    }
    return true;
}

// Makes one call and takes over its demands. The demands of the previous call go into the records
// first and are then replaced by readDemands, so a caller that needs the old ones must copy them
// beforehand. The controller is shown the time since its first call, while the wind is looked up
// by the time of the run.
bool exchange(Simulation& simulation, int status)
{
    HostMeasurements measured;
    measured.time = controllerTime(simulation);
    measured.windSpeed = hostWindAt(simulation, currentTime(simulation));
    measured.meanWindSpeed = simulation.meanWindSpeed;
    fillSwapRecords(simulation.buffers, status, *simulation.settings.turbine, simulation.state, simulation.demands,
                    measured);
    if (!callController(simulation)) {
        return false;
    }
    const std::string problem = readDemands(simulation.buffers, simulation.demands);
    if (!problem.empty()) {
        simulation.failure = problem + " at " + describeTime(simulation);
        return false;
    }
    return true;
}

}  // namespace

// The exact comparison with zero works because the time is a count of calls times the interval,
// and is zero only when the count is.
bool validPoint(const SweepPoint& point) { return point.timeOutsideTable == 0.0 && !point.aboveCutOut; }

double baseWindAt(const WindInput& wind, double time) { return windSpeedAt(wind.history, time); }

// Turbulence scales the base wind: at 10 m/s with intensity 0.1, a turbulence value of -1.5 gives
// 10 * (1 - 0.15) = 8.5 m/s. A strong negative value would turn the wind around, so the result is
// held at zero or above.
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
    return static_cast<double>(simulation.calls - simulation.originCalls) * kControllerInterval;
}

// Does not subtract originCalls, so the controller sees its clock run on without a jump back to
// zero when the settling ends.
double controllerTime(const Simulation& simulation)
{
    return static_cast<double>(simulation.calls) * kControllerInterval;
}

double settlingTime(const Simulation& simulation)
{
    return static_cast<double>(simulation.originCalls) * kControllerInterval;
}

bool startSimulation(Simulation& simulation, const LoadedLibrary& library, const WindInput& wind,
                     const RunSettings& settings, double duration)
{
    // Only the addresses of the library and the wind are kept, so both must outlive the
    // simulation's use; the settings are copied.
    simulation.library = &library;
    simulation.wind = &wind;
    simulation.settings = settings;
    simulation.meanWindSpeed = meanWindSpeed(wind.history, std::max(duration, kControllerInterval));
    simulation.state = steadyOperatingPoint(*settings.turbine, windAt(wind, 0.0));
    // The demands start equal to the actual pitch and torque, so the first call is shown a turbine
    // already standing where it was asked to be.
    simulation.demands = ActuatorDemands{simulation.state.pitch, simulation.state.generatorTorque};
    simulation.calls = 0;
    simulation.originCalls = 0;
    simulation.settling = settings.settle;
    simulation.settled = false;
    simulation.largestRates = DemandRates{};
    simulation.lastWarning.clear();
    simulation.failure.clear();
    resetHostBuffers(simulation.buffers, settings.parameterFile, settings.outputName);
    return exchange(simulation, 0);
}

bool advanceSimulation(Simulation& simulation)
{
    // An empty std::function throws when called, so it is tested for being set first.
    if (simulation.settings.interrupted && simulation.settings.interrupted()) {
        simulation.failure = "interrupted";
        return false;
    }
    const Turbine& turbine = *simulation.settings.turbine;
    const int substeps = simulation.settings.substeps;
    // Four substeps make h = 0.0125 / 4 = 0.003125 s. The demands stay fixed over all substeps, as
    // the controller is called only at the end of the interval.
    const double h = kControllerInterval / substeps;
    const double start = currentTime(simulation);
    for (int i = 0; i < substeps; ++i) {
        const double t0 = start + h * i;
        // The actuators move first, so the rotor step works from the state they have just reached.
        // The rotor is given the wind at the start, middle and end of the substep.
        advanceActuators(turbine, simulation.state, simulation.demands, h);
        advanceRotor(turbine, simulation.state, hostWindAt(simulation, t0), hostWindAt(simulation, t0 + 0.5 * h),
                     hostWindAt(simulation, t0 + h), h);
    }
    // Counted before the exchange, so that the time and the wind handed over are those of the
    // interval's end, which the state has now reached.
    ++simulation.calls;
    const ActuatorDemands before = simulation.demands;
    if (!exchange(simulation, 1)) {
        return false;
    }
    // The strict comparisons keep the time of the first occurrence when the same largest rate
    // comes again. A pitch demand that moves by 0.001 rad between calls is a rate of 0.08 rad/s.
    if (!simulation.settling) {
        DemandRates& rates = simulation.largestRates;
        const double torque = std::abs(simulation.demands.generatorTorque - before.generatorTorque) /
                              kControllerInterval;
        const double pitch = std::abs(simulation.demands.pitch - before.pitch) / kControllerInterval;
        if (torque > rates.torque) {
            rates.torque = torque;
            rates.torqueTime = currentTime(simulation);
        }
        if (pitch > rates.pitch) {
            rates.pitch = pitch;
            rates.pitchTime = currentTime(simulation);
        }
    }
    return true;
}

bool finishSimulation(Simulation& simulation)
{
    // The other records are not filled again: the call comes at the same instant as the one before
    // it, so no interval is counted.
    markLastCall(simulation.buffers);
    return callController(simulation);
}

Sample currentSample(const Simulation& simulation)
{
    const Turbine& turbine = *simulation.settings.turbine;
    const TurbineState& state = simulation.state;
    const double time = currentTime(simulation);
    Sample sample{};
    sample.time = time;
    // Looked up as the rotor sees it, so samples taken while settling carry the held wind and
    // agree with the state beside them.
    sample.wind = hostWindAt(simulation, time);
    sample.rotorSpeed = state.rotorSpeed;
    sample.generatorSpeed = generatorSpeed(turbine, state);
    sample.pitchDemand = simulation.demands.pitch;
    sample.pitch = state.pitch;
    sample.torqueDemand = simulation.demands.generatorTorque;
    sample.torque = state.generatorTorque;
    sample.power = electricalPower(turbine, state);
    sample.tipSpeedRatio = turbine::tipSpeedRatio(turbine, sample.wind, state.rotorSpeed);
    sample.powerCoefficient = turbine::powerCoefficient(turbine.surface, sample.tipSpeedRatio, state.pitch);
    // In still air there is no operating point to leave the table with.
    sample.insideTable = !(sample.wind > 0.0) ||
                         turbine::insideSurface(turbine.surface, sample.tipSpeedRatio, state.pitch);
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
    if (simulation.settling) {
        SweepPoint settled{};
        // Failing to settle within the allowed windows is no error: the run still starts, and
        // simulation.settled keeps the outcome. False here means that a call failed or the run was
        // interrupted.
        if (!settleSimulation(simulation, settled)) {
            return false;
        }
        // This makes the present instant t = 0 of the run. Both lines belong together: the origin
        // resets currentTime, and clearing settling lets the wind move and the demand rates be
        // recorded.
        simulation.originCalls = simulation.calls;
        simulation.settling = false;
    }
    sink(currentSample(simulation));
    while (simulation.calls - simulation.originCalls < intervals) {
        if (!advanceSimulation(simulation)) {
            return false;
        }
        const std::int64_t done = simulation.calls - simulation.originCalls;
        // The last interval is sampled even when it is no multiple of sampleEvery: 10 intervals
        // with every 4th sampled give rows after 0, 4, 8 and 10, the last standing for a shorter
        // stretch.
        if (done % sampleEvery == 0 || done == intervals) {
            sink(currentSample(simulation));
        }
    }
    return finishSimulation(simulation);
}

bool settleSimulation(Simulation& simulation, SweepPoint& point)
{
    // A window of 20 s holds 1600 calls, so settling takes from 3 windows (60 s) to 30 windows
    // (600 s).
    const auto kWindowCalls = static_cast<std::int64_t>(std::llround(kSteadyWindow / kControllerInterval));
    constexpr double kSpeedTolerance = 1e-4;  // relative
    constexpr double kPitchTolerance = 1e-4;  // rad
    constexpr double kPowerTolerance = 1e-4;  // relative

    SweepPoint previous{};
    point = SweepPoint{};
    for (int window = 1; window <= kMaximumSettlingWindows; ++window) {
        // The sums and the count outside the table start afresh in each window, so the early
        // transient drops out of the reported means and timeOutsideTable covers the last window
        // alone. 40 calls outside give 0.5 s.
        SweepPoint sums{};
        std::int64_t callsOutsideTable = 0;
        for (std::int64_t i = 0; i < kWindowCalls; ++i) {
            if (!advanceSimulation(simulation)) {
                return false;
            }
            const Sample sample = currentSample(simulation);
            sums.power += sample.power;
            sums.rotorSpeed += sample.rotorSpeed;
            sums.generatorSpeed += sample.generatorSpeed;
            sums.pitch += sample.pitch;
            sums.torque += sample.torque;
            sums.tipSpeedRatio += sample.tipSpeedRatio;
            callsOutsideTable += sample.insideTable ? 0 : 1;
        }
        const auto n = static_cast<double>(kWindowCalls);
        point = SweepPoint{windAt(*simulation.wind, 0.0),
                           sums.power / n,
                           sums.rotorSpeed / n,
                           sums.generatorSpeed / n,
                           sums.pitch / n,
                           sums.torque / n,
                           sums.tipSpeedRatio / n,
                           currentTime(simulation),
                           false,
                           static_cast<double>(callsOutsideTable) * kControllerInterval,
                           false};
        // Relative for large values, but absolute once the reference falls below 1, so values near
        // zero can still agree. With 1e-4, a power of 2e6 W may differ by 200 W and a rotor speed
        // of 0.8 rad/s by 0.0001 rad/s.
        const auto close = [](double a, double b, double tolerance) {
            return std::abs(a - b) <= tolerance * std::max(std::abs(b), 1.0);
        };
        // In the first window previous is still all zeros; the minimum number of windows keeps
        // that comparison from counting as agreement.
        if (window >= kMinimumSettlingWindows && close(point.rotorSpeed, previous.rotorSpeed, kSpeedTolerance) &&
            std::abs(point.pitch - previous.pitch) <= kPitchTolerance &&
            close(point.power, previous.power, kPowerTolerance)) {
            point.settled = true;
            break;
        }
        previous = point;
    }
    simulation.settled = point.settled;
    // Set after the loop, since each window builds the point anew. A wind exactly at cut-out is
    // not above it.
    point.aboveCutOut = point.windSpeed > simulation.settings.turbine->description.operation.cutOutWind;
    return true;
}

bool runSteadyPoint(const LoadedLibrary& library, const RunSettings& settings, double windSpeed, SweepPoint& point,
                    std::string& failure)
{
    // The simulation keeps a pointer to this local wind, so the wind must stay in scope until the
    // last call has been made.
    const WindInput wind{steadyWind(windSpeed), {}};
    // The wind is steady anyway: the run is its own settling, timed from the first call.
    RunSettings steady = settings;
    steady.settle = false;
    Simulation simulation;
    // The duration given here serves only for the mean wind speed; settleSimulation decides how
    // long the point really runs. The chain stops at the first step that fails, so no last call
    // follows a failed one.
    if (!startSimulation(simulation, library, wind, steady, kMaximumSettlingWindows * kSteadyWindow) ||
        !settleSimulation(simulation, point) || !finishSimulation(simulation)) {
        // Copied out because the simulation holding the reason ends with this function.
        failure = simulation.failure;
        return false;
    }
    point.windSpeed = windSpeed;
    return true;
}

}  // namespace discon::sim
