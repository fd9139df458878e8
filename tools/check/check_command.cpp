/*
 * Turns the argument list into one check of one parameter file and a process exit status. Options
 * are collected first in a single pass, so they may stand before or after the file name. A turbine
 * description, if one was named, is then loaded, the file is checked, the turbine comparison works
 * on the same result, and that result is both printed and turned into the status. Help, usage
 * errors and an unusable description return before the parameter file is read.
 */
#include "check_command.h"

#include <optional>
#include <ostream>

#include "description_error.h"
#include "parameter_check.h"
#include "turbine_check.h"

namespace discon {

namespace {

// The exit statuses listed here must stay in step with exitStatus and with the returns of 0 and 2
// below.
constexpr const char* usageText =
    "Usage: discon-check [--quiet] [--turbine TURBINE.yaml] FILE\n"
    "\n"
    "Reads a controller parameter file with the controller's own reader and binding and reports\n"
    "what each of the 23 parameters binds, keys that bind nothing, and values the controller\n"
    "cannot work with.\n"
    "\n"
    "  -q, --quiet                print only the problems, one a line\n"
    "  --turbine TURBINE.yaml     also check the file against the turbine it is meant for: rated and\n"
    "                             minimum speeds, rated power, torque and pitch limits, and k\n"
    "                             against the performance table's optimum (warnings)\n"
    "  -h, --help                 print this help\n"
    "\n"
    "Exit status: 0 no problems; 1 warnings only (the controller accepts the file); 2 the file\n"
    "cannot be opened or reading stopped at a bad line, a turbine description that cannot be used,\n"
    "or bad usage; 3 the file reads through, but the controller refuses it at set-up (a key it\n"
    "needs has no value, or a value is out of range).\n";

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
    std::optional<std::string> turbinePath;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The empty test has to precede argument[0]. A lone "-" counts as a file name, and so does
        // everything after "--", which lets "-- -q" check a file called "-q".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            out << usageText;
            return 0;
        } else if (argument == "-q" || argument == "--quiet") {
            quiet = true;
        } else if (argument == "--turbine") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                return usageError(err, "--turbine needs a turbine description");
            }
            // Takes the next argument whatever it looks like, so "--turbine -q" names a
            // description "-q". When the option is repeated, the last one wins.
            turbinePath = arguments[++i];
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
    // A description that cannot be used stops the check before the file is read: there is nothing to check against.
    std::optional<turbine::Turbine> turbine;
    if (turbinePath) {
        try {
            turbine = turbine::loadTurbine(*turbinePath);
        } catch (const turbine::DescriptionError& error) {
            err << "discon-check: " << error.what() << "\n";
            return 2;
        }
    }
    CheckResult result = checkParameterFile(files.front());
    if (turbine) {
        // Has to come before printing and exitStatus, which both work from the finished result.
        checkAgainstTurbine(result, *turbine);
    }
    printCheckResult(out, result, quiet);
    return exitStatus(result);
}

}  // namespace discon
