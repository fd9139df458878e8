/*
 * Checks the figures derived from an OpenFAST model, the rotor inertia summed from its blades, and
 * the rotor that the surface calculation takes. Each test starts from smallModel(), an in-memory
 * model, changes a few fields and compares the result with values worked out by hand.
 * modelFigures() runs first and its result is passed to bemRotor(), so errorOf() runs both and
 * reports a refusal from either. Expected messages carry the file, line and key that each value in
 * the small model is labelled with.
 */
#include "model_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "describe_fixture.h"
#include "description_error.h"

namespace discon::describe {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The template argument states which kind of refusal a test expects: DescriptionError for a value
// that cannot be used, UnsupportedModel for a valid model the surface cannot represent. An
// exception that does not match escapes and fails the test.
template <typename Error>
std::string errorOf(const openfast::Model& model)
{
    try {
        bemRotor(model, modelFigures(model));
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(RotorInertia, UniformBladesMatchTheMidpointRuleInClosedForm)
{
    // Sum_j m_j (h + r_j)^2 over N midpoints of a uniform blade: rho [((h + L)^3 - h^3) / 3 - L^3 / (12 N^2)].
    const openfast::Model model = smallModel();
    const double h = 1.0;
    const double length = 9.0;
    // The 192 is 12 N^2 with N = 4 elements. The bracket is 999 / 3 - 729 / 192 = 329.203125,
    // which at 100 kg/m gives 32920.3125 kg m^2 for one blade before coning.
    const double blade = 100.0 * ((std::pow(h + length, 3) - std::pow(h, 3)) / 3.0 - std::pow(length, 3) / 192.0);
    const double cone = std::cos(3.0 * kDegree);
    // Coning shortens every distance from the shaft by the cosine, so the inertia takes its
    // square. The sign of the cone angle does not matter. The 1000 is the share that does not come
    // from the blades.
    EXPECT_NEAR(rotorInertia(model.elastoDyn), 1000.0 + 3.0 * cone * cone * blade, 1e-9 * blade);
}

TEST(RotorInertia, EachBladeTakesItsOwnDensityMassFactorConeAndTipMass)
{
    openfast::Model model = smallModel();
    openfast::ElastoDyn& ed = model.elastoDyn;
    // Blade 1: BMassDen linear in BlFract with a kink at 0.4; at the four midpoints 87.5, 62.5, 37.5, 12.5 kg/m.
    ed.blades[0].massDensity = {100.0, 60.0, 0.0};
    ed.blades[0].adjustBladeMass.value = 2.0;
    // No cone on this blade, so its cosine factor is 1 and the sum below stays exact.
    ed.preconeDegrees[0].value = 0.0;
    // Blades 2 and 3: no mass but a tip mass of 2 kg on blade 2, coned 5 deg.
    ed.blades[1].massDensity = {0.0, 0.0, 0.0};
    ed.blades[2].massDensity = {0.0, 0.0, 0.0};
    ed.preconeDegrees[1].value = 5.0;
    ed.tipMass[1].value = 2.0;
    // Mass factor 2, element length 9 / 4 = 2.25 m, then density times squared radius at the
    // midpoints 2.125, 4.375, 6.625 and 8.875 m from the shaft. The sum is 4221.875, which makes
    // 18998.4375 kg m^2.
    const double first = 2.0 * 2.25 * (87.5 * 4.515625 + 62.5 * 19.140625 + 37.5 * 43.890625 + 12.5 * 78.765625);
    // The tip mass acts at the tip radius of 10 m, so 2 kg * 100 m^2, reduced by the squared
    // cosine of its own blade's cone.
    const double second = std::pow(std::cos(5.0 * kDegree), 2) * 2.0 * 100.0;
    EXPECT_NEAR(rotorInertia(ed), 1000.0 + first + second, 1e-9 * first);
}

TEST(ModelFigures, TheDescriptionsFiguresWithWhereTheyComeFrom)
{
    openfast::Model model = smallModel();
    ModelFigures f = modelFigures(model);
    EXPECT_EQ(f.airDensity.value, 1.2);
    EXPECT_EQ(f.airDensity.origin, "AirDens (t.fst:17)");
    // The description's radius is that of the coned rotor seen along the shaft: 10 m * cos(3 deg),
    // about 9.986 m. That is why its origin names both TipRad and PreCone(1).
    EXPECT_EQ(f.radius.value, 10.0 * std::cos(-3.0 * kDegree));
    EXPECT_NE(f.radius.origin.find("TipRad (ed.dat:45)"), std::string::npos) << f.radius.origin;
    EXPECT_NE(f.radius.origin.find("PreCone(1) (ed.dat:47)"), std::string::npos) << f.radius.origin;
    // Efficiencies are turned from percent into fractions, while the origin keeps the percentage
    // as the file gives it.
    EXPECT_EQ(f.generatorEfficiency.value, 0.95);
    EXPECT_EQ(f.generatorEfficiency.origin, "GenEff 95 % (sd.dat:22)");
    EXPECT_EQ(f.gearboxEfficiency.value, 0.98);
    EXPECT_EQ(f.gearboxRatio.value, 50.0);
    EXPECT_EQ(f.generatorInertia.value, 5.0);
    EXPECT_EQ(f.shaftTiltDegrees, -5.0);

    // AeroDyn's own environment, where it gives one, is the one OpenFAST uses.
    model.aeroDyn.airDensity = number(1.1, "ad.dat", "AirDens", 16);
    model.aeroDyn.kinematicViscosity = number(1.6e-5, "ad.dat", "KinVisc", 17);
    // The figures are a snapshot, so they must be derived again after the model changes.
    f = modelFigures(model);
    EXPECT_EQ(f.airDensity.value, 1.1);
    EXPECT_EQ(f.airDensity.origin, "AirDens (ad.dat:16)");
    EXPECT_EQ(f.kinematicViscosity.value, 1.6e-5);
}

TEST(ModelFigures, ValuesTheDescriptionCannotTakeNameFileLineAndKey)
{
    struct Case {
        // A plain function pointer is enough because none of the lambdas below captures anything.
        void (*change)(openfast::Model&);
        const char* message;
    };
    const Case cases[] = {
        {[](openfast::Model& m) { m.servoDyn.generatorEfficiencyPercent.value = 120.0; },
         "sd.dat:22: GenEff: 120 % is out of range: it must lie in (0, 100] %"},
        {[](openfast::Model& m) { m.elastoDyn.gearboxEfficiencyPercent.value = 0.0; },
         "ed.dat:113: GBoxEff: 0 % is out of range: it must lie in (0, 100] %"},
        {[](openfast::Model& m) { m.elastoDyn.hubRadius.value = 10.0; },
         "ed.dat:46: HubRad: 10 m must be below TipRad (10 m)"},
        {[](openfast::Model& m) { m.elastoDyn.gearboxRatio.value = -50.0; },
         "ed.dat:114: GBRatio: -50 is out of range: it must be positive"},
        {[](openfast::Model& m) { m.aeroDyn.blade.nodes[1].airfoil = 3; },
         "adblade.dat:7: BlSpn: BlAFID 3 at BlSpn 4.5 m names no airfoil (AFNames has 2)"},
        {[](openfast::Model& m) {
             // Mode 2 is set first because mode 1 uses only each airfoil's first table, and the
             // fault is placed in the second.
             m.aeroDyn.tableMode.value = 2.0;
             m.aeroDyn.airfoils[1].tables[1].reynoldsMillions.value = 0.5;
         },
         "af2.dat:12: Re: 0.5 does not rise above the previous table's: AFTabMod 2 needs the tables by rising Re"},
        {[](openfast::Model& m) { m.aeroDyn.airfoils[0].tables[0].alphaDegrees[2] = 0.0; },
         "af1.dat:50: Alpha: the angle of attack 0 deg does not rise above the one before it"},
        // AeroDyn needs every table over the whole circle.
        {[](openfast::Model& m) { m.aeroDyn.airfoils[1].tables[0].alphaDegrees.front() = -170.0; },
         "af2.dat:50: Alpha: the table covers -170 to 180 deg: AeroDyn needs every table from -180 to 180 deg"},
        {[](openfast::Model& m) {
             // Mode 2 again brings the second table into use, so its short range is noticed.
             m.aeroDyn.tableMode.value = 2.0;
             m.aeroDyn.airfoils[0].tables[1].alphaDegrees.back() = 90.0;
         },
         "af1.dat:50: Alpha: the table covers -180 to 90 deg: AeroDyn needs every table from -180 to 180 deg"},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps one fault from hiding the next.
        openfast::Model model = smallModel();
        c.change(model);
        EXPECT_EQ(errorOf<turbine::DescriptionError>(model), c.message);
    }
}

TEST(BemRotorFromTheModel, TheBladeThePolarsAndTheOptionsInTheRotorsUnits)
{
    openfast::Model model = smallModel();
    // The two options get opposite values, so mixing them up in the conversion would be noticed.
    model.aeroDyn.tangentialInduction = false;
    model.aeroDyn.axialDrag = true;
    turbine::BemRotor rotor = bemRotor(model, modelFigures(model));
    EXPECT_EQ(rotor.bladeCount, 3);
    EXPECT_EQ(rotor.hubRadius, 1.0);
    // The rotor keeps the full blade radius of 10 m and carries the cone separately, unlike the
    // radius in the figures, which already includes the cosine.
    EXPECT_EQ(rotor.tipRadius, 10.0);
    EXPECT_EQ(rotor.precone, -3.0 * kDegree);
    EXPECT_EQ(rotor.airDensity, 1.2);
    EXPECT_EQ(rotor.kinematicViscosity, 1.5e-5);
    EXPECT_FALSE(rotor.options.tangentialInduction);
    EXPECT_TRUE(rotor.options.axialDrag);
    EXPECT_EQ(rotor.options.polars, turbine::PolarSelection::First);
    ASSERT_EQ(rotor.nodes.size(), 3U);
    EXPECT_EQ(rotor.nodes[1].span, 4.5);
    EXPECT_EQ(rotor.nodes[1].twist, 10.0 * kDegree);
    EXPECT_EQ(rotor.nodes[1].chord, 0.8);
    // Airfoils are indexed from 0 here, whereas the model's BlAFID counts from 1.
    EXPECT_EQ(rotor.nodes[1].airfoil, 1U);
    ASSERT_EQ(rotor.airfoils.size(), 2U);
    // AFTabMod 1 takes the first table only.
    ASSERT_EQ(rotor.airfoils[0].polars.size(), 1U);
    // The model gives Reynolds numbers in millions; the rotor takes the plain number.
    EXPECT_EQ(rotor.airfoils[0].polars[0].reynolds, 0.5e6);
    EXPECT_EQ(rotor.airfoils[0].polars[0].angleOfAttack[2], 10.0 * kDegree);
    EXPECT_EQ(rotor.airfoils[0].polars[0].lift[1], 0.05);

    model.aeroDyn.tableMode.value = 2.0;
    rotor = bemRotor(model, modelFigures(model));
    EXPECT_EQ(rotor.options.polars, turbine::PolarSelection::ReynoldsLogarithm);
    ASSERT_EQ(rotor.airfoils[1].polars.size(), 2U);
    // Mode 2 keeps both tables in the file's order, so the second one has the higher Reynolds
    // number.
    EXPECT_EQ(rotor.airfoils[1].polars[1].reynolds, 5e6);

    // AFTabMod 3: the tables by their UserProp, each node by its BlUserProp.
    model.aeroDyn.tableMode.value = 3.0;
    // Both tables of each airfoil need a property of their own in this mode, and -10 and 10 lie on
    // either side of the node's 2.5 set below.
    for (openfast::AirfoilFile& file : model.aeroDyn.airfoils) {
        file.tables[0].userProperty = number(-10.0, file.path, "UserProp", 13);
        file.tables[1].userProperty = number(10.0, file.path, "UserProp", 40);
    }
    model.aeroDyn.blade.nodes[1].userProperty = 2.5;
    rotor = bemRotor(model, modelFigures(model));
    EXPECT_EQ(rotor.options.polars, turbine::PolarSelection::UserProperty);
    ASSERT_EQ(rotor.airfoils[1].polars.size(), 2U);
    EXPECT_EQ(rotor.airfoils[1].polars[0].userProperty, -10.0);
    EXPECT_EQ(rotor.airfoils[1].polars[1].userProperty, 10.0);
    EXPECT_EQ(rotor.nodes[1].userProperty, 2.5);
}

// The model itself is in memory, but comparing blade files by content needs real files in a
// scratch folder.
class UnsupportedModels : public ScratchFolder {};

TEST_F(UnsupportedModels, AreRefusedNamingTheKey)
{
    openfast::Model model = smallModel();
    model.elastoDyn.preconeDegrees[2].value = -2.0;
    EXPECT_EQ(errorOf<UnsupportedModel>(model),
              "ed.dat:49: PreCone(3): -2 deg differs from PreCone(1) (-3 deg): the surface takes one cone angle for "
              "all blades");

    // Blade files of other names are one blade when their contents agree.
    const std::string first = write("blade1.dat", "one blade\n");
    const std::string copy = write("blade2.dat", "one blade\n");
    const std::string other = write("blade3.dat", "another blade\n");
    // Starts again from the unchanged model, since the differing cone angle would otherwise still
    // be refused.
    model = smallModel();
    model.aeroDyn.bladeFiles[0].value = first;
    model.aeroDyn.bladeFiles[1].value = copy;
    model.aeroDyn.bladeFiles[2].value = first;
    // Blade 2 has another path with equal contents and blade 3 shares the first path, so both
    // count as the same blade.
    EXPECT_EQ(errorOf<UnsupportedModel>(model), "no error");
    // Only the third blade now differs, so the message must name ADBlFile(3) and its line and
    // quote both paths.
    model.aeroDyn.bladeFiles[2].value = other;
    EXPECT_EQ(errorOf<UnsupportedModel>(model), "ad.dat:74: ADBlFile(3): \"" + other +
                                                    "\" differs from ADBlFile(1) \"" + first +
                                                    "\": the surface is axisymmetric and takes one blade for all");
}

}  // namespace
}  // namespace discon::describe
