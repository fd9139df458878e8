/*
 * Turns the parsed model into the checked scalar figures of a description, then into the rotor
 * that the surface computation takes. modelFigures settles radii and cone angle first, because the
 * blade span check and the rotor inertia read them from the half-filled ModelFigures. The inertia
 * comes from a spline and arc-length integral when the model has BeamDyn blades, and from
 * ElastoDyn's lumped blade elements otherwise. bemRotor needs those finished figures and adds
 * AeroDyn's options, polars and blade nodes, with angles turned from degrees into radians. An
 * unusable value ends the work with a DescriptionError that points at its source, while blades
 * that differ from one another raise UnsupportedModel.
 */
#include "model_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "description_error.h"
#include "number_text.h"
#include "value_key_file.h"

namespace discon::describe {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// deg: a polar's ends within this of -180 and 180 deg cover the circle (files write them rounded).
constexpr double kCircleTolerance = 1e-3;

// Gives "file:line: key", the form that opens error messages. originOf puts the key first instead,
// for text that explains a figure.
std::string where(const openfast::Source& source)
{
    return source.file + ":" + std::to_string(source.line) + ": " + source.key;
}

// Since it never returns, callers use it as a guard and go on below it as if the value were valid.
[[noreturn]] void fault(const openfast::Source& source, const std::string& what)
{
    throw turbine::DescriptionError(turbine::messageText(where(source) + ": " + what));
}

// A percentage the description takes as a fraction in (0, 1].
ModelFigure efficiency(const openfast::SourcedNumber& percent)
{
    // The test is written as a negated "in range" so that NaN, which fails every comparison, is
    // refused too.
    if (!(percent.value > 0.0 && percent.value <= 100.0)) {
        fault(percent.source, turbine::formatNumber(percent.value) + " % is out of range: it must lie in (0, 100] %");
    }
    // The decimal point moved in the shortest text of the value: 94.4 % is 0.944, where 94.4 / 100 is
    // 0.9440000000000001.
    const turbine::NumberText shifted = turbine::parseNumber(turbine::formatNumber(percent.value) + "e-2");
    // Text that does not parse as a number after the shift falls back to plain division, which may
    // differ in the last digit but still gives a usable fraction.
    const double fraction = shifted.status == turbine::NumberStatus::ok ? shifted.value : percent.value / 100.0;
    return {fraction, percent.source.key + " " + turbine::formatNumber(percent.value) + " % (" + percent.source.file +
                          ":" + std::to_string(percent.source.line) + ")"};
}

// Refuses NaN along with negative values, again through a negated comparison. Infinity passes
// here; requireFinite catches it later for the figures it lists. zeroAllowed is for quantities
// that may be absent, such as a hub radius or a generator inertia of 0.
ModelFigure positive(const openfast::SourcedNumber& number, bool zeroAllowed)
{
    if (!(number.value > 0.0 || (zeroAllowed && number.value == 0.0))) {
        fault(number.source, turbine::formatNumber(number.value) + " is out of range: it must " +
                                 (zeroAllowed ? "not be negative" : "be positive"));
    }
    return {number.value, originOf(number.source)};
}

// AeroDyn's own value where it gives one ("default" leaves it empty), as OpenFAST takes it.
ModelFigure environment(const std::optional<openfast::SourcedNumber>& aeroDyn, const openfast::SourcedNumber& main)
{
    // Only an empty AeroDyn value falls back to the main file. One that is present but zero or
    // negative is an error, reported at AeroDyn's own line.
    return positive(aeroDyn ? *aeroDyn : main, false);
}

// Piecewise linear lookup that holds the end values outside the table instead of extrapolating. x
// must be ascending and not empty, and y as long as x.
double linearIn(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    if (at <= x.front()) {
        return y.front();
    }
    if (at >= x.back()) {
        return y.back();
    }
    // upper_bound finds the first x above `at`, so x[lower] <= at < x[upper]. The divisor below is
    // therefore positive even where x repeats a value; at such a step the later entry counts. The
    // two early returns keep upper between 1 and the last index.
    const std::size_t upper = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin());
    const std::size_t lower = upper - 1;
    const double t = (at - x[lower]) / (x[upper] - x[lower]);
    return y[lower] + t * (y[upper] - y[lower]);
}

}  // namespace

