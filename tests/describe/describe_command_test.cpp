/*
 * Runs the describe command against a private copy of a small OpenFAST deck and checks its exit
 * status, its two output streams and the files it leaves behind. Most tests go through describe(),
 * which calls runDescribeCommand() in this process, while the test of the default output starts
 * the built program in a shell. The expected statuses are 0 for success, 1 for a description
 * written with warnings, 2 for input that cannot be used and 3 for a model that is refused as
 * unsupported. Tests that damage the deck do so through edit() or by rewriting its files before
 * the command runs.
 */
#include "describe_command.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>

#include "describe_fixture.h"
#include "performance_table.h"
#include "turbine_description.h"

namespace discon::describe {
namespace {

namespace fs = std::filesystem;

// A base for the small test deck (a 10 m rotor): rated 40 kW at 6 rad/s.
const std::string smallBase = "name: Breeze10\n"
                              "operation:\n"
                              "  rated_power: 40000\n"
                              "  rated_rotor_speed: 6.0\n"
                              "  min_rotor_speed: 2.5\n"
                              "  cut_in_wind: 3.0\n"
                              "  cut_out_wind: 25.0\n"
                              "limits:\n"
                              "  min_pitch: 0.0\n"
                              "  max_pitch: 1.570796\n"
                              "  max_pitch_rate: 0.14\n"
                              "  max_torque: 400\n"
                              "  max_torque_rate: 2000\n";

// A grid of a few points, so that the runs are quick.
const std::vector<std::string> smallGrid = {"--tsr", "2:10:2", "--pitch", "-2:10:4"};

class DescribeCommand : public ScratchFolder {
protected:
    void SetUp() override
    {
        // The scratch folder has to be set up first, because the deck is copied into it.
        ScratchFolder::SetUp();
        // Each test gets its own copy, so edits never reach the shared test data or the next test.
        fs::copy(DISCON_TEST_DATA_DIR "/openfast", folder / "deck", fs::copy_options::recursive);
        deck = (folder / "deck" / "breeze10.fst").string();
    }

