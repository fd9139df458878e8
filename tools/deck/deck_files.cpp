/*
 * Finds the files that an OpenFAST main file leads to, and the lines on which their keys stand.
 * The walk goes breadth first: the list of files is both the result and the queue, and a map from
 * path to place keeps a file from being listed twice. The main file goes first, because its
 * switches and the blade count decide which names further down OpenFAST reads. A missing file
 * stops the walk where OpenFAST would read it and is passed over elsewhere. Keys of the main and
 * ElastoDyn files are taken from fixed lines, those of other files are searched for.
 */
#include "deck_files.h"

#include <filesystem>
#include <map>
#include <span>
#include <system_error>

#include "description_error.h"

namespace discon::deck {

namespace {

namespace fs = std::filesystem;
using openfast::fail;
using openfast::sameKey;
using openfast::Source;
using openfast::ValueKeyFile;

// One spelling for each path, so that "a/../b.dat" and "b.dat" meet as the same key in seen_. The
// clean-up works on the text alone: symbolic links are not followed. If the path cannot be made
// absolute, it is tidied as given.
std::string normalPath(const fs::path& path)
{
    std::error_code status;
    const fs::path full = fs::absolute(path, status);
    return (status ? path : full).lexically_normal().string();
}

// The error code keeps a path that cannot be examined from throwing; it counts as no file.
bool existingFile(const std::string& path)
{
    std::error_code status;
    return fs::is_regular_file(path, status);
}

// OpenFAST's decks write "unused" (or "none") where a module that is off would name its file.
bool namesNothing(const std::string& name) { return name.empty() || sameKey(name, "unused") || sameKey(name, "none"); }

// The names a line gives before its key: one ("NAME KEY"), or a list of quoted names ("A", "B" KEY).
struct NamesLine {
    // The place in the file's lines vector, not the line number shown in messages.
    std::size_t index = 0;
    std::vector<std::string> names;
};

// Tries each word after the first as the key and goes on as long as the words are quoted. For "A"
// "B" TStCfiles it passes the quoted B, finds the key as the third word and returns A and B. The
// first word is not tested, so a single name may stand without quotes.
std::optional<NamesLine> namesBeforeKey(const ValueKeyFile& file, const std::string& key)
{
    for (std::size_t index = file.firstKeyLine; index < file.lines.size(); ++index) {
        const std::vector<openfast::Word>& words = file.lines[index].words;
        for (std::size_t at = 1; at < words.size(); ++at) {
            if (!words[at].quoted && sameKey(words[at].text, key)) {
                NamesLine line{index, {}};
                for (std::size_t name = 0; name < at; ++name) {
                    line.names.push_back(words[name].text);
                }
                return line;
            }
            // An unquoted word that is not the key ends the list. Without this stop, a key
            // mentioned in a line's trailing comment would be taken for the real one.
            if (!words[at].quoted) {
                break;
            }
        }
    }
    return std::nullopt;
}

bool isBinaryWind(FileKind kind) { return kind == FileKind::binaryWind; }

// The kinds that the copy changes: they must be copied, so an absolute name of one cannot be kept.
bool isEdited(FileKind kind)
{
    // The main file is changed too but needs no entry: it comes from the command line through
    // addMain, not from a name in another file.
    return kind == FileKind::elastoDyn || kind == FileKind::servoDyn || kind == FileKind::inflowWind;
}

// Serves one walk: addMain once, then run, then the result is taken from walk.
class Walker {
public:
    DeckWalk walk;

    void addMain(const std::string& path)
    {
        const std::string full = normalPath(path);
        walk.files.push_back({full, FileKind::main, {}, true});
        // The main file is entry 0, so addMain must come before anything else is added.
        seen_[full] = 0;
    }

