/*
 * Turns a command line into a tuned parameter file on disk and a design report on the out stream.
 * Arguments are parsed first, then the turbine is loaded and tuned in memory, so a usage,
 * description or tuning error returns before anything is written. The parameter file comes next,
 * then the optional report folder, and the report text is printed last, once its notes are
 * complete. Failures put one line on err and end the run with a status of 2 or 3.
 */
#include "tune_command.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "description_error.h"
#include "design_report.h"
#include "gnuplot_figure.h"
#include "parameter_writer.h"
#include "tool_files.h"
#include "tuning_rules.h"
#include "turbine_description.h"

namespace discon::tune {

namespace {

// The exit statuses listed here must stay in step with the return values in runTuneCommand.
constexpr const char* usageText =
    "Usage: discon-tune [-o FILE] [--report DIR] TURBINE.yaml\n"
    "\n"
    "Tunes the controller for the turbine that TURBINE.yaml describes: writes a parameter file for the\n"
    "library, each value commented with its origin, and prints a design report (steady operating points\n"
    "from cut-in to cut-out, the pitch controller's gains and the speed loop's damping above rated).\n"
    "\n"
    "  -o, --output FILE  the parameter file to write, its folder made if need be (default: NAME-tuned.in in\n"
    "                     the current folder, NAME the description's file name without its extension)\n"
    "  --report DIR       also write the report as DIR/tune.csv and a figure DIR/tune.png (with its gnuplot\n"
    "                     script DIR/tune.gp)\n"
    "  -h, --help         print this help\n"
    "\n"
    "Exit status: 0 tuned; 1 tuned, with warnings (see the report); 2 bad usage, a description or\n"
    "performance table that cannot be used, or an output that cannot be written; 3 the tuning rules give\n"
    "no controller for this turbine.\n";

// Returns the status as well as printing, so that the parser can report and leave in one
// statement.
int usageError(std::ostream& err, const std::string& what)
{
    err << "discon-tune: " << what << " (see discon-tune --help)\n";
    return 2;
}

}  // namespace

int runTuneCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Empty means the option was not given; if it is repeated, the last value wins.
    std::optional<std::string> output;
    std::optional<std::string> reportFolder;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The empty check must precede argument[0]. A lone "-" counts as a file name, as does
        // everything after "--".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            out << usageText;
            return 0;
        } else if (argument == "-o" || argument == "--output" || argument == "--report") {
            // The next argument is taken as the value even if it starts with a dash: "-o --report"
            // names a file "--report".
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                return usageError(err, argument + " needs a value");
            }
            (argument == "--report" ? reportFolder : output) = arguments[++i];
        } else {
            return usageError(err, "unknown option " + argument);
        }
    }
    if (files.empty()) {
        return usageError(err, "no turbine description given");
    }
    if (files.size() > 1) {
        return usageError(err, "one turbine description at a time");
    }
    const std::string& descriptionPath = files.front();
    // For "cases/a.b.yaml" the stem is "a.b", which gives "a.b-tuned.in" in the current folder.
    const std::string parameterPath = output.value_or(std::filesystem::path(descriptionPath).stem().string() +
                                                      "-tuned.in");

    turbine::Turbine turbine;
    Tuning tuning;
    try {
        turbine = turbine::loadTurbine(descriptionPath);
        tuning = tuneTurbine(turbine);
    } catch (const turbine::DescriptionError& error) {
        err << "discon-tune: " << error.what() << "\n";
        return 2;
    } catch (const TuningError& error) {
        err << "discon-tune: " << descriptionPath << ": cannot tune this turbine: " << error.what() << "\n";
        return 3;
    }

    // A bare file name has an empty parent path and needs no folder. Errors in making one land in
    // folderStatus instead of being thrown; the write below decides the outcome.
    const std::filesystem::path parameterFolder = std::filesystem::path(parameterPath).parent_path();
    std::error_code folderStatus;
    if (!parameterFolder.empty()) {
        std::filesystem::create_directories(parameterFolder, folderStatus);
    }
    if (!tools::writeWholeFile(parameterPath, parameterFileText(turbine, tuning))) {
        err << "discon-tune: cannot write " << parameterPath << "\n";
        return 2;
    }
    DesignReport report = makeDesignReport(turbine, tuning, parameterPath);
    if (reportFolder) {
        const std::filesystem::path folder(*reportFolder);
        std::error_code status;
        std::filesystem::create_directories(folder, status);
        const std::string csvPath = (folder / "tune.csv").string();
        const std::string scriptPath = (folder / "tune.gp").string();
        const std::string pngPath = (folder / "tune.png").string();
        const std::string script = reportPlotScript(turbine, tuning, report, csvPath, pngPath);
        // If this fails, the parameter file written above stays on disk although the status is 2.
        if (!tools::writeWholeFile(csvPath, reportCsv(report)) || !tools::writeWholeFile(scriptPath, script)) {
            err << "discon-tune: cannot write the report in " << *reportFolder << "\n";
            return 2;
        }
        std::string figure;
        // The outcome of drawing does not affect the exit status; the text in figure goes into the
        // report's notes.
        tools::runFigureScript(script, scriptPath, pngPath, "install gnuplot-nox", figure);
        report.notes.push_back("report: " + csvPath + "; " + figure);
    }
    out << reportText(turbine, tuning, report);
    return report.warnings.empty() ? 0 : 1;
}

}  // namespace discon::tune
