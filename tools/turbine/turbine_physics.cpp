/*
 * Turns wind speed, rotor speed and pitch into rotor power and torque by scaling the interpolated
 * power-coefficient surface, and solves the inverse questions on top of that. A point evaluation
 * forms the tip-speed ratio, reads the surface there and multiplies by the wind's power through
 * the disc. The searches for the best tip-speed ratio, for the pitch that gives a power and for
 * the rated wind first scan sample points to bracket the answer, then narrow that bracket. The
 * functions only read the turbine they are given and keep no state, so they can be called in any
 * order.
 */
#include "turbine_physics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace discon::turbine {

namespace {

double halfDensityTimesArea(const TurbineDescription& turbine)
{
    return 0.5 * turbine.airDensity * std::numbers::pi * turbine.rotor.radius * turbine.rotor.radius;
}

// Sample points along an axis: every node and this many equal steps inside each cell, within [low, high].
constexpr int kStepsPerCell = 4;

// The result starts with low, even when that is no node, so it is never empty and callers may use
// front() unchecked. Interior points lie strictly between the limits, which keeps a limit that
// falls on a node from appearing twice. For axis {0, 2, 4}, low 0.5 and high 3 it gives 0.5, 1,
// 1.5, 2, 2.5, 3. If high is not above low, it gives low alone.
std::vector<double> samplePoints(const std::vector<double>& axis, double low, double high)
{
    std::vector<double> points{low};
    for (std::size_t i = 0; i + 1 < axis.size(); ++i) {
        for (int step = 0; step < kStepsPerCell; ++step) {
            const double point = axis[i] + (axis[i + 1] - axis[i]) * step / kStepsPerCell;
            if (point > low && point < high) {
                points.push_back(point);
            }
        }
    }
    if (high > low) {
        points.push_back(high);
    }
    return points;
}

}  // namespace

double drivetrainInertia(const TurbineDescription& turbine)
{
    const double ratio = turbine.drivetrain.gearboxRatio;
    // The ratio enters squared because the generator's kinetic energy grows with the square of its
    // speed: at ratio 100, a generator of 500 kg m^2 adds 5e6 kg m^2 on the rotor side.
    return turbine.rotor.inertia + ratio * ratio * turbine.drivetrain.generatorInertia;
}

double ratedGeneratorSpeed(const TurbineDescription& turbine)
{
    return turbine.drivetrain.gearboxRatio * turbine.operation.ratedRotorSpeed;
}

double ratedShaftPower(const TurbineDescription& turbine)
{
    return turbine.operation.ratedPower / turbine.drivetrain.generatorEfficiency;
}

double ratedAerodynamicPower(const TurbineDescription& turbine)
{
    // For example, 4.5 MW electrical at generator efficiency 0.9 needs 5 MW at the shaft, and a
    // gearbox efficiency of 0.8 raises that to 6.25 MW from the rotor.
    return ratedShaftPower(turbine) / turbine.drivetrain.gearboxEfficiency;
}

double tipSpeedRatio(const Turbine& turbine, double windSpeed, double rotorSpeed)
{
    return windSpeed > 0.0 ? rotorSpeed * turbine.description.rotor.radius / windSpeed : 0.0;
}

namespace {

// 1/2 rho pi R^2 V^3: the power of the wind through the rotor's disc.
double windPowerThroughRotor(const Turbine& turbine, double windSpeed)
{
    return halfDensityTimesArea(turbine.description) * windSpeed * windSpeed * windSpeed;
}

// T = P / Omega = 1/2 rho pi R^3 V^2 Cp / lambda, with Cp / lambda held at the table's lowest tip-speed ratio below
// it; cp is the surface's value at lambda.
double heldTorque(const Turbine& turbine, double windSpeed, double windPower, double lambda, double pitch, double cp)
{
    // Since lambda = Omega R / V, the product below equals P / Omega without ever dividing by
    // Omega. With a lowest table ratio of 2 and Cp 0.02 there, the factor Cp / lambda stays 0.01
    // for lambda 1 or 0, so the torque no longer depends on rotor speed. The wind speed must be
    // positive, which the callers check first.
    const double lowest = turbine.surface.tipSpeedRatios.front();
    const double heldRatio = std::max(lambda, lowest);
    const double heldCp = lambda < lowest ? powerCoefficient(turbine.surface, lowest, pitch) : cp;
    return windPower * turbine.description.rotor.radius / windSpeed * heldCp / heldRatio;
}

}  // namespace

AerodynamicPoint aerodynamics(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch)
{
    AerodynamicPoint point;
    // Written as a negated test so that a NaN wind speed also returns the zero point; insideTable
    // keeps its default of true there.
    if (!(windSpeed > 0.0)) {
        return point;
    }
    const double radius = turbine.description.rotor.radius;
    const double lambda = tipSpeedRatio(turbine, windSpeed, rotorSpeed);
    const SurfaceSample cp = sampleSurface(turbine.surface, lambda, pitch);
    const double windPower = windPowerThroughRotor(turbine, windSpeed);
    point.tipSpeedRatio = lambda;
    point.powerCoefficient = cp.value;
    point.power = windPower * cp.value;
    point.powerPerPitch = windPower * cp.dPitch;
    // Chain rule: dCp/dOmega is dCp/dlambda times dlambda/dOmega, and the latter is R / V.
    point.powerPerRotorSpeed = windPower * cp.dTipSpeedRatio * radius / windSpeed;
    point.insideTable = cp.inside;
    // Below the table's lowest tip-speed ratio, power uses the held Cp but torque the held Cp /
    // lambda, so torque times rotor speed is then less than point.power.
    point.torque = heldTorque(turbine, windSpeed, windPower, lambda, pitch, cp.value);
    return point;
}

