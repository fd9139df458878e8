/*
 * Turns the command line into Options and supplies the defaults, the help text and the arithmetic
 * of a sweep. The caller starts from defaultOptions, and parseOptions overwrites the fields that
 * are given, so a repeated option takes its last value. Each value is converted as a whole and
 * checked against its range before it is stored. Conflicts between options are checked only after
 * the last argument, so their order does not matter. sweepCount and sweepSpeed then list the
 * speeds of a range that parseSweep has accepted.
 */
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "host_swap.h"
#include "tool_location.h"
#include "wind_input.h"

// In the build folder the defaults are the built library and the source tree's example; anywhere else (installed)
// they are found from the executable's own folder, where the install rules put them.
#ifndef DISCON_SIM_BUILD_FOLDER
#define DISCON_SIM_BUILD_FOLDER ""
#endif
#ifndef DISCON_SIM_DEFAULT_LIBRARY
// A relative default such as this one is looked up from the folder the program is started in.
#define DISCON_SIM_DEFAULT_LIBRARY "libdiscon.so"
#endif
#ifndef DISCON_SIM_DEFAULT_PARAMETERS
#define DISCON_SIM_DEFAULT_PARAMETERS "examples/vorn5mw.in"
#endif
#ifndef DISCON_SIM_DEFAULT_TURBINE
#define DISCON_SIM_DEFAULT_TURBINE "examples/vorn5mw.yaml"
#endif
#ifndef DISCON_SIM_INSTALLED_LIBRARY
// Relative to the executable's folder, to which defaultOptions joins it; it has to match where the
// install rules put the file.
#define DISCON_SIM_INSTALLED_LIBRARY "../lib/libdiscon.so"
#endif
#ifndef DISCON_SIM_INSTALLED_PARAMETERS
#define DISCON_SIM_INSTALLED_PARAMETERS "../share/discon/examples/vorn5mw.in"
#endif
#ifndef DISCON_SIM_INSTALLED_TURBINE
#define DISCON_SIM_INSTALLED_TURBINE "../share/discon/examples/vorn5mw.yaml"
#endif

