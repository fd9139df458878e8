// The simulator's two readers of user input, on the same bytes from memory: the whole input as a wind file, and its
// lines as a command line. Checked: a fault, and a note of what a uniform wind file gives beyond the hub-height
// wind, is one line naming its source; what is accepted is what a run can use (rising, finite times; speeds from 0
// to 70 m/s; option values within their documented ranges). Nothing is caught here, so an exception is a finding
// too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host_swap.h"
#include "sim_options.h"
#include "wind_input.h"

namespace {

// Each input goes to checkWind and then to checkOptions, which share nothing but the bytes and the
// speed test inWindRange. Each hands the text to its reader, checks the form of a refusal and
// stops there, or checks every promise about the accepted value and then calls the functions a run
// would call with it. The first broken promise ends the process through invariantBroken. The only
// state kept from one input to the next is the set of default options, which is copied and not
// changed.
constexpr std::size_t kMaxArguments = 64;

// Aborting makes the fuzzer keep the input as a crash. Because this never returns, code after a
// check may rely on the condition it tested.
[[noreturn]] void invariantBroken(const char* what)
{
    std::fprintf(stderr, "discon fuzz: invariant broken: %s\n", what);
    std::abort();
}

// Both ends are in range, so calm air at 0 passes; NaN and infinity do not.
bool inWindRange(double speed) { return std::isfinite(speed) && speed >= 0.0 && speed <= discon::sim::kMaxWindSpeed; }

void checkWind(std::string_view text)
{
    std::string error;
    std::string dropped;
    const auto wind = discon::sim::parseWindText(text, "fuzz.txt", error, &dropped);
    // A note may come only with an accepted wind. Its prefix ends in a space, while a fault needs
    // only the colon, which leaves room for a line number after it.
    if (!dropped.empty() &&
        (!wind || !dropped.starts_with("fuzz.txt: ") || dropped.find_first_of("\r\n") != std::string::npos)) {
        invariantBroken("a note of dropped columns without a wind, or not one line naming the file");
    }
    if (!wind) {
        if (!error.starts_with("fuzz.txt:") || error.find_first_of("\r\n") != std::string::npos) {
            invariantBroken("a wind-file fault is not one line naming the file");
        }
        return;
    }
    if (wind->times.empty() || wind->times.size() != wind->speeds.size()) {
        invariantBroken("an accepted wind file without matching samples");
    }
    for (std::size_t i = 0; i < wind->times.size(); ++i) {
        // Equal times fail as well: 0, 10, 10 is caught at the third sample.
        if (!std::isfinite(wind->times[i]) || (i > 0 && !(wind->times[i] > wind->times[i - 1]))) {
            invariantBroken("accepted wind times that are not finite and rising");
        }
        if (!inWindRange(wind->speeds[i])) {
            invariantBroken("an accepted wind speed outside 0 to 70 m/s");
        }
    }
    const double first = wind->times.front();
    const double last = discon::sim::lastTime(*wind);
    // These times lie before, at, between and after the samples: a file from 0 to 100 s is asked
    // at -1, 0, 50, 100 and 101 s, then at 0 and 600 s. Taking front() relies on the check above
    // that there are samples.
    for (const double time : {first - 1.0, first, 0.5 * (first + last), last, last + 1.0, 0.0, 600.0}) {
        if (!inWindRange(discon::sim::windSpeedAt(*wind, time))) {
            invariantBroken("an interpolated wind speed outside 0 to 70 m/s");
        }
    }
    // A file may end at or before time zero, or later than the longest run; neither gives a
    // duration to average over, so the mean is not asked for.
    if (last > 0.0 && last <= discon::sim::kMaxDuration && !inWindRange(discon::sim::meanWindSpeed(*wind, last))) {
        invariantBroken("a mean wind speed outside 0 to 70 m/s");
    }
}

void checkOptions(std::string_view text)
{
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // The <= lets text that is empty or ends in a newline give a last, empty argument: "a\n"
    // becomes "a" and "". Without a newline the search gives npos, which min cuts to the end of
    // the text.
    while (start <= text.size() && arguments.size() < kMaxArguments) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The pointers lead into the strings of arguments, which must not grow or change while argv is
    // in use. A line holding a zero byte ends there for a reader of C strings.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }

    // Built once, then copied for each input, so that no option set by one input reaches the next.
    static const discon::sim::Options defaults = discon::sim::defaultOptions();
    discon::sim::Options options = defaults;
    std::string error;
    if (!discon::sim::parseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) {
        if (error.empty()) {
            invariantBroken("a refused command line without a reason");
        }
        return;
    }
    if (!error.empty()) {
        invariantBroken("an accepted command line with a reason");
    }
    if (options.steadySpeed && !inWindRange(*options.steadySpeed)) {
        invariantBroken("a steady wind outside 0 to 70 m/s");
    }
    if (options.duration && !(*options.duration > 0.0 && *options.duration <= discon::sim::kMaxDuration)) {
        invariantBroken("a duration outside (0, 1e6] s");
    }
    // The negated comparison also catches a NaN turbulence, which would slip through a test for
    // values below 0 or at least 1.
    if (!(options.turbulence >= 0.0 && options.turbulence < 1.0) || options.substeps < 1 || options.substeps > 1000) {
        invariantBroken("a turbulence intensity or a substep count out of range");
    }
    const double rows = options.outputStep / discon::sim::kControllerInterval;
    // With an interval of 0.0125 s, a step of 0.05 s gives 4 rows and passes; 0.02 s gives 1.6,
    // which is 0.4 from a whole number and fails. The lower bound stops a step of zero, which is
    // its own rounded value.
    if (!(rows >= 0.5 && rows < 1e9) || std::abs(rows - std::round(rows)) > 1e-6 * rows) {
        invariantBroken("an output step that is no whole number of controller intervals");
    }
    if (options.name.empty() || options.name.find_first_of("/\\") != std::string::npos) {
        invariantBroken("an output name that is empty or names a folder");
    }
    if (options.sweep) {
        const discon::sim::SweepRange& range = *options.sweep;
        if (!(inWindRange(range.from) && inWindRange(range.to) && range.from <= range.to && range.step > 0.0)) {
            invariantBroken("a sweep outside 0 to 70 m/s");
        }
        const std::size_t count = discon::sim::sweepCount(range);
        if (count < 1 || count > 1000) {
            invariantBroken("a sweep of no speeds or more than 1000");
        }
        // There is no tolerance here: rounding in from + i * step must not carry the last speed
        // past the upper bound.
        for (std::size_t i = 0; i < count; ++i) {
            const double speed = discon::sim::sweepSpeed(range, i);
            if (!(speed >= range.from && speed <= range.to)) {
                invariantBroken("a sweep speed outside its bounds");
            }
        }
        if (options.windGiven || options.duration || options.turbulence != 0.0) {
            invariantBroken("a sweep accepted with a wind of its own");
        }
    }
    // The text is thrown away; the call is made to run the formatting on whatever options were
    // accepted.
    static_cast<void>(discon::sim::helpText(options));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkWind(text);
    checkOptions(text);
    return 0;
}
