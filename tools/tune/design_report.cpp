/*
 * Turns a finished tuning into a DesignReport and writes that report as terminal text, as CSV and
 * as a gnuplot script. makeDesignReport has to run first: it computes the steady points and the
 * loop reached at each design point, gathers warnings and notes, and fills two tables of named
 * columns. The writers look columns up by name, so a renamed column has to be changed wherever it
 * is used. The plot script addresses the CSV by column number, and both take their pitch columns
 * from csvPitchColumns, which keeps the two in step. The tuning must hold at least one design
 * point, because several texts quote the first.
 */
#include "design_report.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "gnuplot_figure.h"
#include "number_text.h"
#include "tool_files.h"

namespace discon::tune {

namespace {

using tools::absolutePath;
using tools::gnuplotQuoted;
using turbine::formatFixed;
using turbine::formatNumber;

// Radians in one degree: dividing an angle in radians by it gives degrees.
constexpr double kDegree = std::numbers::pi / 180.0;
// Revolutions per minute in 1 rad/s: multiplying a speed in rad/s by it gives rpm.
constexpr double kRpm = 30.0 / std::numbers::pi;

// A text already as wide as the column, or wider, is returned whole; nothing is cut off.
std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "a + b v" or "a - b v".
std::string lineText(const StraightLine& line)
{
    // The sign stands between the terms, so the slope is written by its magnitude: an intercept of
    // 0.1 with a slope of -0.02 reads "0.10000 - 0.02000 v".
    return formatFixed(line.intercept, 5) + (line.slope < 0.0 ? " - " : " + ") + formatFixed(std::abs(line.slope), 5) +
           " v";
}

// The unit is written once, after the last speed: 4 and 5 give "4, 5 m/s". An empty list would
// give the unit alone, so callers test for that first.
std::string windList(const std::vector<double>& winds)
{
    std::string text;
    for (const double wind : winds) {
        text += (text.empty() ? "" : ", ") + formatNumber(wind);
    }
    return text + " m/s";
}

// Compares the speed with the region limits from the highest down. A speed exactly on a limit
// belongs to the region below it, and where two limits are equal the region between them is never
// returned. A pitch-regulated point is region 3 whatever its speed. The result is a double because
// it becomes a table value, with 1.5 and 2.5 for the transitions.
double regionOf(const ControllerParameters& p, const turbine::SteadyPoint& point)
{
    const double w = point.generatorSpeed;
    if (point.pitchRegulated || w > p.Omega_g_2_5To3) {
        return 3.0;
    }
    if (w > p.Omega_g_2To2_5) {
        return 2.5;
    }
    if (w > p.Omega_g_1_5To2) {
        return 2.0;
    }
    if (w > p.Omega_g_1To1_5) {
        return 1.5;
    }
    return 1.0;
}

// A column of what value gives for each row.
template <typename Row, typename Value>
ReportColumn columnOf(const std::vector<Row>& rows, std::string name, std::string unit, int decimals, Value value)
{
    ReportColumn result{std::move(name), std::move(unit), decimals, {}};
    result.values.reserve(rows.size());
    for (const Row& row : rows) {
        result.values.push_back(value(row));
    }
    return result;
}

// The names given here are the keys by which the terminal table, the CSV and the plot find the
// columns, and the order of the calls is the order in the CSV. The wind speed has to stay first,
// because the plot script draws everything over column 1.
ReportTable operatingPointsTable(const ControllerParameters& p, const std::vector<turbine::SteadyPoint>& points)
{
    using Point = turbine::SteadyPoint;
    ReportTable table{"operating points", {}};
    auto add = [&](std::string name, std::string unit, int decimals, auto value) {
        table.columns.push_back(columnOf(points, std::move(name), std::move(unit), decimals, value));
    };
    add("wind", "m/s", 4, [](const Point& x) { return x.windSpeed; });
    // Decimals of -1 select the general number format in cellText, so regions read 2 and 2.5
    // rather than with a fixed number of decimals.
    add("region", "", -1, [&](const Point& x) { return regionOf(p, x); });
    add("rotor speed", "rpm", 5, [](const Point& x) { return x.rotorSpeed * kRpm; });
    add("generator speed", "rad/s", 5, [](const Point& x) { return x.generatorSpeed; });
    add("pitch", "deg", 5, [](const Point& x) { return x.pitch / kDegree; });
    add("aerodynamic power", "W", 1, [](const Point& x) { return x.aerodynamics.power; });
    add("electrical power", "W", 1, [](const Point& x) { return x.electricalPower; });
    add("tip-speed ratio", "-", 5, [](const Point& x) { return x.aerodynamics.tipSpeedRatio; });
    add("power coefficient", "-", 6, [](const Point& x) { return x.aerodynamics.powerCoefficient; });
    // Table values are doubles, so the flag is stored as 1 or 0.
    add("inside table", "-", -1, [](const Point& x) { return x.aerodynamics.insideTable ? 1.0 : 0.0; });
    return table;
}

// Has one row per design point. The "wind" and "pitch" columns bear the same names as in the
// operating points on purpose: csvPitchColumns leaves out columns by matching names, so renaming
// either would repeat it in the CSV and shift the columns after it.
ReportTable pitchDesignTable(const std::vector<LoopPoint>& loop)
{
    ReportTable table{"pitch design", {}};
    auto add = [&](std::string name, std::string unit, int decimals, auto value) {
        table.columns.push_back(columnOf(loop, std::move(name), std::move(unit), decimals, value));
    };
    add("wind", "m/s", 4, [](const LoopPoint& x) { return x.design.windSpeed; });
    add("pitch", "deg", 5, [](const LoopPoint& x) { return x.design.pitch / kDegree; });
    add("dP/dtheta", "W/rad", 1, [](const LoopPoint& x) { return x.design.sensitivity; });
    // Scales the local sensitivity by the ratio of the fitted to the local plant gain, which
    // relies on B being proportional to dP/dtheta at a given point. A sensitivity of -50e6 W/rad
    // with B 0.10 and a fitted B of 0.12 gives -60e6.
    add("dP/dtheta of the fitted line", "W/rad", 1,
        [](const LoopPoint& x) { return x.design.sensitivity * x.design.fittedPlantGain / x.design.plantGain; });
    // The sensitivity at which the law's gain would be the local design exactly.
    add("dP/dtheta of the schedule", "W/rad", 1,
        [](const LoopPoint& x) { return x.design.sensitivity / x.localRatio; });
    add("plant gain B", "1/s^2", 6, [](const LoopPoint& x) { return x.design.plantGain; });
    add("fitted plant gain B", "1/s^2", 6, [](const LoopPoint& x) { return x.design.fittedPlantGain; });
    add("speed feedback A", "1/s", 6, [](const LoopPoint& x) { return x.design.speedFeedback; });
    add("fitted speed feedback A", "1/s", 6, [](const LoopPoint& x) { return x.design.fittedSpeedFeedback; });
    add("designed gain", "s", 7, [](const LoopPoint& x) { return x.design.designedGain; });
    add("local design gain", "s", 7, [](const LoopPoint& x) { return x.design.localGain; });
    add("near-rated margin c", "-", 5, [](const LoopPoint& x) { return x.design.margin; });
    add("gain factor G", "-", 6, [](const LoopPoint& x) { return x.gainFactor; });
    add("kp G", "s", 7, [](const LoopPoint& x) { return x.scheduledGain; });
    add("integral time Ti", "s", 6, [](const LoopPoint& x) { return x.integralTime; });
    add("loop gain ratio L/L*", "-", 5, [](const LoopPoint& x) { return x.designRatio; });
    add("gain over local design", "-", 5, [](const LoopPoint& x) { return x.localRatio; });
    add("natural frequency", "rad/s", 5, [](const LoopPoint& x) { return x.naturalFrequency; });
    add("damping", "-", 5, [](const LoopPoint& x) { return x.damping; });
    return table;
}

// A column without a unit shows its name alone, as "region" does; others read like "wind [m/s]".
std::string headingOf(const ReportColumn& column)
{
    return column.unit.empty() ? column.name : column.name + " [" + column.unit + "]";
}

// NaN becomes an empty cell, so the CSV has a blank field there instead of a word. A negative
// count of decimals asks for the general number format.
std::string cellText(double value, int decimals)
{
    if (std::isnan(value)) {
        return "";
    }
    return decimals < 0 ? formatNumber(value) : formatFixed(value, decimals);
}

// The pitch design's columns as the CSV holds them, after the operating points': all but those the operating points
// have already (the wind speed, and the pitch, the same at rated speed and power).
std::vector<const ReportColumn*> csvPitchColumns(const DesignReport& report)
{
    // The pointers lead into the report's own columns, so the report must outlive the result and
    // its table must not grow meanwhile.
    std::vector<const ReportColumn*> columns;
    for (const ReportColumn& column : report.pitchDesign.columns) {
        const std::vector<ReportColumn>& steady = report.operatingPoints.columns;
        if (std::none_of(steady.begin(), steady.end(), [&](const ReportColumn& s) { return s.name == column.name; })) {
            columns.push_back(&column);
        }
    }
    return columns;
}

// One column as the terminal shows it: a table column, scaled, under a short heading.
struct TextColumn {
    // Has to match a column of the table exactly, since ReportTable::column throws for an unknown
    // name.
    const char* name;
    const char* heading;
    // Multiplies the stored value before it is formatted: 1e-3 shows a column held in W as kW.
    double scale;
    // Replaces the column's own count of decimals, which applies to the CSV, so the terminal can
    // show fewer digits.
    int decimals;
};

// Works in two passes, because the width of a column is known only after all of its cells have
// been formatted: the first formats and measures, the second pads and joins. rowEnds gives a text
// to put after each row; rows beyond its length get none, so an empty list is fine.
std::string textTable(const ReportTable& table, const std::vector<TextColumn>& view,
                      const std::vector<std::string>& rowEnds)
{
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const TextColumn& shown : view) {
        const ReportColumn& column = table.column(shown.name);
        std::vector<std::string> texts;
        // Starting from the heading's length keeps the heading and the cells aligned even when all
        // values are short.
        std::size_t width = std::string_view(shown.heading).size();
        for (const double value : column.values) {
            texts.push_back(cellText(value * shown.scale, shown.decimals));
            width = std::max(width, texts.back().size());
        }
        cells.push_back(std::move(texts));
        widths.push_back(width);
    }
    std::string text = " ";
    for (std::size_t c = 0; c < view.size(); ++c) {
        text += " " + padLeft(view[c].heading, widths[c]);
    }
    text += "\n";
    // The first column sets the number of rows. The others must be as long, which holds for tables
    // whose columns are all built from the same list of rows.
    const std::size_t rows = cells.empty() ? 0 : cells.front().size();
    for (std::size_t r = 0; r < rows; ++r) {
        text += " ";
        for (std::size_t c = 0; c < view.size(); ++c) {
            text += " " + padLeft(cells[c][r], widths[c]);
        }
        text += (r < rowEnds.size() ? rowEnds[r] : "") + "\n";
    }
    return text;
}

// Each line break character becomes one blank, so CR LF leaves two. The name goes into the first
// line of the report and the title of the plot, both of which have to stay on one line.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::string scheduleText(const Tuning& tuning)
{
    // Without a gain table the text ends here. What follows reads the first and last breakpoints,
    // so a tuning on the table schedule must have at least one.
    if (tuning.schedule != Schedule::table) {
        return "  schedule      kp / (1 + theta / theta_K) with one Ti (--schedule theta_K): the file has no gain "
               "table\n";
    }
    const PitchDesignPoint& first = tuning.designPoints.front();
    return "  schedule      the gain table Parameter.CPC.GS: " + std::to_string(tuning.table.theta.size()) +
           " breakpoints, " + formatFixed(tuning.table.theta.front() / kDegree, 3) + " to " +
           formatFixed(tuning.table.theta.back() / kDegree, 3) +
           " deg, kp = c (2 zeta omega_n + A_fit) / B_fit, Ti = (2 zeta omega_n + A_fit) / omega_n^2; kp, Ti and "
           "theta_K of the fit are written for hosts without it\n"
           "  margin        c = " +
           formatNumber(tuning.margin.first) + " at " + formatNumber(first.windSpeed) +
           " m/s, rising linearly to 1 at " + formatFixed(tuning.ratedWindSpeed + tuning.margin.riseWind, 2) +
           " m/s (rated + " + formatNumber(tuning.margin.riseWind) +
           "): the rigid model overstates a flexible rotor's margin just above rated\n";
}

std::string region15Text(const turbine::Turbine& turbine, const Tuning& tuning)
{
    const Region15& r = tuning.region15;
    const turbine::TurbineDescription& d = turbine.description;
    std::string text = "  region 1.5    zero torque at the minimum speed " +
                       formatFixed(tuning.parameters.Omega_g_1To1_5, 3) + " rad/s, region 2 from " +
                       formatFixed(100.0 * r.width, 2) + " % above it";
    // The description's region 2 start is dereferenced only under this flag, so the flag may be
    // set only when the description gives that value. Otherwise the text explains how the width
    // was chosen.
    if (r.fromRegion2Start) {
        text += " (controller.region_2_start " + formatNumber(*d.controller.region2Start) + ")";
    } else {
        text += ": the widest ramp that keeps the steady speed within " +
                formatNumber(100.0 * kRegion15SpeedTolerance) +
                " % of the optimum wherever the optimum lies above the minimum";
    }
    text += "; at " + formatFixed(r.bindingWind, 2) + " m/s, where the optimum is the minimum, the rotor runs " +
            formatFixed(100.0 * r.worstSpeedError, 2) + " % fast. Rotor and speed filter under the ramp: omega_n " +
            formatFixed(r.filteredFrequency, 3) + " rad/s, zeta " + formatFixed(r.filteredDamping, 3) +
            " (a narrower ramp is stiffer: zeta falls as the square root of its width)\n";
    return text;
}

std::string torqueModeText(const Tuning& tuning)
{
    const TorqueModeCost& c = tuning.torqueModes;
    // Exactly 1 selects constant power, and any other value is described as constant torque.
    const bool constantPower = tuning.parameters.Mode == 1.0;
    const PitchDesignPoint& first = tuning.designPoints.front();
    return std::string("  region 3      ") +
           (constantPower ? "constant power (controller.region_3_torque constant_power)"
                          : "constant torque (controller.region_3_torque constant_torque)") +
           ". In the 1-DOF model at " + formatNumber(first.windSpeed) +
           " m/s: constant power holds the electrical power but its torque falls as the speed rises, A " +
           formatFixed(c.constantPowerFeedback, 4) + " 1/s, local gain " + formatFixed(c.constantPowerGain, 5) +
           " s; constant torque adds no speed feedback, A " + formatFixed(c.constantTorqueFeedback, 4) +
           " 1/s, local gain " + formatFixed(c.constantTorqueGain, 5) + " s (" +
           formatFixed(100.0 * (c.constantTorqueGain / c.constantPowerGain - 1.0), 1) +
           " %), and the power moves with the speed, 1 % per 1 % of speed error\n";
}

}  // namespace

