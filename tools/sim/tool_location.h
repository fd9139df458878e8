#pragma once

#include <filesystem>

namespace discon::sim {

// The folder that holds the running executable, or an empty path when the system does not say.
std::filesystem::path executableFolder();

// Whether the executable runs from the folder it was built in (by file identity, so any spelling of the path
// matches and a build folder that is gone matches nothing).
bool runsFromFolder(const std::filesystem::path& here, const std::filesystem::path& folder);

}  // namespace discon::sim