std::string originOf(const openfast::Source& source)
{
    return source.key + " (" + source.file + ":" + std::to_string(source.line) + ")";
}

// Lumps each blade into equal elements with the mass at their midpoints. With TipRad 11, HubRad 1,
// two nodes and 1 kg/m, the elements are 5 m long, their centres lie at r = 2.5 and 7.5, and a
// blade adds 5 * (3.5^2 + 8.5^2) = 422.5 kg m^2 before cone and tip mass. The node count must be
// at least 1, or the element length divides by zero; modelFigures checks that before it calls
// this.
double rotorInertia(const openfast::ElastoDyn& elastoDyn)
{
    const double tip = elastoDyn.tipRadius.value;
    const double hub = elastoDyn.hubRadius.value;
    const double length = tip - hub;
    const auto nodes = static_cast<std::size_t>(elastoDyn.bladeNodes.value);
    const double element = length / static_cast<double>(nodes);
    double inertia = elastoDyn.hubInertia.value;
    for (std::size_t b = 0; b < elastoDyn.blades.size(); ++b) {
        const openfast::ElastoDynBlade& blade = elastoDyn.blades[b];
        double blades = 0.0;
        for (std::size_t j = 0; j < nodes; ++j) {
            // r is measured from the blade root, so r / length is the blade fraction for the
            // density lookup, while the lever arm about the shaft is hub + r.
            const double r = (static_cast<double>(j) + 0.5) * element;
            const double mass = blade.adjustBladeMass.value *
                                linearIn(blade.bladeFraction, blade.massDensity, r / length) * element;
            blades += mass * (hub + r) * (hub + r);
        }
        blades += elastoDyn.tipMass.at(b).value * tip * tip;
        // Coning shortens every lever arm by cos(cone), so the blade's sum, tip mass included, is
        // scaled by its square. Each blade uses its own angle here.
        const double cone = std::cos(elastoDyn.preconeDegrees.at(b).value * kDegree);
        inertia += cone * cone * blades;
    }
    return inertia;
}

namespace {

// A natural cubic spline through (t_i, v_i): its second derivatives at the knots.
std::vector<double> splineCurvatures(const std::vector<double>& t, const std::vector<double>& v)
{
    // t must rise strictly, since its differences are divisors. The first and last second
    // derivatives stay 0, which is what makes the spline natural. With two points neither loop
    // runs and the curve is a straight line.
    const std::size_t n = t.size();
    std::vector<double> second(n, 0.0);
    std::vector<double> upper(n, 0.0);
    // Forward sweep over the tridiagonal system of the inner knots; `second` holds the reduced
    // right-hand side until the back substitution. For t = 0, 1, 2 and v = 0, 1, 0 the diagonal is
    // 4 and the right-hand side 6 * (-1 - 1) = -12, so the middle curvature is -3.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double left = t[i] - t[i - 1];
        const double right = t[i + 1] - t[i];
        const double diagonal = 2.0 * (left + right) - left * upper[i - 1];
        const double rhs = 6.0 * ((v[i + 1] - v[i]) / right - (v[i] - v[i - 1]) / left) - left * second[i - 1];
        upper[i] = right / diagonal;
        second[i] = rhs / diagonal;
    }
    // Back substitution from the last inner knot down to index 1. The condition tests i before
    // decrementing it, so the unsigned index does not wrap and the end knots are left alone.
    for (std::size_t i = n - 1; i-- > 1;) {
        second[i] -= upper[i] * second[i + 1];
    }
    return second;
}

