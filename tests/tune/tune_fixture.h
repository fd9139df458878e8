#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "number_text.h"
#include "parameters/controller_parameters.h"
#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"
#include "tune_command.h"

namespace discon::tune {

inline const std::string exampleDirectory = DISCON_EXAMPLES_DIR;

inline std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::logic_error("no \"" + from + "\" in the text");
    }
    return text.replace(at, from.size(), to);
}

// A parameter file as the controller sees it: read and bound by the library's own code.
inline ControllerParameters boundParameters(const std::string& path)
{
    ParameterStore store;
    ReadReport report;
    testing::internal::CaptureStdout();
    readParameterFile(path.c_str(), store, &report);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(report.opened && !report.stopped) << path;
    EXPECT_TRUE(missingControlLawParameters(store).empty()) << path;
    ControllerParameters parameters{};
    bindParameters(store, parameters);
    return parameters;
}

// The textbook exponential model of a rotor's power coefficient, pitch in degrees, with its correction term
// 0.035 / (beta^3 + 1) taken at zero pitch: in full that term puts an unphysical dip into the first 2 deg of pitch.
inline double exponentialPowerCoefficient(double lambda, double pitchDegrees)
{
    const double beta = pitchDegrees;
    const double inverse = 1.0 / (lambda + 0.08 * beta) - 0.035;
    return 0.5176 * (116.0 * inverse - 0.4 * beta - 5.0) * std::exp(-21.0 * inverse) + 0.0068 * lambda;
}

// A performance table of that model in the open-source tools' format: tip-speed ratio 2 to 14 every 0.25, pitch 0
// to 40 deg every 0.5 deg. With a flat start of w deg the model sees the pitch beta - w tanh(beta / w), which starts
// as beta^3 / (3 w^2): the power hardly changes over the first degrees of pitch, so the rotor is nearly insensitive
// to pitch just above rated.
inline std::string exponentialTableText(double flatStartDegrees = 0.0)
{
    using turbine::formatNumber;
    const double w = flatStartDegrees;
    std::string text =
        "# Rotor performance table of an analytic rotor: Cp = 0.5176 (116 / li - 0.4 b - 5) exp(-21 / li) "
        "+ 0.0068 l, 1 / li = 1 / (l + 0.08 b) - 0.035\n\n# Pitch angle vector, 81 entries - x axis (matrix columns) "
        "(deg)\n";
    for (int j = 0; j <= 80; ++j) {
        text += (j == 0 ? "" : " ") + formatNumber(0.5 * j);
    }
    text += "\n# TSR vector, 49 entries - y axis (matrix rows) (-)\n";
    for (int i = 0; i <= 48; ++i) {
        text += (i == 0 ? "" : " ") + formatNumber(2.0 + 0.25 * i);
    }
    text += "\n# Wind speed vector - z axis (m/s)\n10\n\n# Power coefficient\n\n";
    for (int i = 0; i <= 48; ++i) {
        for (int j = 0; j <= 80; ++j) {
            const double beta = 0.5 * j;
            const double felt = w > 0.0 ? beta - w * std::tanh(beta / w) : beta;
            text += (j == 0 ? "" : " ") + turbine::formatFixed(exponentialPowerCoefficient(2.0 + 0.25 * i, felt), 9);
        }
        text += "\n";
    }
    return text;
}

// A direct-drive rotor of 100 m radius, 15 MW, on that table: very unlike the reference turbine.
inline const std::string directDriveDescription = "name: Direct-drive 15 MW\n"
                                                  "air_density: 1.225\n"
                                                  "rotor:\n"
                                                  "  radius: 100.0\n"
                                                  "  inertia: 1.4e8\n"
                                                  "  performance: analytic-cp.txt\n"
                                                  "drivetrain:\n"
                                                  "  gearbox_ratio: 1\n"
                                                  "  generator_inertia: 1.0e7\n"
                                                  "  generator_efficiency: 0.96\n"
                                                  "operation:\n"
                                                  "  rated_power: 15.0e6\n"
                                                  "  rated_rotor_speed: 0.8\n"
                                                  "  min_rotor_speed: 0.4\n"
                                                  "  cut_in_wind: 3\n"
                                                  "  cut_out_wind: 25\n"
                                                  "limits:\n"
                                                  "  min_pitch: 0\n"
                                                  "  max_pitch: 1.570796\n"
                                                  "  max_pitch_rate: 0.1\n"
                                                  "  max_torque: 21.5e6\n"
                                                  "  max_torque_rate: 4.0e6\n";

// Files in a folder of the test's own, and the tuner run on them.
class TuneFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("discon_tune_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // The reference description, its table found in the examples folder.
    std::string writeReference(const std::string& name, const std::string& extra = "") const
    {
        const std::string yaml = replaced(fileText(exampleDirectory + "/vorn5mw.yaml"), "performance: vorn5mw-cp.txt",
                                          "performance: " + exampleDirectory + "/vorn5mw-cp.txt");
        return write(name, replaced(yaml, "  # region_2_gain: 2.332287", extra));
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };

    static Run tune(const std::vector<std::string>& arguments)
    {
        std::ostringstream out;
        std::ostringstream err;
        const int status = runTuneCommand(arguments, out, err);
        return {status, out.str(), err.str()};
    }

    std::filesystem::path folder;
};

}  // namespace discon::tune
