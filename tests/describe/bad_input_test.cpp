// Classes of bad input, each on the small deck: files that are not regular files, counts without bounds, figures
// that would come to something not finite, figures no rotor has.
// Each must stop the describe command with status 2 and one line naming the file, the line and the key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "describe_command.h"
#include "describe_fixture.h"

namespace discon::describe {
namespace {

namespace fs = std::filesystem;

// One textual change to a deck file, named relative to the deck's folder. The pattern takes in the
// key or the neighbouring columns where the value alone would be ambiguous:
// "breeze10_aerodyn_blade.dat" is followed by ADBlFile(2) in one case and ADBlFile(3) in another,
// so the key picks the line. No pattern or replacement holds a line break, so the line numbers in
// the expected messages are those of the unedited files.
struct Edit {
    const char* file;
    const char* from;
    const char* to;
};

// One row of the table: the damage to do and the exact first line of error text it must bring. The
// file and line in the message are where the bad value stands, so for a bad file name they point
// at the line that names it, not at the target: the FIFO is reported at breeze10.fst:40.
struct BadInput {
    const char* name;
    std::vector<Edit> edits;
    const char* message;  // after "discon-describe: DECK/"; "DECK" is the copied deck's folder
};

// Keeps two copies of the small deck in the scratch folder: "deck", which is edited and read by
// the command, and "pristine", from which edits start and to which files return.
class BadInputs : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        // The test works on a copy, so the edits never touch the source tree's test data.
        fs::copy(DISCON_TEST_DATA_DIR "/openfast", folder / "deck", fs::copy_options::recursive);
        pristine = folder / "pristine";
        fs::copy(folder / "deck", pristine, fs::copy_options::recursive);
        // Made after the pristine copy, since a recursive copy reports an error on a FIFO. It lies
        // inside the deck because the case names it by the relative path "fifo". Nothing writes to
        // it, so a command that opened it for reading would hang the test.
        ASSERT_EQ(mkfifo((folder / "deck" / "fifo").c_str(), 0600), 0);
    }

    // Each edit starts from the pristine text and rewrites the whole file. Two edits to the same
    // file in one case would therefore not add up: the later one would overwrite the earlier.
    void apply(const std::vector<Edit>& edits) const
    {
        for (const Edit& edit : edits) {
            const fs::path path = folder / "deck" / edit.file;
            const std::string changed = replaced(fileText(pristine / edit.file), edit.from, edit.to);
            // The temporary stream closes at the end of this statement, so the changed file is
            // complete on disk before the command reads it. Binary mode keeps the line ends as
            // they were.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
        }
    }

    // Puts back just the files that the case's edits name; a case that changed the deck in another
    // way would leak into the next ones.
    void restore(const std::vector<Edit>& edits) const
    {
        for (const Edit& edit : edits) {
            fs::copy_file(pristine / edit.file, folder / "deck" / edit.file, fs::copy_options::overwrite_existing);
        }
    }

    fs::path pristine;
};

