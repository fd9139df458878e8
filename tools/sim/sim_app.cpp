/*
 * Runs the discon-sim program from its arguments to its output files. It parses the options, loads
 * the turbine description and the controller library, makes the output folder, and then does
 * either a sweep of steady winds or one run. Both write a CSV, print a summary and hand a plot
 * script to makeFigure. Errors go to standard error and come back as an exit status, which
 * runDisconSim returns after unloading the library.
 */
#include "sim_app.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "controller_loader.h"
#include "description_error.h"
#include "sim_options.h"
#include "sim_output.h"
#include "sim_run.h"
#include "simulation.h"
#include "turbine_model.h"
#include "wind_input.h"

namespace discon::sim {

namespace {

// These two values are documented under "Exit status" in helpText and must stay in step with it.
constexpr int kExitControllerFailure = 1;
constexpr int kExitUsage = 2;

// Serves for unusable input and for outputs that cannot be written as well as for bad options. It
// returns the status so that callers can report and leave in one statement.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "discon-sim: %s\n", message.c_str());
    return kExitUsage;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // The steady clock is not moved by changes of the system time, so the difference cannot turn
    // negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A sweep sets the controller up once per wind speed; its own output (a banner each time) goes to a file so that
// the table stays readable. Returns the saved standard output, or -1 when it could not be redirected.
int redirectStandardOutput(const std::string& path)
{
    // Text still buffered must leave before descriptor 1 changes, or it would end up in the log
    // file.
    std::fflush(stdout);
#if defined(_WIN32)
    const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
    const int saved = file < 0 ? -1 : _dup(1);
    // _dup2 returns 0 on success, while dup2 in the other branch returns the new descriptor, hence
    // the different tests.
    if (saved >= 0 && _dup2(file, 1) != 0) {
        _close(saved);
        _close(file);
        return -1;
    }
    if (file >= 0) {
        _close(file);
    }
#else
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The swap is done on descriptor 1 itself, so it also catches output that a library writes
    // without this program's stdout buffer. The duplicate keeps the old target open for
    // restoreStandardOutput.
    const int saved = file < 0 ? -1 : ::dup(1);
    if (saved >= 0 && ::dup2(file, 1) < 0) {
        ::close(saved);
        ::close(file);
        return -1;
    }
    // After dup2, descriptor 1 refers to the open log by itself, so this descriptor is no longer
    // needed.
    if (file >= 0) {
        ::close(file);
    }
#endif
    return saved;
}

void restoreStandardOutput(int saved)
{
    // Nothing was redirected, so descriptor 1 still has its own target.
    if (saved < 0) {
        return;
    }
    // Pushes the last buffered controller text into the log before descriptor 1 points back;
    // otherwise it would appear ahead of the table.
    std::fflush(stdout);
#if defined(_WIN32)
    _dup2(saved, 1);
    _close(saved);
#else
    ::dup2(saved, 1);
    ::close(saved);
#endif
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A figure that could not be made is only noted on standard error; the CSV is already written, and
// the exit status stays 0.
void reportFigure(const std::string& scriptPath, const std::string& script, const std::string& pngPath, bool plot)
{
    if (!plot) {
        return;
    }
    std::string note;
    const FigureResult result = makeFigure(scriptPath, script, pngPath, note);
    std::fprintf(result == FigureResult::made ? stdout : stderr, "%s%s\n",
                 result == FigureResult::made ? "" : "discon-sim: ", note.c_str());
}

int runSweep(const Options& options, const LoadedLibrary& library, const RunSettings& settings, const std::string& root)
{
    const SweepRange range = *options.sweep;
    std::vector<SweepPoint> points;
    const auto start = std::chrono::steady_clock::now();
    double simulated = 0.0;
    const std::string logPath = root + "-controller.txt";
    // A failed redirection is tolerated: the sweep runs on and the controller's output mixes with
    // the program's own.
    const int savedOutput = redirectStandardOutput(logPath);
    for (std::size_t i = 0; i < sweepCount(range); ++i) {
        SweepPoint point{};
        std::string failure;
        // The first point that fails ends the sweep without a CSV, since the rows are written only
        // after the loop. Standard output must be restored on this way out too.
        if (!runSteadyPoint(library, settings, sweepSpeed(range, i), point, failure)) {
            restoreStandardOutput(savedOutput);
            std::fprintf(stderr, "discon-sim: %s (steady wind %.2f m/s)\n", failure.c_str(), sweepSpeed(range, i));
            return kExitControllerFailure;
        }
        simulated += point.simulatedTime;
        points.push_back(point);
    }
    restoreStandardOutput(savedOutput);
    const double elapsed = secondsSince(start);

    std::string csv = sweepCsvHeader();
    for (const SweepPoint& point : points) {
        appendSweepCsvRow(csv, point, options.fullPrecision);
    }
    std::string error;
    const std::string csvPath = root + ".csv";
    if (!writeTextFile(csvPath, csv, error)) {
        return usageError(error);
    }
    std::printf("each row a steady hub-height wind without turbulence, run until the means of two successive %.0f s "
                "windows agree; the means of the last window:\n",
                kSteadyWindow);
    const TurbineFigures figures = turbineFigures(*settings.turbine);
    std::fputs(sweepTable(points, figures).c_str(), stdout);
    std::printf("%zu wind speeds, %.0f s simulated in %.3f s\n", points.size(), simulated, elapsed);
    std::printf("sweep CSV: %s\n", csvPath.c_str());
    // The log is mentioned only when the output really went there.
    if (savedOutput >= 0) {
        std::printf("the controller's own output: %s\n", logPath.c_str());
    }
    // Flushed so that the table comes before a note that reportFigure may put on standard error,
    // which has no shared buffer with stdout.
    std::fflush(stdout);
    reportFigure(root + ".gp",
                 sweepPlotScript(csvPath, root + ".png",
                                 "Steady operating points of the " + settings.turbine->description.name + ", " +
                                     fileName(options.library) + " with " + fileName(options.parameterFile),
                                 figures, points),
                 root + ".png", options.plot);
    return 0;
}

// Takes the wind from a steady speed or from a file, flies the planned run and writes each sample
// as it comes. The library stays owned by the caller, so an early return needs no unloading here.
int runOnce(const Options& options, const LoadedLibrary& library, const RunSettings& settings, const std::string& root)
{
    std::string error;
    WindHistory history;
    if (options.steadySpeed) {
        history = steadyWind(*options.steadySpeed);
    } else {
        std::string dropped;
        auto read = readWindFile(options.wind, error, &dropped);
        if (!read) {
            return usageError(error);
        }
        // Reported as a warning; the run goes on with the history that was read.
        if (!dropped.empty()) {
            std::fprintf(stderr, "discon-sim: warning: %s\n", dropped.c_str());
        }
        history = std::move(*read);
    }
    RunPlan plan;
    // The history is moved into the plan and must not be used after this call.
    if (!planRun(std::move(history), options.wind, options.steadySpeed.has_value(), options.duration,
                 options.turbulence, options.seed, plan, error)) {
        return usageError(error);
    }

    const std::string csvPath = root + ".csv";
    CsvWriter csv;
    csv.fullPrecision = options.fullPrecision;
    // Opened before the flight, so a path that cannot be written is reported without simulating
    // first.
    if (!openCsv(csv, csvPath, runCsvHeader(), error)) {
        return usageError(error);
    }
    Simulation simulation;
    // The lambda writes rows during the run, which is why a run that stops early still leaves its
    // samples in the CSV.
    const RunSummary summary = flyRun(simulation, library, plan, settings, options.outputStep,
                                      [&](const Sample& sample) { writeCsvRow(csv, sample); });
    // Closed before the outcome is looked at, so the file is complete in both cases. A write error
    // therefore returns 2 even when the controller failed as well.
    if (!closeCsv(csv, error)) {
        return usageError(error);
    }
    // Only a notice: the exit status depends on summary.completed alone from here on.
    if (const std::string unsettled = unsettledText(simulation); !unsettled.empty()) {
        std::fprintf(stderr, "discon-sim: %s\n", unsettled.c_str());
    }
    if (!summary.completed) {
        std::fprintf(stderr, "discon-sim: %s\n", simulation.failure.c_str());
        // Without rows the CSV has nothing but its header, so it is not pointed out.
        if (summary.rows > 0) {
            std::fprintf(stderr, "discon-sim: the run up to there is in %s\n", csvPath.c_str());
        }
        return kExitControllerFailure;
    }
    std::fputs(runSummaryText(summary, simulation, plan).c_str(), stdout);
    std::printf("CSV: %s\n", csvPath.c_str());
    std::fflush(stdout);
    reportFigure(root + ".gp",
                 runPlotScript(csvPath, root + ".png",
                               "discon-sim: " + settings.turbine->description.name + ", " + plan.description + ", " +
                                   fileName(options.library) + " with " + fileName(options.parameterFile),
                               summary.figures),
                 root + ".png", options.plot);
    return 0;
}

}  // namespace

int runDisconSim(int argc, const char* const* argv)
{
    Options options = defaultOptions();
    std::string error;
    // Skips the program name; argc must be at least 1.
    if (!parseOptions(argc - 1, argv + 1, options, error)) {
        return usageError(error);
    }
    if (options.help) {
        // Uses fresh defaults, because options may already hold values from the command line and
        // the brackets must show the defaults.
        std::fputs(helpText(defaultOptions()).c_str(), stdout);
        return 0;
    }

    Turbine turbine;
    try {
        turbine = turbine::loadTurbine(options.turbine);
    } catch (const turbine::DescriptionError& problem) {
        return usageError(problem.what());
    }

    LoadedLibrary library = loadController(options.library, error);
    // A null entry covers each way the load can fail, and the record then holds no handle to
    // release.
    if (library.entry == nullptr) {
        return usageError(error);
    }
    std::error_code status;
    std::filesystem::create_directories(options.outDir, status);
    // create_directories returns false for a folder that already exists, so the error code and the
    // folder itself are checked instead of its result.
    if (status || !std::filesystem::is_directory(options.outDir, status)) {
        // From the successful load on, each way out has to unload the library.
        unloadController(library);
        return usageError("cannot make the output folder " + options.outDir);
    }
    RunSettings settings;
    settings.parameterFile = options.parameterFile;
    settings.substeps = options.substeps;
    // Settings keep a pointer, so the turbine must outlive the run below.
    settings.turbine = &turbine;
    // Folder "out" and name "run" give the root "out/run", from which out/run.csv, out/run.png and
    // out/run.gp are formed.
    const std::string root = (std::filesystem::path(options.outDir) / options.name).string();
    settings.outputName = root;

    const int exitStatus = options.sweep ? runSweep(options, library, settings, root)
                                         : runOnce(options, library, settings, root);
    unloadController(library);
    return exitStatus;
}

}  // namespace discon::sim
