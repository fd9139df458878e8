#pragma once

#include <string>
#include <vector>

#include "steady_state.h"
#include "tuning_rules.h"

namespace discon::tune {

// The tuned controller as it acts in steady wind.
turbine::SteadyControl steadyControlOf(const ControllerParameters& parameters);

// The speed-regulation loop at one wind speed above rated, with the law's gain schedule: the rigid drivetrain
// J dOmega/dt = dT/dOmega dOmega + (S / Omega) dtheta under the PI law on the generator speed. With constant power
// the generator torque's own speed feedback cancels the -P / Omega^2 of the aerodynamic torque, which leaves
// a = (dP/dOmega) / (J Omega): s^2 + (L - a) s + L / Ti = 0, so omega_n = sqrt(L / Ti), zeta = (L - a) / (2 omega_n).
// The speed filter and the actuators are left out, as in the design.
struct LoopPoint {
    PitchDesignPoint design;
    double gainFactor = 0.0;        // G = 1 / (1 + theta / theta_K)
    double scheduledGain = 0.0;     // kp G, s
    double loopGain = 0.0;          // L = kp G N (-S) / (J Omega_rated), 1/s
    double speedFeedback = 0.0;     // a = (dP/dOmega) / (J Omega_rated), 1/s
    double naturalFrequency = 0.0;  // rad/s
    double damping = 0.0;
};

struct DesignReport {
    std::string turbineName;
    std::string descriptionPath;
    std::string parameterPath;
    std::vector<turbine::SteadyPoint> steadyPoints;  // from cut-in to cut-out, with the rated wind speed
    std::vector<LoopPoint> loop;                     // the wind speeds above rated that the pitch design used
    std::vector<std::string> warnings;               // the tuning's, then the loop's
    std::vector<std::string> notes;
};

// Damping below this, or a natural frequency off its target by more than this fraction, is warned about.
inline constexpr double kLowestDamping = 0.4;
inline constexpr double kFrequencyTolerance = 0.3;

DesignReport makeDesignReport(const turbine::Turbine& turbine, const Tuning& tuning, const std::string& parameterPath);

// The report for a terminal: the design values, the steady points, the loop per wind speed, warnings and notes.
std::string reportText(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report);

// One row per steady point; the pitch-loop columns are empty below rated.
std::string reportCsv(const Tuning& tuning, const DesignReport& report);

// A gnuplot script that reads the CSV and writes the PNG (paths made absolute so the script can be run again).
std::string reportPlotScript(const turbine::Turbine& turbine, const Tuning& tuning, const DesignReport& report,
                             const std::string& csvPath, const std::string& pngPath);

}  // namespace discon::tune
