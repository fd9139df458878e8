#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace discon::sim {

struct SweepRange {
    double from;
    double to;
    double step;
};

struct Options {
    std::string library;
    std::string parameterFile;
    std::string turbine;                      // the turbine description (YAML)
    std::string wind = "8";                   // as given: a steady speed or a wind file
    std::optional<double> steadySpeed = 8.0;  // m/s, when wind is a number; otherwise wind names a file
    bool windGiven = false;
    std::optional<double> duration;
    double turbulence = 0.0;
    std::uint64_t seed = 1;
    int substeps = 4;
    double outputStep = 0.05;
    std::string outDir = "out/sim";
    std::string name;
    std::optional<SweepRange> sweep;
    bool plot = true;
    bool fullPrecision = false;  // the CSV's numbers in their shortest round-trip text
    bool help = false;
};

inline constexpr double kDefaultSteadyDuration = 600.0;  // s
inline constexpr double kMaxDuration = 1.0e6;            // s, the longest run

// The values the run's options take, and how a refusal says what was expected.
bool validSteadySpeed(double speed);     // m/s, 0 to kMaxWindSpeed
bool validDuration(double seconds);      // above 0, at most kMaxDuration
bool validTurbulence(double intensity);  // from 0 up to (not including) 1
bool validOutputStep(double seconds);    // a whole multiple of the controller interval, at most kMaxDuration
inline constexpr const char* kSteadyWindExpected = "a steady wind speed from 0 to 70 m/s, or a wind file";
inline constexpr const char* kDurationExpected = "a time in seconds above 0 and at most 1e6";
inline constexpr const char* kTurbulenceExpected = "an intensity from 0 up to (not including) 1, such as 0.1";
inline constexpr const char* kOutputStepExpected = "a whole multiple of 0.0125 s, at most 1e6 s";

// The options with the defaults built in (the built library, the example parameter file and turbine description).
Options defaultOptions();

// Parses the command line (argv[0] excluded); on a fault returns false with a one-line reason.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

std::string helpText(const Options& defaults);

// The wind speeds of a sweep, from FROM to TO (included when the steps reach it).
std::size_t sweepCount(const SweepRange& range);
double sweepSpeed(const SweepRange& range, std::size_t index);

}  // namespace discon::sim
