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

// Linear in the angle of attack, or its cubic spline, held at the table's ends.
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
    const double h = angles[j] - angles[j - 1];
    const double t = (alpha - angles[j - 1]) / h;
    const double u = 1.0 - t;
    LiftDrag value{u * polar.lift[j - 1] + t * polar.lift[j], u * polar.drag[j - 1] + t * polar.drag[j]};
    if (!polar.liftCurvature.empty()) {
        // The spline is the line plus the curvatures' cubic correction.
        const double h2 = h * h / 6.0;
        const double lower = (u * u * u - u) * h2;
        const double upper = (t * t * t - t) * h2;
        value.lift += lower * polar.liftCurvature[j - 1] + upper * polar.liftCurvature[j];
        value.drag += lower * polar.dragCurvature[j - 1] + upper * polar.dragCurvature[j];
    }
    return value;
}

// The natural spline's second derivatives through (x, y): the tridiagonal system by Thomas's algorithm.
std::vector<double> naturalSplineCurvature(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    std::vector<double> curvature(n, 0.0);
    if (n < 3) {
        return curvature;
    }
    std::vector<double> diagonal(n, 1.0);
    std::vector<double> right(n, 0.0);
    std::vector<double> upper(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double below = x[i] - x[i - 1];
        const double above = x[i + 1] - x[i];
        const double slopeChange = (y[i + 1] - y[i]) / above - (y[i] - y[i - 1]) / below;
        const double m = below / 6.0 / diagonal[i - 1];
        diagonal[i] = (below + above) / 3.0 - m * upper[i - 1];
        upper[i] = above / 6.0;
        right[i] = slopeChange - m * right[i - 1];
    }
    for (std::size_t i = n - 2; i >= 1; --i) {
        curvature[i] = (right[i] - upper[i] * curvature[i + 1]) / diagonal[i];
    }
    return curvature;
}

// The polar a node reads: one of the airfoil's, or two blended in log(Re).
struct NodePolar {
    const AirfoilPolar* lower = nullptr;
    const AirfoilPolar* upper = nullptr;
    double weight = 0.0;  // of the upper one
};

