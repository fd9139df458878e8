// simulate() and sweep(): the simulator's own runs, with the GIL released and the loaded controller held by one
// run at a time.

#include <array>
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
#include "sim_options.h"
#include "sim_output.h"
#include "sim_run.h"
#include "simulation.h"
#include "wind_input.h"

namespace py = pybind11;

namespace discon::python {

namespace {

using namespace discon::sim;

// The controller reported a failure, or a run could not be made; the message is the simulator's.
struct SimulationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Copies the rows one after another into a new C-ordered array of shape (rows, Columns). With no
// rows the shape is (0, Columns), so the column count holds even for an empty result.
template <std::size_t Columns>
py::array_t<double> rowsArray(const std::vector<std::array<double, Columns>>& rows)
{
    py::array_t<double> result({rows.size(), Columns});
    double* data = result.mutable_data();
    for (const auto& row : rows) {
        data = std::copy(row.begin(), row.end(), data);
    }
    return result;
}

// A controller loaded for the length of one call, with the process-wide lock held throughout.
class ControllerSession {
public:
    // The lock is taken before the library is loaded, so a second call waits here until the first
    // has unloaded its own. When loading fails the object is never complete and its destructor
    // does not run, so nothing is unloaded; guard_ is still destroyed, which frees the lock.
    explicit ControllerSession(const std::string& path) : guard_(processStateLock())
    {
        std::string error;
        library_ = loadController(path, error);
        if (library_.entry == nullptr) {
            throw SimulationError(error);
        }
    }
    // The body runs before the members are destroyed, so the lock is still held while the library
    // is unloaded.
    ~ControllerSession() { unloadController(library_); }
    ControllerSession(const ControllerSession&) = delete;
    ControllerSession& operator=(const ControllerSession&) = delete;
    const LoadedLibrary& library() const { return library_; }

private:
    std::lock_guard<std::mutex> guard_;
    LoadedLibrary library_;
};

RunSettings settingsFor(const TurbineHandle& turbine, const std::string& parameters)
{
    RunSettings settings;
    settings.parameterFile = parameters;
    settings.outputName = "discon";
    settings.turbine = turbine.get();
    return settings;
}

// Turns the phase's sums into means by dividing them by its sample count. The time is the count
// times the output step: 40 samples at 0.05 s make 2 s.
py::dict phaseDict(const PhaseMeans::Phase& phase, double outputStep)
{
    py::dict result;
    result["name"] = phase.name;
    result["low"] = phase.low;
    result["high"] = phase.high;
    result["time"] = phase.count * outputStep;
    // A phase without samples has no mean. NaN says so, where a 0 would read as a measured value.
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
                   double outputStep)
{
    // Throws on every call, so the checks below need no return after it; Python sees a ValueError.
    const auto refuse = [](const char* name, double value, const char* expected) {
        throw py::value_error(std::string("bad ") + name + " " + turbine::formatNumber(value) + ": expected " +
                              expected);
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
    // The Python type picks the form of the wind: a str is a path, a tuple holds samples, and
    // anything else must convert to a number. A list or a path object therefore reaches the cast
    // to double and fails there.
    if (py::isinstance<py::str>(wind)) {
        windPath = wind.cast<std::string>();
    } else if (py::isinstance<py::tuple>(wind)) {
        // The samples are copied into C++ vectors while the GIL is still held, because the block
        // below runs without it and must not touch Python objects.
        const auto samples = wind.cast<py::tuple>();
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
    {
        // Declared first in the block so that it is destroyed last: the session frees its lock
        // before this thread waits for the GIL again. The other way round, one thread could hold
        // the lock and wait for the GIL while another held the GIL and waited for the lock.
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
        // The test of history comes first, so planRun never gets an empty one; in both cases error
        // carries the reason.
        if (!history ||
            !planRun(std::move(*history), source, steady.has_value(), duration, turbulence, seed, plan, error)) {
            throw SimulationError(error);
        }
        // Loaded only once the plan stands, so a wind that cannot be read or planned never waits
        // for the lock.
        const ControllerSession session(library);
        // The callback runs while the GIL is released, so it may only fill plain C++ data; the
        // rows become a NumPy array after the block.
        summary = flyRun(simulation, session.library(), plan, settingsFor(turbine, parameters), outputStep,
                         [&](const Sample& sample) { rows.push_back(runCsvFields(sample)); });
    }
    if (!summary.completed) {
        throw SimulationError(simulation.failure);
    }
    py::dict result;
    result["text"] = runSummaryText(summary, simulation, plan);
    result["description"] = plan.description;
    result["duration"] = currentTime(simulation);
    result["settling_time"] = settlingTime(simulation);
    // A run whose settling time is not positive has nothing to wait for and counts as settled. The
    // negated comparison also lets a NaN through as settled.
    result["settled"] = simulation.settled || !(settlingTime(simulation) > 0.0);
    result["controller_calls"] = simulation.calls + 2;
    py::list phases;
    for (const PhaseMeans::Phase& phase : summary.phases.phases) {
        phases.append(phaseDict(phase, outputStep));
    }
    result["phases"] = phases;
    py::list warnings;
    const double runTime = currentTime(simulation);
    for (const std::string& warning :
         {dropped, unsettledText(simulation),
          tableExcursionText(summary.outsideTable, outputStep, runTime, summary.figures),
          cutOutExcursionText(summary.aboveCutOut, outputStep, runTime, summary.figures)}) {
        // An empty text means there is nothing to warn of. One closing newline is cut, so that the
        // list holds the bare text.
        if (!warning.empty()) {
            warnings.append(warning.back() == '\n' ? warning.substr(0, warning.size() - 1) : warning);
        }
    }
    result["warnings"] = warnings;
    return py::make_tuple(rowsArray(rows), result);
}

// Runs each wind as its own steady point, in the order given, and returns one row per wind. All
// speeds are checked before the controller is loaded, so a bad last one costs no run. The first
// point that fails ends the sweep, and the rows gathered so far are dropped.
py::array_t<double> sweep(const TurbineHandle& turbine, const std::string& parameters, const std::vector<double>& winds,
                          const std::string& library)
{
    for (const double wind : winds) {
        if (!validSteadySpeed(wind)) {
            throw py::value_error("bad wind " + turbine::formatNumber(wind) + ": expected " +
                                  "a steady wind speed from 0 to 70 m/s");
        }
    }
    std::vector<std::array<double, kSweepCsvColumns>> rows;
    {
        py::gil_scoped_release released;
        // One session spans the whole sweep: the controller is loaded once, and other sessions
        // wait until the last wind is done.
        const ControllerSession session(library);
        const RunSettings settings = settingsFor(turbine, parameters);
        for (const double wind : winds) {
            SweepPoint point{};
            std::string failure;
            if (!runSteadyPoint(session.library(), settings, wind, point, failure)) {
                throw SimulationError(failure + " (steady wind " + turbine::formatFixed(wind, 2) + " m/s)");
            }
            rows.push_back(sweepCsvFields(point));
        }
    }
    return rowsArray(rows);
}

}  // namespace

void bindSimulation(py::module_& module)
{
    // Without this registration pybind11 would still translate the exception through its
    // std::runtime_error base, but Python could not tell it from any other RuntimeError.
    py::register_exception<SimulationError>(module, "SimulationError", PyExc_RuntimeError);
    // No argument has a default here, so the caller passes each one; None for duration arrives as
    // an empty optional.
    module.def("simulate", &simulate, py::arg("turbine"), py::arg("parameters"), py::arg("wind"), py::arg("duration"),
               py::arg("turbulence"), py::arg("seed"), py::arg("library"), py::arg("output_step"));
    module.def("sweep", &sweep, py::arg("turbine"), py::arg("parameters"), py::arg("winds"), py::arg("library"));
    // The c_style flag makes the values of a row adjacent in memory, which the pointer handed to
    // appendShortestCsvRow relies on.
    module.def("csv_text", [](const std::string& header, const py::array_t<double, py::array::c_style>& rows) {
        std::string text = header;
        const std::size_t columns = rows.ndim() == 2 ? static_cast<std::size_t>(rows.shape(1)) : 0;
        // Anything but a two-dimensional array has columns 0 and gives the header alone. That test
        // stands before rows.shape(0), which would throw for an array without dimensions.
        for (py::ssize_t row = 0; columns > 0 && row < rows.shape(0); ++row) {
            appendShortestCsvRow(text, rows.data(row, 0), columns);
        }
        return text;
    });
    module.attr("RUN_COLUMNS") = runCsvHeader();
    module.attr("SWEEP_COLUMNS") = sweepCsvHeader();
}

}  // namespace discon::python