    void run()
    {
        // Counts by index and asks for the size each time round, because walkFile appends the
        // files it finds to this same vector.
        for (std::size_t next = 0; next < walk.files.size(); ++next) {
            // A copy, not a reference: appending to the vector while the file is walked may move
            // its elements.
            const DeckFile file = walk.files[next];
            if (!parsed(file.kind)) {
                continue;
            }
            if (file.read) {
                walkFile(file);
                continue;
            }
            // A file that OpenFAST does not read is copied as it is where its own names cannot be followed.
            try {
                // On a failure the file stays in the list, and so do the names it gave before the
                // line that failed.
                walkFile(file);
            } catch (const turbine::DescriptionError&) {}
        }
    }

private:
    std::map<std::string, std::size_t> seen_;
    FileKind current_ = FileKind::main;  // the kind of the file being walked

    // Looks up by the kind in current_, so it suits just the file being walked. For another file,
    // as in elastoDynBladeCount, the kind must be passed to keyLine or requireKeyLine directly.
    std::optional<std::size_t> lineOf(const ValueKeyFile& file, const std::string& key) const
    {
        return keyLine(file, current_, key);
    }

    // Empty when the key is absent; the callers choose the default with value_or.
    std::optional<int> switchValue(const ValueKeyFile& file, const std::string& key) const
    {
        const std::optional<std::size_t> line = lineOf(file, key);
        if (!line) {
            return std::nullopt;
        }
        return static_cast<int>(openfast::integerAt(file, *line).value);
    }

    bool flagValue(const ValueKeyFile& file, const std::string& key) const
    {
        const std::optional<std::size_t> line = lineOf(file, key);
        return line && openfast::flagAt(file, *line);
    }

    // walkMain sets these two; walkElastoDyn and walkAeroDyn use them later, which works because
    // the main file heads the queue.
    std::size_t bladeCount_ = 3;
    int compElast_ = 1;

    // The kinds whose own names are followed; files of other kinds are listed without being
    // opened. Keep it in step with the switch in walkFile: a case there is not reached unless its
    // kind is here.
    static bool parsed(FileKind kind)
    {
        switch (kind) {
        case FileKind::main:
        case FileKind::elastoDyn:
        case FileKind::beamDyn:
        case FileKind::aeroDyn:
        case FileKind::airfoil:
        case FileKind::servoDyn:
        case FileKind::structuralControl:
        case FileKind::inflowWind:
        case FileKind::hydroDyn:
        case FileKind::seaState:
            return true;
        default:
            return false;
        }
    }

    void walkFile(const DeckFile& deckFile)
    {
        const ValueKeyFile file = readDeckFile(deckFile);
        const bool read = deckFile.read;
        // Must be set before the lookups below, which choose between fixed lines and a search by
        // it.
        current_ = deckFile.kind;
        switch (deckFile.kind) {
        case FileKind::main:
            walkMain(file);
            break;
        case FileKind::elastoDyn:
            walkElastoDyn(file, read);
            break;
        case FileKind::beamDyn:
            keyName(file, "BldFile", FileKind::beamDynBlade, read);
            break;
        case FileKind::aeroDyn:
            walkAeroDyn(file, read);
            break;
        case FileKind::airfoil:
            walkAirfoil(file, read);
            break;
        case FileKind::servoDyn:
            // Builds key pairs such as NumBStC and BStCfiles. With NumBStC 0 the listed files are
            // still taken along if they exist, but a missing one is no error.
            for (const char* type : {"B", "N", "T", "S"}) {
                const std::string prefix = std::string(type) + "StC";
                const int count = switchValue(file, "Num" + prefix).value_or(0);
                listName(file, prefix + "files", FileKind::structuralControl, read && count > 0);
            }
            break;
        case FileKind::structuralControl:
            // Passing false makes the file optional: it is listed when it exists, and its absence
            // does not stop the walk.
            keyName(file, "PrescribedForcesFile", FileKind::prescribedForces, false);
            break;
        case FileKind::inflowWind:
            walkInflowWind(file, read);
            break;
        case FileKind::hydroDyn:
            rootName(file, "PotFile", read && switchValue(file, "PotMod").value_or(0) == 1);
            break;
        case FileKind::seaState: {
            const int waveMode = switchValue(file, "WaveMod").value_or(0);
            // Other wave modes still take along the ROOT.* files that exist; modes 5 and 6 also
            // insist that there is at least one.
            rootName(file, "WvKinFile", read && (waveMode == 5 || waveMode == 6));
            break;
        }
        default:
            break;
        }
    }

