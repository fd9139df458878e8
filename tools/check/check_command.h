#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace discon {

// The command line of discon-check without the program name. The report goes to out, usage errors to err.
// Returns the exit status: 0 clean, 1 with warnings, 2 for a file that cannot be read through, a turbine description
// that cannot be used or bad usage, 3 for a file that reads through but that the controller refuses at set-up.
int runCheckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace discon
