#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace discon::deck {

// The command line of discon-openfast without the program name. The summary goes to out, errors to err.
// Returns the exit status: 0 written; 1 written, with warnings; 2 bad usage, a model, parameter file, turbine
// description, library or wind file that cannot be used, or an output that cannot be written; 3 a parameter file
// that the controller refuses at set-up (discon-check's findings on err).
int runDeckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace discon::deck
