#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wind_input.h"

namespace discon::sim {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs discon-sim as a user would, in a scratch folder of its own.
class SimProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("discon-sim-cli-" + std::to_string(::getpid()) + "-" + test->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome run(const std::string& arguments, const std::string& environment = "") const
    {
        const std::string command = "cd '" + dir_.string() + "' && " + environment + " '" DISCON_SIM_EXECUTABLE "' " +
                                    arguments + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir_ / "out.txt"), readFile(dir_ / "err.txt")};
    }

    fs::path dir_;
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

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
    for (const char* option : {"--library", "--params", "--wind", "--duration", "--turbulence", "--seed", "--sweep",
                               "--out", "--name", "--output-step", "--substeps", "--no-plot", "--help"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
    EXPECT_NE(outcome.out.find(std::string("[") + DISCON_MODULE_PATH + "]"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(std::string("[") + DISCON_EXAMPLES_DIR + "/vorn5mw.in]"), std::string::npos);
}

TEST_F(SimProgram, FaultsGiveOneLineAndTheirExitStatus)
{
    std::ofstream(dir_ / "bad.txt") << "0 8\n5 9\n5 10\n";
    struct Case {
        std::string arguments;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"--frobnicate", 2, "discon-sim: unknown option \"--frobnicate\" (see --help)"},
        {"--wind", 2, "discon-sim: option --wind needs a value (see --help)"},
        {"--turbulence 1.5", 2,
         "discon-sim: bad value \"1.5\" for --turbulence: expected an intensity from 0 up to "
         "(not including) 1, such as 0.1"},
        {"--output-step 0.03", 2,
         "discon-sim: bad value \"0.03\" for --output-step: expected a whole multiple of "
         "0.0125 s"},
        {"--sweep 9:5:1", 2,
         "discon-sim: bad value \"9:5:1\" for --sweep: expected FROM:TO:STEP in m/s with 0 < FROM "
         "<= TO, STEP > 0 and at most 1000 speeds"},
        {"--sweep 5:9:1 --wind 8", 2,
         "discon-sim: --sweep runs steady winds of its own: it takes no --wind, "
         "--duration or --turbulence"},
        {"--library missing.so", 2, "discon-sim: cannot load the controller library missing.so: no such file"},
        {std::string("--library ") + SIM_NO_DISCON_MODULE, 2,
         std::string("discon-sim: the controller library ") + SIM_NO_DISCON_MODULE + " exports no DISCON function"},
        {"--wind bad.txt --no-plot", 2, "discon-sim: bad.txt:3: time does not rise above the previous line's"},
        {"--wind none.txt --no-plot", 2, "discon-sim: none.txt: cannot open the wind file"},
        {std::string("--library ") + SIM_FAILING_CONTROLLER + " --params gone.in --no-plot", 1,
         "discon-sim: the controller reported a failure (fail = -1) at t = 0.0000 s: cannot open the parameter file "
         "gone.in"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        ASSERT_FALSE(lines(outcome.err).empty()) << c.arguments;
        EXPECT_EQ(lines(outcome.err).front(), c.error) << c.arguments;
        if (c.status == 2) {
            EXPECT_EQ(lines(outcome.err).size(), 1U) << outcome.err;
        }
    }
}

TEST_F(SimProgram, WritesTheCsvAndSkipsTheFigureWithoutGnuplot)
{
    std::ofstream(dir_ / "step.txt") << "0 10\n1 14\n";
    // An empty PATH hides gnuplot: the run still succeeds and says how to get the figure.
    const Outcome outcome = run("--wind step.txt --duration 2 --out result --name step", "PATH=/nonexistent");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("gnuplot is not installed: figure skipped (install it with `apt-get install "
                               "gnuplot-nox`, then run `gnuplot result/step.gp`)"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(fs::exists(dir_ / "result" / "step.gp"));
    EXPECT_FALSE(fs::exists(dir_ / "result" / "step.png"));

    const std::vector<std::string> csv = lines(readFile(dir_ / "result" / "step.csv"));
    ASSERT_EQ(csv.size(), 42U);  // header, t = 0 and every 0.05 s up to 2 s
    EXPECT_EQ(csv[0], "time [s],wind [m/s],rotor speed [rpm],generator speed [rad/s],pitch demand [deg],pitch [deg],"
                      "torque demand [N m],torque [N m],electrical power [W],tip-speed ratio [-],"
                      "power coefficient [-]");
    const std::vector<double> first = csvRow(csv[1]);
    const std::vector<double> middle = csvRow(csv[11]);
    const std::vector<double> last = csvRow(csv.back());
    ASSERT_EQ(first.size(), 11U);
    EXPECT_EQ(first[0], 0.0);
    EXPECT_EQ(first[1], 10.0);
    EXPECT_EQ(middle[0], 0.5);
    EXPECT_EQ(middle[1], 12.0);
    EXPECT_EQ(last[0], 2.0);
    EXPECT_EQ(last[1], 14.0);
    EXPECT_NEAR(last[2], last[3] / 97.0 * 30.0 / 3.14159265358979, 1e-3);
}

TEST_F(SimProgram, SweepMeetsTheReferenceOperatingPoints)
{
    const Outcome outcome = run("--sweep 8:16:8 --no-plot --out sweep");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.find("Reading parameter file"), std::string::npos) << "the controller's output is kept apart";
    EXPECT_NE(readFile(dir_ / "sweep" / "sweep-controller.txt").find("Reading parameter file"), std::string::npos);

    const std::vector<std::string> csv = lines(readFile(dir_ / "sweep" / "sweep.csv"));
    ASSERT_EQ(csv.size(), 3U);
    EXPECT_EQ(csv[0], "wind [m/s],electrical power [W],rotor speed [rpm],generator speed [rad/s],pitch [deg],"
                      "torque [N m],tip-speed ratio [-],settled [-]");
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
    EXPECT_NE(outcome.out.find("      16.00      5000.0"), std::string::npos) << outcome.out;
}

}  // namespace
}  // namespace discon::sim
