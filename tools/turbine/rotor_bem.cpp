#include "rotor_bem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace discon::turbine {

namespace {

constexpr double kPi = std::numbers::pi;
// The brackets stop this far short of phi = 0 and phi = pi, where the residual is singular.
constexpr double kBracketEnd = 1e-6;
// Brent's method stops when the root is known to this width in phi (rad).
constexpr double kAngleTolerance = 1e-10;
// Far more than the method needs at that width; it ends the search however the residual behaves.
constexpr int kMaxIterations = 100;

struct LiftDrag {
    double lift = 0.0;
    double drag = 0.0;
};

// Linear in the angle of attack, held at the table's ends.
LiftDrag polarAt(const AirfoilPolar& polar, double alpha)
{
    const std::vector<double>& angles = polar.angleOfAttack;
    if (alpha <= angles.front()) {
        return {polar.lift.front(), polar.drag.front()};
    }
    if (alpha >= angles.back()) {
        return {polar.lift.back(), polar.drag.back()};
    }
    const auto j = static_cast<std::size_t>(std::upper_bound(angles.begin(), angles.end(), alpha) - angles.begin());
    const double t = (alpha - angles[j - 1]) / (angles[j] - angles[j - 1]);
    return {polar.lift[j - 1] + t * (polar.lift[j] - polar.lift[j - 1]),
            polar.drag[j - 1] + t * (polar.drag[j] - polar.drag[j - 1])};
}

// The polar a node reads: one of the airfoil's, or two blended in log(Re).
struct NodePolar {
    const AirfoilPolar* lower = nullptr;
    const AirfoilPolar* upper = nullptr;
    double weight = 0.0;  // of the upper one
};

NodePolar nodePolar(const Airfoil& airfoil, PolarSelection selection, double reynolds)
{
    const std::vector<AirfoilPolar>& polars = airfoil.polars;
    if (selection == PolarSelection::First || polars.size() == 1 || reynolds <= polars.front().reynolds) {
        return {&polars.front(), &polars.front(), 0.0};
    }
    if (reynolds >= polars.back().reynolds) {
        return {&polars.back(), &polars.back(), 0.0};
    }
    std::size_t j = 1;
    while (polars[j].reynolds <= reynolds) {
        ++j;
    }
    const double lower = std::log(polars[j - 1].reynolds);
    const double weight = (std::log(reynolds) - lower) / (std::log(polars[j].reynolds) - lower);
    return {&polars[j - 1], &polars[j], weight};
}

LiftDrag coefficientsAt(const NodePolar& polar, double alpha)
{
    const LiftDrag lower = polarAt(*polar.lower, alpha);
    if (polar.weight == 0.0) {
        return lower;
    }
    const LiftDrag upper = polarAt(*polar.upper, alpha);
    return {lower.lift + polar.weight * (upper.lift - lower.lift),
            lower.drag + polar.weight * (upper.drag - lower.drag)};
}

// What one node sees at one operating point.
struct NodeInflow {
    double axialSpeed = 0.0;       // Vx: the wind normal to the coned rotor plane
    double tangentialSpeed = 0.0;  // Vy = Omega r
    double speedRatio = 0.0;       // lambda_r = Vy / Vx
    double solidity = 0.0;         // B c / (2 pi r)
    double theta = 0.0;            // twist plus pitch
    double tipLoss = -1.0;         // B (R - r) / (2 r); negative without tip loss
    double hubLoss = -1.0;         // B (r - Rhub) / (2 Rhub); negative without hub loss
    double chord = 0.0;
    double reynolds = 0.0;
    NodePolar polar;
    const BemOptions* options = nullptr;
};

double prandtlFactor(double lossConstant, double sinPhi)
{
    if (lossConstant < 0.0) {
        return 1.0;
    }
    return 2.0 / kPi * std::acos(std::exp(-lossConstant / sinPhi));
}

// The induction that Glauert's empirical relation, as Buhl fits it with the loss factor, gives above a = 0.4: the
// root of 4 F k (1 - a)^2 = 8/9 + (4 F - 40/9) a + (50/9 - 4 F) a^2, the thrust of the blade element equal to the fit.
double highInduction(double k, double lossFactor)
{
    const double f = lossFactor;
    const double g1 = 2.0 * f * k - (10.0 / 9.0 - f);
    const double g2 = 2.0 * f * k - f * (4.0 / 3.0 - f);
    const double g3 = 2.0 * f * k - (25.0 / 9.0 - 2.0 * f);
    if (std::abs(g3) < 1e-6) {
        return 1.0 - 1.0 / (2.0 * std::sqrt(g2));
    }
    return (g1 - std::sqrt(g2)) / g3;
}

struct NodeState {
    double residual = 0.0;
    double axialInduction = 0.0;
    double tangentialInduction = 0.0;
    double lossFactor = 1.0;
    LiftDrag coefficients;
};

// The one-equation residual in the inflow angle: zero where the blade element's and the momentum balance's
// inductions agree. k sin(phi) and k' cos(phi) are formed without dividing by the vanishing factor, so the residual is
// regular everywhere but at phi = 0 and phi = pi.
NodeState evaluate(const NodeInflow& node, double phi)
{
    const BemOptions& options = *node.options;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    NodeState state;
    state.coefficients = coefficientsAt(node.polar, std::remainder(phi - node.theta, 2.0 * kPi));
    const double lift = state.coefficients.lift;
    const double drag = state.coefficients.drag;
    const double cn = lift * c + (options.axialDrag ? drag * s : 0.0);
    const double ct = lift * s - (options.tangentialDrag ? drag * c : 0.0);
    const double absSin = std::abs(s);
    state.lossFactor = prandtlFactor(node.tipLoss, absSin) * prandtlFactor(node.hubLoss, absSin);
    const double q = node.solidity / (4.0 * state.lossFactor * s);
    const double k = q * cn / s;
    const double swirl = options.tangentialInduction ? q * ct : 0.0;  // k' cos(phi)
    const double kPrime = options.tangentialInduction ? swirl / c : 0.0;
    const double tangential = (c - swirl) / node.speedRatio;  // cos(phi) (1 - k') / lambda_r
    if (phi > 0.0) {
        if (k <= 2.0 / 3.0) {
            state.axialInduction = k / (1.0 + k);
            state.residual = s + q * cn - tangential;
        } else {
            state.axialInduction = highInduction(k, state.lossFactor);
            state.residual = s / (1.0 - state.axialInduction) - tangential;
        }
    } else {
        // The propeller brake: the momentum balance with 1 - a = 1 / (1 - k).
        state.axialInduction = k / (k - 1.0);
        state.residual = s - q * cn - tangential;
    }
    state.tangentialInduction = kPrime / (1.0 - kPrime);
    return state;
}

// Brent's method on [a, b], where f(a) and f(b) differ in sign.
template <class Function>
double brentRoot(const Function& f, double a, double b, double fa, double fb)
{
    double c = a;
    double fc = fa;
    double d = b - a;
    double e = d;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tolerance = 2.0 * std::numeric_limits<double>::epsilon() * std::abs(b) + 0.5 * kAngleTolerance;
        const double m = 0.5 * (c - b);
        if (std::abs(m) <= tolerance || fb == 0.0) {
            return b;
        }
        if (std::abs(e) < tolerance || std::abs(fa) <= std::abs(fb)) {
            d = m;
            e = m;
        } else {
            const double s = fb / fa;
            double p = 0.0;
            double q = 0.0;
            if (a == c) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                const double qa = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * m * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) {
                q = -q;
            } else {
                p = -p;
            }
            if (2.0 * p < std::min(3.0 * m * q - std::abs(tolerance * q), std::abs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = m;
            }
        }
        a = b;
        fa = fb;
        b += std::abs(d) > tolerance ? d : (m > 0.0 ? tolerance : -tolerance);
        fb = f(b);
    }
    return b;
}