    void walkMain(const ValueKeyFile& file)
    {
        // CompElast has no default: without its line the walk stops, whereas the other switches
        // count as 0 when absent.
        compElast_ = static_cast<int>(openfast::integerAt(file, requireKeyLine(file, current_, "CompElast")).value);
        const int inflow = switchValue(file, "CompInflow").value_or(0);
        const int aero = switchValue(file, "CompAero").value_or(0);
        const int servo = switchValue(file, "CompServo").value_or(0);
        keyName(file, "EDFile", FileKind::elastoDyn, compElast_ == 1 || compElast_ == 2);
        // Must follow the EDFile line above, which puts the ElastoDyn file into the list that this
        // call searches, and come before the blade files below, which depend on the count.
        bladeCount_ = elastoDynBladeCount();
        for (std::size_t blade = 1; blade <= 3; ++blade) {
            // All three names are followed, but just those OpenFAST reads are required: with
            // CompElast 2 and a count of 2, BDBldFile(3) may name a missing file.
            numberedName(file, "BDBldFile", blade, FileKind::beamDyn, compElast_ == 2 && blade <= bladeCount_);
        }
        keyName(file, "InflowFile", FileKind::inflowWind, inflow == 1);
        // AeroFile has one key for two modules, so the switch also decides the kind. As AeroDisk
        // the file is listed but not opened for further names; as AeroDyn it is.
        keyName(file, "AeroFile", aero == 1 ? FileKind::aeroDisk : FileKind::aeroDyn, aero == 1 || aero == 2);
        keyName(file, "ServoFile", FileKind::servoDyn, servo == 1);
        keyName(file, "SeaStFile", FileKind::seaState, switchValue(file, "CompSeaSt").value_or(0) == 1);
        keyName(file, "HydroFile", FileKind::hydroDyn, switchValue(file, "CompHydro").value_or(0) == 1);
        keyName(file, "SubFile", FileKind::subDyn, switchValue(file, "CompSub").value_or(0) >= 1);
        keyName(file, "MooringFile", FileKind::mooring, switchValue(file, "CompMooring").value_or(0) >= 1);
        keyName(file, "IceFile", FileKind::ice, switchValue(file, "CompIce").value_or(0) >= 1);
    }

    // ElastoDyn's NumBl, which says how many of the numbered blade files OpenFAST reads; 3 where it cannot be read.
    std::size_t elastoDynBladeCount() const
    {
        for (const DeckFile& each : walk.files) {
            if (each.kind != FileKind::elastoDyn) {
                continue;
            }
            try {
                const ValueKeyFile file = readDeckFile(each);
                const auto count = static_cast<std::size_t>(
                    openfast::integerAt(file, requireKeyLine(file, FileKind::elastoDyn, "NumBl")).value);
                // A count outside 1 to 3 is treated like one that cannot be read.
                return count >= 1 && count <= 3 ? count : 3;
            } catch (const turbine::DescriptionError&) {
                // The failure is not lost for a file that cannot be opened: run opens it again at
                // its own turn and lets the error through if OpenFAST reads the file.
                return 3;
            }
        }
        return 3;
    }

    void walkElastoDyn(const ValueKeyFile& file, bool read)
    {
        // With CompElast 2 the blades come from the main file's BDBldFile names, so these may then
        // be missing.
        for (std::size_t blade = 1; blade <= 3; ++blade) {
            numberedName(file, "BldFile", blade, FileKind::elastoDynBlade,
                         read && compElast_ == 1 && blade <= bladeCount_);
        }
        keyName(file, "TwrFile", FileKind::elastoDynTower, read);
        keyName(file, "FurlFile", FileKind::furl, read && flagValue(file, "Furling"));
    }