// One coordinate of a member's reference line as a function of z.
struct Spline {
    // Knots, values at the knots and second derivatives there, all of one length. `second` has to
    // be filled from splineCurvatures before value or slope is called, and at least two knots are
    // needed for an interval to exist.
    std::vector<double> t, v, second;
    [[nodiscard]] std::size_t interval(double z) const
    {
        const auto upper = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), z) - t.begin());
        // The clamp keeps the index on a real interval: z at or past the last knot uses the last
        // one, z before the first knot uses the first one. Beyond the ends the cubic of that
        // interval is extended.
        return std::clamp<std::size_t>(upper, 1, t.size() - 1) - 1;
    }
    [[nodiscard]] double value(double z) const
    {
        const std::size_t i = interval(z);
        const double h = t[i + 1] - t[i];
        const double a = (t[i + 1] - z) / h;
        const double b = (z - t[i]) / h;
        // Linear interpolation plus a cubic correction that vanishes at both knots. With knots 0,
        // 1, 2, values 0, 1, 0 and curvatures 0, -3, 0, z = 0.5 gives 0.5 + (-0.375 * -3) / 6 =
        // 0.6875.
        return a * v[i] + b * v[i + 1] + ((a * a * a - a) * second[i] + (b * b * b - b) * second[i + 1]) * h * h / 6.0;
    }
    [[nodiscard]] double slope(double z) const
    {
        const std::size_t i = interval(z);
        const double h = t[i + 1] - t[i];
        const double a = (t[i + 1] - z) / h;
        const double b = (z - t[i]) / h;
        // The derivative of value with respect to z: a falls and b rises by 1 / h per unit of z,
        // which gives the opposite signs of the two curvature terms.
        return (v[i + 1] - v[i]) / h +
               ((1.0 - 3.0 * a * a) * second[i] + (3.0 * b * b - 1.0) * second[i + 1]) * h / 6.0;
    }
};

// The reference line of a BeamDyn blade: x(z) and y(z), a natural cubic spline through each member's key points.
class ReferenceLine {
public:
    // Each member gets its own pair of splines, so the slope may jump where two members meet.
    // firstKeyPoint and keyPointCount must select a range inside the key-point arrays, as the
    // indexing is unchecked.
    explicit ReferenceLine(const openfast::BeamDyn& beamDyn)
    {
        for (const openfast::BeamDynMember& member : beamDyn.members) {
            auto piece = [&](const std::vector<double>& values) {
                Spline spline;
                for (std::size_t k = 0; k < member.keyPointCount; ++k) {
                    spline.t.push_back(beamDyn.keyZ[member.firstKeyPoint + k]);
                    spline.v.push_back(values[member.firstKeyPoint + k]);
                }
                spline.second = splineCurvatures(spline.t, spline.v);
                return spline;
            };
            x_.push_back(piece(beamDyn.keyX));
            y_.push_back(piece(beamDyn.keyY));
        }
    }
    // Members are searched in order of rising z. A z exactly on a member's last knot belongs to
    // that member, and a z beyond all of them goes to the last.
    [[nodiscard]] std::size_t member(double z) const
    {
        for (std::size_t m = 0; m + 1 < x_.size(); ++m) {
            if (z <= x_[m].t.back()) {
                return m;
            }
        }
        return x_.size() - 1;
    }
    [[nodiscard]] double x(double z) const { return x_[member(z)].value(z); }
    // x and y share one member search because both vectors are filled in the same loop.
    [[nodiscard]] double y(double z) const { return y_[member(z)].value(z); }
    // The arc length from `from` to `to` (within one key-point interval), by 5-point Gauss-Legendre quadrature.
    [[nodiscard]] double arc(double from, double to) const
    {
        // Nodes and weights are for the interval [-1, 1], where the weights sum to 2. On a
        // straight line along z from 0 to 10 the sum is 2 and half is 5, which gives the length
        // 10. The nodes lie strictly inside the interval, so the slope is not evaluated at a knot,
        // where two members could disagree.
        constexpr std::array<double, 5> kNodes{0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                               0.9061798459386640};
        constexpr std::array<double, 5> kWeights{0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                                 0.2369268850561891, 0.2369268850561891};
        const double middle = (from + to) / 2.0;
        const double half = (to - from) / 2.0;
        double length = 0.0;
        for (std::size_t k = 0; k < kNodes.size(); ++k) {
            const double z = middle + half * kNodes[k];
            const std::size_t m = member(z);
            const double dx = x_[m].slope(z);
            const double dy = y_[m].slope(z);
            length += kWeights[k] * std::sqrt(1.0 + dx * dx + dy * dy);
        }
        return length * half;
    }
    // The arc length from the root, z0, to z: whole key-point intervals, then the part of the last one.
    [[nodiscard]] double arcTo(const std::vector<double>& knots, double z) const
    {
        // Splitting at the knots keeps each quadrature on one smooth cubic piece; across a knot
        // the integrand would lose smoothness and the rule its accuracy. `from` advances only when
        // a piece has positive length, so repeated knots add nothing. A z at or before the first
        // knot gives 0, and a z past the last knot gives the length up to that knot.
        double length = 0.0;
        double from = knots.front();
        for (std::size_t k = 1; k < knots.size() && from < z; ++k) {
            const double to = std::min(knots[k], z);
            if (to > from) {
                length += arc(from, to);
                from = to;
            }
        }
        return length;
    }

private:
    std::vector<Spline> x_, y_;
};

}  // namespace

