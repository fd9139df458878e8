#include "model_figures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <system_error>

#include "description_error.h"
#include "number_text.h"

namespace discon::describe {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// deg: a polar's ends within this of -180 and 180 deg cover the circle (files write them rounded).
constexpr double kCircleTolerance = 1e-3;

std::string where(const openfast::Source& source)
{
    return source.file + ":" + std::to_string(source.line) + ": " + source.key;
}

[[noreturn]] void fault(const openfast::Source& source, const std::string& what)
{
    throw turbine::DescriptionError(turbine::messageText(where(source) + ": " + what));
}

// A percentage the description takes as a fraction in (0, 1].
ModelFigure efficiency(const openfast::SourcedNumber& percent)
{
    if (!(percent.value > 0.0 && percent.value <= 100.0)) {
        fault(percent.source, turbine::formatNumber(percent.value) + " % is out of range: it must lie in (0, 100] %");
    }
    // The decimal point moved in the shortest text of the value: 94.4 % is 0.944, where 94.4 / 100 is
    // 0.9440000000000001.
    const turbine::NumberText shifted = turbine::parseNumber(turbine::formatNumber(percent.value) + "e-2");
    const double fraction = shifted.status == turbine::NumberStatus::ok ? shifted.value : percent.value / 100.0;
    return {fraction, percent.source.key + " " + turbine::formatNumber(percent.value) + " % (" + percent.source.file +
                          ":" + std::to_string(percent.source.line) + ")"};
}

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
    return positive(aeroDyn ? *aeroDyn : main, false);
}

double linearIn(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    if (at <= x.front()) {
        return y.front();
    }
    if (at >= x.back()) {
        return y.back();
    }
    const std::size_t upper = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin());
    const std::size_t lower = upper - 1;
    const double t = (at - x[lower]) / (x[upper] - x[lower]);
    return y[lower] + t * (y[upper] - y[lower]);
}

bool sameFile(const std::string& first, const std::string& second)
{
    if (std::filesystem::path(first).lexically_normal() == std::filesystem::path(second).lexically_normal()) {
        return true;
    }
    std::error_code status;
    if (std::filesystem::equivalent(first, second, status)) {
        return true;
    }
    // Copies of one blade file under other names describe the same blade.
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    if (!a || !b) {
        return false;
    }
    return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

}  // namespace

std::string originOf(const openfast::Source& source)
{
    return source.key + " (" + source.file + ":" + std::to_string(source.line) + ")";
}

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
            const double r = (static_cast<double>(j) + 0.5) * element;
            const double mass = blade.adjustBladeMass.value *
                                linearIn(blade.bladeFraction, blade.massDensity, r / length) * element;
            blades += mass * (hub + r) * (hub + r);
        }
        blades += elastoDyn.tipMass.at(b).value * tip * tip;
        const double cone = std::cos(elastoDyn.preconeDegrees.at(b).value * kDegree);
        inertia += cone * cone * blades;
    }
    return inertia;
}

ModelFigures modelFigures(const openfast::Model& model)
{
    const openfast::ElastoDyn& ed = model.elastoDyn;
    ModelFigures figures;
    figures.airDensity = environment(model.aeroDyn.airDensity, model.main.airDensity);
    figures.kinematicViscosity = environment(model.aeroDyn.kinematicViscosity, model.main.kinematicViscosity);

    figures.bladeCount = static_cast<int>(ed.bladeCount.value);
    figures.tipRadius = positive(ed.tipRadius, false).value;
    figures.hubRadius = positive(ed.hubRadius, true).value;
    if (figures.hubRadius >= figures.tipRadius) {
        fault(ed.hubRadius.source, turbine::formatNumber(figures.hubRadius) + " m must be below TipRad (" +
                                       turbine::formatNumber(figures.tipRadius) + " m)");
    }
    const openfast::SourcedNumber& cone = ed.preconeDegrees.at(0);
    for (const openfast::SourcedNumber& other : ed.preconeDegrees) {
        if (other.value != cone.value) {
            throw UnsupportedModel(turbine::messageText(where(other.source) + ": " +
                                                        turbine::formatNumber(other.value) + " deg differs from " +
                                                        cone.source.key + " (" + turbine::formatNumber(cone.value) +
                                                        " deg): the surface takes one cone angle for all blades"));
        }
    }
    if (!(std::abs(cone.value) < 90.0)) {
        fault(cone.source, turbine::formatNumber(cone.value) + " deg is out of range: it must lie in (-90, 90) deg");
    }
    figures.preconeDegrees = cone.value;
    figures.shaftTiltDegrees = ed.shaftTiltDegrees.value;
    figures.surfaceTiltDegrees = figures.shaftTiltDegrees;
    figures.surfaceTiltOrigin = ed.shaftTiltDegrees.source.key + " of " + ed.shaftTiltDegrees.source.file + ":" +
                                std::to_string(ed.shaftTiltDegrees.source.line);
    figures.radius = {figures.tipRadius * std::cos(cone.value * kDegree), "TipRad cos(" + cone.source.key +
                                                                              "): " + originOf(ed.tipRadius.source) +
                                                                              ", " + originOf(cone.source)};

    if (ed.blades.empty() || ed.bladeNodes.value < 1.0) {
        fault(ed.bladeNodes.source, "the rotor inertia needs at least one blade node");
    }
    figures.rotorInertia = {rotorInertia(ed), "as ElastoDyn computes it from " + ed.hubInertia.source.key + ", " +
                                                  ed.bladeNodes.source.key + ", TipRad, HubRad, PreCone and TipMass (" +
                                                  ed.path + "), AdjBlMs and BMassDen (" + ed.blades.front().path + ")"};
    if (!(figures.rotorInertia.value > 0.0)) {
        fault(ed.hubInertia.source, "the rotor's inertia comes to " +
                                        turbine::formatNumber(figures.rotorInertia.value) +
                                        " kg m^2: it must be positive");
    }
    figures.gearboxRatio = positive(ed.gearboxRatio, false);
    figures.generatorInertia = positive(ed.generatorInertia, true);
    figures.generatorEfficiency = efficiency(model.servoDyn.generatorEfficiencyPercent);
    figures.gearboxEfficiency = efficiency(ed.gearboxEfficiencyPercent);
    return figures;
}

