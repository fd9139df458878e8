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
    double pitchDemand;  // deg
    double torqueDemand;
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
            rows.push_back({values[0], values[3], values[4], values[6], values[8]});
        }
    }
    return rows;
}

class TunedTurbine : public ScratchFolderTest {
protected:
    TunedTurbine() : ScratchFolderTest("discon-tuned-") {}

    int run(const std::string& command) const { return runInFolder(command + " >>log.txt 2>&1"); }

    // The tuner's status 1 (warnings in the report) gives a file as well.
    void tune(const std::string& description, const std::string& file, const std::string& options = "") const
    {
        const int tuned = run("'" DISCON_TUNE_EXECUTABLE "' '" + description + "' -o " + file + " " + options);
        ASSERT_TRUE(tuned == 0 || tuned == 1) << log();
    }

    // Flies a wind file and returns its rows; the summary goes to NAME.txt.
    std::vector<Row> fly(const std::string& description, const std::string& file, const std::string& wind,
                         const std::string& name, const std::string& options = "") const
    {
        const int status = runInFolder("'" DISCON_SIM_EXECUTABLE "' --turbine '" + description + "' --params " + file +
                                       " --no-plot --out runs --wind " + wind + " --name " + name + " " + options +
                                       " >" + name + ".txt 2>&1");
        EXPECT_EQ(status, 0) << readFile(dir_ / (name + ".txt"));
        return runRows(dir_ / "runs" / (name + ".csv"));
    }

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

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// How a step from below to above rated goes: the peak generator speed over rated, and the time after the step at
// which the speed is back within 1 % of rated for good.
struct StepResponse {
    double peak;
    double settling;
};

StepResponse stepResponse(const std::vector<Row>& rows, double ratedSpeed)
{
    StepResponse response{0.0, 0.0};
    for (const Row& row : rows) {
        if (row.time < kStepTime) {
            continue;
        }
        response.peak = std::max(response.peak, row.generatorSpeed / ratedSpeed);
        if (std::abs(row.generatorSpeed / ratedSpeed - 1.0) > kSpeedBand) {
            response.settling = row.time - kStepTime;
        }
    }
    return response;
}

TEST_F(TunedTurbine, WithItsTableTheStepsAreNoWorseThanWithTheTwoParameterSchedule)
{
    std::ofstream(dir_ / "dd10.yaml") << kDirectDriveDescription;
    std::ofstream(dir_ / "dd10-cp.txt") << exponentialTable();
    const struct {
        std::string description;
        double ratedSpeed;
    } turbines[] = {{"dd10.yaml", 0.85}, {DISCON_EXAMPLES_DIR "/vorn5mw.yaml", 97.0 * 1.267109}};
    for (const auto& turbine : turbines) {
        SCOPED_TRACE(turbine.description);
        tune(turbine.description, "table.in");
        tune(turbine.description, "theta.in", "--schedule theta_K");
        for (const double from : {9.0, 10.0}) {
            const double to = from + 4.0;
            std::ofstream(dir_ / "step.txt") << "0 " << from << "\n"
                                             << kStepTime << " " << from << "\n"
                                             << kStepTime + 0.1 << " " << to << "\n"
                                             << kStepTime + kAfterStep << " " << to << "\n";
            const StepResponse table = stepResponse(
                fly(turbine.description, "table.in", "step.txt", "table", "--output-step 0.05"), turbine.ratedSpeed);
            const StepResponse theta = stepResponse(
                fly(turbine.description, "theta.in", "step.txt", "theta", "--output-step 0.05"), turbine.ratedSpeed);
            std::printf("%s, step %.0f to %.0f m/s: peak %.4f x rated, back within 1 %% after %.2f s with the table; "
                        "%.4f x and %.2f s with --schedule theta_K\n",
                        turbine.description.c_str(), from, to, table.peak, table.settling, theta.peak, theta.settling);
            EXPECT_LE(table.peak, theta.peak) << from << " to " << to << " m/s";
            EXPECT_LE(table.settling, theta.settling) << from << " to " << to << " m/s";
        }
    }
}

// The largest demand rates a run's summary gives: torque [N m/s] and pitch [deg/s].
std::pair<double, double> summaryRates(const std::string& summary)
{
    const std::string torqueHead = "largest demand rates, call to call: torque ";
    const std::size_t torque = summary.find(torqueHead);
    const std::size_t pitch = summary.find(", pitch ", torque);
    if (torque == std::string::npos || pitch == std::string::npos) {
        ADD_FAILURE() << "no demand rates in the summary:\n" << summary;
        return {NAN, NAN};
    }
    const std::size_t torqueAt = torque + torqueHead.size();
    const std::size_t pitchAt = pitch + std::string(", pitch ").size();
    return {parseNumber(summary.substr(torqueAt, summary.find(' ', torqueAt) - torqueAt)).value_or(NAN),
            parseNumber(summary.substr(pitchAt, summary.find(' ', pitchAt) - pitchAt)).value_or(NAN)};
}

TEST_F(TunedTurbine, InTurbulentWindTheDemandsNeverOutrunTheActuators)
{
    // The reference turbine, and the same with a pitch actuator of 2 deg/s.
    const std::string reference = DISCON_EXAMPLES_DIR "/vorn5mw.yaml";
    std::ofstream(dir_ / "slow.yaml") << replaced(replaced(readFile(reference), "performance: vorn5mw-cp.txt",
                                                           "performance: " DISCON_EXAMPLES_DIR "/vorn5mw-cp.txt"),
                                                  "max_pitch_rate: 0.1396263    # 8 deg/s",
                                                  "max_pitch_rate: 0.03490659   # 2 deg/s");
    constexpr double kTorqueRate = 15000.0;  // N m/s, limits.max_torque_rate
    const struct {
        std::string description;
        double pitchRate;  // deg/s
    } turbines[] = {{reference, 8.0}, {"slow.yaml", 2.0}};
    for (const auto& turbine : turbines) {
        SCOPED_TRACE(turbine.description);
        tune(turbine.description, "tuned.in");
        fly(turbine.description, "tuned.in", "12", "turbulent", "--turbulence 0.15 --duration 600 --output-step 0.5");
        const auto [torque, pitch] = summaryRates(readFile(dir_ / "turbulent.txt"));
        std::printf("%s, 12 m/s, 15 %% turbulence, 600 s: largest demand rates %.1f N m/s (limit %.0f), %.4f deg/s "
                    "(limit %.1f)\n",
                    turbine.description.c_str(), torque, kTorqueRate, pitch, turbine.pitchRate);
        // The summary's one decimal, and a 32-bit float's rounding of each demand.
        EXPECT_LE(torque, kTorqueRate + 1.0);
        EXPECT_LE(pitch, turbine.pitchRate * (1.0 + 1e-4));
        EXPECT_GT(pitch, 0.5 * turbine.pitchRate) << "the turbulence should work the pitch hard";

        // Every call of a shorter run, from its CSV: each demand within rate x interval of the one before, and the
        // summary's largest rates the CSV's.
        const std::vector<Row> rows = fly(turbine.description, "tuned.in", "12", "calls",
                                          "--turbulence 0.15 --duration 60 --output-step 0.0125 --full-precision");
        ASSERT_GT(rows.size(), 4000U);
        double largestTorque = 0.0;
        double largestPitch = 0.0;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            largestTorque = std::max(largestTorque, std::abs(rows[i].torqueDemand - rows[i - 1].torqueDemand) / 0.0125);
            largestPitch = std::max(largestPitch, std::abs(rows[i].pitchDemand - rows[i - 1].pitchDemand) / 0.0125);
        }
        EXPECT_LE(largestTorque, kTorqueRate + 1.0);
        EXPECT_LE(largestPitch, turbine.pitchRate * (1.0 + 1e-4));
        const auto [summaryTorque, summaryPitch] = summaryRates(readFile(dir_ / "calls.txt"));
        EXPECT_NEAR(summaryTorque, largestTorque, 0.06);
        EXPECT_NEAR(summaryPitch, largestPitch, 6e-5);
    }
}

TEST_F(TunedTurbine, WhereARaisedMinimumSpeedBindsTheRotorRunsAtIt)
{
    // The reference rotor with its minimum speed raised to 0.9 rad/s, which binds below 7.5 m/s.
    const std::string reference = DISCON_EXAMPLES_DIR "/vorn5mw.yaml";
    std::ofstream(dir_ / "raised.yaml") << replaced(replaced(readFile(reference), "performance: vorn5mw-cp.txt",
                                                             "performance: " DISCON_EXAMPLES_DIR "/vorn5mw-cp.txt"),
                                                    "min_rotor_speed: 0.7233221", "min_rotor_speed: 0.9");
    tune("raised.yaml", "tuned.in");
    const std::vector<Row> rows = fly("raised.yaml", "tuned.in", "7", "seven", "--duration 60 --output-step 1");
    ASSERT_FALSE(rows.empty());
    const double speed = rows.back().generatorSpeed / (97.0 * 0.9);
    std::printf("raised minimum speed, steady 7 m/s in discon-sim: %.4f x the minimum speed, %.2f kW\n", speed,
                rows.back().power / 1e3);
    EXPECT_GE(speed, 1.0);
    EXPECT_LE(speed, 1.01);
}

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
