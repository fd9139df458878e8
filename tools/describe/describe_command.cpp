/*
 * Runs one command from its arguments to its exit status. The options are checked first, then the
 * model is read into figures and a rotor, the optional base is read against those figures, and the
 * performance surface is computed and checked. Only after that are the description, the table and
 * the optional report written, so a refusal up to that point leaves no output behind. Model,
 * figures, base and table are locals that the result and the description source point to, so they
 * must stay alive until the summary is printed.
 */
#include "describe_command.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <ostream>
#include <set>
#include <system_error>

#include "base_description.h"
#include "command_arguments.h"
#include "describe_report.h"
#include "describe_surface.h"
#include "description_error.h"
#include "description_writer.h"
#include "gnuplot_figure.h"
#include "model_figures.h"
#include "number_text.h"
#include "openfast_model.h"
#include "performance_table.h"
#include "servo_checks.h"
#include "surface_grid.h"
#include "tool_files.h"

namespace discon::describe {

namespace {

namespace fs = std::filesystem;

// Radians in one degree: multiply to get radians, divide to get degrees. The description's pitch
// limits are in radians, the table's pitch angles in degrees.
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kFastestWind = 70.0;   // m/s, as the description takes wind speeds
constexpr double kSlowestWind = 0.1;    // m/s: below it the surface's forces underflow
// Applies to both signs, since the check takes the absolute value.
constexpr double kSteepestTilt = 45.0;  // deg
// The largest surface computed: 20 times the default grid, some seconds of BEM.
constexpr double kMostGridPoints = 200000.0;

// The wind and tilt ranges are spelled out here and again in the error messages, so a change to
// the constants above has to be made in all three places.
constexpr const char* usageText =
    "Usage: discon-describe MODEL.fst [--base BASE.yaml] [-o TURBINE.yaml] [--tsr FROM:TO:STEP]\n"
    "                       [--pitch FROM:TO:STEP] [--wind SPEED] [--tilt DEG] [--report DIR]\n"
    "\n"
    "Reads the OpenFAST v4 model that MODEL.fst names (the main file, ElastoDyn, AeroDyn with its blade and\n"
    "airfoil files, ServoDyn), computes the rotor's performance surface by steady blade-element momentum\n"
    "theory, and writes a turbine description for discon-tune, discon-sim and discon-check --turbine.\n"
    "\n"
    "  --base BASE.yaml    name, operation, limits and controller, in the description's schema: what an OpenFAST\n"
    "                      model does not hold (a figure the model gives is refused there). Without it the\n"
    "                      description leaves operation and limits out, and the tuner refuses it\n"
    "  -o, --output FILE   the description to write, its folder made if need be (default: NAME.yaml in the\n"
    "                      current folder, NAME the model's file name without its extension); the table goes\n"
    "                      beside it as TURBINE-performance.txt\n"
    "  --tsr FROM:TO:STEP  the tip-speed ratios (default: 1 every 0.25 up to the slowest steady point with a\n"
    "                      margin and 1.5 x the optimum, at most 25; 18 without a base)\n"
    "  --pitch FROM:TO:STEP  the pitch angles in deg (default: limits.min_pitch - 5 deg, or -5 deg without a\n"
    "                      base, every 0.5 deg up to 45 deg)\n"
    "  --wind SPEED        the wind speed of the surface, which sets its Reynolds numbers (default: 8 m/s;\n"
    "                      0.1 to 70 m/s)\n"
    "  --tilt DEG          the shaft tilt the surface is computed in, -45 to 45 deg (default: ElastoDyn's ShftTilt;\n"
    "                      0 gives the untilted rotor's surface); its coefficients are on the free-stream wind\n"
    "  --report DIR        also write the surface as DIR/describe.csv and a figure DIR/describe.png (with its\n"
    "                      gnuplot script DIR/describe.gp): Cp against tip-speed ratio at several pitches\n"
    "  -h, --help          print this help\n"
    "\n"
    "Exit status: 0 written; 1 written, with warnings (see the summary); 2 bad usage, a model or base file\n"
    "that cannot be used, or an output that cannot be written; 3 the model asks for what is not supported.\n";

// Returns the status so that a caller can report and leave in one statement.
int usageError(std::ostream& err, const std::string& what)
{
    err << "discon-describe: " << what << " (see discon-describe --help)\n";
    return 2;
}

// Supplies the command's name; the caller picks the status, 3 for what is not supported and 2 for
// input that cannot be used.
int refused(std::ostream& err, const std::string& message, int status)
{
    return tools::refused(err, "discon-describe", message, status);
}

// Asks the file system rather than comparing text, so "base.yaml" and "./base.yaml" count as one
// file, as does a link to it. A path that does not exist yet gives false, which lets a new output
// through.
bool sameExistingFile(const std::string& first, const std::string& second)
{
    std::error_code status;
    return fs::equivalent(first, second, status) && !status;
}

// Condenses the failed nodes into one sentence with their ranges. The list must not be empty,
// because the ranges start from its first entry; points is the size of the whole surface.
std::string nodesWithoutRootWarning(const turbine::BemSurface& surface, std::size_t points)
{
    const std::vector<turbine::BemNodeWithoutRoot>& nodes = surface.nodesWithoutRoot;
    // A set, so that a surface point with several failed nodes counts once: nodes 3 and 4 at ratio
    // 5 and pitch 0, and node 3 at ratio 5 and pitch 1, are 3 nodes at 2 points.
    std::set<std::pair<double, double>> at;
    double lowRatio = nodes.front().tipSpeedRatio;
    double highRatio = lowRatio;
    double lowPitch = nodes.front().pitchDegrees;
    double highPitch = lowPitch;
    std::size_t lowNode = nodes.front().node;
    std::size_t highNode = lowNode;
    for (const turbine::BemNodeWithoutRoot& node : nodes) {
        at.insert({node.tipSpeedRatio, node.pitchDegrees});
        lowRatio = std::min(lowRatio, node.tipSpeedRatio);
        highRatio = std::max(highRatio, node.tipSpeedRatio);
        lowPitch = std::min(lowPitch, node.pitchDegrees);
        highPitch = std::max(highPitch, node.pitchDegrees);
        lowNode = std::min(lowNode, node.node);
        highNode = std::max(highNode, node.node);
    }
    using turbine::formatNumber;
    // Nodes are indexed from 0 but printed from 1, so indices 0 to 2 read as "nodes 1 to 3".
    return "the BEM residual has no root at " + std::to_string(nodes.size()) + " blade nodes of " +
           std::to_string(at.size()) + " of the surface's " + std::to_string(points) + " points (tip-speed ratio " +
           formatNumber(lowRatio) + " to " + formatNumber(highRatio) + ", pitch " + formatNumber(lowPitch) + " to " +
           formatNumber(highPitch) + " deg, nodes " + std::to_string(lowNode + 1) + " to " +
           std::to_string(highNode + 1) + "): those nodes are taken without induction there";
}

}  // namespace

int runDescribeCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> output;
    std::optional<std::string> basePath;
    std::optional<std::string> reportFolder;
    SurfaceRequest request;
    std::optional<double> tiltDegrees;
    std::vector<std::string> files;
    // The listed names are the options that take a value. When one is repeated the last value
    // stands, as each branch simply assigns.
    for (const tools::CommandArgument& read : tools::commandArguments(
             arguments, {"-o", "--output", "--base", "--report", "--tsr", "--pitch", "--wind", "--tilt"})) {
        if (read.kind == tools::CommandArgument::Kind::file) {
            files.push_back(read.value);
            continue;
        }
        // Help ends the command as soon as it is met, but a bad value met before it has already
        // returned 2.
        if (read.kind == tools::CommandArgument::Kind::help) {
            out << usageText;
            return 0;
        }
        if (read.kind != tools::CommandArgument::Kind::option) {
            return usageError(err, tools::argumentProblem(read));
        }
        const std::string& argument = read.name;
        const std::string& value = read.value;
        // Built ahead of the branches because each numeric option completes the same opening with
        // the range it expects.
        const std::string bad = "bad value \"" + turbine::messageText(value) + "\" for " + argument + ": ";
        if (argument == "-o" || argument == "--output") {
            output = value;
        } else if (argument == "--base") {
            basePath = value;
        } else if (argument == "--report") {
            reportFolder = value;
        } else if (argument == "--wind") {
            const turbine::NumberText speed = turbine::parseNumber(value);
            // The range is tested as a negated "inside", so a value that compares false with
            // everything, such as NaN, is refused too. Both ends are allowed.
            if (speed.status != turbine::NumberStatus::ok ||
                !(speed.value >= kSlowestWind && speed.value <= kFastestWind)) {
                return usageError(err, bad + "expected a wind speed from 0.1 to 70 m/s");
            }
            request.windSpeed = speed.value;
        } else if (argument == "--tilt") {
            const turbine::NumberText degrees = turbine::parseNumber(value);
            if (degrees.status != turbine::NumberStatus::ok || !(std::abs(degrees.value) <= kSteepestTilt)) {
                return usageError(err, bad + "expected a shaft tilt from -45 to 45 deg");
            }
            tiltDegrees = degrees.value;
        } else {
            // Only --tsr and --pitch are left at this point. A new option in the list above needs
            // its own branch before this one, or it would be read as a pitch axis.
            const bool ratios = argument == "--tsr";
            const std::optional<GridAxis> axis = parseGridAxis(value);
            // A ratio must be above zero, while the other ends are inclusive. Text that does not
            // parse leaves axis empty, which fails here before the size is looked at.
            const bool inRange = axis && (ratios ? axis->from > 0.0 && axis->to <= kMostTipSpeedRatio
                                                 : axis->from >= -90.0 && axis->to <= 90.0);
            const double size = axis ? axisSize(*axis) : 0.0;
            if (!inRange || size < 2.0 || size > static_cast<double>(kMostAxisValues)) {
                return usageError(err, bad +
                                           (ratios ? "expected FROM:TO:STEP with 0 < FROM < TO <= 100"
                                                   : "expected FROM:TO:STEP in deg with -90 <= FROM < TO <= 90") +
                                           ", STEP > 0 and 2 to " + std::to_string(kMostAxisValues) + " values");
            }
            (ratios ? request.tipSpeedRatios : request.pitchDegrees) = axis;
        }
    }
    // Two axes that each pass their own limit can still be too much together: 500 ratios by 401
    // pitches make 200500 points, over the 200000 allowed. With one axis or none given, no product
    // is checked here.
    if (request.tipSpeedRatios && request.pitchDegrees) {
        const double points = axisSize(*request.tipSpeedRatios) * axisSize(*request.pitchDegrees);
        if (points > kMostGridPoints) {
            return usageError(err, "--tsr and --pitch give " + turbine::formatNumber(points) +
                                       " points: the surface takes at most " + turbine::formatNumber(kMostGridPoints));
        }
    }
    if (files.empty()) {
        return usageError(err, "no OpenFAST model (MODEL.fst) given");
    }
    if (files.size() > 1) {
        return usageError(err, "one OpenFAST model at a time");
    }
    const std::string& modelPath = files.front();