// Returns the first column of that name by reference into the table, so the reference lasts only
// as long as the table and its columns stay unchanged. An unknown name throws, which makes a name
// that has gone out of step show at once instead of leaving a gap in the output.
const ReportColumn& ReportTable::column(const std::string& columnName) const
{
    for (const ReportColumn& each : columns) {
        if (each.name == columnName) {
            return each;
        }
    }
    throw std::out_of_range("no column \"" + columnName + "\" in the " + name + " table");
}

// The bound follows from the gain law G = 1 / (1 + theta / theta_K). The ratio G(theta_min) /
// G(theta_1) equals (theta_K + theta_1) / (theta_K + theta_min), and holding it to 2 or less gives
// theta_K >= theta_1 - 2 theta_min. With theta_min 0 and theta_1 0.07 rad the bound is 0.07 rad,
// where the ratio is 0.14 / 0.07 = 2. The 2s in the formula are written out while the last figure
// comes from kScheduleRatioBound, so the wording has to change along with that constant.
std::string scheduleBoundStatement(const Tuning& tuning)
{
    const ControllerParameters& p = tuning.parameters;
    const PitchDesignPoint& first = tuning.designPoints.front();
    return "theta_K is held at its bound (theta_1 - 2 theta_min) / (2 - 1) = " +
           formatFixed(tuning.fit.scheduleBound, 6) + " rad, theta_1 = " + formatFixed(first.pitch / kDegree, 3) +
           " deg the pitch at " + formatNumber(first.windSpeed) +
           " m/s and theta_min = " + formatFixed(p.theta_min / kDegree, 3) +
           " deg: the fit in log gain alone would take it lower, and the law's gain at theta_min would then be more "
           "than " +
           formatNumber(kScheduleRatioBound) + "x its gain at the first design point";
}