    // Changes one text in a file of the copied deck.
    void edit(const std::string& name, const std::string& from, const std::string& to) const
    {
        const fs::path path = folder / "deck" / name;
        // The whole text is read before the stream below opens the file, since opening with trunc
        // empties it.
        const std::string changed = replaced(fileText(path), from, to);
        // The temporary stream closes at the end of this statement, so the command that runs next
        // reads the complete file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };

    // Appends the small grid to the arguments unless smallSurface is false. Tests pass false when
    // the argument list itself is under test, such as an empty one, or when a case brings its own
    // --tsr and --pitch.
    Run describe(std::vector<std::string> arguments, bool smallSurface = true) const
    {
        if (smallSurface) {
            arguments.insert(arguments.end(), smallGrid.begin(), smallGrid.end());
        }
        std::ostringstream out;
        std::ostringstream err;
        const int status = runDescribeCommand(arguments, out, err);
        return {status, out.str(), err.str()};
    }

    // Tests of a refused run check that this path does not exist, and tests of a successful one
    // load it or look for it.
    std::string output() const { return (folder / "out" / "breeze10.yaml").string(); }

    std::string deck;
};

TEST_F(DescribeCommand, WithABaseTheDescriptionAndItsTableLoadAsATurbine)
{
    const std::string base = write("base.yaml", smallBase);
    const Run run = describe({deck, "--base", base, "-o", output()});
    // Stops here on failure, because the checks below load the file this run should have written.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const turbine::Turbine turbine = turbine::loadTurbine(output());
    EXPECT_EQ(turbine.description.name, "Breeze10");
    EXPECT_EQ(turbine.description.operation.ratedPower, 40000.0);
    EXPECT_EQ(turbine.description.drivetrain.gearboxRatio, 25.0);
    // The deck gives GenEff as 95.5 percent, and the description holds it as a fraction.
    EXPECT_EQ(turbine.description.drivetrain.generatorEfficiency, 0.955);
    // The tolerance is relative: 1e-9 of the value is about 2.3e-5 kg m^2.
    EXPECT_NEAR(turbine.description.rotor.inertia, 23088.417927551580, 1e-9 * 23088.417927551580);
    // The table is named after the description and stands beside it, and the loaded path is
    // complete rather than relative to the YAML file.
    EXPECT_EQ(turbine.description.rotor.performancePath, (folder / "out" / "breeze10-performance.txt").string());
    // Both ends of a range belong to the grid: 2:10:2 gives 5 ratios and -2:10:4 gives 4 pitch
    // angles, hence the 20 coefficients checked below.
    EXPECT_EQ(turbine.table.tipSpeedRatios, (std::vector<double>{2, 4, 6, 8, 10}));
    EXPECT_EQ(turbine.table.pitchDegrees, (std::vector<double>{-2, 2, 6, 10}));
    EXPECT_EQ(turbine.table.thrustCoefficients.size(), 20U);
    EXPECT_EQ(turbine.table.torqueCoefficients.size(), 20U);
    // Only parts of the summary are compared, so its layout can change without breaking the test.
    // The optimum is quoted at 0 deg because the base sets limits.min_pitch to 0.0.
    for (const std::string& part : std::vector<std::string>{
             "Figures from the model:", "rotor inertia", "23088.418 kg m^2", "From the base",
             "at a wind speed of 8 m/s", "in a shaft tilt of -4 deg (ShftTilt of ",
             "yaw, shear, blade deflection and unsteady aerodynamics are neglected",
             "tip-speed ratio 2 to 10 every 2 (5), pitch -2 to 10 deg every 4 deg (4): 20 points in", "Cp_max",
             "region-2 optimum at limits.min_pitch 0 deg", "Wrote " + output()}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
}

// Uses the built program because the default output depends on the current folder. The cd takes
// effect in the child shell only, so the test process keeps its own folder.
TEST_F(DescribeCommand, WithoutABaseTheDefaultGridAndANote)
{
    // The default output is NAME.yaml in the current folder.
    const std::string command = "cd '" + folder.string() + "' && '" DISCON_DESCRIBE_PATH "' deck/breeze10.fst " +
                                "--wind 9.5 --report rep >summary.txt 2>&1";
    // std::system returns a wait status, not the exit code, so WIFEXITED has to hold before
    // WEXITSTATUS means anything.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 0) << fileText(folder / "summary.txt");
    const std::string summary = fileText(folder / "summary.txt");
    EXPECT_NE(summary.find("note: operation and limits are left out of breeze10.yaml"), std::string::npos) << summary;
    EXPECT_NE(summary.find("at a wind speed of 9.5 m/s"), std::string::npos) << summary;
    const turbine::PerformanceTable table = turbine::readPerformanceTable(
        (folder / "breeze10-performance.txt").string());
    EXPECT_EQ(table.tipSpeedRatios.front(), 1.0);
    EXPECT_EQ(table.tipSpeedRatios.back(), 18.0);
    // 69 values from 1 to 18 correspond to an even step of 17 / 68 = 0.25, and the 101 pitch
    // angles from -5 to 45 deg to one of 50 / 100 = 0.5 deg.
    EXPECT_EQ(table.tipSpeedRatios.size(), 69U);
    EXPECT_EQ(table.pitchDegrees.front(), -5.0);
    EXPECT_EQ(table.pitchDegrees.back(), 45.0);
    EXPECT_EQ(table.pitchDegrees.size(), 101U);
    // The first 30 characters end inside the pitch column's unit, so the check covers the start of
    // the CSV header without fixing the later columns.
    EXPECT_EQ(fileText(folder / "rep" / "describe.csv").substr(0, 30), "tip-speed ratio [-],pitch [deg");
    EXPECT_NE(fileText(folder / "rep" / "describe.gp").find("region-2 optimum"), std::string::npos);
}

TEST_F(DescribeCommand, ExitStatusesAndTheirMessages)
{
    // Written before the table is built, since some cases pass this path as an argument and one
    // repeats it in its message.
    const std::string base = write("base.yaml", smallBase);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;  // a part of standard error
    };
    // Each case has a single fault. The --pitch range 5:20:5 is valid by itself and fails only
    // against the base, whose min_pitch of 0 lies below 5. The last case asks for a file under
    // base.yaml, which is a regular file and not a folder, so the output cannot be created.
    const std::vector<Case> cases = {
        {{}, 2, "no OpenFAST model (MODEL.fst) given"},
        {{deck, deck}, 2, "one OpenFAST model at a time"},
        {{deck, "--fast"}, 2, "unknown option --fast"},
        {{deck, "--base"}, 2, "--base needs a value"},
        {{deck, "--wind", "80"}, 2, "bad value \"80\" for --wind: expected a wind speed from 0.1 to 70 m/s"},
        {{deck, "--wind", "0"}, 2, "for --wind"},
        {{deck, "--tsr", "0:10:1"}, 2, "bad value \"0:10:1\" for --tsr: expected FROM:TO:STEP with 0 < FROM < TO"},
        {{deck, "--tsr", "1:1e9:1"}, 2, "for --tsr"},
        {{deck, "--pitch", "-95:10:1"}, 2, "for --pitch: expected FROM:TO:STEP in deg with -90 <= FROM < TO <= 90"},
        {{deck, "--pitch", "5:20:5", "--base", base},
         2,
         "--pitch 5 to 20 deg does not cover limits.min_pitch of " + base + " (0 deg)"},
        {{(folder / "none.fst").string()}, 2, "none.fst"},
        {{deck, "--base", (folder / "none.yaml").string()}, 2, "none.yaml: cannot open the base description"},
        {{deck, "--base", base, "-o", base}, 2, "would overwrite the base"},
        {{deck, "-o", (folder / "base.yaml" / "t.yaml").string()}, 2, "cannot write"},
    };
    for (const Case& c : cases) {
        const Run run = describe(c.arguments, false);
        EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the program's name.
        EXPECT_EQ(run.err.rfind("discon-describe: ", 0), 0U) << run.err;
    }
}

TEST_F(DescribeCommand, AModelOrBaseThatCannotBeUsedStopsIt)
{
    // The replacement has the same width as the original text, so the columns of the line stay in
    // place.
    edit("breeze10_servodyn.dat", "       95.5   GenEff", "      120.5   GenEff");
    Run run = describe({deck, "-o", output()});
    EXPECT_EQ(run.status, 2);
    // The message must begin with the program's name, then the file, line and key at fault.
    EXPECT_EQ(
        run.err.rfind("discon-describe: " + (folder / "deck" / "breeze10_servodyn.dat").string() + ":21: GenEff: ", 0),
        0U)
        << run.err;
    // A refused model must leave no description behind.
    EXPECT_FALSE(fs::exists(output()));

    // Restores the valid efficiency, so the second run can fail only because of the base.
    edit("breeze10_servodyn.dat", "      120.5   GenEff", "       95.5   GenEff");
    const std::string base = write("base.yaml", smallBase + "drivetrain:\n  gearbox_ratio: 30\n");
    run = describe({deck, "--base", base, "-o", output()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(base + ":15: drivetrain.gearbox_ratio: \"30\" in " + base +
                           ", but the model gives 25 from "
                           "GBRatio"),
              std::string::npos)
        << run.err;
}

TEST_F(DescribeCommand, WhatIsNotSupportedIsRefusedWithStatusThree)
{
    // The second blade's file exists and is readable, so the refusal comes from its contents
    // differing from the first blade's and not from a missing file.
    std::ofstream(folder / "deck" / "other_blade.dat") << "another blade\n";
    edit("breeze10_aerodyn.dat", "\"breeze10_aerodyn_blade.dat\"  ADBlFile(2)", "\"other_blade.dat\"  ADBlFile(2)");
    const Run run = describe({deck, "-o", output()});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(":68: ADBlFile(2):"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(DescribeCommand, AbsurdGridsAndSurfacesNoRotorHasAreRefusedAndNothingIsWritten)
{
    // Every polar's lift and drag set to zero: a rotor without load. (A zero chord is refused where it is read.)
    const auto noLiftNorDrag = [this] {
        for (const char* name : {"polars/cylinder.dat", "polars/thick.dat", "polars/thin.dat"}) {
            const fs::path path = folder / "deck" / name;
            std::istringstream lines(fileText(path));
            std::string text;
            // Turns true at the line holding NumAlf and stays true, so numbers in the header above
            // the table are left alone.
            bool rows = false;
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::vector<std::string> fields{std::istream_iterator<std::string>(words), {}};
                const auto isNumber = [](const std::string& word) {
                    return word.find_first_not_of("-+.0123456789eE") == std::string::npos;
                };
                // Rewrites a table row by keeping the angle, zeroing the next two columns and
                // keeping a fourth if there is one: "10 1.2 0.02 -0.1" becomes "10 0 0 -0.1".
                // Lines with fewer than three leading numbers pass through unchanged.
                if (rows && fields.size() >= 3 && isNumber(fields[0]) && isNumber(fields[1]) && isNumber(fields[2])) {
                    line = fields[0] + " 0 0" + (fields.size() > 3 ? " " + fields[3] : "");
                }
                // Updated after the row test, so rewriting starts with the line that follows
                // NumAlf.
                rows = rows || line.find("NumAlf") != std::string::npos;
                text += line + "\n";
            }
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        }
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> arguments;
        int status;
        std::string message;  // a part of standard error
    };
    // The grid case passes the limits on each axis but not the one on their product: 0.01 to 9.96
    // by 0.01 is 996 ratios, -90 to 9.8 by 0.1 is 999 angles, and 996 * 999 = 995004 points. The
    // last case gets past the argument checks and fails only once the surface has been computed,
    // hence status 3.
    const std::vector<Case> cases = {
        {"a wind so slow the forces underflow",
         {},
         {"--wind", "1e-300"},
         2,
         "bad value \"1e-300\" for --wind: expected a wind speed from 0.1 to 70 m/s"},
        {"a tilt beyond any rotor's",
         {},
         {"--tilt", "95"},
         2,
         "bad value \"95\" for --tilt: expected a shaft tilt from -45 to 45 deg"},
        {"a tilt that is not a number", {}, {"--tilt", "nan"}, 2, "for --tilt: expected a shaft tilt"},
        {"tip-speed ratios no rotor reaches",
         {},
         {"--tsr", "1:1e300:1e297"},
         2,
         "for --tsr: expected FROM:TO:STEP with 0 < FROM < TO <= 100"},
        {"the largest grid the axes allow",
         {},
         {"--tsr", "0.01:9.96:0.01", "--pitch", "-90:9.8:0.1"},
         2,
         "--tsr and --pitch give 995004 points: the surface takes at most 200000"},
        {"every lift and drag zero",
         noLiftNorDrag,
         {"--tsr", "2:10:2", "--pitch", "-2:10:4"},
         3,
         "breeze10_aerodyn_blade.dat:7: BlSpn: the surface has no point of positive power (its largest power "
         "coefficient is 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an unchanged deck. The old copy has to go first, because fs::copy
        // without an overwrite option reports an error for a file that already exists.
        fs::remove_all(folder / "deck");
        fs::copy(DISCON_TEST_DATA_DIR "/openfast", folder / "deck", fs::copy_options::recursive);
        // An empty std::function tests false, and calling it would throw.
        if (c.change) {
            c.change();
        }
        std::vector<std::string> arguments = {deck, "-o", output()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Run run = describe(arguments, false);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The cases share one output path, so a file written by an earlier case would also fail
        // the later ones.
        EXPECT_FALSE(fs::exists(output()));
    }
}

// A warning is not a refusal: the status is 1, the text goes to standard output and the
// description is still written.
TEST_F(DescribeCommand, ServoDynSettingsThatKeepOpenFastFromFlyingItAreWarnings)
{
    edit("breeze10_servodyn.dat", "          5   PCMode", "          0   PCMode");
    const Run run = describe({deck, "-o", output()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("breeze10_servodyn.dat:7: warning: PCMode is 0: OpenFAST takes the pitch demand from the "
                           "controller library only with 5"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(output()));
}

}  // namespace
}  // namespace discon::describe
