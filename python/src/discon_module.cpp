// The extension behind the Python package discon: the tools' own code, bound as functions over numpy arrays.

#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "bindings.h"
#include "description_error.h"
#include "design_report.h"
#include "discon_version.h"
#include "interface/controller_entry.h"
#include "number_text.h"
#include "output_capture.h"
#include "parameter_check.h"
#include "parameter_writer.h"
#include "parameters/law_extensions.h"
#include "parameters/parameter_lookup.h"
#include "performance_table.h"
#include "stdout_capture.h"
#include "tool_files.h"
#include "tuning_rules.h"
#include "turbine_check.h"
#include "turbine_physics.h"
#include "turbine_writer.h"

namespace py = pybind11;

namespace discon::python {

// Loads, builds, tunes and checks turbines and parameter files for Python, and turns the results
// into dicts and arrays. A shared turbine handle is the common currency: it comes from a file or
// from arrays, and tuneTurbine either keeps it or makes a changed one through the description's
// text and reader. Calls that read parameter files release the GIL, take the one mutex returned
// here, and build Python objects only after both are given back. The C++ exceptions named in
// translateErrors become the package's own classes on the way out.
std::mutex& processStateLock()
{
    static std::mutex lock;
    return lock;
}

// Takes an explicit length, so NUL bytes inside the text are kept. The caller must hold the GIL.
py::str decodedText(const std::string& text)
{
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    // Null means that Python has already set an error, which is passed on as it stands.
    if (decoded == nullptr) {
        throw py::error_already_set();
    }
    // The decoder returned a new reference; stealing it hands over ownership without a second
    // count, which would leak the string.
    return py::reinterpret_steal<py::str>(decoded);
}

// Keeps the order of the problems. It creates Python objects, so it must run with the GIL held,
// after any block that released it.
py::list findingList(const CheckResult& result)
{
    py::list findings;
    for (const Problem& problem : result.problems) {
        findings.append(py::make_tuple(problem.severity == Severity::error ? "error" : "warning", problem.line,
                                       decodedText(problem.key), decodedText(problem.text)));
    }
    return findings;
}

namespace {

using turbine::Turbine;

// Without a base object pybind11 copies the values, so the array may outlive the vector.
py::array_t<double> array(const std::vector<double>& values)
{
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

// A row-major table of rows x columns as a 2-D array; empty values (a coefficient the file lacks) give None.
py::object matrix(const std::vector<double>& values, std::size_t rows, std::size_t columns)
{
    if (values.empty()) {
        return py::none();
    }
    // The copy runs over the whole vector, so its size must equal rows times columns. With 3
    // columns, values[4] lands in row 1, column 1.
    py::array_t<double> result({rows, columns});
    std::copy(values.begin(), values.end(), result.mutable_data());
    return result;
}

// The path type lets Python pass a str or a path object. The qualified call goes to the file
// reader, not back to this function.
TurbineHandle loadTurbine(const std::filesystem::path& path)
{
    return std::make_shared<Turbine>(turbine::loadTurbine(path.string()));
}

// Rows follow the tip-speed ratios and columns the pitch angles, so cp[i, j] belongs to tsr[i] and
// pitch[j]. The pitch here is in degrees, while the description's pitch limits are in radians.
py::dict performanceDict(const turbine::PerformanceTable& table)
{
    const std::size_t rows = table.tipSpeedRatios.size();
    const std::size_t columns = table.pitchDegrees.size();
    py::dict result;
    result["tsr"] = array(table.tipSpeedRatios);
    result["pitch"] = array(table.pitchDegrees);
    result["cp"] = matrix(table.powerCoefficients, rows, columns);
    result["ct"] = matrix(table.thrustCoefficients, rows, columns);
    result["cq"] = matrix(table.torqueCoefficients, rows, columns);
    return result;
}

py::dict descriptionDict(const TurbineHandle& handle)
{
    const turbine::TurbineDescription& d = handle->description;
    // Covers the entries that are plain numbers; text and optional values are added to the dict
    // afterwards.
    const auto section = [](std::initializer_list<std::pair<const char*, double>> entries) {
        py::dict values;
        for (const auto& [key, value] : entries) {
            values[key] = value;
        }
        return values;
    };
    py::dict result;
    result["name"] = d.name;
    result["air_density"] = d.airDensity;
    py::dict rotor = section({{"radius", d.rotor.radius}, {"inertia", d.rotor.inertia}});
    rotor["performance"] = d.rotor.performance;
    result["rotor"] = rotor;
    result["drivetrain"] = section({{"gearbox_ratio", d.drivetrain.gearboxRatio},
                                    {"generator_inertia", d.drivetrain.generatorInertia},
                                    {"generator_efficiency", d.drivetrain.generatorEfficiency},
                                    {"gearbox_efficiency", d.drivetrain.gearboxEfficiency}});
    result["operation"] = section({{"rated_power", d.operation.ratedPower},
                                   {"rated_rotor_speed", d.operation.ratedRotorSpeed},
                                   {"min_rotor_speed", d.operation.minRotorSpeed},
                                   {"cut_in_wind", d.operation.cutInWind},
                                   {"cut_out_wind", d.operation.cutOutWind}});
    result["limits"] = section({{"min_pitch", d.limits.minPitch},
                                {"max_pitch", d.limits.maxPitch},
                                {"max_pitch_rate", d.limits.maxPitchRate},
                                {"max_torque", d.limits.maxTorque},
                                {"max_torque_rate", d.limits.maxTorqueRate},
                                {"min_torque", d.limits.minTorque}});
    const turbine::ControllerDesign& c = d.controller;
    py::dict controller = section({{"pitch_natural_frequency", c.pitchNaturalFrequency},
                                   {"pitch_damping", c.pitchDamping},
                                   {"region_3_start", c.region3Start},
                                   {"region_2_5_slip", c.region25Slip},
                                   {"fine_pitch", c.finePitch},
                                   {"filter_corner_frequency", c.filterCornerFrequency}});
    // None marks a key the description leaves out, so that Python can tell it from a given number.
    controller["region_2_start"] = c.region2Start ? py::cast(*c.region2Start) : py::none();
    controller["region_2_gain"] = c.region2Gain ? py::cast(*c.region2Gain) : py::none();
    controller["region_3_torque"] = c.region3Torque == turbine::Region3Torque::constantTorque ? "constant_torque"
                                                                                              : "constant_power";
    result["controller"] = controller;
    return result;
}

// Writes the description and, beside it, its table as NAME-performance.txt (the name discon-describe gives it);
// returns the table's path.
std::string writeTurbine(const TurbineHandle& handle, const std::filesystem::path& path)
{
    // For out/rotor.yaml the table becomes out/rotor-performance.txt. Only the last extension is
    // dropped, so a.b.yaml gives a.b-performance.txt.
    const std::filesystem::path table = path.parent_path() / (path.stem().string() + "-performance.txt");
    // The table file names a wind speed; one from a file has none that the reader kept: the rated wind stands in.
    const turbine::TurbineDescription& d = handle->description;
    const std::vector<std::string> heading{"Rotor performance table of " + d.name + ", as read from " +
                                           handle->table.path};
    // Where no rated wind is found, the cut-out wind takes its place.
    const double wind = turbine::ratedWindSpeed(*handle).value_or(d.operation.cutOutWind);
    // The table goes first, so that a failure here leaves no new description pointing at a table
    // that was not written.
    if (!tools::writeWholeFile(table.string(), turbine::performanceTableText(handle->table, heading, wind))) {
        throw ArgumentError("cannot write " + table.string());
    }
    // The description names the table by file name alone, as both lie in the same folder.
    if (!tools::writeWholeFile(path.string(),
                               turbine::descriptionText(handle->description, table.filename().string()))) {
        throw ArgumentError("cannot write " + path.string());
    }
    return table.string();
}

// A description's text made here, read by the description's own reader: its line is one of that text, which the user
// never sees, so the message keeps the key and the fault under the function's name instead.
turbine::TurbineDescription parseMadeText(const std::string& text, const std::string& origin, const std::string& caller)
{
    try {
        return turbine::parseTurbineDescription(text, origin);
    } catch (const turbine::DescriptionError& error) {
        std::string what = error.what();
        // The search starts after the origin and its colon, so it stops at the end of the line
        // number. With the origin "tune()", the message "tune():7: fine_pitch: too low" has its
        // match at index 8, and what follows gives "tune(): fine_pitch: too low". A message of
        // another shape is passed on unchanged.
        const std::size_t lineEnd = what.find(": ", origin.size() + 1);
        if (what.starts_with(origin + ":") && lineEnd != std::string::npos) {
            what = caller + ": " + what.substr(lineEnd + 2);
        }
        // Thrown again as the same type, so that Python still gets a DescriptionError.
        throw turbine::DescriptionError(what);
    }
}

// The array type makes pybind11 convert to contiguous doubles in C order, so a strided or
// Fortran-ordered array is first copied row by row and the pointer range covers each element. The
// shape is lost here: only the sequence of values goes on.
std::vector<double> flatValues(const py::array_t<double, py::array::c_style | py::array::forcecast>& values)
{
    return {values.data(), values.data() + values.size()};
}

// A turbine from a description's text and the table's arrays (tsr x pitch, ct and cq None where absent), each checked
// as its file would be: the table goes through its own reader too.
TurbineHandle turbineFromParts(const std::string& text, const std::string& caller, const std::string& origin,
                               const py::array_t<double>& tsr, const py::array_t<double>& pitch,
                               const py::array_t<double>& cp, const std::optional<py::array_t<double>>& ct,
                               const std::optional<py::array_t<double>>& cq)
{
    turbine::PerformanceTable table;
    table.tipSpeedRatios = flatValues(tsr);
    table.pitchDegrees = flatValues(pitch);
    table.powerCoefficients = flatValues(cp);
    // An empty vector stands for an absent coefficient, the same convention by which matrix()
    // returns None.
    table.thrustCoefficients = ct ? flatValues(*ct) : std::vector<double>{};
    table.torqueCoefficients = cq ? flatValues(*cq) : std::vector<double>{};
    const std::string tableName = caller + " performance";
    // The description is parsed before the table is checked because the table's text needs a wind
    // speed, taken from its cut-out wind.
    turbine::TurbineDescription description = parseMadeText(text, caller, caller);
    // The file it was read from, for a turbine restored from its values (the tuner's file header names it).
    description.path = origin;
    const double wind = description.operation.cutOutWind;
    turbine::PerformanceTable checked;
    try {
        // Writing the arrays as text and reading them back puts them through the checks a table
        // file meets. The result of that reading, not the table filled above, goes into the
        // turbine.
        checked = turbine::parsePerformanceTable(turbine::performanceTableText(table, {}, wind), tableName);
    } catch (const turbine::DescriptionError& error) {
        std::string what = error.what();
        // Strips the line number as parseMadeText does: for the caller "f()", "f() performance:4:
        // bad row" becomes "f(): performance: bad row".
        const std::size_t lineEnd = what.find(": ", tableName.size() + 1);
        if (what.starts_with(tableName + ":") && lineEnd != std::string::npos) {
            what = caller + ": performance: " + what.substr(lineEnd + 2);
        }
        throw turbine::DescriptionError(what);
    }
    // Both parts are moved, so neither may be used after this. The description already carries its
    // origin, which makeTurbine's own refusal can then name.
    return std::make_shared<Turbine>(turbine::makeTurbine(std::move(description), std::move(checked)));
}

// The turbine with its controller section's keys replaced, added (an unknown key is the reader's to refuse) or, for
// None, left out, and its region-3 torque mode where one is given; read back by the description's own reader, so
// that every value meets the file's checks.
TurbineHandle withController(const TurbineHandle& handle, const std::map<std::string, std::optional<double>>& keys,
                             const std::optional<std::string>& region3Torque)
{
    // Returns the very same handle, not an equal copy: the "unchanged" property of a tuning
    // compares the two pointers.
    if (keys.empty() && !region3Torque) {
        return handle;
    }
    // Works on a copy, since other tunings and runs may share the handle's turbine.
    turbine::TurbineDescription d = handle->description;
    if (region3Torque) {
        // The writer leaves the default mode out; the given word follows as the controller section's last key.
        d.controller.region3Torque = turbine::Region3Torque::constantPower;
    }
    std::string text = turbine::descriptionText(d, d.rotor.performance, keys);
    if (region3Torque) {
        // The two spaces place the key inside the controller section, so that section has to be
        // the last one in the text. The word is not checked here; the reader judges it.
        text += "  region_3_torque: " + turbine::yamlText(*region3Torque) + "\n";
    }
    // The text is parsed under the original path, so the new description keeps naming the file it
    // came from; "tune()" serves where there is none. The performance table is taken over as it
    // is, since the controller keys do not touch it.
    return std::make_shared<Turbine>(
        turbine::makeTurbine(parseMadeText(text, d.path.empty() ? "tune()" : d.path, "tune()"), handle->table));
}

// A tuning with the turbine it was made for and its report.
struct TuningResult {
    // The handle the caller passed in, kept to tell whether the tuning changed the turbine.
    TurbineHandle original;
    // The turbine the tuning was computed for: the same pointer as the original when no controller
    // key and no torque mode was given. The file text and report are made from this one.
    TurbineHandle turbine;
    tune::Tuning tuning;
    tune::DesignReport report;
};

// schedule "table" or "theta_K"; the near-rated margin as discon-tune --near-rated-margin C[,DV] takes it.
TuningResult tuneTurbine(const TurbineHandle& handle, const std::map<std::string, std::optional<double>>& controller,
                         const std::optional<std::string>& region3Torque, const std::string& schedule,
                         double marginFirst, double marginRise)
{
    tune::TuneOptions options;
    // Refuses other words first, so that the choice below can take anything but "table" to mean
    // theta_K.
    if (schedule != "table" && schedule != "theta_K") {
        throw ArgumentError("tune(): schedule takes \"table\" or \"theta_K\", not \"" + schedule + "\"");
    }
    options.schedule = schedule == "table" ? tune::Schedule::table : tune::Schedule::thetaK;
    // The negated form refuses NaN as well, and the rise needs its own test for infinity because
    // it has no upper bound. (1, 2) passes, while (0, 2) and (0.5, 0) are refused.
    if (!(marginFirst > 0.0 && marginFirst <= 1.0) || !(marginRise > 0.0) || !std::isfinite(marginRise)) {
        throw ArgumentError("tune(): near_rated_margin takes C or (C, DV) with 0 < C <= 1 and DV > 0, not (" +
                            turbine::formatNumber(marginFirst) + ", " + turbine::formatNumber(marginRise) + ")");
    }
    options.margin.first = marginFirst;
    options.margin.riseWind = marginRise;
    TuningResult result;
    result.original = handle;
    // The arguments above are checked before this step, which may write, parse and build a whole
    // turbine.
    result.turbine = withController(handle, controller, region3Torque);
    // Tuning and report both use the changed turbine, not the handle passed in; mixing the two
    // would describe a design that was never computed.
    result.tuning = tune::tuneTurbine(*result.turbine, options);
    result.report = tune::makeDesignReport(*result.turbine, result.tuning, "");
    return result;
}

py::dict parameterDict(const ControllerParameters& parameters)
{
    py::dict values;
    // Walks the table of bindings, each a key with a pointer to the member it fills, so a
    // parameter added to that table appears here without further code.
    for (const ParameterBinding& binding : parameterBindings) {
        values[binding.key] = parameters.*binding.field;
    }
    return values;
}

// A report table column by column, under the report's own column names; with units, each column's unit instead.
py::dict tableDict(const tune::ReportTable& table, bool units)
{
    py::dict result;
    for (const tune::ReportColumn& column : table.columns) {
        // Both variants share the same keys, so Python can look up a column's unit by the column's
        // name.
        if (units) {
            result[py::str(column.name)] = column.unit;
        } else {
            result[py::str(column.name)] = array(column.values);
        }
    }
    return result;
}

// The optional keys that extend the law, as the controller binds them, where the file gives them: the gain-schedule
// table's three lists (a table the set-up refuses binds as none) and each rate limit.
py::dict extensionsDict(const ParameterStore& store)
{
    // Zeroed before binding, so that a count of zero means there is no schedule to report.
    LawExtensions bound{};
    bindLawExtensions(store, bound);
    py::dict result;
    const GainSchedule& table = bound.schedule;
    if (table.count > 0) {
        // Copies only the first count entries, the part of each list that is in use.
        const auto list = [&](const double* values) { return std::vector<double>(values, values + table.count); };
        result[py::str(std::string(kScheduleThetaKey))] = array(list(table.theta));
        result[py::str(std::string(kScheduleKpKey))] = array(list(table.kp));
        result[py::str(std::string(kScheduleTiKey))] = array(list(table.Ti));
    }
    for (const auto& [key, value] :
         {std::pair{kTorqueRateKey, bound.M_g_rate_max}, std::pair{kPitchRateKey, bound.theta_rate_max}}) {
        // Presence is judged by the store, because the bound number alone does not show whether
        // the file gave the key. The value reported is the bound one.
        if (store.count(key) != 0) {
            result[py::str(std::string(key))] = value;
        }
    }
    return result;
}

py::dict readParameters(const std::filesystem::path& path)
{
    const std::string file = path.string();
    ParameterStore store;
    ReadReport report;
    ControllerParameters parameters{};
    std::string messages;
    std::string problem;
    {
        // The GIL is given up before the mutex is awaited: a thread waiting here with the GIL held
        // would block the mutex's owner when that one needs the GIL back. Leaving the block undoes
        // both in reverse order, so the mutex is free before the GIL is taken again.
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> guard(processStateLock());
        // The reader reports on standard output, which belongs to the whole process; that is why
        // the capture happens under the lock.
        messages = captureStandardOutput([&] { readParameterFile(file.c_str(), store, &report); });
        // Binding goes ahead even if the reading stopped early. The values bound so far are
        // returned along with the problem, which is handed over as text and not raised.
        bindParameters(store, parameters);
        problem = setUpProblem(file.c_str(), report, store, parameters);
    }
    py::dict result;
    result["values"] = parameterDict(parameters);
    result["extensions"] = extensionsDict(store);
    result["log"] = decodedText(messages);
    result["problem"] = decodedText(problem);
    return result;
}

// Returns findings, status, printed report and captured log together; problems in the file are
// data for the caller, not exceptions. The turbine may be None.
py::dict checkFile(const std::filesystem::path& path, const TurbineHandle& turbine, bool live)
{
    CheckResult result;
    std::string report;
    std::string log;
    {
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> guard(processStateLock());
        // Declared after the lock, so it is destroyed first and standard output is given back
        // while the lock is still held.
        OutputCapture output(live);
        result = checkParameterFile(path.string());
        // None arrives as a null handle and skips this check. Otherwise the same result is passed
        // on, so that one report and one status cover both checks; it must therefore follow the
        // check of the file.
        if (turbine) {
            checkAgainstTurbine(result, *turbine);
        }
        std::ostringstream text;
        // Printed into a stream of its own, which keeps the report apart from the log of captured
        // output.
        printCheckResult(text, result, false);
        report = text.str();
        // Finished before the block ends, since the text is needed after the capture is gone.
        log = output.finish();
    }
    py::dict out;
    out["findings"] = findingList(result);
    out["status"] = exitStatus(result);
    out["report"] = decodedText(report);
    out["log"] = decodedText(log);
    return out;
}

// Raises an exception of the package's Python classes (discon._errors) with the message decoded leniently.
void raise(const char* name, const std::string& message, const std::string* log = nullptr)
{
    // The class is looked up by name when an error is raised, so the names passed in must match
    // those in the Python package.
    const py::object type = py::module_::import("discon._errors").attr(name);
    py::object error = type(decodedText(message));
    // Only a caller that passes a log gives the exception this attribute.
    if (log != nullptr) {
        error.attr("log") = decodedText(*log);
    }
    // Python takes its own references to the type and the object, so the local handles may go out
    // of scope.
    PyErr_SetObject(type.ptr(), error.ptr());
}

// pybind11 hands the exception over by value: the translator's type is void (*)(std::exception_ptr).
void translateErrors(std::exception_ptr pending)  // NOLINT(performance-unnecessary-value-param)
{
    // An exception that matches none of the handlers leaves this function, which pybind11 takes as
    // a sign to try the next translator. Standard exceptions thus keep their usual Python
    // counterparts.
    try {
        if (pending) {
            std::rethrow_exception(pending);
        }
    } catch (const turbine::DescriptionError& error) {
        raise("DescriptionError", error.what());
    } catch (const tune::TuningError& error) {
        raise("TuningError", error.what());
    } catch (const SimulationError& error) {
        // The log belongs to the caught exception, which lives until this handler ends; raise()
        // copies its text into a Python string.
        raise("SimulationError", error.what(), &error.log);
    } catch (const WindError& error) {
        raise("WindError", error.what());
    } catch (const ArgumentError& error) {
        // The Python class has a different name from the C++ type. Without this handler, pybind11
        // would turn the exception into a ValueError, through its base std::invalid_argument.
        raise("InputError", error.what());
    }
}

}  // namespace

}  // namespace discon::python

// Runs once, when Python imports the module. The name must match that of the built extension file,
// since Python derives the init function from it.
PYBIND11_MODULE(_discon, module)
{
    using namespace discon;
    using namespace discon::python;
    module.doc() = "The compiled part of the discon package; use the package itself.";
    module.attr("VERSION") = DISCON_VERSION_STRING;

    // pybind11 tries the translator registered last first, so this one comes before the built-in
    // rules for standard exceptions.
    py::register_exception_translator(&translateErrors);

    // Given no members, so Python can only hold the object and pass it back to the functions
    // below. The shared_ptr holder matches TurbineHandle, which lets Python and C++ share
    // ownership of one turbine.
    const py::class_<turbine::Turbine, std::shared_ptr<turbine::Turbine>> turbineData(module, "TurbineData");
    module.def("load_turbine", &loadTurbine, py::arg("path"));
    module.def("performance", [](const TurbineHandle& handle) { return performanceDict(handle->table); });
    module.def("read_performance",
               [](const std::string& path) { return performanceDict(turbine::readPerformanceTable(path)); });
    module.def("description", &descriptionDict);
    module.def("write_turbine", &writeTurbine, py::arg("turbine"), py::arg("path"));
    module.def("turbine_origin", [](const TurbineHandle& handle) { return handle->description.path; });
    // The arguments have names but no defaults, so the caller has to pass ct and cq even when they
    // are None.
    module.def("turbine_from_parts", &turbineFromParts, py::arg("text"), py::arg("caller"), py::arg("origin"),
               py::arg("tsr"), py::arg("pitch"), py::arg("cp"), py::arg("ct"), py::arg("cq"));

    // Each property builds its value anew when it is read: changing a returned dict or array
    // leaves the tuning untouched, and reading the same one repeatedly repeats the work.
    py::class_<TuningResult>(module, "TuningResult")
        .def_property_readonly("parameters", [](const TuningResult& r) { return parameterDict(r.tuning.parameters); })
        .def_property_readonly("operating_points",
                               [](const TuningResult& r) { return tableDict(r.report.operatingPoints, false); })
        .def_property_readonly("pitch_design",
                               [](const TuningResult& r) { return tableDict(r.report.pitchDesign, false); })
        .def_property_readonly("units",
                               [](const TuningResult& r) {
                                   py::dict units;
                                   // Nested under the same names as the two table properties, so a
                                   // unit is found by table and then by column.
                                   units["operating_points"] = tableDict(r.report.operatingPoints, true);
                                   units["pitch_design"] = tableDict(r.report.pitchDesign, true);
                                   return units;
                               })
        .def_property_readonly("warnings", [](const TuningResult& r) { return r.report.warnings; })
        .def_property_readonly("notes", [](const TuningResult& r) { return r.report.notes; })
        .def_property_readonly("unchanged", [](const TuningResult& r) { return r.turbine == r.original; })
        .def_property_readonly("turbine", [](const TuningResult& r) { return r.turbine; })
        .def_property_readonly("text",
                               [](const TuningResult& r) { return tune::parameterFileText(*r.turbine, r.tuning); })
        .def_property_readonly("report",
                               [](const TuningResult& r) { return tune::reportText(*r.turbine, r.tuning, r.report); });
    // Here too each argument must be passed; None for the torque mode and an empty dict of
    // controller keys keep the turbine as it is.
    module.def("tune", &tuneTurbine, py::arg("turbine"), py::arg("controller"), py::arg("region_3_torque"),
               py::arg("schedule"), py::arg("margin_first"), py::arg("margin_rise"));
    module.def("read_parameters", &readParameters, py::arg("path"));
    module.def("check", &checkFile, py::arg("path"), py::arg("turbine"), py::arg("live"));
    bindSimulation(module);
#ifdef DISCON_PYTHON_DESCRIBE
    // Exists only in builds that define the macro, so Python code must be ready for "describe" and
    // "write_base" to be absent.
    bindDescribe(module);
#endif
#ifdef DISCON_PYTHON_DECK
    // Likewise, "write_openfast" is present only where the deck code is built in.
    bindDeck(module);
#endif
}
