/*
 * Builds the text of a turbine description in YAML from the model's figures and, if there is one,
 * a base description. descriptionText writes a comment header and the name, has modelSectionsText
 * add the sections that come from the model, then adds operation, limits and controller from the
 * base. Without a base it stops after the model's sections and says so in a comment. Every key is
 * written through one helper, which keeps the trailing comments aligned. Text values go through
 * yamlText first, because the helper inserts its value as it is.
 */
#include "description_writer.h"

#include <algorithm>
#include <numbers>

#include "number_text.h"

namespace discon::describe {

namespace {

// Offset from the start of the line, indent included, at which the # of a trailing comment stands.
constexpr std::size_t kCommentColumn = 40;

// "key: value", with the comment from a fixed column on.
std::string line(const std::string& indent, const std::string& key, const std::string& value,
                 const std::string& comment)
{
    // "  radius: 63" has 12 characters, so 28 spaces come before the #. A line of 40 characters or
    // more still gets one space: YAML takes a # as a comment only after white space, and without
    // it the comment would become part of the value.
    std::string text = indent + key + ": " + value;
    if (!comment.empty()) {
        text += std::string(text.size() < kCommentColumn ? kCommentColumn - text.size() : 1, ' ') + "# " + comment;
    }
    return text + "\n";
}

// Fits only the keys one level down, as its indent is fixed at two spaces; air_density stands at
// the top level and is written without it.
std::string figureLine(const std::string& key, const ModelFigure& figure, bool comments)
{
    return line("  ", key, turbine::formatNumber(figure.value), comments ? figure.origin : "");
}

// For the comments: the angle in degrees, as a reader checks it.
std::string degrees(double radians) { return turbine::formatFixed(radians * (180.0 / std::numbers::pi), 4); }

}  // namespace

// The comments flag changes only the trailing comments; keys, values and their order are the same
// either way. The table file is written just as the caller names it, so a relative name is to be
// understood from the place of the description.
std::string modelSectionsText(const ModelFigures& figures, const std::string& tableFile, bool comments)
{
    std::string text = line("", "air_density", turbine::formatNumber(figures.airDensity.value),
                            comments ? figures.airDensity.origin : "");
    text += "rotor:\n";
    text += figureLine("radius", figures.radius, comments);
    text += figureLine("inertia", figures.rotorInertia, comments);
    text += line("  ", "performance", turbine::yamlText(tableFile), comments ? "the surface, beside this file" : "");
    text += "drivetrain:\n";
    text += figureLine("gearbox_ratio", figures.gearboxRatio, comments);
    text += figureLine("generator_inertia", figures.generatorInertia, comments);
    text += figureLine("generator_efficiency", figures.generatorEfficiency, comments);
    text += figureLine("gearbox_efficiency", figures.gearboxEfficiency, comments);
    return text;
}

std::string descriptionText(const DescriptionSource& source)
{
    const ModelFigures& f = *source.figures;
    // Every line of this header must begin with # so that YAML skips it. It records figures that
    // have no key of their own below, such as the tip and hub radius, precone and tilt, so that a
    // reader can trace how the rotor radius and the surface came about.
    std::string text = "# " + source.name + ": written by discon-describe from the OpenFAST model " + source.modelPath +
                       (source.base ? " and the base description " + source.base->path : "") +
                       ".\n"
                       "# SI units throughout: m, kg m^2, rad, rad/s, W, N m, s. Each figure from the model names the "
                       "keys and files it comes from.\n"
                       "# Read from the model beside them: NumBl " +
                       std::to_string(f.bladeCount) + ", TipRad " + turbine::formatNumber(f.tipRadius) + " m, HubRad " +
                       turbine::formatNumber(f.hubRadius) + " m, PreCone " + turbine::formatNumber(f.preconeDegrees) +
                       " deg, ShftTilt " + turbine::formatNumber(f.shaftTiltDegrees) + " deg, kinematic viscosity " +
                       turbine::formatNumber(f.kinematicViscosity.value) + " m^2/s from " +
                       f.kinematicViscosity.origin +
                       ".\n"
                       "# The performance table is the rotor's steady, axisymmetric BEM surface at " +
                       turbine::formatNumber(source.windSpeed) +
                       " m/s, on the radius below (TipRad cos(PreCone)) and the free-stream wind, the rotor in a shaft "
                       "tilt of " +
                       turbine::formatNumber(f.surfaceTiltDegrees) + " deg (" + f.surfaceTiltOrigin +
                       "); prebend, sweep and the tip as AeroDyn takes them; yaw, shear, blade deflection and unsteady "
                       "aerodynamics are neglected.\n";
    text += line("", "name", turbine::yamlText(source.name), source.nameOrigin);
    text += modelSectionsText(f, source.tableFile, true);
    // The sections from a base are left out entirely rather than filled with zeros, which would
    // read as real limits. The comment tells the reader how to supply them.
    if (source.base == nullptr) {
        text += "# operation and limits are left out: an OpenFAST model does not hold them. Give them in a base\n"
                "# description (discon-describe MODEL.fst --base BASE.yaml) before this turbine can be tuned or "
                "flown.\n";
        return text;
    }
    // Values come from the parsed base, not from its text, so its own comments and number style
    // are not carried over.
    const turbine::TurbineDescription& d = source.base->description;
    text += "# operation, limits and controller from " + source.base->path + "\n";
    text += "operation:\n";
    text += line("  ", "rated_power", turbine::formatNumber(d.operation.ratedPower), "W, electrical");
    text += line("  ", "rated_rotor_speed", turbine::formatNumber(d.operation.ratedRotorSpeed), "rad/s");
    text += line("  ", "min_rotor_speed", turbine::formatNumber(d.operation.minRotorSpeed), "rad/s");
    text += line("  ", "cut_in_wind", turbine::formatNumber(d.operation.cutInWind), "m/s");
    text += line("  ", "cut_out_wind", turbine::formatNumber(d.operation.cutOutWind), "m/s");
    text += "limits:\n";
    // The value stays in rad as the header promises, and the comment repeats it in degrees for
    // checking: 0.0175 is followed by 1.0027 deg.
    text += line("  ", "min_pitch", turbine::formatNumber(d.limits.minPitch), degrees(d.limits.minPitch) + " deg");
    text += line("  ", "max_pitch", turbine::formatNumber(d.limits.maxPitch), degrees(d.limits.maxPitch) + " deg");
    text += line("  ", "max_pitch_rate", turbine::formatNumber(d.limits.maxPitchRate),
                 degrees(d.limits.maxPitchRate) + " deg/s");
    text += line("  ", "max_torque", turbine::formatNumber(d.limits.maxTorque), "N m, generator side");
    text += line("  ", "max_torque_rate", turbine::formatNumber(d.limits.maxTorqueRate), "N m/s");
    text += line("  ", "min_torque", turbine::formatNumber(d.limits.minTorque), "N m");
    // Only the controller keys listed for the base are written, in the order of that list. With
    // none, the section heading is left out too, since a heading without entries would be a null
    // value in YAML.
    if (source.base->controllerKeys.empty()) {
        return text;
    }
    const auto values = turbine::controllerValues(d.controller);
    text += "controller:\n";
    for (const std::string& key : source.base->controllerKeys) {
        // This key holds a word, not a number, so it is handled before the numeric lookup; any
        // setting other than constantTorque is written as constant_power.
        if (key == "region_3_torque") {
            const bool torque = d.controller.region3Torque == turbine::Region3Torque::constantTorque;
            text += line("  ", key, torque ? "constant_torque" : "constant_power", "");
            continue;
        }
        // controllerValues pairs each key with an optional number. A linear search is enough for
        // such a short list.
        const auto given = std::find_if(values.begin(), values.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        // A key that is not in the list, or has no number there, is written as 0.
        const double value = given != values.end() ? given->second.value_or(0.0) : 0.0;
        text += line("  ", key, turbine::formatNumber(value), "");
    }
    return text;
}

}  // namespace discon::describe
