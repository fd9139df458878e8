#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>
#include <sstream>

#include "design_report.h"
#include "model/control_law.h"
#include "model/model.h"
#include "model/model_records.h"
#include "parameter_writer.h"
#include "tune_fixture.h"
#include "tuning_rules.h"
#include "turbine_description.h"

namespace discon::tune {
namespace {

using turbine::formatFixed;

constexpr double kDegree = std::numbers::pi / 180.0;

// The values the rules fix, by name, in a record. kp, Ti and theta_K are designed on the rotor's table.
struct FixedValue {
    const char* name;
    double ControllerParameters::*field;
};

const FixedValue fixedValues[] = {
    {"Omega_g_rated", &ControllerParameters::Omega_g_rated},
    {"theta_max", &ControllerParameters::theta_max},
    {"theta_min", &ControllerParameters::theta_min},
    {"k", &ControllerParameters::k},
    {"theta_fine", &ControllerParameters::theta_fine},
    {"Mode", &ControllerParameters::Mode},
    {"M_g_rated", &ControllerParameters::M_g_rated},
    {"M_g_max", &ControllerParameters::M_g_max},
    {"M_g_min", &ControllerParameters::M_g_min},
    {"P_a_rated", &ControllerParameters::P_a_rated},
    {"Omega_g_1To1_5", &ControllerParameters::Omega_g_1To1_5},
    {"Omega_g_1_5To2", &ControllerParameters::Omega_g_1_5To2},
    {"Omega_g_2_5To3", &ControllerParameters::Omega_g_2_5To3},
    {"a_1_5", &ControllerParameters::a_1_5},
    {"b_1_5", &ControllerParameters::b_1_5},
    {"a_2_5", &ControllerParameters::a_2_5},
    {"b_2_5", &ControllerParameters::b_2_5},
    {"Omega_g_2To2_5", &ControllerParameters::Omega_g_2To2_5},
    {"Enable", &ControllerParameters::Enable},
    {"T63", &ControllerParameters::T63},
};

void expectSameBinding(const ControllerParameters& written, const ControllerParameters& tuned)
{
    for (const ParameterBinding& binding : parameterBindings) {
        EXPECT_EQ(written.*binding.field, tuned.*binding.field) << binding.key;
    }
}

TEST_F(TuneFiles, TheReferenceTurbineGetsTheExampleFilesValues)
{
    // The example file's k, region-1.5 ramp (region 2 from 1.3x the minimum speed) and two-parameter schedule.
    const std::string description = writeReference("vorn5mw.yaml", "  region_2_gain: 2.332287\n  region_2_start: 1.3");
    const Run run = tune({description, "-o", path("tuned.in"), "--schedule", "theta_K"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;  // the speed loop's warnings, as from the table alone
    const ControllerParameters tuned = boundParameters(path("tuned.in"));
    const ControllerParameters example = boundParameters(exampleDirectory + "/vorn5mw.in");
    for (const FixedValue& value : fixedValues) {
        const double expected = example.*value.field;
        EXPECT_NEAR(tuned.*value.field, expected, expected == 0.0 ? 0.0 : 1e-5 * std::abs(expected)) << value.name;
    }
    // kp, Ti and theta_K are the design's, on this table: the example file's were designed on another rotor model.
    EXPECT_GT(tuned.kp, 0.0);
    EXPECT_GT(tuned.Ti, 0.0);
    EXPECT_GT(tuned.theta_K, 0.0);
}

TEST_F(TuneFiles, TheReferenceTurbineFromItsTableAloneWithTheThetaKSchedule)
{
    const turbine::Turbine turbine = turbine::loadTurbine(writeReference("vorn5mw.yaml"));
    const Tuning tuning = tuneTurbine(turbine, {Schedule::thetaK, {}});
    const ControllerParameters& p = tuning.parameters;
    EXPECT_TRUE(tuning.warnings.empty());
    EXPECT_FALSE(tuning.gainGiven);
    EXPECT_NEAR(tuning.optimum.tipSpeedRatio, 7.55, 0.01);
    EXPECT_NEAR(tuning.optimum.powerCoefficient, 0.4669, 1e-4);
    EXPECT_NEAR(p.k, 2.2701, 1e-4);
    EXPECT_NEAR(tuning.ratedWindSpeed, 11.45, 0.01);
    ASSERT_EQ(tuning.designPoints.size(), 14U);  // 12 to 25 m/s
    const PitchDesignPoint& first = tuning.designPoints.front();
    EXPECT_NEAR(first.pitch / kDegree, 3.87, 0.01);

    // The drivetrain's A and B are its own linearisation: finite differences of the net torque on the rotor under
    // the constant-power law, J dOmega/dt = T_aero(Omega, theta) - N (P_a_rated / (N Omega)) / eta_gb.
    const double J = tuning.inertia;
    const double N = turbine.description.drivetrain.gearboxRatio;
    const double speed = turbine.description.operation.ratedRotorSpeed;
    for (const PitchDesignPoint& point : {tuning.designPoints.front(), tuning.designPoints.back()}) {
        auto net = [&](double rotorSpeed, double pitch) {
            return turbine::aerodynamicTorque(turbine, point.windSpeed, rotorSpeed, pitch) -
                   p.P_a_rated / rotorSpeed / turbine.description.drivetrain.gearboxEfficiency;
        };
        const double dOmega = 1e-5 * speed;
        const double dTheta = 1e-6;
        const double A = (net(speed + dOmega, point.pitch) - net(speed - dOmega, point.pitch)) / (2.0 * dOmega) / J;
        const double B = -N * (net(speed, point.pitch + dTheta) - net(speed, point.pitch - dTheta)) / (2.0 * dTheta) /
                         J;
        EXPECT_NEAR(point.speedFeedback, A, 1e-5 * (std::abs(A) + 1.0)) << point.windSpeed;
        EXPECT_NEAR(point.plantGain, B, 1e-5 * B) << point.windSpeed;
    }

    // Each point is designed on the lines, Ti at the first point: (2 zeta omega_n + A_fit) / B_fit and
    // (2 zeta omega_n + A_fit(v_1)) / omega_n^2. On this rotor B grows less than linearly in wind speed just above
    // rated, so there the line lies above it and the design is below the local one.
    for (const PitchDesignPoint& point : tuning.designPoints) {
        EXPECT_DOUBLE_EQ(point.fittedPlantGain, tuning.plantGainLine.at(point.windSpeed));
        EXPECT_DOUBLE_EQ(point.designedGain, (0.84 + point.fittedSpeedFeedback) / point.fittedPlantGain);
    }
    EXPECT_DOUBLE_EQ(p.Ti, (0.84 + first.fittedSpeedFeedback) / (0.6 * 0.6));
    EXPECT_NEAR(p.Ti, 2.4720, 1e-4);
    EXPECT_GT(first.fittedPlantGain, 1.3 * first.plantGain);
    EXPECT_LT(first.designedGain, 0.8 * first.localGain);

    // The fit alone would follow this rotor's sensitivity, nearly in proportion to pitch, with a tiny theta_K: the
    // bound holds it at theta_1 (theta_min is 0), and the law's gain at 0 deg is twice that at 12 m/s.
    EXPECT_TRUE(tuning.fit.boundBinds);
    EXPECT_FALSE(tuning.fit.atSearchEnd);
    EXPECT_EQ(p.theta_K, first.pitch);
    EXPECT_NEAR(gainFactor(0.0, p.theta_K) / gainFactor(first.pitch, p.theta_K), 2.0, 1e-15);
    EXPECT_NEAR(p.kp, 0.027208, 1e-6);

    // The schedule falls more slowly than the designed gains: below them near rated, above them (and above the
    // local design by more than 1.3x) at the highest winds, which the report warns about.
    const DesignReport report = makeDesignReport(turbine, tuning, "tuned.in");
    ASSERT_EQ(report.loop.size(), 14U);
    EXPECT_NEAR(report.loop.front().localRatio, 0.505, 0.001);
    EXPECT_NEAR(report.loop.back().localRatio, 1.888, 0.001);
    for (const LoopPoint& point : report.loop) {
        EXPECT_NEAR(point.naturalFrequency, 0.48, 0.07) << point.design.windSpeed;
        EXPECT_GT(point.damping, 0.45) << point.design.windSpeed;
    }
    ASSERT_EQ(report.warnings.size(), 2U);
    EXPECT_EQ(report.warnings[0], "the speed loop's natural frequency leaves 0.420 to 0.780 rad/s (the target +-30 %) "
                                  "at 12 m/s");
    EXPECT_EQ(report.warnings[1].rfind("the law's gain kp G exceeds the local design (2 zeta omega_n + A) / B by more "
                                       "than 1.3x at 22, 23, 24, 25 m/s (up to 1.89x)",
                                       0),
              0U)
        << report.warnings[1];
    // Steady points from cut-in to cut-out, the rated wind speed among them; the lowest lie beyond the table.
    EXPECT_EQ(report.steadyPoints.size(), 24U);
    EXPECT_FALSE(report.steadyPoints.front().aerodynamics.insideTable);
    ASSERT_EQ(report.notes.size(), 2U);
    EXPECT_EQ(report.notes.front().rfind("the steady point at 3, 4 m/s lies outside the performance table", 0), 0U);
    EXPECT_EQ(report.notes.back(), scheduleBoundStatement(tuning));

    const std::string file = write("tuned.in", parameterFileText(turbine, tuning));
    expectSameBinding(boundParameters(file), p);
}

TEST_F(TuneFiles, ADirectDriveRotorOfAHundredMetresFromAnAnalyticSurface)
{
    write("analytic-cp.txt", exponentialTableText());
    const std::string description = write("dd12.yaml", directDriveDescription);
    const Run run = tune({description, "-o", path("dd12.in"), "--report", path("report"), "--schedule", "theta_K"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    // The written file is what the controller binds, value for value.
    const turbine::Turbine turbine = turbine::loadTurbine(description);
    const Tuning tuning = tuneTurbine(turbine, {Schedule::thetaK, {}});
    expectSameBinding(boundParameters(path("dd12.in")), tuning.parameters);
    EXPECT_EQ(tuning.parameters.Omega_g_rated, 0.8);
    EXPECT_FALSE(tuning.region25Empty);
    // The model's optimum: Cp 0.480 at tip-speed ratio 8.1 and zero pitch.
    EXPECT_NEAR(tuning.optimum.tipSpeedRatio, 8.1, 0.05);
    EXPECT_NEAR(tuning.optimum.powerCoefficient, 0.48, 0.002);

    // This rotor's B grows faster than linearly in wind speed: near rated the line lies below it, and the design
    // above the local one. The bounded schedule cannot fall as fast as the designed gains: the law's gain near rated
    // is below the local design, at the highest winds far above it, and the report says where.
    const DesignReport report = makeDesignReport(turbine, tuning, path("dd12.in"));
    ASSERT_EQ(report.loop.size(), 13U);  // 13 to 25 m/s
    const LoopPoint& first = report.loop.front();
    EXPECT_LT(first.design.fittedPlantGain, 0.6 * first.design.plantGain);
    EXPECT_GT(first.design.designedGain, 1.5 * first.design.localGain);
    EXPECT_LT(first.localRatio, 1.0);
    EXPECT_TRUE(tuning.fit.boundBinds);
    for (const LoopPoint& point : report.loop) {
        EXPECT_NEAR(point.naturalFrequency, 0.5, 0.1) << point.design.windSpeed;
        EXPECT_GT(point.damping, 0.4) << point.design.windSpeed;
    }
    ASSERT_EQ(report.warnings.size(), 2U);
    EXPECT_NE(report.warnings[1].find("more than 1.3x at 21, 22, 23, 24, 25 m/s"), std::string::npos)
        << report.warnings[1];
    // Below rated the rotor runs at the optimum in region 2; above rated at rated speed and rated power.
    for (const turbine::SteadyPoint& point : report.steadyPoints) {
        if (point.generatorSpeed > tuning.parameters.Omega_g_1_5To2 * 1.01 &&
            point.generatorSpeed < tuning.parameters.Omega_g_2To2_5 * 0.99) {
            EXPECT_NEAR(point.aerodynamics.tipSpeedRatio, tuning.optimum.tipSpeedRatio, 0.01) << point.windSpeed;
        }
        if (point.windSpeed > tuning.ratedWindSpeed) {
            EXPECT_NEAR(point.electricalPower, 15.0e6, 1.0) << point.windSpeed;
        }
    }

    // The two tables as data: a row per steady point and per design point; the CSV is both, side by side on the
    // wind speed (its wind and pitch once), the pitch design's cells empty below rated.
    EXPECT_EQ(report.operatingPoints.name, "operating points");
    EXPECT_EQ(report.pitchDesign.name, "pitch design");
    for (const ReportColumn& column : report.operatingPoints.columns) {
        EXPECT_EQ(column.values.size(), report.steadyPoints.size()) << column.name;
    }
    for (const ReportColumn& column : report.pitchDesign.columns) {
        EXPECT_EQ(column.values.size(), report.loop.size()) << column.name;
    }
    EXPECT_EQ(report.pitchDesign.column("kp G").values.back(), report.loop.back().scheduledGain);
    EXPECT_THROW(report.pitchDesign.column("no such column"), std::out_of_range);
    const std::string csv = fileText(path("report/tune.csv"));
    EXPECT_EQ(csv, reportCsv(report));
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(csv.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 1 + report.steadyPoints.size());
    const std::size_t columns = report.operatingPoints.columns.size() + report.pitchDesign.columns.size() - 2;
    for (const std::string& line : lines) {
        EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')), columns - 1) << line;
    }
    EXPECT_EQ(lines[0].rfind("wind [m/s],region,rotor speed [rpm],", 0), 0U) << lines[0];
    EXPECT_NE(lines[0].find(",inside table [-],dP/dtheta [W/rad],"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].substr(lines[1].size() - std::string(columns - 10, ',').size()), std::string(columns - 10, ','));
    EXPECT_EQ(lines.back().substr(lines.back().rfind(',') + 1), formatFixed(report.loop.back().damping, 5));
    const std::string script = fileText(path("report/tune.gp"));
    EXPECT_NE(script.find(path("report/tune.png")), std::string::npos);
    EXPECT_NE(script.find("using 1:($" + std::to_string(columns) +
                          ") with linespoints pt 7 ps 0.6 lw 1.5 lc rgb "
                          "'#ff7f0e' title 'damping'"),
              std::string::npos)
        << script;
    EXPECT_NE(run.out.find("Pitch controller above rated"), std::string::npos);
}

TEST_F(TuneFiles, ARotorInsensitiveJustAboveRatedGetsABoundedScheduleAndTheReportShowsTheMargin)
{
    // The direct-drive rotor with a flat start of 2 deg in pitch, and a design point 0.02 m/s above its rated wind
    // (12.58 m/s), where the blades sit at about 1 deg and the rotor hardly feels them.
    write("flat-cp.txt", exponentialTableText(2.0));
    const std::string description = write(
        "flat.yaml", replaced(replaced(directDriveDescription, "cut_in_wind: 3", "cut_in_wind: 3.6"), "analytic-cp.txt",
                              "flat-cp.txt"));
    const Run run = tune({description, "-o", path("flat.in"), "--schedule", "theta_K"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const turbine::Turbine turbine = turbine::loadTurbine(description);
    const Tuning tuning = tuneTurbine(turbine, {Schedule::thetaK, {}});
    const ControllerParameters& p = tuning.parameters;
    const PitchDesignPoint& first = tuning.designPoints.front();
    ASSERT_NEAR(first.windSpeed, 12.6, 1e-12);
    EXPECT_LT(first.plantGain, 0.2 * tuning.designPoints[1].plantGain);

    // The fit alone would give the schedule a theta_K of a fraction of that pitch, and the law a gain at 0 deg many
    // times its gain at 12.6 m/s; the bound holds theta_K at theta_1 - 2 theta_min = theta_1.
    const GainFit unbounded = fitPitchGain(tuning.designPoints, first.pitch / kScheduleRatioBound);
    EXPECT_FALSE(unbounded.boundBinds);
    EXPECT_LT(unbounded.theta_K, 0.2 * first.pitch);
    EXPECT_TRUE(tuning.fit.boundBinds);
    EXPECT_EQ(p.theta_K, first.pitch);
    EXPECT_NEAR(gainFactor(p.theta_min, p.theta_K) / gainFactor(first.pitch, p.theta_K), 2.0, 1e-15);

    // The margin: near rated the law's gain is far below the local design, at the highest winds far above it, and
    // the report warns there.
    const DesignReport report = makeDesignReport(turbine, tuning, path("flat.in"));
    EXPECT_LT(report.loop.front().localRatio, 0.5);
    EXPECT_GT(report.loop.back().localRatio, 1.3);
    EXPECT_NE(run.out.find("\nwarning: the law's gain kp G exceeds the local design (2 zeta omega_n + A) / B by more "
                           "than 1.3x at 21.6, 22.6, 23.6, 24.6, 25 m/s (up to "),
              std::string::npos)
        << run.out;
    // Per point the local and the fitted B, the designed gain and the law's, in the table and in the text.
    const std::size_t table = run.out.find("Pitch controller above rated");
    const std::size_t rowStart = run.out.find("\n", run.out.find("\n", table) + 1) + 1;
    std::istringstream row(run.out.substr(rowStart, run.out.find('\n', rowStart) - rowStart));
    std::vector<std::string> cells{std::istream_iterator<std::string>(row), std::istream_iterator<std::string>()};
    ASSERT_GE(cells.size(), 4U) << run.out;
    EXPECT_EQ(cells[0], "12.60");
    EXPECT_EQ(cells[2], formatFixed(first.plantGain, 4));
    EXPECT_EQ(cells[3], formatFixed(first.fittedPlantGain, 4));
    EXPECT_EQ(report.pitchDesign.column("designed gain").values.front(), first.designedGain);
    EXPECT_EQ(report.pitchDesign.column("kp G").values.front(), p.kp * gainFactor(first.pitch, p.theta_K));
    // The bound, where it binds, in the report's notes and in the file's comment on theta_K.
    EXPECT_NE(run.out.find("\nnote: " + scheduleBoundStatement(tuning) + "\n"), std::string::npos) << run.out;
    const std::string file = fileText(path("flat.in"));
    const std::size_t key = file.find("\nParameter.CPC.theta_K = ");
    ASSERT_NE(key, std::string::npos);
    const std::size_t comment = file.rfind("\n* theta_K: ", key);
    ASSERT_NE(comment, std::string::npos);
    EXPECT_NE(file.substr(comment, key - comment).find(scheduleBoundStatement(tuning)), std::string::npos) << file;
    EXPECT_NE(scheduleBoundStatement(tuning).find("theta_K is held at its bound (theta_1 - 2 theta_min) / (2 - 1)"),
              std::string::npos);
}

TEST_F(TuneFiles, AnEmptyRegionTwoAndAHalfGetsConstantPowerWhereKOmegaCubedReachesRated)
{
    // A faster rotor: on the region-2 curve it reaches rated power well below rated speed.
    write("analytic-cp.txt", exponentialTableText());
    const std::string description = write(
        "fast.yaml", replaced(directDriveDescription, "rated_rotor_speed: 0.8", "rated_rotor_speed: 1.0"));
    const Run run = tune({description, "-o", path("fast.in")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("warning: region 2.5 is empty"), std::string::npos) << run.out;

    const turbine::Turbine turbine = turbine::loadTurbine(description);
    const Tuning tuning = tuneTurbine(turbine);
    const ControllerParameters& p = tuning.parameters;
    EXPECT_TRUE(tuning.region25Empty);
    EXPECT_EQ(p.Omega_g_2To2_5, p.Omega_g_2_5To3);
    EXPECT_NEAR(p.k * std::pow(p.Omega_g_2_5To3, 3), p.P_a_rated, 1e-6 * p.P_a_rated);
    EXPECT_LT(p.Omega_g_2_5To3, 0.99 * p.Omega_g_rated);
    expectSameBinding(boundParameters(path("fast.in")), p);
    // The torque is continuous where region 3 begins, and the steady power never exceeds rated.
    const turbine::SteadyControl control = steadyControlOf(p);
    const double start = p.Omega_g_2_5To3;
    EXPECT_NEAR(turbine::steadyGeneratorTorque(control, start * (1.0 - 1e-9)),
                turbine::steadyGeneratorTorque(control, start * (1.0 + 1e-9)), 1e-6 * p.M_g_rated);
    for (double wind = 3.0; wind <= 25.0; wind += 0.25) {
        const turbine::SteadyPoint point = turbine::steadyPoint(turbine, control, wind);
        EXPECT_LE(point.generatorTorque * point.generatorSpeed, p.P_a_rated * (1.0 + 1e-9)) << wind;
    }
}

TEST_F(TuneFiles, TheSteadyTorqueIsTheControlLaws)
{
    write("analytic-cp.txt", exponentialTableText());
    const ControllerParameters tuned = tuneTurbine(turbine::loadTurbine(write("dd.yaml", directDriveDescription)))
                                           .parameters;
    const turbine::SteadyControl control = steadyControlOf(tuned);
    controllerParameters = tuned;
    for (double speed = 0.0; speed < 1.1; speed += 0.0037) {
        modelInitialize();
        modelInputs.generatorSpeed = speed;
        modelInputs.bladePitch = tuned.theta_fine;
        evaluateControlLaw();
        EXPECT_EQ(modelOutputs.torqueDemand, turbine::steadyGeneratorTorque(control, speed)) << speed;
    }
    controllerParameters = ControllerParameters{};
}

TEST_F(TuneFiles, ExitStatusesAndMessages)
{
    const std::string reference = writeReference("vorn5mw.yaml");
    const Run help = tune({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: discon-tune", 0), 0U);

    const Run none = tune({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "discon-tune: no turbine description given (see discon-tune --help)\n");
    EXPECT_EQ(tune({reference, reference}).status, 2);
    EXPECT_EQ(tune({reference, "--frobnicate"}).err,
              "discon-tune: unknown option --frobnicate (see discon-tune --help)\n");
    EXPECT_EQ(tune({reference, "-o"}).err, "discon-tune: -o needs a value (see discon-tune --help)\n");

    const std::string bad = write("bad.yaml",
                                  replaced(fileText(reference), "gearbox_ratio: 97.0", "gearbox_ratio: ninety-seven"));
    const Run badRun = tune({bad, "-o", path("bad.in")});
    EXPECT_EQ(badRun.status, 2);
    EXPECT_EQ(badRun.err, "discon-tune: " + bad +
                              ":10: drivetrain.gearbox_ratio: expected a number, found "
                              "\"ninety-seven\"\n");
    EXPECT_FALSE(std::filesystem::exists(path("bad.in")));

    const std::string weak = write("weak.yaml",
                                   replaced(fileText(reference), "rated_power: 5.0e6", "rated_power: 5.0e7"));
    const Run weakRun = tune({weak, "-o", path("weak.in")});
    EXPECT_EQ(weakRun.status, 3);
    EXPECT_EQ(weakRun.err.rfind("discon-tune: " + weak +
                                    ": cannot tune this turbine: the rotor at rated speed and "
                                    "minimum pitch never takes the rated aerodynamic power",
                                0),
              0U)
        << weakRun.err;

    // A rotor so insensitive just above rated that the least-squares line of its plant gain is negative there.
    write("flat-cp.txt", exponentialTableText(8.0));
    const std::string flat = write("flat.yaml",
                                   replaced(replaced(directDriveDescription, "cut_in_wind: 3", "cut_in_wind: 3.6"),
                                            "analytic-cp.txt", "flat-cp.txt"));
    const Run flatRun = tune({flat, "-o", path("flat.in")});
    EXPECT_EQ(flatRun.status, 3);
    EXPECT_EQ(flatRun.err.rfind("discon-tune: " + flat +
                                    ": cannot tune this turbine: the least-squares line of the plant gain B = N "
                                    "(-dT/dtheta) / J over the wind speeds above rated is not positive at 12.6 m/s",
                                0),
              0U)
        << flatRun.err;
    EXPECT_FALSE(std::filesystem::exists(path("flat.in")));

    const std::pair<std::vector<std::string>, std::string> badOptions[] = {
        {{"--schedule", "linear"}, "--schedule takes table or theta_K, not linear"},
        {{"--schedule"}, "--schedule needs a value"},
        {{"--near-rated-margin", "0"}, "--near-rated-margin takes C or C,DV with 0 < C <= 1 and DV > 0, not 0"},
        {{"--near-rated-margin", "1.2"}, "--near-rated-margin takes C or C,DV with 0 < C <= 1 and DV > 0, not 1.2"},
        {{"--near-rated-margin", "0.8,0"}, "--near-rated-margin takes C or C,DV with 0 < C <= 1 and DV > 0, not 0.8,0"},
        {{"--near-rated-margin", "0.8,"}, "--near-rated-margin takes C or C,DV with 0 < C <= 1 and DV > 0, not 0.8,"},
    };
    for (const auto& [options, message] : badOptions) {
        std::vector<std::string> arguments{reference};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Run badOption = tune(arguments);
        EXPECT_EQ(badOption.status, 2);
        EXPECT_EQ(badOption.err, "discon-tune: " + message + " (see discon-tune --help)\n");
    }

    // The reference turbine tunes without warnings with its table (status 0), with the speed loop's warnings under
    // the two-parameter schedule (status 1); the file is written either way.
    EXPECT_EQ(tune({reference, "-o", path("new/folder/x.in")}).status, 0);
    EXPECT_EQ(tune({reference, "-o", path("new/folder/theta.in"), "--schedule", "theta_K"}).status, 1);
    EXPECT_TRUE(std::filesystem::exists(path("new/folder/theta.in")));
    EXPECT_TRUE(std::filesystem::exists(path("new/folder/x.in")));
    const Run unwritable = tune({reference, "-o", bad + "/x.in"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err, "discon-tune: cannot write " + bad + "/x.in\n");

    // Without -o the file is NAME-tuned.in in the current folder.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const Run plain = tune({reference});
    std::filesystem::current_path(here);
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(std::filesystem::exists(path("vorn5mw-tuned.in")));

    // The program itself, as a shell sees it.
    const std::string command = std::string(DISCON_TUNE_PATH) + " " + bad + " -o " + path("x.in") + " 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);

    // With gnuplot out of sight (an empty PATH) the report is still written, and the note says how to get the figure.
    const std::string hidden = "PATH= '" + std::string(DISCON_TUNE_PATH) + "' '" + reference + "' -o '" + path("y.in") +
                               "' --report '" + path("r") + "' >'" + path("out.txt") + "'";
    const int hiddenStatus = std::system(hidden.c_str());
    ASSERT_TRUE(WIFEXITED(hiddenStatus));
    EXPECT_EQ(WEXITSTATUS(hiddenStatus), 0);
    EXPECT_NE(fileText(path("out.txt"))
                  .find("\nnote: report: " + path("r/tune.csv") +
                        "; gnuplot is not installed: figure skipped (install gnuplot-nox, then run `gnuplot " +
                        path("r/tune.gp") + "`)\n"),
              std::string::npos)
        << fileText(path("out.txt"));
    EXPECT_TRUE(std::filesystem::exists(path("r/tune.gp")));
}

}  // namespace
}  // namespace discon::tune
