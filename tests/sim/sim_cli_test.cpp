/*
 * Runs the built discon-sim program as a child process through the shell and checks what a user
 * would see: the exit status, both output streams and the files written. A test hands its
 * arguments to the fixture's run(), which captures the streams to files in the scratch folder and
 * reads them back once the program has ended. Two helpers cut the text into lines and CSV lines
 * into numbers, so that most checks come down to a row and column index. The input files a test
 * writes go into the same folder, which is also the program's working folder, so relative names in
 * the arguments resolve there. A second run in the same test overwrites the captured streams, and
 * its CSV too if the output folder and name are the same, so results are read before the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "wind_input.h"

namespace discon::sim {
namespace {

namespace fs = std::filesystem;

// What one run leaves behind. The status is -1 when the shell did not exit normally, a value no
// expected status here equals.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs discon-sim as a user would, in a scratch folder of its own.
class SimProgram : public ScratchFolderTest {
protected:
    SimProgram() : ScratchFolderTest("discon-sim-cli-") {}

    // The arguments go to the shell unquoted, so it splits them at blanks: "--wind none.txt"
    // arrives as two arguments. The environment stands in front of the command as NAME=value,
    // which sets it for that one command and leaves the test process and later runs alone.
    Outcome run(const std::string& arguments, const std::string& environment = "") const
    {
        const int status = runInFolder(environment + " '" DISCON_SIM_EXECUTABLE "' " + arguments +
                                       " >out.txt 2>err.txt");
        // The call above returns only after the program has ended, so both files are complete
        // here.
        return Outcome{status, readFile(dir_ / "out.txt"), readFile(dir_ / "err.txt")};
    }
};

// A newline at the end of the text adds no empty last element, so line counts are exact: "a\nb\n"
// gives two lines. Empty text gives an empty vector, so front() and back() need a check first.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

// A field that parseNumber rejects becomes -1e300 instead of being dropped. The later columns keep
// their index that way, and the value lies far outside the expected ranges, so a damaged field
// fails the check that reads it.
std::vector<double> csvRow(const std::string& line)
{
    std::vector<double> values;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) {
        values.push_back(parseNumber(field).value_or(-1e300));
    }
    return values;
}

TEST_F(SimProgram, HelpListsEveryOptionWithItsDefault)
{
    const Outcome outcome = run("--help");
    EXPECT_EQ(outcome.status, 0);
    for (const char* option :
         {"--library", "--params", "--turbine", "--wind", "--duration", "--turbulence", "--seed", "--sweep", "--out",
          "--name", "--output-step", "--substeps", "--full-precision", "--no-plot", "--help"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
    // Defaults stand in square brackets in the help text. They are compared with the same
    // build-time paths the test is compiled with, so moving the examples or the module needs no
    // edit here.
    EXPECT_NE(outcome.out.find(std::string("[") + DISCON_MODULE_PATH + "]"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(std::string("[") + DISCON_EXAMPLES_DIR + "/vorn5mw.in]"), std::string::npos);
    EXPECT_NE(outcome.out.find(std::string("[") + DISCON_EXAMPLES_DIR + "/vorn5mw.yaml]"), std::string::npos);
}

TEST_F(SimProgram, FaultsGiveOneLineAndTheirExitStatus)
{
    std::ofstream(dir_ / "bad.txt") << "0 8\n5 9\n5 10\n";
    std::ofstream(dir_ / "comma.txt") << "# time, wind\n0 8,5\n";
    std::ofstream(dir_ / "fast.txt") << "0 8\n10 95\n";
    std::ofstream(dir_ / "long.txt") << "0 8\n2e6 9\n";
    std::ofstream(dir_ / "gusty.hh")
        << "! Time Wind Dir VertSpd HShr VShr LVShr Gust\n0 10 0 0 0 0 0 0\n5 10 0 0 0 0 0 65\n";
    std::ofstream(dir_ / "bad.yaml") << "name: x\nair_density: 1.225\nrotor: 5\n";
    // One faulty command line. The status is 2 where the arguments or input files are at fault and
    // 1 where the controller itself reports a failure; error is the complete first line of the
    // error stream, not a part of it.
    struct Case {
        std::string arguments;
        int status;
        std::string error;
    };
    // Several values sit where a careless range check would let them through. A step of 0.03 s is
    // 2.4 intervals of 0.0125 s. 53687091.2 s is a whole multiple, but 2^32 intervals, which wraps
    // to 0 in 32 bits. The sweep step 1e-300 asks for about 2e301 speeds, more than an integer
    // type can count. 1e400 overflows a double, and nan compares false with both bounds. /dev/zero
    // never ends, so only a size limit stops the reading.
    const Case cases[] = {
        {"--frobnicate", 2, "discon-sim: unknown option \"--frobnicate\" (see --help)"},
        {"--wind", 2, "discon-sim: option --wind needs a value (see --help)"},
        {"--turbulence 1.5", 2,
         "discon-sim: bad value \"1.5\" for --turbulence: expected an intensity from 0 up to "
         "(not including) 1, such as 0.1"},
        {"--output-step 0.03", 2,
         "discon-sim: bad value \"0.03\" for --output-step: expected a whole multiple of "
         "0.0125 s, at most 1e6 s"},
        {"--output-step 53687091.2", 2,
         "discon-sim: bad value \"53687091.2\" for --output-step: expected a whole multiple of "
         "0.0125 s, at most 1e6 s"},
        {"--sweep 9:5:1", 2,
         "discon-sim: bad value \"9:5:1\" for --sweep: expected FROM:TO:STEP in m/s with 0 <= FROM "
         "<= TO <= 70, STEP > 0 and at most 1000 speeds"},
        {"--sweep 5:80:5", 2,
         "discon-sim: bad value \"5:80:5\" for --sweep: expected FROM:TO:STEP in m/s with 0 <= FROM "
         "<= TO <= 70, STEP > 0 and at most 1000 speeds"},
        {"--sweep -1:5:1", 2,
         "discon-sim: bad value \"-1:5:1\" for --sweep: expected FROM:TO:STEP in m/s with 0 <= FROM "
         "<= TO <= 70, STEP > 0 and at most 1000 speeds"},
        {"--sweep 5:25:1e-300", 2,
         "discon-sim: bad value \"5:25:1e-300\" for --sweep: expected FROM:TO:STEP in m/s with 0 <= FROM "
         "<= TO <= 70, STEP > 0 and at most 1000 speeds"},
        {"--wind 70.5", 2,
         "discon-sim: bad value \"70.5\" for --wind: expected a steady wind speed from 0 to 70 m/s, or a wind file"},
        {"--wind -1", 2,
         "discon-sim: bad value \"-1\" for --wind: expected a steady wind speed from 0 to 70 m/s, or a wind file"},
        {"--wind=nan", 2,
         "discon-sim: bad value \"nan\" for --wind: expected a steady wind speed from 0 to 70 m/s, or a wind file"},
        {"--wind 1e400", 2,
         "discon-sim: bad value \"1e400\" for --wind: expected a steady wind speed from 0 to 70 m/s, or a wind file"},
        {"--wind comma.txt --no-plot", 2,
         "discon-sim: comma.txt:2: decimal comma in \"8,5\": write 8.5 (a line with a comma is split at its commas)"},
        {"--wind fast.txt --no-plot", 2,
         "discon-sim: fast.txt:2: wind speed above 70 m/s: \"95\" (the second column is the hub-height wind in m/s)"},
        {"--wind gusty.hh --no-plot", 2,
         "discon-sim: gusty.hh:3: hub-height wind speed above 70 m/s: horizontal speed \"10\" + gust speed \"65\""},
        {"--wind long.txt --no-plot", 2,
         "discon-sim: long.txt: the wind file runs to 2000000 s, longer than a run may be (1e6 s): give --duration"},
        {"--sweep 5:9:1 --wind 8", 2,
         "discon-sim: --sweep runs steady winds of its own: it takes no --wind, "
         "--duration or --turbulence"},
        {"--library missing.so", 2, "discon-sim: cannot load the controller library missing.so: no such file"},
        {std::string("--library ") + SIM_NO_DISCON_MODULE, 2,
         std::string("discon-sim: the controller library ") + SIM_NO_DISCON_MODULE + " exports no DISCON function"},
        {"--wind bad.txt --no-plot", 2, "discon-sim: bad.txt:3: time does not rise above the previous line's"},
        {"--wind none.txt --no-plot", 2, "discon-sim: none.txt: cannot open the wind file"},
        {"--turbine none.yaml --no-plot", 2, "discon-sim: none.yaml: cannot open the turbine description"},
        {"--turbine . --no-plot", 2, "discon-sim: .: cannot read the turbine description: a folder, not a file"},
        {"--wind . --no-plot", 2, "discon-sim: .: cannot read the wind file: a folder, not a file"},
        {"--wind /dev/zero --no-plot", 2,
         "discon-sim: /dev/zero: cannot read the wind file: larger than the 67108864 bytes an input file may hold"},
        {"--turbine bad.yaml --no-plot", 2, "discon-sim: bad.yaml:3: rotor: expected a mapping of keys, found \"5\""},
        {"--turbine", 2, "discon-sim: option --turbine needs a value (see --help)"},
        {std::string("--library ") + SIM_FAILING_CONTROLLER + " --params gone.in --no-plot", 1,
         "discon-sim: the controller reported a failure (fail = -1) at t = 0.0000 s of the settling before the run: "
         "cannot open the parameter file gone.in"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        // An assertion rather than an expectation, since front() on an empty vector is undefined.
        // It ends the whole test, so the cases after a silent one are not run.
        ASSERT_FALSE(lines(outcome.err).empty()) << c.arguments;
        EXPECT_EQ(lines(outcome.err).front(), c.error) << c.arguments;
        // The one-line rule is checked for status 2 only; a controller failure must merely have
        // its message first.
        if (c.status == 2) {
            EXPECT_EQ(lines(outcome.err).size(), 1U) << outcome.err;
        }
    }
}

TEST_F(SimProgram, WritesTheCsvAndSkipsTheFigureWithoutGnuplot)
{
    // The wind rises by 4 m/s over the first second, so it is 12 m/s at 0.5 s. The file ends at 1
    // s but the run lasts 2 s, which also checks that the last value is held.
    std::ofstream(dir_ / "step.txt") << "0 10\n1 14\n";
    // An empty PATH hides gnuplot: the run still succeeds and says how to get the figure.
    const Outcome outcome = run("--wind step.txt --duration 2 --out result --name step", "PATH=/nonexistent");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("gnuplot is not installed: figure skipped (install it with `apt-get install "
                               "gnuplot-nox`, then run `gnuplot result/step.gp`)"),
              std::string::npos)
        << outcome.err;
    // The gnuplot script is written even though no figure can be drawn, because the message tells
    // the user to run it later.
    EXPECT_TRUE(fs::exists(dir_ / "result" / "step.gp"));
    EXPECT_FALSE(fs::exists(dir_ / "result" / "step.png"));

    const std::vector<std::string> csv = lines(readFile(dir_ / "result" / "step.csv"));
    ASSERT_EQ(csv.size(), 42U);  // header, t = 0 and every 0.05 s up to 2 s
    EXPECT_EQ(csv[0], "time [s],wind [m/s],rotor speed [rpm],generator speed [rad/s],pitch demand [deg],pitch [deg],"
                      "torque demand [N m],torque [N m],electrical power [W],tip-speed ratio [-],"
                      "power coefficient [-]");
    const std::vector<double> first = csvRow(csv[1]);
    // Row n of the output is at index n + 1 after the header: 0.5 s / 0.05 s = 10, so index 11.
    const std::vector<double> middle = csvRow(csv[11]);
    const std::vector<double> last = csvRow(csv.back());
    ASSERT_EQ(first.size(), 11U);
    EXPECT_EQ(first[0], 0.0);
    EXPECT_EQ(first[1], 10.0);
    EXPECT_EQ(middle[0], 0.5);
    EXPECT_EQ(middle[1], 12.0);
    EXPECT_EQ(last[0], 2.0);
    EXPECT_EQ(last[1], 14.0);
    // The generator turns 97 times as fast as the rotor, and 30/pi turns rad/s into rpm: 122.91
    // rad/s would give 12.10 rpm. This ties the two speed columns to each other, whatever speed
    // the run ends at.
    EXPECT_NEAR(last[2], last[3] / 97.0 * 30.0 / 3.14159265358979, 1e-3);
}

// An InflowWind uniform wind file: the rotor sees the horizontal speed plus the gust, and the run says what it drops.
TEST_F(SimProgram, RunsAnInflowWindUniformWindFile)
{
    const std::string file = DISCON_EXAMPLES_DIR "/wind/uniform_step_with_gust.hh";
    const Outcome outcome = run("--wind " + file + " --no-plot --out u");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The whole error stream is compared, so a second warning or a missing one fails as well.
    EXPECT_EQ(lines(outcome.err),
              std::vector<std::string>{"discon-sim: warning: " + file +
                                       ": the simulator takes the hub-height wind as the horizontal speed plus the "
                                       "gust speed, and drops the non-zero direction (20 deg at line 7), power-law "
                                       "shear (0.2 at line 7)"});
    const std::vector<std::string> csv = lines(readFile(dir_ / "u" / "run.csv"));
    // 30 s / 0.05 s = 600 intervals, hence 601 rows and the header.
    ASSERT_EQ(csv.size(), 602U) << "the file runs to 30 s";
    const std::map<double, double> expected = {{0.0, 10.0}, {10.0, 10.0}, {15.0, 14.0}, {23.0, 16.0}, {30.0, 14.0}};
    for (const auto& [time, wind] : expected) {
        // The quotient is rounded, not truncated, because 0.05 has no exact binary form and a
        // result just under a whole number would pick the row before. For 15 s it gives 300, plus
        // 1 for the header.
        const std::vector<double> row = csvRow(csv[static_cast<std::size_t>(std::lround(time / 0.05)) + 1]);
        EXPECT_EQ(row[0], time);
        EXPECT_EQ(row[1], wind) << time;
    }
}

// The run starts where the controller holds the turbine: the demo's turbulent ramp starts at 5 m/s, where an ideal
// controller would turn the generator below the example file's cut-in speed (70.16 rad/s) and this one cannot.
TEST_F(SimProgram, StartsFromTheStateTheControllerHolds)
{
    struct Case {
        std::string arguments;
        double steadiness;  // largest change of the generator speed over the run, rad/s
    };
    // In a steady wind a run that starts settled hardly moves, so 0.01 rad/s is enough. In the
    // turbulent ramp the speed must follow the wind, and 5 rad/s only rules out a large transient
    // from a wrong start.
    const Case cases[] = {
        {"--wind 5 --duration 20", 0.01},
        {"--wind 16 --duration 20", 0.01},
        {std::string("--wind ") + DISCON_EXAMPLES_DIR +
             "/wind/ramp_5_to_20.txt --turbulence 0.1 --seed 1 --duration 20",
         5.0},
    };
    for (const Case& c : cases) {
        // The cases share the output folder o, so each run's CSV is read before the next replaces
        // it.
        const Outcome outcome = run(c.arguments + " --no-plot --out o");
        ASSERT_EQ(outcome.status, 0) << c.arguments << ": " << outcome.err;
        EXPECT_NE(outcome.out.find(" s of settling in the wind of t = 0, left out of the outputs ("), std::string::npos)
            << outcome.out;
        const std::vector<std::string> csv = lines(readFile(dir_ / "o" / "run.csv"));
        ASSERT_EQ(csv.size(), 402U) << c.arguments;
        const std::vector<double> first = csvRow(csv[1]);
        EXPECT_EQ(first[0], 0.0);
        // The bound is 97 times the example description's min_rotor_speed of 0.7233221 rad/s, the
        // generator speed at that minimum.
        EXPECT_GT(first[3], 70.16224) << c.arguments;
        // Neither actuator is still on its way to a demand it was handed at the start.
        EXPECT_NEAR(first[4], first[5], 0.01) << c.arguments;
        // The torque gets a relative tolerance. The pitch above needs an absolute one, because it
        // may be 0 deg, where a relative tolerance would shrink to nothing.
        EXPECT_NEAR(first[6], first[7], 0.01 * first[7]) << c.arguments;
        double lowest = first[3];
        double highest = first[3];
        for (std::size_t row = 1; row < csv.size(); ++row) {
            lowest = std::min(lowest, csvRow(csv[row])[3]);
            highest = std::max(highest, csvRow(csv[row])[3]);
        }
        EXPECT_LT(highest - lowest, c.steadiness) << c.arguments;
    }
}

// With turbulence the phases go by the wind the rotor saw: a steady 9.5 m/s with 20 % turbulence spends time in
// all three, and every phase's mean wind lies within its bounds.
TEST_F(SimProgram, PhasesGoByTheWindTheRotorSaw)
{
    const Outcome outcome = run("--wind 9.5 --turbulence 0.2 --seed 3 --duration 300 --no-plot");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> out = lines(outcome.out);
    // The heading is matched as a whole line, and the search for the phases starts from it, so a
    // similar line earlier in the summary cannot be taken for a phase.
    const auto header = std::find(out.begin(), out.end(),
                                  "phases by the hub-height wind the rotor saw (turbulence included) at each CSV row, "
                                  "every 0.05 s:");
    ASSERT_NE(header, out.end()) << outcome.out;
    struct Phase {
        const char* name;
        double low;
        double high;
    };
    const Phase phases[] = {{"below rated (wind < 10 m/s)", 0.0, 10.0},
                            {"around rated (10 to 13 m/s)", 10.0, 13.0},
                            {"above rated (wind >= 13 m/s)", 13.0, 70.0}};
    double total = 0.0;
    for (const Phase& phase : phases) {
        const auto row = std::find_if(header, out.end(),
                                      [&](const std::string& line) { return line.starts_with(phase.name); });
        ASSERT_NE(row, out.end()) << phase.name << "\n" << outcome.out;
        // The time spent and the mean wind follow the label. If they cannot be read, time stays 0
        // and the check for more than 10 s fails.
        std::istringstream numbers(row->substr(std::string(phase.name).size()));
        double time = 0.0;
        double wind = 0.0;
        numbers >> time >> wind;
        EXPECT_GT(time, 10.0) << *row;
        EXPECT_GE(wind, phase.low) << *row;
        EXPECT_LT(wind, phase.high) << *row;
        total += time;
    }
    // The phases share their bounds and leave no gap, so their times must add up to the run; 0.2 s
    // leaves room for rounding.
    EXPECT_NEAR(total, 300.0, 0.2) << outcome.out;

    // Without turbulence the heading drops the words about what the rotor saw. The newlines around
    // the text make it match a complete line.
    const Outcome steady = run("--wind 8 --duration 10 --no-plot");
    ASSERT_EQ(steady.status, 0) << steady.err;
    EXPECT_NE(steady.out.find("\nphases by the hub-height wind at each CSV row, every 0.05 s:\n"), std::string::npos)
        << steady.out;
}

// Beyond the performance table the model only holds the table's edge, and above cut-out the turbine would have shut
// down: a run's summary says so (how long, from when, in which winds), and a sweep marks such a row as not valid.
TEST_F(SimProgram, SaysWhereTheModelNoLongerStandsForTheTurbine)
{
    // The control case: inside the table and below cut-out, neither stream may carry a warning.
    const Outcome inside = run("--wind 8 --duration 10 --no-plot");
    ASSERT_EQ(inside.status, 0) << inside.err;
    EXPECT_EQ(inside.err, "");
    EXPECT_EQ(inside.out.find("warning"), std::string::npos) << inside.out;

    // At 3 m/s the tip-speed ratio of 15.48 lies past the table's edge at 11.00 for the whole run.
    // The run still succeeds: the warning belongs to the summary on standard output, directly
    // before the CSV line.
    const Outcome below = run("--wind 3 --duration 10 --no-plot");
    ASSERT_EQ(below.status, 0) << below.err;
    EXPECT_NE(below.out.find("\nwarning: outside the performance table for 10.0 s of 10.0 s, from t = 0.00 s, in a "
                             "wind of 3.00 m/s (first at tip-speed ratio 15.48, pitch 0.00 deg; vorn5mw-cp.txt covers "
                             "tip-speed ratio 2.50 to 11.00, pitch -2.00 to 26.00 deg): the model holds the table's "
                             "edge there, so the power there is not the rotor's\nCSV: "),
              std::string::npos)
        << below.out;

    // The wind climbs 0.8 m/s per second from 10 s on and reaches exactly 25 m/s at 16.25 s, which
    // is not yet above cut-out. The next row, 16.30 s with 25.04 m/s, is the first that counts,
    // and from 16.25 s to the end are 13.75 s, shown as 13.8 s.
    std::ofstream(dir_ / "storm.txt") << "0 20\n10 20\n20 28\n30 28\n";
    const Outcome storm = run("--wind storm.txt --no-plot");
    ASSERT_EQ(storm.status, 0) << storm.err;
    EXPECT_NE(storm.out.find("\nwarning: above the cut-out wind of 25 m/s for 13.8 s of 30.0 s, from t = 16.30 s, in "
                             "winds of 25.04 to 28.00 m/s: the turbine would shut down there, which the simulator does "
                             "not model\n"),
              std::string::npos)
        << storm.out;
    EXPECT_EQ(storm.out.find("outside the performance table"), std::string::npos) << storm.out;

    // FROM and TO are both run, so this gives the rows for 3 and 5 m/s, at indices 2 and 3 after
    // two lines of heading. At 5 m/s the ratio 9.899 lies inside the table, so that row must end
    // without a mark.
    const Outcome sweep = run("--sweep 3:5:2 --no-plot --out sweep");
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const std::vector<std::string> table = lines(sweep.out);
    ASSERT_GE(table.size(), 5U) << sweep.out;
    EXPECT_TRUE(table[2].ends_with(" 15.477  (outside the table 20.0 s: not valid)")) << table[2];
    EXPECT_TRUE(table[3].ends_with("9.899")) << table[3];
    EXPECT_TRUE(table[4].starts_with("outside the table: at 3.00 m/s the operating point lay beyond the performance "
                                     "table vorn5mw-cp.txt (tip-speed ratio 2.50 to 11.00, pitch -2.00 to 26.00 deg)"))
        << table[4];
    const std::vector<std::string> csv = lines(readFile(dir_ / "sweep" / "sweep.csv"));
    ASSERT_EQ(csv.size(), 3U);
    EXPECT_TRUE(csv[0].ends_with(",settled [-],outside the table [s],valid [-]")) << csv[0];
    // The columns checked are the seconds outside the table and the valid flag: all 20 s of the
    // averaging window outside, hence 0.
    EXPECT_TRUE(csv[1].ends_with(",20.0000,0")) << csv[1];
    EXPECT_TRUE(csv[2].ends_with(",0.0000,1")) << csv[2];

    // The cut-out wind itself is still valid: 25 m/s ends without a mark, 26 m/s gets one.
    const Outcome beyond = run("--sweep 25:26:1 --no-plot --out beyond");
    ASSERT_EQ(beyond.status, 0) << beyond.err;
    const std::vector<std::string> rows = lines(beyond.out);
    ASSERT_GE(rows.size(), 5U) << beyond.out;
    EXPECT_TRUE(rows[2].ends_with("3.193")) << rows[2];
    EXPECT_TRUE(rows[3].ends_with("  (above cut-out: not valid)")) << rows[3];
    EXPECT_EQ(rows[4],
              "above cut-out: at 26.00 m/s the wind lies above the turbine's cut-out wind of 25 m/s, where the "
              "turbine would shut down (not modelled), so the row is not valid");
}

// The turbine is the description's: another generator efficiency gives another electrical power for the same
// controller, and a description elsewhere finds its table beside it.
TEST_F(SimProgram, FliesTheTurbineItsDescriptionGives)
{
    fs::create_directories(dir_ / "t");
    std::string description = readFile(std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml");
    const std::string efficiency = "generator_efficiency: 0.944";
    // The assertion comes first because replace() throws when the position is npos.
    ASSERT_NE(description.find(efficiency), std::string::npos);
    description.replace(description.find(efficiency), efficiency.size(), "generator_efficiency: 0.9");
    std::ofstream(dir_ / "t" / "lossy.yaml") << description;
    // The table is copied only into t, while the program runs one folder above. The run can
    // succeed only if the table's relative name is resolved from the description's folder, not
    // from the working folder.
    fs::copy_file(std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw-cp.txt", dir_ / "t" / "vorn5mw-cp.txt");

    const Outcome outcome = run("--turbine t/lossy.yaml --wind 16 --duration 10 --no-plot --output-step 1");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // No --out or --name is given, so this also fixes the default place of the output.
    const std::vector<std::string> csv = lines(readFile(dir_ / "out" / "sim" / "run.csv"));
    ASSERT_EQ(csv.size(), 12U);
    // The controller holds 5296610 W at the generator's shaft; 90 % of it reaches the grid.
    EXPECT_NEAR(csvRow(csv.back())[8], 0.9 * 5296610.0, 0.001 * 5.0e6) << csv.back();
}

TEST_F(SimProgram, SweepMeetsTheReferenceOperatingPoints)
{
    const Outcome outcome = run("--sweep 8:16:8 --no-plot --out sweep");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // What the controller prints must not mix with the sweep's table on standard output; the next
    // check finds the same text in a file of its own, so it is not lost either.
    EXPECT_EQ(outcome.out.find("Reading parameter file"), std::string::npos) << "the controller's output is kept apart";
    EXPECT_NE(readFile(dir_ / "sweep" / "sweep-controller.txt").find("Reading parameter file"), std::string::npos);

    const std::vector<std::string> csv = lines(readFile(dir_ / "sweep" / "sweep.csv"));
    ASSERT_EQ(csv.size(), 3U);
    EXPECT_EQ(csv[0], "wind [m/s],electrical power [W],rotor speed [rpm],generator speed [rad/s],pitch [deg],"
                      "torque [N m],tip-speed ratio [-],settled [-],outside the table [s],valid [-]");
    // One point on each side of rated. At 8 m/s the pitch rests at exactly 0 and the tip-speed
    // ratio is what the controller holds; at 16 m/s speed and power are held at rated and the
    // pitch does the work.
    const std::vector<double> region2 = csvRow(csv[1]);
    const std::vector<double> above = csvRow(csv[2]);
    EXPECT_EQ(region2[0], 8.0);
    EXPECT_NEAR(region2[6], 7.48, 0.2);
    EXPECT_EQ(region2[4], 0.0);
    EXPECT_EQ(region2[7], 1.0);
    EXPECT_EQ(above[0], 16.0);
    EXPECT_NEAR(above[3], 122.91, 0.01 * 122.91);
    EXPECT_NEAR(above[1], 5.0e6, 0.02 * 5.0e6);
    EXPECT_NEAR(above[4], 12.0, 1.0);
    EXPECT_EQ(above[7], 1.0);
    // The printed table gives the power in kW, the CSV in W.
    EXPECT_NE(outcome.out.find("      16.00      5000.0"), std::string::npos) << outcome.out;
    EXPECT_EQ(lines(outcome.out).front(),
              "each row a steady hub-height wind without turbulence, run until the means of "
              "two successive 20 s windows agree; the means of the last window:");
}

// The simulator page's table of steady operating points is what the sweep gives, to the digits it shows.
TEST_F(SimProgram, TheGuidesOperatingPointsAreWhatTheSweepShows)
{
    // The page's table lies on its side: the first row holds the winds, and each further row holds
    // one quantity, with its label in cell 0. Column i of a row therefore belongs to the wind in
    // column i of row 0.
    std::vector<std::vector<std::string>> table;
    for (const std::string& line : lines(readFile(DISCON_SIMULATOR_PAGE))) {
        // Everything before the heading row is passed over, other tables included; once that row
        // is stored, the first line that does not start with a bar ends the reading.
        if (table.empty() && !line.starts_with("| wind [m/s] |")) {
            continue;
        }
        if (!line.starts_with("|")) {
            break;
        }
        if (line.starts_with("|---")) {
            continue;
        }
        std::vector<std::string> cells;
        // The leading bar is cut off, or the first cell would be empty. The closing bar adds no
        // cell, because nothing follows it.
        std::istringstream stream(line.substr(1));
        for (std::string cell; std::getline(stream, cell, '|');) {
            // Takes one blank off either side, " 8.0 " to "8.0", so the page must pad its cells
            // with exactly one blank.
            cells.push_back(cell.substr(1, cell.size() - 2));
        }
        table.push_back(cells);
    }
    ASSERT_GE(table.size(), 2U) << "no table of steady operating points in docs/simulator.md";

    const Outcome outcome = run("--sweep 5:25:1 --no-plot --out sweep");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::vector<double>> sweep;
    // The CSV's header goes through csvRow too. Its first value, -1e300, equals neither a wind of
    // the page nor the -1 used below for an unreadable one, so it is never picked as a point.
    for (const std::string& line : lines(readFile(dir_ / "sweep" / "sweep.csv"))) {
        sweep.push_back(csvRow(line));
    }
    // The page's row label, sweep CSV column, scale from the CSV's unit to the page's.
    const std::map<std::string, std::pair<std::size_t, double>> columns = {
        {"generator speed [rad/s]", {3, 1.0}},
        {"tip-speed ratio [-]", {6, 1.0}},
        {"pitch [deg]", {4, 1.0}},
        {"electrical power [kW]", {1, 1e-3}},
    };
    for (std::size_t row = 1; row < table.size(); ++row) {
        // A quantity added to the page needs an entry in the map above, or the test stops here.
        const auto column = columns.find(table[row].front());
        ASSERT_NE(column, columns.end()) << table[row].front();
        ASSERT_EQ(table[row].size(), table[0].size()) << table[row].front();
        for (std::size_t i = 1; i < table[0].size(); ++i) {
            // Comparing the winds for equality works because the sweep runs whole speeds from 5 to
            // 25 m/s; a wind on the page outside or between them has no point and stops the test.
            const double wind = parseNumber(table[0][i]).value_or(-1.0);
            const auto point = std::find_if(sweep.begin(), sweep.end(),
                                            [wind](const std::vector<double>& values) { return values[0] == wind; });
            ASSERT_NE(point, sweep.end()) << wind;
            const std::string& written = table[row][i];
            const std::size_t point_at = written.find('.');
            // The digits written set the tolerance, half a unit of the last one: "7.48" has two
            // decimals and allows 0.005, "5000" has none and allows 0.5. The extra 1e-9 keeps a
            // value that lies exactly on the half from failing through binary rounding.
            const int decimals = point_at == std::string::npos ? 0 : static_cast<int>(written.size() - point_at - 1);
            EXPECT_NEAR(parseNumber(written).value_or(-1e300), (*point)[column->second.first] * column->second.second,
                        0.5 * std::pow(10.0, -decimals) + 1e-9)
                << table[row].front() << " at " << wind << " m/s";
        }
    }
}

}  // namespace
}  // namespace discon::sim
