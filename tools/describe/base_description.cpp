/*
 * Turns a base file into a full turbine description by working on its text. The YAML is first
 * loaded only to find keys that the model already supplies and to note which optional keys are
 * present. Every refused key is gathered into one exception. If there are none, a missing name and
 * the model's sections are appended to the text, and the description parser reads the whole. The
 * table from modelKeys decides what refuse reports for a key.
 */
#include "base_description.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <iterator>

#include "description_error.h"
#include "description_writer.h"
#include "input_file.h"
#include "number_text.h"

namespace discon::describe {

namespace {

// The order here is the order of controllerKeys, whatever order the base uses. A key missing from
// this list is never recorded there.
constexpr const char* kControllerKeys[] = {"pitch_natural_frequency", "pitch_damping",   "region_2_start",
                                           "region_3_start",          "region_2_5_slip", "fine_pitch",
                                           "filter_corner_frequency", "region_2_gain",   "region_3_torque"};

// yaml-cpp counts lines from 0 and marks an unknown position with -1: a mark of 4 gives 5, an
// unknown one gives 1.
std::size_t lineOf(const YAML::Node& node) { return node.Mark().line >= 0 ? node.Mark().line + 1U : 1U; }

std::string shown(const YAML::Node& value)
{
    if (value.IsScalar()) {
        return "\"" + value.Scalar() + "\"";
    }
    return value.IsMap() ? "a mapping" : value.IsSequence() ? "a list" : "nothing";
}

// The faults of one key the model gives, or of a model section the base gives whole.
void refuse(const std::string& path, const YAML::Node& key, const YAML::Node& value, const std::string& keyPath,
            const ModelFigures& figures, const std::string& tableFile, std::vector<std::string>& faults)
{
    // Each fault starts with file, line and key path, so that it can be read alone once several
    // are joined.
    const std::string at = path + ":" + std::to_string(lineOf(key)) + ": " + keyPath + ": ";
    for (const ModelKey& model : modelKeys(figures)) {
        if (keyPath != model.keyPath) {
            continue;
        }
        faults.push_back(at);
        // A null figure stands for the surface, which has no single number to quote, so the
        // message names the table file instead.
        if (model.figure == nullptr) {
            faults.back() += shown(value) + " in " + path + ", but the model gives the rotor's performance: its " +
                             "surface is written to ";
            faults.back() += tableFile + "; leave this key out of the base";
        } else {
            faults.back() += shown(value) + " in " + path + ", but the model gives " +
                             turbine::formatNumber(model.figure->value) + " from " + model.figure->origin +
                             ": nothing is overridden, so leave this key out of the base";
        }
        return;
    }
    // Only an undotted path is descended into, so the recursion stops after one level: radius
    // under rotor comes back as "rotor.radius" and is looked up again.
    if (keyPath.find('.') == std::string::npos && value.IsMap()) {
        for (const auto& entry : value) {
            refuse(path, entry.first, entry.second, keyPath + "." + entry.first.Scalar(), figures, tableFile, faults);
        }
        return;
    }
    // Reached by a section that is not a mapping, or by a key in it that the table lacks. The part
    // before the dot names the section; a path without a dot is used whole.
    faults.push_back(at + "the model gives the " + keyPath.substr(0, keyPath.find('.')) +
                     " section: leave it out of the base (a base holds name, operation, limits and controller)");
}

}  // namespace

std::vector<ModelKey> modelKeys(const ModelFigures& figures)
{
    // The pointers refer into the caller's figures, so the list must not outlive them.
    return {{"air_density", &figures.airDensity},
            {"rotor.radius", &figures.radius},
            {"rotor.inertia", &figures.rotorInertia},
            {"rotor.performance", nullptr},
            {"drivetrain.gearbox_ratio", &figures.gearboxRatio},
            {"drivetrain.generator_inertia", &figures.generatorInertia},
            {"drivetrain.generator_efficiency", &figures.generatorEfficiency},
            {"drivetrain.gearbox_efficiency", &figures.gearboxEfficiency}};
}

BaseDescription readBaseDescription(const std::string& path, const ModelFigures& figures,
                                    const std::string& defaultName, const std::string& tableFile)
{
    std::string text = turbine::inputFileText(path, "base description");

    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::ParserException& error) {
        throw turbine::DescriptionError(path + ":" + std::to_string(error.mark.line >= 0 ? error.mark.line + 1 : 1) +
                                        ": not valid YAML: " + turbine::messageText(error.msg));
    }
    // Block lines are appended further down, which a flow mapping in braces could not take. An
    // empty file loads as null and is refused here too.
    if (!root.IsMap() || root.Style() == YAML::EmitterStyle::Flow) {
        throw turbine::DescriptionError(path + ":1: a base description is a block mapping of keys, one per line "
                                               "(name, operation, limits, controller)");
    }

    BaseDescription base;
    base.path = path;
    std::vector<std::string> faults;
    for (const auto& entry : root) {
        // A key that is not a scalar becomes an empty string, matches nothing here and is left to
        // the description parser.
        const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : "";
        if (key == "air_density" || key == "rotor" || key == "drivetrain") {
            refuse(path, entry.first, entry.second, key, figures, tableFile, faults);
        }
        base.givesName = base.givesName || key == "name";
        const YAML::Node value = entry.second;
        if (key == "controller" && value.IsMap()) {
            for (const char* known : kControllerKeys) {
                if (value[known].IsDefined()) {
                    base.controllerKeys.emplace_back(known);
                }
            }
        }
    }
    if (!faults.empty()) {
        std::string message;
        for (const std::string& fault : faults) {
            message += (message.empty() ? "" : "\n") + turbine::messageText(fault);
        }
        throw turbine::DescriptionError(message);
    }

    // The model's figures go after the base's own lines, so that a fault in the base keeps its line number.
    if (!text.empty() && text.back() != '\n') {
        // Without this newline the first appended key would run on from the base's last line.
        text += '\n';
    }
    if (!base.givesName) {
        text += "name: " + turbine::yamlText(defaultName) + "\n";
    }
    text += modelSectionsText(figures, tableFile, false);
    // Parsing under the base's own path makes the parser's messages point at the file the user
    // wrote.
    base.description = turbine::parseTurbineDescription(text, path);
    return base;
}

}  // namespace discon::describe
