// OpenFAST v4's reading rules on decks of the repository's own small model, rewritten as OpenFAST still reads them:
// other labels where it reads by position, other comments and spacing, tabs and CRLF line ends, upper-case keys.
// Each must read with the values of the model as written.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "description_error.h"
#include "openfast_files.h"
#include "openfast_model.h"

namespace discon::openfast {
namespace {

namespace fs = std::filesystem;

// Read in place by the tests of single files and copied by RewrittenDeck; the rewriting is done on
// the copy.
const fs::path kSmallDeck = fs::path(DISCON_TEST_DATA_DIR) / "openfast";

std::string readText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The words of a line, split at blanks; a quoted word (with its quotes) stays one word.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end = at;
        if (line[at] == '"') {
            // A quoted word ends right after its closing quote, whatever follows it. Without a
            // closing quote it takes the rest of the line. The line `"a b"  KEY` gives the two
            // words `"a b"`, quotes included, and `KEY`.
            end = line.find('"', at + 1);
            end = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
                ++end;
            }
        }
        // `end` is past `at` in both branches, so a word is never empty and the loop moves on.
        // isValue relies on this when it looks at a word's first character.
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// Judges by the first character alone: 1.5E-05 and -5 count as numbers, but so do a lone dash and
// a row of dashes. The cast is needed because std::isdigit is undefined for negative char values.
bool isNumber(const std::string& word)
{
    return !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) != 0 || word[0] == '-' ||
                             word[0] == '+' || word[0] == '.');
}

bool isValue(const std::string& word)
{
    std::string lower;
    for (const char c : word) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The word must not be empty, as front() is called on it. Words that begin with three dashes
    // are ruled out here because isNumber accepts them, and section headings would otherwise look
    // like values.
    return (isNumber(word) && word.find("---") != 0) || word.front() == '"' || lower == "true" || lower == "false" ||
           lower == "default";
}

// A "VALUE KEY - description" line: a value, then a word that is no number.
bool isValueKeyLine(const std::vector<std::string>& words)
{
    // `True TipLoss` passes. A table row such as `0.0 0.0 10.0` fails because its second word is a
    // number, and a header fails because its first word is no value. A file name without quotes is
    // not seen as a value either, so its line is handled like a heading.
    return words.size() >= 2 && isValue(words[0]) && !isNumber(words[1]) && words[1] != "-";
}

bool readByPosition(const std::string& file)
{
    // Expects the path relative to the deck's folder. The search for `beamdyn` covers both
    // BeamDyn's own file and its blade file, whereas ElastoDyn's blade file does not match and so
    // keeps its labels.
    return file == "breeze10.fst" || file == "breeze10_elastodyn.dat" || file.find("beamdyn") != std::string::npos;
}

// One rewriting of each line of each file (lines 1 and 2 of a module file are its free text, left as they are).
struct Variant {
    const char* name;
    // Gets the line without its line end and must return a single line without one; the deck adds
    // `lineEnd`. An extra newline would shift every later line, and with it whatever is read by
    // position.
    std::function<std::string(const std::string& file, const std::string& line)> rewrite;
    const char* lineEnd;
};