bool signsDiffer(double fa, double fb) { return (fa <= 0.0 && fb >= 0.0) || (fa >= 0.0 && fb <= 0.0); }

// The guaranteed-convergence search: the windmill and momentum region first, then the propeller brake, then
// inflow from behind the rotor plane.
BemNodeSolution solveNode(const NodeInflow& node, double airDensity)
{
    BemNodeSolution solution;
    solution.reynolds = node.reynolds;
    const auto residual = [&node](double phi) { return evaluate(node, phi).residual; };
    const double brackets[3][2] = {
        {kBracketEnd, kPi / 2.0}, {-kPi / 4.0, -kBracketEnd}, {kPi / 2.0, kPi - kBracketEnd}};
    double phi = 0.0;
    bool found = false;
    for (const auto& bracket : brackets) {
        const double fa = residual(bracket[0]);
        const double fb = residual(bracket[1]);
        if (signsDiffer(fa, fb)) {
            phi = fa == 0.0 ? bracket[0] : brentRoot(residual, bracket[0], bracket[1], fa, fb);
            found = true;
            break;
        }
    }
    NodeState state;
    if (found) {
        state = evaluate(node, phi);
        const double w2 = std::pow(node.axialSpeed * (1.0 - state.axialInduction), 2) +
                          std::pow(node.tangentialSpeed * (1.0 + state.tangentialInduction), 2);
        found = std::isfinite(w2);
    }
    if (!found) {
        phi = std::atan2(node.axialSpeed, node.tangentialSpeed);
        state = evaluate(node, phi);
        state.axialInduction = 0.0;
        state.tangentialInduction = 0.0;
    }
    const double vx = node.axialSpeed * (1.0 - state.axialInduction);
    const double vy = node.tangentialSpeed * (1.0 + state.tangentialInduction);
    const double pressure = 0.5 * airDensity * (vx * vx + vy * vy) * node.chord;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double lift = state.coefficients.lift;
    const double drag = state.coefficients.drag;
    solution.inflowAngle = phi;
    solution.axialInduction = state.axialInduction;
    solution.tangentialInduction = state.tangentialInduction;
    solution.lossFactor = state.lossFactor;
    solution.lift = lift;
    solution.drag = drag;
    solution.normalForce = pressure * (lift * c + drag * s);
    solution.tangentialForce = pressure * (lift * s - drag * c);
    solution.hasRoot = found;
    return solution;
}

