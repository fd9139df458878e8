#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "parameters/parameter_file.h"

namespace discon_test {

// Writes a parameter file of given bytes into a private temporary file and reads it into a store of its own (or reads
// the bytes from memory), capturing what the reader prints.
class ParameterFileTest : public ::testing::Test {
protected:
    ParameterFileTest()
    {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("discon-params-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".in");
    }
    ~ParameterFileTest() override
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    void write(std::string_view content) const
    {
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

    // Reads path (the fixture's own file when null) and returns what was printed.
    std::string readCaptured(const char* path)
    {
        ::testing::internal::CaptureStdout();
        result_ = discon::readParameterFile(path, store_, &report_);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    std::string read(std::string_view content)
    {
        write(content);
        return readCaptured(path_.c_str());
    }
    // Reads content from memory, shown under the fixture's path, and returns what was printed.
    std::string readText(std::string_view content)
    {
        ::testing::internal::CaptureStdout();
        result_ = discon::readParameterText(content, path_.c_str(), store_, &report_);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    std::string readingLine() const { return "Reading parameter file:" + path_.string() + "\n"; }

    std::filesystem::path path_;
    discon::ParameterStore store_;
    discon::ReadReport report_;
    int result_ = -1;
};

}  // namespace discon_test
