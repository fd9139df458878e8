/*
 * Turns a simulation's samples and sweep points into text: CSV rows, a console table, warnings and
 * gnuplot scripts. Speeds and pitches arrive in rad/s and radians and become rpm and degrees only
 * as they are written. For a run, openCsv, writeCsvRow and closeCsv stream the rows, while
 * addToPhases and addToExcursion gather sums that the text functions read once the samples are in.
 * The caller owns that state; nothing is kept here between calls. The plot scripts pick CSV
 * columns by number, so a CSV must be closed before makeFigure draws from it, and its column order
 * is shared by header, fields, decimals and script.
 */
#include "sim_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>

#include "gnuplot_figure.h"
#include "tool_files.h"
#include "turbine_physics.h"

namespace discon::sim {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// One turn is 2 pi radians and a minute 60 s, hence 30/pi: 1.267 rad/s times 9.549 gives about
// 12.1 rpm.
constexpr double kRpmPerRadianPerSecond = 30.0 / std::numbers::pi;

using tools::absolutePath;
using tools::gnuplotQuoted;

// Locale-independent fixed-point text.
void appendFixed(std::string& text, double value, int precision)
{
    // Room for the largest double in full (309 digits) and the decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    // to_chars writes no terminating null, so the end of the text comes from result.ptr.
    text.append(buffer, result.ptr);
}

std::string fixed(double value, int precision)
{
    std::string text;
    appendFixed(text, value, precision);
    return text;
}

// The shortest text that reads back as the value.
std::string shortest(double value)
{
    // 64 characters are ample: the shortest round-trip text of a double takes at most 24, as in
    // -2.2250738585072014e-308.
    char buffer[64];
    // Without a format or precision, to_chars picks the shorter of fixed and scientific notation:
    // 8.0 becomes "8" and 1e300 becomes "1e+300".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

// One CSV row: each value with its decimals, or in full as the shortest text that reads back as the same double.
template <std::size_t Columns>
void appendCsvFields(std::string& text, const std::array<double, Columns>& values,
                     const std::array<int, Columns>& decimals, bool full)
{
    // Full precision ignores the decimals altogether and shares the exported row writer, so both
    // ways end the row with a newline and no trailing comma.
    if (full) {
        appendShortestCsvRow(text, values.data(), Columns);
        return;
    }
    for (std::size_t i = 0; i < Columns; ++i) {
        if (i > 0) {
            text += ',';
        }
        appendFixed(text, values[i], decimals[i]);
    }
    text += '\n';
}

std::string padLeft(const std::string& text, std::size_t width)
{
    // Text already as wide as the column is kept whole, so a large number shifts its row rather
    // than losing digits. The size test also keeps the unsigned subtraction from wrapping around.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// "3.00 m/s", "3.00 and 4.00 m/s", "3.00, 4.00 and 5.00 m/s".
std::string windList(const std::vector<double>& winds)
{
    std::string text;
    for (std::size_t i = 0; i < winds.size(); ++i) {
        // The first entry is tested before the last, so a single wind gets no " and ". An empty
        // list would give a bare " m/s"; sweepTable calls this only with at least one wind.
        text += (i == 0 ? "" : i + 1 == winds.size() ? " and " : ", ") + fixed(winds[i], 2);
    }
    return text + " m/s";
}

// "for 3.4 s of 600.0 s, from t = 4.80 s, in winds of 5.12 to 6.30 m/s"
std::string excursionSpan(const Excursion& excursion, double sampleInterval, double runTime)
{
    // Each counted row stands for one sample interval: 68 rows at 0.05 s read as 3.4 s.
    std::string text = "for " + fixed(static_cast<double>(excursion.rows) * sampleInterval, 1) + " s of " +
                       fixed(runTime, 1) + " s, from t = " + fixed(excursion.firstTime, 2) + " s, in ";
    // Exact equality is meant: addToExcursion starts both limits from the same sample, so they
    // differ only if a later wind did.
    if (excursion.lowestWind == excursion.highestWind) {
        return text + "a wind of " + fixed(excursion.lowestWind, 2) + " m/s";
    }
    return text + "winds of " + fixed(excursion.lowestWind, 2) + " to " + fixed(excursion.highestWind, 2) + " m/s";
}

// Doubling first makes the halves whole numbers: 9.9 becomes 19.8, rounds to 20 and returns as
// 10.0.
double roundedToHalf(double value) { return std::round(2.0 * value) / 2.0; }

// Three significant digits, for a reference line's title.
std::string threeDigits(double value)
{
    char buffer[64];
    // The general format counts significant digits and drops trailing zeros: 12.0999 gives "12.1"
    // and 5.0 gives "5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3);
    return {buffer, result.ptr};
}

// The rated rotor speed's reference line: "12.0999 with lines ... title 'rated 12.1 rpm'".
std::string ratedSpeedLine(const TurbineFigures& figures)
{
    // The line is drawn at the value in full, and only its title is rounded, so the rounding never
    // moves the line.
    const double rpm = figures.ratedRotorSpeed * kRpmPerRadianPerSecond;
    return shortest(rpm) + " with lines dt 2 lc rgb 'gray40' title 'rated " + threeDigits(rpm) + " rpm'";
}

std::string ratedPowerLine(const TurbineFigures& figures)
{
    // Watts to megawatts, the unit of the power axis in both plot scripts; the constant must
    // change together with that axis.
    const double megawatts = figures.ratedPower / 1e6;
    return shortest(megawatts) + " with lines dt 2 lc rgb 'gray40' title 'rated " + threeDigits(megawatts) + " MW'";
}

}  // namespace

void appendShortestCsvRow(std::string& text, const double* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += shortest(values[i]);
    }
    text += '\n';
}

// Collects the limits and reference values that the table, the warnings and the plots quote. The
// ends of the surface's axes are taken as lowest and highest, so both axes must be non-empty and
// in ascending order.
TurbineFigures turbineFigures(const Turbine& turbine)
{
    const turbine::TurbineDescription& description = turbine.description;
    TurbineFigures figures;
    figures.tableName = std::filesystem::path(description.rotor.performancePath).filename().string();
    figures.lowestTipSpeedRatio = turbine.surface.tipSpeedRatios.front();
    figures.highestTipSpeedRatio = turbine.surface.tipSpeedRatios.back();
    figures.lowestPitch = turbine.surface.pitches.front();
    figures.highestPitch = turbine.surface.pitches.back();
    figures.cutOutWind = description.operation.cutOutWind;
    // When no rated wind is found, the cut-out wind stands in. The loop below then yields at most
    // one point, at a cut-out that is a whole number.
    figures.ratedWind = turbine::ratedWindSpeed(turbine).value_or(figures.cutOutWind);
    figures.ratedRotorSpeed = description.operation.ratedRotorSpeed;
    figures.ratedPower = description.operation.ratedPower;
    figures.bestTipSpeedRatio = turbine::regionTwoOptimum(turbine).tipSpeedRatio;
    const double power = turbine::ratedAerodynamicPower(description);
    // Steps through the whole wind speeds from the first at or above rated: 11.4 and a cut-out of
    // 25 give 12, 13 and so on to 25. The small tolerance keeps the last one when the cut-out lies
    // a rounding error below a whole number.
    for (double wind = std::ceil(figures.ratedWind); wind <= figures.cutOutWind + 1e-9; wind += 1.0) {
        const std::optional<double> pitch = turbine::pitchForPower(turbine, wind, figures.ratedRotorSpeed, power);
        // A wind for which no pitch gives rated power is left out, so the list may have gaps or be
        // empty; sweepPlotScript checks for the empty case.
        if (pitch) {
            figures.ratedPitch.emplace_back(wind, *pitch);
        }
    }
    return figures;
}

std::string tableRangeText(const TurbineFigures& figures)
{
    // The pitch limits are held in radians and shown in degrees; the tip-speed ratio has no unit
    // and is printed as it is.
    return "tip-speed ratio " + fixed(figures.lowestTipSpeedRatio, 2) + " to " +
           fixed(figures.highestTipSpeedRatio, 2) + ", pitch " + fixed(figures.lowestPitch * kDegreesPerRadian, 2) +
           " to " + fixed(figures.highestPitch * kDegreesPerRadian, 2) + " deg";
}

std::string runCsvHeader()
{
    // The order here must match runCsvFields and the decimals in appendRunCsvRow. runPlotScript
    // also addresses these columns by number, so a column inserted in the middle shifts its curves
    // without any error.
    return "time [s],wind [m/s],rotor speed [rpm],generator speed [rad/s],pitch demand [deg],pitch [deg],"
           "torque demand [N m],torque [N m],electrical power [W],tip-speed ratio [-],power coefficient [-]\n";
}

std::array<double, kRunCsvColumns> runCsvFields(const Sample& sample)
{
    // Only the rotor speed and the two pitches change unit; the generator speed stays in rad/s, as
    // the header says.
    return {sample.time,
            sample.wind,
            sample.rotorSpeed * kRpmPerRadianPerSecond,
            sample.generatorSpeed,
            sample.pitchDemand * kDegreesPerRadian,
            sample.pitch * kDegreesPerRadian,
            sample.torqueDemand,
            sample.torque,
            sample.power,
            sample.tipSpeedRatio,
            sample.powerCoefficient};
}

void appendRunCsvRow(std::string& text, const Sample& sample, bool full)
{
    // One count of decimals per column, in header order: time and wind get 4, rotor speed 5, power
    // 1. They have no effect when full is set.
    constexpr std::array<int, kRunCsvColumns> kDecimals{4, 4, 5, 4, 4, 4, 2, 2, 1, 4, 5};
    appendCsvFields(text, runCsvFields(sample), kDecimals, full);
}

std::string sweepCsvHeader()
{
    // Tied by position to sweepCsvFields and its decimals. sweepPlotScript reads columns 2, 3, 5
    // and 7 for its curves and column 10 to tell valid rows from the others.
    return "wind [m/s],electrical power [W],rotor speed [rpm],generator speed [rad/s],pitch [deg],torque [N m],"
           "tip-speed ratio [-],settled [-],outside the table [s],valid [-]\n";
}

std::array<double, kSweepCsvColumns> sweepCsvFields(const SweepPoint& point)
{
    // The two flags become 1 or 0 so that the whole row is numeric and gnuplot can compare column
    // 10 with 1.
    return {point.windSpeed,
            point.power,
            point.rotorSpeed * kRpmPerRadianPerSecond,
            point.generatorSpeed,
            point.pitch * kDegreesPerRadian,
            point.torque,
            point.tipSpeedRatio,
            point.settled ? 1.0 : 0.0,
            point.timeOutsideTable,
            validPoint(point) ? 1.0 : 0.0};
}

void appendSweepCsvRow(std::string& text, const SweepPoint& point, bool full)
{
    // The flags are written as whole numbers either way.
    constexpr std::array<int, kSweepCsvColumns> kDecimals{4, 1, 5, 4, 4, 2, 4, 0, 4, 0};
    appendCsvFields(text, sweepCsvFields(point), kDecimals, full);
}

// Writes one line per point and collects the winds of the invalid ones, so that each cause is
// explained once below the table instead of on every row.
std::string sweepTable(const std::vector<SweepPoint>& points, const TurbineFigures& figures)
{
    std::string text = " wind [m/s]  power [kW]  rotor [rpm]  generator [rad/s]  pitch [deg]  torque [N m]   TSR\n";
    std::vector<double> outside;
    std::vector<double> aboveCutOut;
    for (const SweepPoint& point : points) {
        // The width is that of the heading: " wind [m/s]" is 11 characters long. A changed heading
        // needs its width changed too.
        text += padLeft(fixed(point.windSpeed, 2), 11);
        text += padLeft(fixed(point.power / 1000.0, 1), 12);
        text += padLeft(fixed(point.rotorSpeed * kRpmPerRadianPerSecond, 3), 13);
        text += padLeft(fixed(point.generatorSpeed, 3), 19);
        text += padLeft(fixed(point.pitch * kDegreesPerRadian, 3), 13);
        text += padLeft(fixed(point.torque, 1), 14);
        text += padLeft(fixed(point.tipSpeedRatio, 3), 7);
        // Not settled is only a remark here; whether the row is valid is decided separately by
        // validPoint.
        text += point.settled ? "" : "  (not settled)";
        if (!validPoint(point)) {
            std::string why;
            if (point.timeOutsideTable > 0.0) {
                why = "outside the table " + fixed(point.timeOutsideTable, 1) + " s";
                outside.push_back(point.windSpeed);
            }
            if (point.aboveCutOut) {
                // Both causes can hold for one point. The text then reads "outside the table 12.0
                // s, above cut-out", and the wind is listed in both notes.
                why += (why.empty() ? "" : ", ") + std::string("above cut-out");
                aboveCutOut.push_back(point.windSpeed);
            }
            text += "  (" + why + ": not valid)";
        }
        text += '\n';
    }
    if (!outside.empty()) {
        text += "outside the table: at " + windList(outside) +
                " the operating point lay beyond the performance table " + figures.tableName + " (" +
                tableRangeText(figures) + ") for the time shown of the last " + fixed(kSteadyWindow, 0) +
                " s window; the model holds the table's edge there, so the row does not stand for the rotor and is "
                "not valid\n";
    }
    if (!aboveCutOut.empty()) {
        text += "above cut-out: at " + windList(aboveCutOut) + " the wind lies above the turbine's cut-out wind of " +
                shortest(figures.cutOutWind) +
                " m/s, where the turbine would shut down (not modelled), so the row is not valid\n";
    }
    return text;
}

PhaseMeans makePhaseMeans(double ratedWind)
{
    // The band around rated reaches 1.5 m/s to each side, rounded to half a metre per second: a
    // rated wind of 11.4 gives 10.0 to 13.0. The lower limit is held at 0; the first phase is then
    // empty, since no wind is both at least 0 and below 0.
    const double low = std::max(0.0, roundedToHalf(ratedWind - 1.5));
    const double high = roundedToHalf(ratedWind + 1.5);
    PhaseMeans means;
    means.phases[0] = {"below rated (wind < " + shortest(low) + " m/s)", 0.0, low};
    means.phases[1] = {"around rated (" + shortest(low) + " to " + shortest(high) + " m/s)", low, high};
    // 1e300 stands for no upper limit, so the last phase takes every higher wind with the same
    // comparison as the others.
    means.phases[2] = {"above rated (wind >= " + shortest(high) + " m/s)", high, 1e300};
    return means;
}

void addToPhases(PhaseMeans& means, const Sample& sample)
{
    for (PhaseMeans::Phase& phase : means.phases) {
        // The lower limit belongs to the phase and the upper one to the next, so a wind of exactly
        // 10.0 between phases meeting at 10.0 counts once, in the upper phase. A negative wind
        // falls in none.
        if (sample.wind >= phase.low && sample.wind < phase.high) {
            phase.count += 1.0;
            // These are running sums despite the type's name; phaseSummary divides them by the
            // count.
            phase.wind += sample.wind;
            phase.power += sample.power;
            phase.speed += sample.generatorSpeed;
            phase.pitch += sample.pitch;
        }
    }
}

std::string phaseSummary(const PhaseMeans& means, double sampleInterval, bool turbulent)
{
    std::string text = std::string("phases by the hub-height wind ") +
                       (turbulent ? "the rotor saw (turbulence included) " : "") + "at each CSV row, every " +
                       shortest(sampleInterval) + " s:\n";
    // The name column is at least 30 wide and grows with the longest name, as the limits written
    // into the names vary in length. Phases without rows are measured too.
    std::size_t width = 30;
    for (const PhaseMeans::Phase& phase : means.phases) {
        width = std::max(width, phase.name.size());
    }
    text += padRight("phase", width) + "  time [s]  wind [m/s]  power [MW]  generator speed [rad/s]  pitch [deg]\n";
    for (const PhaseMeans::Phase& phase : means.phases) {
        // A phase no row fell into is left out, which also avoids dividing by zero. The count
        // grows by whole ones, so comparing it exactly with 0 is sound.
        if (phase.count == 0.0) {
            continue;
        }
        text += padRight(phase.name, width);
        // Time is rows times interval: 1200 rows at 0.05 s give 60.0 s.
        text += padLeft(fixed(phase.count * sampleInterval, 1), 10);
        text += padLeft(fixed(phase.wind / phase.count, 2), 12);
        text += padLeft(fixed(phase.power / phase.count / 1e6, 3), 12);
        text += padLeft(fixed(phase.speed / phase.count, 2), 25);
        text += padLeft(fixed(phase.pitch / phase.count * kDegreesPerRadian, 2), 13);
        text += '\n';
    }
    return text;
}

// Adds the sample without testing it: the caller decides that it lies outside the table or above
// cut-out. Calls must come in time order, because the first one fixes where the excursion began.
void addToExcursion(Excursion& excursion, const Sample& sample, bool firstRow)
{
    if (!excursion.seen) {
        excursion.seen = true;
        excursion.firstTime = sample.time;
        excursion.firstTipSpeedRatio = sample.tipSpeedRatio;
        excursion.firstPitch = sample.pitch;
        // Both limits start from the first sample, so the values they held before cannot widen the
        // range.
        excursion.lowestWind = sample.wind;
        excursion.highestWind = sample.wind;
    }
    excursion.lowestWind = std::min(excursion.lowestWind, sample.wind);
    excursion.highestWind = std::max(excursion.highestWind, sample.wind);
    // A row stands for the interval that ends at it, and the run's first row has none before it.
    // Counting it could report more time than the run has: rows from 0 to 600 s at 0.05 s number
    // 12001, or 600.05 s. An excursion in that row alone is still reported, as 0.0 s.
    excursion.rows += firstRow ? 0 : 1;
}

std::string tableExcursionText(const Excursion& excursion, double sampleInterval, double runTime,
                               const TurbineFigures& figures)
{
    // Nothing seen gives empty text, so the result can be printed or appended without a test.
    if (!excursion.seen) {
        return {};
    }
    // The tip-speed ratio and pitch quoted are those of the first sample outside, set beside the
    // table's limits so that the reader can see which one was crossed.
    return "warning: outside the performance table " + excursionSpan(excursion, sampleInterval, runTime) +
           " (first at tip-speed ratio " + fixed(excursion.firstTipSpeedRatio, 2) + ", pitch " +
           fixed(excursion.firstPitch * kDegreesPerRadian, 2) + " deg; " + figures.tableName + " covers " +
           tableRangeText(figures) +
           "): the model holds the table's edge there, so the power there is not the rotor's\n";
}

std::string cutOutExcursionText(const Excursion& excursion, double sampleInterval, double runTime,
                                const TurbineFigures& figures)
{
    if (!excursion.seen) {
        return {};
    }
    return "warning: above the cut-out wind of " + shortest(figures.cutOutWind) + " m/s " +
           excursionSpan(excursion, sampleInterval, runTime) +
           ": the turbine would shut down there, which the simulator does not model\n";
}

bool openCsv(CsvWriter& csv, const std::string& path, const std::string& header, std::string& error)
{
    csv.path = path;
    // Binary mode keeps each line ending a single newline on every platform. An existing file is
    // emptied at once.
    csv.file = std::fopen(path.c_str(), "wb");
    if (csv.file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    // The header only starts the buffer; it reaches the file with the first full block or in
    // closeCsv.
    csv.buffer = header;
    return true;
}

// Needs a writer that openCsv opened. A failed write is only noted in the writer, and closeCsv
// reports it.
void writeCsvRow(CsvWriter& csv, const Sample& sample)
{
    appendRunCsvRow(csv.buffer, sample, csv.fullPrecision);
    // Rows are gathered to 1 MiB (1048576 bytes) before they are written, which saves a library
    // call per row on long runs.
    if (csv.buffer.size() >= (1U << 20)) {
        // After one failure the short circuit skips further writes, yet the buffer is still
        // cleared, so memory stays bounded for the rest of the run.
        csv.failed = csv.failed || std::fwrite(csv.buffer.data(), 1, csv.buffer.size(), csv.file) != csv.buffer.size();
        csv.buffer.clear();
    }
}

bool closeCsv(CsvWriter& csv, std::string& error)
{
    // A writer that never opened or is already closed has nothing to write, so this counts as
    // success.
    if (csv.file == nullptr) {
        return true;
    }
    // Writes what the last full block left over, which for a short run is the whole file, header
    // included.
    csv.failed = csv.failed || std::fwrite(csv.buffer.data(), 1, csv.buffer.size(), csv.file) != csv.buffer.size();
    // fclose stands first so that it runs even after a failed write; the other order would skip it
    // and leave the file open. It also flushes the library's own buffer, so a full disk may show
    // only here.
    csv.failed = std::fclose(csv.file) != 0 || csv.failed;
    csv.file = nullptr;
    csv.buffer.clear();
    if (csv.failed) {
        error = "cannot write " + csv.path;
        return false;
    }
    return true;
}

bool writeTextFile(const std::string& path, const std::string& text, std::string& error)
{
    if (!tools::writeWholeFile(path, text)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string runPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title,
                          const TurbineFigures& figures)
{
    std::string script = tools::pngTerminal(1000, 1250);
    // Absolute paths let the saved script be run again from any directory.
    script += "set output " + gnuplotQuoted(absolutePath(pngPath)) + "\n";
    script += "data = " + gnuplotQuoted(absolutePath(csvPath)) + "\n";
    // Five panels share one time axis, so its numbers are blanked until the last panel sets the
    // format back. "every ::1" skips the header line. The top offset of a quarter of the graph
    // leaves room for the key. In the pitch and torque panels the thin dashed demand is drawn
    // after the wide actuator curve, so both stay visible where they coincide.
    script += "set datafile separator ','\n"
              "set grid\n"
              "set key top left horizontal opaque\n"
              "set autoscale xfix\n"
              "set offsets 0, 0, graph 0.25, 0\n"
              "set lmargin 12\n"
              "set rmargin 3\n"
              "set multiplot layout 5,1 title " +
              gnuplotQuoted(title) +
              " margins 0.09,0.97,0.05,0.95 spacing 0,0.012\n"
              "set format x ''\n"
              "set ylabel 'wind [m/s]'\n"
              "plot data every ::1 using 1:2 with lines lw 1 lc rgb '#1f77b4' title 'hub-height wind'\n"
              "set ylabel 'rotor speed [rpm]'\n"
              "plot data every ::1 using 1:3 with lines lw 1.5 lc rgb '#2ca02c' title 'rotor speed', " +
              ratedSpeedLine(figures) +
              "\n"
              "set ylabel 'pitch [deg]'\n"
              "plot data every ::1 using 1:6 with lines lw 2.5 lc rgb '#d62728' title 'pitch (actuator)', "
              "'' every ::1 using 1:5 with lines lw 1.2 dt (8,6) lc rgb 'black' title 'pitch demand'\n"
              "set ylabel 'generator torque [kN m]'\n"
              "plot data every ::1 using 1:($8/1000) with lines lw 2.5 lc rgb '#9467bd' title 'generator torque "
              "(actuator)', '' every ::1 using 1:($7/1000) with lines lw 1.2 dt (8,6) lc rgb 'black' "
              "title 'torque demand'\n"
              "set format x '%g'\n"
              "set xlabel 'time [s]'\n"
              "set ylabel 'electrical power [MW]'\n"
              "plot data every ::1 using 1:($9/1e6) with lines lw 1.5 lc rgb '#8c564b' title 'electrical power', " +
              ratedPowerLine(figures) +
              "\n"
              "unset multiplot\n";
    return script;
}

std::string sweepPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title,
                            const TurbineFigures& figures, const std::vector<SweepPoint>& points)
{
    std::string script = tools::pngTerminal(900, 1200);
    script += "set output " + gnuplotQuoted(absolutePath(pngPath)) + "\n";
    script += "data = " + gnuplotQuoted(absolutePath(csvPath)) + "\n";
    // A row that is not valid (column 10 is 0) is a cross beside the curve of the valid ones. A curve
    // without points is left out: gnuplot would warn about it.
    const bool anyValid = std::any_of(points.begin(), points.end(), validPoint);
    const bool anyInvalid = !std::all_of(points.begin(), points.end(), validPoint);
    // Builds one panel's plot command from up to three clauses: valid points, invalid points and a
    // reference line. The column is a gnuplot expression such as "$2/1e6", and NaN hides the rows
    // that belong to the other clause.
    const auto plot = [&](const std::string& column, const std::string& style, const std::string& line) {
        std::vector<std::string> clauses;
        if (anyValid) {
            clauses.push_back("data every ::1 using 1:($10 == 1 ? " + column + " : NaN) with linespoints " + style);
        }
        if (anyInvalid) {
            clauses.push_back("data every ::1 using 1:($10 == 1 ? NaN : " + column +
                              ") with points pt 2 ps 1.2 lc rgb 'black' title 'not valid (see the table)'");
        }
        if (!line.empty()) {
            clauses.push_back(line);
        }
        std::string command = "plot ";
        for (std::size_t i = 0; i < clauses.size(); ++i) {
            command += (i == 0 ? "" : ", ") + clauses[i];
        }
        return command + "\n";
    };
    // Stays empty when there are no rated pitches, and the pitch panel then leaves the clause out.
    std::string reference;
    if (!figures.ratedPitch.empty()) {
        // The points are embedded in the script as a named data block, which must be defined
        // before the pitch panel plots it. Its fields are separated by commas to suit the
        // separator set below.
        script += "$reference << EOD\n";
        for (const auto& [wind, pitch] : figures.ratedPitch) {
            script += shortest(wind) + "," + fixed(pitch * kDegreesPerRadian, 3) + "\n";
        }
        script += "EOD\n";
        reference = "$reference using 1:2 with points pt 6 ps 1.5 lc rgb 'gray30' title 'table: pitch for rated "
                    "power at rated speed'";
    }
    script += "set datafile separator ','\n"
              "set grid\n"
              "set key bottom right opaque\n"
              "set multiplot layout 4,1 title " +
              gnuplotQuoted(title) +
              " margins 0.1,0.97,0.05,0.95 spacing 0,0.012\n"
              "set format x ''\n"
              "set ylabel 'electrical power [MW]'\n"
              "set yrange [0:*]\n";
    script += plot("$2/1e6", "pt 7 ps 0.8 lw 1.5 lc rgb '#8c564b' title 'mean electrical power'",
                   ratedPowerLine(figures));
    script += "set ylabel 'rotor speed [rpm]'\n";
    script += plot("$3", "pt 7 ps 0.8 lw 1.5 lc rgb '#2ca02c' title 'mean rotor speed'", ratedSpeedLine(figures));
    // Settings carry over from panel to panel, so the axis is freed from its start at 0 here and
    // fixed to it again for the pitch.
    script += "set ylabel 'tip-speed ratio [-]'\n"
              "set key top right opaque\n"
              "set yrange [*:*]\n";
    script += plot("$7", "pt 7 ps 0.8 lw 1.5 lc rgb '#1f77b4' title 'tip-speed ratio'",
                   shortest(figures.bestTipSpeedRatio) + " with lines dt 2 lc rgb 'gray40' title 'best of the table: " +
                       fixed(figures.bestTipSpeedRatio, 2) + "'");
    script += "set format x '%g'\n"
              "set xlabel 'wind speed [m/s]'\n"
              "set ylabel 'pitch [deg]'\n"
              "set key top left opaque\n"
              "set yrange [0:*]\n";
    // The circles are the pitches turbineFigures found in the table for rated power, a check on
    // the pitch the simulated controller settled at.
    script += plot("$5", "pt 7 ps 0.8 lw 1.5 lc rgb '#d62728' title 'mean pitch'", reference);
    script += "unset multiplot\n";
    return script;
}

FigureResult makeFigure(const std::string& scriptPath, const std::string& script, const std::string& pngPath,
                        std::string& note)
{
    std::string error;
    // The script is saved before gnuplot is run. If that fails no figure is attempted, and the
    // note says why.
    if (!writeTextFile(scriptPath, script, error)) {
        note = error + ": figure skipped";
        return FigureResult::failed;
    }
    return tools::runFigureScript(script, scriptPath, pngPath, "install it with `apt-get install gnuplot-nox`", note);
}

}  // namespace discon::sim
