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

double nearRatedMargin(const NearRatedMargin& margin, double windSpeed, double firstWind, double ratedWind)
{
    const double span = ratedWind + margin.riseWind - firstWind;
    if (!(span > 0.0)) {
        return windSpeed <= firstWind ? margin.first : 1.0;
    }
    return margin.first + (1.0 - margin.first) * std::clamp((windSpeed - firstWind) / span, 0.0, 1.0);
}

namespace {

double interpolated(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    if (x.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (!(at > x.front())) {
        return y.front();
    }
    if (!(at < x.back())) {
        return y.back();
    }
    const auto upper = std::upper_bound(x.begin(), x.end(), at);
    const std::size_t i = static_cast<std::size_t>(upper - x.begin());
    const double f = (at - x[i - 1]) / (x[i] - x[i - 1]);
    return y[i - 1] + f * (y[i] - y[i - 1]);
}

}  // namespace

double GainTable::kpAt(double pitch) const { return interpolated(theta, kp, pitch); }
double GainTable::TiAt(double pitch) const { return interpolated(theta, Ti, pitch); }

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

namespace {

// The region-1.5 loop where the optimal speed meets the minimum: the rotor, J dOmega = -c dOmega - K dOmega_f, on the
// filtered speed dOmega_f = dOmega / (T63 s + 1): J T63 s^2 + (J + c T63) s + (c + K) = 0.
void rampLoop(Region15& region, double inertia, double filterTime)
{
    const double c = region.aeroDamping;
    const double K = region.rampStiffness;
    region.filteredFrequency = std::sqrt((c + K) / (inertia * filterTime));
    region.filteredDamping = (inertia + c * filterTime) / (2.0 * std::sqrt(inertia * filterTime * (c + K)));
}

void setRegion15(ControllerParameters& p, double minimumSpeed, double width)
{
    p.Omega_g_1To1_5 = minimumSpeed;
    p.Omega_g_1_5To2 = (1.0 + width) * minimumSpeed;
    p.a_1_5 = p.k * p.Omega_g_1_5To2 * p.Omega_g_1_5To2 / (p.Omega_g_1_5To2 - p.Omega_g_1To1_5);
    p.b_1_5 = -p.a_1_5 * p.Omega_g_1To1_5;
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

namespace {

// Region 1.5: zero torque at the minimum generator speed w1, then the line up to k w2^2 at w2 = (1 + width) w1:
// a_1_5 = k w2^2 / (w2 - w1), b_1_5 = -a_1_5 w1. Where the optimal speed lies above w2 the rotor runs at it on
// k w^2; where it lies between w1 and w2 the line, below k w^2, lets the rotor run faster, by the most where the
// optimal speed is w1 itself. The width is the widest for which that steady speed stays within
// kRegion15SpeedError of the optimum: a narrower ramp is stiffer, and the rotor under it, seen through the law's
// speed filter, is less damped (zeta falls as the square root of the width). controller.region_2_start, when given,
// sets w2 / w1 instead.
void sizeRegion15(const turbine::Turbine& turbine, Tuning& tuning)
{
    const turbine::TurbineDescription& d = turbine.description;
    ControllerParameters& p = tuning.parameters;
    Region15& region = tuning.region15;
    const double N = d.drivetrain.gearboxRatio;
    const double minimum = N * d.operation.minRotorSpeed;
    region.bindingWind = d.operation.minRotorSpeed * d.rotor.radius / tuning.optimum.tipSpeedRatio;
    auto speedError = [&](double width) {
        setRegion15(p, minimum, width);
        const turbine::SteadyPoint point = turbine::steadyPoint(turbine, steadyControlOf(p), region.bindingWind);
        return point.generatorSpeed / minimum - 1.0;
    };
    if (d.controller.region2Start) {
        region.fromRegion2Start = true;
        region.width = *d.controller.region2Start - 1.0;
    } else {
        double low = 1e-5;
        double high = 0.5;
        for (int i = 0; i < 60; ++i) {
            const double middle = std::sqrt(low * high);
            (speedError(middle) > kRegion15SpeedError ? high : low) = middle;
        }
        region.width = low;
        if (!(speedError(2e-5) <= kRegion15SpeedError) || speedError(0.5) <= kRegion15SpeedError) {
            tuning.warnings.push_back(
                "region 1.5 could not be sized on the steady model at " + formatFixed(region.bindingWind, 2) +
                " m/s, where the optimal speed is the "
                "minimum: its width is held at " +
                formatFixed(100.0 * region.width, 3) + " % of the minimum speed; give controller.region_2_start");
        }
    }
    region.worstSpeedError = speedError(region.width);
    const double speed = (1.0 + region.worstSpeedError) * d.operation.minRotorSpeed;
    const turbine::AerodynamicPoint aero = turbine::aerodynamics(turbine, region.bindingWind, speed, d.limits.minPitch);
    region.aeroDamping = -(aero.powerPerRotorSpeed / speed - aero.power / (speed * speed));
    region.rampStiffness = N * N * p.a_1_5 / d.drivetrain.gearboxEfficiency;
    rampLoop(region, tuning.inertia, p.T63);
}

}  // namespace

Tuning tuneTurbine(const turbine::Turbine& turbine, const TuneOptions& options)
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

    // 2. Rated values: Mode 1 (constant power) or 0 (constant torque) from controller.region_3_torque,
    // P_a_rated = rated electrical power / generator efficiency, Omega_g_rated = N x rated rotor speed,
    // M_g_rated = P_a_rated / Omega_g_rated.
    const bool constantPower = d.controller.region3Torque == turbine::Region3Torque::constantPower;
    p.Mode = constantPower ? 1.0 : 0.0;
    p.P_a_rated = turbine::ratedShaftPower(d);
    p.Omega_g_rated = turbine::ratedGeneratorSpeed(d);
    p.M_g_rated = p.P_a_rated / p.Omega_g_rated;
    if (p.M_g_rated > d.limits.maxTorque) {
        tuning.warnings.push_back("the rated torque " + formatFixed(p.M_g_rated, 1) +
                                  " N m is above limits.max_torque (" + formatNumber(d.limits.maxTorque) +
                                  " N m): the turbine cannot reach rated power at "
                                  "rated speed");
    }

    // 3. Region 2.5: the line through the region-3 torque (P_a_rated / w3, or M_g_rated with constant torque) at w3 =
    // region_3_start x Omega_g_rated with synchronous speed ws = w3 / (1 + slip): a_2_5 = (P_a_rated / w3) / (w3 - ws),
    // b_2_5 = -a_2_5 ws. It starts where it meets k w^2, at the lower root of k w^2 - a_2_5 w - b_2_5 = 0. When that
    // point lies at or above w3 (or the line never meets the curve), region 2 would run into the torque limit below
    // rated speed and overshoot rated power: region 2.5 is left empty and region 3 (constant power) begins where k w^3
    // reaches P_a_rated, so that the torque stays continuous and the power never exceeds P_a_rated.
    const double w3 = d.controller.region3Start * p.Omega_g_rated;
    tuning.region3Speed = w3;
    tuning.synchronousSpeed = w3 / (1.0 + d.controller.region25Slip);
    p.a_2_5 = (constantPower ? p.P_a_rated / w3 : p.M_g_rated) / (w3 - tuning.synchronousSpeed);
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
    // Region 1.5 is sized on the steady states the law gives, within the description's limits.
    p.theta_min = d.limits.minPitch;
    p.theta_max = d.limits.maxPitch;
    p.M_g_min = d.limits.minTorque;
    p.M_g_max = d.limits.maxTorque;
    p.T63 = 1.0 / (2.0 * std::numbers::pi * d.controller.filterCornerFrequency);
    tuning.inertia = turbine::drivetrainInertia(d);
    sizeRegion15(turbine, tuning);
    if (!(p.Omega_g_2To2_5 > p.Omega_g_1_5To2)) {
        if (tuning.region25Empty) {
            throw TuningError("rated power is reached on the region-2 curve at " + formatFixed(p.Omega_g_2_5To3, 3) +
                              " rad/s, not above the start of region 2 (" + formatFixed(p.Omega_g_1_5To2, 3) +
                              " rad/s): lower operation.min_rotor_speed (or controller.region_2_start)");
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
    const double constantPowerFeedback = p.P_a_rated / (etaGearbox * speed * speed);
    const double generatorFeedback = p.Mode == 1.0 ? constantPowerFeedback : 0.0;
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
        if (tuning.designPoints.empty()) {
            // The generator's own feedback is P_a_rated / (eta_gb Omega^2) / J under constant power, none under
            // constant torque.
            TorqueModeCost& cost = tuning.torqueModes;
            cost.constantPowerFeedback = point.speedFeedback +
                                         (constantPowerFeedback - generatorFeedback) / tuning.inertia;
            cost.constantTorqueFeedback = point.speedFeedback - generatorFeedback / tuning.inertia;
            cost.constantPowerGain = (tuning.targetLoopGain + cost.constantPowerFeedback) / point.plantGain;
            cost.constantTorqueGain = (tuning.targetLoopGain + cost.constantTorqueFeedback) / point.plantGain;
        }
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
        point.fitGain = (tuning.targetLoopGain + point.fittedSpeedFeedback) / point.fittedPlantGain;
        point.designedIntegralTime = (tuning.targetLoopGain + point.fittedSpeedFeedback) / (omegaN * omegaN);
        point.margin = options.schedule == Schedule::table
                           ? nearRatedMargin(options.margin, point.windSpeed, tuning.designPoints.front().windSpeed,
                                             tuning.ratedWindSpeed)
                           : 1.0;
        point.designedGain = point.margin * point.fitGain;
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

    // 6. The gain schedule. The table: a breakpoint at each design point's pitch (at most kMaxScheduleBreakpoints,
    // spread over them), with the design's kp = c (2 zeta omega_n + A_fit) / B_fit and integral gain
    // c omega_n^2 / B_fit, so Ti = (2 zeta omega_n + A_fit) / omega_n^2; the law holds the end values beyond the
    // ends. c, the near-rated margin, takes the gain below the rigid model's design just above rated, where a
    // flexible rotor has less margin than the model says.
    tuning.schedule = options.schedule;
    tuning.margin = options.margin;
    if (options.schedule == Schedule::table) {
        const std::size_t n = tuning.designPoints.size();
        const std::size_t count = std::min(n, kMaxScheduleBreakpoints);
        for (std::size_t j = 0; j < count; ++j) {
            const PitchDesignPoint& point =
                tuning.designPoints[count == n ? j : (j * (n - 1) + (count - 1) / 2) / (count - 1)];
            if (!tuning.table.theta.empty() && !(point.pitch > tuning.table.theta.back())) {
                throw TuningError("the pitch that holds rated power does not rise with the wind speed at " +
                                  formatNumber(point.windSpeed) + " m/s (" + degrees(point.pitch) +
                                  "): no gain-schedule table over pitch; use --schedule theta_K");
            }
            tuning.table.theta.push_back(point.pitch);
            tuning.table.kp.push_back(point.designedGain);
            tuning.table.Ti.push_back(point.designedIntegralTime);
        }
    }

    // The fallback for hosts without the table, and the whole schedule with --schedule theta_K: kp and theta_K by
    // the least-squares fit in log gain of kp G(theta_i) to the designed
    // gains, with theta_K >= (theta_1 - 2 theta_min) / (2 - 1), so that below the first point, where a rigid model
    // tends to overstate the rotor's sensitivity, the law's gain at theta_min is at most twice its gain at theta_1.
    std::vector<PitchDesignPoint> fitted = tuning.designPoints;
    for (PitchDesignPoint& point : fitted) {
        point.designedGain = point.fitGain;
    }
    tuning.fit = fitPitchGain(fitted, d.limits.minPitch);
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

    // 7. Limits, fine pitch and the speed filter: from the description; T63 = 1 / (2 pi f_c). The demands' rates are
    // the actuators': limits.max_torque_rate and limits.max_pitch_rate.
    p.theta_fine = d.controller.finePitch;
    p.Enable = 1.0;
    tuning.M_g_rate_max = d.limits.maxTorqueRate;
    tuning.theta_rate_max = d.limits.maxPitchRate;
    return tuning;
}

}  // namespace discon::tune
