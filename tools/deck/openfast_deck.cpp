/*
 * Makes a runnable copy of an OpenFAST deck in which a given controller library and parameter file
 * fly the turbine, and describes the result as text. The inputs are checked and the edits
 * collected in memory first; the deck's own files are only read. The copy is then written into a
 * temporary folder and renamed to the output folder, so a failure while checking or editing leaves
 * no output behind. DeckEdits holds the edited texts and the log of changes, which are later
 * sorted into the order of the written files for the summary. Failures found on the way become a
 * DeckError with an exit status.
 */
#include "openfast_deck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <system_error>

#include "controller_loader.h"
#include "deck_files.h"
#include "deck_text.h"
#include "description_error.h"
#include "design_report.h"
#include "number_text.h"
#include "parameter_check.h"
#include "parameters/parameter_lookup.h"
#include "steady_state.h"
#include "tool_files.h"
#include "turbine_check.h"
#include "turbine_description.h"
#include "uniform_wind.h"
#include "wind_input.h"

namespace discon::deck {

namespace {

namespace fs = std::filesystem;
using openfast::ValueKeyFile;
using turbine::formatFixed;
using turbine::formatNumber;

// Steady points come in rad/s and rad, ElastoDyn takes rpm and degrees: 1 rad/s times kRpm is
// about 9.549 rpm, and an angle in rad is divided by kDegree.
constexpr double kRpm = 30.0 / std::numbers::pi;
constexpr double kDegree = std::numbers::pi / 180.0;
// Decimals of the written initial conditions: those of the tuner's report table.
constexpr int kInitialConditionDecimals = 5;
// What the bar10 deck's README measured with OpenFAST v4.1.2 for its BeamDyn blades.
constexpr const char* kBeamDynNote =
    "BeamDyn blades: BeamDyn's convergence depends on DT and NumCrctn (the shared bar10 deck's BeamDyn blades "
    "converge at DT 0.002 s and below, or with NumCrctn 1 at 0.00625 s; at 0.0025 s and above without correctors "
    "OpenFAST stops with \"Solution does not converge\")";

// Binary mode keeps "\r\n" as it stands, which the byte for byte copy needs. `ok` turns false when
// the file does not open or the stream goes bad; the text returned then must not be used.
std::string readWholeFile(const std::string& path, bool& ok)
{
    std::ifstream stream(path, std::ios::binary);
    ok = static_cast<bool>(stream);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ok = ok && !stream.bad();
    return text;
}

// Where the absolute path cannot be formed, the path is normalised as it was given instead of
// throwing.
std::string normalPath(const fs::path& path)
{
    std::error_code status;
    const fs::path full = fs::absolute(path, status);
    return (status ? path : full).lexically_normal().string();
}

// A deck file held for editing, with its value-key reading for finding the lines.
struct EditedFile {
    // Points into DeckWalk::files, so the walk must outlive the edits and its list must not grow
    // or move meanwhile.
    const DeckFile* file = nullptr;
    ValueKeyFile keys;
    DeckText text;
};

// The edited files of one run. A file is read at its first open and shared afterwards, so edits
// from different steps gather in one text. `keys` stays the deck's own reading: set changes `text`
// alone, and a value read through `keys` after an edit is still the one the deck had.
class DeckEdits {
public:
    // A map keeps its elements in place when others are added, so the references that open returns
    // stay valid while more files are opened.
    std::map<std::string, EditedFile> files;  // by the deck's path
    std::vector<DeckChange> changes;

    EditedFile& open(const DeckFile& file)
    {
        auto found = files.find(file.path);
        if (found == files.end()) {
            bool ok = false;
            const std::string text = readWholeFile(file.path, ok);
            if (!ok) {
                throw DeckError(2, file.path + ": cannot read");
            }
            // Both readings come from the same bytes, so a line number in `keys` also fits `text`.
            EditedFile edited{&file, openfast::parseValueKeyText(text, file.path, openfast::kModuleTitleLines),
                              splitDeckText(text)};
            found = files.emplace(file.path, std::move(edited)).first;
        }
        return found->second;
    }

