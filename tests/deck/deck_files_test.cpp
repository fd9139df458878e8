// The walk of a deck's files: which names are followed, which must exist, and what is copied, on variants of the
// repository's small deck.

#include <algorithm>

#include "deck_files.h"
#include "deck_fixture.h"
#include "description_error.h"

namespace discon::deck {
namespace {

// Runs walkDeck on a scratch copy of the small deck and checks the files it lists or the text of
// the error it throws. SetUp makes a fresh copy for each test, so an edit reaches neither the
// repository's deck nor another test. A test edits the copy and then calls walked() or
// walkError(); both walk again from the disk, so edits and checks can alternate within one test.
class DeckWalkTest : public DeckTest {
protected:
    void SetUp() override
    {
        // Must come first: copyDeck writes under dir_, which the base class prepares.
        DeckTest::SetUp();
        model_ = copyDeck(kSmallDeck);
    }

    std::string relative(const std::string& path) const
    {
        // Works on the names alone, without asking the disk, and gives forward slashes, so the
        // expected names can be plain literals.
        return fs::path(path).lexically_relative(model_).generic_string();
    }

    // A DescriptionError is not caught here, so a walk that fails also fails the test that called
    // this.
    std::vector<std::string> walked() const
    {
        std::vector<std::string> names;
        for (const DeckFile& file : walkDeck((model_ / "breeze10.fst").string()).files) {
            names.push_back(relative(file.path));
        }
        return names;
    }

    // An empty result means that the walk went through, which is how a test asserts success. Other
    // exception types pass through and fail the test.
    std::string walkError() const
    {
        try {
            walkDeck((model_ / "breeze10.fst").string());
        } catch (const turbine::DescriptionError& error) {
            return error.what();
        }
        return "";
    }