// A copy of the small deck (with BeamDyn blades where `beamDyn`) with every line rewritten.
class RewrittenDeck {
public:
    // The folder is named after the variant alone, not after `beamDyn`, so two decks of one
    // variant must not be alive together.
    RewrittenDeck(const Variant& variant, bool beamDyn)
        : folder_(fs::path(::testing::TempDir()) / (std::string("openfast-rules-") + variant.name))
    {
        fs::remove_all(folder_);
        fs::copy(kSmallDeck, folder_, fs::copy_options::recursive);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_)) {
            // Such files keep their copied text; the other files are taken as input files and
            // rewritten.
            if (!entry.is_regular_file() || entry.path().extension() == ".txt" || entry.path().extension() == ".md") {
                continue;
            }
            const std::string name = fs::relative(entry.path(), folder_).generic_string();
            std::string text = readText(entry.path());
            // Done before the rewriting, while the text still has the spacing searched for.
            if (beamDyn && name == "breeze10.fst") {
                text.replace(text.find("          1   CompElast"), 23, "          2   CompElast");
                for (int blade = 1; blade <= 3; ++blade) {
                    const std::string key = "BDBldFile(" + std::to_string(blade) + ")";
                    const std::size_t at = text.find("\"unused\"      " + key);
                    // Replaces just the 8 characters of the quoted name. The blanks and the key
                    // after it stay, and so does the line's position.
                    text.replace(at, 8, "\"breeze10_beamdyn.dat\"");
                }
            }
            std::string rewritten;
            std::size_t start = 0;
            int number = 0;
            const bool polar = name.rfind("polars/", 0) == 0;
            while (start < text.size()) {
                const std::size_t end = text.find('\n', start);
                // On a last line without a newline `end` is npos and the count comes out far too
                // large; substr cuts it to what is left.
                const std::string line = text.substr(start, end - start);
                ++number;
                rewritten += (polar || number > 2 ? variant.rewrite(name, line) : line) + variant.lineEnd;
                start = end == std::string::npos ? text.size() : end + 1;
            }
            std::ofstream(entry.path(), std::ios::binary) << rewritten;
        }
    }
    ~RewrittenDeck() { fs::remove_all(folder_); }
    RewrittenDeck(const RewrittenDeck&) = delete;
    RewrittenDeck& operator=(const RewrittenDeck&) = delete;

    std::string mainFile() const { return (folder_ / "breeze10.fst").string(); }

private:
    fs::path folder_;
};

// The values read, in one list, to compare two readings of a model.
std::vector<double> valuesOf(const Model& model)
{
    const ElastoDyn& ed = model.elastoDyn;
    // The order does not matter as long as both readings share it. Comparing the vectors also
    // compares their lengths, so a lost row or table shows. A field that is added to the model
    // takes part only once it is listed here.
    std::vector<double> values{model.main.dt.value,
                               model.main.compElast.value,
                               model.main.airDensity.value,
                               model.main.kinematicViscosity.value,
                               ed.bladeCount.value,
                               ed.tipRadius.value,
                               ed.hubRadius.value,
                               ed.shaftTiltDegrees.value,
                               ed.hubInertia.value,
                               ed.generatorInertia.value,
                               ed.gearboxEfficiencyPercent.value,
                               ed.gearboxRatio.value,
                               ed.bladeNodes.value,
                               model.aeroDyn.tableMode.value,
                               static_cast<double>(model.aeroDyn.tipLoss),
                               static_cast<double>(model.aeroDyn.hubLoss),
                               model.servoDyn.generatorEfficiencyPercent.value,
                               model.servoDyn.pitchControlMode.value};
    // tipMass is indexed by the count of preconeDegrees and must have at least as many entries.
    for (std::size_t b = 0; b < ed.preconeDegrees.size(); ++b) {
        values.push_back(ed.preconeDegrees[b].value);
        values.push_back(ed.tipMass[b].value);
    }
    for (const ElastoDynBlade& blade : ed.blades) {
        values.push_back(blade.adjustBladeMass.value);
        values.insert(values.end(), blade.massDensity.begin(), blade.massDensity.end());
    }
    // Adds nothing when the list is empty, so the same function serves models with and without
    // BeamDyn blades.
    for (const BeamDyn& blade : model.beamDyn) {
        values.insert(values.end(), blade.keyX.begin(), blade.keyX.end());
        values.insert(values.end(), blade.keyZ.begin(), blade.keyZ.end());
        values.insert(values.end(), blade.blade.massPerLength.begin(), blade.blade.massPerLength.end());
    }
    for (const AeroDynBladeNode& node : model.aeroDyn.blade.nodes) {
        values.insert(values.end(), {node.span, node.twistDegrees, node.chord, static_cast<double>(node.airfoil)});
    }
    for (const AirfoilFile& airfoil : model.aeroDyn.airfoils) {
        for (const PolarTable& table : airfoil.tables) {
            values.push_back(table.reynoldsMillions.value);
            values.insert(values.end(), table.lift.begin(), table.lift.end());
            values.insert(values.end(), table.drag.begin(), table.drag.end());
        }
    }
    return values;
}

