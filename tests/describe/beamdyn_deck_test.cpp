// The shared 10 MW deck with BeamDyn blades: its rotor inertia from the BeamDyn files against the figures its
// inertia-reference.txt gives (the BeamDyn blade integrated directly, and ElastoDyn's own for the deck's ElastoDyn
// blade file). Skipped where the shared deck is absent; the deck is read where it lies, never copied.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "describe_fixture.h"
#include "model_figures.h"
#include "openfast_files.h"
#include "openfast_model.h"

namespace discon::describe {
namespace {

namespace fs = std::filesystem;

const fs::path kBar10 = fs::path(DISCON_SHARED_OPENFAST_DIR) / "bar10";

// inertia-reference.txt: HubIner + 3 blades integrated directly from BeamDyn's mass matrices, and ElastoDyn's own.
constexpr double kBeamDynRotorInertia = 288205935.208;
constexpr double kElastoDynRotorInertia = 298875616.678;
constexpr double kBeamDynBladeMass = 58203.246;  // BeamDyn's own summary of the blade

std::string textOf(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

class Bar10Deck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kBar10 / "BAR_10.fst")) {
            GTEST_SKIP() << "the shared BeamDyn deck is absent: " << kBar10;
        }
    }
};

TEST_F(Bar10Deck, TheBeamDynRotorInertiaIsTheBladesIntegratedOnTheirKeyPointLine)
{
    const openfast::Model model = openfast::readModel((kBar10 / "BAR_10.fst").string());
    ASSERT_EQ(model.beamDyn.size(), 3U);
    EXPECT_TRUE(model.elastoDyn.blades.empty());
    const openfast::BeamDyn& blade = model.beamDyn.front();
    EXPECT_EQ(blade.keyZ.size(), 50U);
    EXPECT_EQ(blade.blade.stationFraction.size(), 30U);

    const BladeMass mass = beamDynBladeMass(blade, model.elastoDyn.hubRadius.value,
                                            model.elastoDyn.preconeDegrees.front().value);
    EXPECT_NEAR(mass.mass, kBeamDynBladeMass, 1e-4 * kBeamDynBladeMass);
    EXPECT_NEAR(mass.length, 100.175, 1e-3);

    const ModelFigures figures = modelFigures(model);
    EXPECT_NEAR(figures.rotorInertia.value, kBeamDynRotorInertia, 5e-3 * kBeamDynRotorInertia);
    std::printf("bar10 BeamDyn: blade mass %.3f kg, length %.4f m, second moment %.3f kg m^2, rotor %.3f kg m^2 "
                "(%+.4f %% from %.3f)\n",
                mass.mass, mass.length, mass.secondMoment, figures.rotorInertia.value,
                100.0 * (figures.rotorInertia.value / kBeamDynRotorInertia - 1.0), kBeamDynRotorInertia);
}

TEST_F(Bar10Deck, TheElastoDynVariantsInertiaIsElastoDynsOwn)
{
    // The deck with CompElast 1, written beside the test and naming the shared files by their absolute paths.
    const fs::path folder = fs::path(::testing::TempDir()) / "bar10-elastodyn";
    fs::create_directories(folder);
    std::string main = textOf(kBar10 / "BAR_10.fst");
    const std::string compElast = "2                      CompElast";
    ASSERT_NE(main.find(compElast), std::string::npos);
    main.replace(main.find(compElast), 1, "1");
    replaceAll(main, "\"BAR_10_", "\"" + kBar10.string() + "/BAR_10_");
    const fs::path path = folder / "BAR_10_ED.fst";
    std::ofstream(path, std::ios::binary) << main;

    const openfast::Model model = openfast::readModel(path.string());
    fs::remove_all(folder);
    EXPECT_TRUE(model.beamDyn.empty());
    ASSERT_EQ(model.elastoDyn.blades.size(), 3U);
    // The ElastoDyn main file labels its blade files BldFile1..3; OpenFAST reads them by position.
    EXPECT_EQ(model.elastoDyn.bladeFiles[2].source.key, "BldFile(3)");
    const ModelFigures figures = modelFigures(model);
    EXPECT_NEAR(figures.rotorInertia.value, kElastoDynRotorInertia, 1e-9 * kElastoDynRotorInertia);
    std::printf("bar10 ElastoDyn: rotor %.3f kg m^2 (ElastoDyn's %.3f)\n", figures.rotorInertia.value,
                kElastoDynRotorInertia);
}

// The small deck's BeamDyn main file with its key points on the straight line x = a z, y = b z (two members), and a
// blade file of `stations` equal stations of 100 kg/m.
struct StraightBlade {
    std::string main;
    std::string blade;
};

StraightBlade straightBlade(double a, double b, int stations)
{
    const fs::path small = fs::path(DISCON_TEST_DATA_DIR) / "openfast";
    std::string main = fileText(small / "breeze10_beamdyn.dat");
    const std::vector<double> z{0.0, 1.5, 3.5, 5.5, 7.5, 9.5};
    std::string rows;
    for (const double at : z) {
        rows += std::to_string(a * at) + " " + std::to_string(b * at) + " " + std::to_string(at) + " 0.0\n";
    }
    const std::size_t first = main.find("  0.000                 0.000                 0.000");
    const std::size_t last = main.find("---------------------- MESH");
    main.replace(first, last - first, rows);

    const std::string original = fileText(small / "breeze10_beamdyn_blade.dat");
    std::string blade = original.substr(0, original.find(" 0.000000\n"));
    blade = replaced(blade, "6                      station_total", std::to_string(stations) + "   station_total");
    for (int station = 0; station < stations; ++station) {
        blade += std::to_string(static_cast<double>(station) / (stations - 1)) + "\n";
        for (const double mass : {0.0, 100.0}) {
            for (int row = 0; row < 6; ++row) {
                for (int column = 0; column < 6; ++column) {
                    blade += row == column ? (mass > 0.0 ? " 100.0" : " 1e9") : " 0.0";
                }
                blade += "\n";
            }
            blade += "\n";
        }
    }
    return {main, blade};
}

