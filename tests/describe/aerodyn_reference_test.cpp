// The surface against OpenFAST's own AeroDyn on the two shared decks (aerodyn-reference.csv beside each: steady,
// rigid rotor, lambda 2 to 14 by 0.5 and pitch -4 to 30 deg by 1, untilted and at the deck's tilt, and for bar10
// also with prebend and sweep zeroed). Both tables are on R = TipRad cos(PreCone) and the free-stream wind, as the
// surface is, so they compare as they stand. bar10's blades are BeamDyn's, which the surface does not need: its rotor
// is made from the AeroDyn files and ElastoDyn's rotor figures directly. Skipped where the decks are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "describe_surface.h"
#include "model_figures.h"
#include "number_text.h"
#include "openfast_model.h"
#include "power_surface.h"
#include "rotor_bem.h"
#include "shared_rotors.h"

namespace discon::describe {
namespace {

namespace fs = std::filesystem;

constexpr double kDegree = std::numbers::pi / 180.0;
const std::string kShared = DISCON_SHARED_OPENFAST_DIR;

// One set of the reference table: its rows by tip-speed ratio and pitch.
struct ReferenceSet {
    std::vector<double> tipSpeedRatios;
    std::vector<double> pitchDegrees;
    std::map<std::pair<double, double>, std::pair<double, double>> coefficients;  // (lambda, pitch) -> (cp, ct)
};

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) {
        out.push_back(field);
    }
    return out;
}

double numberIn(const std::string& text)
{
    const turbine::NumberText number = turbine::parseNumber(text);
    EXPECT_EQ(number.status, turbine::NumberStatus::ok) << text;
    return number.value;
}

// The rows of one tilt (and, where the table has the column, one prebend).
ReferenceSet readReference(const std::string& path, double tiltDegrees, const std::string& prebend)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    const std::vector<std::string> header = fields(line);
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::size_t tilt = column("tilt_deg");
    const std::size_t tsr = column("tsr");
    const std::size_t pitch = column("pitch_deg");
    const std::size_t cp = column("cp");
    const std::size_t ct = column("ct");
    const std::size_t bend = column("prebend");
    ReferenceSet set;
    while (std::getline(file, line)) {
        const std::vector<std::string> row = fields(line);
        if (numberIn(row[tilt]) != tiltDegrees || (bend < row.size() && row[bend] != prebend)) {
            continue;
        }
        const double lambda = numberIn(row[tsr]);
        const double degrees = numberIn(row[pitch]);
        set.coefficients[{lambda, degrees}] = {numberIn(row[cp]), numberIn(row[ct])};
        if (std::find(set.tipSpeedRatios.begin(), set.tipSpeedRatios.end(), lambda) == set.tipSpeedRatios.end()) {
            set.tipSpeedRatios.push_back(lambda);
        }
        if (std::find(set.pitchDegrees.begin(), set.pitchDegrees.end(), degrees) == set.pitchDegrees.end()) {
            set.pitchDegrees.push_back(degrees);
        }
    }
    std::sort(set.tipSpeedRatios.begin(), set.tipSpeedRatios.end());
    std::sort(set.pitchDegrees.begin(), set.pitchDegrees.end());
    return set;
}

// The vorn5mw deck's rotor as discon-describe makes it.
turbine::BemRotor vorn5mwRotor()
{
    const openfast::Model model = openfast::readModel(kShared + "/vorn5mw/vorn5mw.fst");
    return bemRotor(model, modelFigures(model));
}

turbine::BemRotor withoutPrebend(turbine::BemRotor rotor)
{
    for (turbine::BladeNode& node : rotor.nodes) {
        node.curveOffset = 0.0;
        node.sweepOffset = 0.0;
        node.curveAngle = 0.0;
    }
    return rotor;
}

struct Agreement {
    std::size_t points = 0;
    double meanPower = 0.0;
    double largestPower = 0.0;
    double meanThrust = 0.0;
    SurfacePeak ours;
    SurfacePeak aeroDyn;
};

Agreement compare(const turbine::BemRotor& rotor, const ReferenceSet& reference)
{
    turbine::BemGrid grid;
    grid.tipSpeedRatios = reference.tipSpeedRatios;
    grid.pitchDegrees = reference.pitchDegrees;
    const turbine::PerformanceTable ours = turbine::computeBemSurface(rotor, grid).table;
    turbine::PerformanceTable theirs = ours;
    Agreement agreement;
    const std::size_t columns = grid.pitchDegrees.size();
    for (std::size_t row = 0; row < grid.tipSpeedRatios.size(); ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            const auto [cp, ct] = reference.coefficients.at({grid.tipSpeedRatios[row], grid.pitchDegrees[column]});
            const std::size_t at = row * columns + column;
            theirs.powerCoefficients[at] = cp;
            if (!(cp > 0.0)) {
                continue;
            }
            const double power = std::abs(ours.powerCoefficients[at] - cp);
            ++agreement.points;
            agreement.meanPower += power;
            agreement.largestPower = std::max(agreement.largestPower, power);
            agreement.meanThrust += std::abs(ours.thrustCoefficients[at] - ct);
        }
    }
    agreement.meanPower /= static_cast<double>(agreement.points);
    agreement.meanThrust /= static_cast<double>(agreement.points);
    agreement.ours = surfacePeak(turbine::makePowerSurface(ours));
    agreement.aeroDyn = surfacePeak(turbine::makePowerSurface(theirs));
    return agreement;
}

