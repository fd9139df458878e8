/*
 * Builds YAML text for a turbine description by joining strings in a fixed order, with no YAML
 * library. Numbers go through one helper that writes a heading and its indented keys and skips
 * keys without a value; names and paths are quoted and escaped. The full and the base description
 * share the code for the operation, limits and controller sections, so these come out alike in
 * both, apart from controller overrides, which only the full one accepts.
 */
#include "turbine_writer.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "number_text.h"

namespace discon::turbine {

namespace {

using Keys = std::vector<std::pair<std::string, std::optional<double>>>;

// The text ends inside the section, so a caller can add a key by appending a line indented by two
// spaces before the next heading.
std::string section(const char* name, const Keys& keys)
{
    std::string text = std::string(name) + ":\n";
    for (const auto& [key, value] : keys) {
        // Tests whether a value is present, not whether it is zero: 0.0 is written. The heading
        // stays even if every key is skipped.
        if (value) {
            text += "  " + key + ": " + formatNumber(*value) + "\n";
        }
    }
    return text;
}

// operation, limits and controller: what no model of the rotor and drivetrain gives.
std::string operationSections(const TurbineDescription& d,
                              const std::map<std::string, std::optional<double>>& controller)
{
    Keys design = controllerValues(d.controller);
    for (const auto& given : controller) {
        // Searched by name because the list is in writing order, not sorted. A replaced key keeps
        // its place; new ones follow in the map's alphabetical order.
        const auto known = std::find_if(design.begin(), design.end(),
                                        [&](const auto& entry) { return entry.first == given.first; });
        if (known != design.end()) {
            // An empty override also lands here and erases the value, so region_2_gain mapped to
            // nothing drops a gain the description had.
            known->second = given.second;
        } else {
            design.push_back(given);
        }
    }
    std::string text = section("operation", {{"rated_power", d.operation.ratedPower},
                                             {"rated_rotor_speed", d.operation.ratedRotorSpeed},
                                             {"min_rotor_speed", d.operation.minRotorSpeed},
                                             {"cut_in_wind", d.operation.cutInWind},
                                             {"cut_out_wind", d.operation.cutOutWind}});
    text += section("limits", {{"min_pitch", d.limits.minPitch},
                               {"max_pitch", d.limits.maxPitch},
                               {"max_pitch_rate", d.limits.maxPitchRate},
                               {"max_torque", d.limits.maxTorque},
                               {"max_torque_rate", d.limits.maxTorqueRate},
                               {"min_torque", d.limits.minTorque}});
    text += section("controller", design);
    // The one controller key that is a word; written only when it is not the default, as region_2_gain.
    if (d.controller.region3Torque == Region3Torque::constantTorque) {
        // Relies on the controller section being the last text appended; after another heading the
        // key would belong to that section.
        text += "  region_3_torque: constant_torque\n";
    }
    return text;
}

const char* const kHeader =
    "# SI units throughout: m, kg m^2, rad, rad/s, W, N m, s. Paths are relative to this file.\n";

}  // namespace

std::string yamlText(const std::string& text)
{
    constexpr const char* kHexDigits = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the
        // control-character test below; unsigned, they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            // Two hex digits, high half first: a newline, 0x0a, becomes \x0a, so the quoted text
            // stays on one line.
            quoted += "\\x";
            quoted += kHexDigits[byte >> 4U];
            quoted += kHexDigits[byte & 0xfU];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The names must match the keys of the override map exactly, or an override is added as a second
// entry instead of replacing the first.
std::vector<std::pair<std::string, std::optional<double>>> controllerValues(const ControllerDesign& design)
{
    return {{"pitch_natural_frequency", design.pitchNaturalFrequency},
            {"pitch_damping", design.pitchDamping},
            {"region_2_start", design.region2Start},
            {"region_3_start", design.region3Start},
            {"region_2_5_slip", design.region25Slip},
            {"fine_pitch", design.finePitch},
            {"filter_corner_frequency", design.filterCornerFrequency},
            {"region_2_gain", design.region2Gain}};
}

std::string descriptionText(const TurbineDescription& d, const std::string& performance,
                            const std::map<std::string, std::optional<double>>& controller)
{
    std::string text = std::string(kHeader) + "name: " + yamlText(d.name) + "\n";
    text += "air_density: " + formatNumber(d.airDensity) + "\n";
    text += section("rotor", {{"radius", d.rotor.radius}, {"inertia", d.rotor.inertia}});
    // Continues the rotor section, so it must come before the drivetrain heading. The path is the
    // argument, not d.rotor.performance.
    text += "  performance: " + yamlText(performance) + "\n";
    text += section("drivetrain", {{"gearbox_ratio", d.drivetrain.gearboxRatio},
                                   {"generator_inertia", d.drivetrain.generatorInertia},
                                   {"generator_efficiency", d.drivetrain.generatorEfficiency},
                                   {"gearbox_efficiency", d.drivetrain.gearboxEfficiency}});
    return text + operationSections(d, controller);
}

std::string baseDescriptionText(const TurbineDescription& d)
{
    return std::string(kHeader) + "name: " + yamlText(d.name) + "\n" + operationSections(d, {});
}

}  // namespace discon::turbine
