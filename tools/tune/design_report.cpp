#include "design_report.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gnuplot_figure.h"
#include "number_text.h"
#include "tool_files.h"

namespace discon::tune {

namespace {

using tools::absolutePath;
using tools::gnuplotQuoted;
using turbine::formatFixed;
using turbine::formatNumber;

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kRpm = 30.0 / std::numbers::pi;

std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string column(double value, int decimals, std::size_t width)
{
    return padLeft(formatFixed(value, decimals), width);
}

std::string windList(const std::vector<double>& winds)
{
    std::string text;
    for (const double wind : winds) {
        text += (text.empty() ? "" : ", ") + formatNumber(wind);
    }
    return text + " m/s";
}

const char* regionOf(const ControllerParameters& p, const turbine::SteadyPoint& point)
{
    const double w = point.generatorSpeed;
    if (point.pitchRegulated || w > p.Omega_g_2_5To3) {
        return "3";
    }
    if (w > p.Omega_g_2To2_5) {
        return "2.5";
    }
    if (w > p.Omega_g_1_5To2) {
        return "2";
    }
    if (w > p.Omega_g_1To1_5) {
        return "1.5";
    }
    return "1";
}

std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

}  // namespace

turbine::SteadyControl steadyControlOf(const ControllerParameters& p)
{
    turbine::SteadyControl control;
    control.k = p.k;
    control.Mode = p.Mode;
    control.M_g_rated = p.M_g_rated;
    control.P_a_rated = p.P_a_rated;
    control.M_g_max = p.M_g_max;
    control.M_g_min = p.M_g_min;
    control.Omega_g_1To1_5 = p.Omega_g_1To1_5;
    control.Omega_g_1_5To2 = p.Omega_g_1_5To2;
    control.Omega_g_2To2_5 = p.Omega_g_2To2_5;
    control.Omega_g_2_5To3 = p.Omega_g_2_5To3;
    control.a_1_5 = p.a_1_5;
    control.b_1_5 = p.b_1_5;
    control.a_2_5 = p.a_2_5;
    control.b_2_5 = p.b_2_5;
    control.Omega_g_rated = p.Omega_g_rated;
    control.theta_min = p.theta_min;
    control.theta_max = p.theta_max;
    return control;
}

DesignReport makeDesignReport(const turbine::Turbine& turbine, const Tuning& tuning, const std::string& parameterPath)
{
    const turbine::TurbineDescription& d = turbine.description;
    const ControllerParameters& p = tuning.parameters;
    DesignReport report;
    report.turbineName = oneLine(d.name);
    report.descriptionPath = d.path;
    report.parameterPath = parameterPath;
    report.warnings = tuning.warnings;

    std::vector<double> winds = windSpeeds(d);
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
        const turbine::SteadyPoint& point = report.steadyPoints.back();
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
    if (tuning.gainGiven) {
        report.notes.push_back("k is controller.region_2_gain (" + formatNumber(p.k) + "); the table's optimum gives " +
                               formatNumber(tuning.tableGain) + " (" +
                               formatFixed(100.0 * (p.k / tuning.tableGain - 1.0), 2) + " %)");
    }

    const double speed = d.operation.ratedRotorSpeed;
    const double target = d.controller.pitchNaturalFrequency;
    std::vector<double> lowDamping;
    std::vector<double> offFrequency;
    for (const PitchDesignPoint& design : tuning.designPoints) {
        LoopPoint point;
        point.design = design;
        point.gainFactor = 1.0 / (1.0 + design.pitch / p.theta_K);
        point.scheduledGain = p.kp * point.gainFactor;
        point.loopGain = point.scheduledGain * design.plantGain;
        point.speedFeedback = design.powerPerRotorSpeed / (tuning.inertia * speed);
        point.naturalFrequency = std::sqrt(point.loopGain / p.Ti);
        point.damping = (point.loopGain - point.speedFeedback) / (2.0 * point.naturalFrequency);
        if (point.damping < kLowestDamping) {
            lowDamping.push_back(design.windSpeed);
        }
        if (std::abs(point.naturalFrequency / target - 1.0) > kFrequencyTolerance) {
            offFrequency.push_back(design.windSpeed);
        }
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
    return report;
}

std::string reportText(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report)
{
    const turbine::TurbineDescription& d = turbine.description;
    const ControllerParameters& p = tuning.parameters;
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
            formatNumber(d.controller.pitchDamping) +
            ": loop gain L* = 2 zeta omega_n = " + formatFixed(tuning.targetLoopGain, 4) +
            " 1/s, Ti = 2 zeta / omega_n = " + formatFixed(p.Ti, 4) + " s\n";
    text += "  gain fit      kp " + formatFixed(p.kp, 6) + " s, theta_K " + formatFixed(p.theta_K, 6) + " rad (" +
            formatFixed(p.theta_K / kDegree, 3) + " deg) over " + std::to_string(tuning.designPoints.size()) +
            " wind speeds from " + formatNumber(tuning.designPoints.front().windSpeed) + " to " +
            formatNumber(tuning.designPoints.back().windSpeed) + " m/s; rms of ln(L / L*) " +
            formatFixed(tuning.fit.rmsLogError, 4) + "\n\n";

    text += "Steady operating points\n";
    text += "  wind [m/s] region rotor [rpm] generator [rad/s] pitch [deg] aero [kW] electrical [kW]    TSR      Cp\n";
    for (const turbine::SteadyPoint& point : report.steadyPoints) {
        text += column(point.windSpeed, 2, 12) + padLeft(regionOf(p, point), 7) +
                column(point.rotorSpeed * kRpm, 3, 12) + column(point.generatorSpeed, 3, 18) +
                column(point.pitch / kDegree, 3, 12) + column(point.aerodynamics.power / 1e3, 1, 10) +
                column(point.electricalPower / 1e3, 1, 16) + column(point.aerodynamics.tipSpeedRatio, 3, 7) +
                column(point.aerodynamics.powerCoefficient, 4, 8);
        if (!point.aerodynamics.insideTable) {
            text += "  outside the table";
        }
        text += std::abs(point.windSpeed - tuning.ratedWindSpeed) < 1e-6 ? "  rated\n" : "\n";
    }
    text += "\n";

    text += "Pitch controller above rated (rated speed, rated power)\n";
    text += "  wind [m/s] pitch [deg] dP/dtheta [MW/rad]      G   kp G [s]   L/L*  omega_n [rad/s]  zeta\n";
    for (const LoopPoint& point : report.loop) {
        text += column(point.design.windSpeed, 2, 12) + column(point.design.pitch / kDegree, 3, 12) +
                column(point.design.sensitivity / 1e6, 3, 19) + column(point.gainFactor, 4, 7) +
                column(point.scheduledGain, 5, 11) + column(point.loopGain / tuning.targetLoopGain, 3, 7) +
                column(point.naturalFrequency, 3, 17) + column(point.damping, 3, 6) + "\n";
    }
    text += "  (the rigid drivetrain with the rotor's own speed feedback; the speed filter and the actuators are not "
            "modelled)\n";

    for (const std::string& warning : report.warnings) {
        text += "\nwarning: " + warning;
    }
    for (const std::string& note : report.notes) {
        text += "\nnote: " + note;
    }
    if (!report.warnings.empty() || !report.notes.empty()) {
        text += "\n";
    }
    return text;
}

std::string reportCsv(const Tuning& tuning, const DesignReport& report)
{
    const ControllerParameters& p = tuning.parameters;
    std::string text = "wind [m/s],region,rotor speed [rpm],generator speed [rad/s],pitch [deg],"
                       "aerodynamic power [W],electrical power [W],tip-speed ratio [-],power coefficient [-],"
                       "inside table [-],dP/dtheta [W/rad],dP/dtheta of the schedule [W/rad],gain factor G [-],"
                       "kp G [s],loop gain ratio L/L* [-],natural frequency [rad/s],damping [-]\n";
    for (const turbine::SteadyPoint& point : report.steadyPoints) {
        text += formatFixed(point.windSpeed, 4) + "," + regionOf(p, point) + "," +
                formatFixed(point.rotorSpeed * kRpm, 5) + "," + formatFixed(point.generatorSpeed, 5) + "," +
                formatFixed(point.pitch / kDegree, 5) + "," + formatFixed(point.aerodynamics.power, 1) + "," +
                formatFixed(point.electricalPower, 1) + "," + formatFixed(point.aerodynamics.tipSpeedRatio, 5) + "," +
                formatFixed(point.aerodynamics.powerCoefficient, 6) + "," +
                (point.aerodynamics.insideTable ? "1" : "0");
        const auto loop = std::find_if(report.loop.begin(), report.loop.end(), [&](const LoopPoint& candidate) {
            return candidate.design.windSpeed == point.windSpeed;
        });
        if (loop != report.loop.end()) {
            // The sensitivity at which the schedule would give exactly L*: -L* J Omega / (kp G N).
            const double scheduled = loop->design.sensitivity / (loop->loopGain / tuning.targetLoopGain);
            text += "," + formatFixed(loop->design.sensitivity, 1) + "," + formatFixed(scheduled, 1) + "," +
                    formatFixed(loop->gainFactor, 6) + "," + formatFixed(loop->scheduledGain, 7) + "," +
                    formatFixed(loop->loopGain / tuning.targetLoopGain, 5) + "," +
                    formatFixed(loop->naturalFrequency, 5) + "," + formatFixed(loop->damping, 5);
        } else {
            text += ",,,,,,,";
        }
        text += "\n";
    }
    return text;
}

std::string reportPlotScript(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report,
                             const std::string& csvPath, const std::string& pngPath)
{
    const ControllerParameters& p = tuning.parameters;
    const turbine::ControllerDesign& design = turbine.description.controller;
    const std::string omega = formatNumber(design.pitchNaturalFrequency);
    std::string script = tools::pngTerminal(900, 1300);
    script += "set output " + gnuplotQuoted(absolutePath(pngPath)) + "\n";
    script += "data = " + gnuplotQuoted(absolutePath(csvPath)) + "\n";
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
    script += "set format x ''\n"
              "set ylabel 'power [MW]'\n"
              "set yrange [0:*]\n"
              "plot data every ::1 using 1:($7/1e6) with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#8c564b' "
              "title 'electrical power', '' every ::1 using 1:($6/1e6) with lines dt 2 lw 1 lc rgb '#1f77b4' "
              "title 'aerodynamic power'\n";
    script += "set ylabel 'generator speed [rad/s]'\n"
              "set key bottom right\n"
              "plot data every ::1 using 1:4 with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#2ca02c' "
              "title 'generator speed', " +
              formatNumber(p.Omega_g_rated) + " with lines dt 2 lc rgb 'gray40' title 'rated " +
              formatFixed(p.Omega_g_rated, 2) + " rad/s'\n";
    script += "set ylabel 'pitch [deg]'\n"
              "set key top left\n"
              "plot data every ::1 using 1:5 with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#d62728' title 'pitch'\n";
    script += "set ylabel '-dP/dtheta [MW/rad]'\n"
              "plot data every ::1 using 1:(-$11/1e6) with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#9467bd' "
              "title 'rotor at rated speed and power', '' every ::1 using 1:(-$12/1e6) with lines lw 1.5 dt 2 "
              "lc rgb 'black' title 'what the gain schedule assumes'\n";
    script += "set format x '%g'\n"
              "set xlabel 'wind speed [m/s]'\n"
              "set ylabel 'speed loop [-]'\n"
              "set yrange [0:1.6]\n"
              "set key bottom right maxrows 3\n"
              "plot data every ::1 using 1:17 with linespoints pt 7 ps 0.6 lw 1.5 lc rgb '#ff7f0e' title 'damping', "
              "'' every ::1 using 1:($16/" +
              omega + ") with linespoints pt 5 ps 0.6 lw 1.5 lc rgb '#17becf' title 'natural frequency / " + omega +
              " rad/s', " + formatNumber(design.pitchDamping) +
              " with lines dt 2 lc rgb '#ff7f0e' title 'target damping', " + formatNumber(kLowestDamping) +
              " with lines dt 3 lc rgb 'gray40' title 'damping floor " + formatNumber(kLowestDamping) + "', " +
              formatNumber(1.0 - kFrequencyTolerance) + " with lines dt 3 lc rgb '#17becf' title 'frequency +-30 %', " +
              formatNumber(1.0 + kFrequencyTolerance) +
              " with lines dt 3 lc rgb '#17becf' notitle\n"
              "unset multiplot\n";
    return script;
}

}  // namespace discon::tune