    // Sets the value of the line at `index`; a value equal to the one written (as a number, or as a text without
    // quotes) leaves the line as it is.
    void set(EditedFile& file, std::size_t index, const std::string& value)
    {
        const openfast::FileLine& line = file.keys.lines[index];
        const openfast::Word& old = line.words.front();
        // The comparison is made without quotes, because a Word keeps its text apart from the mark
        // that it was quoted.
        const std::string newWord = value.size() >= 2 && value.front() == '"' ? value.substr(1, value.size() - 2)
                                                                              : value;
        const std::optional<double> oldNumber = openfast::numberOf(old);
        const std::optional<double> newNumber = openfast::numberOf({newWord, false});
        // Numbers are compared by value, so a deck's 1.25E-2 stays as written when 0.0125 is set.
        // A word such as "default" is no number and does give way to one.
        const bool same = (oldNumber && newNumber && *oldNumber == *newNumber) || (!newNumber && old.text == newWord);
        if (same) {
            return;
        }
        // line.number counts from 1, the lines of the text from 0.
        std::string& raw = file.text.lines[static_cast<std::size_t>(line.number - 1)];
        // A line written "KEY VALUE" has its value after the key.
        const std::size_t start = line.keyFirst ? valueSpan(raw).end : 0;
        const ValueSpan span = valueSpan(std::string_view(raw).substr(start));
        // Logged before the line is changed, since the old value is cut from the raw line, quotes
        // included. Both paths are the deck's for now; the first becomes the copy's path once the
        // layout is known and the files are written.
        changes.push_back({file.file->path, file.file->path, line.number,
                           line.words.size() > 1 ? line.words[1].text : "",
                           raw.substr(start + span.begin, span.end - span.begin), value});
        // Only the part from `start` on goes through replaceValue; for "KEY VALUE" the key before
        // it is thereby kept.
        const std::string edited = replaceValue(std::string_view(raw).substr(start), value);
        raw.replace(start, std::string::npos, edited);
    }

