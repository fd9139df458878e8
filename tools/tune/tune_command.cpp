/*
 * Runs discon-tune from its argument list to its exit status. The arguments become file paths and
 * TuneOptions; loadTurbine and tuneTurbine turn the description into a Tuning, which feeds the
 * parameter file, the design report and, with --report, the CSV, the gnuplot script and the
 * figure. Nothing is written until both loading and tuning have succeeded. The report text is
 * printed last, because the report step still adds a note to it.
 */
#include "tune_command.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

#include "command_arguments.h"
#include "description_error.h"
#include "design_report.h"
#include "gnuplot_figure.h"
#include "number_text.h"
#include "parameter_writer.h"
#include "tool_files.h"
#include "tuning_rules.h"
#include "turbine_description.h"

namespace discon::tune {

namespace {

// The statuses and the default margin 0.75,3 are plain text here, so they must be changed together
// with the return values below and the defaults of NearRatedMargin.
constexpr const char* usageText =
    "Usage: discon-tune [-o FILE] [--report DIR] [--schedule table|theta_K] [--near-rated-margin C[,DV]]\n"
    "                   TURBINE.yaml\n"
    "\n"
    "Tunes the controller for the turbine that TURBINE.yaml describes: writes a parameter file for the\n"
    "library, each value commented with its origin, and prints a design report (steady operating points\n"
    "from cut-in to cut-out, the pitch controller's gains and the speed loop's damping above rated).\n"
    "\n"
    "  -o, --output FILE  the parameter file to write, its folder made if need be (default: NAME-tuned.in in\n"
    "                     the current folder, NAME the description's file name without its extension)\n"
    "  --report DIR       also write the report as DIR/tune.csv and a figure DIR/tune.png (with its gnuplot\n"
    "                     script DIR/tune.gp)\n"
    "  --schedule S       the pitch gains' schedule: table (default), a gain-schedule table through every\n"
    "                     design point, or theta_K, kp / (1 + theta / theta_K) with one Ti and no table\n"
    "  --near-rated-margin C[,DV]\n"
    "                     the table's gains are C times the design's at the first design point, rising\n"
    "                     linearly to 1 at DV m/s above the rated wind (default 0.75,3; 1 for none)\n"
    "  -h, --help         print this help\n"
    "\n"
    "Exit status: 0 tuned; 1 tuned, with warnings (see the report); 2 bad usage, a description or\n"
    "performance table that cannot be used, or an output that cannot be written; 3 the tuning rules give\n"
    "no controller for this turbine.\n";

// Hands back status 2 so that a caller can print the message and leave in one return statement.
int usageError(std::ostream& err, const std::string& what)
{
    err << "discon-tune: " << what << " (see discon-tune --help)\n";
    return 2;
}

// "C" or "C,DV": 0 < C <= 1, DV > 0.
bool parseMargin(const std::string& text, NearRatedMargin& margin)
{
    // For "0.8,2" the comma is at 3, giving "0.8" and "2". Without a comma the position is npos,
    // and substr(0, npos) takes the whole text as C.
    const std::size_t comma = text.find(',');
    const turbine::NumberText first = turbine::parseNumber(std::string_view(text).substr(0, comma));
    // The range is tested in its positive form and then negated, so that a NaN, which fails every
    // comparison, is refused too.
    if (first.status != turbine::NumberStatus::ok || !(first.value > 0.0 && first.value <= 1.0)) {
        return false;
    }
    // C is stored before DV is checked, so after a false return margin may be half updated; the
    // caller must then give up its options, as runTuneCommand does.
    margin.first = first.value;
    // With C alone, riseWind keeps the value the caller passed in.
    if (comma == std::string::npos) {
        return true;
    }
    const turbine::NumberText rise = turbine::parseNumber(std::string_view(text).substr(comma + 1));
    if (rise.status != turbine::NumberStatus::ok || !(rise.value > 0.0)) {
        return false;
    }
    margin.riseWind = rise.value;
    return true;
}

}  // namespace

int runTuneCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> output;
    std::optional<std::string> reportFolder;
    TuneOptions options;
    std::vector<std::string> files;
    // Arguments are handled in order and the first help or error ends the run: a bad option before
    // --help gives status 2, one after it is not reached.
    for (const tools::CommandArgument& read :
         tools::commandArguments(arguments, {"-o", "--output", "--report", "--schedule", "--near-rated-margin"})) {
        const std::string& argument = read.name;
        const std::string& value = read.value;
        if (read.kind == tools::CommandArgument::Kind::file) {
            files.push_back(value);
        } else if (read.kind == tools::CommandArgument::Kind::help) {
            out << usageText;
            return 0;
        } else if (read.kind == tools::CommandArgument::Kind::option) {
            // The output options have no test of their own; they are what remains after the other
            // three. An option added to the list above needs its own branch, or its value would
            // become the output path. A repeated option keeps its last value.
            if (argument == "--schedule") {
                if (value != "table" && value != "theta_K") {
                    return usageError(err, "--schedule takes table or theta_K, not " + value);
                }
                options.schedule = value == "table" ? Schedule::table : Schedule::thetaK;
            } else if (argument == "--near-rated-margin") {
                if (!parseMargin(value, options.margin)) {
                    return usageError(err,
                                      "--near-rated-margin takes C or C,DV with 0 < C <= 1 and DV > 0, not " + value);
                }
            } else {
                (argument == "--report" ? reportFolder : output) = value;
            }
        } else {
            return usageError(err, tools::argumentProblem(read));
        }
    }
    if (files.empty()) {
        return usageError(err, "no turbine description given");
    }
    if (files.size() > 1) {
        return usageError(err, "one turbine description at a time");
    }
    const std::string& descriptionPath = files.front();
    // stem drops the folder and the last extension only: plants/a.b.yaml gives a.b-tuned.in in the
    // current folder.
    const std::string parameterPath = output.value_or(std::filesystem::path(descriptionPath).stem().string() +
                                                      "-tuned.in");

    turbine::Turbine turbine;
    Tuning tuning;
    try {
        turbine = turbine::loadTurbine(descriptionPath);
        tuning = tuneTurbine(turbine, options);
    } catch (const turbine::DescriptionError& error) {
        err << "discon-tune: " << error.what() << "\n";
        return 2;
    } catch (const TuningError& error) {
        err << "discon-tune: " << descriptionPath << ": cannot tune this turbine: " << error.what() << "\n";
        return 3;
    }

    const std::filesystem::path parameterFolder = std::filesystem::path(parameterPath).parent_path();
    std::error_code folderStatus;
    // A bare file name has an empty parent path, and there is no folder to make.
    if (!parameterFolder.empty()) {
        // The error_code overload reports failure without throwing. The status is not read, since
        // a folder that could not be made shows up as a failed write just below.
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
        // The data file comes before the script is run, since the script is built around its path.
        // A failure here returns 2 with the parameter file already in place.
        if (!tools::writeWholeFile(csvPath, reportCsv(report)) || !tools::writeWholeFile(scriptPath, script)) {
            err << "discon-tune: cannot write the report in " << *reportFolder << "\n";
            return 2;
        }
        std::string figure;
        // The outcome of the plotting goes into the figure text and from there into a note, so it
        // does not alter the exit status.
        tools::runFigureScript(script, scriptPath, pngPath, "install gnuplot-nox", figure);
        report.notes.push_back("report: " + csvPath + "; " + figure);
    }
    out << reportText(turbine, tuning, report);
    return report.warnings.empty() ? 0 : 1;
}

}  // namespace discon::tune
