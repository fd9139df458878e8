// A turbine described once, tuned by discon-tune and flown by discon-sim with the tuned file: the three commands of
// "Tuning for your turbine", on the reference turbine and on a very different one, and the reference turbine
// described by discon-describe from its OpenFAST model.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../describe/reference_base.h"
#include "dd10_turbine.h"
#include "scratch_folder.h"
#include "wind_input.h"

namespace discon::sim {
namespace {

namespace fs = std::filesystem;

// The criteria: above rated the tuned controller holds the rated speed within 1 % and the rated power within 2 %;
// after a step in the wind from below to above rated it is back within those bands for good after at most 30 s,
// and neither the rotor speed nor the electrical power peaks more than 15 % above its rated value on the way.
constexpr double kSpeedBand = 0.01;
constexpr double kPowerBand = 0.02;
constexpr double kSettlingLimit = 30.0;  // s
constexpr double kOvershootLimit = 0.15;

constexpr double kStepTime = 20.0;      // s into the run
constexpr double kAfterStep = 60.0;     // s run after the step
constexpr double kHoldDuration = 30.0;  // s of each steady run

struct TurbineCase {
    std::string description;  // the turbine description
    double ratedSpeed;        // rad/s, generator
    double ratedPower;        // W, electrical
    double holdWinds[3];      // m/s, above rated
    double stepFrom;          // m/s, below rated
    double stepTo;            // m/s, above rated
};

struct Row {
    double time;
    double generatorSpeed;
    double power;
};

std::vector<Row> runRows(const fs::path& csv)
{
    std::vector<Row> rows;
    std::istringstream stream(readFile(csv));
    std::string line;
    std::getline(stream, line);  // the header
    while (std::getline(stream, line)) {
        std::vector<double> values;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            values.push_back(parseNumber(field).value_or(NAN));
        }
        if (values.size() >= 9) {
            rows.push_back({values[0], values[3], values[8]});
        }
    }
    return rows;
}

class TunedTurbine : public ScratchFolderTest {
protected:
    TunedTurbine() : ScratchFolderTest("discon-tuned-") {}

    int run(const std::string& command) const { return runInFolder(command + " >>log.txt 2>&1"); }

    std::string log() const { return readFile(dir_ / "log.txt"); }