double nodeRadius(const BemRotor& rotor, const BladeNode& node)
{
    return (rotor.hubRadius + node.span) * std::cos(rotor.precone);
}

double rotorRadius(const BemRotor& rotor) { return rotor.tipRadius * std::cos(rotor.precone); }

void checkNode(const BemRotor& rotor, std::size_t index)
{
    const BladeNode& node = rotor.nodes.at(index);
    if (node.airfoil >= rotor.airfoils.size() || rotor.airfoils[node.airfoil].polars.empty()) {
        throw std::invalid_argument("blade node " + std::to_string(index + 1) + " names airfoil " +
                                    std::to_string(node.airfoil + 1) + ", which has no polar");
    }
    for (const AirfoilPolar& polar : rotor.airfoils[node.airfoil].polars) {
        if (polar.angleOfAttack.empty() || polar.lift.size() != polar.angleOfAttack.size() ||
            polar.drag.size() != polar.angleOfAttack.size()) {
            throw std::invalid_argument("airfoil " + rotor.airfoils[node.airfoil].name +
                                        ": a polar's angle, lift and drag columns differ in length or are empty");
        }
    }
}

BemNodeSolution nodeAt(const BemRotor& rotor, std::size_t index, double tipSpeedRatio, double pitch, double windSpeed)
{
    checkNode(rotor, index);
    const BladeNode& blade = rotor.nodes[index];
    const double r = nodeRadius(rotor, blade);
    const double tip = rotorRadius(rotor);
    const double hub = rotor.hubRadius * std::cos(rotor.precone);
    const double bladeCount = rotor.bladeCount;
    const BemOptions& options = rotor.options;
    NodeInflow node;
    node.axialSpeed = windSpeed * std::cos(rotor.precone);
    node.tangentialSpeed = tipSpeedRatio * windSpeed / tip * r;
    node.chord = blade.chord;
    // On the relative speed without induction: the polar must be known before the inflow angle is, for the residual
    // to be one equation in that angle.
    node.reynolds = std::hypot(node.axialSpeed, node.tangentialSpeed) * blade.chord / rotor.kinematicViscosity;
    BemNodeSolution unloaded;
    unloaded.reynolds = node.reynolds;
    // Where the loss factor vanishes the circulation does, and with it the load.
    const bool onTip = options.tipLoss && r >= tip;
    const bool onHub = options.hubLoss && hub > 0.0 && r <= hub;
    if (r <= 0.0 || onTip || onHub) {
        unloaded.lossFactor = r <= 0.0 ? 1.0 : 0.0;
        return unloaded;
    }
    node.speedRatio = node.tangentialSpeed / node.axialSpeed;
    node.solidity = bladeCount * blade.chord / (2.0 * kPi * r);
    node.theta = blade.twist + pitch;
    node.tipLoss = options.tipLoss ? bladeCount * (tip - r) / (2.0 * r) : -1.0;
    node.hubLoss = options.hubLoss && hub > 0.0 ? bladeCount * (r - hub) / (2.0 * hub) : -1.0;
    node.polar = nodePolar(rotor.airfoils[blade.airfoil], options.polars, node.reynolds);
    node.options = &options;
    return solveNode(node, rotor.airDensity);
}

}  // namespace