// Makes two passes: the first places each station on the curve and records its arc length and
// squared distance from the shaft axis, the second integrates between neighbouring stations.
// Stations must be in rising order, at least one must exist, and massPerLength must have an entry
// for each.
BladeMass beamDynBladeMass(const openfast::BeamDyn& beamDyn, double hubRadius, double preconeDegrees)
{
    const ReferenceLine line(beamDyn);
    const double root = beamDyn.keyZ.front();
    const double length = beamDyn.keyZ.back() - root;
    const double cone = preconeDegrees * kDegree;
    const openfast::BeamDynBlade& blade = beamDyn.blade;
    std::vector<double> arc;
    std::vector<double> squared;
    for (const double eta : blade.stationFraction) {
        const double z = root + eta * length;
        // The cone angle tilts the blade's z axis away from the rotor plane, so x also contributes
        // to the distance from the shaft. The y offset is perpendicular to that tilt and enters
        // unchanged.
        const double radial = (hubRadius + z) * std::cos(cone) - line.x(z) * std::sin(cone);
        const double tangential = line.y(z);
        arc.push_back(line.arcTo(beamDyn.keyZ, z));
        squared.push_back(radial * radial + tangential * tangential);
    }
    BladeMass result;
    for (std::size_t i = 1; i < arc.size(); ++i) {
        const double ds = arc[i] - arc[i - 1];
        const double m0 = blade.massPerLength[i - 1];
        const double m1 = blade.massPerLength[i];
        result.mass += (m0 + m1) / 2.0 * ds;
        // The trapezoid is taken on the product m r^2, not on m and r^2 apart, so the result
        // depends on how densely the stations lie. A straight blade of 1 kg/m and 10 m with no hub
        // and stations only at its ends gives (0 + 100) / 2 * 10 = 500 kg m^2, where the exact
        // integral is about 333.
        result.secondMoment += (m0 * squared[i - 1] + m1 * squared[i]) / 2.0 * ds;
    }
    // The arc length of the last station, so it is the full length of the line only if the
    // stations reach fraction 1.
    result.length = arc.back();
    return result;
}

