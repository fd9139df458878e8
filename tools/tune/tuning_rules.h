#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "parameters/controller_parameters.h"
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
// aerodynamic power, on the stable branch.
struct PitchDesignPoint {
    double windSpeed = 0.0;
    double pitch = 0.0;               // rad
    double sensitivity = 0.0;         // S = dP/dtheta, W/rad (negative)
    double powerPerRotorSpeed = 0.0;  // dP/dOmega, W s/rad
    double plantGain = 0.0;           // N (-S) / (J Omega_rated): the loop gain per unit of kp G
};

// The least-squares fit of kp and theta_K in log gain.
struct GainFit {
    double kp = 0.0;
    double theta_K = 0.0;
    double rmsLogError = 0.0;  // sqrt(mean((ln L - ln L*)^2))
    bool atSearchEnd = false;  // the best theta_K lies at an end of the searched interval
    double searchLow = 0.0;
    double searchHigh = 0.0;
};

// kp > 0 and theta_K > 0 minimising sum (ln(kp plantGain[i] / (1 + pitch[i] / theta_K)) - ln targetLoopGain)^2:
// for each theta_K the best kp has a closed form (the mean in log), and theta_K is searched over [0.001, 10] rad
// (above -lowestPitch when the blades can pitch below zero, so that the schedule stays positive).
GainFit fitPitchGain(const std::vector<PitchDesignPoint>& points, double targetLoopGain, double lowestPitch);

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
    double targetLoopGain = 0.0;    // L* = 2 zeta omega_n
    std::vector<PitchDesignPoint> designPoints;
    GainFit fit;
    std::vector<std::string> warnings;
};

// The wind speeds the report and the pitch design look at: from cut-in to cut-out every 1 m/s, and cut-out.
std::vector<double> windSpeeds(const turbine::TurbineDescription& turbine);

// The rules, in the order the README gives them. Throws TuningError when they give no controller.
Tuning tuneTurbine(const turbine::Turbine& turbine);

}  // namespace discon::tune
