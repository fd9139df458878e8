#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace discon::describe {

// The command line of discon-describe without the program name. The summary goes to out, errors to err.
// Returns the exit status: 0 written; 1 written, with warnings; 2 bad usage, a model or base file that cannot be
// used, or an output that cannot be written; 3 the model asks for what is not supported.
int runDescribeCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace discon::describe
