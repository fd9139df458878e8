/*
 * Sorts a tool's command line into files, options with values, help requests and errors, and
 * prints refusals. Reading stops at the first help request or error, which is therefore the last
 * entry; argumentProblem words such an error and refused prints it under the tool's name.
 */
#include "command_arguments.h"

#include <algorithm>
#include <sstream>

namespace discon::tools {

std::vector<CommandArgument> commandArguments(const std::vector<std::string>& arguments,
                                              std::initializer_list<std::string_view> optionsWithValues)
{
    using Kind = CommandArgument::Kind;
    std::vector<CommandArgument> read;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty word and a lone "-" count as files, as does everything after "--".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            read.push_back({Kind::file, {}, argument});
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            read.push_back({Kind::help, argument, {}});
            break;
        } else if (std::find(optionsWithValues.begin(), optionsWithValues.end(), argument) == optionsWithValues.end()) {
            read.push_back({Kind::unknownOption, argument, {}});
            break;
        } else if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
            // An empty value counts as missing, but one beginning with "-" is accepted.
            read.push_back({Kind::missingValue, argument, {}});
            break;
        } else {
            // The increment consumes the value, so it is not read again as a file.
            read.push_back({Kind::option, argument, arguments[++i]});
        }
    }
    return read;
}

std::string argumentProblem(const CommandArgument& argument)
{
    return argument.kind == CommandArgument::Kind::unknownOption ? "unknown option " + argument.name
                                                                 : argument.name + " needs a value";
}

int refused(std::ostream& err, std::string_view tool, const std::string& message, int status)
{
    // Prefixes each line of the message; an empty message prints nothing.
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);) {
        err << tool << ": " << line << "\n";
    }
    return status;
}

}  // namespace discon::tools