    openfast::Model model;
    ModelFigures figures;
    turbine::BemRotor rotor;
    try {
        model = openfast::readModel(modelPath);
        figures = modelFigures(model);
        // The override has to come before bemRotor, which takes the figures as they then stand.
        // The origin changes with the value, as the table's heading prints both.
        if (tiltDegrees) {
            figures.surfaceTiltDegrees = *tiltDegrees;
            figures.surfaceTiltOrigin = "--tilt";
        }
        rotor = bemRotor(model, figures);
    } catch (const UnsupportedModel& error) {
        return refused(err, std::string(error.what()) + " (not supported)", 3);
    } catch (const turbine::DescriptionError& error) {
        return refused(err, error.what(), 2);
    }

    // Taking the stem drops the model's folder: models/land.fst gives land.yaml in the current
    // folder, not beside the model.
    const std::string descriptionPath = output.value_or(fs::path(modelPath).stem().string() + ".yaml");
    const fs::path descriptionFolder = fs::path(descriptionPath).parent_path();
    // The bare name goes into the description, which lies in the same folder; tablePath is where
    // the table is written. With -o out/t.yaml they are t-performance.txt and
    // out/t-performance.txt.
    const std::string tableFile = fs::path(descriptionPath).stem().string() + "-performance.txt";
    const std::string tablePath = (descriptionFolder / tableFile).string();
    const std::string defaultName = fs::path(modelPath).stem().string();

