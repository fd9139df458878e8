#pragma once

// The 10 MW direct-drive test turbine: its description and its performance table, for the tests that tune and fly
// it.

#include <charconv>
#include <cmath>
#include <string>

namespace discon::sim {

// The textbook exponential power-coefficient model: Cp = c1 (c2 / li - c3 b - c4) exp(-c5 / li) + c6 l with
// 1 / li = 1 / (l + 0.08 b) - 0.035 / (b^3 + 1), b the pitch in degrees (peak 0.480 at l = 8.1, b = 0).
inline double exponentialPowerCoefficient(double lambda, double degrees)
{
    const double inverse = 1.0 / (lambda + 0.08 * degrees) - 0.035 / (degrees * degrees * degrees + 1.0);
    return 0.5176 * (116.0 * inverse - 0.4 * degrees - 5.0) * std::exp(-21.0 * inverse) + 0.0068 * lambda;
}

inline std::string fixed(double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return {buffer, result.ptr};
}

// The model tabulated in the performance-table format: tip-speed ratio 2 to 16 every 0.25, pitch 0 to 40 deg every
// 0.5 deg (the pitch that holds rated power at cut-out is about 33 deg).
inline std::string exponentialTable()
{
    std::string text = "# Rotor performance table of the textbook exponential Cp(lambda, beta) model\n"
                       "# Pitch angle vector, 81 entries - x axis (matrix columns) (deg)\n";
    for (int column = 0; column <= 80; ++column) {
        text += (column == 0 ? "" : " ") + fixed(0.5 * column, 1);
    }
    text += "\n# TSR vector, 57 entries - y axis (matrix rows) (-)\n";
    for (int row = 0; row <= 56; ++row) {
        text += (row == 0 ? "" : " ") + fixed(2.0 + 0.25 * row, 2);
    }
    text += "\n# Wind speed vector - z axis (m/s)\n10\n\n# Power coefficient (-)\n";
    for (int row = 0; row <= 56; ++row) {
        for (int column = 0; column <= 80; ++column) {
            text += (column == 0 ? "" : " ") + fixed(exponentialPowerCoefficient(2.0 + 0.25 * row, 0.5 * column), 7);
        }
        text += "\n";
    }
    return text;
}

// A 10 MW direct-drive rotor of 100 m radius: no gearbox, a heavy slow rotor (8.1 rpm rated), a generator of its
// own inertia and a slower pitch actuator than the reference turbine's; its speed loop is designed slower and
// critically damped.
constexpr const char* kDirectDriveDescription = R"(name: DD10 direct-drive test rotor
air_density: 1.225
rotor:
  radius: 100.0
  inertia: 1.2e8
  performance: dd10-cp.txt
drivetrain:
  gearbox_ratio: 1.0
  generator_inertia: 2.0e7
  generator_efficiency: 0.95
operation:
  rated_power: 10.0e6
  rated_rotor_speed: 0.85
  min_rotor_speed: 0.3
  cut_in_wind: 3.0
  cut_out_wind: 25.0
limits:
  min_pitch: 0.0
  max_pitch: 1.570796
  max_pitch_rate: 0.0873
  max_torque: 13.6e6
  max_torque_rate: 2.5e6
controller:
  pitch_natural_frequency: 0.4
  pitch_damping: 1.0
)";

}  // namespace discon::sim
