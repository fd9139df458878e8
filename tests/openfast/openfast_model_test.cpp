/*
 * Reads two complete decks from disk through readModel and compares chosen values of the resulting
 * Model with literals: main settings, structure, aerodynamics, airfoil tables and controller
 * settings. The first deck is shared and may be absent, in which case its test is skipped; the
 * second comes with the test data and must be there. Besides values, expectSource checks the file,
 * key and line a value was read from, so adding or removing a line in a deck file can break these
 * tests even when no value changes.
 */
#include "openfast_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "description_error.h"

namespace discon::openfast {
namespace {

// Both directories come from the build as macros. The std::string around the second one lets +
// append the subfolder, since two character pointers cannot be added.
const std::string kSharedDeck = DISCON_SHARED_DECK_DIR;
const std::string kSmallDeck = std::string(DISCON_TEST_DATA_DIR) + "/openfast";

// Compares just the last path component, so the result doesn't depend on where the deck lies. A
// failed expectation is reported at a line in this helper, not at the caller, so the key is added
// to the message to tell which value was wrong.
void expectSource(const Source& source, const std::string& file, const std::string& key, int line)
{
    EXPECT_EQ(std::filesystem::path(source.file).filename().string(), file) << key;
    EXPECT_EQ(source.key, key);
    EXPECT_EQ(source.line, line) << key;
}

TEST(OpenFastModel, ReadsTheSharedReferenceDeck)
{
    // GTEST_SKIP returns from the test body, so readModel isn't reached without the deck. The
    // check looks at the .fst alone: a deck that has it but lacks another file still goes on to be
    // read.
    if (!std::filesystem::exists(kSharedDeck + "/vorn5mw.fst")) {
        GTEST_SKIP() << "the shared OpenFAST deck is not at " << kSharedDeck;
    }
    const Model model = readModel(kSharedDeck + "/vorn5mw.fst");

    // EXPECT_EQ on doubles is exact. It holds because the value is taken over from the deck's
    // decimal text unchanged; converting units or rounding in the reader would break it. Angles
    // therefore stay in degrees and efficiencies in percent.
    EXPECT_EQ(model.main.dt.value, 0.00625);
    EXPECT_EQ(model.main.airDensity.value, 1.225);
    EXPECT_EQ(model.main.kinematicViscosity.value, 1.464e-5);
    expectSource(model.main.airDensity.source, "vorn5mw.fst", "AirDens", 25);
    // The file reference comes back with the deck's directory in front, and it is compared as
    // plain text, so a differently spelled path to the same file would fail.
    EXPECT_EQ(model.main.aeroFile.value, kSharedDeck + "/vorn5mw_aerodyn.dat");

    const ElastoDyn& elastoDyn = model.elastoDyn;
    EXPECT_EQ(elastoDyn.bladeCount.value, 3.0);
    EXPECT_EQ(elastoDyn.tipRadius.value, 63.0);
    expectSource(elastoDyn.tipRadius.source, "vorn5mw_elastodyn.dat", "TipRad", 45);
    EXPECT_EQ(elastoDyn.hubRadius.value, 1.5);
    // ASSERT rather than EXPECT, because a wrong size must end the test before index 2 is used
    // below.
    ASSERT_EQ(elastoDyn.preconeDegrees.size(), 3U);
    for (const SourcedNumber& precone : elastoDyn.preconeDegrees) {
        EXPECT_EQ(precone.value, -2.5);
    }
    // Vector indices start at 0 but the keys in the deck count from 1, so index 2 carries
    // PreCone(3).
    EXPECT_EQ(elastoDyn.preconeDegrees[2].source.key, "PreCone(3)");
    EXPECT_EQ(elastoDyn.shaftTiltDegrees.value, -5.0);
    EXPECT_EQ(elastoDyn.gearboxRatio.value, 97.0);
    EXPECT_EQ(elastoDyn.gearboxEfficiencyPercent.value, 100.0);
    EXPECT_EQ(elastoDyn.generatorInertia.value, 534.116);
    EXPECT_EQ(elastoDyn.hubInertia.value, 115926.0);
    EXPECT_EQ(elastoDyn.bladeNodes.value, 17.0);
    expectSource(elastoDyn.bladeNodes.source, "vorn5mw_elastodyn.dat", "BldNodes", 88);
    ASSERT_EQ(elastoDyn.tipMass.size(), 3U);
    EXPECT_EQ(elastoDyn.tipMass[0].value, 0.0);
    ASSERT_EQ(elastoDyn.blades.size(), 3U);
    // All three blades must hold the full table of 49 rows, with fractions running from 0 at the
    // first row to 1 at the last. Checking both ends and a row near the start catches a row lost
    // or added at either end.
    for (const ElastoDynBlade& blade : elastoDyn.blades) {
        EXPECT_EQ(blade.adjustBladeMass.value, 1.04536);
        ASSERT_EQ(blade.bladeFraction.size(), 49U);
        ASSERT_EQ(blade.massDensity.size(), 49U);
        EXPECT_EQ(blade.bladeFraction.front(), 0.0);
        EXPECT_EQ(blade.bladeFraction.back(), 1.0);
        EXPECT_EQ(blade.massDensity.front(), 678.935);
        EXPECT_EQ(blade.massDensity[2], 773.363);
        EXPECT_EQ(blade.massDensity.back(), 10.319);
    }
    // A value read from a referenced file names that file as its source, not the file that refers
    // to it.
    expectSource(elastoDyn.blades[0].adjustBladeMass.source, "vorn5mw_elastodyn_blade.dat", "AdjBlMs", 11);

    const AeroDyn& aeroDyn = model.aeroDyn;
    // The density is optional, and dereferencing an empty optional is undefined, so its presence
    // is asserted first. The small deck covers the empty case.
    ASSERT_TRUE(aeroDyn.airDensity.has_value());
    EXPECT_EQ(aeroDyn.airDensity->value, 1.225);
    ASSERT_TRUE(aeroDyn.kinematicViscosity.has_value());
    EXPECT_EQ(aeroDyn.kinematicViscosity->value, 1.464e-5);
    EXPECT_TRUE(aeroDyn.tipLoss);
    EXPECT_TRUE(aeroDyn.hubLoss);
    EXPECT_TRUE(aeroDyn.tangentialInduction);
    EXPECT_FALSE(aeroDyn.axialDrag);
    EXPECT_FALSE(aeroDyn.tangentialDrag);
    EXPECT_EQ(aeroDyn.tableMode.value, 1.0);
    EXPECT_EQ(aeroDyn.columnMoment.value, 4.0);
    ASSERT_EQ(aeroDyn.bladeFiles.size(), 3U);
    ASSERT_EQ(aeroDyn.airfoils.size(), 8U);
    EXPECT_EQ(aeroDyn.airfoilFiles[7].value, kSharedDeck + "/airfoils/af8.dat");
    // These tables cover the full circle, from -180 to 180 degrees, with a single Reynolds number
    // per file.
    for (const AirfoilFile& airfoil : aeroDyn.airfoils) {
        ASSERT_EQ(airfoil.tables.size(), 1U);
        EXPECT_EQ(airfoil.tables[0].reynoldsMillions.value, 0.75);
        EXPECT_EQ(airfoil.tables[0].alphaDegrees.front(), -180.0);
        EXPECT_EQ(airfoil.tables[0].alphaDegrees.back(), 180.0);
    }
    // Lift, drag and moment are parallel to the angles: index 1 in all of them is the second row
    // of the table.
    const PolarTable& third = aeroDyn.airfoils[2].tables[0];
    ASSERT_EQ(third.alphaDegrees.size(), 136U);
    EXPECT_EQ(third.lift[1], 0.218);
    EXPECT_EQ(third.drag[1], 0.0699);
    EXPECT_EQ(third.moment[1], 0.0934);

    // 19 nodes: the row after the table (set apart by a comment) is not one of them.
    ASSERT_EQ(aeroDyn.blade.nodes.size(), 19U);
    // The last span lies just inside the blade length given by the radii above, 63.0 - 1.5 = 61.5.
    EXPECT_EQ(aeroDyn.blade.nodes.back().span, 61.4999);
    EXPECT_EQ(aeroDyn.blade.nodes[4].twistDegrees, 13.308);
    EXPECT_EQ(aeroDyn.blade.nodes[4].chord, 4.557);
    // Airfoil numbers are kept counting from 1, as the first node's 1 and the last node's 8 of
    // eight airfoils show. Subtract one to index airfoils: number 3 is airfoils[2].
    EXPECT_EQ(aeroDyn.blade.nodes[4].airfoil, 3);
    EXPECT_EQ(aeroDyn.blade.nodes.front().airfoil, 1);
    EXPECT_EQ(aeroDyn.blade.nodes.back().airfoil, 8);

    const ServoDyn& servoDyn = model.servoDyn;
    EXPECT_EQ(servoDyn.generatorEfficiencyPercent.value, 94.4);
    expectSource(servoDyn.generatorEfficiencyPercent.source, "vorn5mw_servodyn.dat", "GenEff", 21);
    EXPECT_EQ(servoDyn.pitchControlMode.value, 5.0);
    EXPECT_EQ(servoDyn.torqueControlMode.value, 5.0);
    // This stays text because the entry may be a word instead of a number, as in the small deck.
    // Here it is twice the main time step, 2 * 0.00625 = 0.0125.
    EXPECT_EQ(servoDyn.dllDt.value, "0.0125");
    expectSource(servoDyn.dllDt.source, "vorn5mw_servodyn.dat", "DLL_DT", 80);
    EXPECT_EQ(servoDyn.pitchControlType.value, 0.0);
    EXPECT_EQ(servoDyn.dllProcName.value, "DISCON");
    // Unlike aeroFile, the library name and the input file name below are left as bare names,
    // without the deck's directory.
    EXPECT_EQ(servoDyn.dllFileName.value, "libdiscon.so");
    EXPECT_EQ(servoDyn.dllInFile.value, "vorn5mw.in");
}

TEST(OpenFastModel, ReadsTheSmallDeck)
{
    const Model model = readModel(kSmallDeck + "/breeze10.fst");

    EXPECT_EQ(model.main.dt.value, 0.0125);
    EXPECT_EQ(model.main.compInflow.value, 1.0);
    EXPECT_EQ(model.main.airDensity.value, 1.2);
    EXPECT_EQ(model.main.kinematicViscosity.value, 1.5e-5);
    EXPECT_EQ(model.main.inflowFile.value, kSmallDeck + "/breeze10_inflowwind.dat");

    const ElastoDyn& elastoDyn = model.elastoDyn;
    EXPECT_EQ(elastoDyn.tipRadius.value, 10.0);
    EXPECT_EQ(elastoDyn.hubRadius.value, 0.5);
    EXPECT_EQ(elastoDyn.preconeDegrees[1].value, -2.0);
    EXPECT_EQ(elastoDyn.shaftTiltDegrees.value, -4.0);
    EXPECT_EQ(elastoDyn.tipMass[2].value, 2.0);
    EXPECT_EQ(elastoDyn.hubInertia.value, 350.0);
    EXPECT_EQ(elastoDyn.generatorInertia.value, 1.8);
    EXPECT_EQ(elastoDyn.gearboxEfficiencyPercent.value, 96.0);
    EXPECT_EQ(elastoDyn.gearboxRatio.value, 25.0);
    EXPECT_EQ(elastoDyn.bladeNodes.value, 8.0);
    EXPECT_EQ(elastoDyn.bladeFiles[1].value, kSmallDeck + "/breeze10_elastodyn_blade.dat");
    const ElastoDynBlade& structure = elastoDyn.blades[0];
    EXPECT_EQ(structure.adjustBladeMass.value, 1.03);
    // Comparing whole vectors checks the row count and the order as well as the values.
    EXPECT_EQ(structure.bladeFraction, (std::vector<double>{0.0, 0.1, 0.3, 0.6, 0.85, 1.0}));
    EXPECT_EQ(structure.massDensity, (std::vector<double>{95.0, 70.0, 45.0, 28.0, 15.0, 8.0}));
    // The rows are plain doubles with no source of their own, so one source stands for the whole
    // table.
    expectSource(structure.tableSource, "breeze10_elastodyn_blade.dat", "BlFract", 17);

    const AeroDyn& aeroDyn = model.aeroDyn;
    // Both spellings leave the optional empty, while the main file's density, 1.2, is still
    // available in model.main.
    EXPECT_FALSE(aeroDyn.airDensity.has_value());          // "default", quoted
    EXPECT_FALSE(aeroDyn.kinematicViscosity.has_value());  // default, bare
    EXPECT_TRUE(aeroDyn.tipLoss);
    EXPECT_FALSE(aeroDyn.hubLoss);
    EXPECT_TRUE(aeroDyn.tangentialInduction);
    EXPECT_TRUE(aeroDyn.axialDrag);
    EXPECT_FALSE(aeroDyn.tangentialDrag);
    expectSource(aeroDyn.axialDragSource, "breeze10_aerodyn.dat", "AIDrag", 32);
    EXPECT_EQ(aeroDyn.tableMode.value, 2.0);
    ASSERT_EQ(aeroDyn.airfoilFiles.size(), 3U);
    EXPECT_EQ(aeroDyn.airfoilFiles[2].value, kSmallDeck + "/polars/thin.dat");
    EXPECT_EQ(aeroDyn.airfoilFiles[2].source.line, 64);

    const AirfoilFile& cylinder = aeroDyn.airfoils[0];
    ASSERT_EQ(cylinder.tables.size(), 1U);
    EXPECT_EQ(cylinder.tables[0].alphaDegrees, (std::vector<double>{-180.0, -90.0, 0.0, 90.0, 180.0}));
    // The parentheses matter: they make five copies of 0.6, whereas braces would make a list of
    // two values, 5 and 0.6.
    EXPECT_EQ(cylinder.tables[0].drag, (std::vector<double>(5, 0.6)));

    const AirfoilFile& thick = aeroDyn.airfoils[1];
    // One file may hold several tables, kept in file order. The sizes below show that the second
    // table neither runs on into the first nor is cut short.
    ASSERT_EQ(thick.tables.size(), 2U);
    EXPECT_EQ(thick.tables[0].reynoldsMillions.value, 0.5);
    EXPECT_EQ(thick.tables[1].reynoldsMillions.value, 1.5);
    expectSource(thick.tables[1].reynoldsMillions.source, "thick.dat", "Re", 60);
    for (const PolarTable& table : thick.tables) {
        EXPECT_EQ(table.alphaDegrees.size(), 40U);
        EXPECT_EQ(table.moment.size(), 40U);
    }
    // The same row differs between the tables, 0.63 against 0.7, so mixing them up would be
    // noticed.
    EXPECT_EQ(thick.tables[0].lift[20], 0.63);  // at 4 deg
    EXPECT_EQ(thick.tables[1].lift[20], 0.7);

    // at() throws if the file gave no table, which the framework reports as a failure, where []
    // would be undefined.
    const PolarTable& thin = aeroDyn.airfoils[2].tables.at(0);
    EXPECT_EQ(thin.alphaDegrees.size(), 40U);
    EXPECT_EQ(thin.alphaDegrees[21], 6.0);
    EXPECT_EQ(thin.lift[21], 0.84);
    EXPECT_EQ(thin.drag[21], 0.0121);
    EXPECT_EQ(thin.moment[21], -0.075);

    const std::vector<AeroDynBladeNode>& nodes = aeroDyn.blade.nodes;
    ASSERT_EQ(nodes.size(), 6U);
    EXPECT_EQ(nodes[3].span, 5.5);
    EXPECT_EQ(nodes[3].twistDegrees, 3.0);
    EXPECT_EQ(nodes[3].chord, 0.63);
    // Number 3 leads to airfoils[2], the thin profile checked above.
    EXPECT_EQ(nodes[3].airfoil, 3);
    EXPECT_EQ(nodes[0].airfoil, 1);

    EXPECT_EQ(model.servoDyn.generatorEfficiencyPercent.value, 95.5);
    EXPECT_EQ(model.servoDyn.dllDt.value, "default");
    EXPECT_EQ(model.servoDyn.dllProcName.value, "DISCON");
    EXPECT_EQ(model.servoDyn.dllInFile.value, "breeze10.in");
}

}  // namespace
}  // namespace discon::openfast