    void walkAeroDyn(const ValueKeyFile& file, bool read)
    {
        if (const std::optional<std::size_t> first = findValueKey(file, "AFNames")) {
            const std::optional<int> count = switchValue(file, "NumAFfiles");
            // The number of lines to take, at least one. With NumAFfiles 3 and AFNames at index
            // 40, the loop takes indexes 40, 41 and 42, or fewer where the file ends sooner.
            const std::size_t names = count && *count > 0 ? static_cast<std::size_t>(*count) : 1;
            // The first name on the AFNames line, then one a line, as OpenFAST reads the list.
            for (std::size_t index = *first; index < file.lines.size() && index < *first + names; ++index) {
                // Also guards the front() below, which needs at least one word on the line.
                if (file.lines[index].words.empty()) {
                    fail({file.path, "AFNames", file.lines[index].number},
                         "NumAFfiles gives " + std::to_string(names) + " airfoil files; this line names none");
                }
                name(file, index, file.lines[index].words.front().text, FileKind::airfoil, read, "AFNames");
            }
        }
        for (std::size_t blade = 1; blade <= 3; ++blade) {
            numberedName(file, "ADBlFile", blade, FileKind::aeroDynBlade, read && blade <= bladeCount_);
        }
        // Accepts either spelling of the key, Wake_Mod first; where neither is given the value is
        // 1, which does not call for the OLAF file.
        const int wake = switchValue(file, "Wake_Mod").value_or(switchValue(file, "WakeMod").value_or(1));
        keyName(file, "OLAFInputFileName", FileKind::freeVortexWake, read && wake == 3);
        keyName(file, "AA_InputFile", FileKind::aeroAcoustics, read && flagValue(file, "CompAA"));
        keyName(file, "TFinFile", FileKind::tailFin, read && flagValue(file, "TFinAero"));
    }

    void walkAirfoil(const ValueKeyFile& file, bool read)
    {
        // The value is either a plain count, which names no file, or a name after "@". The text
        // @"c.txt" loses the "@", then its matching quotes, and c.txt is followed.
        if (const std::optional<std::size_t> line = findValueKey(file, "NumCoords")) {
            std::string text = file.lines[*line].words.front().text;
            if (!text.empty() && text.front() == '@') {
                text.erase(0, 1);
                if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
                    text = text.substr(1, text.size() - 2);
                }
                name(file, *line, text, FileKind::airfoilCoordinates, read, "NumCoords");
            }
        }
        keyName(file, "BL_file", FileKind::boundaryLayer, false);
    }

    void walkInflowWind(const ValueKeyFile& file, bool read)
    {
        const int type = switchValue(file, "WindType").value_or(1);
        keyName(file, "Filename_Uni", FileKind::uniformWind, read && type == 2);
        keyName(file, "FileName_BTS", FileKind::binaryWind, read && type == 3);
        // The name is a root without its ending, so name() is told to look for ROOT.wnd when ROOT
        // itself is not a file.
        keyName(file, "FileNameRoot", FileKind::binaryWind, read && (type == 4 || type == 7), ".wnd");
        for (const char* component : {"FileName_u", "FileName_v", "FileName_w"}) {
            keyName(file, component, FileKind::binaryWind, read && type == 5);
        }
    }

    void keyName(const ValueKeyFile& file, const std::string& key, FileKind kind, bool read,
                 const std::string& rootSuffix = "")
    {
        const std::optional<std::size_t> line = lineOf(file, key);
        if (!line) {
            if (read) {
                // Called for its error message alone: the lookup has just failed, so this call
                // fails as well and reports the missing key.
                requireKeyLine(file, current_, key);
            }
            return;
        }
        name(file, *line, file.lines[*line].words.front().text, kind, read, key, rootSuffix);
    }

    void numberedName(const ValueKeyFile& file, const std::string& key, std::size_t number, FileKind kind, bool read)
    {
        const std::string numbered = openfast::numberedKey(key, number);
        // In the main and ElastoDyn files the numbered key has a fixed line. Elsewhere it is
        // searched for in both of its spellings, which findNumberedKey handles.
        const bool positional = current_ == FileKind::main || current_ == FileKind::elastoDyn;
        const std::optional<std::size_t> line = positional ? lineOf(file, numbered)
                                                           : findNumberedKey(file, key, number);
        if (!line) {
            if (read) {
                requireKeyLine(file, current_, numbered);
            }
            return;
        }
        name(file, *line, file.lines[*line].words.front().text, kind, read, numbered);
    }