    void setKey(EditedFile& file, const std::string& key, const std::string& value)
    {
        set(file, requireKeyLine(file.keys, file.file->kind, key), value);
    }
};

// Gives the first file of the kind that OpenFAST reads with the deck's switches. A file that is
// merely copied along does not count, so a null result also means that the module is switched off;
// callers must test for it.
const DeckFile* readFileOf(const DeckWalk& walk, FileKind kind)
{
    for (const DeckFile& file : walk.files) {
        if (file.kind == kind && file.read) {
            return &file;
        }
    }
    return nullptr;
}

// The findings as an error message: the trailing newlines go, since whoever prints the error ends
// the line itself.
std::string withFindings(const CheckResult& result)
{
    std::ostringstream text;
    printCheckResult(text, result, true);
    std::string findings = text.str();
    while (!findings.empty() && findings.back() == '\n') {
        findings.pop_back();
    }
    return findings;
}

// Carries the checked rows into the controller's parameter struct by key, through the member
// pointer of each binding. A field without a row stays zero from the initialisation, and if a key
// had two rows the later one would win.
ControllerParameters boundParameters(const CheckResult& result)
{
    ControllerParameters parameters{};
    for (const ParameterBinding& binding : parameterBindings) {
        for (const ParameterRow& row : result.parameters) {
            if (row.key == binding.key) {
                parameters.*binding.field = row.value;
            }
        }
    }
    return parameters;
}

// The description that discon-tune names in the parameter file's first line: "... tuned by discon-tune from PATH".
std::optional<std::string> headerTurbine(const std::string& parameterPath)
{
    bool ok = false;
    const std::string text = readWholeFile(parameterPath, ok);
    const std::string marker = "tuned by discon-tune from ";
    const std::size_t lineEnd = text.find_first_of("\r\n");
    const std::string first = text.substr(0, lineEnd);
    const std::size_t at = first.find(marker);
    // The line must start with '*' and hold the marker. From "* x, tuned by discon-tune from
    // t/a.yaml" the rest after the marker, "t/a.yaml", is the path.
    if (!ok || first.empty() || first.front() != '*' || at == std::string::npos) {
        return std::nullopt;
    }
    std::string path = first.substr(at + marker.size());
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) {
        path.pop_back();
    }
    if (path.empty()) {
        return std::nullopt;
    }
    // discon-tune writes the path as it was given, relative to the folder it ran in; where that is not this
    // folder, the description is looked for beside the parameter file.
    std::error_code status;
    if (fs::path(path).is_absolute() || fs::is_regular_file(path, status)) {
        return path;
    }
    const fs::path beside = fs::path(parameterPath).parent_path() / fs::path(path).filename();
    // When neither place has the file, the path comes back as written, so that the loading error
    // names what the header says.
    return fs::is_regular_file(beside, status) ? beside.string() : path;
}

// TurbSim's binary full-field file gives its hub-height mean speed in its header: after the 2-byte format
// identifier, four 4-byte integers and dz, dy, dt, the 4-byte float u_hub (little-endian).
std::optional<double> turbSimHubSpeed(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    // Up to the end of u_hub: 2 + 4 * 4 + 3 * 4 = 30 bytes lie before it, and its own four make
    // 34. A shorter file gives no speed.
    std::array<unsigned char, 34> header{};
    if (!stream.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return std::nullopt;
    }
    // Put together by shifts, so the result does not depend on the byte order of the machine;
    // memcpy then takes the bits over as a float.
    const std::uint32_t bits = static_cast<std::uint32_t>(header[30]) | (static_cast<std::uint32_t>(header[31]) << 8) |
                               (static_cast<std::uint32_t>(header[32]) << 16) |
                               (static_cast<std::uint32_t>(header[33]) << 24);
    float speed = 0.0F;
    std::memcpy(&speed, &bits, sizeof speed);
    // A header that is not a plausible wind file must not become a starting speed: NaN, infinity,
    // zero, negative values and speeds above the limit give an empty result.
    if (!std::isfinite(speed) || speed <= 0.0F || speed > static_cast<float>(sim::kMaxWindSpeed)) {
        return std::nullopt;
    }
    return static_cast<double>(speed);
}

// The name is resolved against the path of the file that gives it, not against the folder the
// program runs in. A missing key is an error.
openfast::SourcedText deckFileName(const ValueKeyFile& file, const std::string& key)
{
    openfast::SourcedText name = openfast::textAt(file, requireValueKey(file, key));
    name.value = openfast::resolvedPath(file.path, name.value);
    return name;
}

// Returns the word and not a number, so that messages can quote the value as the deck writes it. A
// missing key gives an empty text, and the callers fall back to 0 when they get no number.
std::string numberKeyText(const ValueKeyFile& file, const std::string& key)
{
    const std::optional<std::size_t> line = findValueKey(file, key);
    return line ? file.lines[*line].words.front().text : std::string();
}

// An InflowWind uniform wind file (8 columns) of a time/speed history, the deck's power-law exponent in its
// vertical-shear column.
std::string uniformWindText(const sim::WindHistory& wind, const std::string& source, double powerLaw)
{
    std::string text = "! InflowWind uniform wind file, written by discon-openfast from " + source + "\n" +
                       "! Time  Wind   Wind  Vert.  Horiz.  Pwr.Law    Lin.Vert.  Gust\n"
                       "!       Speed  Dir   Speed  Shear   Vert.Shr   Shear      Speed\n"
                       "! (s)   (m/s)  (deg) (m/s)  (-)     (-)        (-)        (m/s)\n";
    // A sample of 8 m/s at 0 s with exponent 0.2 fills the eight columns with 0, 8, 0, 0, 0, 0.2,
    // 0, 0: wind straight on, without gust or any other shear.
    for (std::size_t i = 0; i < wind.times.size(); ++i) {
        text += formatNumber(wind.times[i]) + " " + formatNumber(wind.speeds[i]) + " 0 0 0 " + formatNumber(powerLaw) +
                " 0 0\n";
    }
    return text;
}

// The largest step not above dt that divides the controller's step: 0.0125 / n for the least whole n.
double dividingStep(double dt)
{
    // For dt 0.005 the ratio is 2.5, which is not whole, so n is 3 and the step 0.0125 / 3, about
    // 0.0041667. For 0.00625 the ratio is 2 and dt stands. A dt of 0.02 gives 0.625, so n is 1 and
    // the step 0.0125.
    const double ratio = kControllerStep / dt;
    const double nearest = std::round(ratio);
    // The tolerance takes up rounding in decimal steps. A fitting dt is returned unchanged to the
    // last bit, because the caller detects a change with an exact comparison.
    if (nearest >= 1.0 && std::abs(ratio - nearest) <= 1e-9 * ratio) {
        return dt;
    }
    return kControllerStep / std::max(1.0, std::ceil(ratio));
}

bool divides(double step, double dt)
{
    const double ratio = dt / step;
    const double nearest = std::round(ratio);
    return nearest >= 1.0 && std::abs(ratio - nearest) <= 1e-9 * ratio;
}

std::string warningAt(const ValueKeyFile& file, std::size_t index, const std::string& what)
{
    const openfast::Source source = openfast::sourceOf(file, index);
    return source.file + ":" + std::to_string(source.line) + ": " + source.key + " " + what;
}

// The common folder of all paths (lexically normal, absolute).
fs::path commonFolder(const std::vector<fs::path>& folders)
{
    // Needs at least one folder. The loop shortens the common part against each folder in turn.
    fs::path common = folders.front();
    for (const fs::path& folder : folders) {
        fs::path shared;
        auto a = common.begin();
        auto b = folder.begin();
        // Compares whole path elements, not characters: /a/deck and /a/deck2 share /a, not
        // /a/deck.
        for (; a != common.end() && b != folder.end() && *a == *b; ++a, ++b) {
            shared /= *a;
        }
        common = shared;
    }
    return common;
}

// Used for cleaning up, where an error of its own must not hide the failure being reported.
void removeQuietly(const fs::path& folder)
{
    std::error_code status;
    fs::remove_all(folder, status);
}

}  // namespace