BemNodeSolution solveBemNode(const BemRotor& rotor, std::size_t node, double tipSpeedRatio, double pitch,
                             double windSpeed)
{
    return nodeAt(rotor, node, tipSpeedRatio, pitch, windSpeed);
}

BemPointResult solveBemPoint(const BemRotor& rotor, double tipSpeedRatio, double pitch, double windSpeed)
{
    BemPointResult result;
    const double radius = rotorRadius(rotor);
    const double coneCos = std::cos(rotor.precone);
    double thrust = 0.0;
    double torque = 0.0;
    double previousThrust = 0.0;
    double previousTorque = 0.0;
    for (std::size_t i = 0; i < rotor.nodes.size(); ++i) {
        const BemNodeSolution node = nodeAt(rotor, i, tipSpeedRatio, pitch, windSpeed);
        if (!node.hasRoot) {
            result.nodesWithoutRoot.push_back(i);
        }
        // Per unit span, over all blades: the thrust along the shaft and the torque about it.
        const double nodeThrust = rotor.bladeCount * node.normalForce * coneCos;
        const double nodeTorque = rotor.bladeCount * node.tangentialForce * nodeRadius(rotor, rotor.nodes[i]);
        if (i > 0) {
            const double step = rotor.nodes[i].span - rotor.nodes[i - 1].span;
            thrust += 0.5 * (previousThrust + nodeThrust) * step;
            torque += 0.5 * (previousTorque + nodeTorque) * step;
        }
        previousThrust = nodeThrust;
        previousTorque = nodeTorque;
    }
    const double speed = tipSpeedRatio * windSpeed / radius;
    const double dynamicForce = 0.5 * rotor.airDensity * kPi * radius * radius * windSpeed * windSpeed;
    result.coefficients.power = torque * speed / (dynamicForce * windSpeed);
    result.coefficients.thrust = thrust / dynamicForce;
    result.coefficients.torque = torque / (dynamicForce * radius);
    return result;
}

BemSurface computeBemSurface(const BemRotor& rotor, const BemGrid& grid)
{
    BemSurface surface;
    PerformanceTable& table = surface.table;
    table.tipSpeedRatios = grid.tipSpeedRatios;
    table.pitchDegrees = grid.pitchDegrees;
    const std::size_t size = grid.tipSpeedRatios.size() * grid.pitchDegrees.size();
    table.powerCoefficients.reserve(size);
    table.thrustCoefficients.reserve(size);
    table.torqueCoefficients.reserve(size);
    for (const double lambda : grid.tipSpeedRatios) {
        for (const double degrees : grid.pitchDegrees) {
            const BemPointResult point = solveBemPoint(rotor, lambda, degrees * (kPi / 180.0), grid.windSpeed);
            table.powerCoefficients.push_back(point.coefficients.power);
            table.thrustCoefficients.push_back(point.coefficients.thrust);
            table.torqueCoefficients.push_back(point.coefficients.torque);
            for (const std::size_t node : point.nodesWithoutRoot) {
                surface.nodesWithoutRoot.push_back({lambda, degrees, node});
            }
        }
    }
    return surface;
}

}  // namespace discon::turbine
