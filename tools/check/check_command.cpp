#include "check_command.h"

#include <ostream>

#include "parameter_check.h"

namespace discon {

namespace {

constexpr const char* usageText =
    "Usage: discon-check [--quiet] FILE\n"
    "\n"
    "Reads a controller parameter file with the controller's own reader and binding and reports\n"
    "what each of the 23 parameters binds, keys that bind nothing, and values the controller\n"
    "cannot work with.\n"
    "\n"
    "  -q, --quiet  print only the problems, one a line\n"
    "  -h, --help   print this help\n"
    "\n"
    "Exit status: 0 no problems; 1 warnings only (the controller accepts the file); 2 the file\n"
    "cannot be opened or reading stopped at a bad line (or bad usage); 3 the file reads through,\n"
    "but the controller refuses it at set-up (a key it needs has no value, or a value is out of\n"
    "range).\n";

int usageError(std::ostream& err, const std::string& what)
{
    err << "discon-check: " << what << " (see discon-check --help)\n";
    return 2;
}

}  // namespace

int runCheckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    bool quiet = false;
    bool optionsEnded = false;
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            out << usageText;
            return 0;
        } else if (argument == "-q" || argument == "--quiet") {
            quiet = true;
        } else {
            return usageError(err, "unknown option " + argument);
        }
    }
    if (files.empty()) {
        return usageError(err, "no parameter file given");
    }
    if (files.size() > 1) {
        return usageError(err, "one parameter file at a time");
    }
    const CheckResult result = checkParameterFile(files.front());
    printCheckResult(out, result, quiet);
    return exitStatus(result);
}

}  // namespace discon