WrittenDeck writeOpenFastDeck(const DeckOptions& options)
{
    WrittenDeck deck;
    deck.folder = options.output;
    std::error_code status;
    if (options.output.empty()) {
        throw DeckError(2, "no output folder given");
    }
    const fs::path output = normalPath(options.output);
    if (fs::exists(output, status)) {
        // An empty folder is accepted: it is removed just before the finished copy is renamed to
        // its place.
        if (!fs::is_directory(output, status) || !fs::is_empty(output, status)) {
            throw DeckError(2, options.output + ": exists and is not an empty folder: give a new one (nothing of it "
                                                "is changed)");
        }
    }

    // The model: every file it names.
    DeckWalk walk;
    try {
        walk = walkDeck(options.model);
    } catch (const turbine::DescriptionError& error) {
        throw DeckError(2, error.what());
    }
    for (const OutsideName& name : walk.outside) {
        deck.referred.push_back(name.path);
    }

    // The parameter file, checked as discon-check checks it, then against the turbine.
    CheckResult check = checkParameterFile(options.parameters);
    // A status of 2 or more stops here with the findings as the message. Lesser findings let the
    // run go on and are passed on as warnings below.
    if (exitStatus(check) >= 2) {
        throw DeckError(exitStatus(check), withFindings(check));
    }
    OperatingPoint point;
    point.turbineOrigin = options.turbine ? "--turbine" : "named by the parameter file's header";
    // A description given by option wins; without one, the parameter file's header is asked.
    const std::optional<std::string> turbinePath = options.turbine ? options.turbine
                                                                   : headerTurbine(options.parameters);
    if (!turbinePath) {
        throw DeckError(2, options.parameters +
                               ": its first line names no turbine description (\"tuned by discon-tune from "
                               "TURBINE.yaml\"): give one with --turbine");
    }
    point.turbinePath = *turbinePath;
    turbine::Turbine turbine;
    try {
        turbine = turbine::loadTurbine(*turbinePath);
    } catch (const turbine::DescriptionError& error) {
        throw DeckError(2, error.what());
    }
    // Must come before the loop below, which turns the problems gathered in `check` into the
    // deck's warnings.
    checkAgainstTurbine(check, turbine);
    for (const Problem& problem : check.problems) {
        deck.warnings.push_back(check.path + (problem.line != 0 ? ":" + std::to_string(problem.line) : "") + ": " +
                                problem.text);
    }

    // The library: loaded as OpenFAST loads it.
    const std::string library = normalPath(options.library.value_or(defaultControllerLibrary()));
    {
        std::string error;
        // A trial load: a library that cannot be loaded, or lacks the entry, is reported now and
        // not when OpenFAST starts. It is unloaded at once, since nothing is called here.
        sim::LoadedLibrary loaded = sim::loadController(library, error);
        if (loaded.entry == nullptr) {
            throw DeckError(2, error);
        }
        sim::unloadController(loaded);
    }

    // A wind file, read before anything is made.
    std::optional<sim::WindHistory> windHistory;
    std::string windText;
    // Written as the negation of the allowed range so that NaN, for which every comparison is
    // false, is refused as well. The test of the run length works the same way.
    if (options.windSpeed && !(*options.windSpeed > 0.0 && *options.windSpeed <= sim::kMaxWindSpeed)) {
        throw DeckError(2, "--wind " + formatNumber(*options.windSpeed) + ": a wind speed above 0 and at most 70 m/s");
    }
    if (options.tmax && !(*options.tmax > 0.0 && std::isfinite(*options.tmax))) {
        throw DeckError(2, "--tmax " + formatNumber(*options.tmax) + ": a run length above 0 s");
    }
    if (options.correctors && (*options.correctors < 0 || *options.correctors > 100)) {
        throw DeckError(2, "--correctors " + std::to_string(*options.correctors) + ": a whole number from 0 to 100");
    }
    if (options.windFile) {
        std::string error;
        std::string dropped;
        windHistory = sim::readWindFile(*options.windFile, error, &dropped);
        if (!windHistory) {
            throw DeckError(2, error);
        }
        bool ok = false;
        // The bytes are kept beside the parsed history: a file already in InflowWind's format goes
        // into the copy unchanged.
        windText = readWholeFile(*options.windFile, ok);
    }

    DeckEdits edits;
    try {
        // ServoDyn: the controller library flies pitch and torque.
        const DeckFile* servo = readFileOf(walk, FileKind::servoDyn);
        // The walk lists the main file first, whatever its name.
        EditedFile& main = edits.open(walk.files.front());
        // The error points at the switch in the main file that leaves ServoDyn out. The call must
        // not return, because `servo` is dereferenced after it.
        if (servo == nullptr) {
            openfast::fail(openfast::sourceOf(main.keys, requireKeyLine(main.keys, FileKind::main, "CompServo")),
                           "must be 1 (ServoDyn), which calls the controller library");
        }
        const fs::path parameterName = fs::path(options.parameters).filename();
        EditedFile& servoDyn = edits.open(*servo);
        // With 5, ServoDyn takes pitch and torque from a Bladed-style library; both switches are
        // needed for the controller to have both.
        edits.setKey(servoDyn, "PCMode", "5");
        edits.setKey(servoDyn, "VSContrl", "5");
        // The library is named by absolute path because it is not copied. The parameter file is
        // named by its bare file name, as its copy is placed in the folder of ServoDyn's copy; the
        // two places must keep the same name.
        edits.setKey(servoDyn, "DLL_FileName", quotedValue(library));
        edits.setKey(servoDyn, "DLL_InFile", quotedValue(parameterName.string()));
        edits.setKey(servoDyn, "DLL_ProcName", quotedValue("DISCON"));
        edits.setKey(servoDyn, "DLL_DT", formatNumber(kControllerStep));
        edits.setKey(servoDyn, "Ptch_Cntrl", "0");

        // The main file: a DT that divides the controller's step, the run length, the correctors.
        const openfast::SourcedNumber dt = openfast::numberAt(main.keys,
                                                              requireKeyLine(main.keys, FileKind::main, "DT"));
        // dividingStep divides by the step, so zero and negative values have to be stopped first.
        openfast::requirePositive(dt);
        const double step = dividingStep(dt.value);
        // Exact on purpose: a step that already fits comes back as the same number, and the line
        // and the notes then stay untouched.
        if (step != dt.value) {
            edits.setKey(main, "DT", formatNumber(step));
            deck.notes.push_back("DT " + formatNumber(dt.value) + " s does not divide the controller's 0.0125 s " +
                                 "(OpenFAST stops at start-up: \"DLL_DT must be an integer multiple of DT\"): DT is " +
                                 formatNumber(step) + " s = 0.0125 / " +
                                 formatNumber(std::round(kControllerStep / step)) +
                                 ", the largest step not above it that does");
        }
        if (options.tmax) {
            edits.setKey(main, "TMax", formatNumber(*options.tmax));
        }
        if (options.correctors) {
            edits.setKey(main, "NumCrctn", std::to_string(*options.correctors));
        }
        // A module's own step must divide the main one.
        for (const auto& [kind, key] :
             std::array<std::pair<FileKind, const char*>, 4>{{{FileKind::elastoDyn, "DT"},
                                                              {FileKind::servoDyn, "DT"},
                                                              {FileKind::aeroDyn, "DTAero"},
                                                              {FileKind::beamDyn, "DTBeam"}}}) {
            const DeckFile* module = readFileOf(walk, kind);
            if (module == nullptr) {
                continue;
            }
            // Read for checking only, without opening it as an edited file: this loop warns about
            // a module's step but does not change it.
            const ValueKeyFile file = readDeckFile(*module);
            const std::optional<std::size_t> line = keyLine(file, kind, key);
            const std::optional<double> value = line ? openfast::numberOf(file.lines[*line].words.front())
                                                     : std::nullopt;
            // Tested against the new main step, not the deck's. Where both files say 0.005 and the
            // main one became 0.0041667, the ratio is about 0.83, and the module's line is warned
            // about although it fitted before. A word such as "default" is no number and passes.
            if (value && !(*value > 0.0 && divides(*value, step))) {
                deck.warnings.push_back(
                    warningAt(file, *line,
                              "is " + formatNumber(*value) + " s, which does not divide the main file's DT " +
                                  formatNumber(step) + " s: OpenFAST stops at start-up; write \"default\""));
            }
        }
        if (readFileOf(walk, FileKind::beamDyn) != nullptr) {
            const ValueKeyFile& keys = main.keys;
            // The option is asked first because `keys` still holds the deck's NumCrctn after the
            // edit above.
            const std::string correctors =
                options.correctors ? std::to_string(*options.correctors)
                                   : keys.lines[requireKeyLine(keys, FileKind::main, "NumCrctn")].words.front().text;
            deck.notes.push_back(std::string(kBeamDynNote) + "; this deck's DT is " + formatNumber(step) +
                                 " s and NumCrctn " + (correctors.empty() ? "not given" : correctors) +
                                 ": --correctors N sets NumCrctn");
        }

        // The wind, and the speed at which the run starts.
        const DeckFile* inflow = readFileOf(walk, FileKind::inflowWind);
        std::optional<double> startSpeed;
        if ((options.windSpeed || options.windFile) && inflow == nullptr) {
            openfast::fail(openfast::sourceOf(main.keys, requireKeyLine(main.keys, FileKind::main, "CompInflow")),
                           "must be 1 (InflowWind) for --wind");
        }
        // From here the starting speed comes from one source: the given speed, the given file or
        // the deck's own wind. It stays empty if none of them yields one.
        if (inflow != nullptr) {
            // Opened even if no line of it will change; a later step relies on finding it among
            // the open files, and an unedited text is written back with the same bytes.
            EditedFile& wind = edits.open(*inflow);
            const std::string powerLawText = numberKeyText(wind.keys, "PLExp");
            const double powerLaw = openfast::numberOf({powerLawText, false}).value_or(0.0);
            const std::string shear = powerLaw != 0.0 ? "power-law shear PLExp " + powerLawText + ", as the deck has it"
                                                      : "no shear";
            if (options.windSpeed) {
                edits.setKey(wind, "WindType", "1");
                edits.setKey(wind, "HWindSpeed", formatNumber(*options.windSpeed));
                startSpeed = *options.windSpeed;
                point.windOrigin = "--wind " + formatNumber(*options.windSpeed) + ": steady uniform wind, " + shear;
            } else if (windHistory) {
                startSpeed = windHistory->speeds.front();
                point.windOrigin = "the first sample of " + *options.windFile;
                // A file in InflowWind's format brings its own shear columns, so the deck's PLExp
                // is named only for a history that gets converted.
                point.windOrigin += openfast::isUniformWindText(windText) ? "" : ", " + shear;
            } else {
                // Types without a branch here leave the starting speed empty, as does a TurbSim
                // file whose header gives no usable speed; both end in the warning further down.
                const int type = static_cast<int>(
                    openfast::integerAt(wind.keys, requireValueKey(wind.keys, "WindType")).value);
                if (type == 1) {
                    startSpeed = openfast::numberAt(wind.keys, requireValueKey(wind.keys, "HWindSpeed")).value;
                    point.windOrigin = "the deck's steady wind (HWindSpeed)";
                } else if (type == 2) {
                    const openfast::SourcedText name = deckFileName(wind.keys, "Filename_Uni");
                    std::string error;
                    const std::optional<sim::WindHistory> own = sim::readWindFile(name.value, error);
                    if (!own) {
                        throw DeckError(2, error);
                    }
                    startSpeed = own->speeds.front();
                    point.windOrigin = "the first sample of the deck's uniform wind file " + name.value;
                } else if (type == 3) {
                    const openfast::SourcedText name = deckFileName(wind.keys, "FileName_BTS");
                    startSpeed = turbSimHubSpeed(name.value);
                    point.windOrigin = "the hub-height mean speed of the deck's TurbSim file " + name.value;
                } else if (type == 5) {
                    startSpeed = openfast::numberAt(wind.keys, requireValueKey(wind.keys, "URef")).value;
                    point.windOrigin = "the deck's HAWC mean wind URef";
                }
            }
        }

        // The initial conditions: the tuned controller's steady point at the starting wind.
        const DeckFile* structure = readFileOf(walk, FileKind::elastoDyn);
        if (!startSpeed) {
            deck.warnings.push_back("the deck's wind gives no starting speed that discon-openfast reads: the initial "
                                    "conditions (RotSpeed, BlPitch) are left as the deck has them; give --wind");
        } else if (structure == nullptr) {
            deck.warnings.push_back("no ElastoDyn file: the initial conditions are left as the deck has them");
        } else {
            // Uses the parameters from the checked file, so the run starts where this controller
            // would hold the turbine at that wind, and not at the deck's old speed and pitch.
            const turbine::SteadyPoint steady = turbine::steadyPoint(
                turbine, tune::steadyControlOf(boundParameters(check)), *startSpeed);
            point.windSpeed = *startSpeed;
            point.rotorSpeedRpm = steady.rotorSpeed * kRpm;
            point.pitchDegrees = steady.pitch / kDegree;
            point.generatorTorque = steady.generatorTorque;
            point.electricalPower = steady.electricalPower;
            point.pitchRegulated = steady.pitchRegulated;
            point.found = steady.found;
            EditedFile& elastoDyn = edits.open(*structure);
            edits.setKey(elastoDyn, "RotSpeed", formatFixed(point.rotorSpeedRpm, kInitialConditionDecimals));
            const auto blades = static_cast<std::size_t>(
                openfast::integerAt(elastoDyn.keys, requireKeyLine(elastoDyn.keys, FileKind::elastoDyn, "NumBl"))
                    .value);
            // The blades are numbered from 1. All get the same pitch, and a deck that lacks the
            // line for one of them is an error.
            for (std::size_t blade = 1; blade <= blades; ++blade) {
                edits.setKey(elastoDyn, openfast::numberedKey("BlPitch", blade),
                             formatFixed(point.pitchDegrees, kInitialConditionDecimals));
            }
            // The point is still written and reported; the warning says that its pitch is a limit
            // of the table and not a solution.
            if (!steady.found) {
                deck.warnings.push_back("at " + formatNumber(*startSpeed) +
                                        " m/s no pitch within the performance table holds rated speed: the initial "
                                        "pitch is the table's last");
            }
            // Set only when the initial conditions were written, so the summary says nothing about
            // them otherwise.
            deck.operatingPoint = point;
        }
    } catch (const turbine::DescriptionError& error) {
        throw DeckError(2, error.what());
    }

    // The layout: the copy keeps the files' folders relative to the common folder of all of them, so that every
    // relative name, "../" ones too, resolves in the copy as in the deck.
    std::vector<fs::path> folders;
    for (const DeckFile& file : walk.files) {
        folders.push_back(fs::path(file.path).parent_path());
    }
    // With /d/run/main.fst and /d/blades/b.dat the root is /d. The copy then holds run/main.fst
    // and blades/b.dat, and the name "../blades/b.dat" still leads to the blade.
    const fs::path root = commonFolder(folders);
    auto copyPath = [&](const std::string& path) { return output / fs::path(path).lexically_relative(root); };
    // The written files as the summary names them: under the output folder as given.
    auto shownPath = [&](const fs::path& path) {
        return (fs::path(options.output) / path.lexically_relative(output)).string();
    };

    // Files that the deck does not have: the parameter file beside ServoDyn's copy, a wind file beside
    // InflowWind's.
    struct NewFile {
        fs::path path;
        std::string text;
    };
    std::vector<NewFile> added;
    // Not null here: a deck without ServoDyn has failed above.
    const DeckFile* servo = readFileOf(walk, FileKind::servoDyn);
    {
        bool ok = false;
        const std::string text = readWholeFile(options.parameters, ok);
        if (!ok) {
            throw DeckError(2, options.parameters + ": cannot read");
        }
        added.push_back({copyPath(servo->path).parent_path() / fs::path(options.parameters).filename(), text});
    }
    if (windHistory) {
        const DeckFile* inflow = readFileOf(walk, FileKind::inflowWind);
        // Present, because the wind step opened this file whenever InflowWind is in use, and a
        // wind file without InflowWind has already been refused.
        EditedFile& wind = edits.files.at(inflow->path);
        const fs::path given(*options.windFile);
        const bool inflowFormat = openfast::isUniformWindText(windText);
        // A converted file gets a new ending so that it is not taken for the original: gust.csv
        // becomes gust.uni.
        const std::string name = inflowFormat ? given.filename().string() : given.stem().string() + ".uni";
        const double powerLaw = openfast::numberOf({numberKeyText(wind.keys, "PLExp"), false}).value_or(0.0);
        added.push_back({copyPath(inflow->path).parent_path() / name,
                         inflowFormat ? windText : uniformWindText(*windHistory, *options.windFile, powerLaw)});
        try {
            edits.setKey(wind, "WindType", "2");
            // The bare name is enough, as the new file lies in the folder of InflowWind's copy.
            edits.setKey(wind, "Filename_Uni", quotedValue(name));
        } catch (const turbine::DescriptionError& error) {
            throw DeckError(2, error.what());
        }
    }
    for (const NewFile& file : added) {
        for (const DeckFile& each : walk.files) {
            // Without this test the new file, written after the deck's files, would replace a
            // copied one at the same path. It runs before anything is written.
            if (copyPath(each.path) == file.path) {
                throw DeckError(2, file.path.string() + ": the deck's own " + fileKindName(each.kind) + " file " +
                                       each.path + " has the same name in the copy: rename one of them");
            }
        }
    }

    // Binary wind files: the copy refers to them by absolute path.
    for (const OutsideName& name : walk.outside) {
        // The others keep the name the deck gives them, so their lines need no edit.
        if (!name.rewritten) {
            continue;
        }
        for (const DeckFile& file : walk.files) {
            if (file.path == name.line.file) {
                EditedFile& edited = edits.open(file);
                // The naming line counts from 1 and set takes an index from 0, which counts on
                // `keys` holding the file's lines in order from the first. A relative name would
                // be looked for inside the copy, where the binary file is not.
                edits.set(edited, static_cast<std::size_t>(name.line.line - 1), quotedValue(name.path));
            }
        }
    }

    // Everything is known: write into a folder beside the output, then rename it.
    const fs::path partial = output.parent_path() /
                             ("." + output.filename().string() + ".partial-" + std::to_string(std::random_device{}()));
    removeQuietly(partial);
    // Removes the partial folder before throwing, so failures reported through it leave no
    // half-written copy.
    auto failWriting = [&](const std::string& what) {
        removeQuietly(partial);
        throw DeckError(2, what);
    };
    fs::create_directories(partial, status);
    if (status) {
        failWriting("cannot make " + partial.string() + ": " + status.message());
    }
    const auto inPartial = [&](const fs::path& path) { return partial / path.lexically_relative(output); };
    for (const DeckFile& file : walk.files) {
        const fs::path target = copyPath(file.path);
        // An error here is not tested on its own: without the folder, the write or copy that
        // follows fails and is reported.
        fs::create_directories(inPartial(target).parent_path(), status);
        const auto edited = edits.files.find(file.path);
        if (edited != edits.files.end()) {
            if (!tools::writeWholeFile(inPartial(target).string(), joinDeckText(edited->second.text))) {
                failWriting("cannot write " + target.string());
            }
        } else if (!fs::copy_file(file.path, inPartial(target), status)) {
            failWriting("cannot copy " + file.path + " to " + target.string() + ": " + status.message());
        }
        // Follows the order of the walk, so the main file comes first; the main file's name and
        // the order of the changes are taken from this list.
        deck.written.push_back(shownPath(target));
    }
    for (const NewFile& file : added) {
        if (!tools::writeWholeFile(inPartial(file.path).string(), file.text)) {
            failWriting("cannot write " + file.path.string());
        }
        deck.written.push_back(shownPath(file.path));
    }
    if (fs::exists(output, status)) {
        // fs::remove deletes a folder only when it is empty, so files put there since the first
        // check are not lost. If the folder stays, the rename decides and reports.
        fs::remove(output, status);
    }
    fs::rename(partial, output, status);
    if (status) {
        failWriting("cannot rename " + partial.string() + " to " + output.string() + ": " + status.message());
    }

    // The change log names the written files.
    for (DeckChange& change : edits.changes) {
        // Uses the deck's path kept in `original`, which also lets the summary show where the file
        // came from.
        change.file = shownPath(copyPath(change.original));
    }
    // Sorts by the place of the file in `written`, then by line. Edits were logged step by step,
    // jumping between files; deckSummary needs those of one file side by side.
    std::stable_sort(edits.changes.begin(), edits.changes.end(), [&](const DeckChange& a, const DeckChange& b) {
        auto order = [&](const DeckChange& change) {
            return std::find(deck.written.begin(), deck.written.end(), change.file) - deck.written.begin();
        };
        return order(a) != order(b) ? order(a) < order(b) : a.line < b.line;
    });
    deck.changes = std::move(edits.changes);
    for (const NewFile& file : added) {
        deck.changes.push_back({shownPath(file.path), "", 0, "", "", "new file"});
    }
    deck.mainFile = deck.written.front();
    deck.command = "openfast " + deck.mainFile;
    // True when some file lies outside the main file's folder and its subfolders; the copy's main
    // file is then in a subfolder of the output, which the user needs to know.
    if (root != fs::path(walk.files.front().path).parent_path()) {
        deck.notes.push_back("the deck names files outside its main file's folder: the copy keeps their layout under " +
                             options.output + " (relative to " + root.string() + "), so its main file is " +
                             deck.mainFile);
    }
    return deck;
}

