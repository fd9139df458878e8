#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace discon::tune {

// The command line of discon-tune without the program name. The report goes to out, errors to err.
// Returns the exit status: 0 tuned; 1 tuned, with warnings; 2 bad usage, a description or table that cannot be used,
// or an output that cannot be written; 3 the rules give no controller for this turbine.
int runTuneCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace discon::tune