std::string joined(const std::vector<std::string>& words, const std::string& between)
{
    std::string line;
    for (const std::string& word : words) {
        // The separator goes in only once `line` has text, so none stands at the start or the end.
        // An empty list gives an empty line.
        line += (line.empty() ? "" : between) + word;
    }
    return line;
}

// Each rewriting turns one line into one line, which keeps positions and line numbers as they
// were.
const Variant kVariants[] = {
    // Where OpenFAST reads by position, the label is not compared: "BldFile1" for "BldFile(1)", or none at all.
    {"alternative-labels",
     [](const std::string& file, const std::string& line) {
         std::vector<std::string> words = wordsOf(line);
         if (!readByPosition(file) || !isValueKeyLine(words)) {
             return line;
         }
         // A reference into `words`, so changing the label changes what is joined below.
         std::string& label = words[1];
         const std::size_t open = label.find('(');
         if (open != std::string::npos && label.back() == ')') {
             // For `BldFile(1)` the bracket is at 7 and the size is 10: the first 7 characters,
             // then 10 - 7 - 2 = 1 character from position 8, give `BldFile1`.
             label = label.substr(0, open) + label.substr(open + 1, label.size() - open - 2);
         } else {
             // A label without an index, such as TipRad, becomes a dash, which leaves nothing of
             // the key to recognise: the line's position alone must do.
             label = "-";
         }
         return joined(words, "   ");
     },
     "\n"},
    // The v4 order, with other spacing and other descriptions.
    {"comments-and-spacing",
     [](const std::string&, const std::string& line) {
         std::vector<std::string> words = wordsOf(line);
         if (!isValueKeyLine(words)) {
             // Table rows, headers and headings keep their words and get wider gaps; a blank line
             // stays as it is.
             return words.empty() ? line : " " + joined(words, "      ");
         }
         // Only the value and the key survive from the old line. The loose numbers and the comma
         // in the new description must not be taken for further values.
         return words[0] + " " + words[1] + "                  ! another description, with words: 1 2 3";
     },
     "\n"},
    {"tabs-and-crlf", [](const std::string&, const std::string& line) { return "\t" + joined(wordsOf(line), "\t"); },
     "\r\n"},
    // Keys compared without regard to case, where OpenFAST compares them.
    {"upper-case-keys",
     [](const std::string&, const std::string& line) {
         std::vector<std::string> words = wordsOf(line);
         // Only lines with a value and a key are changed, so the column names in a table's header
         // keep their case.
         if (!isValueKeyLine(words)) {
             return line;
         }
         for (char& c : words[1]) {
             c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         }
         return joined(words, "  ");
     },
     "\n"},
};

TEST(OpenFastReadingRules, DecksOpenFastReadsReadWithTheSameValues)
{
    for (const bool beamDyn : {false, true}) {
        // The baseline goes through the same copying and splitting, with a rewriting that returns
        // each line unchanged, so a difference below comes from the variant alone. The temporary
        // Variant may die after this statement because the deck keeps only its folder's path.
        const RewrittenDeck original(
            {"as-written", [](const std::string&, const std::string& line) { return line; }, "\n"}, beamDyn);
        const std::vector<double> expected = valuesOf(readModel(original.mainFile()));
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(std::string(variant.name) + (beamDyn ? " (BeamDyn blades)" : ""));
            // Destroyed at the end of each pass, so the round with BeamDyn blades can use the same
            // folder names again.
            const RewrittenDeck deck(variant, beamDyn);
            try {
                // Exact equality of doubles is right here, because the variants leave the digits
                // of the numbers alone.
                EXPECT_EQ(valuesOf(readModel(deck.mainFile())), expected);
            } catch (const turbine::DescriptionError& error) {
                // Caught for each variant, so one refused deck does not keep the others from being
                // tried.
                ADD_FAILURE() << error.what();
            }
        }
    }
}

