#include "tuning_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "number_text.h"

namespace discon::tune {

namespace {

using turbine::formatFixed;
using turbine::formatNumber;

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kThetaKLowest = 0.001;
constexpr double kThetaKHighest = 10.0;
constexpr int kThetaKSamples = 2001;

std::string degrees(double radians) { return formatFixed(radians / kDegree, 2) + " deg"; }

// The sum of squared log errors for one theta_K, and the mean that gives the best ln kp.
struct LogFit {
    double squares = 0.0;
    double mean = 0.0;
};

LogFit logFit(const std::vector<PitchDesignPoint>& points, double thetaK)
{
    // ln kp G_i - ln g_i = ln kp - d_i with d_i = ln(1 + theta_i / theta_K) + ln g_i; the best ln kp is the mean of
    // d_i, and the residuals are its deviations.
    LogFit fit;
    std::vector<double> d;
    d.reserve(points.size());
    for (const PitchDesignPoint& point : points) {
        d.push_back(std::log1p(point.pitch / thetaK) + std::log(point.designedGain));
        fit.mean += d.back();
    }
    fit.mean /= static_cast<double>(d.size());
    for (const double value : d) {
        fit.squares += (value - fit.mean) * (value - fit.mean);
    }
    return fit;
}

}  // namespace

double gainFactor(double pitch, double thetaK) { return 1.0 / (1.0 + pitch / thetaK); }

StraightLine leastSquaresLine(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    double meanX = 0.0;
    double meanY = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        meanX += x[i] / n;
        meanY += y[i] / n;
    }
    // Centred sums, so that winds of 10 to 25 m/s lose no digits to cancellation.
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - meanX) * (x[i] - meanX);
        sxy += (x[i] - meanX) * (y[i] - meanY);
    }
    StraightLine line;
    line.slope = sxy / sxx;
    line.intercept = meanY - line.slope * meanX;
    return line;
}

GainFit fitPitchGain(const std::vector<PitchDesignPoint>& points, double minPitch)
{
    GainFit result;
    result.searchLow = kThetaKLowest;
    result.searchHigh = kThetaKHighest;
    if (points.empty()) {
        return result;
    }
    // 1 + theta / theta_K must stay positive at every pitch the law can see: theta_K above -theta there.
    double lowestPitch = minPitch;
    for (const PitchDesignPoint& point : points) {
        lowestPitch = std::min(lowestPitch, point.pitch);
    }
    if (lowestPitch < 0.0) {
        result.searchLow = std::max(result.searchLow, -lowestPitch * (1.0 + 1e-3));
    }
    // G(theta_min) / G(theta_1) = (theta_K + theta_1) / (theta_K + theta_min) <= r holds for theta_K at or above
    // (theta_1 - r theta_min) / (r - 1).
    result.scheduleBound = (points.front().pitch - kScheduleRatioBound * minPitch) / (kScheduleRatioBound - 1.0);
    const bool bounded = result.scheduleBound >= result.searchLow;
    result.searchLow = std::max(result.searchLow, result.scheduleBound);
    if (!(result.searchLow < result.searchHigh)) {
        return result;
    }
    const double logLow = std::log(result.searchLow);
    const double logHigh = std::log(result.searchHigh);
    auto thetaAt = [&](int i) {
        if (i == kThetaKSamples - 1) {
            return result.searchHigh;
        }
        return i == 0 ? result.searchLow : std::exp(logLow + (logHigh - logLow) * i / (kThetaKSamples - 1));
    };
    int best = 0;
    double bestSquares = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kThetaKSamples; ++i) {
        const double squares = logFit(points, thetaAt(i)).squares;
        if (squares < bestSquares) {
            bestSquares = squares;
            best = i;
        }
    }
    // Golden-section search in log theta_K between the neighbours of the best sample.
    double a = std::log(thetaAt(std::max(best - 1, 0)));
    double b = std::log(thetaAt(std::min(best + 1, kThetaKSamples - 1)));
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 100 && b - a > 1e-12; ++i) {
        const double c = b - golden * (b - a);
        const double d = a + golden * (b - a);
        if (logFit(points, std::exp(c)).squares < logFit(points, std::exp(d)).squares) {
            b = d;
        } else {
            a = c;
        }
    }
    const double refined = std::clamp(std::exp(0.5 * (a + b)), result.searchLow, result.searchHigh);
    result.theta_K = logFit(points, refined).squares <= bestSquares ? refined : thetaAt(best);
    // A minimum at the lower end keeps that end exactly: at the bound, the ratio is then exactly r.
    if (result.theta_K <= result.searchLow * (1.0 + 1e-9)) {
        result.theta_K = result.searchLow;
        result.boundBinds = bounded;
        result.atSearchEnd = !bounded;
    } else {
        result.atSearchEnd = result.theta_K == result.searchHigh;
    }
    const LogFit fit = logFit(points, result.theta_K);
    result.kp = std::exp(fit.mean);
    result.rmsLogError = std::sqrt(fit.squares / static_cast<double>(points.size()));
    return result;
}