    fs::path model_;
};

bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(DeckWalkTest, TheSmallDeckIsEveryFileItNamesEachOnce)
{
    const std::vector<std::string> expected = {
        "breeze10.fst",
        "breeze10_elastodyn.dat",
        "breeze10_inflowwind.dat",
        "breeze10_aerodyn.dat",
        "breeze10_servodyn.dat",
        "breeze10_elastodyn_blade.dat",
        "breeze10_elastodyn_tower.dat",
        "polars/cylinder.dat",
        "polars/thick.dat",
        "polars/thin.dat",
        "breeze10_aerodyn_blade.dat",
        "polars/thin_coords.txt",
    };
    std::vector<std::string> names = walked();
    std::vector<std::string> sorted = expected;
    // The order of the walk is not part of the check. Sorted vectors, unlike sets, keep
    // duplicates, so a file listed twice still fails.
    std::sort(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
}

TEST_F(DeckWalkTest, ANameOpenFastReadsMustExistAndOneItDoesNotReadIsCopiedOnlyWhereItExists)
{
    const fs::path fst = model_ / "breeze10.fst";
    const std::string main = fst.string();
    // A module that is off names a file that is not there: left as written.
    edit(fst, "\"unused\"      HydroFile", "\"hydro/none.dat\" HydroFile");
    // CompHydro is still 0 at this point, so a missing HydroFile is no error.
    EXPECT_EQ(walkError(), "");
    // One that is there is copied, though OpenFAST does not read it.
    fs::create_directories(model_ / "hydro");
    std::ofstream(model_ / "hydro" / "none.dat") << "HydroDyn\ntitle\n0 PotMod\n";
    EXPECT_TRUE(has(walked(), "hydro/none.dat"));
    // A module that is on must have its file.
    edit(fst, "          0   CompSub", "          1   CompSub");
    EXPECT_EQ(walkError(), main + ":43: SubFile: names no file (\"unused\"), but OpenFAST reads the SubDyn file with "
                                  "this deck's switches");
    edit(fst, "\"unused\"      SubFile", "\"sub.dat\" SubFile");
    // Now there is a name but no file, which is a different message; it gives the path as resolved
    // against the main file's folder.
    EXPECT_EQ(walkError(), main + ":43: SubFile: cannot open \"" + (model_ / "sub.dat").string() + "\"");
    std::ofstream(model_ / "sub.dat") << "SubDyn\n";
    EXPECT_TRUE(has(walked(), "sub.dat"));
}

TEST_F(DeckWalkTest, ListsOfNamesAndRootNamesAreFollowed)
{
    const fs::path servo = model_ / "breeze10_servodyn.dat";
    // Two blade dampers: both names on the BStCfiles line.
    edit(servo, "          0   NumBStC", "          2   NumBStC");
    edit(servo, "\"unused\"      BStCfiles", "\"stc/a.dat\", \"stc/b.dat\" BStCfiles");
    fs::create_directories(model_ / "stc");
    // "forces.txt" is expected below as stc/forces.txt: a name is resolved against the folder of
    // the file that holds it, not against the main file's.
    std::ofstream(model_ / "stc" / "a.dat") << "StC\ntitle\n\"forces.txt\" PrescribedForcesFile\n";
    std::ofstream(model_ / "stc" / "b.dat") << "StC\ntitle\n\"unused\" PrescribedForcesFile\n";
    std::ofstream(model_ / "stc" / "forces.txt") << "0 0 0 0 0 0 0\n";
    // HydroDyn's PotFile: the WAMIT files beside the root.
    edit(model_ / "breeze10.fst", "          0   CompHydro", "          1   CompHydro");
    edit(model_ / "breeze10.fst", "\"unused\"      HydroFile", "\"hydro.dat\" HydroFile");
    // "wamit/semi" is no file itself but the common start of semi.1, semi.3 and semi.hst.
    std::ofstream(model_ / "hydro.dat") << "HydroDyn\ntitle\n1 PotMod\n\"wamit/semi\" PotFile\n";
    fs::create_directories(model_ / "wamit");
    for (const char* name : {"semi.1", "semi.3", "semi.hst", "other.1"}) {
        std::ofstream(model_ / "wamit" / name) << name << "\n";
    }
    const std::vector<std::string> names = walked();
    for (const char* name :
         {"stc/a.dat", "stc/b.dat", "stc/forces.txt", "hydro.dat", "wamit/semi.1", "wamit/semi.3", "wamit/semi.hst"}) {
        EXPECT_TRUE(has(names, name)) << name;
    }
    // other.1 lies in the same folder, so this fails if the walk takes the whole folder instead of
    // the names that belong to the root.
    EXPECT_FALSE(has(names, "wamit/other.1"));
}

TEST_F(DeckWalkTest, BinaryWindIsReferredToWhereItIsAndAnEditedFileMustBeNamedRelatively)
{
    fs::create_directories(model_ / "wind");
    std::ofstream(model_ / "wind" / "turb.bts") << "binary";
    edit(model_ / "breeze10_inflowwind.dat", "\"unused\"      FileName_BTS", "\"wind/turb.bts\" FileName_BTS");
    const DeckWalk walk = walkDeck((model_ / "breeze10.fst").string());
    ASSERT_EQ(walk.outside.size(), 1U);
    // The relative name comes back as an absolute path under outside, marked as rewritten, and is
    // absent from the files to copy.
    EXPECT_EQ(walk.outside[0].path, (model_ / "wind" / "turb.bts").string());
    EXPECT_TRUE(walk.outside[0].rewritten);
    EXPECT_FALSE(has(walked(), "wind/turb.bts"));

    const std::string elastoDyn = (model_ / "breeze10_elastodyn.dat").string();
    // The file exists, so it is the form of the name that is refused. Kept as written, an absolute
    // name in the copied main file would still lead to the user's own ElastoDyn file and not to
    // the changed copy.
    edit(model_ / "breeze10.fst", "\"breeze10_elastodyn.dat\"", "\"" + elastoDyn + "\"");
    EXPECT_EQ(walkError(), (model_ / "breeze10.fst").string() + ":34: EDFile: \"" + elastoDyn +
                               "\" is an absolute name, and discon-openfast changes the ElastoDyn file in its copy: "
                               "name it relative to " +
                               (model_ / "breeze10.fst").string());
}

}  // namespace
}  // namespace discon::deck
