// simulate() and sweep(): the simulator's own runs, with the GIL released, the loaded controller held by one run at
// a time, its standard output captured and the interpreter's signals (Ctrl-C) heeded while it runs.

#include <array>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "bindings.h"
#include "controller_loader.h"
#include "number_text.h"
#include "output_capture.h"
#include "sim_options.h"
#include "sim_output.h"
#include "sim_run.h"
#include "simulation.h"
#include "wind_input.h"

namespace py = pybind11;

namespace discon::python {

namespace {

using namespace discon::sim;

// Looks for a pending signal every few milliseconds of a run that works with the GIL released: takes the GIL and runs
// the interpreter's handlers, whose exception (KeyboardInterrupt) stops the run; it is raised once the run has unwound.
// Outside the main thread the interpreter runs no handlers: the main thread gets the signal.
class SignalWatch {
public:
    // True tells the run to stop. The cheap tests come first: calls 1 to 15 only count, the 16th
    // reads the clock, and the GIL is taken only if 10 ms have passed since the last look.
    bool operator()()
    {
        if (++calls_ % kCallsPerLook != 0) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kInterval) {
            return false;
        }
        last_ = now;
        // The run released the GIL, and the interpreter's signal check may only be made while
        // holding it. It is given back on return.
        const py::gil_scoped_acquire acquired;
        // A nonzero result leaves the handler's exception pending in this thread's interpreter
        // state, where it waits until raiseIfStopped picks it up.
        raised_ = PyErr_CheckSignals() != 0;
        return raised_;
    }
    // With the GIL held again: the handler's exception, when one stopped the run.
    void raiseIfStopped() const
    {
        // error_already_set takes over the pending Python exception, so it may be built only when
        // one is set.
        if (raised_) {
            throw py::error_already_set();
        }
    }

private:
    static constexpr int kCallsPerLook = 16;
    static constexpr std::chrono::milliseconds kInterval{10};
    int calls_ = 0;
    bool raised_ = false;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Copies the rows into a new NumPy array, so the GIL must be held. No rows give an array of shape
// (0, Columns), which still shows the column count.
template <std::size_t Columns>
py::array_t<double> rowsArray(const std::vector<std::array<double, Columns>>& rows)
{
    py::array_t<double> result({rows.size(), Columns});
    double* data = result.mutable_data();
    for (const auto& row : rows) {
        // std::copy returns the position after the last value written, which is where the next row
        // starts in the contiguous row-major buffer.
        data = std::copy(row.begin(), row.end(), data);
    }
    return result;
}

// A controller loaded for the length of one call, with the process-wide lock held and standard output captured
// throughout.
class ControllerSession {
public:
    // The lock is taken before standard output is redirected, and the redirection is in place
    // before the library loads, so what loading prints is captured too. If loading fails, the
    // throw skips this class's destructor, but the members already built still restore the output
    // and release the lock.
    ControllerSession(const std::string& path, bool live) : guard_(processStateLock()), output_(live)
    {
        std::string error;
        library_ = loadController(path, error);
        if (library_.entry == nullptr) {
            throw SimulationError(error);
        }
    }
    // Runs before the members are destroyed, so the library is unloaded with the lock still held.
    ~ControllerSession() { unloadController(library_); }
    ControllerSession(const ControllerSession&) = delete;
    ControllerSession& operator=(const ControllerSession&) = delete;
    const LoadedLibrary& library() const { return library_; }
    // Ends the capture: call it after the last call into the controller, as later prints go to the
    // real standard output.
    std::string output() { return output_.finish(); }

private:
    // The declaration order matters: members are built from the top and destroyed from the bottom,
    // so the lock is the first thing taken and the last released.
    std::lock_guard<std::mutex> guard_;
    OutputCapture output_;
    LoadedLibrary library_;
};

RunSettings settingsFor(const TurbineHandle& turbine, const std::string& parameters, int substeps, SignalWatch& watch)
{
    RunSettings settings;
    settings.parameterFile = parameters;
    settings.outputName = "discon";
    settings.turbine = turbine.get();
    settings.substeps = substeps;
    // The watch is held by reference, so it must outlive these settings and each run that uses
    // them.
    settings.interrupted = [&watch] { return watch(); };
    return settings;
}

void checkSubsteps(int substeps)
{
    if (substeps < 1 || substeps > 1000) {
        throw ArgumentError("bad substeps " + std::to_string(substeps) + ": expected a whole number from 1 to 1000");
    }
}

// The failure with what the controller printed before it: the log is the run's, and the reason is often in it.
[[noreturn]] void fail(const std::string& message, std::string log) { throw SimulationError(message, std::move(log)); }

// The phase's fields are sums over its samples, and count turns them into means: 200 samples at an
// output step of 0.05 s make 10 s, and a wind sum of 1600 gives 8 m/s. A phase without samples
// reports time 0 and NaN means.
py::dict phaseDict(const PhaseMeans::Phase& phase, double outputStep)
{
    py::dict result;
    result["name"] = phase.name;
    result["low"] = phase.low;
    result["high"] = phase.high;
    result["time"] = phase.count * outputStep;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    result["wind"] = phase.count > 0.0 ? phase.wind / phase.count : nan;
    result["power"] = phase.count > 0.0 ? phase.power / phase.count : nan;
    result["generator_speed"] = phase.count > 0.0 ? phase.speed / phase.count : nan;
    result["pitch"] = phase.count > 0.0 ? phase.pitch / phase.count : nan;
    return result;
}

// wind: a steady speed, a wind file's path, or the samples (times, speeds).
py::tuple simulate(const TurbineHandle& turbine, const std::string& parameters, const py::object& wind,
                   std::optional<double> duration, double turbulence, std::uint64_t seed, const std::string& library,
                   double outputStep, int substeps, bool live)
{
    checkSubsteps(substeps);
    const auto refuse = [](const char* name, double value, const char* expected) {
        throw ArgumentError(std::string("bad ") + name + " " + turbine::formatNumber(value) + ": expected " + expected);
    };
    if (duration && !validDuration(*duration)) {
        refuse("duration", *duration, kDurationExpected);
    }
    if (!validTurbulence(turbulence)) {
        refuse("turbulence", turbulence, kTurbulenceExpected);
    }
    if (!validOutputStep(outputStep)) {
        refuse("output_step", outputStep, kOutputStepExpected);
    }
    std::optional<double> steady;
    std::string windPath;
    std::vector<double> times;
    std::vector<double> speeds;
    // A string is a path and a tuple holds times and speeds. Anything else, a list included, must
    // convert to a number, or the cast throws.
    if (py::isinstance<py::str>(wind)) {
        windPath = wind.cast<std::string>();
    } else if (py::isinstance<py::tuple>(wind)) {
        const auto samples = wind.cast<py::tuple>();
        // The casts copy the samples into C++ vectors, so the run can read them without the GIL.
        times = samples[0].cast<std::vector<double>>();
        speeds = samples[1].cast<std::vector<double>>();
    } else {
        steady = wind.cast<double>();
        if (!validSteadySpeed(*steady)) {
            refuse("wind", *steady, "a steady wind speed from 0 to 70 m/s, a wind file, or (times, speeds)");
        }
    }
    RunPlan plan;
    Simulation simulation;
    RunSummary summary;
    std::vector<std::array<double, kRunCsvColumns>> rows;
    std::string error;
    std::string dropped;  // what a uniform wind file held that the run leaves out
    std::string log;
    SignalWatch watch;
    {
        // Until this block ends no Python object may be touched. An exception leaving it takes the
        // GIL back during unwinding, before it is turned into a Python one.
        py::gil_scoped_release released;
        std::optional<WindHistory> history;
        std::string source;
        if (steady) {
            history = steadyWind(*steady);
            source = turbine::formatNumber(*steady);
        } else if (!windPath.empty()) {
            history = readWindFile(windPath, error, &dropped);
            source = windPath;
        } else {
            history = windFromSamples(times, speeds, error);
            source = "wind samples";
        }
        // The plan is made only when there is a wind history, and error holds the reason of
        // whichever step failed. Both come before the session, so a bad wind is refused without
        // waiting for the lock or loading the controller.
        if (!history ||
            !planRun(std::move(*history), source, steady.has_value(), duration, turbulence, seed, plan, error)) {
            throw WindError(error);
        }
        // Must come after the GIL is released: the run that holds the process-wide lock needs the
        // GIL for its signal checks, so waiting here with the GIL held could deadlock the two.
        ControllerSession session(library, live);
        summary = flyRun(simulation, session.library(), plan, settingsFor(turbine, parameters, substeps, watch),
                         outputStep, [&](const Sample& sample) { rows.push_back(runCsvFields(sample)); });
        log = session.output();
    }
    // Comes before any other use of Python, since an exception may be pending, and before the
    // completion test, so that Ctrl-C surfaces as itself and not as a failed run.
    watch.raiseIfStopped();
    if (!summary.completed) {
        fail(simulation.failure, log);
    }
    py::dict result;
    result["text"] = runSummaryText(summary, simulation, plan);
    result["description"] = plan.description;
    result["duration"] = currentTime(simulation);
    result["settling_time"] = settlingTime(simulation);
    // A run with no settling time to wait for counts as settled.
    result["settled"] = simulation.settled || !(settlingTime(simulation) > 0.0);
    result["controller_calls"] = simulation.calls + 2;
    py::list phases;
    for (const PhaseMeans::Phase& phase : summary.phases.phases) {
        phases.append(phaseDict(phase, outputStep));
    }
    result["phases"] = phases;
    py::list warnings;
    const double runTime = currentTime(simulation);
    // Empty texts are skipped and one trailing newline is cut, so "text\n" is listed as "text".
    for (const std::string& warning :
         {dropped, unsettledText(simulation),
          tableExcursionText(summary.outsideTable, outputStep, runTime, summary.figures),
          cutOutExcursionText(summary.aboveCutOut, outputStep, runTime, summary.figures)}) {
        if (!warning.empty()) {
            warnings.append(warning.back() == '\n' ? warning.substr(0, warning.size() - 1) : warning);
        }
    }
    result["warnings"] = warnings;
    result["log"] = decodedText(log);
    return py::make_tuple(rowsArray(rows), result);
}

// Runs all the speeds in one controller session and stops at the first failure, whose exception
// replaces the rows gathered so far: with 8, 10 and 12 m/s and a failure at 10, 12 is not run and
// no row is returned.
py::tuple sweep(const TurbineHandle& turbine, const std::string& parameters, const std::vector<double>& winds,
                const std::string& library, int substeps, bool live)
{
    checkSubsteps(substeps);
    // All speeds are checked before the controller is loaded, so a bad last one is refused before
    // any point is run.
    for (const double wind : winds) {
        if (!validSteadySpeed(wind)) {
            throw ArgumentError("bad wind " + turbine::formatNumber(wind) + ": expected " +
                                "a steady wind speed from 0 to 70 m/s");
        }
    }
    std::vector<std::array<double, kSweepCsvColumns>> rows;
    std::string failure;
    std::string log;
    SignalWatch watch;
    {
        py::gil_scoped_release released;
        ControllerSession session(library, live);
        const RunSettings settings = settingsFor(turbine, parameters, substeps, watch);
        for (const double wind : winds) {
            SweepPoint point{};
            if (!runSteadyPoint(session.library(), settings, wind, point, failure)) {
                // The added text also makes failure non-empty, which is what the test after the
                // block goes by.
                failure += " (steady wind " + turbine::formatFixed(wind, 2) + " m/s)";
                break;
            }
            rows.push_back(sweepCsvFields(point));
        }
        log = session.output();
    }
    watch.raiseIfStopped();
    if (!failure.empty()) {
        fail(failure, log);
    }
    return py::make_tuple(rowsArray(rows), decodedText(log));
}

}  // namespace

// The arguments have names but no defaults, so the Python caller must pass every one. None for
// duration arrives as an empty optional.
void bindSimulation(py::module_& module)
{
    module.def("simulate", &simulate, py::arg("turbine"), py::arg("parameters"), py::arg("wind"), py::arg("duration"),
               py::arg("turbulence"), py::arg("seed"), py::arg("library"), py::arg("output_step"), py::arg("substeps"),
               py::arg("live"));
    module.def("sweep", &sweep, py::arg("turbine"), py::arg("parameters"), py::arg("winds"), py::arg("library"),
               py::arg("substeps"), py::arg("live"));
    // c_style makes the rows contiguous, so the pointer to a row's first value can be read on for
    // all its columns.
    module.def("csv_text", [](const std::string& header, const py::array_t<double, py::array::c_style>& rows) {
        std::string text = header;
        // An array that is not two-dimensional counts as having no columns. The loop tests that
        // first, so shape(0) and data() are not reached and the header alone is returned.
        const std::size_t columns = rows.ndim() == 2 ? static_cast<std::size_t>(rows.shape(1)) : 0;
        for (py::ssize_t row = 0; columns > 0 && row < rows.shape(0); ++row) {
            appendShortestCsvRow(text, rows.data(row, 0), columns);
        }
        return text;
    });
    module.attr("RUN_COLUMNS") = runCsvHeader();
    module.attr("SWEEP_COLUMNS") = sweepCsvHeader();
}

}  // namespace discon::python
