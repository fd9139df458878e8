/*
 * Small file-system helpers that report failure through their return value. The PATH search and
 * the path conversion use the std::error_code overloads, so a folder that cannot be read counts as
 * a miss.
 */
#include "tool_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace discon::tools {

bool programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
#if defined(_WIN32)
    constexpr char kSeparator = ';';
    const std::string file = name + ".exe";
#else
    constexpr char kSeparator = ':';
    const std::string& file = name;
#endif
    const std::string_view directories(path);
    std::size_t start = 0;
    // find gives npos after the last separator, which min cuts to the length: "/usr/bin:/bin"
    // gives [0, 8) and [9, 13), then start = 14 ends the loop.
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(kSeparator, start), directories.size());
        const std::string_view directory = directories.substr(start, end - start);
        if (!directory.empty()) {
            std::error_code status;
            if (std::filesystem::is_regular_file(std::filesystem::path(directory) / file, status)) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

bool writeWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the test, because buffered text may only reach the disk here and a failed
    // flush sets the stream's fail bit.
    file.close();
    return static_cast<bool>(file);
}

std::string absolutePath(const std::string& path)
{
    std::error_code status;
    const std::filesystem::path full = std::filesystem::absolute(path, status);
    return status ? path : full.generic_string();
}

}  // namespace discon::tools