namespace {

// AeroDyn's blade lies within ElastoDyn's: its last node no further out than TipRad - HubRad along the blade.
void checkBladeSpan(const openfast::AeroDynBlade& blade, const ModelFigures& figures)
{
    // back() needs at least one node.
    if (blade.nodes.empty()) {
        return;
    }
    const double length = figures.tipRadius - figures.hubRadius;
    const double last = blade.nodes.back().span;
    // AeroDyn's and ElastoDyn's blade lengths are written separately; a millimetre in a metre between them is rounding.
    if (last > length * (1.0 + 1e-3)) {
        fault({blade.path, "BlSpn", blade.tableSource.line + static_cast<int>(blade.nodes.size()) - 1},
              "the last node, " + turbine::formatNumber(last) + " m, lies beyond the tip: TipRad - HubRad is " +
                  turbine::formatNumber(length) + " m");
    }
}

// Exact comparison without tolerance, so blades that differ only by rounding in their files count
// as different.
bool sameBlade(const openfast::BeamDyn& a, const openfast::BeamDyn& b)
{
    return a.keyX == b.keyX && a.keyY == b.keyY && a.keyZ == b.keyZ &&
           a.blade.stationFraction == b.blade.stationFraction && a.blade.massPerLength == b.blade.massPerLength;
}

// Requires at least one BeamDyn blade and figures.hubRadius already set. HubIner is added once,
// then every blade's second moment.
ModelFigure beamDynRotorInertia(const openfast::Model& model, const ModelFigures& figures)
{
    const openfast::ElastoDyn& ed = model.elastoDyn;
    const std::vector<openfast::BeamDyn>& blades = model.beamDyn;
    for (std::size_t b = 1; b < blades.size(); ++b) {
        if (!sameBlade(blades[0], blades[b])) {
            const openfast::SourcedText& file = model.main.beamDynFiles.at(b);
            throw UnsupportedModel(turbine::messageText(
                where(file.source) + ": \"" + file.value + "\" describes another blade than " +
                model.main.beamDynFiles.front().source.key + " \"" + model.main.beamDynFiles.front().value +
                "\": the rotor's figures take one blade for all"));
        }
    }
    double inertia = ed.hubInertia.value;
    for (std::size_t b = 0; b < blades.size(); ++b) {
        // The cone is already in the blade's distances from the shaft, so no cos^2 factor follows
        // here, unlike in rotorInertia.
        inertia += beamDynBladeMass(blades[b], figures.hubRadius, ed.preconeDegrees.at(b).value).secondMoment;
    }
    return {inertia, "HubIner (" + ed.path + ":" + std::to_string(ed.hubInertia.source.line) +
                         ") and each blade's int m r^2 ds from BeamDyn's mass matrices (" + blades.front().blade.path +
                         ") on its key-point line (" + blades.front().path + "), HubRad and PreCone"};
}

// Nothing that is not finite is written: a figure computed from finite values can still overflow.
void requireFinite(const ModelFigures& figures, const openfast::Model& model)
{
    // Each figure is paired with the source an error should point at. Finite input is no
    // guarantee: a radius of 1e200 overflows to infinity as soon as it is squared for the inertia.
    const std::pair<const ModelFigure*, const openfast::Source*> checked[] = {
        {&figures.rotorInertia, &model.elastoDyn.hubInertia.source},
        {&figures.radius, &model.elastoDyn.tipRadius.source},
        {&figures.gearboxRatio, &model.elastoDyn.gearboxRatio.source},
        {&figures.generatorInertia, &model.elastoDyn.generatorInertia.source},
    };
    for (const auto& [figure, source] : checked) {
        if (!std::isfinite(figure->value)) {
            fault(*source, "the figure computed from it, " + figure->origin + ", is not finite");
        }
    }
}

}  // namespace

