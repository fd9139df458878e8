#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace discon::tools {

// One argument of a tool's command line, as every tool reads them: an argument that does not start with "-" (or is
// "-" itself, or comes after "--") is a file; -h and --help ask for the usage; an option of the command's list of
// options that take a value takes the next argument, which must not be empty; any other option is unknown.
struct CommandArgument {
    enum class Kind { file, help, option, unknownOption, missingValue };
    Kind kind = Kind::file;
    std::string name;   // the option as written; empty for a file
    std::string value;  // the file, or the option's value
};

// The arguments in order. The list ends at the first help, unknown option or option without its value, since what
// follows cannot be read with certainty.
std::vector<CommandArgument> commandArguments(const std::vector<std::string>& arguments,
                                              std::initializer_list<std::string_view> optionsWithValues);

// What is wrong with an unknown option or an option without its value: "unknown option --x", "--o needs a value".
std::string argumentProblem(const CommandArgument& argument);

// A refusal of several lines written to err, each line after "TOOL: "; returns the exit status given.
int refused(std::ostream& err, std::string_view tool, const std::string& message, int status);

}  // namespace discon::tools
