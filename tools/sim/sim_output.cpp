#include "sim_output.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#define popen _popen
#define pclose _pclose
#endif

namespace discon::sim {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kRpmPerRadianPerSecond = 30.0 / std::numbers::pi;

// Locale-independent fixed-point text.
void appendFixed(std::string& text, double value, int precision)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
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
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A gnuplot single-quoted string: a quote inside is written twice.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        result += c;
        if (c == '\'') {
            result += '\'';
        }
    }
    return result + "'";
}

std::string absolute(const std::string& path)
{
    std::error_code status;
    const std::filesystem::path full = std::filesystem::absolute(path, status);
    return status ? path : full.generic_string();
}

constexpr std::string_view kTerminal = "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
                                       "  set terminal pngcairo size %W%,%H% font 'Sans,10' noenhanced\n"
                                       "} else {\n"
                                       "  set terminal png size %W%,%H% noenhanced\n"
                                       "}\n";

std::string terminal(int width, int height)
{
    std::string text(kTerminal);
    for (const auto& [key, value] : {std::pair{std::string("%W%"), width}, std::pair{std::string("%H%"), height}}) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
            text.replace(at, key.size(), std::to_string(value));
        }
    }
    return text;
}

}  // namespace

std::string runCsvHeader()
{
    return "time [s],wind [m/s],rotor speed [rpm],generator speed [rad/s],pitch demand [deg],pitch [deg],"
           "torque demand [N m],torque [N m],electrical power [W],tip-speed ratio [-],power coefficient [-]\n";
}

void appendRunCsvRow(std::string& text, const Sample& sample)
{
    const std::pair<double, int> fields[] = {
        {sample.time, 4},
        {sample.wind, 4},
        {sample.rotorSpeed * kRpmPerRadianPerSecond, 5},
        {sample.generatorSpeed, 4},
        {sample.pitchDemand * kDegreesPerRadian, 4},
        {sample.pitch * kDegreesPerRadian, 4},
        {sample.torqueDemand, 2},
        {sample.torque, 2},
        {sample.power, 1},
        {sample.tipSpeedRatio, 4},
        {sample.powerCoefficient, 5},
    };
    bool first = true;
    for (const auto& [value, precision] : fields) {
        if (!first) {
            text += ',';
        }
        first = false;
        appendFixed(text, value, precision);
    }
    text += '\n';
}

std::string sweepCsvHeader()
{
    return "wind [m/s],electrical power [W],rotor speed [rpm],generator speed [rad/s],pitch [deg],torque [N m],"
           "tip-speed ratio [-],settled [-]\n";
}

void appendSweepCsvRow(std::string& text, const SweepPoint& point)
{
    appendFixed(text, point.windSpeed, 4);
    text += ',';
    appendFixed(text, point.power, 1);
    text += ',';
    appendFixed(text, point.rotorSpeed * kRpmPerRadianPerSecond, 5);
    text += ',';
    appendFixed(text, point.generatorSpeed, 4);
    text += ',';
    appendFixed(text, point.pitch * kDegreesPerRadian, 4);
    text += ',';
    appendFixed(text, point.torque, 2);
    text += ',';
    appendFixed(text, point.tipSpeedRatio, 4);
    text += point.settled ? ",1\n" : ",0\n";
}

std::string sweepTable(const std::vector<SweepPoint>& points)
{
    std::string text = " wind [m/s]  power [kW]  rotor [rpm]  generator [rad/s]  pitch [deg]  torque [N m]   TSR\n";
    bool outside = false;
    for (const SweepPoint& point : points) {
        text += padLeft(fixed(point.windSpeed, 2), 11);
        text += padLeft(fixed(point.power / 1000.0, 1), 12);
        text += padLeft(fixed(point.rotorSpeed * kRpmPerRadianPerSecond, 3), 13);
        text += padLeft(fixed(point.generatorSpeed, 3), 19);
        text += padLeft(fixed(point.pitch * kDegreesPerRadian, 3), 13);
        text += padLeft(fixed(point.torque, 1), 14);
        text += padLeft(fixed(point.tipSpeedRatio, 3), 7);
        text += point.settled ? "" : "  (not settled)";
        text += point.outsideFit ? "  (outside the Cp fit)\n" : "\n";
        outside = outside || point.outsideFit;
    }
    if (outside) {
        text += "(outside the Cp fit): the mean operating point lies beyond the power-coefficient fit (tip-speed ratio "
                "2.5 to 11, pitch -2 to 26 deg), whose edge value the model takes there\n";
    }
    return text;
}