// OpenFAST's by-name readers also take the key as the first word, before the value.
TEST(OpenFastReadingRules, AKeyBeforeItsValueIsReadWhereOpenFastReadsByName)
{
    const std::string text = "header\ntitle\nGenEff 95.5 - efficiency\nPCMode 5\nVSContrl 5\nPtch_Cntrl 0\n"
                             "DLL_DT \"default\"\n\"DISCON\" DLL_ProcName\n\"libdiscon.so\" DLL_FileName\n"
                             "\"discon.in\" DLL_InFile\n";
    const ServoDyn servoDyn = parseServoDyn(parseValueKeyText(text, "servo.dat", kModuleTitleLines));
    EXPECT_EQ(servoDyn.generatorEfficiencyPercent.value, 95.5);
    EXPECT_EQ(servoDyn.generatorEfficiencyPercent.source.line, 3);
    EXPECT_EQ(servoDyn.pitchControlMode.value, 5.0);
    EXPECT_EQ(servoDyn.dllDt.value, "default");

    // Where OpenFAST reads by position, it takes the first word as the value.
    std::string main = readText(kSmallDeck / "breeze10.fst");
    main.replace(main.find("     0.0125   DT "), 17, "DT   0.0125     ");
    try {
        parseMainFile(parseValueKeyText(main, "main.fst", kModuleTitleLines));
        ADD_FAILURE() << "no error";
    } catch (const turbine::DescriptionError& error) {
        EXPECT_STREQ(error.what(), "main.fst:7: DT: OpenFAST v4 reads DT from line 7, taking the value from the "
                                   "first word: \"DT\" is no value");
    }
}

TEST(OpenFastReadingRules, BeamDynMembersShareTheirEndKeyPoints)
{
    const BeamDyn beamDyn = readBeamDyn((kSmallDeck / "breeze10_beamdyn.dat").string(), {"t.fst", "BDBldFile(1)", 35});
    ASSERT_EQ(beamDyn.members.size(), 2U);
    // Counted from 0. The members have 3 and 4 points and share one, which gives 3 + 4 - 1 = 6
    // points. Member 2 starts at index 2, the last point of member 1 at z = 3.5, and runs to index
    // 5.
    EXPECT_EQ(beamDyn.members[1].firstKeyPoint, 2U);
    EXPECT_EQ(beamDyn.members[1].keyPointCount, 4U);
    EXPECT_EQ(beamDyn.keyZ, (std::vector<double>{0.0, 1.5, 3.5, 5.5, 7.5, 9.5}));
    EXPECT_EQ(beamDyn.keyPointSource.line, 26);
    EXPECT_EQ(beamDyn.bladeFile.source.line, 35);
    EXPECT_EQ(beamDyn.blade.stationFraction, (std::vector<double>{0.0, 0.1, 0.3, 0.6, 0.85, 1.0}));
    EXPECT_EQ(beamDyn.blade.massPerLength, (std::vector<double>{95.0, 70.0, 45.0, 28.0, 15.0, 8.0}));
}

