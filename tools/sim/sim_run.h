#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sim_output.h"
#include "simulation.h"

namespace discon::sim {

// The wind and the length of one run, and how its summary names the wind.
struct RunPlan {
    WindInput wind;
    double duration = 0.0;
    std::string description;  // "steady 8 m/s", "gust.txt, turbulence 10 % (seed 7)"
};

// A run in the given history: steady (source is the speed's text) or not (source names the samples, a file's path).
// The duration is the one given, else 600 s for a steady wind, else the history's last time; the turbulence is laid
// over that duration. Returns false with a one-line error when the run cannot be made.
bool planRun(WindHistory history, const std::string& source, bool steady, std::optional<double> duration,
             double turbulence, std::uint64_t seed, RunPlan& plan, std::string& error);

// What a run's summary tells.
struct RunSummary {
    TurbineFigures figures;
    PhaseMeans phases;
    Excursion outsideTable;
    Excursion aboveCutOut;
    std::int64_t rows = 0;
    double outputStep = 0.0;
    bool turbulent = false;
    bool completed = false;
    double elapsed = 0.0;  // s of wall time
};

// Flies the plan, handing each output row's sample (every outputStep, a whole multiple of the controller interval)
// to the sink, and gathers the summary: the rows by phase and the excursions beyond the table and cut-out.
RunSummary flyRun(Simulation& simulation, const LoadedLibrary& library, const RunPlan& plan,
                  const RunSettings& settings, double outputStep, const std::function<void(const Sample&)>& sink);

// "the turbine had not settled after 600 s ..." when the settling ended without two agreeing windows, else empty.
std::string unsettledText(const Simulation& simulation);

// "largest demand rates, call to call: torque ... N m/s at ... s (limits.max_torque_rate ...), pitch ... deg/s ...":
// the run's largest change of each demand between two calls, beside the actuator's limit.
std::string demandRateText(const Simulation& simulation);

// The summary of a completed run: its first line (the times and the controller calls), the largest demand rates,
// the phase table and the excursions' warnings.
std::string runSummaryText(const RunSummary& summary, const Simulation& simulation, const RunPlan& plan);

}  // namespace discon::sim
