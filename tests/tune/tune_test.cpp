#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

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

constexpr double kDegree = std::numbers::pi / 180.0;

// The values the rules fix, by name, in a record.
struct FixedValue {
    const char* name;
    double ControllerParameters::*field;
};

const FixedValue fixedValues[] = {
    {"Ti", &ControllerParameters::Ti},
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
    const std::string description = writeReference("vorn5mw.yaml", "  region_2_gain: 2.332287");
    const Run run = tune({description, "-o", path("tuned.in")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const ControllerParameters tuned = boundParameters(path("tuned.in"));
    const ControllerParameters example = boundParameters(exampleDirectory + "/vorn5mw.in");
    for (const FixedValue& value : fixedValues) {
        const double expected = example.*value.field;
        EXPECT_NEAR(tuned.*value.field, expected, expected == 0.0 ? 0.0 : 1e-5 * std::abs(expected)) << value.name;
    }
    // kp, Ti and theta_K are the fit's, on this table: the example file's were designed on another rotor model.
    EXPECT_GT(tuned.kp, 0.0);
    EXPECT_GT(tuned.theta_K, 0.0);
}

TEST_F(TuneFiles, TheReferenceTurbineFromItsTableAlone)
{
    const turbine::Turbine turbine = turbine::loadTurbine(writeReference("vorn5mw.yaml"));
    const Tuning tuning = tuneTurbine(turbine);
    const ControllerParameters& p = tuning.parameters;
    EXPECT_TRUE(tuning.warnings.empty());
    EXPECT_FALSE(tuning.gainGiven);
    EXPECT_NEAR(tuning.optimum.tipSpeedRatio, 7.55, 0.01);
    EXPECT_NEAR(tuning.optimum.powerCoefficient, 0.4669, 1e-4);
    EXPECT_NEAR(p.k, 2.2701, 1e-4);
    EXPECT_NEAR(p.Ti, 2.0 * 0.7 / 0.6, 1e-15);
    EXPECT_NEAR(tuning.ratedWindSpeed, 11.45, 0.01);
    ASSERT_EQ(tuning.designPoints.size(), 14U);  // 12 to 25 m/s
    EXPECT_NEAR(tuning.designPoints.front().pitch / kDegree, 3.87, 0.01);
    // On this surface the sensitivity grows nearly in proportion to pitch, so the fit's theta_K is small.
    EXPECT_NEAR(p.theta_K, 0.00561, 1e-5);
    EXPECT_NEAR(p.kp, 0.3445, 1e-4);
    EXPECT_LT(tuning.fit.rmsLogError, 0.02);

    const DesignReport report = makeDesignReport(turbine, tuning, "tuned.in");
    EXPECT_TRUE(report.warnings.empty());
    for (const LoopPoint& point : report.loop) {
        EXPECT_NEAR(point.naturalFrequency, 0.6, 0.03) << point.design.windSpeed;
        EXPECT_GT(point.damping, 0.65) << point.design.windSpeed;
    }
    // Steady points from cut-in to cut-out, the rated wind speed among them; the lowest lie beyond the table.
    EXPECT_EQ(report.steadyPoints.size(), 24U);
    EXPECT_FALSE(report.steadyPoints.front().aerodynamics.insideTable);
    ASSERT_EQ(report.notes.size(), 1U);
    EXPECT_EQ(report.notes.front().rfind("the steady point at 3, 4 m/s lies outside the performance table", 0), 0U);

    const std::string file = write("tuned.in", parameterFileText(turbine, tuning));
    expectSameBinding(boundParameters(file), p);
}

TEST_F(TuneFiles, ADirectDriveRotorOfAHundredMetresFromAnAnalyticSurface)
{
    write("analytic-cp.txt", exponentialTableText());
    const std::string description = write("dd12.yaml", directDriveDescription);
    const Run run = tune({description, "-o", path("dd12.in"), "--report", path("report")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    // The written file is what the controller binds, value for value.
    const turbine::Turbine turbine = turbine::loadTurbine(description);
    const Tuning tuning = tuneTurbine(turbine);
    expectSameBinding(boundParameters(path("dd12.in")), tuning.parameters);
    EXPECT_EQ(tuning.parameters.Omega_g_rated, 0.8);
    EXPECT_FALSE(tuning.region25Empty);
    // The model's optimum: Cp 0.480 at tip-speed ratio 8.1 and zero pitch.
    EXPECT_NEAR(tuning.optimum.tipSpeedRatio, 8.1, 0.05);
    EXPECT_NEAR(tuning.optimum.powerCoefficient, 0.48, 0.002);

    // The speed loop reached with the law's schedule is near its target at every wind speed above rated, though this
    // rotor's sensitivity grows faster than linearly with pitch, which no theta_K matches exactly.
    const DesignReport report = makeDesignReport(turbine, tuning, path("dd12.in"));
    EXPECT_TRUE(report.warnings.empty());
    ASSERT_EQ(report.loop.size(), 13U);  // 13 to 25 m/s
    for (const LoopPoint& point : report.loop) {
        EXPECT_NEAR(point.naturalFrequency, 0.6, 0.15) << point.design.windSpeed;
        EXPECT_NEAR(point.damping, 0.9, 0.4) << point.design.windSpeed;
    }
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
    const std::string csv = fileText(path("report/tune.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + static_cast<long>(report.steadyPoints.size()));
    EXPECT_NE(fileText(path("report/tune.gp")).find(path("report/tune.png")), std::string::npos);
    EXPECT_NE(run.out.find("Pitch controller above rated"), std::string::npos);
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

    EXPECT_EQ(tune({reference, "-o", path("new/folder/x.in")}).status, 0);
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
    ASSERT_EQ(std::system(hidden.c_str()), 0);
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