DesignReport makeDesignReport(const turbine::Turbine& turbine, const Tuning& tuning, const std::string& parameterPath)
{
    const turbine::TurbineDescription& d = turbine.description;
    const ControllerParameters& p = tuning.parameters;
    DesignReport report;
    report.turbineName = oneLine(d.name);
    report.descriptionPath = d.path;
    report.parameterPath = parameterPath;
    // The tuning's own warnings come first; those found below are added after them.
    report.warnings = tuning.warnings;

    std::vector<double> winds = windSpeeds(d);
    // Rated wind gets a row of its own unless a listed speed lies within 1e-6 m/s of it, which
    // avoids two rows for one point. Sorting afterwards puts it in its place, so the rows and the
    // plotted lines run in rising wind speed. reportText uses the same tolerance to mark the row.
    if (std::none_of(winds.begin(), winds.end(),
                     [&](double wind) { return std::abs(wind - tuning.ratedWindSpeed) < 1e-6; })) {
        winds.push_back(tuning.ratedWindSpeed);
        std::sort(winds.begin(), winds.end());
    }
    const turbine::SteadyControl control = steadyControlOf(p);
    std::vector<double> outside;
    std::vector<double> unheld;
    for (const double wind : winds) {
        report.steadyPoints.push_back(turbine::steadyPoint(turbine, control, wind));
        // Refers to the element just added and is valid only until the next one is appended, so it
        // stays inside the loop body.
        const turbine::SteadyPoint& point = report.steadyPoints.back();
        // The two lists are independent: a point may lie outside the table, lack a pitch that
        // holds rated speed, or both, and then it appears in both notes.
        if (!point.aerodynamics.insideTable) {
            outside.push_back(wind);
        }
        if (!point.found) {
            unheld.push_back(wind);
        }
    }
    if (!outside.empty()) {
        report.notes.push_back("the steady point at " + windList(outside) + " lies outside the performance table " +
                               "(tip-speed ratio " + formatNumber(turbine.surface.tipSpeedRatios.front()) + " to " +
                               formatNumber(turbine.surface.tipSpeedRatios.back()) + ", pitch " +
                               formatFixed(turbine.surface.pitches.front() / kDegree, 1) + " to " +
                               formatFixed(turbine.surface.pitches.back() / kDegree, 1) +
                               " deg): its power uses the table's edge");
    }
    if (!unheld.empty()) {
        report.notes.push_back("at " + windList(unheld) +
                               " no pitch within the table holds rated speed: the steady "
                               "point shown holds the table's last pitch");
    }
    // A gain from the description replaces the one from the table's optimum, and the note shows
    // how far apart they are: 2.2 against 2.0 gives "10.00 %".
    if (tuning.gainGiven) {
        report.notes.push_back("k is controller.region_2_gain (" + formatNumber(p.k) + "); the table's optimum gives " +
                               formatNumber(tuning.tableGain) + " (" +
                               formatFixed(100.0 * (p.k / tuning.tableGain - 1.0), 2) + " %)");
    }

    const double target = d.controller.pitchNaturalFrequency;
    std::vector<double> lowDamping;
    std::vector<double> offFrequency;
    std::vector<double> aboveLocal;
    double largestOverLocal = 0.0;
    for (const PitchDesignPoint& design : tuning.designPoints) {
        LoopPoint point;
        point.design = design;
        const bool table = tuning.schedule == Schedule::table;
        // Both schedules are brought to one figure, the gain in force at this pitch: read from the
        // gain table, or kp times the gain factor of the fitted law. Everything below works on
        // that figure and need not know the schedule, apart from the integral time.
        point.scheduledGain = table ? tuning.table.kpAt(design.pitch) : p.kp * gainFactor(design.pitch, p.theta_K);
        // Derived from the gain rather than taken from the law, so that kp times G equals the gain
        // in force for the table schedule as well.
        point.gainFactor = point.scheduledGain / p.kp;
        point.integralTime = table ? tuning.table.TiAt(design.pitch) : p.Ti;
        point.loopGain = point.scheduledGain * design.plantGain;
        point.speedFeedback = design.speedFeedback;
        point.designRatio = point.scheduledGain / design.designedGain;
        point.localRatio = point.scheduledGain / design.localGain;
        // A PI law with gain K and integral time Ti on the plant dw/dt = A w - B theta has the
        // characteristic equation s^2 + (K B - A) s + K B / Ti = 0. So omega_n is the root of K B
        // / Ti, and zeta is (K B - A) / (2 omega_n). With K B = 0.9, Ti = 2.5 and A = 0.06 this
        // gives omega_n = 0.6 and zeta = 0.84 / 1.2 = 0.7. The local A and B are used here, not
        // the fitted ones, so the result shows what the schedule achieves at the point itself.
        point.naturalFrequency = std::sqrt(point.loopGain / point.integralTime);
        point.damping = (point.loopGain - point.speedFeedback) / (2.0 * point.naturalFrequency);
        if (point.damping < kLowestDamping) {
            lowDamping.push_back(design.windSpeed);
        }
        // The deviation is relative to the target and counts in both directions. The warning below
        // writes its limits as 0.7 and 1.3 times the target, so those factors have to follow
        // kFrequencyTolerance.
        if (std::abs(point.naturalFrequency / target - 1.0) > kFrequencyTolerance) {
            offFrequency.push_back(design.windSpeed);
        }
        // A local gain that is not positive (the rotor damps itself more than the target) is exceeded by any gain.
        if (!(design.localGain > 0.0) || point.localRatio > kLargestGainOverLocal) {
            aboveLocal.push_back(design.windSpeed);
            // Only points with a positive local gain take part, because the ratio to a zero or
            // negative gain says nothing about size. If no such point is found the value stays 0,
            // and the warning leaves out its "up to" part.
            largestOverLocal = design.localGain > 0.0 ? std::max(largestOverLocal, point.localRatio) : largestOverLocal;
        }
        // Appended for every design point, in their order and whether or not it raised a warning,
        // so the pitch table shows them all.
        report.loop.push_back(point);
    }
    if (!lowDamping.empty()) {
        report.warnings.push_back("the speed loop's damping falls below " + formatNumber(kLowestDamping) + " at " +
                                  windList(lowDamping));
    }
    if (!offFrequency.empty()) {
        report.warnings.push_back("the speed loop's natural frequency leaves " + formatFixed(target * 0.7, 3) + " to " +
                                  formatFixed(target * 1.3, 3) + " rad/s (the target +-30 %) at " +
                                  windList(offFrequency));
    }
    if (!aboveLocal.empty()) {
        report.warnings.push_back(
            "the law's gain kp G exceeds the local design (2 zeta omega_n + A) / B by more than " +
            formatNumber(kLargestGainOverLocal) + "x at " + windList(aboveLocal) +
            (largestOverLocal > 0.0 ? " (up to " + formatFixed(largestOverLocal, 2) + "x)" : "") +
            ": where the rotor is as sensitive as the rigid model says, the loop there is faster and less robust "
            "than designed");
    }
    if (tuning.fit.boundBinds) {
        report.notes.push_back(scheduleBoundStatement(tuning));
    }
    // The tables copy their values out of the two lists, so they are built last, once both lists
    // are complete.
    report.operatingPoints = operatingPointsTable(p, report.steadyPoints);
    report.pitchDesign = pitchDesignTable(report.loop);
    return report;
}