std::vector<double> windSpeeds(const turbine::TurbineDescription& turbine)
{
    std::vector<double> winds;
    const double first = turbine.operation.cutInWind;
    const double last = turbine.operation.cutOutWind;
    for (int i = 0; first + i <= last + 1e-9; ++i) {
        winds.push_back(std::min(first + i, last));
    }
    if (winds.back() < last - 1e-9) {
        winds.push_back(last);
    }
    return winds;
}

Tuning tuneTurbine(const turbine::Turbine& turbine)
{
    const turbine::TurbineDescription& d = turbine.description;
    const double rho = d.airDensity;
    const double R = d.rotor.radius;
    const double N = d.drivetrain.gearboxRatio;
    const double etaGearbox = d.drivetrain.gearboxEfficiency;
    Tuning tuning;
    ControllerParameters& p = tuning.parameters;

    // 1. Region 2: k = 1/2 rho pi R^5 Cp_max eta_gb / (lambda_opt^3 N^3) from the surface's peak over tip-speed
    // ratio at the minimum pitch (or controller.region_2_gain).
    tuning.optimum = turbine::regionTwoOptimum(turbine);
    const double lambda = tuning.optimum.tipSpeedRatio;
    tuning.tableGain = 0.5 * rho * std::numbers::pi * std::pow(R, 5) * tuning.optimum.powerCoefficient * etaGearbox /
                       (lambda * lambda * lambda * N * N * N);
    tuning.gainGiven = d.controller.region2Gain.has_value();
    p.k = d.controller.region2Gain.value_or(tuning.tableGain);
    if (tuning.optimum.atTableEdge) {
        tuning.warnings.push_back(
            "the power coefficient at the minimum pitch peaks on the edge of the table (tip-speed "
            "ratio " +
            formatFixed(lambda, 3) +
            "): the table may not hold the true optimum, and k "
            "may be off");
    }
    if (!(tuning.optimum.powerCoefficient > 0.0) && !tuning.gainGiven) {
        throw TuningError("the power coefficient at the minimum pitch is nowhere positive: no region-2 gain");
    }

    // 2. Rated values: Mode 1 (constant power), P_a_rated = rated electrical power / generator efficiency,
    // Omega_g_rated = N x rated rotor speed, M_g_rated = P_a_rated / Omega_g_rated.
    p.Mode = 1.0;
    p.P_a_rated = turbine::ratedShaftPower(d);
    p.Omega_g_rated = turbine::ratedGeneratorSpeed(d);
    p.M_g_rated = p.P_a_rated / p.Omega_g_rated;
    if (p.M_g_rated > d.limits.maxTorque) {
        tuning.warnings.push_back("the rated torque " + formatFixed(p.M_g_rated, 1) +
                                  " N m is above limits.max_torque (" + formatNumber(d.limits.maxTorque) +
                                  " N m): the turbine cannot reach rated power at "
                                  "rated speed");
    }

    // 3. Region 1.5: from the minimum generator speed (zero torque) to region_2_start times it, the line that meets
    // k w^2 there: a_1_5 = k w2^2 / (w2 - w1), b_1_5 = -a_1_5 w1.
    p.Omega_g_1To1_5 = N * d.operation.minRotorSpeed;
    p.Omega_g_1_5To2 = d.controller.region2Start * p.Omega_g_1To1_5;
    p.a_1_5 = p.k * p.Omega_g_1_5To2 * p.Omega_g_1_5To2 / (p.Omega_g_1_5To2 - p.Omega_g_1To1_5);
    p.b_1_5 = -p.a_1_5 * p.Omega_g_1To1_5;

    // 4. Region 2.5: the line through the region-3 torque P_a_rated / w3 at w3 = region_3_start x Omega_g_rated with
    // synchronous speed ws = w3 / (1 + slip): a_2_5 = (P_a_rated / w3) / (w3 - ws), b_2_5 = -a_2_5 ws. It starts where
    // it meets k w^2, at the lower root of k w^2 - a_2_5 w - b_2_5 = 0. When that point lies at or above w3 (or the
    // line never meets the curve), region 2 would run into the torque limit below rated speed and overshoot rated
    // power: region 2.5 is left empty and region 3 (constant power) begins where k w^3 reaches P_a_rated, so that the
    // torque stays continuous and the power never exceeds P_a_rated.
    const double w3 = d.controller.region3Start * p.Omega_g_rated;
    tuning.region3Speed = w3;
    tuning.synchronousSpeed = w3 / (1.0 + d.controller.region25Slip);
    p.a_2_5 = (p.P_a_rated / w3) / (w3 - tuning.synchronousSpeed);
    p.b_2_5 = -p.a_2_5 * tuning.synchronousSpeed;
    const double discriminant = p.a_2_5 * p.a_2_5 + 4.0 * p.k * p.b_2_5;
    const double lowerRoot = discriminant >= 0.0 ? (p.a_2_5 - std::sqrt(discriminant)) / (2.0 * p.k)
                                                 : std::numeric_limits<double>::infinity();
    if (lowerRoot < w3) {
        p.Omega_g_2To2_5 = lowerRoot;
        p.Omega_g_2_5To3 = w3;
    } else {
        tuning.region25Empty = true;
        const double constantPowerStart = std::cbrt(p.P_a_rated / p.k);
        p.Omega_g_2To2_5 = constantPowerStart;
        p.Omega_g_2_5To3 = constantPowerStart;
        tuning.warnings.push_back(
            "region 2.5 is empty: k w^2 meets the region-2.5 line only at or above " + formatFixed(w3, 3) +
            " rad/s (region_3_start x rated), so region 2 would overshoot rated power before rated speed; region 3 "
            "(constant power) begins instead at " +
            formatFixed(constantPowerStart, 3) + " rad/s (" +
            formatFixed(100.0 * constantPowerStart / p.Omega_g_rated, 1) +
            " % of rated speed), where k w^3 reaches P_a_rated, and from there to rated speed the power is held at "
            "P_a_rated with the blades at minimum pitch");
    }
    if (!(p.Omega_g_2To2_5 > p.Omega_g_1_5To2)) {
        if (tuning.region25Empty) {
            throw TuningError("rated power is reached on the region-2 curve at " + formatFixed(p.Omega_g_2_5To3, 3) +
                              " rad/s, not above the start of region 2 (" + formatFixed(p.Omega_g_1_5To2, 3) +
                              " rad/s): lower controller.region_2_start or operation.min_rotor_speed");
        }
        tuning.warnings.push_back("region 2 is empty: the region-2.5 line starts at " +
                                  formatFixed(p.Omega_g_2To2_5, 3) + " rad/s, not above the start of region 2 (" +
                                  formatFixed(p.Omega_g_1_5To2, 3) + " rad/s)");
    }
    if (p.P_a_rated / p.Omega_g_2_5To3 > d.limits.maxTorque) {
        tuning.warnings.push_back(
            "the torque at the start of region 3 (" + formatFixed(p.P_a_rated / p.Omega_g_2_5To3, 1) +
            " N m) is above limits.max_torque: the torque limit caps the power below rated speed");
    }

    // 5. Pitch PI by pole placement on a smooth plant. The rigid drivetrain, J = rotor + N^2 x generator inertia,
    // linearised on the generator speed at each wind speed above rated (rated rotor speed, the pitch for rated
    // aerodynamic power on the stable branch): dw/dt = A dw - B dtheta with B = N (-dT_aero/dtheta) / J and
    // A = (dT_aero/dOmega - (N^2 / eta_gb) dT_g/dw) / J under the file's torque law (constant power: T_g = P_a_rated
    // / w adds P_a_rated / (eta_gb Omega^2); constant torque nothing). Under the PI law the loop is
    // s^2 + (kp G B - A) s + kp G B / Ti = 0. A and B are replaced by their least-squares lines in wind speed, and
    // every point is designed on those: kp G(theta_i) = (2 zeta omega_n + A_fit(v_i)) / B_fit(v_i), and the law's one
    // Ti = (2 zeta omega_n + A_fit(v_1)) / omega_n^2 at the first point, near rated, where it matters most.
    const double omegaN = d.controller.pitchNaturalFrequency;
    const double zeta = d.controller.pitchDamping;
    tuning.inertia = turbine::drivetrainInertia(d);
    tuning.targetLoopGain = 2.0 * zeta * omegaN;
    const std::optional<double> ratedWind = turbine::ratedWindSpeed(turbine);
    if (!ratedWind) {
        const double best = turbine::aerodynamicPower(turbine, d.operation.cutOutWind, d.operation.ratedRotorSpeed,
                                                      d.limits.minPitch);
        throw TuningError("the rotor at rated speed and minimum pitch never takes the rated aerodynamic power (" +
                          formatFixed(turbine::ratedAerodynamicPower(d), 0) + " W) below cut-out: at " +
                          formatNumber(d.operation.cutOutWind) + " m/s the table gives " + formatFixed(best, 0) + " W");
    }
    tuning.ratedWindSpeed = *ratedWind;
    const double speed = d.operation.ratedRotorSpeed;
    const double power = turbine::ratedAerodynamicPower(d);
    const double generatorFeedback = p.Mode == 1.0 ? p.P_a_rated / (etaGearbox * speed * speed) : 0.0;
    for (const double wind : windSpeeds(d)) {
        if (!(wind > tuning.ratedWindSpeed)) {
            continue;
        }
        const std::optional<double> pitch = turbine::pitchForPower(turbine, wind, speed, power);
        if (!pitch) {
            tuning.warnings.push_back(
                "at " + formatNumber(wind) + " m/s no pitch up to " +
                degrees(std::min(d.limits.maxPitch, turbine.surface.pitches.back())) +
                " (the table's or the limit's end) holds rated power: this wind speed is left out of the pitch design");
            continue;
        }
        const turbine::AerodynamicPoint aero = turbine::aerodynamics(turbine, wind, speed, *pitch);
        if (!(aero.powerPerPitch < 0.0)) {
            tuning.warnings.push_back("at " + formatNumber(wind) + " m/s the power does not fall with pitch at " +
                                      degrees(*pitch) + ": this wind speed is left out of the pitch design");
            continue;
        }
        PitchDesignPoint point;
        point.windSpeed = wind;
        point.pitch = *pitch;
        point.sensitivity = aero.powerPerPitch;
        point.powerPerRotorSpeed = aero.powerPerRotorSpeed;
        // T_aero = P / Omega: dT/dtheta = S / Omega, dT/dOmega = (dP/dOmega) / Omega - P / Omega^2.
        point.plantGain = N * -aero.powerPerPitch / (tuning.inertia * speed);
        point.speedFeedback = (aero.powerPerRotorSpeed / speed - aero.power / (speed * speed) + generatorFeedback) /
                              tuning.inertia;
        point.localGain = (tuning.targetLoopGain + point.speedFeedback) / point.plantGain;
        tuning.designPoints.push_back(point);
    }
    if (tuning.designPoints.size() < 2) {
        throw TuningError("the pitch controller needs at least two operating points above rated (between " +
                          formatFixed(tuning.ratedWindSpeed, 2) + " and " + formatNumber(d.operation.cutOutWind) +
                          " m/s), found " + std::to_string(tuning.designPoints.size()));
    }
    std::vector<double> winds;
    std::vector<double> plantGains;
    std::vector<double> speedFeedbacks;
    for (const PitchDesignPoint& point : tuning.designPoints) {
        winds.push_back(point.windSpeed);
        plantGains.push_back(point.plantGain);
        speedFeedbacks.push_back(point.speedFeedback);
    }
    tuning.plantGainLine = leastSquaresLine(winds, plantGains);
    tuning.speedFeedbackLine = leastSquaresLine(winds, speedFeedbacks);
    for (PitchDesignPoint& point : tuning.designPoints) {
        point.fittedPlantGain = tuning.plantGainLine.at(point.windSpeed);
        point.fittedSpeedFeedback = tuning.speedFeedbackLine.at(point.windSpeed);
        if (!(point.fittedPlantGain > 0.0)) {
            throw TuningError("the least-squares line of the plant gain B = N (-dT/dtheta) / J over the wind speeds "
                              "above rated is not positive at " +
                              formatNumber(point.windSpeed) + " m/s (" + formatNumber(point.fittedPlantGain) +
                              " 1/s^2): no pitch gain there");
        }
        point.designedGain = (tuning.targetLoopGain + point.fittedSpeedFeedback) / point.fittedPlantGain;
        if (!(point.designedGain > 0.0)) {
            throw TuningError("at " + formatNumber(point.windSpeed) +
                              " m/s the least-squares line of the rotor's own "
                              "speed feedback A (" +
                              formatNumber(point.fittedSpeedFeedback) + " 1/s) damps more than 2 zeta omega_n (" +
                              formatNumber(tuning.targetLoopGain) +
                              " 1/s): the design gives no positive pitch gain there; raise "
                              "controller.pitch_natural_frequency or pitch_damping");
        }
    }
    p.Ti = (tuning.targetLoopGain + tuning.designPoints.front().fittedSpeedFeedback) / (omegaN * omegaN);

    // 6. The gain schedule: kp and theta_K by the least-squares fit in log gain of kp G(theta_i) to the designed
    // gains, with theta_K >= (theta_1 - 2 theta_min) / (2 - 1), so that below the first point, where a rigid model
    // tends to overstate the rotor's sensitivity, the law's gain at theta_min is at most twice its gain at theta_1.
    tuning.fit = fitPitchGain(tuning.designPoints, d.limits.minPitch);
    p.kp = tuning.fit.kp;
    p.theta_K = tuning.fit.theta_K;
    if (!(std::isfinite(p.kp) && p.kp > 0.0 && std::isfinite(p.theta_K) && p.theta_K > 0.0)) {
        throw TuningError("the gain fit gives no positive, finite kp and theta_K (kp " + formatNumber(p.kp) +
                          ", theta_K " + formatNumber(p.theta_K) + ")");
    }
    if (tuning.fit.atSearchEnd) {
        tuning.warnings.push_back("the best theta_K lies at the end of the searched interval [" +
                                  formatNumber(tuning.fit.searchLow) + ", " + formatNumber(tuning.fit.searchHigh) +
                                  "] rad (" + formatNumber(p.theta_K) +
                                  "): the law's schedule 1 / (1 + theta / "
                                  "theta_K) does not match how this rotor's sensitivity grows with pitch");
    }

    // 7. Limits, fine pitch and the speed filter: from the description; T63 = 1 / (2 pi f_c).
    p.theta_min = d.limits.minPitch;
    p.theta_max = d.limits.maxPitch;
    p.M_g_min = d.limits.minTorque;
    p.M_g_max = d.limits.maxTorque;
    p.theta_fine = d.controller.finePitch;
    p.Enable = 1.0;
    p.T63 = 1.0 / (2.0 * std::numbers::pi * d.controller.filterCornerFrequency);
    return tuning;
}

}  // namespace discon::tune
