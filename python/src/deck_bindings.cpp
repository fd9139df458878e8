// write_openfast(): discon-openfast's deck, written in process, with what the controller's reader prints captured.

#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bindings.h"
#include "openfast_deck.h"
#include "output_capture.h"
#include "parameter_check.h"

namespace py = pybind11;

namespace discon::python {

namespace {

// The findings behind a refusal of the parameter file: the deck refuses a file that discon-check refuses (status 2 or
// 3) with the check's findings as its message, one a line. None where the refusal is of something else.
py::object refusalFindings(const std::string& parameters, const deck::DeckError& error)
{
    const CheckResult check = checkParameterFile(parameters);
    if (exitStatus(check) < 2) {
        return py::none();
    }
    std::ostringstream text;
    printCheckResult(text, check, true);
    std::string findings = text.str();
    while (!findings.empty() && findings.back() == '\n') {
        findings.pop_back();
    }
    if (error.status() != 3 && findings != error.what()) {
        return py::none();
    }
    return findingList(check);
}

py::dict pointDict(const deck::OperatingPoint& point)
{
    py::dict result;
    result["turbine"] = point.turbinePath;
    result["turbine_origin"] = point.turbineOrigin;
    result["wind_origin"] = point.windOrigin;
    result["wind"] = point.windSpeed;
    result["rotor_speed"] = point.rotorSpeedRpm;
    result["pitch"] = point.pitchDegrees;
    result["torque"] = point.generatorTorque;
    result["electrical_power"] = point.electricalPower;
    result["pitch_regulated"] = point.pitchRegulated;
    return result;
}

// The deck as a dict for the package's WrittenDeck; a refusal as {"error", "status", "findings", "log"}.
py::dict writeDeck(const deck::DeckOptions& options, bool live)
{
    deck::WrittenDeck deck;
    std::optional<deck::DeckError> refusal;
    py::object findings = py::none();
    std::string log;
    {
        py::gil_scoped_release released;
        // The deck loads the controller library and reads the parameter file with the controller's reader.
        const std::lock_guard<std::mutex> guard(processStateLock());
        OutputCapture output(live);
        try {
            deck = deck::writeOpenFastDeck(options);
        } catch (const deck::DeckError& error) {
            refusal = error;
        }
        log = output.finish();
    }
    py::dict result;
    result["log"] = decodedText(log);
    if (refusal) {
        result["error"] = decodedText(refusal->what());
        result["status"] = refusal->status();
        result["findings"] = refusalFindings(options.parameters, *refusal);
        return result;
    }
    py::list changes;
    for (const deck::DeckChange& change : deck.changes) {
        changes.append(py::make_tuple(decodedText(change.file), decodedText(change.original), change.line,
                                      decodedText(change.key), decodedText(change.oldValue),
                                      decodedText(change.newValue)));
    }
    result["folder"] = deck.folder;
    result["main_file"] = deck.mainFile;
    result["written"] = deck.written;
    result["changes"] = changes;
    result["referred"] = deck.referred;
    result["operating_point"] = deck.operatingPoint ? py::object(pointDict(*deck.operatingPoint)) : py::none();
    result["notes"] = deck.notes;
    result["warnings"] = deck.warnings;
    result["command"] = deck.command;
    result["summary"] = decodedText(deck::deckSummary(deck));
    return result;
}

}  // namespace

void bindDeck(py::module_& module)
{
    module.def(
        "write_openfast",
        [](const std::string& model, const std::string& parameters, const std::string& output,
           const std::optional<std::string>& turbine, const std::string& library, const std::optional<double>& wind,
           const std::optional<std::string>& windFile, const std::optional<double>& tmax,
           const std::optional<int>& correctors, bool live) {
            deck::DeckOptions options;
            options.model = model;
            options.parameters = parameters;
            options.output = output;
            options.turbine = turbine;
            options.library = library;
            options.windSpeed = wind;
            options.windFile = windFile;
            options.tmax = tmax;
            options.correctors = correctors;
            return writeDeck(options, live);
        },
        py::arg("model"), py::arg("parameters"), py::arg("output"), py::arg("turbine"), py::arg("library"),
        py::arg("wind"), py::arg("wind_file"), py::arg("tmax"), py::arg("correctors"), py::arg("live"));
}

}  // namespace discon::python
