#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "check_command.h"

namespace discon {

// discon-check's command line run in the test's process: its exit status and what it wrote on each stream.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

inline CommandRun runCommand(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCheckCommand(arguments, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace discon
