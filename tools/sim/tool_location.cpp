/*
 * Asks the operating system where the running program lies and tests whether two folders are the
 * same one; a failed query becomes an empty path or false, not an exception.
 */
#include "tool_location.h"

#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace discon::sim {

std::filesystem::path executableFolder()
{
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // A result equal to the buffer's size means the path was cut short, so it is rejected like
    // zero.
    if (length == 0 || length >= std::size(buffer)) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    std::error_code status;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", status);
    return status ? std::filesystem::path() : self.parent_path();
#endif
}

bool runsFromFolder(const std::filesystem::path& here, const std::filesystem::path& folder)
{
    std::error_code status;
    return !here.empty() && !folder.empty() && std::filesystem::equivalent(here, folder, status) && !status;
}

}  // namespace discon::sim