NodePolar nodePolar(const Airfoil& airfoil, PolarSelection selection, double reynolds, double userProperty)
{
    const std::vector<AirfoilPolar>& polars = airfoil.polars;
    const bool byProperty = selection == PolarSelection::UserProperty;
    const auto keyOf = [byProperty](const AirfoilPolar& polar) {
        return byProperty ? polar.userProperty : polar.reynolds;
    };
    const double at = byProperty ? userProperty : reynolds;
    if (selection == PolarSelection::First || polars.size() == 1 || at <= keyOf(polars.front())) {
        return {&polars.front(), &polars.front(), 0.0};
    }
    if (at >= keyOf(polars.back())) {
        return {&polars.back(), &polars.back(), 0.0};
    }
    std::size_t j = 1;
    while (keyOf(polars[j]) <= at) {
        ++j;
    }
    if (byProperty) {
        const double lower = keyOf(polars[j - 1]);
        return {&polars[j - 1], &polars[j], (at - lower) / (keyOf(polars[j]) - lower)};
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

// The pitching-moment coefficient, interpolated as polarAt interpolates lift and drag; 0 without a moment column.
double momentOf(const AirfoilPolar& polar, double alpha)
{
    const std::vector<double>& angles = polar.angleOfAttack;
    if (polar.moment.size() != angles.size()) {
        return 0.0;
    }
    if (alpha <= angles.front()) {
        return polar.moment.front();
    }
    if (alpha >= angles.back()) {
        return polar.moment.back();
    }
    const auto j = static_cast<std::size_t>(std::upper_bound(angles.begin(), angles.end(), alpha) - angles.begin());
    const double h = angles[j] - angles[j - 1];
    const double t = (alpha - angles[j - 1]) / h;
    const double u = 1.0 - t;
    double value = u * polar.moment[j - 1] + t * polar.moment[j];
    if (polar.momentCurvature.size() == angles.size()) {
        value += ((u * u * u - u) * polar.momentCurvature[j - 1] + (t * t * t - t) * polar.momentCurvature[j]) * h * h /
                 6.0;
    }
    return value;
}

double momentAt(const NodePolar& polar, double alpha)
{
    const double lower = momentOf(*polar.lower, alpha);
    return polar.weight == 0.0 ? lower : lower + polar.weight * (momentOf(*polar.upper, alpha) - lower);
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
    if (node.options->pitchingMoment) {
        solution.pitchingMoment = pressure * node.chord *
                                  momentAt(node.polar, std::remainder(phi - node.theta, 2.0 * kPi));
    }
    solution.hasRoot = found;
    return solution;
}

// A node whose inductions are fixed at a = 1, a' = 0.
BemNodeSolution fixedInductionNode(const NodeInflow& node, double airDensity)
{
    BemNodeSolution solution;
    solution.reynolds = node.reynolds;
    solution.inflowAngle = 0.0;
    solution.axialInduction = 1.0;
    solution.tangentialInduction = 0.0;
    solution.lossFactor = 0.0;
    const double alpha = std::remainder(-node.theta, 2.0 * kPi);
    const LiftDrag coefficients = coefficientsAt(node.polar, alpha);
    const double pressure = 0.5 * airDensity * node.tangentialSpeed * node.tangentialSpeed * node.chord;
    solution.lift = coefficients.lift;
    solution.drag = coefficients.drag;
    solution.normalForce = pressure * coefficients.lift;
    solution.tangentialForce = -pressure * coefficients.drag;
    if (node.options->pitchingMoment) {
        solution.pitchingMoment = pressure * node.chord * momentAt(node.polar, alpha);
    }
    return solution;
}

struct Vector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(double k, const Vector& a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Vector& a) { return std::sqrt(dot(a, a)); }
// The component along the shaft (x) of a x b.
double crossAlongShaft(const Vector& a, const Vector& b) { return a.y * b.z - a.z * b.y; }

// A node where the blade stands at one pitch, in the hub's frame: x along the shaft, downwind; z along the blade's
// root (the first blade, at zero azimuth); y against the rotation.
struct NodeGeometry {
    Vector position;
    Vector normal;          // of the node's annulus: the shaft tilted by the node's cone angle
    Vector tangential;      // in the rotor plane, against the rotation
    Vector span;            // the node's own span axis
    double radius = 0.0;    // from the shaft
    double distance = 0.0;  // from the shaft's apex along the blade: the root's hubRadius plus the polyline's length
};

std::vector<NodeGeometry> bladeGeometry(const BemRotor& rotor, double pitch)
{
    const double sc = std::sin(rotor.precone);
    const double cc = std::cos(rotor.precone);
    const double sp = std::sin(pitch);
    const double cp = std::cos(pitch);
    const Vector axis{sc, 0.0, cc};             // the coned pitch axis
    const Vector flap{cp * cc, -sp, -cp * sc};  // the pitched blade frame's out-of-plane axis
    const Vector edge{sp * cc, cp, -sp * sc};   // its in-plane axis, towards the trailing edge
    const Vector root = rotor.hubRadius * axis;
    std::vector<NodeGeometry> nodes(rotor.nodes.size());
    for (std::size_t i = 0; i < rotor.nodes.size(); ++i) {
        const BladeNode& blade = rotor.nodes[i];
        NodeGeometry& node = nodes[i];
        node.position = root + blade.span * axis + blade.curveOffset * flap + blade.sweepOffset * edge;
        node.radius = std::hypot(node.position.y, node.position.z);
        node.distance = i == 0 ? rotor.hubRadius + norm(node.position - root)
                               : nodes[i - 1].distance + norm(node.position - nodes[i - 1].position);
        // The node's span axis, as AeroDyn turns the pitched root frame by BlCrvAng; its lean out of the rotor plane
        // is the annulus's cone angle (its lean about the shaft, from the pitched curvature, is not taken: AeroDyn's
        // results follow the annulus in the plane of the shaft and the blade).
        node.span = std::cos(blade.curveAngle) * axis + std::sin(blade.curveAngle) * flap;
        const double cone = std::asin(std::clamp(node.span.x, -1.0, 1.0));
        node.normal = {std::cos(cone), 0.0, -std::sin(cone)};
        node.tangential = {0.0, 1.0, 0.0};
    }
    return nodes;
}

double referenceRadius(const BemRotor& rotor) { return rotor.tipRadius * std::cos(rotor.precone); }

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

BemNodeSolution nodeAt(const BemRotor& rotor, const std::vector<NodeGeometry>& geometry, std::size_t index,
                       double tipSpeedRatio, double pitch, double windSpeed)
{
    checkNode(rotor, index);
    const BladeNode& blade = rotor.nodes[index];
    const NodeGeometry& place = geometry[index];
    const double r = place.radius;
    const double tip = geometry.back().distance;
    const double hub = rotor.hubRadius;
    const double bladeCount = rotor.bladeCount;
    const BemOptions& options = rotor.options;
    // The wind along the shaft, and the node's own motion about it.
    const double rotorSpeed = tipSpeedRatio * windSpeed / referenceRadius(rotor);
    const Vector relative{windSpeed * std::cos(rotor.shaftTilt), rotorSpeed * place.position.z,
                          -rotorSpeed * place.position.y};
    NodeInflow node;
    node.axialSpeed = dot(relative, place.normal);
    node.tangentialSpeed = dot(relative, place.tangential);
    node.chord = blade.chord;
    // On the relative speed without induction: the polar must be known before the inflow angle is, for the residual
    // to be one equation in that angle.
    node.reynolds = std::hypot(node.axialSpeed, node.tangentialSpeed) * blade.chord / rotor.kinematicViscosity;
    node.theta = blade.twist + pitch;
    node.polar = nodePolar(rotor.airfoils[blade.airfoil], options.polars, node.reynolds, blade.userProperty);
    node.options = &options;
    if (r <= 0.0 || !(node.axialSpeed > 0.0)) {
        BemNodeSolution unloaded;
        unloaded.reynolds = node.reynolds;
        return unloaded;
    }
    // Where the loss factor vanishes (the tip, and the hub with its loss), AeroDyn fixes the inductions at a = 1,
    // a' = 0: the node sees the rotation alone, at an inflow angle of 0.
    const bool onTip = options.tipLoss && place.distance >= tip;
    const bool onHub = options.hubLoss && hub > 0.0 && place.distance <= hub;
    if (onTip || onHub) {
        return fixedInductionNode(node, rotor.airDensity);
    }
    node.speedRatio = node.tangentialSpeed / node.axialSpeed;
    node.solidity = bladeCount * blade.chord / (2.0 * kPi * r);
    node.tipLoss = options.tipLoss ? bladeCount * (tip - place.distance) / (2.0 * place.distance) : -1.0;
    node.hubLoss = options.hubLoss && hub > 0.0 ? bladeCount * (place.distance - hub) / (2.0 * hub) : -1.0;
    return solveNode(node, rotor.airDensity);
}

}  // namespace

void makeCubicSplines(AirfoilPolar& polar)
{
    polar.liftCurvature = naturalSplineCurvature(polar.angleOfAttack, polar.lift);
    polar.dragCurvature = naturalSplineCurvature(polar.angleOfAttack, polar.drag);
    if (!polar.moment.empty()) {
        polar.momentCurvature = naturalSplineCurvature(polar.angleOfAttack, polar.moment);
    }
}

BemNodeSolution solveBemNode(const BemRotor& rotor, std::size_t node, double tipSpeedRatio, double pitch,
                             double windSpeed)
{
    checkNode(rotor, node);
    return nodeAt(rotor, bladeGeometry(rotor, pitch), node, tipSpeedRatio, pitch, windSpeed);
}

BemPointResult solveBemPoint(const BemRotor& rotor, double tipSpeedRatio, double pitch, double windSpeed)
{
    BemPointResult result;
    const double radius = referenceRadius(rotor);
    const std::vector<NodeGeometry> geometry = bladeGeometry(rotor, pitch);
    double thrust = 0.0;
    double torque = 0.0;
    Vector previousForce;
    double previousMoment = 0.0;
    for (std::size_t i = 0; i < rotor.nodes.size(); ++i) {
        const BemNodeSolution node = nodeAt(rotor, geometry, i, tipSpeedRatio, pitch, windSpeed);
        if (!node.hasRoot) {
            result.nodesWithoutRoot.push_back(i);
        }
        // Per unit length: the normal force along the annulus's normal, the driving force along the rotation.
        const Vector force = node.normalForce * geometry[i].normal - node.tangentialForce * geometry[i].tangential;
        if (i > 0) {
            // Position and load linear along the element: the thrust its mean, the torque the exact integral of
            // their cross product.
            const Vector& start = geometry[i - 1].position;
            const Vector step = geometry[i].position - start;
            const Vector change = force - previousForce;
            const double length = norm(step);
            torque += 0.5 * (previousMoment + node.pitchingMoment * geometry[i].span.x) * length;
            thrust += 0.5 * (previousForce.x + force.x) * length;
            torque += (crossAlongShaft(start, previousForce) +
                       0.5 * (crossAlongShaft(start, change) + crossAlongShaft(step, previousForce)) +
                       crossAlongShaft(step, change) / 3.0) *
                      length;
        }
        previousForce = force;
        previousMoment = node.pitchingMoment * geometry[i].span.x;
    }
    thrust *= rotor.bladeCount;
    torque *= rotor.bladeCount;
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