    void listName(const ValueKeyFile& file, const std::string& key, FileKind kind, bool read)
    {
        const std::optional<NamesLine> line = namesBeforeKey(file, key);
        if (!line) {
            return;
        }
        for (const std::string& each : line->names) {
            name(file, line->index, each, kind, read, key);
        }
    }

    // A root name: the files ROOT.* beside it (WAMIT's .1, .3, .hst; a wave-kinematics file's .Elev, ...).
    void rootName(const ValueKeyFile& file, const std::string& key, bool read)
    {
        const std::optional<NamesLine> line = namesBeforeKey(file, key);
        if (!line) {
            return;
        }
        const Source source{file.path, key, file.lines[line->index].number};
        for (const std::string& root : line->names) {
            // An absolute root resolves from the copy as well, so its files are not gathered.
            if (namesNothing(root) || fs::path(root).is_absolute()) {
                continue;
            }
            const fs::path full = normalPath(openfast::resolvedPath(file.path, root));
            // The dot belongs to the match: root "hull" takes hull.1 and hull.hst but not hull2.1.
            const std::string stem = full.filename().string() + ".";
            std::error_code status;
            std::size_t found = 0;
            // A folder that cannot be opened gives no entries, so found stays 0 and the test below
            // reports it when OpenFAST reads the data.
            for (const fs::directory_entry& entry : fs::directory_iterator(full.parent_path(), status)) {
                const std::string entryName = entry.path().filename().string();
                if (entry.is_regular_file(status) && entryName.compare(0, stem.size(), stem) == 0) {
                    add(FileKind::rootData, normalPath(entry.path()), source, read);
                    ++found;
                }
            }
            if (read && found == 0) {
                fail(source, "no file " + full.string() + ".* (\"" + root + "\" is a root name)");
            }
        }
    }

    // Decides what becomes of one written name, in this order: a word for no file, a missing file,
    // a binary wind file, an absolute name, and last a relative name, which joins the files to
    // copy. The first two are errors if read is true and are otherwise passed over.
    void name(const ValueKeyFile& file, std::size_t index, const std::string& written, FileKind kind, bool read,
              const std::string& key, const std::string& rootSuffix = "")
    {
        const Source source{file.path, key, file.lines[index].number};
        if (namesNothing(written)) {
            if (read) {
                fail(source, "names no file (\"" + written + "\"), but OpenFAST reads the " + fileKindName(kind) +
                                 " file with this deck's switches");
            }
            return;
        }
        // Taken from the name as written, because full is absolute in either case.
        const bool absolute = fs::path(written).is_absolute();
        const std::string full = normalPath(openfast::resolvedPath(file.path, written));
        // The suffix serves the existence test alone. For the root "wind/run" with ".wnd", run.wnd
        // is looked for, but the entry below keeps the path without the ending, since the deck
        // needs a root there.
        const std::string checked = existingFile(full) || rootSuffix.empty() ? full : full + rootSuffix;
        if (!existingFile(checked)) {
            if (read) {
                fail(source, "cannot open \"" + checked + "\"");
            }
            return;
        }
        if (isBinaryWind(kind)) {
            // Referred to where it is, whether this deck's wind reads it or not, so that the copy's name resolves.
            walk.outside.push_back({source, full, written, kind, !absolute});
            return;
        }
        if (absolute) {
            if (isEdited(kind)) {
                fail(source, "\"" + written + "\" is an absolute name, and discon-openfast changes the " +
                                 fileKindName(kind) + " file in its copy: name it relative to " + file.path);
            }
            // The file stays where it is and is not added to the queue, so its own names are not
            // followed; relative ones in it go on resolving from its old folder.
            walk.outside.push_back({source, full, written, kind, false});
            return;
        }
        add(kind, full, source, read);
    }

