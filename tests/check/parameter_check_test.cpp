/*
 * Runs the parameter file checker over a folder of fixture files and compares its exit status,
 * printed report and structured result with what each fixture should give. Most tests go through
 * runCommand, which captures both streams in the test's process; others read the rows that
 * checkParameterFile returns. One test feeds the same files to the controller's own entry point,
 * to hold the two verdicts together, and the last starts the built executable through the shell.
 * The statuses are 0 for no problems, 1 for warnings only, 2 for a file not read through or wrong
 * usage, and 3 for a file read through but refused.
 */
#include "parameter_check.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "check_command_run.h"
#include "interface/controller_entry.h"
#include "parameters/parameter_file.h"
#include "stdout_capture.h"

namespace discon {
namespace {

std::string dataFile(const std::string& name) { return std::string(DISCON_TEST_DATA_DIR) + "/" + name; }
std::string exampleFile() { return std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.in"; }

// Counts newline characters, so a last line without one would not be counted. The report's problem
// lines each end in a newline, which makes this the number of problems in a quiet report.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Returns a reference into result, so the result must be a named object that outlives it; a row of
// a temporary would dangle. An unknown key throws, which GoogleTest reports as a failure of the
// running test instead of handing back some other row.
const ParameterRow& rowOf(const CheckResult& result, const std::string& key)
{
    for (const ParameterRow& row : result.parameters) {
        if (row.key == key) {
            return row;
        }
    }
    throw std::runtime_error("no row for " + key);
}

// One fixture per problem: each is the reference file with one fault, so the quiet report must hold exactly the
// expected problem lines and nothing else.
struct FixtureCase {
    const char* file;
    int status;
    // Exact count of lines in the quiet report. One fault can cost several lines: a misspelt
    // required key gives 2, one for the unknown key and one for the key now missing.
    std::size_t problemLines;
    // Text that must occur somewhere in the report. Entries ending in a newline also pin the end
    // of the line, while the others leave the rest of the sentence open.
    const char* expected;
};

const FixtureCase fixtureCases[] = {
    {"check_clean.in", 0, 0, ""},
    {"check_theta_k_missing.in", 1, 1,
     ": warning: Parameter.CPC.theta_K is missing: it binds -1, so the control law takes its default divisor "
     "0.10999651376696935 rad instead\n"},
    {"check_theta_k_zero.in", 1, 1,
     ":4: warning: Parameter.CPC.theta_K is 0, not above 0, so the control law takes its default divisor "
     "0.10999651376696935 rad instead\n"},
    {"check_theta_k_infinite.in", 1, 1,
     ":4: warning: Parameter.CPC.theta_K is inf, not finite, so the control law takes its default divisor "
     "0.10999651376696935 rad instead\n"},
    {"check_key_twice.in", 1, 1,
     ":25: warning: Parameter.CPC.kp is given on lines 2 and 25: the last one, line 25, binds (0.02); the earlier "
     "ones bind nothing\n"},
    {"check_kp_negative.in", 1, 1,
     ":2: warning: Parameter.CPC.kp is -0.01882681: with a negative gain the pitch falls when the speed rises"},
    {"check_torque_max_below_rated.in", 1, 1,
     ":12: warning: Parameter.VSC.M_g_max (43100) is below the rated torque 43528.83 N m "
     "(Parameter.VSC.P_a_rated / Parameter.VSC.Omega_g_2_5To3, Mode 1)"},
    {"check_torque_max_below_rated_mode0.in", 1, 1,
     ":12: warning: Parameter.VSC.M_g_max (43000) is below the rated torque Parameter.VSC.M_g_rated (43093.55) "
     "(Mode not 1)"},
    {"check_fine_below_min.in", 1, 1,
     ":9: warning: Parameter.VSC.theta_fine (-0.01745329) is below the lower pitch limit Parameter.CPC.theta_min (0)"},
    {"check_fine_above_max.in", 1, 1,
     ":9: warning: Parameter.VSC.theta_fine (1.6) is above the upper pitch limit Parameter.CPC.theta_max (1.570796)"},
    {"check_suggest_unset.in", 3, 2,
     ":2: warning: unknown key \"Parameter.VSC.kp\" binds nothing; did you mean \"Parameter.CPC.kp\" (two edits)?\n"},
    {"check_letter_case_set.in", 1, 1,
     ":3: warning: unknown key \"Parameter.CPC.KP\" binds nothing; did you mean \"Parameter.CPC.kp\" (letter case; "
     "the file sets it on line 2 as well)?\n"},
    {"check_hash_key.in", 1, 1, ":9: warning: unknown key \"#k\" binds nothing; comments start with *\n"},
    {"check_hash_comment.in", 2, 17,
     ":9: error: reading stopped at this line, which does not split into two parts at \"=\": \"# Torque controller\": "
     "comments start with *; the 16 parameter line(s) after it are never read\n"},
    {"check_key_equals.in", 2, 21,
     ":5: error: reading stopped at this line, which does not split into two parts at \"=\": "
     "\"Parameter.CPC.Omega_g_rated =\": \"key =\" alone stops the reading, while \"key = \" with a trailing blank "
     "binds -1; the 19 parameter line(s) after it are never read\n"},
    {"check_missing_key.in", 3, 1,
     ": error: Parameter.CPC.Ti is missing: it binds -1; the controller refuses this file at set-up\n"},
    {"check_empty_list.in", 3, 1,
     ":2: error: Parameter.CPC.kp has no value after \"=\": it binds -1, as if it were missing; the controller "
     "refuses this file at set-up\n"},
    {"check_not_finite.in", 3, 1,
     ":8: error: Parameter.VSC.k = inf (not finite): the controller refuses this file at set-up; \"1e400\" lies "
     "beyond the range of a 64-bit float\n"},
    {"check_not_a_number.in", 1, 1, ":8: warning: Parameter.VSC.k is not a number: \"abc\" binds 0\n"},
    {"check_trailing_text.in", 1, 1,
     ":12: warning: Parameter.VSC.M_g_max has text after its number: \"47402,91\" binds 47402\n"},
    {"check_minus_one.in", 1, 1,
     ":22: warning: Parameter.VSC.b_2_5 is written as -1, which cannot be told from a missing key"},
    {"check_stop.in", 2, 9,
     ":17: error: reading stopped at this line, which does not split into two parts at \"=\": "
     "\"Parameter.VSC.Omega_g_2To2_5 119.0138\": it has no \"=\"; the 7 parameter line(s) after it are never read"},
    {"check_stop.in", 2, 9,
     ":18: error: Parameter.VSC.Omega_g_2_5To3 stands after the line where reading stopped: it is never read and "
     "binds -1; the controller refuses this file at set-up\n"},
    {"check_stop_crlf.in", 2, 9,
     ":19: error: Parameter.VSC.Omega_g_2_5To3 stands after the line where reading stopped"},
    {"check_stop_crlf.in", 2, 9,
     ":17: error: reading stopped at this line, which does not split into two parts at \"=\": "
     "\"Parameter.VSC.Omega_g_2To2_5 119.0138\": it has no \"=\"; the 7 parameter line(s) after it are never read"},
    {"check_letter_case.in", 3, 2,
     ":2: warning: unknown key \"Parameter.CPC.KP\" binds nothing; did you mean "
     "\"Parameter.CPC.kp\" (letter case)?"},
    {"check_misspelt.in", 3, 2, "did you mean \"Parameter.VSC.theta_fine\" (one edit)?"},
    {"check_wrong_group.in", 3, 2,
     "did you mean \"Parameter.Filter.FilterGenSpeed.Omega_g.Enable\" (same last component)?"},
    {"check_unclosed_bracket.in", 3, 2,
     ":6: warning: the reader skipped this line: the bracketed value of "
     "Parameter.CPC.theta_max has no \"]\""},
    {"check_t63_zero.in", 3, 1,
     ":24: error: Parameter.Filter.FilterGenSpeed.T63 = 0 (must be positive while the filter is enabled): the "
     "controller refuses this file at set-up; the speed filter divides by it\n"},
    {"check_t63_zero_filter_off.in", 1, 1,
     ":24: warning: Parameter.Filter.FilterGenSpeed.T63 is 0: the speed filter divides by it; the controller accepts "
     "it only while the filter is off"},
    {"check_ti_negative.in", 3, 1,
     ":3: error: Parameter.CPC.Ti = -2.333333 (must be positive): the controller refuses this file at set-up; the "
     "pitch integrator divides by it\n"},
    {"check_mode_no_power.in", 1, 1,
     ":10: warning: Parameter.VSC.Mode is 1 (rated torque from rated power) but "
     "Parameter.VSC.P_a_rated (0) is not above 0"},
    {"check_mode_power_missing.in", 3, 2,
     "Parameter.VSC.Mode is 1 (rated torque from rated power) but "
     "Parameter.VSC.P_a_rated has no value"},
    {"check_torque_limits.in", 1, 1, "Parameter.VSC.M_g_min (50000) is above Parameter.VSC.M_g_max (47402.91)"},
    {"check_pitch_limits.in", 1, 1, "Parameter.CPC.theta_min (2) is above Parameter.CPC.theta_max (1.570796)"},
    {"check_thresholds.in", 1, 1,
     "speed thresholds not rising: Parameter.VSC.Omega_g_1_5To2 (60) is not above "
     "Parameter.VSC.Omega_g_1To1_5 (70.16224)"},
    {"check_rated_below.in", 1, 1,
     "Parameter.CPC.Omega_g_rated (120) is below the region-3 threshold "
     "Parameter.VSC.Omega_g_2_5To3 (121.6805)"},
    {"check_rated_far.in", 1, 1, "Parameter.CPC.Omega_g_rated (140) is 15% above the region-3 threshold"},
    {"check_enable.in", 1, 1, "Parameter.Filter.FilterGenSpeed.Omega_g.Enable is 0.5, neither 0"},
    {"check_empty_key.in", 1, 1, ":5: warning: an empty key binds nothing\n"},
    {"check_gs_clean.in", 0, 0, ""},
    {"check_gs_no_theta_k.in", 0, 0, ""},
    {"check_gs_lengths.in", 3, 1,
     ":26: error: Parameter.CPC.GS.kp has 3 values (Parameter.CPC.GS.theta has 4): the controller refuses this file "
     "at set-up\n"},
    {"check_gs_not_rising.in", 3, 1,
     ":25: error: Parameter.CPC.GS.theta value 3 = 0.1 (not above value 2 = 0.25: breakpoints must rise strictly): "
     "the controller refuses this file at set-up\n"},
    {"check_gs_partial.in", 3, 1,
     ": error: Parameter.CPC.GS.Ti missing or empty (the table needs Parameter.CPC.GS.theta, Parameter.CPC.GS.kp and "
     "Parameter.CPC.GS.Ti): the controller refuses this file at set-up\n"},
    {"check_gs_kp_zero.in", 3, 1,
     ":26: error: Parameter.CPC.GS.kp value 3 = 0 (must be positive): the controller refuses this file at set-up\n"},
    {"check_gs_above_max.in", 1, 1,
     ":25: warning: Parameter.CPC.GS.theta value 4 (1.7) is above the upper pitch limit Parameter.CPC.theta_max "
     "(1.570796): the pitch demand never rises to it\n"},
    {"check_gs_misspelt.in", 3, 2,
     ":27: warning: unknown key \"Parameter.CPC.GS.TI\" binds nothing; did you mean \"Parameter.CPC.GS.Ti\" (letter "
     "case)?\n"},
    {"check_rate_not_finite.in", 3, 1,
     ":25: error: Parameter.VSC.M_g_rate_max = inf (not finite): the controller refuses this file at set-up; "
     "\"1e999\" lies beyond the range of a 64-bit float\n"},
    {"check_rate_not_a_number.in", 1, 1,
     ":25: warning: Parameter.CPC.theta_rate_max has text after its number: \"8deg/s\" binds 8\n"},
};

TEST(ParameterCheck, EachFixtureGivesItsStatusAndOnlyItsProblems)
{
    for (const FixtureCase& fixture : fixtureCases) {
        SCOPED_TRACE(fixture.file);
        const std::string path = dataFile(fixture.file);
        // The quiet form prints problem lines and nothing else, so a file without problems gives
        // no output and the line count is the problem count.
        const CommandRun run = runCommand({"--quiet", path});
        EXPECT_EQ(run.status, fixture.status);
        EXPECT_EQ(lineCount(run.out), fixture.problemLines) << run.out;
        EXPECT_NE(run.out.find(fixture.expected), std::string::npos) << run.out;
        if (fixture.problemLines > 0) {
            // rfind with position 0 can match only at the very start, so this is a starts-with
            // test; it looks at the first line of the report alone.
            EXPECT_EQ(run.out.rfind(path, 0), 0u) << "problem lines begin with the path";
        }
        EXPECT_EQ(run.err, "");
    }
}

// The checker's verdict is the controller's own: a status of 2 or 3 exactly when the set-up reports a failure.
TEST(ParameterCheck, RefusesExactlyTheFilesTheControllerRefuses)
{
    // The missing file has to be named here because the directory listing below cannot find it,
    // and the example file comes from a folder of its own.
    std::vector<std::string> paths{exampleFile(), dataFile("check_no_such_file.in")};
    for (const auto& entry : std::filesystem::directory_iterator(DISCON_TEST_DATA_DIR)) {
        // Any file whose name begins with check_ joins the comparison, so a new fixture is tried
        // against the controller even before it has an entry in fixtureCases.
        if (entry.path().filename().string().rfind("check_", 0) == 0) {
            paths.push_back(entry.path().string());
        }
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const int status = exitStatus(checkParameterFile(path));

        // A fresh process starts from an empty store; a second set-up would keep the keys of the first reading.
        parameterStore.clear();
        // Everything not set below stays zero. swap[48] carries the 1024 characters that message
        // has room for, so the two numbers must change together.
        std::array<float, 160> swap{};
        swap[19] = 100.0F;  // generator speed in region 2
        swap[48] = 1024.0F;
        int fail = 0;
        std::array<char, 64> outname{};
        std::array<char, 1024> message{};
        captureStandardOutput([&] { disconEntry(swap.data(), &fail, path.c_str(), outname.data(), message.data()); });

        // An equivalence, so it fails both ways: a file with warnings only (status 1) that the
        // controller refuses is as wrong as one with status 2 or 3 that it accepts.
        EXPECT_EQ(fail == -1, status >= 2) << "status " << status << ", message: " << message.data();
        // Status 3 means that the file was read to its end and its values were refused, so the
        // message must open with one of the three refusals. For status 2 the wording is left open
        // and only fail is compared.
        if (status == 3) {
            const std::string text(message.data());
            EXPECT_TRUE(text.rfind("Parameters missing or empty in ", 0) == 0 ||
                        text.rfind("Parameters out of range in ", 0) == 0 ||
                        text.rfind("Gain schedule refused in ", 0) == 0)
                << text;
        }
    }
}

TEST(ParameterCheck, ExampleFileIsClean)
{
    const CommandRun quiet = runCommand({"--quiet", exampleFile()});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");

    const CheckResult result = checkParameterFile(exampleFile());
    // The size is asserted first: with no rows the loop would check nothing and pass. 23 is the
    // number of entries in parameterBindings.
    ASSERT_EQ(result.parameters.size(), 23u);
    for (const ParameterRow& row : result.parameters) {
        EXPECT_EQ(row.state, ParameterState::read) << row.key;
        EXPECT_NE(row.line, 0u) << row.key;
    }
    EXPECT_TRUE(result.problems.empty());
}

TEST(ParameterCheck, StatesAndBoundValuesComeFromTheLibrarysBinding)
{
    // "abc" has no number at its front, so the scan yields 0.0 and that is what binds. The row
    // keeps the raw text beside the bound value, which lets a report show both.
    const CheckResult notANumber = checkParameterFile(dataFile("check_not_a_number.in"));
    const ParameterRow& k = rowOf(notANumber, "Parameter.VSC.k");
    EXPECT_EQ(k.state, ParameterState::notANumber);
    EXPECT_EQ(k.value, 0.0);
    EXPECT_EQ(k.text, "abc");
    // The std::string on the right makes this a comparison of characters; two plain char pointers
    // would be compared by address.
    EXPECT_EQ(k.unit, std::string("N m/(rad/s)^2"));

    const CheckResult trailing = checkParameterFile(dataFile("check_trailing_text.in"));
    EXPECT_EQ(rowOf(trailing, "Parameter.VSC.M_g_max").state, ParameterState::trailingText);
    // The scan of "47402,91" ends at the comma, so the value loses its decimals and 47402 binds.
    EXPECT_EQ(rowOf(trailing, "Parameter.VSC.M_g_max").value, 47402.0);

    const CheckResult empty = checkParameterFile(dataFile("check_empty_list.in"));
    EXPECT_EQ(rowOf(empty, "Parameter.CPC.kp").state, ParameterState::emptyList);
    EXPECT_EQ(rowOf(empty, "Parameter.CPC.kp").value, -1.0);

    const CheckResult minusOne = checkParameterFile(dataFile("check_minus_one.in"));
    // The value alone would look like a missing key here, since -1 is also what an absent key
    // binds; the state records that the file really says -1.
    EXPECT_EQ(rowOf(minusOne, "Parameter.VSC.b_2_5").state, ParameterState::writtenAsMinusOne);

    const CheckResult stop = checkParameterFile(dataFile("check_stop.in"));
    EXPECT_TRUE(stop.read.stopped);
    EXPECT_EQ(rowOf(stop, "Parameter.VSC.Omega_g_2_5To3").state, ParameterState::neverRead);
    EXPECT_EQ(rowOf(stop, "Parameter.VSC.Omega_g_2_5To3").value, -1.0);
    EXPECT_EQ(rowOf(stop, "Parameter.VSC.Omega_g_2_5To3").line, 18u);
    // The bad line itself binds nothing, but it was read: it is missing, not "never read".
    EXPECT_EQ(rowOf(stop, "Parameter.VSC.Omega_g_2To2_5").state, ParameterState::missing);
    EXPECT_EQ(rowOf(stop, "Parameter.VSC.Omega_g_1_5To2").state, ParameterState::read);

    const CheckResult caseFault = checkParameterFile(dataFile("check_letter_case.in"));
    // A key in the wrong letter case shows up twice: its proper key has a missing row, and the
    // spelling in the file is an entry of unknownKeys with the suggestion.
    EXPECT_EQ(rowOf(caseFault, "Parameter.CPC.kp").state, ParameterState::missing);
    ASSERT_EQ(caseFault.unknownKeys.size(), 1u);
    EXPECT_EQ(caseFault.unknownKeys[0].key, "Parameter.CPC.KP");
    EXPECT_EQ(caseFault.unknownKeys[0].line, 2u);
    EXPECT_EQ(caseFault.unknownKeys[0].nearest, "Parameter.CPC.kp");
}

TEST(ParameterCheck, FullReportShowsTheReadersMessagesAndTheTable)
{
    const std::string path = dataFile("check_stop.in");
    const CommandRun run = runCommand({path});
    EXPECT_EQ(run.status, 2);
    // The full report opens with the reader's own messages, so the whole opening is compared as
    // one text starting at position 0, the offending line included.
    EXPECT_EQ(run.out.rfind("Reading parameter file:" + path +
                                "\n"
                                "Badly formatted parameter line found:\n"
                                "  Parameter.VSC.Omega_g_2To2_5 119.0138\n",
                            0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find("Reading stopped at line 17 of 24"), std::string::npos);
    // The column padding is part of the expected text, so a change in the table's widths has to be
    // made here too.
    EXPECT_NE(run.out.find("Parameter.CPC.kp                                0.01882681   s              read\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Parameter.VSC.Omega_g_2_5To3                    -1           rad/s          "
                           "after the stop line (never read)\n"),
              std::string::npos)
        << run.out;
    // Nine is the same count as the quiet report's lines for this file; every one of them is an
    // error, which is why no warnings are mentioned.
    EXPECT_NE(run.out.find("\n9 errors: the controller refuses this file at set-up (fail = -1).\n"), std::string::npos)
        << run.out;

    const CommandRun clean = runCommand({dataFile("check_clean.in")});
    EXPECT_NE(clean.out.find("Reading ran to the end of the file (24 lines).\n"), std::string::npos);
    EXPECT_NE(clean.out.find("\nNo problems found.\n"), std::string::npos);

    const CommandRun scheduled = runCommand({dataFile("check_gs_clean.in")});
    EXPECT_NE(scheduled.out.find("Parameter.VSC.M_g_rate_max                      15000        N m/s          read\n"),
              std::string::npos)
        << scheduled.out;
    EXPECT_NE(scheduled.out.find("Gain schedule over the measured blade-1 pitch, in place of kp, Ti and the gain "
                                 "factor (4 breakpoints; linear between them, held beyond the ends):\n"
                                 "  theta [rad]  kp [s]  Ti [s]\n"
                                 "  0            0.02    2.5\n"
                                 "  0.1          0.011   3.5\n"),
              std::string::npos)
        << scheduled.out;
    const CommandRun refusedTable = runCommand({dataFile("check_gs_lengths.in")});
    EXPECT_EQ(refusedTable.out.find("Gain schedule over"), std::string::npos) << "a refused table is not shown as used";

    const CommandRun warned = runCommand({dataFile("check_enable.in")});
    EXPECT_NE(warned.out.find("\n1 warning: the controller accepts this file.\n"), std::string::npos) << warned.out;
}

TEST(ParameterCheck, FileThatCannotBeReadThroughGivesStatusTwo)
{
    const std::string missing = dataFile("check_no_such_file.in");
    const CommandRun run = runCommand({missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.rfind("Reading parameter file:" + missing + "\nPreferences file not found: " + missing + "\n", 0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find(missing + ": error: the file cannot be opened"), std::string::npos);

    const CommandRun quiet = runCommand({"-q", missing});
    EXPECT_EQ(quiet.status, 2);
    // Exactly one line: an unopened file leaves all keys without a value, but these are summed up
    // here and not listed one by one.
    EXPECT_EQ(quiet.out, missing + ": error: the file cannot be opened: every parameter would bind -1.0\n");

    // On Linux a directory can be opened like a file and fails only when it is read, so it is a
    // case apart from a missing path and has its own message.
    const CommandRun directory = runCommand({"-q", DISCON_TEST_DATA_DIR});
    EXPECT_EQ(directory.status, 2);
    EXPECT_NE(directory.out.find("error: this is a directory"), std::string::npos);
}

TEST(CheckCommand, Usage)
{
    const CommandRun help = runCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: discon-check [--quiet] [--turbine TURBINE.yaml] FILE\n", 0), 0u);

    // In order: no file, an unknown option, two files, and an option without a file. Each must
    // give one line on the error stream and nothing on standard output, so a usage error cannot be
    // taken for a report.
    const std::vector<std::string> bad[] = {{}, {"--verbose", "x.in"}, {"a.in", "b.in"}, {"--quiet"}};
    for (const auto& arguments : bad) {
        const CommandRun run = runCommand(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("discon-check: ", 0), 0u) << run.err;
    }

    // After "--" a name that begins with "-" is a file.
    const CommandRun dashed = runCommand({"-q", "--", "--no-such-file"});
    EXPECT_EQ(dashed.status, 2);
    EXPECT_NE(dashed.out.find("--no-such-file: error: the file cannot be opened"), std::string::npos);
}

TEST(CheckCommand, ExecutableExitsWithTheReportedStatus)
{
    // std::system returns the raw wait status, from which the exit code has to be taken with the
    // wait macros. A process ended by a signal gives -1, which matches none of the expected
    // values. The paths are quoted so that blanks in them survive the shell, and both streams are
    // discarded.
    const auto statusOf = [](const std::string& arguments) {
        const std::string command = std::string("\"") + DISCON_CHECK_PATH + "\" " + arguments + " > /dev/null 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(statusOf("\"" + exampleFile() + "\""), 0);
    EXPECT_EQ(statusOf("-q \"" + dataFile("check_enable.in") + "\""), 1);
    EXPECT_EQ(statusOf("\"" + dataFile("check_stop.in") + "\""), 2);
    EXPECT_EQ(statusOf("\"" + dataFile("check_ti_negative.in") + "\""), 3);
    EXPECT_EQ(statusOf(""), 2);
}

}  // namespace
}  // namespace discon
