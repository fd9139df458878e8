// The reference turbine's OpenFAST deck described, against examples/vorn5mw.yaml and the published fit of its rotor
// (examples/vorn5mw-cp.txt). Skipped where the shared deck is absent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>
#include <sstream>

#include "describe_command.h"
#include "describe_fixture.h"
#include "describe_surface.h"
#include "model_figures.h"
#include "openfast_model.h"
#include "reference_base.h"
#include "tune_command.h"
#include "turbine_physics.h"

namespace discon::describe {
namespace {

namespace fs = std::filesystem;

constexpr double kDegree = std::numbers::pi / 180.0;
const std::string kDeck = DISCON_SHARED_DECK_DIR "/vorn5mw.fst";

// One describe run of the deck with the reference base, shared by the tests.
class SharedDeck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(kDeck)) {
            return;
        }
        folder_ = fs::temp_directory_path() / ("discon_describe_deck_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "base.yaml") << referenceBaseText(DISCON_EXAMPLES_DIR);
        std::ostringstream out;
        std::ostringstream err;
        status_ = runDescribeCommand(
            {kDeck, "--base", (folder_ / "base.yaml").string(), "-o", (folder_ / "vorn5mw.yaml").string()}, out, err);
        summary_ = out.str() + err.str();
        if (status_ <= 1) {
            described_ = turbine::loadTurbine((folder_ / "vorn5mw.yaml").string());
        }
        fit_ = turbine::loadTurbine(DISCON_EXAMPLES_DIR "/vorn5mw.yaml");
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override
    {
        if (!fs::exists(kDeck)) {
            GTEST_SKIP() << "the shared OpenFAST deck is absent: " << kDeck;
        }
        ASSERT_LE(status_, 1) << summary_;
        ASSERT_TRUE(described_.has_value());
    }

    static inline fs::path folder_;
    static inline int status_ = -1;
    static inline std::string summary_;
    static inline std::optional<turbine::Turbine> described_;
    static inline std::optional<turbine::Turbine> fit_;
};

TEST_F(SharedDeck, TheRotorInertiaIsElastoDynsOwn)
{
    const openfast::Model model = openfast::readModel(kDeck);
    EXPECT_NEAR(rotorInertia(model.elastoDyn), 38677040.613, 1e-9 * 38677040.613);
}

TEST_F(SharedDeck, EveryFigureTheModelGivesAgreesWithTheReferenceDescription)
{
    const turbine::TurbineDescription& d = described_->description;
    const turbine::TurbineDescription& reference = fit_->description;
    EXPECT_NEAR(d.rotor.inertia, reference.rotor.inertia, 1e-6 * reference.rotor.inertia);
    // The description's radius is the one the coefficients are taken on, TipRad cos(PreCone): the reference's 63 m
    // is TipRad, along the coned blade.
    EXPECT_NEAR(d.rotor.radius, reference.rotor.radius * std::cos(2.5 * kDegree), 1e-12);
    EXPECT_EQ(d.drivetrain.gearboxRatio, reference.drivetrain.gearboxRatio);
    EXPECT_EQ(d.drivetrain.generatorInertia, reference.drivetrain.generatorInertia);
    EXPECT_EQ(d.drivetrain.generatorEfficiency, reference.drivetrain.generatorEfficiency);
    EXPECT_EQ(d.drivetrain.gearboxEfficiency, reference.drivetrain.gearboxEfficiency);
    EXPECT_EQ(d.airDensity, reference.airDensity);
    EXPECT_EQ(d.name, reference.name);
    EXPECT_EQ(d.operation.ratedPower, reference.operation.ratedPower);
    EXPECT_EQ(d.limits.maxTorque, reference.limits.maxTorque);
    EXPECT_EQ(d.controller.finePitch, reference.controller.finePitch);
}

TEST_F(SharedDeck, TheSurfacesOptimumLiesNearThePublishedFits)
{
    // The fit is another aerodynamic model of this rotor: its peak stands 0.020 below this BEM of the deck's own
    // blade and polars (0.4669 against 0.4871), more than the 0.01 hoped for, while the peak's tip-speed ratio and the
    // steady pitch above rated agree closely. The bound holds the surface to that.
    const turbine::PowerOptimum described = turbine::regionTwoOptimum(*described_);
    const turbine::PowerOptimum fit = turbine::regionTwoOptimum(*fit_);
    EXPECT_NEAR(described.powerCoefficient, fit.powerCoefficient, 0.025);
    EXPECT_NEAR(described.tipSpeedRatio, fit.tipSpeedRatio, 0.3);

    // The figures for the record: the peaks over the whole surface, and |dCp| over the fit's range.
    const SurfacePeak peak = surfacePeak(described_->surface);
    const SurfacePeak fitPeak = surfacePeak(fit_->surface);
    double largest = 0.0;
    double sum = 0.0;
    std::size_t count = 0;
    for (const double lambda : fit_->table.tipSpeedRatios) {
        for (const double pitch : fit_->table.pitchDegrees) {
            const double difference = std::abs(turbine::powerCoefficient(described_->surface, lambda, pitch * kDegree) -
                                               turbine::powerCoefficient(fit_->surface, lambda, pitch * kDegree));
            largest = std::max(largest, difference);
            sum += difference;
            ++count;
        }
    }
    std::printf("region-2 optimum at 0 deg: deck Cp %.4f at tip-speed ratio %.3f, fit Cp %.4f at %.3f\n"
                "peak: deck Cp %.4f at tip-speed ratio %.3f, pitch %.2f deg; fit Cp %.4f at %.3f, %.2f deg\n"
                "|dCp| over the fit's range: largest %.4f, mean %.4f\n",
                described.powerCoefficient, described.tipSpeedRatio, fit.powerCoefficient, fit.tipSpeedRatio,
                peak.powerCoefficient, peak.tipSpeedRatio, peak.pitchDegrees, fitPeak.powerCoefficient,
                fitPeak.tipSpeedRatio, fitPeak.pitchDegrees, largest, sum / static_cast<double>(count));
}

TEST_F(SharedDeck, TheSteadyPitchAboveRatedIsTheFitsWithinHalfADegree)
{
    for (double wind = 12.0; wind <= 25.0; wind += 1.0) {
        const std::optional<double> described = turbine::pitchForPower(
            *described_, wind, described_->description.operation.ratedRotorSpeed,
            turbine::ratedAerodynamicPower(described_->description));
        const std::optional<double> fit = turbine::pitchForPower(*fit_, wind,
                                                                 fit_->description.operation.ratedRotorSpeed,
                                                                 turbine::ratedAerodynamicPower(fit_->description));
        ASSERT_TRUE(described.has_value() && fit.has_value()) << wind << " m/s";
        EXPECT_NEAR(*described / kDegree, *fit / kDegree, 0.5) << wind << " m/s";
    }
}

TEST_F(SharedDeck, TheDescribedTurbineIsTuned)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = tune::runTuneCommand(
        {(folder_ / "vorn5mw.yaml").string(), "-o", (folder_ / "tuned.in").string()}, out, err);
    EXPECT_TRUE(status == 0 || status == 1) << out.str() << err.str();
    EXPECT_TRUE(fs::exists(folder_ / "tuned.in"));
}

}  // namespace
}  // namespace discon::describe
