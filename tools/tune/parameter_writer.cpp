/*
 * Builds the text of a controller parameter file from a finished tuning and returns it as one
 * string; writing it anywhere is left to the caller. A map of explanations, keyed by the last
 * component of a parameter name, is built first. The table of parameter bindings is then walked in
 * its own order, and each entry becomes an optional comment line and a "key = value" line. Section
 * headings and the values taken from the tuning rather than from its parameters are inserted when
 * the walk meets kp, k or Enable, so the layout depends on the order of that table.
 */
#include "parameter_writer.h"

#include <algorithm>
#include <map>
#include <numbers>
#include <string_view>
#include <vector>

#include "design_report.h"
#include "number_text.h"
#include "parameters/parameter_lookup.h"

namespace discon::tune {

namespace {

using turbine::formatFixed;
using turbine::formatNumber;

constexpr double kDegree = std::numbers::pi / 180.0;

std::string deg(double radians) { return formatFixed(radians / kDegree, 3) + " deg"; }
// The factor 30 / pi is 60 seconds over 2 pi radians: 100 rad/s reads "954.9 rpm".
std::string rpm(double radiansPerSecond) { return formatFixed(radiansPerSecond * 30.0 / std::numbers::pi, 1) + " rpm"; }

// Each key's comment: its meaning, unit and where its value comes from.
std::map<std::string, std::string, std::less<>> comments(const turbine::Turbine& turbine, const Tuning& tuning)
{
    const turbine::TurbineDescription& d = turbine.description;
    const ControllerParameters& p = tuning.parameters;
    const std::string N = formatNumber(d.drivetrain.gearboxRatio);
    std::map<std::string, std::string, std::less<>> c;
    // There must be at least one design point, since front() and back() of an empty vector are
    // undefined.
    const PitchDesignPoint& first = tuning.designPoints.front();
    c["kp"] = "kp: proportional gain at zero pitch [s]: least-squares fit in log gain of kp / (1 + theta / theta_K) "
              "to the designed gains (2 zeta omega_n + A_fit) / B_fit, the drivetrain's A and B on their "
              "least-squares lines in wind speed, 2 zeta omega_n = " +
              formatFixed(tuning.targetLoopGain, 4) + " 1/s, at " + std::to_string(tuning.designPoints.size()) +
              " wind speeds from " + formatNumber(first.windSpeed) + " to " +
              formatNumber(tuning.designPoints.back().windSpeed) + " m/s";
    // Example: a target of 0.84 1/s, a fitted A of 0.06 1/s and omega_n of 0.6 rad/s give Ti = 0.9
    // / 0.36 = 2.5 s. The terms are printed rounded, so recomputing Ti from the comment may differ
    // in the last digits from the value written.
    c["Ti"] = "Ti: integral time [s]: (2 zeta omega_n + A_fit) / omega_n^2 at the first design point, " +
              formatNumber(first.windSpeed) + " m/s: (" + formatFixed(tuning.targetLoopGain, 4) + " + " +
              formatFixed(first.fittedSpeedFeedback, 6) + ") / " + formatNumber(d.controller.pitchNaturalFrequency) +
              "^2";
    // At theta = theta_K the divisor 1 + theta / theta_K is 2, hence "halved". The bound's wording
    // comes from the function the report also uses, so both say the same.
    c["theta_K"] = "theta_K: pitch at which the proportional gain has halved [rad] (" + deg(p.theta_K) +
                   "): fitted with kp" + (tuning.fit.boundBinds ? "; " + scheduleBoundStatement(tuning) : "");
    c["Omega_g_rated"] = "Omega_g_rated: generator-speed set point [rad/s] (" + rpm(p.Omega_g_rated) +
                         "): gearbox ratio x rated rotor speed = " + N + " x " +
                         formatNumber(d.operation.ratedRotorSpeed);
    c["theta_max"] = "theta_max: upper pitch limit [rad] (" + deg(p.theta_max) + "): limits.max_pitch";
    c["theta_min"] = "theta_min: lower pitch limit [rad] (" + deg(p.theta_min) + "): limits.min_pitch";
    // When the gain is given in the description, the one derived from the table is still printed
    // beside it for comparison.
    c["k"] = tuning.gainGiven
                 ? "k: region-2 torque constant [N m/(rad/s)^2]: controller.region_2_gain (the table's optimum gives " +
                       formatNumber(tuning.tableGain) + ")"
                 : "k: region-2 torque constant [N m/(rad/s)^2]: 1/2 rho pi R^5 Cp_max eta_gb / (lambda_opt^3 N^3) "
                   "with Cp_max " +
                       formatFixed(tuning.optimum.powerCoefficient, 5) + " at lambda_opt " +
                       formatFixed(tuning.optimum.tipSpeedRatio, 4) + " and pitch " + deg(d.limits.minPitch);
    c["theta_fine"] = "theta_fine: pitch above which regions 2 and 2.5 demand rated torque [rad] (" +
                      deg(p.theta_fine) + "): controller.fine_pitch";
    c["M_g_max"] = "M_g_max: upper torque limit [N m]: limits.max_torque";
    c["M_g_min"] = "M_g_min: lower torque limit [N m]: limits.min_torque";
    c["P_a_rated"] = "P_a_rated: rated mechanical power at the generator [W]: rated electrical power / generator "
                     "efficiency = " +
                     formatNumber(d.operation.ratedPower) + " / " + formatNumber(d.drivetrain.generatorEfficiency);
    c["Omega_g_1To1_5"] = "Omega_g_1To1_5: minimum generator speed, start of region 1.5 [rad/s] (" +
                          rpm(p.Omega_g_1To1_5) + "): gearbox ratio x operation.min_rotor_speed";
    // With region 2.5 empty, region 2 runs straight into region 3 at the speed where k w^2 equals
    // P_a_rated / w, so the torque has no step. Example: k = 2 and 2,000,000 W meet at w = 100
    // rad/s, both giving 20,000 N m.
    c["Omega_g_2_5To3"] = tuning.region25Empty
                              ? "Omega_g_2_5To3: start of region 3 [rad/s] (" + rpm(p.Omega_g_2_5To3) +
                                    "): region 2.5 is empty, so constant power begins where k w^3 reaches P_a_rated"
                              : "Omega_g_2_5To3: start of region 3, rated speed of the torque controller [rad/s] (" +
                                    rpm(p.Omega_g_2_5To3) + "): " + formatNumber(d.controller.region3Start) +
                                    " x Omega_g_rated (controller.region_3_start)";
    // The line is zero at Omega_g_1To1_5 and meets k w^2 at Omega_g_1_5To2. With k = 2 and speeds
    // 50 and 60, the slope is 7200 / 10 = 720 and the offset -36,000, giving 7200 N m at 60.
    c["a_1_5"] = "a_1_5: slope of the region-1.5 torque line [N m s/rad]: k Omega_g_1_5To2^2 / (Omega_g_1_5To2 - "
                 "Omega_g_1To1_5)";
    c["b_1_5"] = "b_1_5: offset of the region-1.5 torque line [N m]: -a_1_5 Omega_g_1To1_5";
    // The line is zero at ws and reaches the constant-power torque at w3. With w3 = 110 and a slip
    // of 0.1, ws is 100; for 10,000 N m at w3 the slope is 1000 and the offset -100,000.
    c["a_2_5"] = "a_2_5: slope of the region-2.5 torque line [N m s/rad]: (P_a_rated / w3) / (w3 - ws) with w3 = " +
                 formatFixed(tuning.region3Speed, 4) + " and synchronous speed ws = w3 / (1 + " +
                 formatNumber(d.controller.region25Slip) + " slip) = " + formatFixed(tuning.synchronousSpeed, 4) +
                 (tuning.region25Empty ? " (unused: region 2.5 is empty)" : "");
    c["b_2_5"] = "b_2_5: offset of the region-2.5 torque line [N m]: -a_2_5 ws";
    // Continuing those numbers with k = 0.5, the roots are about 105.6 and 1894: the lower lies
    // between ws and w3, while the upper is far beyond region 2.5.
    c["Omega_g_2To2_5"] =
        tuning.region25Empty
            ? "Omega_g_2To2_5: start of region 2.5 [rad/s]: equal to Omega_g_2_5To3, region 2.5 is empty (k w^2 "
              "meets its line only at or above w3)"
            : "Omega_g_2To2_5: start of region 2.5 [rad/s]: the lower root of k w^2 = a_2_5 w + b_2_5";
    // The comparison is exact, so a Mode other than 1 gets the constant-torque text.
    c["Mode"] = p.Mode == 1.0 ? "Mode: 1 constant power above rated (P_a_rated / speed) [-]: "
                                "controller.region_3_torque constant_power"
                              : "Mode: 0 constant torque above rated (M_g_rated) [-]: controller.region_3_torque "
                                "constant_torque";
    c["M_g_rated"] = "M_g_rated: rated generator torque, the torque above rated when Mode is not 1 [N m]: P_a_rated / "
                     "Omega_g_rated";
    const Region15& region = tuning.region15;
    // region2Start is dereferenced in the first branch, so it must hold a value whenever
    // fromRegion2Start is set. In the other branch width is a fraction of the minimum speed: 0.2
    // is printed as the factor 1.20000.
    c["Omega_g_1_5To2"] =
        region.fromRegion2Start
            ? "Omega_g_1_5To2: start of region 2 [rad/s] (" + rpm(p.Omega_g_1_5To2) +
                  "): " + formatNumber(*d.controller.region2Start) + " x Omega_g_1To1_5 (controller.region_2_start)"
            : "Omega_g_1_5To2: start of region 2 [rad/s] (" + rpm(p.Omega_g_1_5To2) +
                  "): " + formatFixed(1.0 + region.width, 5) +
                  " x Omega_g_1To1_5, the widest ramp that keeps the steady speed within 1 % of the optimum where "
                  "the optimum lies above the minimum speed";
    c["Enable"] = "Enable: 1 the control law works on the filtered generator speed [-]";
    c["T63"] = "T63: speed-filter time constant [s]: 1 / (2 pi f_c), f_c = " +
               formatNumber(d.controller.filterCornerFrequency) + " Hz (controller.filter_corner_frequency)";
    return c;
}

std::string commentLine(std::string text)
{
    // A line break inside a name or path would end the comment early and leave the rest to stand
    // as a line without its "*", so breaks become spaces.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return "* " + text + "\n";
}

// Without a dot rfind returns npos, and npos + 1 wraps to 0, which yields the whole key. The
// result is a view into the key's own characters. Two bound keys with the same last component
// would share a comment and repeat a heading.
std::string_view lastComponent(std::string_view key) { return key.substr(key.rfind('.') + 1); }

std::string listText(const std::vector<double>& values)
{
    std::string text;
    for (const double value : values) {
        // The separator goes before each value but the first, so there is no trailing space; an
        // empty list gives empty text.
        text += (text.empty() ? "" : " ") + formatNumber(value);
    }
    return text;
}

// The pitch-rate limit and, with the table schedule, the table: after the pitch controller's bound keys.
std::string pitchExtras(const turbine::Turbine& turbine, const Tuning& tuning)
{
    std::string text = commentLine("theta_rate_max: largest pitch rate of the demand [rad/s] (" +
                                   formatFixed(tuning.theta_rate_max / kDegree, 3) + " deg/s): limits.max_pitch_rate");
    text += "Parameter.CPC.theta_rate_max = " + formatNumber(tuning.theta_rate_max) + "\n";
    // The rate limit above is written under either schedule, the table under its own schedule
    // alone.
    if (tuning.schedule != Schedule::table) {
        return text;
    }
    const turbine::TurbineDescription& d = turbine.description;
    const PitchDesignPoint& first = tuning.designPoints.front();
    text += "*\n";
    // The margin c scales kp but not Ti, so it lowers the proportional and the integral gain
    // alike. Example: c = 0.8, a sum of 0.9, B_fit = 0.5 and omega_n = 0.6 give kp = 1.44 and Ti =
    // 2.5, so kp / Ti = 0.576 = c omega_n^2 / B_fit.
    text += commentLine("Gain-schedule table over the measured blade-1 pitch; the law uses it in place of kp, Ti and "
                        "theta_K above (kept for hosts without it), linear between breakpoints and held at the end "
                        "values beyond them. One breakpoint per design point, " +
                        formatNumber(first.windSpeed) + " to " + formatNumber(tuning.designPoints.back().windSpeed) +
                        " m/s: kp = c (2 zeta omega_n + A_fit) / B_fit and Ti = (2 zeta omega_n + A_fit) / omega_n^2 "
                        "(integral gain c omega_n^2 / B_fit), omega_n " +
                        formatNumber(d.controller.pitchNaturalFrequency) + " rad/s, zeta " +
                        formatNumber(d.controller.pitchDamping) + "; c, the near-rated margin, rises from " +
                        formatNumber(tuning.margin.first) + " at " + formatNumber(first.windSpeed) + " m/s to 1 at " +
                        formatFixed(tuning.ratedWindSpeed + tuning.margin.riseWind, 2) + " m/s");
    text += commentLine("GS.theta: breakpoints, the pitch holding rated power at each design wind speed [rad]");
    // Entries at the same position in theta, kp and Ti describe one breakpoint, so the three lists
    // must keep the same length and order.
    text += "Parameter.CPC.GS.theta = " + listText(tuning.table.theta) + "\n";
    text += commentLine("GS.kp: proportional gain at each breakpoint [s]");
    text += "Parameter.CPC.GS.kp = " + listText(tuning.table.kp) + "\n";
    text += commentLine("GS.Ti: integral time at each breakpoint [s]");
    text += "Parameter.CPC.GS.Ti = " + listText(tuning.table.Ti) + "\n";
    return text;
}

}  // namespace

std::string parameterFileText(const turbine::Turbine& turbine, const Tuning& tuning)
{
    const turbine::TurbineDescription& d = turbine.description;
    const auto comment = comments(turbine, tuning);
    std::string text = commentLine("Controller parameters of the " + d.name + ", tuned by discon-tune from " + d.path);
    // These lines carry their own "* " and line ends, because commentLine would flatten them into
    // one line.
    text += "* Units are SI throughout: rad, rad/s, N m, W, s. A line that begins with \"*\" is a comment.\n"
            "* Each value's comment says where it comes from; discon-tune's report shows the steady operating points\n"
            "* and the speed loop's damping per wind speed.\n";
    text += tuning.schedule == Schedule::table
                ? "* Pitch gains: the gain-schedule table Parameter.CPC.GS (kp, Ti and theta_K for hosts without it).\n"
                : "* Pitch gains: kp / (1 + theta / theta_K) with one Ti (discon-tune --schedule theta_K).\n";
    for (const ParameterBinding& binding : parameterBindings) {
        const std::string_view name = lastComponent(binding.key);
        if (name == "kp") {
            text += "*\n* Pitch controller (CPC): gain-scheduled PI on the generator-speed error\n";
        } else if (name == "k") {
            // Reaching k closes the pitch section, so the bound pitch keys must come before k in
            // the table or they land under the torque heading.
            text += pitchExtras(turbine, tuning);
            text += "*\n* Torque controller (VSC): five regions over generator speed\n";
        } else if (name == "Enable") {
            // Written just before the filter heading, so that this limit ends the torque section.
            text += commentLine("M_g_rate_max: largest rate of change of the torque demand [N m/s]: "
                                "limits.max_torque_rate");
            text += "Parameter.VSC.M_g_rate_max = " + formatNumber(tuning.M_g_rate_max) + "\n";
            text += "*\n* Generator-speed filter (Filter.FilterGenSpeed): first-order low pass\n";
        }
        const auto found = comment.find(name);
        // A key without an explanation is still written, just with no comment above it.
        if (found != comment.end()) {
            text += commentLine(found->second);
        }
        // binding.field is a pointer to a member, applied here to the tuned parameters, so a new
        // binding is written without any change to this loop.
        text += std::string(binding.key) + " = " + formatNumber(tuning.parameters.*binding.field) + "\n";
    }
    return text;
}

}  // namespace discon::tune