    // Tunes, checks the tuned file against the turbine, then flies it: the hold at three winds and the step.
    void tuneAndFly(const TurbineCase& c)
    {
        // The report's warnings (status 1) are the tuner's to give; a file must come out either way.
        const int tuned = run("'" DISCON_TUNE_EXECUTABLE "' '" + c.description + "' -o tuned.in");
        ASSERT_TRUE(tuned == 0 || tuned == 1) << log();
        ASSERT_TRUE(fs::exists(dir_ / "tuned.in")) << log();
        EXPECT_EQ(run("'" DISCON_CHECK_EXECUTABLE "' --quiet --turbine '" + c.description + "' tuned.in"), 0) << log();

        const std::string sim = "'" DISCON_SIM_EXECUTABLE "' --turbine '" + c.description +
                                "' --params tuned.in --no-plot --out runs";
        for (const double wind : c.holdWinds) {
            const std::string name = "hold" + fixed(wind, 0);
            ASSERT_EQ(run(sim + " --wind " + fixed(wind, 1) + " --duration " + fixed(kHoldDuration, 0) +
                          " --output-step 0.5 --name " + name),
                      0)
                << log();
            double speedError = 0.0;
            double powerError = 0.0;
            for (const Row& row : runRows(dir_ / "runs" / (name + ".csv"))) {
                speedError = std::max(speedError, std::abs(row.generatorSpeed - c.ratedSpeed) / c.ratedSpeed);
                powerError = std::max(powerError, std::abs(row.power - c.ratedPower) / c.ratedPower);
            }
            std::printf("%s at %.0f m/s: largest speed error %.4f %%, power error %.4f %%\n", c.description.c_str(),
                        wind, 100.0 * speedError, 100.0 * powerError);
            EXPECT_LE(speedError, kSpeedBand) << wind << " m/s";
            EXPECT_LE(powerError, kPowerBand) << wind << " m/s";
        }

        std::ofstream(dir_ / "step.txt") << "0 " << c.stepFrom << "\n"
                                         << kStepTime << " " << c.stepFrom << "\n"
                                         << kStepTime + 0.1 << " " << c.stepTo << "\n"
                                         << kStepTime + kAfterStep << " " << c.stepTo << "\n";
        ASSERT_EQ(run(sim + " --wind step.txt --output-step 0.1 --name step"), 0) << log();
        const std::vector<Row> rows = runRows(dir_ / "runs" / "step.csv");
        ASSERT_FALSE(rows.empty());
        ASSERT_LT(rows.front().generatorSpeed, (1.0 - kSpeedBand) * c.ratedSpeed) << "the step must start below rated";
        double lastOutside = kStepTime;
        double speedPeak = 0.0;
        double powerPeak = 0.0;
        for (const Row& row : rows) {
            if (row.time < kStepTime) {
                continue;
            }
            speedPeak = std::max(speedPeak, row.generatorSpeed);
            powerPeak = std::max(powerPeak, row.power);
            if (std::abs(row.generatorSpeed - c.ratedSpeed) > kSpeedBand * c.ratedSpeed ||
                std::abs(row.power - c.ratedPower) > kPowerBand * c.ratedPower) {
                lastOutside = row.time;
            }
        }
        const double settling = lastOutside - kStepTime;
        const double speedOvershoot = speedPeak / c.ratedSpeed - 1.0;
        const double powerOvershoot = powerPeak / c.ratedPower - 1.0;
        std::printf("%s, step %.1f to %.1f m/s: settled within the bands after %.1f s; overshoot of speed %.2f %%, of "
                    "power %.2f %%\n",
                    c.description.c_str(), c.stepFrom, c.stepTo, settling, 100.0 * speedOvershoot,
                    100.0 * powerOvershoot);
        EXPECT_LE(settling, kSettlingLimit);
        EXPECT_LT(rows.back().time - lastOutside, kAfterStep) << "never settled";
        EXPECT_LT(speedOvershoot, kOvershootLimit);
        EXPECT_LT(powerOvershoot, kOvershootLimit);
    }
};

TEST_F(TunedTurbine, DirectDriveRotorFromAnAnalyticSurface)
{
    std::ofstream(dir_ / "dd10.yaml") << kDirectDriveDescription;
    std::ofstream(dir_ / "dd10-cp.txt") << exponentialTable();
    // Rated wind 10.45 m/s; the step crosses rated as the reference turbine's example step does (1.45 m/s below,
    // 2.55 m/s above).
    tuneAndFly({"dd10.yaml", 0.85, 10.0e6, {13.0, 18.0, 24.0}, 9.0, 13.0});
}

TEST_F(TunedTurbine, ReferenceTurbineFromItsDescriptionAlone)
{
    // Rated wind 11.45 m/s; the step of examples/wind/step_across_rated.txt.
    tuneAndFly({DISCON_EXAMPLES_DIR "/vorn5mw.yaml", 97.0 * 1.267109, 5.0e6, {14.0, 18.0, 24.0}, 10.0, 14.0});
}

TEST_F(TunedTurbine, ReferenceTurbineDescribedFromItsOpenFastModel)
{
    const std::string deck = DISCON_SHARED_DECK_DIR "/vorn5mw.fst";
    if (!fs::exists(deck)) {
        GTEST_SKIP() << "the shared OpenFAST deck is absent: " << deck;
    }
    std::ofstream(dir_ / "base.yaml") << describe::referenceBaseText(DISCON_EXAMPLES_DIR);
    const int described = run("'" DISCON_DESCRIBE_EXECUTABLE "' '" + deck + "' --base base.yaml -o vorn5mw.yaml");
    ASSERT_TRUE(described == 0 || described == 1) << log();
    tuneAndFly({"vorn5mw.yaml", 97.0 * 1.267109, 5.0e6, {14.0, 18.0, 24.0}, 10.0, 14.0});
}

}  // namespace
}  // namespace discon::sim