PhaseMeans makePhaseMeans()
{
    PhaseMeans means;
    means.phases[0] = {"below rated (wind < 10 m/s)", 0.0, 10.0};
    means.phases[1] = {"around rated (10 to 13 m/s)", 10.0, 13.0};
    means.phases[2] = {"above rated (wind >= 13 m/s)", 13.0, 1e300};
    return means;
}

void addToPhases(PhaseMeans& means, const Sample& sample)
{
    for (PhaseMeans::Phase& phase : means.phases) {
        if (sample.wind >= phase.low && sample.wind < phase.high) {
            phase.count += 1.0;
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
    text += padRight("phase", 30) + "  time [s]  wind [m/s]  power [MW]  generator speed [rad/s]  pitch [deg]\n";
    for (const PhaseMeans::Phase& phase : means.phases) {
        if (phase.count == 0.0) {
            continue;
        }
        text += padRight(phase.name, 30);
        text += padLeft(fixed(phase.count * sampleInterval, 1), 10);
        text += padLeft(fixed(phase.wind / phase.count, 2), 12);
        text += padLeft(fixed(phase.power / phase.count / 1e6, 3), 12);
        text += padLeft(fixed(phase.speed / phase.count, 2), 25);
        text += padLeft(fixed(phase.pitch / phase.count * kDegreesPerRadian, 2), 13);
        text += '\n';
    }
    return text;
}

bool openCsv(CsvWriter& csv, const std::string& path, const std::string& header, std::string& error)
{
    csv.path = path;
    csv.file = std::fopen(path.c_str(), "wb");
    if (csv.file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    csv.buffer = header;
    return true;
}

void writeCsvRow(CsvWriter& csv, const Sample& sample)
{
    appendRunCsvRow(csv.buffer, sample);
    if (csv.buffer.size() >= (1U << 20)) {
        csv.failed = csv.failed || std::fwrite(csv.buffer.data(), 1, csv.buffer.size(), csv.file) != csv.buffer.size();
        csv.buffer.clear();
    }
}

bool closeCsv(CsvWriter& csv, std::string& error)
{
    if (csv.file == nullptr) {
        return true;
    }
    csv.failed = csv.failed || std::fwrite(csv.buffer.data(), 1, csv.buffer.size(), csv.file) != csv.buffer.size();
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
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string runPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title)
{
    std::string script = terminal(1000, 1250);
    script += "set output " + quoted(absolute(pngPath)) + "\n";
    script += "data = " + quoted(absolute(csvPath)) + "\n";
    script += "set datafile separator ','\n"
              "set grid\n"
              "set key top left horizontal opaque\n"
              "set autoscale xfix\n"
              "set offsets 0, 0, graph 0.25, 0\n"
              "set lmargin 12\n"
              "set rmargin 3\n"
              "set multiplot layout 5,1 title " +
              quoted(title) +
              " margins 0.09,0.97,0.05,0.95 spacing 0,0.012\n"
              "set format x ''\n"
              "set ylabel 'wind [m/s]'\n"
              "plot data every ::1 using 1:2 with lines lw 1 lc rgb '#1f77b4' title 'hub-height wind'\n"
              "set ylabel 'rotor speed [rpm]'\n"
              "plot data every ::1 using 1:3 with lines lw 1.5 lc rgb '#2ca02c' title 'rotor speed', "
              "12.1 with lines dt 2 lc rgb 'gray40' title 'rated 12.1 rpm'\n"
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
              "plot data every ::1 using 1:($9/1e6) with lines lw 1.5 lc rgb '#8c564b' title 'electrical power', "
              "5.0 with lines dt 2 lc rgb 'gray40' title 'rated 5 MW'\n"
              "unset multiplot\n";
    return script;
}

std::string sweepPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title)
{
    std::string script = terminal(900, 1200);
    script += "set output " + quoted(absolute(pngPath)) + "\n";
    script += "data = " + quoted(absolute(csvPath)) + "\n";
    script +=
        "$reference << EOD\n"
        "12,3.9\n14,8.7\n16,12.0\n18,14.9\n20,17.4\n22,19.8\n25,23.1\n"
        "EOD\n"
        "set datafile separator ','\n"
        "set grid\n"
        "set key bottom right opaque\n"
        "set multiplot layout 4,1 title " +
        quoted(title) +
        " margins 0.1,0.97,0.05,0.95 spacing 0,0.012\n"
        "set format x ''\n"
        "set ylabel 'electrical power [MW]'\n"
        "set yrange [0:*]\n"
        "plot data every ::1 using 1:($2/1e6) with linespoints pt 7 ps 0.8 lw 1.5 lc rgb '#8c564b' "
        "title 'mean electrical power', 5.0 with lines dt 2 lc rgb 'gray40' title 'rated 5 MW'\n"
        "set ylabel 'rotor speed [rpm]'\n"
        "plot data every ::1 using 1:3 with linespoints pt 7 ps 0.8 lw 1.5 lc rgb '#2ca02c' title 'mean rotor speed', "
        "12.1 with lines dt 2 lc rgb 'gray40' title 'rated 12.1 rpm'\n"
        "set ylabel 'tip-speed ratio [-]'\n"
        "set key top right opaque\n"
        "set yrange [*:*]\n"
        "plot data every ::1 using 1:7 with linespoints pt 7 ps 0.8 lw 1.5 lc rgb '#1f77b4' title 'tip-speed ratio', "
        "7.48 with lines dt 2 lc rgb 'gray40' title 'region 2: 7.48'\n"
        "set format x '%g'\n"
        "set xlabel 'wind speed [m/s]'\n"
        "set ylabel 'pitch [deg]'\n"
        "set key top left opaque\n"
        "set yrange [0:*]\n"
        "plot data every ::1 using 1:5 with linespoints pt 7 ps 0.8 lw 1.5 lc rgb '#d62728' title 'mean pitch', "
        "$reference using 1:2 with points pt 6 ps 1.5 lc rgb 'black' title 'reference operating points'\n"
        "unset multiplot\n";
    return script;
}

bool programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
#if defined(_WIN32)
    constexpr char kSeparator = ';';
    const std::string file = name + ".exe";
#else
    constexpr char kSeparator = ':';
    const std::string& file = name;
#endif
    const std::string_view directories(path);
    std::size_t start = 0;
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(kSeparator, start), directories.size());
        const std::string_view directory = directories.substr(start, end - start);
        if (!directory.empty()) {
            std::error_code status;
            if (std::filesystem::is_regular_file(std::filesystem::path(directory) / file, status)) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

FigureResult makeFigure(const std::string& scriptPath, const std::string& script, const std::string& pngPath,
                        std::string& note)
{
    std::string error;
    if (!writeTextFile(scriptPath, script, error)) {
        note = error + ": figure skipped";
        return FigureResult::failed;
    }
    if (!programOnPath("gnuplot")) {
        note = "gnuplot is not installed: figure skipped (install it with `apt-get install gnuplot-nox`, then run "
               "`gnuplot " +
               scriptPath + "`)";
        return FigureResult::skipped;
    }
    std::FILE* pipe = popen("gnuplot", "w");
    if (pipe == nullptr) {
        note = "cannot start gnuplot: figure skipped (the script is " + scriptPath + ")";
        return FigureResult::failed;
    }
    std::fwrite(script.data(), 1, script.size(), pipe);
    if (pclose(pipe) != 0) {
        note = "gnuplot failed: figure not made (the script is " + scriptPath + ")";
        return FigureResult::failed;
    }
    note = "figure: " + pngPath;
    return FigureResult::made;
}

}  // namespace discon::sim