// The power and the torque alone need only the surface's value: the simulator asks for the torque four times a step.
double aerodynamicPower(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch)
{
    if (!(windSpeed > 0.0)) {
        return 0.0;
    }
    const double lambda = tipSpeedRatio(turbine, windSpeed, rotorSpeed);
    return windPowerThroughRotor(turbine, windSpeed) * powerCoefficient(turbine.surface, lambda, pitch);
}

double aerodynamicTorque(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch)
{
    if (!(windSpeed > 0.0)) {
        return 0.0;
    }
    const double lambda = tipSpeedRatio(turbine, windSpeed, rotorSpeed);
    return heldTorque(turbine, windSpeed, windPowerThroughRotor(turbine, windSpeed), lambda, pitch,
                      powerCoefficient(turbine.surface, lambda, pitch));
}

double pitchSensitivity(const Turbine& turbine, double windSpeed, double rotorSpeed, double pitch)
{
    return aerodynamics(turbine, windSpeed, rotorSpeed, pitch).powerPerPitch;
}

PowerOptimum regionTwoOptimum(const Turbine& turbine)
{
    const std::vector<double>& ratios = turbine.surface.tipSpeedRatios;
    const double pitch = turbine.description.limits.minPitch;
    const std::vector<double> points = samplePoints(ratios, ratios.front(), ratios.back());
    std::size_t best = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (powerCoefficient(turbine.surface, points[i], pitch) >
            powerCoefficient(turbine.surface, points[best], pitch)) {
            best = i;
        }
    }
    // The interpolant is smooth: refine by golden-section search between the neighbouring sample points.
    double a = points[best == 0 ? 0 : best - 1];
    // The bracket spans both neighbours of the best sample, or just the one inner neighbour when
    // the best sample is the first or last.
    double b = points[std::min(best + 1, points.size() - 1)];
    // Each pass keeps about 0.618 of the bracket, so one 0.5 wide passes below 1e-12 after some 56
    // passes; 200 is only a backstop.
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 200 && b - a > 1e-12; ++i) {
        const double c = b - golden * (b - a);
        const double d = a + golden * (b - a);
        if (powerCoefficient(turbine.surface, c, pitch) > powerCoefficient(turbine.surface, d, pitch)) {
            b = d;
        } else {
            a = c;
        }
    }
    PowerOptimum optimum;
    optimum.tipSpeedRatio = 0.5 * (a + b);
    optimum.powerCoefficient = powerCoefficient(turbine.surface, optimum.tipSpeedRatio, pitch);
    // The search closes in on an edge without landing on it, since the midpoint is returned, so an
    // exact comparison would miss a peak at the edge. For ratios from 2 to 15 the tolerance is
    // 1.3e-5.
    const double edgeTolerance = 1e-6 * (ratios.back() - ratios.front());
    optimum.atTableEdge = optimum.tipSpeedRatio <= ratios.front() + edgeTolerance ||
                          optimum.tipSpeedRatio >= ratios.back() - edgeTolerance;
    return optimum;
}

std::optional<double> pitchForPower(const Turbine& turbine, double windSpeed, double rotorSpeed, double power)
{
    const LimitsDescription& limits = turbine.description.limits;
    const double low = std::max(limits.minPitch, turbine.surface.pitches.front());
    const double high = std::min(limits.maxPitch, turbine.surface.pitches.back());
    const std::vector<double> points = samplePoints(turbine.surface.pitches, low, high);
    auto excess = [&](double pitch) { return aerodynamicPower(turbine, windSpeed, rotorSpeed, pitch) - power; };
    // The first step over which the power falls from at least the target to below it.
    double previous = excess(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double current = excess(points[i]);
        // Only a downward crossing counts. With excesses -1, 2, 1, -3 the rise from -1 to 2 is
        // passed over and the last pair becomes the bracket.
        if (previous >= 0.0 && current < 0.0) {
            double a = points[i - 1];
            double b = points[i];
            for (int step = 0; step < 200 && b - a > 1e-13; ++step) {
                const double middle = 0.5 * (a + b);
                // Bisection keeps the excess at a non-negative and at b negative, so the falling
                // crossing stays between them.
                if (excess(middle) >= 0.0) {
                    a = middle;
                } else {
                    b = middle;
                }
            }
            return 0.5 * (a + b);
        }
        previous = current;
    }
    return std::nullopt;
}

std::optional<double> ratedWindSpeed(const Turbine& turbine)
{
    const TurbineDescription& description = turbine.description;
    const double speed = description.operation.ratedRotorSpeed;
    const double pitch = description.limits.minPitch;
    const double target = ratedAerodynamicPower(description);
    auto excess = [&](double wind) { return aerodynamicPower(turbine, wind, speed, pitch) - target; };
    const double first = description.operation.cutInWind;
    const double last = description.operation.cutOutWind;
    constexpr double kStep = 0.05;
    if (excess(first) >= 0.0) {
        return first;
    }
    // Rounding up covers a last partial step, which the min below trims to cut-out: from 3 to
    // 25.02 m/s there are 441 steps, the last from 25 to 25.02.
    const auto steps = static_cast<int>(std::ceil((last - first) / kStep));
    for (int i = 0; i < steps; ++i) {
        const double low = first + kStep * i;
        const double high = std::min(first + kStep * (i + 1), last);
        if (excess(high) >= 0.0) {
            double a = low;
            double b = high;
            for (int step = 0; step < 200 && b - a > 1e-12; ++step) {
                const double middle = 0.5 * (a + b);
                if (excess(middle) >= 0.0) {
                    b = middle;
                } else {
                    a = middle;
                }
            }
            // b is the end where the excess was found non-negative, so the returned wind yields at
            // least the target power.
            return b;
        }
    }
    return std::nullopt;
}

}  // namespace discon::turbine