class SmallBeamDynBlade : public ScratchFolder {
protected:
    openfast::BeamDyn read(const StraightBlade& files) const
    {
        write("breeze10_beamdyn_blade.dat", files.blade);
        return openfast::readBeamDyn(write("breeze10_beamdyn.dat", files.main), {"t.fst", "BDBldFile(1)", 35});
    }
};

TEST_F(SmallBeamDynBlade, AStraightLinesSecondMomentIsTheIntegralOnTheConedInclinedLine)
{
    constexpr double kHub = 0.5;
    constexpr double kLength = 9.5;
    const double cone = -2.0 * std::numbers::pi / 180.0;
    struct Line {
        double a, b;
    };
    // Along the pitch axis; inclined towards the tower side (x) and in the rotor plane (y).
    for (const Line line : {Line{0.0, 0.0}, Line{-0.05, 0.0}, Line{0.0, 0.04}, Line{0.06, -0.03}}) {
        SCOPED_TRACE(std::to_string(line.a) + ", " + std::to_string(line.b));
        const BladeMass mass = beamDynBladeMass(read(straightBlade(line.a, line.b, 201)), kHub, -2.0);
        // r = c0 + c1 z radially, b z in the rotor plane, ds = sqrt(1 + a^2 + b^2) dz.
        const double stretch = std::sqrt(1.0 + line.a * line.a + line.b * line.b);
        const double c0 = kHub * std::cos(cone);
        const double c1 = std::cos(cone) - line.a * std::sin(cone);
        const double radial = (std::pow(c0 + c1 * kLength, 3) - std::pow(c0, 3)) / (3.0 * c1);
        const double inPlane = line.b * line.b * std::pow(kLength, 3) / 3.0;
        const double expected = 100.0 * stretch * (radial + inPlane);
        EXPECT_NEAR(mass.mass, 100.0 * stretch * kLength, 1e-9 * 100.0 * kLength);
        EXPECT_NEAR(mass.length, stretch * kLength, 1e-9 * kLength);
        EXPECT_NEAR(mass.secondMoment, expected, 2e-5 * expected);
    }
}

TEST_F(SmallBeamDynBlade, BladesThatDifferAreRefusedAndOneBladeForAllIsRead)
{
    const fs::path deck = folder / "deck";
    fs::copy(fs::path(DISCON_TEST_DATA_DIR) / "openfast", deck, fs::copy_options::recursive);
    std::string main = replaced(fileText(deck / "breeze10.fst"), "          1   CompElast", "          2   CompElast");
    for (int blade = 1; blade <= 3; ++blade) {
        main = replaced(main, "\"unused\"      BDBldFile(" + std::to_string(blade) + ")",
                        "\"breeze10_beamdyn.dat\" BDBldFile(" + std::to_string(blade) + ")");
    }
    std::ofstream(deck / "breeze10.fst", std::ios::binary) << main;
    const openfast::Model model = openfast::readModel((deck / "breeze10.fst").string());
    ASSERT_EQ(model.beamDyn.size(), 3U);
    // The ElastoDyn blade files are not read with BeamDyn blades.
    EXPECT_TRUE(model.elastoDyn.blades.empty());
    const ModelFigures figures = modelFigures(model);
    const BladeMass blade = beamDynBladeMass(model.beamDyn[0], 0.5, -2.0);
    EXPECT_NEAR(figures.rotorInertia.value, model.elastoDyn.hubInertia.value + 3.0 * blade.secondMoment, 1e-9);

    // A third blade of another file with other masses.
    std::string other = fileText(deck / "breeze10_beamdyn.dat");
    other = replaced(other, "\"breeze10_beamdyn_blade.dat\"", "\"other_blade.dat\"");
    std::ofstream(deck / "other.dat", std::ios::binary) << other;
    std::ofstream(deck / "other_blade.dat", std::ios::binary) << replaced(
        fileText(deck / "breeze10_beamdyn_blade.dat"), " 9.500000e+01  0.000000e+00", " 9.600000e+01  0.000000e+00");
    std::ofstream(deck / "breeze10.fst", std::ios::binary)
        << replaced(main, "\"breeze10_beamdyn.dat\" BDBldFile(3)", "\"other.dat\" BDBldFile(3)");
    try {
        modelFigures(openfast::readModel((deck / "breeze10.fst").string()));
        ADD_FAILURE() << "no error";
    } catch (const UnsupportedModel& error) {
        EXPECT_EQ(std::string(error.what()),
                  (deck / "breeze10.fst").string() + ":37: BDBldFile(3): \"" + (deck / "other.dat").string() +
                      "\" describes another blade than BDBldFile(1) \"" + (deck / "breeze10_beamdyn.dat").string() +
                      "\": the rotor's figures take one blade for all");
    }
}

}  // namespace
}  // namespace discon::describe
