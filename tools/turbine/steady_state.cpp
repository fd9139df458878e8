#include "steady_state.h"

#include <algorithm>
#include <optional>

namespace discon::turbine {

double steadyGeneratorTorque(const SteadyControl& control, double generatorSpeed)
{
    const double w = generatorSpeed;
    // In mode 1 torque falls as speed rises, which keeps the power at P_a_rated; at zero speed the
    // quotient is not finite, but it is read only above Omega_g_2_5To3.
    const double ratedTorque = control.Mode == 1.0 ? control.P_a_rated / w : control.M_g_rated;
    double torque = 0.0;
    if (w > control.Omega_g_2_5To3) {
        torque = ratedTorque;
    } else if (w > control.Omega_g_2To2_5) {
        torque = control.a_2_5 * w + control.b_2_5;
    } else if (w > control.Omega_g_1_5To2) {
        torque = w * w * control.k;
    } else if (w > control.Omega_g_1To1_5) {
        torque = control.a_1_5 * w + control.b_1_5;
    }
    if (torque > control.M_g_max) {
        return control.M_g_max;
    }
    if (torque < control.M_g_min) {
        return control.M_g_min;
    }
    return torque;
}

SteadyPoint steadyPoint(const Turbine& turbine, const SteadyControl& control, double windSpeed)
{
    const DrivetrainDescription& drivetrain = turbine.description.drivetrain;
    const double ratio = drivetrain.gearboxRatio;
    const double setPoint = control.Omega_g_rated / ratio;
    SteadyPoint point;
    point.windSpeed = windSpeed;
    point.pitch = control.theta_min;

    // Net accelerating torque on the low-speed shaft at the minimum pitch.
    auto netIn = [&](double wind, double rotorSpeed) {
        const double load = ratio * steadyGeneratorTorque(control, ratio * rotorSpeed) / drivetrain.gearboxEfficiency;
        return aerodynamicTorque(turbine, wind, rotorSpeed, control.theta_min) - load;
    };
    auto net = [&](double rotorSpeed) { return netIn(windSpeed, rotorSpeed); };

    const double ratedLoad = ratio * steadyGeneratorTorque(control, control.Omega_g_rated) * setPoint /
                             drivetrain.gearboxEfficiency;
    const std::optional<double> pitch = windSpeed > 0.0 ? pitchForPower(turbine, windSpeed, setPoint, ratedLoad)
                                                        : std::nullopt;
    bool regulated = windSpeed > 0.0 && net(setPoint) >= 0.0;
    if (!regulated && pitch) {
        // A rotor that stalls at the minimum pitch in strong wind is still held at the set point, pitched out of
        // the stall, when the pitch controller took it there in a lighter wind: follow that branch down to a wind
        // in which the minimum pitch reaches the set point.
        constexpr double kWindStep = 0.25;
        for (double wind = windSpeed - kWindStep; wind > 0.0; wind -= kWindStep) {
            if (netIn(wind, setPoint) >= 0.0) {
                regulated = true;
                break;
            }
            if (!pitchForPower(turbine, wind, setPoint, ratedLoad)) {
                break;
            }
        }
    }
    if (regulated) {
        point.pitchRegulated = true;
        point.rotorSpeed = setPoint;
        point.found = pitch.has_value();
        point.pitch = pitch.value_or(std::min(control.theta_max, turbine.surface.pitches.back()));
    } else if (windSpeed > 0.0) {
        // Walk down from the set point to the first speed where the rotor would accelerate: the equilibrium between
        // is stable (the net torque falls as the speed rises through it).
        constexpr int kSteps = 4000;
        const double step = setPoint / kSteps;
        double high = setPoint;
        for (int i = 1; i <= kSteps; ++i) {
            const double low = setPoint - step * i;
            if (net(low) >= 0.0) {
                double a = low;
                double b = high;
                for (int n = 0; n < 200 && b - a > 1e-14 * setPoint; ++n) {
                    const double middle = 0.5 * (a + b);
                    if (net(middle) >= 0.0) {
                        a = middle;
                    } else {
                        b = middle;
                    }
                }
                point.rotorSpeed = 0.5 * (a + b);
                break;
            }
            high = low;
        }
    }
    point.generatorSpeed = ratio * point.rotorSpeed;
    point.generatorTorque = point.generatorSpeed > 0.0 ? steadyGeneratorTorque(control, point.generatorSpeed) : 0.0;
    point.electricalPower = drivetrain.generatorEfficiency * point.generatorTorque * point.generatorSpeed;
    point.aerodynamics = aerodynamics(turbine, windSpeed, point.rotorSpeed, point.pitch);
    return point;
}

}  // namespace discon::turbine
