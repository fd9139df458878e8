// The extension behind the Python package discon: the tools' own code, bound as functions over numpy arrays.

#include <array>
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
#include "parameter_check.h"
#include "parameter_writer.h"
#include "parameters/parameter_lookup.h"
#include "stdout_capture.h"
#include "tool_files.h"
#include "tuning_rules.h"
#include "turbine_check.h"
#include "turbine_physics.h"
#include "turbine_writer.h"

namespace py = pybind11;

namespace discon::python {

std::mutex& processStateLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

using turbine::Turbine;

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
    py::array_t<double> result({rows, columns});
    std::copy(values.begin(), values.end(), result.mutable_data());
    return result;
}

TurbineHandle loadTurbine(const std::filesystem::path& path)
{
    return std::make_shared<Turbine>(turbine::loadTurbine(path.string()));
}

py::dict performance(const TurbineHandle& handle)
{
    const turbine::PerformanceTable& table = handle->table;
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
    controller["region_2_start"] = c.region2Start ? py::cast(*c.region2Start) : py::none();
    controller["region_2_gain"] = c.region2Gain ? py::cast(*c.region2Gain) : py::none();
    controller["region_3_torque"] = c.region3Torque == turbine::Region3Torque::constantTorque ? "constant_torque"
                                                                                              : "constant_power";
    result["controller"] = controller;
    return result;
}

// Writes the description and, beside it, its table as NAME-cp.txt; returns the table's path.
std::string writeTurbine(const TurbineHandle& handle, const std::filesystem::path& path)
{
    const std::filesystem::path table = path.parent_path() / (path.stem().string() + "-cp.txt");
    // The table file names a wind speed; one from a file has none that the reader kept: the rated wind stands in.
    const turbine::TurbineDescription& d = handle->description;
    const std::vector<std::string> heading{"Rotor performance table of " + d.name + ", as read from " +
                                           handle->table.path};
    const double wind = turbine::ratedWindSpeed(*handle).value_or(d.operation.cutOutWind);
    if (!tools::writeWholeFile(table.string(), turbine::performanceTableText(handle->table, heading, wind))) {
        throw py::value_error("cannot write " + table.string());
    }
    if (!tools::writeWholeFile(path.string(),
                               turbine::descriptionText(handle->description, table.filename().string()))) {
        throw py::value_error("cannot write " + path.string());
    }
    return table.string();
}

// The turbine with its controller section's keys replaced, added (an unknown key is the reader's to refuse) or, for
// None, left out; read back by the description's own reader, so that every value meets the file's checks.
TurbineHandle withController(const TurbineHandle& handle, const std::map<std::string, std::optional<double>>& keys)
{
    if (keys.empty()) {
        return handle;
    }
    const turbine::TurbineDescription& d = handle->description;
    const std::string text = turbine::descriptionText(d, d.rotor.performance, keys);
    turbine::TurbineDescription changed;
    try {
        changed = turbine::parseTurbineDescription(text, d.path);
    } catch (const turbine::DescriptionError& error) {
        // The line is one of the text made here, which the user never sees: the key and the fault are what count.
        std::string what = error.what();
        const std::size_t lineEnd = what.find(": ", d.path.size() + 1);
        if (what.starts_with(d.path + ":") && lineEnd != std::string::npos) {
            what = "tune(): " + what.substr(lineEnd + 2);
        }
        throw turbine::DescriptionError(what);
    }
    return std::make_shared<Turbine>(turbine::makeTurbine(std::move(changed), handle->table));
}

// A tuning with the turbine it was made for and its report.
struct TuningResult {
    TurbineHandle turbine;
    tune::Tuning tuning;
    tune::DesignReport report;
};

TuningResult tuneTurbine(const TurbineHandle& handle, const std::map<std::string, std::optional<double>>& controller)
{
    TuningResult result;
    result.turbine = withController(handle, controller);
    result.tuning = tune::tuneTurbine(*result.turbine);
    result.report = tune::makeDesignReport(*result.turbine, result.tuning, "");
    return result;
}

