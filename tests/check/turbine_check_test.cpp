/*
 * Checks the comparison of a parameter file with a turbine description given by --turbine. The
 * fixture builds altered copies of the example file in a scratch folder, and the tests run the
 * command on them in their own process and compare status and warnings. The example file and the
 * example turbine fit each other without a warning, so extra lines in a report come from the
 * values a case changes. Where a change also trips the file's own checks, a second run without the
 * turbine separates the two kinds of problems. Descriptions that cannot be used must end the run
 * before any report.
 */
#include "turbine_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "check_command_run.h"

namespace discon {
namespace {

namespace fs = std::filesystem;

const std::string exampleFile = std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.in";
const std::string exampleTurbine = std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml";

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The example file with some lines' values replaced, in a scratch folder.
class TurbineCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder; TearDown would otherwise delete files still in use.
        dir_ = fs::temp_directory_path() / ("discon-check-turbine-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Gives the path of a copy of the example file with the named keys' values replaced. Lines are
    // changed in place, so line numbers and key order stay. Each call writes the same file, so a
    // path is good only until the next call.
    std::string variant(const std::vector<std::pair<std::string, std::string>>& values) const
    {
        std::string text = readFile(exampleFile);
        for (const auto& [key, value] : values) {
            // The newline before the key and the " = " after it make this match a whole key at the
            // start of a line, so "Parameter.VSC.k" cannot match a longer key that begins with it.
            // A key on the file's first line would not be found.
            const std::size_t at = text.find("\n" + key + " = ");
            EXPECT_NE(at, std::string::npos) << key;
            const std::size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, key + " = " + value);
        }
        const std::string path = (dir_ / "variant.in").string();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anyone reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir_;
};

TEST_F(TurbineCheck, TheExampleFileFitsTheExampleTurbine)
{
    const CommandRun quiet = runCommand({"--quiet", "--turbine", exampleTurbine, exampleFile});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");

    const CommandRun full = runCommand({"--turbine", exampleTurbine, exampleFile});
    EXPECT_NE(full.out.find("\nChecked against the turbine VORN 5MW (" + exampleTurbine + ").\n\nNo problems found.\n"),
              std::string::npos)
        << full.out;
}

// Each case: the example file with values changed, the turbine's warning it must give (after "FILE:LINE: warning: ")
// and the count of problem lines, the file's own checks included.
TEST_F(TurbineCheck, EachMisfitGivesItsWarning)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        std::size_t problems;
        std::string expected;
    };
    // 97 x 1.267109 is 122.9096, and 130 / 122.9096 is 1.058, hence 5.8% above. A count of 2 marks
    // a value that breaks a rule of the file itself as well: 121 also falls below the file's own
    // region-3 threshold. For k, 2.15 / 2.270094 is 0.947, just past the 5% allowed, and 2.6 is
    // 1.145 times the optimum: 7.55 divided by the cube root of 1.145 is the tip-speed ratio of
    // about 7.22.
    const Case cases[] = {
        {{{"Parameter.CPC.Omega_g_rated", "130"}},
         1,
         "Parameter.CPC.Omega_g_rated (130) is 5.8% above the turbine's rated generator speed 122.9096 rad/s "
         "(drivetrain.gearbox_ratio 97 x operation.rated_rotor_speed 1.267109 rad/s in vorn5mw.yaml): the pitch "
         "controller "
         "holds the rotor at 1.340206 rad/s"},
        {{{"Parameter.CPC.Omega_g_rated", "121"}}, 2, "Parameter.CPC.Omega_g_rated (121) is 1.6% below the turbine's"},
        {{{"Parameter.VSC.Omega_g_2_5To3", "123.5"}},
         2,
         "Parameter.VSC.Omega_g_2_5To3 (123.5) is above the turbine's rated generator speed 122.9096 rad/s "
         "(drivetrain.gearbox_ratio 97 x operation.rated_rotor_speed 1.267109 rad/s in vorn5mw.yaml): the torque of "
         "rated "
         "power begins only above the speed the turbine is rated for"},
        {{{"Parameter.VSC.Omega_g_1To1_5", "60"}},
         1,
         "Parameter.VSC.Omega_g_1To1_5 (60) is 14.5% below the turbine's minimum generator speed 70.16224 rad/s "
         "(drivetrain.gearbox_ratio x operation.min_rotor_speed in vorn5mw.yaml): the generator takes torque below "
         "the speed the turbine may run at"},
        {{{"Parameter.VSC.P_a_rated", "5000000"}},
         1,
         "Parameter.VSC.P_a_rated (5e+06) is 5.6% below the turbine's rated power at the generator's shaft 5296610 W "
         "(operation.rated_power 5000000 W / drivetrain.generator_efficiency 0.944 in vorn5mw.yaml): above rated the "
         "generator delivers 4720000 W"},
        {{{"Parameter.VSC.Mode", "0"}, {"Parameter.VSC.M_g_rated", "40000"}},
         1,
         "Parameter.VSC.M_g_rated (40000) is 7.2% below the turbine's rated torque 43093.55 N m"},
        {{{"Parameter.VSC.M_g_max", "50000"}},
         1,
         "Parameter.VSC.M_g_max (50000) is above the turbine's maximum torque 47402.91 N m (limits.max_torque in "
         "vorn5mw.yaml): the controller may demand more than the generator can take"},
        {{{"Parameter.VSC.M_g_max", "43000"}},
         2,
         "Parameter.VSC.M_g_max (43000) is below the turbine's rated torque 43093.55 N m (its rated power at the "
         "generator's shaft / its rated generator speed in vorn5mw.yaml): the limit keeps the turbine from its rated "
         "power"},
        {{{"Parameter.VSC.M_g_min", "-100"}},
         1,
         "Parameter.VSC.M_g_min (-100) is below the turbine's minimum torque 0"},
        {{{"Parameter.VSC.k", "2.6"}},
         1,
         "Parameter.VSC.k (2.6) is 14.5% above the performance table's optimum 2.270094 N m/(rad/s)^2 (1/2 rho pi R^5 "
         "Cp_max eta_gb / (lambda_opt^3 N^3), Cp_max 0.4669 at tip-speed ratio 7.55 and limits.min_pitch in "
         "vorn5mw.yaml; more than 5% apart): region 2 turns the rotor at a tip-speed ratio of about 7.22 instead"},
        {{{"Parameter.VSC.k", "2.15"}}, 1, "Parameter.VSC.k (2.15) is 5.3% below the performance table's optimum"},
        {{{"Parameter.CPC.theta_max", "1.7"}},
         1,
         "Parameter.CPC.theta_max (1.7) is above the turbine's highest pitch 1.570796 rad (limits.max_pitch in "
         "vorn5mw.yaml): the controller may demand a pitch the blades cannot reach"},
        {{{"Parameter.CPC.theta_min", "-0.05"}},
         1,
         "Parameter.CPC.theta_min (-0.05) is below the turbine's lowest pitch 0 rad (limits.min_pitch in "
         "vorn5mw.yaml)"},
    };
    for (const Case& c : cases) {
        const std::string path = variant(c.values);
        SCOPED_TRACE(c.expected);
        const CommandRun run = runCommand({"-q", "--turbine", exampleTurbine, path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.problems) << run.out;
        EXPECT_NE(run.out.find(": warning: " + c.expected), std::string::npos) << run.out;
        // Without the turbine these are the file's own problems only.
        const CommandRun alone = runCommand({"-q", path});
        EXPECT_EQ(static_cast<std::size_t>(std::count(alone.out.begin(), alone.out.end(), '\n')), c.problems - 1)
            << alone.out;
    }
}

TEST_F(TurbineCheck, ADescriptionThatCannotBeUsedStopsTheCheck)
{
    std::ofstream(dir_ / "bad.yaml") << "name: x\nair_density: fast\n";
    const std::string bad = (dir_ / "bad.yaml").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--turbine", bad, exampleFile}, "discon-check: " + bad + ":2: air_density: expected a number"},
        {{"--turbine", (dir_ / "none.yaml").string(), exampleFile},
         "discon-check: " + (dir_ / "none.yaml").string() + ": cannot open the turbine description\n"},
        {{exampleFile, "--turbine"}, "discon-check: --turbine needs a turbine description (see discon-check --help)\n"},
    };
    for (const Case& c : cases) {
        const CommandRun run = runCommand(c.arguments);
        EXPECT_EQ(run.status, 2);
        // Nothing reaches standard output: the run ends before the parameter file is reported on,
        // although that file is the example, which has no problems.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.error, 0), 0U) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// The law's optional keys against the turbine: rate limits above the actuators' and breakpoints beyond the blades'
// pitch range. Keys the file does not give are not asked for.
TEST_F(TurbineCheck, RateLimitsAndTheGainScheduleFitTheTurbine)
{
    // Appends, so the line numbers of the example's own keys do not move. The example file has to
    // end in a newline, or the first added line would join its last one.
    const auto withLines = [&](const std::string& lines) {
        const std::string path = (dir_ / "optional.in").string();
        std::ofstream(path, std::ios::binary) << readFile(exampleFile) << lines;
        return path;
    };
    // The kp and Ti lists have two values to match the two breakpoints that a case puts in front;
    // a table of unequal lengths would be refused and give status 3.
    const std::string table = "Parameter.CPC.GS.kp = 0.02 0.01\nParameter.CPC.GS.Ti = 2.5 4\n";
    struct Case {
        std::string lines;
        std::vector<std::string> warnings;  // after "FILE:LINE: warning: ", in order
    };
    // The first case sits exactly on the limits the other messages print (15000, 0.1396263, 0 and
    // 1.570796) and must stay silent: a value equal to a limit is within it.
    const Case cases[] = {
        {"Parameter.VSC.M_g_rate_max = 15000\nParameter.CPC.theta_rate_max = 0.1396263\n"
         "Parameter.CPC.GS.theta = 0 1.570796\n" +
             table,
         {}},
        {"Parameter.VSC.M_g_rate_max = 20000\n",
         {"Parameter.VSC.M_g_rate_max (20000) is above the turbine's torque rate 15000 N m/s (limits.max_torque_rate "
          "in "
          "vorn5mw.yaml): the torque demand may move faster than the generator can follow"}},
        {"Parameter.CPC.theta_rate_max = 0.2\n",
         {"Parameter.CPC.theta_rate_max (0.2) is above the turbine's pitch rate 0.1396263 rad/s "
          "(limits.max_pitch_rate in vorn5mw.yaml): the pitch demand may move faster than the blades can follow"}},
        {"Parameter.CPC.GS.theta = -0.1 1.6\n" + table,
         {"Parameter.CPC.GS.theta value 1 (-0.1) is below the turbine's lowest pitch 0 rad (limits.min_pitch in "
          "vorn5mw.yaml): the blades never reach it",
          "Parameter.CPC.GS.theta value 2 (1.6) is above the turbine's highest pitch 1.570796 rad (limits.max_pitch in "
          "vorn5mw.yaml): the blades never reach it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string path = withLines(c.lines);
        const CommandRun alone = runCommand({"-q", path});
        const CommandRun run = runCommand({"-q", "--turbine", exampleTurbine, path});
        // The whole && expression is the condition of the ?:, so 0 is expected only when neither
        // the turbine nor the file's own checks complain. A breakpoint of 1.6 can trip both, as it
        // is also above a theta_max of 1.570796.
        EXPECT_EQ(run.status, c.warnings.empty() && alone.out.empty() ? 0 : 1) << run.out;
        std::size_t from = 0;
        for (const std::string& warning : c.warnings) {
            const std::size_t at = run.out.find(": warning: " + warning, from);
            EXPECT_NE(at, std::string::npos) << warning << "\n" << run.out;
            // Searching on from the last match makes the order of the warnings count; after a miss
            // the position stays, so later warnings are still looked for.
            from = at == std::string::npos ? from : at;
        }
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  c.warnings.size() + static_cast<std::size_t>(std::count(alone.out.begin(), alone.out.end(), '\n')))
            << run.out;
    }
}

// A value far beyond the turbine's still prints in full: every character of the warnings is printable.
TEST_F(TurbineCheck, AHugeValuePrintsInFull)
{
    // 3e299 is about 2.4e297 times the rated speed, so the percentage has some 300 digits before
    // the point when written out, yet stays within a double's range.
    const CommandRun run = runCommand(
        {"-q", "--turbine", exampleTurbine, variant({{"Parameter.CPC.Omega_g_rated", "3e299"}})});
    EXPECT_NE(run.out.find("% above the turbine's rated generator speed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("% above the region-3 threshold"), std::string::npos) << run.out;
    // Newlines aside, only codes from blank to tilde pass, so a stray NUL or control byte in the
    // text fails the test.
    EXPECT_TRUE(std::all_of(run.out.begin(), run.out.end(), [](char c) { return (c >= ' ' && c <= '~') || c == '\n'; }))
        << run.out;
}

}  // namespace
}  // namespace discon