// The order of the steps matters: later ones rely on ranges that earlier ones have checked, and
// the finite check comes last, once all its figures exist.
ModelFigures modelFigures(const openfast::Model& model)
{
    const openfast::ElastoDyn& ed = model.elastoDyn;
    ModelFigures figures;
    figures.airDensity = environment(model.aeroDyn.airDensity, model.main.airDensity);
    figures.kinematicViscosity = environment(model.aeroDyn.kinematicViscosity, model.main.kinematicViscosity);

    figures.bladeCount = static_cast<int>(ed.bladeCount.value);
    figures.tipRadius = positive(ed.tipRadius, false).value;
    figures.hubRadius = positive(ed.hubRadius, true).value;
    // A hub equal to the tip is refused as well, since the blade would have no length to divide
    // into elements.
    if (figures.hubRadius >= figures.tipRadius) {
        fault(ed.hubRadius.source, turbine::formatNumber(figures.hubRadius) + " m must be below TipRad (" +
                                       turbine::formatNumber(figures.tipRadius) + " m)");
    }
    const openfast::SourcedNumber& cone = ed.preconeDegrees.at(0);
    for (const openfast::SourcedNumber& other : ed.preconeDegrees) {
        // Compared exactly, and against the first blade, whose angle then stands for the whole
        // rotor.
        if (other.value != cone.value) {
            throw UnsupportedModel(turbine::messageText(where(other.source) + ": " +
                                                        turbine::formatNumber(other.value) + " deg differs from " +
                                                        cone.source.key + " (" + turbine::formatNumber(cone.value) +
                                                        " deg): the surface takes one cone angle for all blades"));
        }
    }
    // Checked before the cosine is taken, so that the rotor radius cannot come out negative for an
    // angle beyond 90 deg. NaN is refused too.
    if (!(std::abs(cone.value) < 90.0)) {
        fault(cone.source, turbine::formatNumber(cone.value) + " deg is out of range: it must lie in (-90, 90) deg");
    }
    figures.preconeDegrees = cone.value;
    figures.shaftTiltDegrees = ed.shaftTiltDegrees.value;
    // The deck's tilt is the starting value. bemRotor reads surfaceTiltDegrees and not
    // shaftTiltDegrees, so a caller that wants another tilt changes this one, and its origin text,
    // between the two calls.
    figures.surfaceTiltDegrees = figures.shaftTiltDegrees;
    figures.surfaceTiltOrigin = ed.shaftTiltDegrees.source.key + " of " + ed.shaftTiltDegrees.source.file + ":" +
                                std::to_string(ed.shaftTiltDegrees.source.line);
    // With TipRad 63 m and a cone of -2.5 deg this gives about 62.94 m; the sign of the cone makes
    // no difference.
    figures.radius = {figures.tipRadius * std::cos(cone.value * kDegree), "TipRad cos(" + cone.source.key +
                                                                              "): " + originOf(ed.tipRadius.source) +
                                                                              ", " + originOf(cone.source)};

    // The rotor reaches beyond its hub: a cone of nearly 90 deg folds the blades onto the shaft.
    if (!(figures.radius.value > figures.hubRadius)) {
        // An angle can pass the 90 deg check and still end up here: TipRad 60 m at 89 deg leaves
        // about 1.05 m, which is inside a hub of 1.5 m.
        fault(cone.source, turbine::formatNumber(cone.value) + " deg leaves a rotor of radius " +
                               turbine::formatNumber(figures.radius.value) +
                               " m (TipRad cos(PreCone)), inside HubRad (" + turbine::formatNumber(figures.hubRadius) +
                               " m)");
    }
    checkBladeSpan(model.aeroDyn.blade, figures);

    // BeamDyn blades, where there are any, replace ElastoDyn's blade mass data for the inertia.
    if (!model.beamDyn.empty()) {
        figures.rotorInertia = beamDynRotorInertia(model, figures);
    } else {
        // Guards both the division by the node count in rotorInertia and the blades.front() in the
        // origin text below.
        if (ed.blades.empty() || ed.bladeNodes.value < 1.0) {
            fault(ed.bladeNodes.source, "the rotor inertia needs at least one blade node");
        }
        figures.rotorInertia = {rotorInertia(ed), "as ElastoDyn computes it from " + ed.hubInertia.source.key + ", " +
                                                      ed.bladeNodes.source.key +
                                                      ", TipRad, HubRad, PreCone and TipMass (" + ed.path +
                                                      "), AdjBlMs and BMassDen (" + ed.blades.front().path + ")"};
    }
    // Also stops a NaN inertia; an infinite one passes and is left to requireFinite.
    if (!(figures.rotorInertia.value > 0.0)) {
        fault(ed.hubInertia.source, "the rotor's inertia comes to " +
                                        turbine::formatNumber(figures.rotorInertia.value) +
                                        " kg m^2: it must be positive");
    }
    // The ratio must be above zero, while a generator inertia of exactly 0 is accepted.
    figures.gearboxRatio = positive(ed.gearboxRatio, false);
    figures.generatorInertia = positive(ed.generatorInertia, true);
    figures.generatorEfficiency = efficiency(model.servoDyn.generatorEfficiencyPercent);
    figures.gearboxEfficiency = efficiency(ed.gearboxEfficiencyPercent);
    requireFinite(figures, model);
    return figures;
}

