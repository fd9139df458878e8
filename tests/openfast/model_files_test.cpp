/*
 * Runs the whole reader, readModel, on altered copies of the small test deck and checks either the
 * exact error text or the values read. A case pairs text edits with what is expected; an
 * EditedDeck makes the edits in a temporary folder, and its main file is then handed to readModel.
 * Faults arrive as a turbine::DescriptionError, whose full text is compared after the folder's
 * path has been replaced, so that it does not depend on the machine. The stored deck is only read.
 * A deck object must outlive the reading, since its destructor deletes the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "description_error.h"
#include "openfast_model.h"

namespace discon::openfast {
namespace {

namespace fs = std::filesystem;

// One change to a file of the small deck: the first `from` in it becomes `to`.
struct Edit {
    std::string file;
    // Must match byte for byte, runs of blanks included. Only the first match is replaced, so the
    // cases quote the key or the neighbouring columns along with the value to hit the intended
    // line.
    std::string from;
    // May be empty, which removes the match. When `from` includes the newlines, whole lines go and
    // the lines below move up.
    std::string to;
};

// Binary mode keeps line ends and control characters as they are in the file. A file that cannot
// be opened gives an empty string and no error; an edit then fails because its text is not found.
std::string readText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// A copy of the small deck in a folder of its own, with the edits made.
class EditedDeck {
public:
    // The name becomes part of the folder's name, so two decks alive at once need different names:
    // building the second would wipe the folder of the first. The loops below build and destroy
    // one deck per case.
    EditedDeck(const std::string& name, const std::vector<Edit>& edits)
        : folder_(fs::path(::testing::TempDir()) / ("openfast-" + name))
    {
        // A run that was cut short leaves its folder behind. Without this step fs::copy would meet
        // existing files, which it reports as an error unless told to skip or overwrite them.
        fs::remove_all(folder_);
        // Recursive, because the deck's files name others in subfolders, such as the polars, by
        // paths relative to the deck.
        fs::copy(fs::path(DISCON_TEST_DATA_DIR) / "openfast", folder_, fs::copy_options::recursive);
        for (const Edit& edit : edits) {
            const fs::path path = folder_ / edit.file;
            // Read anew for each edit, so a second edit of the same file builds on the first. The
            // case node-after-gap needs this: it raises NumBlNds and then adds a row to the same
            // blade file.
            std::string text = readText(path);
            const std::size_t at = text.find(edit.from);
            if (at == std::string::npos) {
                // An edit that finds nothing is a failure in its own right, since the case would
                // otherwise run on a deck without its change. The remaining edits are still made.
                ADD_FAILURE() << edit.file << " has no \"" << edit.from << "\"";
                continue;
            }
            text.replace(at, edit.from.size(), edit.to);
            // The temporary stream is closed at the end of this statement, so the new text is in
            // the file before the next edit or the reader opens it.
            std::ofstream(path, std::ios::binary) << text;
        }
    }
    ~EditedDeck() { fs::remove_all(folder_); }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    EditedDeck(const EditedDeck&) = delete;
    EditedDeck& operator=(const EditedDeck&) = delete;

    std::string mainFile() const { return (folder_ / "breeze10.fst").string(); }

    // The error's text with the folder written as DECK.
    std::string errorOfReading() const
    {
        try {
            readModel(mainFile());
        } catch (const turbine::DescriptionError& error) {
            std::string message = error.what();
            const std::string folder = folder_.string();
            // One message can hold the folder twice, before the line number and in the quoted name
            // of a file that cannot be opened. Each pass replaces one occurrence and searches
            // again from the start; the loop ends because DECK cannot contain the folder's path.
            for (std::size_t at = message.find(folder); at != std::string::npos; at = message.find(folder)) {
                message.replace(at, folder.size(), "DECK");
            }
            return message;
        }
        // Reached when the model is read without complaint. No expected message equals this text,
        // so such a case fails.
        return "no error";
    }

private:
    fs::path folder_;
};

struct BadModel {
    // Goes into the folder's name as well as the failure trace, so it must be fit for a path.
    const char* name;
    std::vector<Edit> edits;
    const char* message;
};

// The reader throws at the first fault it meets, so a case must leave everything that is read
// earlier intact to reach the message it is after.
TEST(OpenFastModelFiles, AModelThatCannotBeUsedIsNamedByFileLineAndKey)
{
    const BadModel cases[] = {
        // The main file, read by position: the key OpenFAST expects on the line is named.
        {"value-line-a-comment",
         {{"breeze10.fst", "        1.2   AirDens", "! no air density"}},
         "DECK/breeze10.fst:25: AirDens: OpenFAST v4 reads AirDens from line 25, which here holds no value"},
        {"no-value",
         {{"breeze10.fst", "        1.2   AirDens", "   AirDens"}},
         "DECK/breeze10.fst:25: AirDens: \"AirDens\" is not a number"},
        {"line-inserted",
         {{"breeze10.fst", "       1025   WtrDens", "1.3 AirDens\n       1025   WtrDens"}},
         "DECK/breeze10.fst:27: KinVisc: OpenFAST v4 reads KinVisc from line 27, which here reads \"WtrDens\"; line "
         "28 gives it (the layout of another OpenFAST version: v4's is needed)"},
        // Files of older versions, which v4 would misread: a main file without MHK, an ElastoDyn file without
        // the platform's products of inertia.
        {"main-file-before-mhk",
         {{"breeze10.fst", "          0   MHK             - (switch)\n", ""}},
         "DECK/breeze10.fst:25: AirDens: OpenFAST v4 reads AirDens from line 25, which here reads \"WtrDens\"; line 24 "
         "gives it (the layout of another OpenFAST version: v4's is needed)"},
        {"elastodyn-before-platform-products",
         {{"breeze10_elastodyn.dat",
           "          0   PtfmXYIner  - (kg m^2)\n          0   PtfmYZIner  - (kg m^2)\n          0   PtfmXZIner  - "
           "(kg m^2)\n",
           ""}},
         "DECK/breeze10_elastodyn.dat:88: BldNodes: OpenFAST v4 reads BldNodes from line 88, which here reads "
         "\"BldFile(3)\"; line 85 gives it (the layout of another OpenFAST version: v4's is needed)"},
        {"bad-number",
         {{"breeze10.fst", "     0.0125   DT ", "     0.0125s  DT "}},
         "DECK/breeze10.fst:7: DT: \"0.0125s\" is not a number"},
        {"not-finite",
         {{"breeze10.fst", "    1.5E-05   KinVisc", "        NaN   KinVisc"}},
         "DECK/breeze10.fst:27: KinVisc: \"NaN\" is not a finite number"},
        {"quoted-number",
         {{"breeze10.fst", "     0.0125   DT ", "   \"0.0125\"   DT "}},
         "DECK/breeze10.fst:7: DT: the quoted text \"0.0125\" is not a number"},
        {"control-character",
         {{"breeze10.fst", "     0.0125   DT ", "     0.01\x01  DT "}},
         "DECK/breeze10.fst:7: DT: \"0.01\\x01\" is not a number"},
        {"not-whole",
         {{"breeze10.fst", "          2   CompAero", "        2.0   CompAero"}},
         "DECK/breeze10.fst:15: CompAero: \"2.0\" is not a whole number"},
        {"no-servodyn",
         {{"breeze10.fst", "          1   CompServo", "          0   CompServo"}},
         "DECK/breeze10.fst:16: CompServo: must be 1 (ServoDyn), not 0"},
        {"beamdyn-unused",
         {{"breeze10.fst", "          1   CompElast", "          2   CompElast"}},
         "DECK/breeze10.fst:35: BDBldFile(1): cannot open \"DECK/unused\""},
        {"elastic-module",
         {{"breeze10.fst", "          1   CompElast", "          3   CompElast"}},
         "DECK/breeze10.fst:13: CompElast: must be 1 (ElastoDyn) or 2 (BeamDyn blades), not 3"},
        {"zero-density",
         {{"breeze10.fst", "        1.2   AirDens", "          0   AirDens"}},
         "DECK/breeze10.fst:25: AirDens: must lie in [0.01, 1100] kg/m^3, not 0"},
        {"missing-file",
         {{"breeze10.fst", "\"breeze10_elastodyn.dat\"", "\"elastodyn.dat\""}},
         "DECK/breeze10.fst:34: EDFile: cannot open \"DECK/elastodyn.dat\""},
        {"folder-named",
         {{"breeze10.fst", "\"breeze10_servodyn.dat\"", "\"polars\""}},
         "DECK/breeze10.fst:40: ServoFile: a folder, not a file: \"DECK/polars\""},

        // ElastoDyn.
        {"tip-radius-text",
         {{"breeze10_elastodyn.dat", "         10   TipRad", "        ten   TipRad"}},
         "DECK/breeze10_elastodyn.dat:45: TipRad: \"ten\" is not a number"},
        {"tip-inside-hub",
         {{"breeze10_elastodyn.dat", "         10   TipRad", "        0.5   TipRad"}},
         "DECK/breeze10_elastodyn.dat:45: TipRad: must exceed HubRad (0.5), not 0.5"},
        {"four-blades",
         {{"breeze10_elastodyn.dat", "          3   NumBl", "          4   NumBl"}},
         "DECK/breeze10_elastodyn.dat:44: NumBl: must lie in [1, 3], not 4"},
        {"gearbox-efficiency",
         {{"breeze10_elastodyn.dat", "         96   GBoxEff", "          0   GBoxEff"}},
         "DECK/breeze10_elastodyn.dat:113: GBoxEff: must lie in [10, 100] %, not 0"},
        {"negative-tip-mass",
         {{"breeze10_elastodyn.dat", "          2   TipMass(2)", "         -2   TipMass(2)"}},
         "DECK/breeze10_elastodyn.dat:72: TipMass(2): must lie in [0, 1000000] kg, not -2"},
        {"missing-blade-file",
         {{"breeze10_elastodyn.dat", "\"breeze10_elastodyn_blade.dat\"  BldFile(2)", "\"blade2.dat\"  BldFile(2)"}},
         "DECK/breeze10_elastodyn.dat:90: BldFile(2): cannot open \"DECK/blade2.dat\""},

        // ElastoDyn's blade: the distributed properties.
        {"stations-beyond-table",
         {{"breeze10_elastodyn_blade.dat", "          6   NBlInpSt", "          7   NBlInpSt"}},
         "DECK/breeze10_elastodyn_blade.dat:23: NBlInpSt: the table ends after 6 of the 7 rows that NBlInpSt (line "
         "4) gives: this line is not a row of numbers"},
        {"fraction-falls",
         {{"breeze10_elastodyn_blade.dat", "     0.30      0.33", "     0.05      0.33"}},
         "DECK/breeze10_elastodyn_blade.dat:19: BlFract: row 3: must rise strictly: 0.05 follows 0.1"},
        {"fraction-short-of-tip",
         {{"breeze10_elastodyn_blade.dat", "     1.00      0.37", "     0.99      0.37"}},
         "DECK/breeze10_elastodyn_blade.dat:22: BlFract: row 6: the table must end at the tip, 1, not 0.99"},
        {"mass-density-infinite",
         {{"breeze10_elastodyn_blade.dat", "       28.0 ", "        inf "}},
         "DECK/breeze10_elastodyn_blade.dat:20: BMassDen: row 4: \"inf\" is not a finite number"},
        {"mass-density-zero",
         {{"breeze10_elastodyn_blade.dat", "       28.0 ", "        0.0 "}},
         "DECK/breeze10_elastodyn_blade.dat:20: BMassDen: row 4: must lie in (0, 100000] kg/m, not 0"},
        {"short-row",
         {{"breeze10_elastodyn_blade.dat", "      9.0E+05    2.3E+06", ""}},
         "DECK/breeze10_elastodyn_blade.dat:20: NBlInpSt: row 4 has 4 values; the table has 6 columns"},
        {"no-mass-column",
         {{"breeze10_elastodyn_blade.dat", "BMassDen", "MassDen"}},
         "DECK/breeze10_elastodyn_blade.dat:15: BMassDen: the table's header names no such column"},

        // AeroDyn.
        {"flag-text",
         {{"breeze10_aerodyn.dat", "True          TipLoss", "yes           TipLoss"}},
         "DECK/breeze10_aerodyn.dat:29: TipLoss: must be True or False, not \"yes\""},
        {"two-values",
         {{"breeze10_aerodyn.dat", "\"default\"     AirDens", "1.2, 1.3      AirDens"}},
         "DECK/breeze10_aerodyn.dat:16: AirDens: 2 values before the key, where it takes one"},
        {"given-twice",
         {{"breeze10_aerodyn.dat", "True          TipLoss", "True          TipLoss\nFalse HubLoss"}},
         "DECK/breeze10_aerodyn.dat:31: HubLoss: given again: line 30 gives it already"},
        {"density-text",
         {{"breeze10_aerodyn.dat", "\"default\"     AirDens", "\"dense\"       AirDens"}},
         "DECK/breeze10_aerodyn.dat:16: AirDens: the quoted text \"dense\" is not a number"},
        {"table-mode",
         {{"breeze10_aerodyn.dat", "          2   AFTabMod", "          4   AFTabMod"}},
         "DECK/breeze10_aerodyn.dat:55: AFTabMod: must lie in [1, 3], not 4"},
        {"no-lift-column",
         {{"breeze10_aerodyn.dat", "          2   InCol_Cl", "          0   InCol_Cl"}},
         "DECK/breeze10_aerodyn.dat:57: InCol_Cl: must be at least 1, not 0"},
        {"column-far-out",
         {{"breeze10_aerodyn.dat", "          3   InCol_Cd", " 2000000000   InCol_Cd"}},
         "DECK/polars/cylinder.dat:15: NumAlf: row 1 has 4 values; the table has 2000000000 columns"},
        {"airfoil-list-short",
         {{"breeze10_aerodyn.dat", "          3   NumAFfiles", "          4   NumAFfiles"}},
         "DECK/breeze10_aerodyn.dat:65: AFNames: NumAFfiles (line 61) gives 4 airfoil files; this line is not a file "
         "name (a quoted name, one per line, after 3)"},
        {"missing-airfoil",
         {{"breeze10_aerodyn.dat", "\"polars/thick.dat\"", "\"polars/thik.dat\""}},
         "DECK/breeze10_aerodyn.dat:63: AFNames: cannot open \"DECK/polars/thik.dat\""},
        {"missing-blade-key",
         {{"breeze10_aerodyn.dat", "ADBlFile(3)", "ADBlFile(4)"}},
         "DECK/breeze10_aerodyn.dat:98: ADBlFile(3): missing: no line of the file gives it (a value, then the key)"},

        // AeroDyn's blade: exactly NumBlNds rows, one after another.
        {"nodes-beyond-file",
         {{"breeze10_aerodyn_blade.dat", "          6   NumBlNds", "          7   NumBlNds"}},
         "DECK/breeze10_aerodyn_blade.dat:12: NumBlNds: the file ends after 6 of the 7 rows that NumBlNds (line 4) "
         "gives"},
        {"node-after-gap",
         {{"breeze10_aerodyn_blade.dat", "          6   NumBlNds", "          7   NumBlNds"},
          {"breeze10_aerodyn_blade.dat", "0.38        3\n",
           "0.38        3\n\n! not part of the table\n"
           "     9.9       0.0        0.0        0.0       -0.5        0.30        3\n"}},
         "DECK/breeze10_aerodyn_blade.dat:13: NumBlNds: the table ends after 6 of the 7 rows that NumBlNds (line 4) "
         "gives: this line is not a row of numbers"},
        {"span-falls",
         {{"breeze10_aerodyn_blade.dat", "     7.5       0.0", "     5.5       0.0"}},
         "DECK/breeze10_aerodyn_blade.dat:11: BlSpn: row 5: must rise strictly: 5.5 follows 5.5"},
        {"airfoil-number",
         {{"breeze10_aerodyn_blade.dat", "0.63        3", "0.63        4"}},
         "DECK/breeze10_aerodyn_blade.dat:10: BlAFID: row 4: 4 is not an airfoil number: AeroDyn's NumAFfiles gives 3"},
        {"chord-text",
         {{"breeze10_aerodyn_blade.dat", "0.63        3", "0.63x       3"}},
         "DECK/breeze10_aerodyn_blade.dat:10: BlChord: row 4: \"0.63x\" is not a number"},

        // The polars.
        {"tables-missing",
         {{"polars/thin.dat", "          1   NumTabs", "          2   NumTabs"}},
         "DECK/polars/thin.dat:88: Re: missing: NumTabs (line 7) gives 2 tables, and table 2 has no Re line after "
         "line 88"},
        {"rows-beyond-file",
         {{"polars/cylinder.dat", "          5   NumAlf", "          6   NumAlf"}},
         "DECK/polars/cylinder.dat:19: NumAlf: the file ends after 5 of the 6 rows that NumAlf (line 12) gives"},
        {"rows-into-next-table",
         {{"polars/thick.dat", "         40   NumAlf", "         41   NumAlf"}},
         "DECK/polars/thick.dat:60: Cl: row 41: \"Re\" is not a number"},
        {"row-count-missing",
         {{"polars/thick.dat", "         40   NumAlf", "         40   NumAlfa"}},
         "DECK/polars/thick.dat:59: NumAlf: missing: no line of table 1 (lines 11 to 59) gives it (a value, then the "
         "key)"},
        {"unsteady-lines-unannounced",
         {{"polars/thin.dat", "True          InclUAdata", "False         InclUAdata"}},
         "DECK/polars/thin.dat:13: alpha0: unsteady-aerodynamics lines, but InclUAdata (line 11) is False"},
        {"unsteady-lines-absent",
         {{"polars/cylinder.dat", "False         InclUAdata", "True          InclUAdata"}},
         "DECK/polars/cylinder.dat:11: InclUAdata: True, but no unsteady-aerodynamics lines (alpha0, ...) come "
         "before NumAlf"},
        {"alpha-falls",
         {{"polars/cylinder.dat", "     90.00 ", "    -95.00 "}},
         "DECK/polars/cylinder.dat:18: Alpha: row 4: must rise strictly: -95 follows 0"},
        {"coordinates-text",
         {{"polars/cylinder.dat", "          0   NumCoords", "       none   NumCoords"}},
         "DECK/polars/cylinder.dat:5: NumCoords: \"none\" is not a whole number"},
        {"reynolds-falls",
         {{"polars/thick.dat", "        1.5   Re", "        0.4   Re"}},
         "DECK/polars/thick.dat:60: Re: with AFTabMod 2 the tables' Reynolds numbers must rise: table 2's 0.4 follows "
         "0.5"},

        // ServoDyn.
        {"generator-efficiency",
         {{"breeze10_servodyn.dat", "       95.5   GenEff", "      100.5   GenEff"}},
         "DECK/breeze10_servodyn.dat:21: GenEff: must lie in [10, 100] %, not 100.5"},
        {"call-interval",
         {{"breeze10_servodyn.dat", "\"default\"     DLL_DT", "\"often\"       DLL_DT"}},
         "DECK/breeze10_servodyn.dat:80: DLL_DT: the quoted text \"often\" is not a number"},
        {"pitch-mode-missing",
         {{"breeze10_servodyn.dat", "PCMode ", "PC_Mode "}},
         "DECK/breeze10_servodyn.dat:110: PCMode: missing: no line of the file gives it (a value, then the key)"},
    };
    for (const BadModel& bad : cases) {
        // Set before the deck is built, so that a failed edit in the constructor also carries the
        // name of the case.
        SCOPED_TRACE(bad.name);
        const EditedDeck deck(bad.name, bad.edits);
        // EXPECT and not ASSERT, so one wrong message does not hide the cases after it.
        EXPECT_EQ(deck.errorOfReading(), bad.message);
    }
}

// No other file names the main file, so the message has its path alone, without a line or key. For
// a file named inside the deck, as in the case missing-file, the line that names it is reported.
TEST(OpenFastModelFiles, AMainFileThatCannotBeOpenedIsNamed)
{
    const std::string path = (fs::path(::testing::TempDir()) / "no-such-model.fst").string();
    try {
        readModel(path);
        // Reached only if readModel returns. Without this the test would pass for a reader that
        // accepts a path to nothing.
        ADD_FAILURE() << "no error";
    } catch (const turbine::DescriptionError& error) {
        EXPECT_EQ(std::string(error.what()), path + ": cannot open");
    }
}

struct GoodEdit {
    const char* name;
    std::vector<Edit> edits;
    // Receives the model read from the edited deck. An ASSERT inside returns from the check alone,
    // so the later cases still run.
    std::function<void(const Model&)> check;
};

// Nothing is caught here: a deck that is wrongly refused throws out of the loop, which fails the
// test and leaves the cases after it unrun.
TEST(OpenFastModelFiles, WhatTheFormatAllowsIsRead)
{
    const GoodEdit cases[] = {
        // The shape file is not read: its name need not even exist.
        {"coordinates-file-absent",
         {{"polars/thin.dat", "\"@thin_coords.txt\"", "@nowhere.txt"}},
         [](const Model& model) { EXPECT_EQ(model.aeroDyn.airfoils[2].tables.size(), 1U); }},
        {"columns-by-number",
         {{"breeze10_aerodyn.dat", "          2   InCol_Cl", "          4   InCol_Cl"},
          {"breeze10_aerodyn.dat", "          4   InCol_Cm", "          2   InCol_Cm"}},
         [](const Model& model) {
             // The edits swap the column numbers of lift and moment and leave the polar file
             // alone. Its row 22 therefore gives the moment, -0.075, as lift and the lift, 0.84,
             // as moment, while drag stays in column 3.
             const PolarTable& thin = model.aeroDyn.airfoils[2].tables[0];
             EXPECT_EQ(thin.lift[21], -0.075);
             EXPECT_EQ(thin.drag[21], 0.0121);
             EXPECT_EQ(thin.moment[21], 0.84);
         }},
        {"no-moment-column",
         {{"breeze10_aerodyn.dat", "          4   InCol_Cm", "          0   InCol_Cm"}},
         [](const Model& model) { EXPECT_TRUE(model.aeroDyn.airfoils[2].tables[0].moment.empty()); }},
        {"aerodyn-own-air",
         {{"breeze10_aerodyn.dat", "\"default\"     AirDens", "      1.225   AirDens"}},
         [](const Model& model) {
             ASSERT_TRUE(model.aeroDyn.airDensity.has_value());
             EXPECT_EQ(model.aeroDyn.airDensity->value, 1.225);
             EXPECT_EQ(model.aeroDyn.airDensity->source.line, 16);
         }},
        // Keys without regard to case, Fortran's D exponent, commas between words, a bare file name, DEFAULT.
        {"fortran-spellings",
         {{"breeze10_elastodyn.dat", "         10   TipRad", "    1.0D+01   tiprad"},
          {"breeze10.fst", "        1.2   AirDens   ", "        1.2,  AirDens,  "},
          {"breeze10.fst", "\"breeze10_servodyn.dat\"", "breeze10_servodyn.dat"},
          {"breeze10_aerodyn.dat", "True          TipLoss", "T             TipLoss"},
          {"breeze10_servodyn.dat", "\"default\"     DLL_DT", "DEFAULT       DLL_DT"}},
         [](const Model& model) {
             // 1.0D+01 is 1.0 times 10 to the power 1.
             EXPECT_EQ(model.elastoDyn.tipRadius.value, 10.0);
             // The source carries the reader's spelling of the key, not the `tiprad` that the
             // edited file holds.
             EXPECT_EQ(model.elastoDyn.tipRadius.source.key, "TipRad");
             EXPECT_EQ(model.main.airDensity.value, 1.2);
             // This value is in the ServoDyn file, so it also shows that the unquoted file name
             // was resolved and opened.
             EXPECT_EQ(model.servoDyn.generatorEfficiencyPercent.value, 95.5);
             EXPECT_TRUE(model.aeroDyn.tipLoss);
             // The unquoted DEFAULT comes out as the same lower-case text as the deck's quoted
             // form, so users of the value have one spelling to compare with.
             EXPECT_EQ(model.servoDyn.dllDt.value, "default");
         }},
        // Rows after the table are not read.
        {"row-after-table",
         {{"breeze10_aerodyn_blade.dat", "0.38        3\n",
           "0.38        3\n     9.9       0.0        0.0        0.0       -0.5        0.30        3\n"}},
         [](const Model& model) {
             // NumBlNds still says 6, so the added row at span 9.9 must not count. The ASSERT also
             // keeps back() off an empty list.
             ASSERT_EQ(model.aeroDyn.blade.nodes.size(), 6U);
             EXPECT_EQ(model.aeroDyn.blade.nodes.back().span, 9.5);
         }},
        {"absolute-path",
         {{"breeze10_aerodyn.dat", "\"polars/cylinder.dat\"",
           std::string("\"") + DISCON_TEST_DATA_DIR + "/openfast/polars/thin.dat\""}},
         [](const Model& model) {
             // An absolute name is kept as given and not joined to the deck's folder.
             EXPECT_EQ(model.aeroDyn.airfoilFiles[0].value,
                       std::string(DISCON_TEST_DATA_DIR) + "/openfast/polars/thin.dat");
             // The number of rows tells which file was opened: this polar has 40, the cylinder
             // polar that it replaces has 5.
             EXPECT_EQ(model.aeroDyn.airfoils[0].tables[0].alphaDegrees.size(), 40U);
         }},
    };
    for (const GoodEdit& good : cases) {
        SCOPED_TRACE(good.name);
        const EditedDeck deck(good.name, good.edits);
        // The deck is a named object so that its folder exists until readModel has returned.
        good.check(readModel(deck.mainFile()));
    }
}

TEST(OpenFastModelFiles, EachBladeIsReadFromItsOwnFile)
{
    // Points blade 3 alone at another file. That file does not exist yet: it is written below and
    // must be there before readModel runs.
    const EditedDeck deck("blade-files", {{"breeze10_elastodyn.dat", "\"breeze10_elastodyn_blade.dat\"  BldFile(3)",
                                           "\"blades/third.dat\"  BldFile(3)"}});
    const fs::path folder = fs::path(deck.mainFile()).parent_path();
    std::string text = readText(folder / "breeze10_elastodyn_blade.dat");
    // 14 is the length of the text searched for, and the new text is as long. Were it absent, find
    // would return npos and replace would throw std::out_of_range, which fails the test.
    text.replace(text.find("1.03   AdjBlMs"), 14, "1.05   AdjBlMs");
    // Opening an output stream does not create folders, so this has to come first.
    fs::create_directory(folder / "blades");
    std::ofstream(folder / "blades" / "third.dat", std::ios::binary) << text;

    const Model model = readModel(deck.mainFile());
    ASSERT_EQ(model.elastoDyn.blades.size(), 3U);
    // Blade 2 keeps 1.03 while blade 3 has 1.05, so one file's values cannot have been used for
    // both.
    EXPECT_EQ(model.elastoDyn.blades[1].adjustBladeMass.value, 1.03);
    EXPECT_EQ(model.elastoDyn.blades[2].adjustBladeMass.value, 1.05);
    EXPECT_EQ(model.elastoDyn.blades[2].path, (folder / "blades" / "third.dat").string());
}

TEST(OpenFastModelFiles, WindowsLineEndingsReadAsTheSame)
{
    const EditedDeck deck("crlf", {});
    // One file read by key, one with a single table and one with two polar tables; the other files
    // keep their line ends, so the deck is mixed.
    for (const char* file : {"breeze10_servodyn.dat", "breeze10_aerodyn_blade.dat", "polars/thick.dat"}) {
        const fs::path path = fs::path(deck.mainFile()).parent_path() / file;
        std::string text = readText(path);
        // The insertion moves the newline from `at` to at + 1, so the search goes on from at + 2.
        // From at + 1 it would find the same newline again and never end.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
            text.insert(at, 1, '\r');
        }
        std::ofstream(path, std::ios::binary) << text;
    }
    const Model model = readModel(deck.mainFile());
    // Read straight from the stored deck, as the standard for the comparisons below.
    const Model original = readModel(std::string(DISCON_TEST_DATA_DIR) + "/openfast/breeze10.fst");
    EXPECT_EQ(model.servoDyn.dllProcName.value, "DISCON");
    EXPECT_EQ(model.servoDyn.dllDt.value, "default");
    EXPECT_EQ(model.aeroDyn.blade.nodes.size(), original.aeroDyn.blade.nodes.size());
    // The second table can be found only after all rows of the first, so equal columns here show
    // that neither the row count nor the search for the next table was upset.
    EXPECT_EQ(model.aeroDyn.airfoils[1].tables[1].drag, original.aeroDyn.airfoils[1].tables[1].drag);
}

}  // namespace
}  // namespace discon::openfast
