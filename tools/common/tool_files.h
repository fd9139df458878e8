#pragma once

#include <string>

namespace discon::tools {

// Whether a regular file of this name (name.exe on Windows) stands in one of the folders of PATH.
bool programOnPath(const std::string& name);

// Writes the text as the file's whole content; false when the file cannot be written.
bool writeWholeFile(const std::string& path, const std::string& text);

// The path made absolute, with forward slashes; the path as given when it cannot be.
std::string absolutePath(const std::string& path);

}  // namespace discon::tools
