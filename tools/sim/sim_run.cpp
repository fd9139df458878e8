/*
 * Turns a wind into a plan, flies the plan and words the outcome. planRun settles the wind and
 * duration; flyRun passes each sample to the caller's sink and then sorts it into the summary. The
 * text functions afterwards read the simulation as well as the summary, because the times, the
 * call count and the demand rates are kept only there. They therefore need the same Simulation
 * object that flyRun was given.
 */
#include "sim_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "sim_options.h"
#include "turbulence.h"

namespace discon::sim {

bool planRun(WindHistory history, const std::string& source, bool steady, std::optional<double> duration,
             double turbulence, std::uint64_t seed, RunPlan& plan, std::string& error)
{
    plan = RunPlan{};
    plan.wind.history = std::move(history);
    plan.duration = kDefaultSteadyDuration;
    if (steady) {
        plan.description = "steady " + source + " m/s";
    } else {
        plan.duration = lastTime(plan.wind.history);
        plan.description = std::filesystem::path(source).filename().string();
        // Only a length taken from the file is held to this limit; a given duration replaces it
        // below.
        if (!duration && plan.duration > kMaxDuration) {
            error = source + ": the wind file runs to " + std::to_string(std::llround(plan.duration)) +
                    " s, longer than a run may be (1e6 s): give --duration";
            return false;
        }
    }
    if (duration) {
        plan.duration = *duration;
    }
    if (plan.duration < kControllerInterval) {
        error = "the run is shorter than one controller interval of 0.0125 s (give --duration)";
        return false;
    }
    // This has to follow the choice of duration, since both the mean wind speed and the turbulence
    // are made for the final length of the run. An intensity of 0.1 is shown as "turbulence 10 %".
    if (turbulence > 0.0) {
        plan.wind.turbulence = makeTurbulence(turbulence, meanWindSpeed(plan.wind.history, plan.duration),
                                              plan.duration, seed);
        char text[64];
        std::snprintf(text, sizeof text, ", turbulence %g %% (seed %llu)", turbulence * 100.0,
                      static_cast<unsigned long long>(seed));
        plan.description += text;
    }
    return true;
}

RunSummary flyRun(Simulation& simulation, const LoadedLibrary& library, const RunPlan& plan,
                  const RunSettings& settings, double outputStep, const std::function<void(const Sample&)>& sink)
{
    RunSummary summary;
    summary.figures = turbineFigures(*settings.turbine);
    summary.phases = makePhaseMeans(summary.figures.ratedWind);
    summary.outputStep = outputStep;
    summary.turbulent = plan.wind.turbulence.intensity > 0.0;
    // Rounded because the quotient of two decimal fractions can land just below a whole number,
    // which a plain cast would cut to one less. With the 0.0125 s interval, an output step of 0.05
    // s gives 4. The result is used as a divisor, so outputStep must not round to zero intervals.
    const int sampleEvery = static_cast<int>(std::lround(outputStep / kControllerInterval));
    const auto start = std::chrono::steady_clock::now();
    summary.completed = runSimulation(simulation, library, plan.wind, settings, plan.duration, sampleEvery,
                                      [&](const Sample& sample) {
                                          sink(sample);
                                          // The first row is the starting state; every later one stands for the
                                          // interval before it.
                                          const bool first = summary.rows++ == 0;
                                          // The two excursion tests are independent, so one sample
                                          // can count in both. They include the starting row,
                                          // flagged as first, while the phase means below leave it
                                          // out because no interval precedes it.
                                          if (!sample.insideTable) {
                                              addToExcursion(summary.outsideTable, sample, first);
                                          }
                                          if (sample.wind > summary.figures.cutOutWind) {
                                              addToExcursion(summary.aboveCutOut, sample, first);
                                          }
                                          if (!first) {
                                              addToPhases(summary.phases, sample);
                                          }
                                      });
    // Wall time covers the settling and the time spent in the sink too. It is set even when the
    // run stopped early, so completed must be checked before the summary is read as a whole run.
    summary.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
}

std::string unsettledText(const Simulation& simulation)
{
    // A run without settling also has settled false; the test for a settling time above zero keeps
    // it from being reported as unsettled.
    if (!(settlingTime(simulation) > 0.0) || simulation.settled) {
        return {};
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "the turbine had not settled after %.0f s in the wind of t = 0: the run starts from where it stood",
                  settlingTime(simulation));
    return text;
}

std::string demandRateText(const Simulation& simulation)
{
    const DemandRates& rates = simulation.largestRates;
    const turbine::LimitsDescription& limits = simulation.settings.turbine->description.limits;
    char text[320];
    // Pitch rates are held in rad/s and shown in deg/s, so 0.1 rad/s prints as 5.7296.
    std::snprintf(text, sizeof text,
                  "largest demand rates, call to call: torque %.1f N m/s at %.2f s (limits.max_torque_rate %g), pitch "
                  "%.4f deg/s at %.2f s (limits.max_pitch_rate %.4f deg/s)\n",
                  rates.torque, rates.torqueTime, limits.maxTorqueRate, rates.pitch * 180.0 / std::numbers::pi,
                  rates.pitchTime, limits.maxPitchRate * 180.0 / std::numbers::pi);
    return text;
}

std::string runSummaryText(const RunSummary& summary, const Simulation& simulation, const RunPlan& plan)
{
    char first[160];
    // The counter holds intervals, so the first call and the last one are added: 60 s of settling
    // and a 600 s run make 4800 + 48000 intervals and 52802 calls. This holds only for a completed
    // run, in which the last call was made.
    std::snprintf(first, sizeof first,
                  ": %.1f s simulated in %.3f s after %.1f s of settling in the wind of t = 0, left out of the outputs "
                  "(%lld controller calls)\n",
                  currentTime(simulation), summary.elapsed, settlingTime(simulation),
                  static_cast<long long>(simulation.calls) + 2);
    const double runTime = currentTime(simulation);
    return plan.description + first + demandRateText(simulation) +
           phaseSummary(summary.phases, summary.outputStep, summary.turbulent) +
           tableExcursionText(summary.outsideTable, summary.outputStep, runTime, summary.figures) +
           cutOutExcursionText(summary.aboveCutOut, summary.outputStep, runTime, summary.figures);
}

}  // namespace discon::sim