// Joins the design summary, the two tables, and then the warnings and notes. The report has to
// come from makeDesignReport with the same turbine and tuning, because the summary reads those
// directly while the tables come from the report.
std::string reportText(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report)
{
    const turbine::TurbineDescription& d = turbine.description;
    const ControllerParameters& p = tuning.parameters;
    const PitchDesignPoint& first = tuning.designPoints.front();
    std::string text = "discon-tune: " + report.turbineName + " (" + report.descriptionPath + ")\n";
    text += "parameter file: " + report.parameterPath + "\n\n";

    text += "Design\n";
    text += "  region 2      Cp_max " + formatFixed(tuning.optimum.powerCoefficient, 5) + " at tip-speed ratio " +
            formatFixed(tuning.optimum.tipSpeedRatio, 3) + " and pitch " + formatFixed(d.limits.minPitch / kDegree, 2) +
            " deg: k " + formatNumber(tuning.tableGain) + " N m/(rad/s)^2" +
            (tuning.gainGiven ? " (region_2_gain " + formatNumber(p.k) + " used)" : "") + "\n";
    text += "  rated         P_a_rated " + formatFixed(p.P_a_rated, 1) + " W at " + formatFixed(p.Omega_g_rated, 4) +
            " rad/s, M_g_rated " + formatFixed(p.M_g_rated, 2) + " N m; rated wind " +
            formatFixed(tuning.ratedWindSpeed, 2) + " m/s\n";
    text += "  torque        regions 1.5 / 2 / 2.5 / 3 from " + formatFixed(p.Omega_g_1To1_5, 3) + " / " +
            formatFixed(p.Omega_g_1_5To2, 3) + " / " + formatFixed(p.Omega_g_2To2_5, 3) + " / " +
            formatFixed(p.Omega_g_2_5To3, 3) + " rad/s" + (tuning.region25Empty ? " (region 2.5 empty)" : "") + "\n";
    text += "  pitch PI      J " + formatFixed(tuning.inertia, 0) + " kg m^2; omega_n " +
            formatNumber(d.controller.pitchNaturalFrequency) + " rad/s, zeta " +
            formatNumber(d.controller.pitchDamping) + ": 2 zeta omega_n = " + formatFixed(tuning.targetLoopGain, 4) +
            " 1/s\n";
    text += "  smooth plant  lines in wind speed v over " + std::to_string(tuning.designPoints.size()) +
            " wind speeds from " + formatNumber(first.windSpeed) + " to " +
            formatNumber(tuning.designPoints.back().windSpeed) + " m/s: B_fit = " + lineText(tuning.plantGainLine) +
            " 1/s^2, A_fit = " + lineText(tuning.speedFeedbackLine) + " 1/s\n";
    text += "  Ti            (2 zeta omega_n + A_fit(" + formatNumber(first.windSpeed) +
            " m/s)) / omega_n^2 = " + formatFixed(p.Ti, 4) + " s\n";
    // How much stronger the law acts at the minimum pitch than at the first design point. With
    // theta_K 0.1, theta_min 0 and a first pitch of 0.05 rad the factors are 1 and 0.667, so the
    // ratio is 1.5.
    const double ratio = gainFactor(p.theta_min, p.theta_K) / gainFactor(first.pitch, p.theta_K);
    text += "  gain fit      kp " + formatFixed(p.kp, 6) + " s, theta_K " + formatFixed(p.theta_K, 6) + " rad (" +
            formatFixed(p.theta_K / kDegree, 3) + " deg" + (tuning.fit.boundBinds ? ", at its bound" : "") +
            "); rms of ln(kp G / designed gain) " + formatFixed(tuning.fit.rmsLogError, 4) +
            "; the law's gain at theta_min is " + formatFixed(ratio, 3) + "x its gain at " +
            formatNumber(first.windSpeed) + " m/s\n";
    text += scheduleText(tuning);
    text += region15Text(turbine, tuning);
    text += torqueModeText(tuning);
    text += "  rate limits   torque demand " + formatNumber(tuning.M_g_rate_max) +
            " N m/s (limits.max_torque_rate), pitch demand " + formatFixed(tuning.theta_rate_max / kDegree, 3) +
            " deg/s (limits.max_pitch_rate): Parameter.VSC.M_g_rate_max, Parameter.CPC.theta_rate_max\n\n";

    text += "Steady operating points\n";
    // Gets one entry per steady point in the same order as the table's rows, since textTable pairs
    // them by index. An entry may be empty, carry one of the marks, or carry both.
    std::vector<std::string> marks;
    for (const turbine::SteadyPoint& point : report.steadyPoints) {
        marks.push_back(std::string(point.aerodynamics.insideTable ? "" : "  outside the table") +
                        (std::abs(point.windSpeed - tuning.ratedWindSpeed) < 1e-6 ? "  rated" : ""));
    }
    // The powers are held in W and scaled to kW for the terminal alone; the CSV keeps W.
    text += textTable(report.operatingPoints,
                      {{"wind", "wind [m/s]", 1.0, 2},
                       {"region", "region", 1.0, -1},
                       {"rotor speed", "rotor [rpm]", 1.0, 3},
                       {"generator speed", "generator [rad/s]", 1.0, 3},
                       {"pitch", "pitch [deg]", 1.0, 3},
                       {"aerodynamic power", "aero [kW]", 1e-3, 1},
                       {"electrical power", "electrical [kW]", 1e-3, 1},
                       {"tip-speed ratio", "TSR", 1.0, 3},
                       {"power coefficient", "Cp", 1.0, 4}},
                      marks);
    text += "\n";

    text += "Pitch controller above rated (rated speed, rated power)\n";
    text += textTable(report.pitchDesign,
                      {{"wind", "wind [m/s]", 1.0, 2},
                       {"pitch", "pitch [deg]", 1.0, 3},
                       {"plant gain B", "B [1/s^2]", 1.0, 4},
                       {"fitted plant gain B", "B fit", 1.0, 4},
                       {"speed feedback A", "A [1/s]", 1.0, 4},
                       {"fitted speed feedback A", "A fit", 1.0, 4},
                       {"near-rated margin c", "c", 1.0, 3},
                       {"designed gain", "design [s]", 1.0, 5},
                       {"gain factor G", "G", 1.0, 4},
                       {"kp G", "kp G [s]", 1.0, 5},
                       {"integral time Ti", "Ti [s]", 1.0, 3},
                       {"loop gain ratio L/L*", "L/L*", 1.0, 3},
                       {"gain over local design", "/ local", 1.0, 3},
                       {"natural frequency", "omega_n [rad/s]", 1.0, 3},
                       {"damping", "zeta", 1.0, 3}},
                      {});
    // Explains the short headings of the table above, so it has to change together with that list
    // of columns.
    text +=
        "  (B, A: the rigid drivetrain linearised at each point, dw/dt = A dw - B dtheta; fit: their least-squares "
        "lines "
        "in\n"
        "  wind speed; c: the near-rated margin; design: kp G = c (2 zeta omega_n + A fit) / B fit; L/L*: the law's kp "
        "G over\n"
        "  the design; G: the law's gain over the file's kp; Ti: the law's integral time; / local: over\n"
        "  (2 zeta omega_n + A) / B; omega_n, zeta: the loop the law's gains reach on the local plant; the speed "
        "filter "
        "and\n"
        "  the actuators are not modelled)\n";

    // Messages begin with a line break instead of ending with one. As the legend already ends its
    // line, the first message is set off by a blank line and the rest follow directly below each
    // other.
    for (const std::string& warning : report.warnings) {
        text += "\nwarning: " + warning;
    }
    for (const std::string& note : report.notes) {
        text += "\nnote: " + note;
    }
    // Closes the last message's line. Without messages the legend's own line break already ends
    // the text, and another would leave an empty line.
    if (!report.warnings.empty() || !report.notes.empty()) {
        text += "\n";
    }
    return text;
}