struct ReferenceCase {
    const char* name;
    const char* deck;
    double tiltDegrees;
    const char* prebend;  // the table's prebend column; "" where it has none
    double largest;       // the largest |dCp| allowed
};

class AeroDynReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(AeroDynReference, TheSurfaceAgreesWithAeroDynWithinTheTolerance)
{
    const ReferenceCase& c = GetParam();
    const std::string csv = kShared + "/" + c.deck + "/aerodyn-reference.csv";
    if (!fs::exists(csv)) {
        GTEST_SKIP() << "the AeroDyn reference table is absent: " << csv;
    }
    const ReferenceSet reference = readReference(csv, c.tiltDegrees, c.prebend);
    ASSERT_EQ(reference.coefficients.size(), 875U);
    turbine::BemRotor rotor = std::string(c.deck) == "vorn5mw" ? vorn5mwRotor() : bar10Rotor(kShared + "/bar10/");
    if (std::string(c.prebend) == "zero") {
        rotor = withoutPrebend(rotor);
    }
    rotor.shaftTilt = c.tiltDegrees * kDegree;
    const Agreement a = compare(rotor, reference);
    std::printf("%s: %zu points, mean |dCp| %.5f, largest %.5f, mean |dCt| %.5f; Cp_max %.5f at %.3f, %.2f deg "
                "(AeroDyn %.5f at %.3f, %.2f deg)\n",
                c.name, a.points, a.meanPower, a.largestPower, a.meanThrust, a.ours.powerCoefficient,
                a.ours.tipSpeedRatio, a.ours.pitchDegrees, a.aeroDyn.powerCoefficient, a.aeroDyn.tipSpeedRatio,
                a.aeroDyn.pitchDegrees);
    EXPECT_LE(a.meanPower, 0.001);
    EXPECT_LE(a.largestPower, c.largest);
    EXPECT_LE(a.meanThrust, 0.002);
    EXPECT_NEAR(a.ours.powerCoefficient, a.aeroDyn.powerCoefficient, 0.002);
    EXPECT_NEAR(a.ours.tipSpeedRatio, a.aeroDyn.tipSpeedRatio, 0.1);
}

TEST(AeroDynReferenceRotor, Bar10ReadWholeIsTheRotorMadeFromItsAeroDynFiles)
{
    const std::string deck = kShared + "/bar10/BAR_10.fst";
    if (!fs::exists(deck)) {
        GTEST_SKIP() << "the shared deck is absent: " << deck;
    }
    const openfast::Model model = openfast::readModel(deck);
    const turbine::BemRotor whole = bemRotor(model, modelFigures(model));
    const turbine::BemRotor direct = bar10Rotor(kShared + "/bar10/");
    turbine::BemGrid grid;
    grid.tipSpeedRatios = {4.0, 10.0, 13.0};
    grid.pitchDegrees = {-2.0, 0.0, 12.0};
    EXPECT_EQ(whole.shaftTilt, direct.shaftTilt);
    EXPECT_EQ(turbine::computeBemSurface(whole, grid).table.powerCoefficients,
              turbine::computeBemSurface(direct, grid).table.powerCoefficients);
}

INSTANTIATE_TEST_SUITE_P(Decks, AeroDynReference,
                         // Tilted, the 5 MW rotor's largest difference (0.0052) is at tip-speed ratio 12.5 and pitch
                         // -4 deg, on the edge of its stall: there AeroDyn's own result moves by 0.0043 with its
                         // dynamic inflow model, and the in-plane wind's cyclic load and skewed wake, which the surface
                         // neglects, act.
                         ::testing::Values(ReferenceCase{"vorn5mw_untilted", "vorn5mw", 0.0, "", 0.004},
                                           ReferenceCase{"vorn5mw_tilted", "vorn5mw", -5.0, "", 0.0055},
                                           ReferenceCase{"bar10_untilted", "bar10", 0.0, "deck", 0.004},
                                           ReferenceCase{"bar10_tilted", "bar10", -6.0, "deck", 0.004},
                                           ReferenceCase{"bar10_without_prebend", "bar10", 0.0, "zero", 0.004}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& param) { return param.param.name; });

}  // namespace
}  // namespace discon::describe
