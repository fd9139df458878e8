// The shared 10 MW deck with BeamDyn blades: its rotor inertia from the BeamDyn files against the figures its
// inertia-reference.txt gives (the BeamDyn blade integrated directly, and ElastoDyn's own for the deck's ElastoDyn
// blade file). Skipped where the shared deck is absent; the deck is read where it lies, never copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model_figures.h"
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

}  // namespace
}  // namespace discon::describe