    std::optional<BaseDescription> base;
    if (basePath) {
        // Both outputs are compared, since the table's name derives from -o and could also hit the
        // base. This comes before the surface is computed, so the user learns of it at once.
        if (sameExistingFile(*basePath, descriptionPath) || sameExistingFile(*basePath, tablePath)) {
            return usageError(err, "the output " + descriptionPath + " would overwrite the base " + *basePath +
                                       ": give another with -o");
        }
        try {
            base = readBaseDescription(*basePath, figures, defaultName, tableFile);
        } catch (const turbine::DescriptionError& error) {
            return refused(err, error.what(), 2);
        }
        // Needed only for a pitch axis the user chose. The lowest pitch allowed in operation has
        // to lie on the surface, because the region 2 optimum is looked up at that pitch further
        // down.
        if (request.pitchDegrees) {
            const double minPitch = base->description.limits.minPitch / kDegree;
            const std::vector<double> pitches = axisValues(*request.pitchDegrees);
            // The tolerance absorbs the rounding of a limit converted between degrees and radians,
            // so an axis that starts exactly at the limit is accepted. The comparison uses the
            // first and last values on the axis, not FROM and TO as typed.
            if (minPitch < pitches.front() - 1e-9 || minPitch > pitches.back() + 1e-9) {
                return usageError(err, "--pitch " + turbine::formatNumber(pitches.front()) + " to " +
                                           turbine::formatNumber(pitches.back()) +
                                           " deg does not cover limits.min_pitch of " + *basePath + " (" +
                                           turbine::formatNumber(minPitch) + " deg)");
            }
        }
    }