turbine::BemRotor bemRotor(const openfast::Model& model, const ModelFigures& figures)
{
    return bemRotor(model.aeroDyn, figures);
}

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
    if (mode != 1.0 && mode != 2.0 && mode != 3.0) {
        fault(ad.tableMode.source, turbine::formatNumber(mode) + " is not one of 1, 2, 3");
    }
    rotor.options.polars = mode == 1.0   ? turbine::PolarSelection::First
                           : mode == 2.0 ? turbine::PolarSelection::ReynoldsLogarithm
                                         : turbine::PolarSelection::UserProperty;

    const std::size_t blades = std::min(ad.bladeFiles.size(), static_cast<std::size_t>(figures.bladeCount));
    for (std::size_t b = 1; b < blades; ++b) {
        if (!sameFile(ad.bladeFiles[0].value, ad.bladeFiles[b].value)) {
            throw UnsupportedModel(turbine::messageText(where(ad.bladeFiles[b].source) + ": \"" +
                                                        ad.bladeFiles[b].value + "\" differs from " +
                                                        ad.bladeFiles[0].source.key + " \"" + ad.bladeFiles[0].value +
                                                        "\": the surface is axisymmetric and takes one blade for all"));
        }
    }

    for (const openfast::AirfoilFile& file : ad.airfoils) {
        turbine::Airfoil airfoil;
        airfoil.name = file.path;
        const std::size_t tables = mode == 1.0 ? std::min<std::size_t>(file.tables.size(), 1) : file.tables.size();
        for (std::size_t t = 0; t < tables; ++t) {
            const openfast::PolarTable& table = file.tables[t];
            turbine::AirfoilPolar polar;
            polar.reynolds = table.reynoldsMillions.value * 1e6;
            polar.userProperty = table.userProperty ? table.userProperty->value : 0.0;
            if (mode == 2.0 && !airfoil.polars.empty() && !(polar.reynolds > airfoil.polars.back().reynolds)) {
                fault(table.reynoldsMillions.source,
                      turbine::formatNumber(table.reynoldsMillions.value) +
                          " does not rise above the previous table's: AFTabMod 2 needs the tables by rising Re");
            }
            if (table.alphaDegrees.size() < 2) {
                fault(table.tableSource, "a polar needs at least two angles of attack");
            }
            for (std::size_t i = 0; i < table.alphaDegrees.size(); ++i) {
                if (i > 0 && !(table.alphaDegrees[i] > table.alphaDegrees[i - 1])) {
                    fault(table.tableSource, "the angle of attack " + turbine::formatNumber(table.alphaDegrees[i]) +
                                                 " deg does not rise above the one before it");
                }
                polar.angleOfAttack.push_back(table.alphaDegrees[i] * kDegree);
            }
            // AeroDyn refuses a table that does not cover the whole circle.
            if (table.alphaDegrees.front() > -180.0 + kCircleTolerance ||
                table.alphaDegrees.back() < 180.0 - kCircleTolerance) {
                fault(table.tableSource, "the table covers " + turbine::formatNumber(table.alphaDegrees.front()) +
                                             " to " + turbine::formatNumber(table.alphaDegrees.back()) +
                                             " deg: AeroDyn needs every table from -180 to 180 deg");
            }
            polar.lift = table.lift;
            polar.drag = table.drag;
            if (ad.pitchingMoment) {
                polar.moment = table.moment;
            }
            if (file.interpolationOrder == 3) {
                turbine::makeCubicSplines(polar);
            }
            airfoil.polars.push_back(std::move(polar));
        }
        if (airfoil.polars.empty()) {
            throw turbine::DescriptionError(turbine::messageText(file.path + ": NumTabs: the airfoil has no table"));
        }
        rotor.airfoils.push_back(std::move(airfoil));
    }

    for (const openfast::AeroDynBladeNode& node : ad.blade.nodes) {
        if (node.airfoil < 1 || static_cast<std::size_t>(node.airfoil) > rotor.airfoils.size()) {
            fault(ad.blade.tableSource, "BlAFID " + std::to_string(node.airfoil) + " at BlSpn " +
                                            turbine::formatNumber(node.span) + " m names no airfoil (AFNames has " +
                                            std::to_string(rotor.airfoils.size()) + ")");
        }
        rotor.nodes.push_back({node.span, node.twistDegrees * kDegree, node.chord,
                               static_cast<std::size_t>(node.airfoil - 1), node.curveOffset, node.sweepOffset,
                               node.curveAngleDegrees * kDegree, node.userProperty});
    }
    return rotor;
}

}  // namespace discon::describe