// BeamDyn's files refused where they cannot be used, each at the line that holds the fault.
TEST(OpenFastReadingRules, BeamDynFilesThatCannotBeUsedAreNamedByLineAndKey)
{
    struct Case {
        const char* name;
        // Selects both the text to edit and the parser: true for BeamDyn's blade file, false for
        // the file with the members and key points.
        bool bladeFile;
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"members-and-points-disagree", false, "6                      kp_total", "7                      kp_total",
         "beamdyn.dat:21: kp_total: 7 key points, where the members' counts give 6 (each member after the first "
         "shares its first key point with the one before it)"},
        {"member-numbered-wrong", false, "2 4 ", "3 4 ",
         "beamdyn.dat:23: kp_member(2): the member number must be 2, not 3"},
        {"member-too-short", false, "1 3 ", "1 2 ",
         "beamdyn.dat:22: kp_member(1): must lie in [3, 10000] (a count), not 2"},
        {"members-unbounded", false, "2                      member_total", "2147483647             member_total",
         "beamdyn.dat:20: member_total: must lie in [1, 1000] (a count), not 2147483647"},
        {"key-points-fall", false, " -0.050                 0.010                 5.500",
         " -0.050                 0.010                 3.000",
         "beamdyn.dat:29: kp_zr: key point 4: must rise strictly: 3 follows 3.5"},
        {"key-point-far", false, " -0.220                 0.030", " -2e9                   0.030",
         "beamdyn.dat:31: kp_xr: must lie in [-1000, 1000] m, not -2000000000"},
        {"key-point-text", false, " -0.120                 0.020", " -0.120                 none ",
         "beamdyn.dat:30: kp_xr: key point 5: \"none\" is not a number"},
        {"older-layout-without-load-retries", false,
         "\"DEFAULT\"              load_retries - Number of factored load retries before quitting the simulation\n", "",
         "beamdyn.dat:20: member_total: OpenFAST v4 reads member_total from line 20, which here reads \"kp_total\"; "
         "line 19 gives it (the layout of another OpenFAST version: v4's is needed)"},
        {"stations-unbounded", true, "6                      station_total", "2147483647             station_total",
         "blade.dat:4: station_total: must lie in [2, 10000] (a count), not 2147483647"},
        {"stations-beyond-file", true, "6                      station_total", "7                      station_total",
         "blade.dat:100: station_total: the file ends before station 7 of the 7 that station_total (line 4) gives"},
        {"station-not-at-root", true, " 0.000000\n", " 0.050000\n",
         "blade.dat:11: station_eta: station 1: the stations must begin at the root, 0, not 0.05"},
        {"stations-fall", true, " 0.300000\n", " 0.050000\n",
         "blade.dat:41: station_eta: station 3: must rise strictly: 0.05 follows 0.1"},
        {"mass-zero", true, " 9.500000e+01  0.000000e+00  0.000000e+00  0.000000e+00  0.000000e+00  0.000000e+00",
         " 0.000000e+00  0.000000e+00  0.000000e+00  0.000000e+00  0.000000e+00  0.000000e+00",
         "blade.dat:19: mass matrix (1,1): must lie in (0, 100000] kg/m, not 0"},
        {"matrix-row-short", true,
         " 0.000000e+00  3.000000e+09  0.000000e+00  0.000000e+00  0.000000e+00  0.000000e+00",
         " 0.000000e+00  3.000000e+09",
         "blade.dat:13: station_eta: station 1, stiffness matrix row 2: 2 values where it takes 6"},
    };
    const std::string main = readText(kSmallDeck / "breeze10_beamdyn.dat");
    const std::string blade = readText(kSmallDeck / "breeze10_beamdyn_blade.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the edits do not add up.
        std::string text = c.bladeFile ? blade : main;
        const std::size_t at = text.find(c.from);
        // Ends the whole test, later cases included, since there would be no position to replace
        // at.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        try {
            if (c.bladeFile) {
                parseBeamDynBlade(parseValueKeyText(text, "blade.dat", kModuleTitleLines));
            } else {
                parseBeamDyn(parseValueKeyText(text, "beamdyn.dat", kModuleTitleLines));
            }
            ADD_FAILURE() << "no error";
        } catch (const turbine::DescriptionError& error) {
            // Compares the characters; EXPECT_EQ on two C strings would compare the pointers.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace discon::openfast