namespace discon::sim {

namespace {

// The limit also appears as a number in the --sweep error text in parseOptions.
constexpr std::size_t kMaxSweepPoints = 1000;

// Tells whether value is unit times a whole number of at least 1, within rounding. With a unit of
// 0.0125, 0.05 gives a count of 4 and passes. 0.02 gives 1.6, rounds to 2 and misses 0.025 by
// 0.005, so it fails; 0.005 rounds to 0 and fails on the count.
bool isWholeMultiple(double value, double unit)
{
    const double count = std::round(value / unit);
    // The tolerance is absolute up to 1 and grows with the value above that, as rounding errors
    // do.
    return count >= 1.0 && std::abs(value - count * unit) <= 1e-9 * std::max(1.0, value);
}

// Splits FROM:TO:STEP at its first two colons: "5:25:0.5" has them at 1 and 4 and gives 5, 25 and
// 0.5. The range is written only when all checks pass.
bool parseSweep(std::string_view text, SweepRange& range)
{
    const std::size_t first = text.find(':');
    // Without a first colon, second becomes npos as well, so a single test covers both.
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    const auto from = parseNumber(text.substr(0, first));
    const auto to = parseNumber(text.substr(first + 1, second - first - 1));
    const auto step = parseNumber(text.substr(second + 1));
    // FROM equal to TO is allowed and gives one speed. The step must be above zero because the
    // count divides by it.
    if (!from || !to || !step || *from < 0.0 || *to < *from || *to > kMaxWindSpeed || *step <= 0.0) {
        return false;
    }
    // Counted in floating point first: a tiny step gives a count no integer holds.
    if (std::floor((*to - *from) / *step + 1e-9) + 1.0 > static_cast<double>(kMaxSweepPoints)) {
        return false;
    }
    range = SweepRange{*from, *to, *step};
    return true;
}

// Reads the whole text as a decimal integer, or returns nothing. Blanks, a leading plus sign,
// trailing characters and values too large for the type are refused, and so is a minus sign when
// the type is unsigned.
template <typename Integer>
std::optional<Integer> parseInteger(std::string_view text)
{
    Integer value{};
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use without calling that an error, so
    // "12x" is caught only by comparing the end.
    if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Written as conditions that must hold, these checks also refuse NaN, for which each comparison is
// false.
bool validSteadySpeed(double speed) { return speed >= 0.0 && speed <= kMaxWindSpeed; }
bool validDuration(double seconds) { return seconds > 0.0 && seconds <= kMaxDuration; }
bool validTurbulence(double intensity) { return intensity >= 0.0 && intensity < 1.0; }
bool validOutputStep(double seconds)
{
    // The step must be a whole number of controller intervals; a value of zero or below fails in
    // isWholeMultiple, where the count must reach 1.
    return seconds <= kMaxDuration && isWholeMultiple(seconds, kControllerInterval);
}

Options defaultOptions()
{
    Options options;
    const std::filesystem::path here = executableFolder();
    // When the executable's folder is unknown there is nothing to join the installed paths to, so
    // the build defaults serve here too.
    if (here.empty() || runsFromFolder(here, DISCON_SIM_BUILD_FOLDER)) {
        options.library = DISCON_SIM_DEFAULT_LIBRARY;
        options.parameterFile = DISCON_SIM_DEFAULT_PARAMETERS;
        options.turbine = DISCON_SIM_DEFAULT_TURBINE;
    } else {
        // Normalizing removes the step up: from /usr/bin, "../lib/libdiscon.so" becomes
        // /usr/lib/libdiscon.so. It works on the text alone and does not need the file to exist.
        options.library = (here / DISCON_SIM_INSTALLED_LIBRARY).lexically_normal().string();
        options.parameterFile = (here / DISCON_SIM_INSTALLED_PARAMETERS).lexically_normal().string();
        options.turbine = (here / DISCON_SIM_INSTALLED_TURBINE).lexically_normal().string();
    }
    return options;
}

// Counts both ends, and needs a step above zero. 5:10:2 gives floor(2.5) + 1 = 3 speeds: 5, 7 and
// 9, with TO not reached. For 0:0.3:0.1 the quotient is just below 3, and the slack lifts it to
// give 4 speeds.
std::size_t sweepCount(const SweepRange& range)
{
    // A little slack so that 5:25:0.5 reaches 25 despite rounding.
    return static_cast<std::size_t>(std::floor((range.to - range.from) / range.step + 1e-9)) + 1;
}

double sweepSpeed(const SweepRange& range, std::size_t index)
{
    // Computed from the index, so rounding does not build up from speed to speed. The cap keeps
    // the last one from passing TO: 3 * 0.1 comes out slightly above 0.3 and is cut to it.
    return std::min(range.from + static_cast<double>(index) * range.step, range.to);
}

// Expects the arguments without the program name. On failure the options may already hold values
// from earlier arguments, so the caller should use only the error.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error)
{
    bool turbulenceGiven = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view option(argv[i]);
        std::string_view value;
        bool hasValue = false;
        // Splits "--wind=8" into the option and its value. Only the first equals sign counts, so a
        // value may contain others. An argument with a single dash is never split.
        if (const std::size_t equals = option.find('='); option.starts_with("--") && equals != std::string_view::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            hasValue = true;
        }
        const auto flag = [&](bool& target) {
            if (hasValue) {
                error = "option " + std::string(option) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // Takes the value after the equals sign or else the next argument, moving i past it so the
        // loop does not read it as an option. The next argument is taken even when it begins with
        // dashes.
        const auto takeValue = [&]() {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    error = "option " + std::string(option) + " needs a value (see --help)";
                    return false;
                }
                value = argv[++i];
            }
            return true;
        };
        // Always returns false, so a branch can set the error and leave with one return statement.
        const auto bad = [&](const char* expected) {
            error = "bad value \"" + std::string(value) + "\" for " + std::string(option) + ": expected " + expected;
            return false;
        };

        if (option == "--help" || option == "-h") {
            // Help does not end the parsing: a bad argument after it is still an error.
            if (!flag(options.help)) {
                return false;
            }
        } else if (option == "--no-plot") {
            // The flag lambda can only set a bool to true, so it fills a temporary here and the
            // plot option is then turned off.
            bool noPlot = false;
            if (!flag(noPlot)) {
                return false;
            }
            options.plot = false;
        } else if (option == "--full-precision") {
            if (!flag(options.fullPrecision)) {
                return false;
            }
        } else if (option == "--library" || option == "--params" || option == "--turbine" || option == "--wind" ||
                   option == "--out" || option == "--name") {
            if (!takeValue()) {
                return false;
            }
            // Reached by "--out=" or an empty argument; the paths and names of this group must not
            // be empty.
            if (value.empty()) {
                return bad("a non-empty text");
            }
            if (option == "--library") {
                options.library = value;
            } else if (option == "--params") {
                options.parameterFile = value;
            } else if (option == "--turbine") {
                options.turbine = value;
            } else if (option == "--wind") {
                // Whatever reads as a number is a steady speed, never a file name ("./8" names a file).
                options.steadySpeed.reset();
                // Text that looks like a number but is malformed or out of range is an error and
                // is not tried as a file. The reset before this lets a later file name replace an
                // earlier speed.
                if (looksLikeNumber(value)) {
                    const auto speed = parseNumber(value);
                    if (!speed || !validSteadySpeed(*speed)) {
                        return bad(kSteadyWindExpected);
                    }
                    options.steadySpeed = *speed;
                }
                // The text is kept for a steady speed too, since runOnce passes it on to planRun
                // with the wind history.
                options.wind = value;
                options.windGiven = true;
            } else if (option == "--out") {
                options.outDir = value;
            } else {
                // The name is joined to the output folder, and a separator in it could lead to
                // another folder. Both kinds of slash are refused on each platform.
                if (value.find_first_of("/\\") != std::string_view::npos) {
                    return bad("a file name without a folder");
                }
                options.name = value;
            }
        } else if (option == "--duration") {
            if (!takeValue()) {
                return false;
            }
            const auto number = parseNumber(value);
            if (!number || !validDuration(*number)) {
                return bad(kDurationExpected);
            }
            options.duration = *number;
        } else if (option == "--turbulence") {
            if (!takeValue()) {
                return false;
            }
            const auto number = parseNumber(value);
            if (!number || !validTurbulence(*number)) {
                return bad(kTurbulenceExpected);
            }
            options.turbulence = *number;
            // Zero is a valid intensity, so the value alone cannot show that the option was given;
            // the sweep check below needs to know.
            turbulenceGiven = true;
        } else if (option == "--seed") {
            if (!takeValue()) {
                return false;
            }
            // The unsigned type makes a negative seed fail to parse, so no range check is needed.
            const auto number = parseInteger<std::uint64_t>(value);
            if (!number) {
                return bad("a whole number from 0");
            }
            options.seed = *number;
        } else if (option == "--substeps") {
            if (!takeValue()) {
                return false;
            }
            const auto number = parseInteger<int>(value);
            if (!number || *number < 1 || *number > 1000) {
                return bad("a whole number from 1 to 1000");
            }
            options.substeps = *number;
        } else if (option == "--output-step") {
            if (!takeValue()) {
                return false;
            }
            const auto number = parseNumber(value);
            if (!number || !validOutputStep(*number)) {
                return bad(kOutputStepExpected);
            }
            options.outputStep = *number;
        } else if (option == "--sweep") {
            if (!takeValue()) {
                return false;
            }
            SweepRange range{};
            if (!parseSweep(value, range)) {
                // The limits in this text repeat those tested in parseSweep and must change with
                // them.
                return bad("FROM:TO:STEP in m/s with 0 <= FROM <= TO <= 70, STEP > 0 and at most 1000 speeds");
            }
            options.sweep = range;
        } else {
            // Quotes the argument in full, because option has already lost any part after an
            // equals sign.
            error = "unknown option \"" + std::string(argv[i]) + "\" (see --help)";
            return false;
        }
    }
    // windGiven is tested because the wind text itself does not tell whether the user supplied it.
    if (options.sweep && (options.windGiven || options.duration || turbulenceGiven)) {
        error = "--sweep runs steady winds of its own: it takes no --wind, --duration or --turbulence";
        return false;
    }
    // Filled in last, when it is known whether --sweep appears anywhere, so the two modes use
    // different files by default.
    if (options.name.empty()) {
        options.name = options.sweep ? "sweep" : "run";
    }
    return true;
}

// The library, parameter, turbine and folder defaults come from the argument. The other bracketed
// values are fixed text and have to be edited when those defaults change.
std::string helpText(const Options& defaults)
{
    return "Usage: discon-sim [options]\n"
           "Runs a Bladed-style controller library (DISCON) in closed loop with a one-degree-of-freedom model of the\n"
           "turbine a description gives (the VORN 5MW reference turbine by default), calling it every 0.0125 s as a\n"
           "simulation host does, and writes a CSV, a PNG figure (with gnuplot) and a summary. Each run first\n"
           "settles in the wind of t = 0 until the controller holds the turbine steady; the settling is left out of\n"
           "the outputs.\n"
           "\n"
           "Options (default in brackets):\n"
           "  --library PATH         controller library to load [" +
           defaults.library +
           "]\n"
           "  --params PATH          parameter file handed to the controller [" +
           defaults.parameterFile +
           "]\n"
           "  --turbine PATH         turbine description (YAML) to fly [" +
           defaults.turbine +
           "]\n"
           "  --wind SPEED|FILE      steady wind speed from 0 to 70 m/s, or a wind file: lines of time [s] and wind\n"
           "                         speed [m/s], linearly interpolated [8]\n"
           "  --duration SECONDS     simulated time [600 for a steady wind; a wind file's last time]\n"
           "  --turbulence I         turbulence intensity (0.1 is 10 %) added with the Kaimal spectrum [0, none]\n"
           "  --seed N               seed of the turbulence: the same seed gives the same wind [1]\n"
           "  --sweep FROM:TO:STEP   run each steady wind speed FROM, FROM+STEP, ... TO (m/s) to steady state and\n"
           "                         report the means as a table, a CSV and a power-curve figure [off]\n"
           "  --out DIR              folder for the outputs, made when missing [" +
           defaults.outDir +
           "]\n"
           "  --name NAME            root name of the output files NAME.csv, NAME.png, NAME.gp\n"
           "                         [run; sweep with --sweep]\n"
           "  --output-step SECONDS  interval of the CSV rows, a whole multiple of 0.0125 s [0.05]\n"
           "  --substeps N           turbine-model steps per 0.0125 s controller interval [4]\n"
           "  --full-precision       write the CSV's numbers in full: the shortest text that reads back as the\n"
           "                         same double [off: fixed decimals per column]\n"
           "  --no-plot              write no figure\n"
           "  --help                 show this help and exit\n"
           "\n"
           "Exit status: 0 done; 1 the controller set fail negative or returned an unusable demand (its message is\n"
           "shown); 2 a bad option, a turbine description or performance table that cannot be used, a library that\n"
           "cannot be loaded or has no DISCON, a bad wind file, or an output that cannot be written.\n";
}

}  // namespace discon::sim