    void add(FileKind kind, const std::string& path, const Source& namedBy, bool read)
    {
        const auto found = seen_.find(path);
        if (found != seen_.end()) {
            DeckFile& known = walk.files[found->second];
            // The mark goes from false to true and not back: one use that OpenFAST reads is
            // enough. The kind and the naming line stay those of the first mention.
            if (read && !known.read) {
                known.read = true;
            }
            return;
        }
        // The size before the append is the new entry's index, so this line must stay ahead of
        // push_back.
        seen_[path] = walk.files.size();
        walk.files.push_back({path, kind, namedBy, read});
    }
};

// A key with its blade number in parentheses where it has one, and the line it stands on.
struct Position {
    const char* key;
    int line;
};

// The lines where OpenFAST v4 reads the values that the walk and the copy's changes use.
constexpr Position kMainPositions[] = {
    {"TMax", 6},          {"DT", 7},          {"NumCrctn", 9},     {"CompElast", 13},    {"CompInflow", 14},
    {"CompAero", 15},     {"CompServo", 16},  {"CompSeaSt", 17},   {"CompHydro", 18},    {"CompSub", 19},
    {"CompMooring", 20},  {"CompIce", 21},    {"EDFile", 34},      {"BDBldFile(1)", 35}, {"BDBldFile(2)", 36},
    {"BDBldFile(3)", 37}, {"InflowFile", 38}, {"AeroFile", 39},    {"ServoFile", 40},    {"SeaStFile", 41},
    {"HydroFile", 42},    {"SubFile", 43},    {"MooringFile", 44}, {"IceFile", 45},
};
// A key without a row here is reported as absent even if the file has it, so a new ElastoDyn
// lookup needs a new row.
constexpr Position kElastoDynPositions[] = {
    {"DT", 6},          {"BlPitch(1)", 28}, {"BlPitch(2)", 29}, {"BlPitch(3)", 30}, {"RotSpeed", 33},  {"NumBl", 44},
    {"BldFile(1)", 89}, {"BldFile(2)", 90}, {"BldFile(3)", 91}, {"Furling", 118},   {"FurlFile", 119}, {"TwrFile", 122},
};

}  // namespace

// The place of a key's line in the file's lines vector, or nothing if there is none.
std::optional<std::size_t> keyLine(const openfast::ValueKeyFile& file, FileKind kind, const std::string& key)
{
    if (kind != FileKind::main && kind != FileKind::elastoDyn) {
        return findValueKey(file, key);
    }
    // The two tables differ in length and so in type; as spans they fit one conditional
    // expression.
    for (const Position& position : kind == FileKind::main ? std::span<const Position>(kMainPositions)
                                                           : std::span<const Position>(kElastoDynPositions)) {
        if (sameKey(position.key, key)) {
            return openfast::positionalLine(file, position.key, position.line);
        }
    }
    return std::nullopt;
}

// The error points to the last line, or to 0 for an empty file. The code after it relies on fail
// not returning, since found is then empty.
std::size_t requireKeyLine(const openfast::ValueKeyFile& file, FileKind kind, const std::string& key)
{
    const std::optional<std::size_t> found = keyLine(file, kind, key);
    if (!found) {
        fail({file.path, key, file.lines.empty() ? 0 : file.lines.back().number},
             "missing: no line of the file gives it (a value, then the key)");
    }
    return *found;
}