turbine::BemRotor bemRotor(const openfast::Model& model, const ModelFigures& figures)
{
    return bemRotor(model.aeroDyn, figures);
}

// Takes figures that modelFigures has checked, and itself checks the table mode, the blade files,
// the polars and the nodes. Airfoils are built before the nodes, because each node's airfoil
// number is tested against the finished list.
turbine::BemRotor bemRotor(const openfast::AeroDyn& ad, const ModelFigures& figures)
{
    turbine::BemRotor rotor;
    rotor.bladeCount = figures.bladeCount;
    rotor.hubRadius = figures.hubRadius;
    rotor.tipRadius = figures.tipRadius;
    rotor.precone = figures.preconeDegrees * kDegree;
    rotor.shaftTilt = figures.surfaceTiltDegrees * kDegree;
    rotor.airDensity = figures.airDensity.value;
    rotor.kinematicViscosity = figures.kinematicViscosity.value;
    rotor.options.tipLoss = ad.tipLoss;
    rotor.options.hubLoss = ad.hubLoss;
    rotor.options.tangentialInduction = ad.tangentialInduction;
    rotor.options.axialDrag = ad.axialDrag;
    rotor.options.tangentialDrag = ad.tangentialDrag;
    rotor.options.pitchingMoment = ad.pitchingMoment;

    const double mode = ad.tableMode.value;
    // The mode is held as a double, and whole numbers this small are exact, so direct comparison
    // works; 1.5 is refused and not rounded.
    if (mode != 1.0 && mode != 2.0 && mode != 3.0) {
        fault(ad.tableMode.source, turbine::formatNumber(mode) + " is not one of 1, 2, 3");
    }
    rotor.options.polars = mode == 1.0   ? turbine::PolarSelection::First
                           : mode == 2.0 ? turbine::PolarSelection::ReynoldsLogarithm
                                         : turbine::PolarSelection::UserProperty;

    // Only files of blades the rotor really has are compared. A two-bladed rotor whose deck lists
    // three files ignores the third.
    const std::size_t blades = std::min(ad.bladeFiles.size(), static_cast<std::size_t>(figures.bladeCount));
    for (std::size_t b = 1; b < blades; ++b) {
        if (!openfast::sameFileText(ad.bladeFiles[0], ad.bladeFiles[b])) {
            throw UnsupportedModel(turbine::messageText(where(ad.bladeFiles[b].source) + ": \"" +
                                                        ad.bladeFiles[b].value + "\" differs from " +
                                                        ad.bladeFiles[0].source.key + " \"" + ad.bladeFiles[0].value +
                                                        "\": the surface is axisymmetric and takes one blade for all"));
        }
    }

    for (const openfast::AirfoilFile& file : ad.airfoils) {
        turbine::Airfoil airfoil;
        airfoil.name = file.path;
        // Mode 1 uses the first table alone, so the later tables of the file are neither converted
        // nor checked. The other modes take them all.
        const std::size_t tables = mode == 1.0 ? std::min<std::size_t>(file.tables.size(), 1) : file.tables.size();
        for (std::size_t t = 0; t < tables; ++t) {
            const openfast::PolarTable& table = file.tables[t];
            turbine::AirfoilPolar polar;
            // The file gives Reynolds numbers in millions: 6 becomes 6e6.
            polar.reynolds = table.reynoldsMillions.value * 1e6;
            polar.userProperty = table.userProperty ? table.userProperty->value : 0.0;
            // Only mode 2 selects by Reynolds number and so needs strictly rising tables; two
            // tables with the same number are refused.
            if (mode == 2.0 && !airfoil.polars.empty() && !(polar.reynolds > airfoil.polars.back().reynolds)) {
                fault(table.reynoldsMillions.source,
                      turbine::formatNumber(table.reynoldsMillions.value) +
                          " does not rise above the previous table's: AFTabMod 2 needs the tables by rising Re");
            }
            // Must come before the coverage test below, which reads the first and last angle.
            if (table.alphaDegrees.size() < 2) {
                fault(table.tableSource, "a polar needs at least two angles of attack");
            }
            for (std::size_t i = 0; i < table.alphaDegrees.size(); ++i) {
                // A repeated angle is refused like a falling one, because interpolation between
                // the two would divide by zero.
                if (i > 0 && !(table.alphaDegrees[i] > table.alphaDegrees[i - 1])) {
                    fault(table.tableSource, "the angle of attack " + turbine::formatNumber(table.alphaDegrees[i]) +
                                                 " deg does not rise above the one before it");
                }
                polar.angleOfAttack.push_back(table.alphaDegrees[i] * kDegree);
            }
            // AeroDyn refuses a table that does not cover the whole circle.
            if (table.alphaDegrees.front() > -180.0 + kCircleTolerance ||
                table.alphaDegrees.back() < 180.0 - kCircleTolerance) {
                // With the tolerance, a table that starts at -179.9995 deg is accepted and one
                // that starts at -179.9 deg is not.
                fault(table.tableSource, "the table covers " + turbine::formatNumber(table.alphaDegrees.front()) +
                                             " to " + turbine::formatNumber(table.alphaDegrees.back()) +
                                             " deg: AeroDyn needs every table from -180 to 180 deg");
            }
            polar.lift = table.lift;
            polar.drag = table.drag;
            // Without the pitching moment option the polar's moment stays empty.
            if (ad.pitchingMoment) {
                polar.moment = table.moment;
            }
            // Comes after lift, drag and moment are filled, since the splines are made from the
            // polar's own data.
            if (file.interpolationOrder == 3) {
                turbine::makeCubicSplines(polar);
            }
            airfoil.polars.push_back(std::move(polar));
        }
        if (airfoil.polars.empty()) {
            throw turbine::DescriptionError(turbine::messageText(file.path + ": NumTabs: the airfoil has no table"));
        }
        // Airfoils keep the order of ad.airfoils, even if two are alike, since the nodes refer to
        // them by position.
        rotor.airfoils.push_back(std::move(airfoil));
    }

    for (const openfast::AeroDynBladeNode& node : ad.blade.nodes) {
        // Airfoil numbers count from 1. The lower bound is tested first, so the cast to unsigned
        // only sees positive numbers.
        if (node.airfoil < 1 || static_cast<std::size_t>(node.airfoil) > rotor.airfoils.size()) {
            fault(ad.blade.tableSource, "BlAFID " + std::to_string(node.airfoil) + " at BlSpn " +
                                            turbine::formatNumber(node.span) + " m names no airfoil (AFNames has " +
                                            std::to_string(rotor.airfoils.size()) + ")");
        }
        // The number becomes an index from 0: airfoil 1 is rotor.airfoils[0]. Twist and curvature
        // angle change to radians, the rest is passed on as it is. The values are matched by
        // position, so their order must follow the node type.
        rotor.nodes.push_back({node.span, node.twistDegrees * kDegree, node.chord,
                               static_cast<std::size_t>(node.airfoil - 1), node.curveOffset, node.sweepOffset,
                               node.curveAngleDegrees * kDegree, node.userProperty});
    }
    return rotor;
}

}  // namespace discon::describe