// Writes one row per steady operating point and adds the pitch design's values where a design
// point has the same wind speed. The operating points' ten columns come first and then the
// remaining pitch columns, an order on which reportPlotScript bases its column numbers.
std::string reportCsv(const DesignReport& report)
{
    const std::vector<ReportColumn>& steady = report.operatingPoints.columns;
    const std::vector<const ReportColumn*> pitch = csvPitchColumns(report);
    const std::vector<double>& winds = report.operatingPoints.column("wind").values;
    const std::vector<double>& designWinds = report.pitchDesign.column("wind").values;
    std::string text;
    for (const ReportColumn& column : steady) {
        text += (text.empty() ? "" : ",") + headingOf(column);
    }
    for (const ReportColumn* column : pitch) {
        text += "," + headingOf(*column);
    }
    text += "\n";
    for (std::size_t r = 0; r < winds.size(); ++r) {
        std::string row;
        for (const ReportColumn& column : steady) {
            // The comma depends on the row having text already, so the first column must give a
            // non-empty cell; the wind speed in first place does.
            row += (row.empty() ? "" : ",") + cellText(column.values[r], column.decimals);
        }
        // The speeds are compared exactly, so a design point reaches a row only if its wind speed
        // is the identical double. The position found also indexes the values of every pitch
        // column, as they all share the same rows.
        const auto design = std::find(designWinds.begin(), designWinds.end(), winds[r]);
        for (const ReportColumn* column : pitch) {
            // A row without a design point still gets a comma for each pitch column, so all rows
            // have the same number of fields and the numbers in the plot script hold for each.
            row += "," + (design == designWinds.end()
                              ? std::string()
                              : cellText(column->values[static_cast<std::size_t>(design - designWinds.begin())],
                                         column->decimals));
        }
        text += row + "\n";
    }
    return text;
}