    // An empty optional tells describeSurface that there are no operation data or limits to choose
    // the default axes from.
    const std::optional<turbine::TurbineDescription> baseDescription = base
                                                                           ? std::optional<turbine::TurbineDescription>(
                                                                                 base->description)
                                                                           : std::nullopt;
    const DescribedSurface surface = describeSurface(rotor, baseDescription, figures.radius.value, request);
    // A copy, because it is given the path it will be written to. The BEM result itself is still
    // needed for its nodes without a root.
    turbine::PerformanceTable table = surface.bem.table;
    table.path = tablePath;
    // Checked before any file or folder is made. An empty surface counts as a model that is not
    // supported and gives 3; other faults give 2.
    try {
        checkSurface(table, model.aeroDyn.blade.tableSource);
    } catch (const EmptySurface& error) {
        return refused(err, error.what(), 3);
    } catch (const turbine::DescriptionError& error) {
        return refused(err, error.what(), 2);
    }

    // The result borrows model, figures, base and table by pointer instead of copying them, so it
    // is valid only within this call.
    DescribeResult result;
    result.modelPath = modelPath;
    // Only a name written in the base itself counts. Otherwise it is the model's file name, the
    // same default that readBaseDescription was given.
    result.name = base && base->givesName ? base->description.name : defaultName;
    result.descriptionPath = descriptionPath;
    result.tablePath = tablePath;
    result.model = &model;
    result.figures = &figures;
    result.base = base ? &*base : nullptr;
    result.table = &table;
    result.windSpeed = request.windSpeed;
    result.surfaceSeconds = surface.seconds;
    result.nodesWithoutRoot = surface.bem.nodesWithoutRoot.size();
    // In radians. Without a base it is zero pitch moved to the nearest pitch in the table: an axis
    // from -5 to 45 deg keeps 0, one from 2 to 20 deg gives 2 deg, about 0.0349 rad.
    result.regionTwoPitch = base ? base->description.limits.minPitch
                                 : std::clamp(0.0, table.pitchDegrees.front() * kDegree,
                                              table.pitchDegrees.back() * kDegree);
    // Has to precede the peak, which takes this optimum and its pitch as arguments.
    result.regionTwo = optimumAtPitch(table, result.regionTwoPitch);
    result.peak = surfacePeak(turbine::makePowerSurface(table), result.regionTwo, result.regionTwoPitch);