std::string deckSummary(const WrittenDeck& deck)
{
    std::string text = "discon-openfast: wrote " + std::to_string(deck.written.size()) + " files into " + deck.folder +
                       "\n";
    std::string current;
    for (const DeckChange& change : deck.changes) {
        // A heading is written whenever the file differs from the one before, so changes that were
        // not grouped by file would repeat it.
        if (change.file != current) {
            current = change.file;
            text += "\n" + change.file + (change.original.empty() ? "" : " (from " + change.original + ")") + "\n";
        }
        if (change.line == 0) {
            text += "  " + change.newValue + "\n";
        } else {
            text += "  line " + std::to_string(change.line) + ": " + change.key + ": " + change.oldValue + " -> " +
                    change.newValue + "\n";
        }
    }
    if (deck.operatingPoint) {
        const OperatingPoint& p = *deck.operatingPoint;
        // Takes the values stored in the operating point, with the same decimals as the ElastoDyn
        // lines, so both show the same digits. The power is turned from W into kW.
        text += "\nInitial conditions: the tuned controller's steady point at " + formatNumber(p.windSpeed) + " m/s (" +
                p.windOrigin + "), from " + p.turbinePath + " (" + p.turbineOrigin + "): rotor speed " +
                formatFixed(p.rotorSpeedRpm, kInitialConditionDecimals) + " rpm, pitch " +
                formatFixed(p.pitchDegrees, kInitialConditionDecimals) + " deg, generator torque " +
                formatFixed(p.generatorTorque, 1) + " N m, electrical power " +
                formatFixed(p.electricalPower / 1e3, 1) + " kW" +
                (p.pitchRegulated ? " (above rated: held at rated speed by pitch)" : " (below rated)") + "\n";
    }
    if (!deck.referred.empty()) {
        text += "\nReferred to, not copied:\n";
        for (const std::string& path : deck.referred) {
            text += "  " + path + "\n";
        }
    }
    for (const std::string& note : deck.notes) {
        text += "\nnote: " + note + "\n";
    }
    for (const std::string& warning : deck.warnings) {
        text += "\nwarning: " + warning + "\n";
    }
    text += "\nRun: " + deck.command + "\n";
    return text;
}

}  // namespace discon::deck