const char* fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::main:
        return "main";
    case FileKind::elastoDyn:
        return "ElastoDyn";
    case FileKind::elastoDynBlade:
        return "ElastoDyn blade";
    case FileKind::elastoDynTower:
        return "ElastoDyn tower";
    case FileKind::furl:
        return "ElastoDyn furling";
    case FileKind::beamDyn:
        return "BeamDyn";
    case FileKind::beamDynBlade:
        return "BeamDyn blade";
    case FileKind::aeroDyn:
        return "AeroDyn";
    case FileKind::aeroDynBlade:
        return "AeroDyn blade";
    case FileKind::airfoil:
        return "airfoil";
    case FileKind::airfoilCoordinates:
        return "airfoil coordinates";
    case FileKind::boundaryLayer:
        return "airfoil boundary-layer";
    case FileKind::aeroAcoustics:
        return "aeroacoustics";
    case FileKind::freeVortexWake:
        return "OLAF";
    case FileKind::tailFin:
        return "tail fin";
    case FileKind::servoDyn:
        return "ServoDyn";
    case FileKind::structuralControl:
        return "structural control";
    case FileKind::prescribedForces:
        return "prescribed forces";
    case FileKind::inflowWind:
        return "InflowWind";
    case FileKind::uniformWind:
        return "uniform wind";
    case FileKind::binaryWind:
        return "binary wind";
    case FileKind::seaState:
        return "SeaState";
    case FileKind::hydroDyn:
        return "HydroDyn";
    case FileKind::subDyn:
        return "SubDyn";
    case FileKind::mooring:
        return "mooring";
    case FileKind::ice:
        return "ice";
    case FileKind::aeroDisk:
        return "AeroDisk";
    case FileKind::rootData:
        return "data";
    }
    // Reached just for a value outside the enumeration. The switch has no default, so a compiler
    // that checks enum switches can point out a new kind without a name.
    return "";
}

openfast::ValueKeyFile readDeckFile(const DeckFile& file)
{
    // An airfoil file may give a key from its very first line, so no title lines are skipped
    // there.
    const std::size_t titleLines = file.kind == FileKind::airfoil ? 0 : openfast::kModuleTitleLines;
    return openfast::readValueKeyFile(file.path, titleLines, file.namedBy);
}

namespace {

// Tells a heading such as "---- AFNames ----", whose second word could pass for a key, from a
// value line. Two characters are compared so that a value like -5 is no heading. The line must
// have at least one word.
bool isSeparatorLine(const openfast::FileLine& line)
{
    const openfast::Word& first = line.words.front();
    return !first.quoted && first.text.size() >= 2 &&
           (first.text.compare(0, 2, "--") == 0 || first.text.compare(0, 2, "==") == 0);
}

// A match needs the key as the second word and unquoted. The size test comes first because it
// guards both words[1] and isSeparatorLine.
std::optional<std::size_t> firstValueKey(const openfast::ValueKeyFile& file, const std::string& key, std::size_t from)
{
    for (std::size_t index = from; index < file.lines.size(); ++index) {
        const openfast::FileLine& line = file.lines[index];
        if (line.words.size() >= 2 && !line.words[1].quoted && sameKey(line.words[1].text, key) &&
            !isSeparatorLine(line)) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> findValueKey(const openfast::ValueKeyFile& file, const std::string& key)
{
    const std::optional<std::size_t> found = firstValueKey(file, key, file.firstKeyLine);
    if (found) {
        // Looks on from the line after the first match: a key given twice is refused, since it
        // would be unclear which value counts. This covers searched files, not the fixed lines of
        // keyLine.
        if (const auto again = firstValueKey(file, key, *found + 1)) {
            fail(openfast::sourceOf(file, *again),
                 "given again: line " + std::to_string(file.lines[*found].number) + " gives it already");
        }
    }
    return found;
}

// The counterpart of requireKeyLine that searches whatever the file's kind.
std::size_t requireValueKey(const openfast::ValueKeyFile& file, const std::string& key)
{
    const std::optional<std::size_t> found = findValueKey(file, key);
    if (!found) {
        fail({file.path, key, file.lines.empty() ? 0 : file.lines.back().number},
             "missing: no line of the file gives it (a value, then the key)");
    }
    return *found;
}

// For ADBlFile and 2 it tries the numberedKey form first, then ADBlFile2.
std::optional<std::size_t> findNumberedKey(const openfast::ValueKeyFile& file, const std::string& key,
                                           std::size_t number)
{
    if (const auto found = findValueKey(file, openfast::numberedKey(key, number))) {
        return found;
    }
    return findValueKey(file, key + std::to_string(number));
}

DeckWalk walkDeck(const std::string& mainPath)
{
    Walker walker;
    walker.addMain(mainPath);
    walker.run();
    // A member of a local object is not moved on return by itself; without std::move the lists
    // would be copied.
    return std::move(walker.walk);
}

}  // namespace discon::deck