// Only builds the script's text. The CSV at csvPath has to be the one reportCsv gives for this
// same report, because the script knows its columns by number alone. Both paths are made absolute,
// so the script works from whatever folder gnuplot is started in.
std::string reportPlotScript(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report,
                             const std::string& csvPath, const std::string& pngPath)
{
    const ControllerParameters& p = tuning.parameters;
    const turbine::ControllerDesign& design = turbine.description.controller;
    // Used both as the divisor in the last plot and in its key, so the curve and its label agree
    // on the target.
    const std::string omega = formatNumber(design.pitchNaturalFrequency);
    // The CSV's columns by table and name, as gnuplot numbers them.
    auto steady = [&](const std::string& name) {
        const std::vector<ReportColumn>& columns = report.operatingPoints.columns;
        // gnuplot counts columns from 1, hence the added one: "wind" at index 0 is $1 and
        // "electrical power" at index 6 is $7. The name has to be one of the table's, since the
        // search result is used without a test.
        const auto at = std::find_if(columns.begin(), columns.end(),
                                     [&](const ReportColumn& column) { return column.name == name; });
        return "$" + std::to_string(at - columns.begin() + 1);
    };
    const std::vector<const ReportColumn*> pitchColumns = csvPitchColumns(report);
    auto pitch = [&](const std::string& name) {
        // The pitch columns follow the operating points' ten in the CSV. The shared wind and pitch
        // columns are left out, so "dP/dtheta" is the first of them and becomes $11.
        const auto at = std::find_if(pitchColumns.begin(), pitchColumns.end(),
                                     [&](const ReportColumn* column) { return column->name == name; });
        return "$" + std::to_string(report.operatingPoints.columns.size() + (at - pitchColumns.begin()) + 1);
    };
    std::string script = tools::pngTerminal(900, 1300);
    script += "set output " + gnuplotQuoted(absolutePath(pngPath)) + "\n";
    script += "data = " + gnuplotQuoted(absolutePath(csvPath)) + "\n";
    // The layout of five rows has to match the number of plot commands below, one for each panel.
    // Settings carry over from one panel to the next until changed, so the grid and the wind range
    // are set once here.
    script += "set datafile separator ','\n"
              "set grid\n"
              "set key top left\n"
              "set xrange [" +
              formatNumber(turbine.description.operation.cutInWind) + ":" +
              formatNumber(turbine.description.operation.cutOutWind) +
              "]\n"
              "set lmargin 12\n"
              "set multiplot layout 5,1 title " +
              gnuplotQuoted("discon-tune: " + report.turbineName) + " margins 0.1,0.97,0.05,0.95 spacing 0,0.012\n";
    // An empty x format hides the tick labels on the upper panels, which share the wind axis; the
    // last panel turns them on again. "every ::1" skips the heading line of the CSV, and the empty
    // file name '' reuses the file named before it. The y range starting at 0 stays in force for
    // the first four panels.
    script += "set format x ''\n"
              "set ylabel 'power [MW]'\n"
              "set yrange [0:*]\n"
              "plot data every ::1 using 1:(" +
              steady("electrical power") +
              "/1e6) with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#8c564b' title 'electrical power', '' every ::1 "
              "using 1:(" +
              steady("aerodynamic power") + "/1e6) with lines dt 2 lw 1 lc rgb '#1f77b4' title 'aerodynamic power'\n";
    script += "set ylabel 'generator speed [rad/s]'\n"
              "set key bottom right\n"
              "plot data every ::1 using 1:(" +
              steady("generator speed") +
              ") with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#2ca02c' title 'generator speed', " +
              formatNumber(p.Omega_g_rated) + " with lines dt 2 lc rgb 'gray40' title 'rated " +
              formatFixed(p.Omega_g_rated, 2) + " rad/s'\n";
    script += "set ylabel 'pitch [deg]'\n"
              "set key top left\n"
              "plot data every ::1 using 1:(" +
              steady("pitch") + ") with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#d62728' title 'pitch'\n";
    // The sign is turned so that a power that falls with rising pitch plots above zero, inside the
    // y range that starts there. The three curves are the local sensitivity, its fitted line and
    // the one the schedule would match exactly.
    script += "set ylabel '-dP/dtheta [MW/rad]'\n"
              "plot data every ::1 using 1:(-" +
              pitch("dP/dtheta") +
              "/1e6) with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#9467bd' title 'rotor at rated speed and power', "
              "'' every ::1 using 1:(-" +
              pitch("dP/dtheta of the fitted line") +
              "/1e6) with lines lw 1.5 lc rgb '#9467bd' title 'the design: its least-squares line', '' every ::1 "
              "using 1:(-" +
              pitch("dP/dtheta of the schedule") +
              "/1e6) with lines lw 1.5 dt 2 lc rgb 'black' title 'what the gain schedule assumes'\n";
    // Damping, frequency and gain ratio share one fixed axis from 0 to 2. The natural frequency is
    // divided by its target for this, so 1 means on target and the tolerance shows as two level
    // lines around 1. Values above 2 fall outside the panel and have to be read from the table.
    // The limits drawn are the constants that makeDesignReport tests against.
    script += "set format x '%g'\n"
              "set xlabel 'wind speed [m/s]'\n"
              "set ylabel 'speed loop [-]'\n"
              "set yrange [0:2]\n"
              "set key bottom right maxrows 3\n"
              "plot data every ::1 using 1:(" +
              pitch("damping") +
              ") with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#ff7f0e' title 'damping', '' every ::1 "
              "using 1:(" +
              pitch("natural frequency") + "/" + omega +
              ") with linespoints pt 5 ps 0.6 lw 1.5 lc rgb '#17becf' title 'natural frequency / " + omega +
              " rad/s', '' every ::1 using 1:(" + pitch("gain over local design") +
              ") with linespoints pt 9 ps 0.6 lw 1.5 lc rgb '#7f7f7f' title 'kp G / local design', " +
              formatNumber(kLargestGainOverLocal) + " with lines dt 3 lc rgb '#7f7f7f' notitle, " +
              formatNumber(design.pitchDamping) + " with lines dt 2 lc rgb '#ff7f0e' title 'target damping', " +
              formatNumber(kLowestDamping) + " with lines dt 3 lc rgb 'gray40' title 'damping floor " +
              formatNumber(kLowestDamping) + "', " + formatNumber(1.0 - kFrequencyTolerance) +
              " with lines dt 3 lc rgb '#17becf' title 'frequency +-30 %', " + formatNumber(1.0 + kFrequencyTolerance) +
              " with lines dt 3 lc rgb '#17becf' notitle\n"
              "unset multiplot\n";
    return script;
}

}  // namespace discon::tune
