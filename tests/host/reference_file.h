#pragma once

// Parameter files of the reference turbine written for a test, with lines edited, dropped or added, and removed when
// the object goes.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace discon_test {

class ReferenceFiles {
public:
    using Edits = std::vector<std::pair<std::string, std::string>>;

    ReferenceFiles() = default;
    ReferenceFiles(const ReferenceFiles&) = delete;
    ReferenceFiles& operator=(const ReferenceFiles&) = delete;
    ~ReferenceFiles()
    {
        for (const auto& file : files_) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }

    // The reference turbine's 23 keys, one a line in binding order (line n holds key n), with lines replaced by key
    // (an empty text drops the line) and lines added at the end under the key "".
    std::string write(const Edits& edits)
    {
        static const std::pair<const char*, const char*> kReference[] = {
            {"Parameter.CPC.kp", "0.01882681"},
            {"Parameter.CPC.Ti", "2.333333"},
            {"Parameter.CPC.theta_K", "0.10999651376696935"},
            {"Parameter.CPC.Omega_g_rated", "122.9096"},
            {"Parameter.CPC.theta_max", "1.570796"},
            {"Parameter.CPC.theta_min", "0"},
            {"Parameter.VSC.k", "2.332287"},
            {"Parameter.VSC.theta_fine", "0.01745329"},
            {"Parameter.VSC.Mode", "1"},
            {"Parameter.VSC.M_g_rated", "43093.55"},
            {"Parameter.VSC.M_g_max", "47402.91"},
            {"Parameter.VSC.M_g_min", "0"},
            {"Parameter.VSC.P_a_rated", "5296610"},
            {"Parameter.VSC.Omega_g_1To1_5", "70.16224"},
            {"Parameter.VSC.Omega_g_1_5To2", "91.21091"},
            {"Parameter.VSC.Omega_g_2_5To3", "121.6805"},
            {"Parameter.VSC.a_1_5", "921.8302"},
            {"Parameter.VSC.b_1_5", "-64677.67"},
            {"Parameter.VSC.a_2_5", "3935.036"},
            {"Parameter.VSC.b_2_5", "-435288.3"},
            {"Parameter.VSC.Omega_g_2To2_5", "119.0138"},
            {"Parameter.Filter.FilterGenSpeed.Omega_g.Enable", "1"},
            {"Parameter.Filter.FilterGenSpeed.T63", "0.6366198"},
        };
        std::string text;
        for (const auto& [key, value] : kReference) {
            std::string line = std::string(key) + " = " + value;
            for (const auto& [editKey, editLine] : edits) {
                if (editKey == key) {
                    line = editLine;
                }
            }
            if (!line.empty()) {
                text.append(line).append("\n");
            }
        }
        for (const auto& [editKey, editLine] : edits) {
            if (editKey.empty()) {
                text.append(editLine).append("\n");
            }
        }
        const auto path = std::filesystem::temp_directory_path() /
                          ("discon-report-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".in");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        files_.push_back(path);
        return path.string();
    }

private:
    // One count for the process, so that two objects never write the same path.
    static int& counter()
    {
        static int count = 0;
        return count;
    }
    std::vector<std::filesystem::path> files_;
};

}  // namespace discon_test
