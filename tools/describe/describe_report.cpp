/*
 * Turns the result of a finished run into text: a summary for the terminal, a CSV of the
 * performance surface, and a gnuplot script that draws curves from that CSV. The functions only
 * build and return values; storing or printing them is left to the caller. CSV and script depend
 * on each other: the script skips one header line, picks columns by number and finds each curve by
 * its pitch, which both sides print with formatNumber. The model, figures and table pointers of
 * the result must be set before the summary is built, while base may be null.
 */
#include "describe_report.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gnuplot_figure.h"
#include "number_text.h"
#include "tool_files.h"

namespace discon::describe {

namespace {

using turbine::formatFixed;
using turbine::formatNumber;

// Radians in one degree. The region-2 pitch arrives in rad and is divided by this for output,
// whereas the table's pitch axis and the peak's pitch are already in degrees and must not be
// converted again.
constexpr double kDegree = std::numbers::pi / 180.0;

// Lays out one summary line in three columns: the label after two spaces, the value from offset
// 25, the origin from offset 50. "blades" fills 8 characters with its indent, so 17 spaces follow.
// Text that already reaches a column gets a single space instead, so neighbouring fields never run
// together.
std::string row(const std::string& what, const std::string& value, const std::string& origin)
{
    std::string text = "  " + what;
    text += std::string(text.size() < 25 ? 25 - text.size() : 1, ' ') + value;
    if (!origin.empty()) {
        text += std::string(text.size() < 50 ? 50 - text.size() : 1, ' ') + origin;
    }
    return text + "\n";
}

std::string onOff(bool on) { return on ? "on" : "off"; }

// Needs at least one value, since it reads both ends. The step is the difference of the first two
// values, so the text describes an evenly spaced axis; 0, 5, 10 in degrees gives "0 to 10 deg
// every 5 deg (3)". An axis with one value has no step to show.
std::string axisText(const std::vector<double>& values, const char* unit)
{
    std::string text = formatNumber(values.front()) + " to " + formatNumber(values.back()) + unit;
    if (values.size() > 1) {
        text += " every " + formatNumber(values[1] - values[0]) + unit;
    }
    return text + " (" + std::to_string(values.size()) + ")";
}

std::string rangeText(const char* what, const std::vector<double>& values)
{
    // minmax_element returns end iterators for an empty vector, which must not be dereferenced.
    if (values.empty()) {
        return "";
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return std::string(what) + " " + formatFixed(*low, 4) + " to " + formatFixed(*high, 4);
}

}  // namespace

// Follows the order of the work: model figures, the origin of the operating data, the surface and
// its optima, then files, warnings and notes. A figure that carries its own origin prints it; the
// others name their source key or file here.
std::string summaryText(const DescribeResult& r)
{
    const ModelFigures& f = *r.figures;
    const openfast::AeroDyn& ad = r.model->aeroDyn;
    std::string text = "discon-describe: " + r.name + " from " + r.modelPath + "\n\nFigures from the model:\n";
    text += row("air density", formatNumber(f.airDensity.value) + " kg/m^3", f.airDensity.origin);
    text += row("kinematic viscosity", formatNumber(f.kinematicViscosity.value) + " m^2/s",
                f.kinematicViscosity.origin);
    text += row("blades", std::to_string(f.bladeCount), originOf(r.model->elastoDyn.bladeCount.source));
    text += row("tip, hub radius", formatNumber(f.tipRadius) + " m, " + formatNumber(f.hubRadius) + " m",
                "TipRad, HubRad (" + r.model->elastoDyn.path + ")");
    text += row("precone", formatNumber(f.preconeDegrees) + " deg", "PreCone (" + r.model->elastoDyn.path + ")");
    text += row("rotor radius", formatFixed(f.radius.value, 6) + " m", "TipRad cos(PreCone)");
    text += row("shaft tilt", formatNumber(f.shaftTiltDegrees) + " deg",
                originOf(r.model->elastoDyn.shaftTiltDegrees.source));
    text += row("rotor inertia", formatFixed(f.rotorInertia.value, 3) + " kg m^2", f.rotorInertia.origin);
    text += row("gearbox ratio", formatNumber(f.gearboxRatio.value), f.gearboxRatio.origin);
    text += row("gearbox efficiency", formatNumber(f.gearboxEfficiency.value), f.gearboxEfficiency.origin);
    text += row("generator inertia", formatNumber(f.generatorInertia.value) + " kg m^2", f.generatorInertia.origin);
    text += row("generator efficiency", formatNumber(f.generatorEfficiency.value), f.generatorEfficiency.origin);
    text += row("blade",
                std::to_string(ad.blade.nodes.size()) + " nodes, " + std::to_string(ad.airfoils.size()) + " airfoils",
                ad.blade.path);
    // The mode is held as a number, so it is compared with 1.0 and 2.0, and every other value
    // falls to the last wording.
    text += row("AeroDyn options",
                "AFTabMod " + formatNumber(ad.tableMode.value) +
                    (ad.tableMode.value == 1.0   ? " (the first table)"
                     : ad.tableMode.value == 2.0 ? " (interpolated in log Re)"
                                                 : " (by each node's user property)"),
                "TipLoss " + onOff(ad.tipLoss) + ", HubLoss " + onOff(ad.hubLoss) + ", TanInd " +
                    onOff(ad.tangentialInduction) + ", AIDrag " + onOff(ad.axialDrag) + ", TIDrag " +
                    onOff(ad.tangentialDrag));
    text += r.base ? "From the base " + r.base->path + ": " + (r.base->givesName ? "name, " : "") +
                         "operation, limits" + (r.base->controllerKeys.empty() ? "" : ", controller") + "\n"
                   : "No base: operation and limits are left out of the description.\n";

    const turbine::PerformanceTable& t = *r.table;
    text += "\nThe surface: steady, axisymmetric BEM at a wind speed of " + formatNumber(r.windSpeed) +
            " m/s (and the Reynolds numbers it gives), in a shaft tilt of " + formatNumber(f.surfaceTiltDegrees) +
            " deg (" + f.surfaceTiltOrigin +
            "), on the free-stream wind and the rotor radius above; blade prebend, sweep and the tip as AeroDyn takes "
            "them; yaw, shear, blade deflection and unsteady aerodynamics are neglected.\n";
    text += "  tip-speed ratio " + axisText(t.tipSpeedRatios, "") + ", pitch " + axisText(t.pitchDegrees, " deg") +
            ": " + std::to_string(t.tipSpeedRatios.size() * t.pitchDegrees.size()) + " points in " +
            formatFixed(r.surfaceSeconds, 3) + " s\n";
    text += "  " + rangeText("power coefficient", t.powerCoefficients) + ", " +
            rangeText("thrust coefficient", t.thrustCoefficients) + ", " +
            rangeText("torque coefficient", t.torqueCoefficients) + "\n";
    text += "  Cp_max " + formatFixed(r.peak.powerCoefficient, 4) + " at tip-speed ratio " +
            formatFixed(r.peak.tipSpeedRatio, 3) + " and pitch " + formatFixed(r.peak.pitchDegrees, 2) + " deg\n";
    // The pitch is called limits.min_pitch only when a base supplied it; without one it is 0 and
    // the line says just "pitch".
    text += "  region-2 optimum at " + std::string(r.base ? "limits.min_pitch" : "pitch") + " " +
            formatNumber(r.regionTwoPitch / kDegree) + " deg: Cp " + formatFixed(r.regionTwo.powerCoefficient, 4) +
            " at tip-speed ratio " + formatFixed(r.regionTwo.tipSpeedRatio, 3) +
            (r.regionTwo.atTableEdge ? " (on the table's edge)" : "") + "\n";
    text += "\nWrote " + r.descriptionPath + " and " + r.tablePath + ".\n";
    for (const std::string& warning : r.warnings) {
        // A warning that already contains ": warning: " is printed unchanged, so the word does not
        // appear twice; others get the prefix here.
        text += warning.find(": warning: ") == std::string::npos ? "warning: " + warning + "\n" : warning + "\n";
    }
    for (const std::string& note : r.notes) {
        text += "note: " + note + "\n";
    }
    return text;
}

// Pitch is the outer loop, so all rows of one pitch stand together with the tip-speed ratio
// running along them. The plot relies on this order: it joins consecutive rows into one curve.
std::string surfaceCsv(const turbine::PerformanceTable& table)
{
    std::string text = "tip-speed ratio [-],pitch [deg],power coefficient [-],thrust coefficient [-],"
                       "torque coefficient [-]\n";
    const std::size_t columns = table.pitchDegrees.size();
    for (std::size_t column = 0; column < columns; ++column) {
        for (std::size_t row = 0; row < table.tipSpeedRatios.size(); ++row) {
            // The table stores one row per tip-speed ratio with the pitches as columns, the
            // transpose of the order written here. With 3 pitches, ratio 2 and pitch 1 (from zero)
            // are at 2 * 3 + 1 = 7.
            const std::size_t at = row * columns + column;
            // Thrust and torque may be absent from a table. Their fields are then left empty but
            // the commas stay, so each line keeps five fields.
            text += formatNumber(table.tipSpeedRatios[row]) + "," + formatNumber(table.pitchDegrees[column]) + "," +
                    formatNumber(table.powerCoefficients[at]) + "," +
                    (table.thrustCoefficients.empty() ? "" : formatNumber(table.thrustCoefficients[at])) + "," +
                    (table.torqueCoefficients.empty() ? "" : formatNumber(table.torqueCoefficients[at])) + "\n";
        }
    }
    return text;
}

// With grid pitches 0, 5, 10 and a region-2 pitch of 0, the wanted 0 and 2 both pick 0, 4 and 6
// both pick 5, 10 picks 10, and 15 ends the loop: the result is 0, 5, 10. The pitch axis must be
// ascending and not empty.
std::vector<double> shownPitches(const turbine::PerformanceTable& table, double regionTwoPitchDegrees)
{
    std::vector<double> shown;
    for (const double above : {0.0, 2.0, 4.0, 6.0, 10.0, 15.0, 20.0, 30.0}) {
        const double wanted = regionTwoPitchDegrees + above;
        // The offsets ascend, so once one lies past the grid all later ones do too. The margin
        // keeps a wanted pitch that exceeds the last grid value only by rounding.
        if (wanted > table.pitchDegrees.back() + 1e-9) {
            break;
        }
        const auto nearest = std::min_element(
            table.pitchDegrees.begin(), table.pitchDegrees.end(),
            [&](double a, double b) { return std::abs(a - wanted) < std::abs(b - wanted); });
        // The nearest grid value never decreases as the wanted pitch rises, so comparing with the
        // last one kept is enough to drop repeats.
        if (shown.empty() || *nearest != shown.back()) {
            shown.push_back(*nearest);
        }
    }
    return shown;
}

std::string surfacePlotScript(const DescribeResult& result, const std::string& csvPath, const std::string& pngPath)
{
    using tools::gnuplotQuoted;
    const turbine::PerformanceTable& table = *result.table;
    std::string script = tools::pngTerminal(900, 600);
    script += "set output " + gnuplotQuoted(tools::absolutePath(pngPath)) + "\n";
    script += "data = " + gnuplotQuoted(tools::absolutePath(csvPath)) + "\n";
    // The y axis starts at 0 and leaves 20 % above the peak: a peak of 0.48 gives a top of 0.576.
    // The floor of 0.01 keeps the range from collapsing when the peak is zero or negative.
    script += "set datafile separator ','\n"
              "set grid\n"
              "set key top right\n"
              "set title " +
              gnuplotQuoted("discon-describe: " + result.name + ", steady BEM at " + formatNumber(result.windSpeed) +
                            " m/s") +
              "\n"
              "set xlabel 'tip-speed ratio [-]'\n"
              "set ylabel 'power coefficient [-]'\n"
              "set xrange [" +
              formatNumber(table.tipSpeedRatios.front()) + ":" + formatNumber(table.tipSpeedRatios.back()) +
              "]\n"
              "set yrange [0:" +
              formatNumber(1.2 * std::max(result.peak.powerCoefficient, 0.01)) + "]\n";
    // Given in the units of the axes, so the marker sits on the curve's own scale.
    const std::string optimum = formatNumber(result.regionTwo.tipSpeedRatio) + "," +
                                formatNumber(result.regionTwo.powerCoefficient);
    script += "set label 1 " +
              gnuplotQuoted("region-2 optimum: Cp " + formatFixed(result.regionTwo.powerCoefficient, 4) +
                            " at tip-speed ratio " + formatFixed(result.regionTwo.tipSpeedRatio, 2)) +
              " at " + optimum + " point pt 7 ps 1.5 lc rgb 'black' offset 1.5,0.8\n";
    script += "plot ";
    bool first = true;
    for (const double pitch : shownPitches(table, result.regionTwoPitch / kDegree)) {
        // Each curve reads the whole CSV: "every ::1" skips the header, and rows of other pitches
        // become 1/0, which gnuplot treats as undefined and does not draw. The parentheses around
        // the pitch keep a negative one valid, as in $2-(-2). The first curve names the data
        // variable; '' repeats the same file for the rest.
        script += std::string(first ? "" : ", ") + (first ? "data" : "''") + " every ::1 using 1:(abs($2-(" +
                  formatNumber(pitch) + ")) < 1e-9 ? $3 : 1/0) with lines lw 1.5 title " +
                  gnuplotQuoted("pitch " + formatNumber(pitch) + " deg");
        first = false;
    }
    return script + "\n";
}

}  // namespace discon::describe
