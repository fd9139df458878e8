#include "turbine_writer.h"

#include <cstddef>
#include <vector>

#include "number_text.h"

namespace discon::turbine {

namespace {

// A YAML scalar for a name: double-quoted, so that no text reads as a number, a list or a comment.
std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

std::string numberLine(const std::vector<double>& values, std::size_t first, std::size_t count)
{
    std::string line;
    for (std::size_t i = first; i < first + count; ++i) {
        line += (i == first ? "" : " ") + formatNumber(values[i]);
    }
    return line + "\n";
}

std::string matrix(const std::string& header, const std::vector<double>& values, std::size_t columns)
{
    std::string text = "\n# " + header + " (-)\n";
    for (std::size_t row = 0; row * columns < values.size(); ++row) {
        text += numberLine(values, row * columns, columns);
    }
    return text;
}

}  // namespace

std::string descriptionText(const TurbineDescription& d, const std::string& performance,
                            const std::map<std::string, std::optional<double>>& controller)
{
    const auto line = [](const char* key, double value) { return std::string(key) + formatNumber(value) + "\n"; };
    const ControllerDesign& c = d.controller;
    std::string text = "# SI units throughout: m, kg m^2, rad, rad/s, W, N m, s. Paths are relative to this file.\n";
    text += "name: " + quoted(d.name) + "\n";
    text += line("air_density: ", d.airDensity);
    text += "rotor:\n";
    text += line("  radius: ", d.rotor.radius);
    text += line("  inertia: ", d.rotor.inertia);
    text += "  performance: " + quoted(performance) + "\n";
    text += "drivetrain:\n";
    text += line("  gearbox_ratio: ", d.drivetrain.gearboxRatio);
    text += line("  generator_inertia: ", d.drivetrain.generatorInertia);
    text += line("  generator_efficiency: ", d.drivetrain.generatorEfficiency);
    text += line("  gearbox_efficiency: ", d.drivetrain.gearboxEfficiency);
    text += "operation:\n";
    text += line("  rated_power: ", d.operation.ratedPower);
    text += line("  rated_rotor_speed: ", d.operation.ratedRotorSpeed);
    text += line("  min_rotor_speed: ", d.operation.minRotorSpeed);
    text += line("  cut_in_wind: ", d.operation.cutInWind);
    text += line("  cut_out_wind: ", d.operation.cutOutWind);
    text += "limits:\n";
    text += line("  min_pitch: ", d.limits.minPitch);
    text += line("  max_pitch: ", d.limits.maxPitch);
    text += line("  max_pitch_rate: ", d.limits.maxPitchRate);
    text += line("  max_torque: ", d.limits.maxTorque);
    text += line("  max_torque_rate: ", d.limits.maxTorqueRate);
    text += line("  min_torque: ", d.limits.minTorque);
    std::map<std::string, std::optional<double>> keys{{"pitch_natural_frequency", c.pitchNaturalFrequency},
                                                      {"pitch_damping", c.pitchDamping},
                                                      {"region_2_start", c.region2Start},
                                                      {"region_3_start", c.region3Start},
                                                      {"region_2_5_slip", c.region25Slip},
                                                      {"fine_pitch", c.finePitch},
                                                      {"filter_corner_frequency", c.filterCornerFrequency},
                                                      {"region_2_gain", c.region2Gain}};
    for (const auto& [key, value] : controller) {
        keys[key] = value;
    }
    text += "controller:\n";
    for (const auto& [key, value] : keys) {
        if (value) {
            text += "  " + key + ": " + formatNumber(*value) + "\n";
        }
    }
    return text;
}

std::string performanceTableText(const PerformanceTable& table)
{
    const std::size_t columns = table.pitchDegrees.size();
    std::string text = "# Rotor performance table\n\n";
    text += "# Pitch angle vector, " + std::to_string(columns) + " entries - x axis (matrix columns) (deg)\n";
    text += numberLine(table.pitchDegrees, 0, columns);
    text += "# TSR vector, " + std::to_string(table.tipSpeedRatios.size()) + " entries - y axis (matrix rows) (-)\n";
    text += numberLine(table.tipSpeedRatios, 0, table.tipSpeedRatios.size());
    text += matrix("Power coefficient", table.powerCoefficients, columns);
    if (!table.thrustCoefficients.empty()) {
        text += matrix("Thrust coefficient", table.thrustCoefficients, columns);
    }
    if (!table.torqueCoefficients.empty()) {
        text += matrix("Torque coefficient", table.torqueCoefficients, columns);
    }
    return text;
}

}  // namespace discon::turbine
