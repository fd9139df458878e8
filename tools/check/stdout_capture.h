#pragma once

#include <functional>
#include <string>

namespace discon {

// Runs work with the process's standard output redirected into a temporary file and returns what it wrote there,
// both stream output and formatted printing, in the order issued. When the redirection cannot be set up, work runs
// with standard output as it is and the result is empty.
std::string captureStandardOutput(const std::function<void()>& work);

}  // namespace discon