// Runs the whole table in one test on one deck folder, so each case relies on the one before
// having been restored.
TEST_F(BadInputs, EachClassStopsWithTheFileLineAndKey)
{
    const BadInput cases[] = {
        // Files that are not regular files: refused before they are opened (a FIFO would block there).
        {"device",
         {{"breeze10.fst", "\"breeze10_servodyn.dat\"", "\"/dev/zero\""}},
         "breeze10.fst:40: ServoFile: not a regular file (a device, FIFO or socket): \"/dev/zero\""},
        {"fifo",
         {{"breeze10.fst", "\"breeze10_servodyn.dat\"", "\"fifo\""}},
         "breeze10.fst:40: ServoFile: not a regular file (a device, FIFO or socket): \"DECK/fifo\""},
        {"proc-memory",
         {{"breeze10.fst", "\"breeze10_servodyn.dat\"", "\"/proc/self/mem\""}},
         "breeze10.fst:40: ServoFile: cannot read \"/proc/self/mem\""},
        {"later-blade-a-folder",
         {{"breeze10_aerodyn.dat", "\"breeze10_aerodyn_blade.dat\"  ADBlFile(2)", "\"polars\"  ADBlFile(2)"}},
         "breeze10_aerodyn.dat:68: ADBlFile(2): a folder, not a file: \"DECK/polars\""},
        {"later-blade-no-name",
         {{"breeze10_aerodyn.dat", "\"breeze10_aerodyn_blade.dat\"  ADBlFile(3)", "\"\"  ADBlFile(3)"}},
         "breeze10_aerodyn.dat:69: ADBlFile(3): an empty file name, or a folder's: \"DECK/\""},

        // Counts, bounded.
        {"structural-nodes",
         {{"breeze10_elastodyn.dat", "          8   BldNodes", " 2147483647   BldNodes"}},
         "breeze10_elastodyn.dat:88: BldNodes: must lie in [1, 1000] (a count), not 2147483647"},
        {"aerodynamic-nodes",
         {{"breeze10_aerodyn_blade.dat", "          6   NumBlNds", " 2147483647   NumBlNds"}},
         "breeze10_aerodyn_blade.dat:4: NumBlNds: must lie in [3, 1000] (a count), not 2147483647"},
        {"two-nodes",
         {{"breeze10_aerodyn_blade.dat", "          6   NumBlNds", "          2   NumBlNds"}},
         "breeze10_aerodyn_blade.dat:4: NumBlNds: must lie in [3, 1000] (a count), not 2"},
        {"polar-rows",
         {{"polars/cylinder.dat", "          5   NumAlf", " 2147483647   NumAlf"}},
         "polars/cylinder.dat:12: NumAlf: must lie in [1, 10000] (a count), not 2147483647"},

        // Figures that would make the description's figures overflow.
        {"blade-mass-factor",
         {{"breeze10_elastodyn_blade.dat", "       1.03   AdjBlMs", "      1e305   AdjBlMs"}},
         "breeze10_elastodyn_blade.dat:11: AdjBlMs: must lie in [0.1, 10], not 1e+305"},
        {"aerodyn-density-huge",
         {{"breeze10_aerodyn.dat", "\"default\"     AirDens", "      1e300   AirDens"}},
         "breeze10_aerodyn.dat:16: AirDens: must lie in [0.01, 1100] kg/m^3, not 1e+300"},

        // Figures no rotor has.
        {"negative-chord",
         {{"breeze10_aerodyn_blade.dat", "       -0.5        0.38", "       -0.5       -0.38"}},
         "breeze10_aerodyn_blade.dat:12: BlChord: row 6: must lie in (0, 100] m, not -0.38"},
        {"zero-chord",
         {{"breeze10_aerodyn_blade.dat", "        3.0        0.63", "        3.0        0.00"}},
         "breeze10_aerodyn_blade.dat:10: BlChord: row 4: must lie in (0, 100] m, not 0"},
        {"chord-huge",
         {{"breeze10_aerodyn_blade.dat", "        3.0        0.63", "        3.0        3e10"}},
         "breeze10_aerodyn_blade.dat:10: BlChord: row 4: must lie in (0, 100] m, not 30000000000"},
        {"span-beyond-tip",
         {{"breeze10_aerodyn_blade.dat", "     9.5       0.0", "     9.9       0.0"}},
         "breeze10_aerodyn_blade.dat:12: BlSpn: the last node, 9.9 m, lies beyond the tip: TipRad - HubRad is 9.5 m"},
        {"cone-folded",
         {{"breeze10_elastodyn.dat", "         -2   PreCone(1)", "       89.9   PreCone(1)"}},
         "breeze10_elastodyn.dat:47: PreCone(1): must lie in [-45, 45] deg, not 89.9"},
        {"gearbox-ratio",
         {{"breeze10_elastodyn.dat", "         25   GBRatio", "      1e-12   GBRatio"}},
         "breeze10_elastodyn.dat:114: GBRatio: must lie in [0.1, 1000], not 1e-12"},
        {"generator-efficiency",
         {{"breeze10_servodyn.dat", "       95.5   GenEff", "       1e-9   GenEff"}},
         "breeze10_servodyn.dat:21: GenEff: must lie in [10, 100] %, not 1e-09"},
        {"gearbox-efficiency",
         {{"breeze10_elastodyn.dat", "         96   GBoxEff", "     1e-320   GBoxEff"}},
         "breeze10_elastodyn.dat:113: GBoxEff: must lie in [10, 100] %, not 1e-320"},
        {"air-density-tiny",
         {{"breeze10.fst", "        1.2   AirDens", "      1e-30   AirDens"}},
         "breeze10.fst:25: AirDens: must lie in [0.01, 1100] kg/m^3, not 1e-30"},
        {"generator-inertia",
         {{"breeze10_elastodyn.dat", "        1.8   GenIner", "       1e30   GenIner"}},
         "breeze10_elastodyn.dat:76: GenIner: must lie in [0, 10000000000] kg m^2, not 1e+30"},
        {"polar-drag",
         {{"polars/cylinder.dat", "    -90.00    0.0000    0.6000", "    -90.00    0.0000    1e300 "}},
         "polars/cylinder.dat:16: Cd: row 2: must lie in [-0.1, 10], not 1e+300"},
    };
    for (const BadInput& bad : cases) {
        // Adds the case's name to a failure report, as all the cases share the same expectations.
        SCOPED_TRACE(bad.name);
        apply(bad.edits);
        // The same output path serves all the cases and is never cleared between them, so a file
        // wrongly written by one case would fail the later ones too.
        const fs::path output = folder / "out" / "breeze10.yaml";
        std::ostringstream out;
        std::ostringstream err;
        const int status = runDescribeCommand(
            {(folder / "deck" / "breeze10.fst").string(), "-o", output.string(), "--tsr", "4:8:4", "--pitch", "0:4:4"},
            out, err);
        // The checks are EXPECT, not ASSERT: a fatal failure would leave the test before the
        // restore below and drop the remaining cases.
        EXPECT_EQ(status, 2);
        std::string message = err.str();
        const std::string deck = (folder / "deck").string();
        // The scratch path differs between machines, so each occurrence is shortened. There can be
        // two: the FIFO case has the deck's path before "breeze10.fst:40" and again in the quoted
        // target. The search can restart from the beginning because the replacement does not
        // contain the path.
        for (std::size_t at = message.find(deck); at != std::string::npos; at = message.find(deck)) {
            message.replace(at, deck.size(), "DECK");
        }
        // Compares the first line in full, so a changed limit, unit or number format in a message
        // fails here. With no line break in the text, find gives npos and substr takes all of it.
        EXPECT_EQ(message.substr(0, message.find('\n')), std::string("discon-describe: DECK/") + bad.message);
        // A refused deck must leave no description behind, not even a partial one.
        EXPECT_FALSE(fs::exists(output));
        restore(bad.edits);
    }
}

}  // namespace
}  // namespace discon::describe