py::dict parameterDict(const ControllerParameters& parameters)
{
    py::dict values;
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
        if (units) {
            result[py::str(column.name)] = column.unit;
        } else {
            result[py::str(column.name)] = array(column.values);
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
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> guard(processStateLock());
        messages = captureStandardOutput([&] { readParameterFile(file.c_str(), store, &report); });
        bindParameters(store, parameters);
        problem = setUpProblem(file.c_str(), report, store, parameters);
    }
    py::dict result;
    result["values"] = parameterDict(parameters);
    result["messages"] = messages;
    result["problem"] = problem;
    return result;
}

py::dict checkFile(const std::filesystem::path& path, const TurbineHandle& turbine)
{
    CheckResult result;
    std::string report;
    {
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> guard(processStateLock());
        result = checkParameterFile(path.string());
        if (turbine) {
            checkAgainstTurbine(result, *turbine);
        }
        std::ostringstream text;
        printCheckResult(text, result, false);
        report = text.str();
    }
    py::list findings;
    for (const Problem& problem : result.problems) {
        findings.append(py::make_tuple(problem.severity == Severity::error ? "error" : "warning", problem.line,
                                       problem.key, problem.text));
    }
    py::dict out;
    out["findings"] = findings;
    out["status"] = exitStatus(result);
    out["report"] = report;
    return out;
}

}  // namespace

}  // namespace discon::python

PYBIND11_MODULE(_discon, module)
{
    using namespace discon;
    using namespace discon::python;
    module.doc() = "The compiled part of the discon package; use the package itself.";
    module.attr("VERSION") = DISCON_VERSION_STRING;

    py::register_exception<turbine::DescriptionError>(module, "DescriptionError", PyExc_ValueError);
    py::register_exception<tune::TuningError>(module, "TuningError", PyExc_ValueError);

    const py::class_<turbine::Turbine, std::shared_ptr<turbine::Turbine>> turbineData(module, "TurbineData");
    module.def("load_turbine", &loadTurbine, py::arg("path"));
    module.def("performance", &performance);
    module.def("description", &descriptionDict);
    module.def("write_turbine", &writeTurbine, py::arg("turbine"), py::arg("path"));
    module.def("turbine_path", [](const TurbineHandle& handle) { return handle->description.path; });

    py::class_<TuningResult>(module, "TuningResult")
        .def_property_readonly("parameters", [](const TuningResult& r) { return parameterDict(r.tuning.parameters); })
        .def_property_readonly("operating_points",
                               [](const TuningResult& r) { return tableDict(r.report.operatingPoints, false); })
        .def_property_readonly("pitch_design",
                               [](const TuningResult& r) { return tableDict(r.report.pitchDesign, false); })
        .def_property_readonly("units",
                               [](const TuningResult& r) {
                                   py::dict units;
                                   units["operating_points"] = tableDict(r.report.operatingPoints, true);
                                   units["pitch_design"] = tableDict(r.report.pitchDesign, true);
                                   return units;
                               })
        .def_property_readonly("warnings", [](const TuningResult& r) { return r.report.warnings; })
        .def_property_readonly("notes", [](const TuningResult& r) { return r.report.notes; })
        .def_property_readonly("turbine", [](const TuningResult& r) { return r.turbine; })
        .def_property_readonly("text",
                               [](const TuningResult& r) { return tune::parameterFileText(*r.turbine, r.tuning); })
        .def_property_readonly("report",
                               [](const TuningResult& r) { return tune::reportText(*r.turbine, r.tuning, r.report); });
    module.def("tune", &tuneTurbine, py::arg("turbine"), py::arg("controller"));
    module.def("read_parameters", &readParameters, py::arg("path"));
    module.def("check", &checkFile, py::arg("path"), py::arg("turbine"));
    bindSimulation(module);
#ifdef DISCON_PYTHON_DESCRIBE
    bindDescribe(module);
#endif
}
