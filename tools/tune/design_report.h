#pragma once

#include <string>
#include <vector>

#include "steady_state.h"
#include "tuning_rules.h"

namespace discon::tune {

// The speed-regulation loop at one wind speed above rated, with the law's gains on the point's own (local) plant:
// dw/dt = A dw - B dtheta under the PI law on the generator speed gives s^2 + (L - A) s + L / Ti = 0 with
// L = kp G B, so omega_n = sqrt(L / Ti), zeta = (L - A) / (2 omega_n). With constant power and no gearbox loss the
// generator torque's own speed feedback cancels the -P / Omega^2 of the aerodynamic torque, and A is
// (dP/dOmega) / (J Omega). The speed filter and the actuators are left out, as in the design.
struct LoopPoint {
    PitchDesignPoint design;
    double gainFactor = 0.0;        // G: the law's gain over the file's kp (1 / (1 + theta / theta_K) without table)
    double scheduledGain = 0.0;     // the law's gain kp G, s
    double integralTime = 0.0;      // the law's Ti there, s
    double loopGain = 0.0;          // L = kp G B, 1/s
    double speedFeedback = 0.0;     // A of the local plant, 1/s
    double designRatio = 0.0;       // L / L*: the law's gain over the designed gain
    double localRatio = 0.0;        // the law's gain over the local design (2 zeta omega_n + A) / B
    double naturalFrequency = 0.0;  // rad/s
    double damping = 0.0;
};

// One column of a report table: its name and unit (the CSV heads it "name [unit]", or "name" without a unit), a
// value per row, NaN where a row has none, and the decimals the CSV writes (-1: the shortest exact text).
struct ReportColumn {
    std::string name;
    std::string unit;
    int decimals = -1;
    std::vector<double> values;
};

// A table of the report as data, column by column; the terminal text, the CSV and the figure are written from it.
struct ReportTable {
    std::string name;
    std::vector<ReportColumn> columns;
    // The column of that name; throws std::out_of_range when there is none.
    const ReportColumn& column(const std::string& columnName) const;
};

struct DesignReport {
    std::string turbineName;
    std::string descriptionPath;
    std::string parameterPath;
    std::vector<turbine::SteadyPoint> steadyPoints;  // from cut-in to cut-out, with the rated wind speed
    std::vector<LoopPoint> loop;                     // the wind speeds above rated that the pitch design used
    ReportTable operatingPoints;                     // "operating points": one row per steady point
    ReportTable pitchDesign;                         // "pitch design": one row per loop point
    std::vector<std::string> warnings;               // the tuning's, then the loop's
    std::vector<std::string> notes;
};

// Damping below this, or a natural frequency off its target by more than this fraction, is warned about.
inline constexpr double kLowestDamping = 0.4;
inline constexpr double kFrequencyTolerance = 0.3;
// The law's gain above the local design by more than this factor is warned about: the loop is less robust there.
inline constexpr double kLargestGainOverLocal = 1.3;

// What the report's notes and the parameter file's comment say when theta_K is held at its bound.
std::string scheduleBoundStatement(const Tuning& tuning);

DesignReport makeDesignReport(const turbine::Turbine& turbine, const Tuning& tuning, const std::string& parameterPath);

// The report for a terminal: the design values, the steady points, the loop per wind speed, warnings and notes.
std::string reportText(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report);

// The two tables side by side on the wind speed: one row per steady point, the pitch design's columns after the
// operating points' (but the wind and the pitch, which those hold already), empty below rated.
std::string reportCsv(const DesignReport& report);

// A gnuplot script that reads the CSV and writes the PNG (paths made absolute so the script can be run again).
std::string reportPlotScript(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report,
                             const std::string& csvPath, const std::string& pngPath);

}  // namespace discon::tune
