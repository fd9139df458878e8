#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace discon::turbine {

// A rotor performance table as its file holds it: the power coefficient (and, where the file has them, the thrust
// and torque coefficients) over tip-speed ratio (rows) and blade pitch (columns).
struct PerformanceTable {
    std::string path;                        // as given, for messages
    std::vector<double> pitchDegrees;        // the columns, strictly rising
    std::vector<double> tipSpeedRatios;      // the rows, strictly rising
    std::vector<double> powerCoefficients;   // row-major: tipSpeedRatios.size() rows of pitchDegrees.size()
    std::vector<double> thrustCoefficients;  // the same shape, or empty when the file has none
    std::vector<double> torqueCoefficients;  // the same shape, or empty when the file has none
};

double powerCoefficientAt(const PerformanceTable& table, std::size_t row, std::size_t column);

// The plain-text format: "#" comment lines; "# Pitch angle vector" then one line of pitch angles in degrees;
// "# TSR vector" then one line of tip-speed ratios; optionally "# Wind speed vector" then one line (ignored);
// "# Power coefficient" (required), "# Thrust coefficient", "# Torque coefficient", each then one row of numbers per
// tip-speed ratio. Blank lines and other comment lines may stand anywhere. Throws DescriptionError naming the file
// and the line.
PerformanceTable parsePerformanceTable(std::string_view text, const std::string& path);
PerformanceTable readPerformanceTable(const std::string& path);

// The table in that format, every number in its shortest exact form, the wind speed it was computed at in its
// section; each heading line becomes a "#" comment at the top. The coefficient sections the table has are written.
std::string performanceTableText(const PerformanceTable& table, const std::vector<std::string>& heading,
                                 double windSpeed);

}  // namespace discon::turbine
