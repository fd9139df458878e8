#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "parameters/controller_parameters.h"
#include "parameters/law_extensions.h"
#include "steady_state.h"
#include "turbine_description.h"
#include "turbine_physics.h"

namespace discon::tune {

// The turbine admits no controller by these rules (rated power never reached, too few operating points above
// rated, regions out of order).
class TuningError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One wind speed above rated, where the pitch controller is designed: the rotor at rated speed and rated
// aerodynamic power, on the stable branch. The drivetrain linearised there, on the generator speed w:
// dw/dt = A dw - B dtheta.
struct PitchDesignPoint {
    double windSpeed = 0.0;
    double pitch = 0.0;                 // rad
    double sensitivity = 0.0;           // S = dP/dtheta, W/rad (negative)
    double powerPerRotorSpeed = 0.0;    // dP/dOmega, W s/rad
    double plantGain = 0.0;             // B = N (-dT_aero/dtheta) / J, 1/s^2
    double speedFeedback = 0.0;         // A = (dT_aero/dOmega - (N^2 / eta_gb) dT_g/dw) / J, 1/s
    double fittedPlantGain = 0.0;       // B of the least-squares line in wind speed
    double fittedSpeedFeedback = 0.0;   // A of the least-squares line in wind speed
    double margin = 1.0;                // c, the near-rated margin of the table's design (1 for the theta_K schedule)
    double fitGain = 0.0;               // (2 zeta omega_n + A_fit) / B_fit, s: what the theta_K fit follows
    double designedGain = 0.0;          // the gain the law must give: c (2 zeta omega_n + A_fit) / B_fit, s
    double designedIntegralTime = 0.0;  // (2 zeta omega_n + A_fit) / omega_n^2, s: c cancels in kp / ki
    double localGain = 0.0;             // what a design on this point's own plant would give: (2 zeta omega_n + A) / B
};

// The least-squares fit of kp and theta_K in log gain.
struct GainFit {
    double kp = 0.0;
    double theta_K = 0.0;
    double rmsLogError = 0.0;  // sqrt(mean((ln kp G - ln designedGain)^2))
    bool atSearchEnd = false;  // the best theta_K lies at an end of the searched interval other than the bound
    double searchLow = 0.0;
    double searchHigh = 0.0;
    double scheduleBound =
        0.0;                  // theta_1 - 2 theta_min: below it the gain at theta_min would exceed 2x that at theta_1
    bool boundBinds = false;  // theta_K is held at scheduleBound
};

// The law's gain at theta_min is at most this many times its gain at the first design point.
inline constexpr double kScheduleRatioBound = 2.0;

// kp > 0 and theta_K > 0 minimising sum (ln(kp / (1 + pitch[i] / theta_K)) - ln designedGain[i])^2: for each theta_K
// the best kp has a closed form (the mean in log), and theta_K is searched over [0.001, 10] rad, and not below
// (theta_1 - 2 theta_min) / (2 - 1) (theta_1 the first point's pitch), nor, when the blades can pitch below zero, below
// -theta_min, so that the schedule stays positive.
GainFit fitPitchGain(const std::vector<PitchDesignPoint>& points, double minPitch);

// y = intercept + slope x.
struct StraightLine {
    double intercept = 0.0;
    double slope = 0.0;
    double at(double x) const { return intercept + slope * x; }
};

// The least-squares straight line through (x[i], y[i]); at least two distinct x.
StraightLine leastSquaresLine(const std::vector<double>& x, const std::vector<double>& y);

// The gain schedule G = 1 / (1 + theta / theta_K).
double gainFactor(double pitch, double thetaK);

// How the law's pitch gains follow the measured pitch: a table through every design point, or kp / (1 + theta /
// theta_K) with one Ti.
enum class Schedule { table, thetaK };

// The near-rated margin c(v): margin at the first design point, rising linearly to 1 at riseWind above the rated wind
// and 1 beyond.
struct NearRatedMargin {
    double first = 0.75;
    double riseWind = 3.0;  // m/s above rated
};
double nearRatedMargin(const NearRatedMargin& margin, double windSpeed, double firstWind, double ratedWind);

struct TuneOptions {
    Schedule schedule = Schedule::table;
    NearRatedMargin margin;
};

// The law's gain-schedule table (at most kMaxScheduleBreakpoints): breakpoints in measured pitch, the proportional gain
// and the integral time at each.
struct GainTable {
    std::vector<double> theta;  // rad, strictly rising
    std::vector<double> kp;     // s
    std::vector<double> Ti;     // s
    // Linear between breakpoints, held at the end values beyond the ends, as the law interpolates.
    double kpAt(double pitch) const;
    double TiAt(double pitch) const;
};

// Where the optimal speed lies above the minimum, the steady speed in region 1.5 exceeds it by at most this fraction
// (the rules size the ramp for 0.9 of it, the steady model's own margin).
inline constexpr double kRegion15SpeedTolerance = 0.01;
inline constexpr double kRegion15SpeedError = 0.9 * kRegion15SpeedTolerance;

// Region 1.5 as the rules size it: zero torque at the minimum speed, region 2 from (1 + width) times it.
struct Region15 {
    bool fromRegion2Start = false;   // controller.region_2_start gave the width instead
    double width = 0.0;              // (Omega_g_1_5To2 - Omega_g_1To1_5) / Omega_g_1To1_5
    double bindingWind = 0.0;        // m/s at which the optimal speed equals the minimum
    double worstSpeedError = 0.0;    // steady speed over the optimal one, less 1, at bindingWind
    double rampStiffness = 0.0;      // a_1_5 seen from the rotor, N m s/rad (low-speed shaft)
    double aeroDamping = 0.0;        // -dT_aero/dOmega there, N m s/rad
    double filteredDamping = 0.0;    // zeta of the rotor and the law's speed filter under the ramp
    double filteredFrequency = 0.0;  // rad/s, its natural frequency
};

// What each region-3 torque law costs in the 1-DOF model at the first design point.
struct TorqueModeCost {
    double constantPowerFeedback = 0.0;   // A under constant power, 1/s (the generator's torque falls with speed)
    double constantTorqueFeedback = 0.0;  // A under constant torque, 1/s
    double constantPowerGain = 0.0;       // the design's gain under constant power, s
    double constantTorqueGain = 0.0;      // and under constant torque, s
};

// Everything the rules decided, with what the report and the parameter file's comments tell about it.
struct Tuning {
    ControllerParameters parameters{};
    turbine::PowerOptimum optimum;
    double tableGain = 0.0;  // k from the table's optimum
    bool gainGiven = false;  // controller.region_2_gain was used instead
    double ratedWindSpeed = 0.0;
    double inertia = 0.0;           // J
    double region3Speed = 0.0;      // region_3_start x Omega_g_rated
    double synchronousSpeed = 0.0;  // of the region-2.5 line
    bool region25Empty = false;     // k w^2 meets the region-2.5 line only at or above region3Speed
    double targetLoopGain = 0.0;    // 2 zeta omega_n
    std::vector<PitchDesignPoint> designPoints;
    StraightLine plantGainLine;      // B_fit(v)
    StraightLine speedFeedbackLine;  // A_fit(v)
    GainFit fit;
    Schedule schedule = Schedule::table;
    NearRatedMargin margin;
    GainTable table;              // empty with the theta_K schedule
    double M_g_rate_max = 0.0;    // N m/s, limits.max_torque_rate
    double theta_rate_max = 0.0;  // rad/s, limits.max_pitch_rate
    Region15 region15;
    TorqueModeCost torqueModes;
    std::vector<std::string> warnings;
};

// The tuned controller as it acts in steady wind.
turbine::SteadyControl steadyControlOf(const ControllerParameters& parameters);

// The wind speeds the report and the pitch design look at: from cut-in to cut-out every 1 m/s, and cut-out.
std::vector<double> windSpeeds(const turbine::TurbineDescription& turbine);

// The rules, in the order the guide gives them (docs/tuning.md). Throws TuningError when they give no controller.
Tuning tuneTurbine(const turbine::Turbine& turbine, const TuneOptions& options = {});

}  // namespace discon::tune
