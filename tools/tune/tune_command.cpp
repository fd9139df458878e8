#include "tune_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

#include "description_error.h"
#include "design_report.h"
#include "parameter_writer.h"
#include "tuning_rules.h"
#include "turbine_description.h"

#if defined(_WIN32)
#define popen _popen
#define pclose _pclose
#endif

namespace discon::tune {

namespace {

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

int usageError(std::ostream& err, const std::string& what)
{
    err << "discon-tune: " << what << " (see discon-tune --help)\n";
    return 2;
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return static_cast<bool>(file);
}

bool programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
#if defined(_WIN32)
    constexpr char kSeparator = ';';
    const std::string file = name + ".exe";
#else
    constexpr char kSeparator = ':';
    const std::string& file = name;
#endif
    const std::string_view directories(path);
    std::size_t start = 0;
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(kSeparator, start), directories.size());
        const std::string_view directory = directories.substr(start, end - start);
        std::error_code status;
        if (!directory.empty() && std::filesystem::is_regular_file(std::filesystem::path(directory) / file, status)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Runs the script through gnuplot when there is one; what became of the figure, for the report.
std::string makeFigure(const std::string& script, const std::string& scriptPath, const std::string& pngPath)
{
    if (!programOnPath("gnuplot")) {
        return "gnuplot is not installed: figure skipped (install gnuplot-nox, then run `gnuplot " + scriptPath + "`)";
    }
    std::FILE* pipe = popen("gnuplot", "w");
    if (pipe == nullptr) {
        return "cannot start gnuplot: figure skipped (the script is " + scriptPath + ")";
    }
    std::fwrite(script.data(), 1, script.size(), pipe);
    if (pclose(pipe) != 0) {
        return "gnuplot failed: figure not made (the script is " + scriptPath + ")";
    }
    return "figure: " + pngPath;
}

}  // namespace

int runTuneCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> output;
    std::optional<std::string> reportFolder;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            out << usageText;
            return 0;
        } else if (argument == "-o" || argument == "--output" || argument == "--report") {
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

    const std::filesystem::path parameterFolder = std::filesystem::path(parameterPath).parent_path();
    std::error_code folderStatus;
    if (!parameterFolder.empty()) {
        std::filesystem::create_directories(parameterFolder, folderStatus);
    }
    if (!writeFile(parameterPath, parameterFileText(turbine, tuning))) {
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
        if (!writeFile(csvPath, reportCsv(tuning, report)) || !writeFile(scriptPath, script)) {
            err << "discon-tune: cannot write the report in " << *reportFolder << "\n";
            return 2;
        }
        report.notes.push_back("report: " + csvPath + "; " + makeFigure(script, scriptPath, pngPath));
    }
    out << reportText(turbine, tuning, report);
    return report.warnings.empty() ? 0 : 1;
}

}  // namespace discon::tune