    DescriptionSource source;
    source.modelPath = modelPath;
    source.name = result.name;
    // Uses the same condition as the name above, so that the stated origin always matches the name
    // it describes.
    source.nameOrigin = base && base->givesName ? "from " + *basePath : "the model's file name";
    source.figures = &figures;
    source.base = result.base;
    source.tableFile = tableFile;
    source.windSpeed = request.windSpeed;
    const std::vector<std::string> heading = {
        "Rotor performance table of " + result.name + ": steady, axisymmetric BEM of the OpenFAST model " + modelPath,
        "at a wind speed of " + turbine::formatNumber(request.windSpeed) +
            " m/s, written by discon-describe; coefficients on the radius TipRad cos(PreCone) = " +
            turbine::formatNumber(figures.radius.value) + " m",
        "and the free-stream wind, the rotor in a shaft tilt of " + turbine::formatNumber(figures.surfaceTiltDegrees) +
            " deg (" + figures.surfaceTiltOrigin + ")"};
    // The error code keeps a failure from throwing. It is not examined, since a folder that could
    // not be made shows up as a failed write just below. A bare file name has no folder part and
    // skips this.
    std::error_code folderStatus;
    if (!descriptionFolder.empty()) {
        fs::create_directories(descriptionFolder, folderStatus);
    }
    if (!tools::writeWholeFile(descriptionPath, descriptionText(source))) {
        err << "discon-describe: cannot write " << descriptionPath << "\n";
        return 2;
    }
    if (!tools::writeWholeFile(tablePath, turbine::performanceTableText(table, heading, request.windSpeed))) {
        err << "discon-describe: cannot write " << tablePath << "\n";
        return 2;
    }

    // Warnings decide the exit status at the end; notes are only printed. A new message belongs in
    // one or the other accordingly.
    result.warnings = servoDynWarnings(model);
    // The guard is required: nodesWithoutRootWarning reads the first entry. The number of points
    // is ratios times pitches, so 10 ratios by 101 pitches are 1010.
    if (!surface.bem.nodesWithoutRoot.empty()) {
        result.warnings.push_back(
            nodesWithoutRootWarning(surface.bem, table.tipSpeedRatios.size() * table.pitchDegrees.size()));
    }
    if (!base) {
        result.notes.push_back("operation and limits are left out of " + descriptionPath +
                               ": discon-tune and discon-sim refuse it until they are given (--base BASE.yaml)");
    }
    // Comes after the description and the table, so both are already on disk if the report fails
    // and 2 is returned.
    if (reportFolder) {
        const fs::path folder(*reportFolder);
        std::error_code status;
        fs::create_directories(folder, status);
        const std::string csvPath = (folder / "describe.csv").string();
        const std::string scriptPath = (folder / "describe.gp").string();
        const std::string pngPath = (folder / "describe.png").string();
        // One text is both saved as describe.gp and run, so the saved script is the one behind the
        // figure.
        const std::string script = surfacePlotScript(result, csvPath, pngPath);
        if (!tools::writeWholeFile(csvPath, surfaceCsv(table)) || !tools::writeWholeFile(scriptPath, script)) {
            err << "discon-describe: cannot write the report in " << *reportFolder << "\n";
            return 2;
        }
        std::string figure;
        // The outcome of the plot comes back as text in figure and goes into a note. It therefore
        // does not change the exit status.
        tools::runFigureScript(script, scriptPath, pngPath, "install gnuplot-nox", figure);
        result.notes.push_back("report: " + csvPath + "; " + figure);
    }
    // Printed last, once all warnings and notes are in. An error return leaves out untouched and
    // writes to err instead.
    out << summaryText(result);
    // A 1 still means that the files were written.
    return result.warnings.empty() ? 0 : 1;
}

}  // namespace discon::describe
