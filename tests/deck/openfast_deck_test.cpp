// discon-openfast's deck: the ServoDyn lines, the time step, the initial conditions, the wind, the layout, and
// that nothing is written on bad input.

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <sstream>

#include "deck_command.h"
#include "deck_files.h"
#include "deck_fixture.h"
#include "design_report.h"
#include "number_text.h"
#include "openfast_model.h"
#include "servo_checks.h"
#include "steady_state.h"
#include "uniform_wind.h"
#include "value_key_file.h"

namespace discon::deck {
namespace {

// Writes decks with writeOpenFastDeck, or through runDeckCommand, into a scratch folder and reads
// the result back. Single values are looked up by key in a written file, whole decks go through
// openfast::readModel, and folders are compared byte by byte to show that the user's files stay as
// they were. The parameterised tests skip a deck whose shared folder is absent. Refused runs are
// checked for their status, their message and for leaving the disk unchanged.
std::string valueOf(const std::string& path, const std::string& key)
{
    const openfast::ValueKeyFile file = openfast::readValueKeyFile(path, openfast::kModuleTitleLines, {});
    return file.lines[requireValueKey(file, key)].words.front().text;
}

// Finds the line as valueOf does but gives the parsed number, for checks where the spelling of the
// value does not matter.
double numberOf(const std::string& path, const std::string& key)
{
    const openfast::ValueKeyFile file = openfast::readValueKeyFile(path, openfast::kModuleTitleLines, {});
    return openfast::numberAt(file, requireValueKey(file, key)).value;
}

// The ratio must be whole to within a relative 1e-9, because a step such as 0.0125 / 3 has no
// exact double. With a controller step of 0.0125 s, a dt of 0.01 gives 1.25 and fails, and so does
// 0.025, which gives 0.5.
bool dividesControllerStep(double dt)
{
    const double ratio = kControllerStep / dt;
    return std::abs(ratio - std::round(ratio)) <= 1e-9 * ratio;
}

// The decks that the OpenFAST reader reads whole: the repository's own, the shared reference turbine's and the shared
// BeamDyn rotor's.
struct ReadableDeck {
    // Ends up in the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string folder;
    const char* mainFile;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadableDeck. Without it a failure would print the struct as raw bytes.
void PrintTo(const ReadableDeck& deck, std::ostream* out) { *out << deck.name; }

// DeckTest already brings in googletest's Test class, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class ReadableDecks : public DeckTest, public ::testing::WithParamInterface<ReadableDeck> {};

TEST_P(ReadableDecks, TheCopyFliesTheControllerAndDescribeWarnsOfNothing)
{
    const ReadableDeck& deck = GetParam();
    // The macro's GTEST_SKIP returns from the function it stands in, so it belongs in the test
    // body and before the first read of the folder.
    DECK_OR_SKIP(deck.folder);
    const fs::path model = fs::path(deck.folder) / deck.mainFile;
    // Taken before the run. It serves twice: to show that the source folder is untouched, and as
    // the original text for the line comparison at the end.
    const auto before = folderContents(deck.folder);
    const WrittenDeck written = writeOpenFastDeck(options(model));
    EXPECT_EQ(folderContents(deck.folder), before) << "the user's files changed";

    const openfast::Model copy = openfast::readModel(written.mainFile);
    const openfast::ServoDyn& servo = copy.servoDyn;
    EXPECT_EQ(servo.pitchControlMode.value, 5.0);
    EXPECT_EQ(servo.torqueControlMode.value, 5.0);
    EXPECT_EQ(servo.dllFileName.value, fs::path(DISCON_MODULE_PATH).lexically_normal().string());
    // The library is not copied with the deck, so its name must hold from whatever folder openfast
    // is started in.
    EXPECT_TRUE(fs::path(servo.dllFileName.value).is_absolute());
    EXPECT_EQ(servo.dllInFile.value, "vorn5mw-tuned.in");
    // DLL_InFile is a bare name, looked up here beside the ServoDyn file. The copy there must
    // equal the tuned file byte for byte.
    EXPECT_EQ(sim::readFile(fs::path(servo.path).parent_path() / servo.dllInFile.value), sim::readFile(tuned_));
    EXPECT_EQ(servo.dllProcName.value, "DISCON");
    EXPECT_EQ(servo.dllDt.value, "0.0125");
    EXPECT_EQ(servo.pitchControlType.value, 0.0);
    EXPECT_TRUE(describe::servoDynWarnings(copy).empty());
    EXPECT_TRUE(dividesControllerStep(copy.main.dt.value)) << copy.main.dt.value;
    EXPECT_EQ(written.command, "openfast " + written.mainFile);

    // Every other line as it was: the lines that differ are the change log's.
    for (const std::string& path : written.written) {
        const std::string relative = fs::path(path).lexically_relative(dir_ / "out").string();
        // A written file with no counterpart in the source folder, such as the parameter file, has
        // no original lines to compare.
        if (before.count(relative) == 0) {
            continue;
        }
        std::istringstream original(before.at(relative));
        std::istringstream copied(sim::readFile(path));
        std::string a;
        std::string b;
        // Lines count from 1 to match DeckChange::line. getline drops the newline but keeps a
        // carriage return, so a changed line ending shows up as a difference too.
        for (int line = 1; std::getline(original, a) && std::getline(copied, b); ++line) {
            if (a == b) {
                continue;
            }
            bool logged = false;
            for (const DeckChange& change : written.changes) {
                logged = logged || (change.file == path && change.line == line);
            }
            EXPECT_TRUE(logged) << path << ":" << line << " changed but not logged: " << b;
        }
    }
}

TEST_P(ReadableDecks, TheCopyIsComplete)
{
    const ReadableDeck& deck = GetParam();
    DECK_OR_SKIP(deck.folder);
    const WrittenDeck written = writeOpenFastDeck(options(fs::path(deck.folder) / deck.mainFile));
    const fs::path out = fs::path(dir_ / "out").lexically_normal();
    // Compares normalised names, so a path that climbs out again through ".." is not taken for one
    // inside. From out, a file in out/polars becomes "polars/thick.dat", while one in model
    // becomes "../model/..." and is refused. An empty result means the two paths have no relation.
    auto inCopy = [&](const std::string& path) {
        const std::string relative = fs::path(path).lexically_normal().lexically_relative(out).string();
        return !relative.empty() && relative.compare(0, 2, "..") != 0 && fs::is_regular_file(path);
    };
    // The OpenFAST reader, through the files it follows; then every name the walk finds.
    const openfast::Model copy = openfast::readModel(written.mainFile);
    for (const std::string& path : {copy.main.elastoDynFile.value, copy.main.inflowFile.value, copy.main.aeroFile.value,
                                    copy.main.servoFile.value}) {
        EXPECT_TRUE(inCopy(path)) << path;
    }
    for (const openfast::SourcedText& name : copy.elastoDyn.bladeFiles) {
        EXPECT_TRUE(inCopy(name.value)) << name.value;
    }
    for (const openfast::BeamDyn& blade : copy.beamDyn) {
        EXPECT_TRUE(inCopy(blade.path)) << blade.path;
        EXPECT_TRUE(inCopy(blade.bladeFile.value)) << blade.bladeFile.value;
    }
    // A deck with CompElast 2 has one BeamDyn entry for each of its three blades; with another
    // value the reader must return none.
    EXPECT_EQ(copy.beamDyn.size(), copy.main.compElast.value == 2 ? 3U : 0U);
    for (const auto* names : {&copy.aeroDyn.airfoilFiles, &copy.aeroDyn.bladeFiles}) {
        for (const openfast::SourcedText& name : *names) {
            EXPECT_TRUE(inCopy(name.value)) << name.value;
        }
    }
    const DeckWalk walk = walkDeck(written.mainFile);
    for (const DeckFile& file : walk.files) {
        EXPECT_TRUE(inCopy(file.path)) << file.path << " (" << fileKindName(file.kind) << ")";
    }
    // The walk lists the main file as well, but not the controller's parameter file, which
    // accounts for the one extra. A file written without being named, or named without being
    // written, breaks the equality.
    EXPECT_EQ(walk.files.size() + 1, written.written.size()) << "the deck's files and the parameter file";
}

TEST_P(ReadableDecks, ASecondRunIntoTheSameFolderIsRefusedAndChangesNothing)
{
    const ReadableDeck& deck = GetParam();
    DECK_OR_SKIP(deck.folder);
    const DeckOptions o = options(fs::path(deck.folder) / deck.mainFile);
    writeOpenFastDeck(o);
    // Taken between the two runs, so the comparison at the end shows that the refusal neither
    // overwrote, added nor removed a file.
    const auto first = folderContents(o.output);
    try {
        writeOpenFastDeck(o);
        FAIL() << "a second run was not refused";
    } catch (const DeckError& error) {
        EXPECT_EQ(error.status(), 2);
        EXPECT_NE(std::string(error.what()).find("exists and is not an empty folder"), std::string::npos);
    }
    EXPECT_EQ(folderContents(o.output), first);
}

INSTANTIATE_TEST_SUITE_P(Decks, ReadableDecks,
                         ::testing::Values(ReadableDeck{"breeze10", kSmallDeck, "breeze10.fst"},
                                           ReadableDeck{"vorn5mw", kSharedDecks + "/vorn5mw", "vorn5mw.fst"},
                                           ReadableDeck{"bar10", kSharedDecks + "/bar10", "BAR_10.fst"}),
                         [](const ::testing::TestParamInfo<ReadableDeck>& deck) {
                             // Replaces googletest's running index, so a case can be picked by
                             // name, as in Decks/ReadableDecks.TheCopyIsComplete/bar10.
                             return std::string(deck.param.name);
                         });

TEST_F(DeckTest, TheTimeStepBecomesTheLargestDivisorOfTheControllersStepNotAboveTheDecks)
{
    struct Case {
        const char* dt;
        double written;
    };
    // The expected step is 0.0125 divided by the smallest whole number that does not leave it
    // above the deck's. For 0.01 the ratio is 1.25, rounded up to 2, which gives 0.00625. For
    // 0.0002 it is 62.5, hence 63. For 0.025 it is 0.5, hence 1, so a step above the controller's
    // comes down to 0.0125.
    const Case cases[] = {
        {"0.0125", 0.0125},    {"0.00625", 0.00625}, {"0.00125", 0.00125},    {"0.01", 0.00625},
        {"0.005", 0.0125 / 3}, {"0.025", 0.0125},    {"0.0002", 0.0125 / 63}, {"0.003", 0.0025},
    };
    for (const Case& c : cases) {
        // Each case needs its own model and output folder, since an output folder that already
        // holds files is refused.
        const fs::path model = copyDeck(kSmallDeck, std::string("model-") + c.dt);
        edit(model / "breeze10.fst", "     0.0125   DT", std::string(c.dt) + "   DT");
        const WrittenDeck written = writeOpenFastDeck(options(model / "breeze10.fst", std::string("out-") + c.dt));
        const double dt = numberOf(written.mainFile, "DT");
        // Exact on purpose: the text in the file must read back as the very double 0.0125 / 63, so
        // writing the step with too few digits fails.
        EXPECT_EQ(dt, c.written) << c.dt;
        EXPECT_TRUE(dividesControllerStep(dt)) << c.dt;
        // Compares spellings, not numbers, so a case's dt must be written as formatNumber prints
        // it. "0.01250" would count as changed although the step stays the same.
        const bool changed = std::string(c.dt) != turbine::formatNumber(c.written);
        bool noted = false;
        for (const std::string& note : written.notes) {
            noted = noted || note.find("DT " + std::string(c.dt) + " s does not divide") != std::string::npos;
        }
        EXPECT_EQ(noted, changed) << c.dt;
    }
}

TEST_F(DeckTest, TheInitialConditionsAreTheTunersOperatingPointAtTheStartingWind)
{
    const turbine::SteadyControl control = tune::steadyControlOf(tuning_.parameters);
    // The wind rises from 7.5 to 14 m/s; the start must come from the first sample, at time 0.
    std::ofstream(dir_ / "ramp.txt") << "# time [s] wind [m/s]\n0 7.5\n30 14\n";
    struct Case {
        const char* name;
        std::optional<double> speed;
        std::optional<std::string> file;
        double start;
    };
    // The first three cases set either a speed or a file. The last sets neither, so the 8 m/s must
    // come from the deck's own InflowWind file.
    const Case cases[] = {
        {"below rated", 6.0, std::nullopt, 6.0},
        {"above rated", 16.0, std::nullopt, 16.0},
        {"a wind file", std::nullopt, (dir_ / "ramp.txt").string(), 7.5},
        {"the deck's wind", std::nullopt, std::nullopt, 8.0},
    };
    for (const Case& c : cases) {
        DeckOptions o = options(fs::path(kSmallDeck) / "breeze10.fst", std::string("out-") + c.name);
        o.windSpeed = c.speed;
        o.windFile = c.file;
        const WrittenDeck written = writeOpenFastDeck(o);
        const turbine::SteadyPoint expected = turbine::steadyPoint(turbine_, control, c.start);
        // An assertion and not an expectation, because the optional is dereferenced in the lines
        // that follow.
        ASSERT_TRUE(written.operatingPoint) << c.name;
        EXPECT_EQ(written.operatingPoint->windSpeed, c.start) << c.name;
        EXPECT_EQ(written.operatingPoint->turbineOrigin, "named by the parameter file's header") << c.name;
        const std::string elastoDyn = (dir_ / (std::string("out-") + c.name) / "breeze10_elastodyn.dat").string();
        // The steady point is in rad/s and radians, while the deck takes rpm and degrees: 1 rad/s
        // is about 9.549 rpm. The tolerance of 5e-6 leaves room for rounding at the fifth decimal.
        EXPECT_NEAR(numberOf(elastoDyn, "RotSpeed"), expected.rotorSpeed * 30.0 / std::numbers::pi, 5e-6) << c.name;
        for (const char* key : {"BlPitch(1)", "BlPitch(2)", "BlPitch(3)"}) {
            EXPECT_NEAR(numberOf(elastoDyn, key), expected.pitch * 180.0 / std::numbers::pi, 5e-6) << c.name;
        }
    }
    // Above rated the blades are pitched; below, at the minimum pitch.
    EXPECT_GT(turbine::steadyPoint(turbine_, control, 16.0).pitch, 0.1);
    // With the bound above, this proves that the cases lie on both sides of rated wind. If the
    // pitch were the same at 6 and 16 m/s, the loop would say nothing about how pitch follows the
    // wind.
    EXPECT_EQ(turbine::steadyPoint(turbine_, control, 6.0).pitch, tuning_.parameters.theta_min);
}

TEST_F(DeckTest, TheHeadersDescriptionIsFoundBesideTheParameterFileWhereItIsNotInTheCurrentFolder)
{
    // discon-tune ran in the folder of the description: its header names "vorn5mw.yaml", relative.
    const fs::path tuned = dir_ / "tuned";
    fs::create_directories(tuned);
    // The description goes along with its cp table, so that it can be loaded from this folder.
    for (const char* name : {"vorn5mw.yaml", "vorn5mw-cp.txt"}) {
        fs::copy_file(fs::path(DISCON_EXAMPLES_DIR) / name, tuned / name);
    }
    std::string text = sim::readFile(tuned_);
    const std::string header = "tuned by discon-tune from " + kReferenceTurbine;
    // Stops here if the header is worded differently; otherwise replace would be given npos as its
    // position and throw.
    ASSERT_NE(text.find(header), std::string::npos) << text.substr(0, 200);
    text.replace(text.find(header), header.size(), "tuned by discon-tune from vorn5mw.yaml");
    std::ofstream(tuned / "vorn5mw-tuned.in", std::ios::binary) << text;

    DeckOptions o = options(fs::path(kSmallDeck) / "breeze10.fst");
    o.parameters = (tuned / "vorn5mw-tuned.in").string();
    const WrittenDeck written = writeOpenFastDeck(o);
    ASSERT_TRUE(written.operatingPoint);
    // The bare name has to resolve to the folder of the parameter file, not to the examples folder
    // that the original header named.
    EXPECT_EQ(written.operatingPoint->turbinePath, (tuned / "vorn5mw.yaml").string());

    // --turbine goes before the header.
    DeckOptions given = options(fs::path(kSmallDeck) / "breeze10.fst", "given");
    given.turbine = kReferenceTurbine;
    // This run uses tuned_, whose header leads to the same description, so turbineOrigin is what
    // tells the two sources apart. It writes to its own folder because "out" is already filled.
    EXPECT_EQ(writeOpenFastDeck(given).operatingPoint->turbineOrigin, "--turbine");
}

TEST_F(DeckTest, ASteadyWindKeepsTheDecksShearAndAWindFileBecomesInflowWindsUniformFile)
{
    const fs::path model = copyDeck(kSmallDeck);
    // The deck's shear is 0. A different value is needed to tell a shear that was kept from one
    // that was reset.
    edit(model / "breeze10_inflowwind.dat", "          0   PLExp", "       0.14   PLExp");
    DeckOptions steady = options(model / "breeze10.fst", "steady");
    steady.windSpeed = 11.5;
    writeOpenFastDeck(steady);
    const std::string inflow = (dir_ / "steady" / "breeze10_inflowwind.dat").string();
    EXPECT_EQ(valueOf(inflow, "WindType"), "1");
    EXPECT_EQ(valueOf(inflow, "HWindSpeed"), "11.5");
    EXPECT_EQ(valueOf(inflow, "PLExp"), "0.14");

    std::ofstream(dir_ / "gust.txt") << "0 9\n10 9\n12 15\n14 9\n";
    DeckOptions ours = options(model / "breeze10.fst", "ours");
    ours.windFile = (dir_ / "gust.txt").string();
    const WrittenDeck written = writeOpenFastDeck(ours);
    const std::string oursInflow = (dir_ / "ours" / "breeze10_inflowwind.dat").string();
    EXPECT_EQ(valueOf(oursInflow, "WindType"), "2");
    // The converted file takes the wind file's stem with the ending .uni. The name is bare because
    // the file lies beside the InflowWind file.
    EXPECT_EQ(valueOf(oursInflow, "Filename_Uni"), "gust.uni");
    const openfast::UniformWind wind = openfast::parseUniformWind(sim::readFile(dir_ / "ours" / "gust.uni"),
                                                                  "gust.uni");
    ASSERT_EQ(wind.samples.size(), 4U);
    EXPECT_EQ(wind.samples[2].values[openfast::UniformWindColumn::kTime], 12.0);
    EXPECT_EQ(wind.samples[2].values[openfast::UniformWindColumn::kHorizontalSpeed], 15.0);
    // gust.txt has just time and speed, so the shear in the converted samples must come from the
    // deck's PLExp. Sample 2 is the line "12 15".
    EXPECT_EQ(wind.samples[2].values[openfast::UniformWindColumn::kPowerLawShear], 0.14);
    // The start is the first sample's 9 m/s, not the peak of 15.
    EXPECT_EQ(written.operatingPoint->windSpeed, 9.0);

    // InflowWind's own format goes in as it is.
    const std::string own = "! uniform wind\n 0 8 0 0 0 0 0 0\n 20 10 0 0 0 0.1 0 1\n";
    // The file has a shear of 0.1 in its second row, while the deck has 0.14. Comparing bytes
    // shows that the deck's value is not written into a file already in this format.
    std::ofstream(dir_ / "own.wnd") << own;
    DeckOptions theirs = options(model / "breeze10.fst", "theirs");
    theirs.windFile = (dir_ / "own.wnd").string();
    writeOpenFastDeck(theirs);
    EXPECT_EQ(sim::readFile(dir_ / "theirs" / "own.wnd"), own);
    EXPECT_EQ(valueOf((dir_ / "theirs" / "breeze10_inflowwind.dat").string(), "Filename_Uni"), "own.wnd");
}

TEST_F(DeckTest, NamesOutsideTheModelsFolderKeepTheirLayoutUnderTheOutput)
{
    // The airfoils one folder up, as shared airfoil libraries are named: "../polars/thick.dat".
    const fs::path model = copyDeck(kSmallDeck, "tree/model");
    // Moves the airfoils beside the model's folder, so that tree is now the lowest folder holding
    // every file of the deck.
    fs::rename(model / "polars", dir_ / "tree" / "polars");
    const fs::path aero = model / "breeze10_aerodyn.dat";
    for (const char* name : {"cylinder", "thick", "thin"}) {
        edit(aero, std::string("\"polars/") + name, std::string("\"../polars/") + name);
    }
    const auto before = folderContents(dir_ / "tree");
    const WrittenDeck written = writeOpenFastDeck(options(model / "breeze10.fst"));
    // The main file lands in out/model and not in out itself. That leaves room for out/polars, so
    // "../polars/thick.dat" still holds in the copy.
    EXPECT_EQ(written.mainFile, (dir_ / "out" / "model" / "breeze10.fst").string());
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "polars" / "thick.dat"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "polars" / "thin_coords.txt"));
    // Since the layout is kept, no airfoil name needs rewriting and the AeroDyn file stays the
    // same byte for byte.
    EXPECT_EQ(sim::readFile(dir_ / "out" / "model" / "breeze10_aerodyn.dat"), sim::readFile(aero));
    const openfast::Model copy = openfast::readModel(written.mainFile);
    EXPECT_EQ(fs::path(copy.aeroDyn.airfoilFiles[1].value).lexically_normal(), dir_ / "out" / "polars" / "thick.dat");
    EXPECT_EQ(folderContents(dir_ / "tree"), before);
}

TEST_F(DeckTest, ABinaryWindFileIsReferredToByAbsolutePathAndGivesTheStartingSpeed)
{
    const fs::path model = copyDeck(kSmallDeck);
    fs::create_directories(model / "wind");
    // A TurbSim header: format 7, grid 2 x 2, no tower, 4 steps, dz dy dt, u_hub 12.5 m/s.
    std::string header(40, '\0');
    const float values[] = {1.0F, 1.0F, 0.05F, 12.5F};
    header[0] = 7;
    for (int i = 0; i < 4; ++i) {
        // The floats go to offsets 18, 22, 26 and 30, so the hub speed of 12.5 is the last one.
        // Offset 18 is not aligned for a float, hence memcpy instead of a cast pointer. Apart from
        // these and header[0], the bytes stay zero.
        std::memcpy(&header[static_cast<std::size_t>(18 + 4 * i)], &values[i], 4);
    }
    std::ofstream(model / "wind" / "turb.bts", std::ios::binary) << header;
    const fs::path inflow = model / "breeze10_inflowwind.dat";
    edit(inflow, "          1   WindType", "          3   WindType");
    edit(inflow, "\"unused\"      FileName_BTS", "\"wind/turb.bts\" FileName_BTS");
    const WrittenDeck written = writeOpenFastDeck(options(model / "breeze10.fst"));
    // The wind file stays where it is: no folder for it appears in the copy, the copied InflowWind
    // file names it by its absolute path, and referred reports it.
    EXPECT_FALSE(fs::exists(dir_ / "out" / "wind"));
    EXPECT_EQ(valueOf((dir_ / "out" / "breeze10_inflowwind.dat").string(), "FileName_BTS"),
              (model / "wind" / "turb.bts").string());
    EXPECT_EQ(written.referred, std::vector<std::string>{(model / "wind" / "turb.bts").string()});
    ASSERT_TRUE(written.operatingPoint);
    // Comes from the binary header; the deck's own steady wind would have given 8 m/s.
    EXPECT_EQ(written.operatingPoint->windSpeed, 12.5);
}

TEST_F(DeckTest, BadInputIsAClearErrorAndNothingIsWritten)
{
    const fs::path model = copyDeck(kSmallDeck);
    // Just the second case uses this damaged copy; the others start from the intact small deck, so
    // their errors cannot come from here.
    fs::remove(model / "polars" / "thin_coords.txt");
    std::ofstream(dir_ / "bad-wind.txt") << "0 8\n10 eight\n";
    struct Case {
        const char* name;
        // Applied to options that are otherwise valid, so that a case has a single cause of
        // failure.
        std::function<void(DeckOptions&)> change;
        // The refused parameter file gives 3, the other errors here give 2.
        int status;
        std::string message;
    };
    const std::string small = kSmallDeck + "/breeze10.fst";
    const Case cases[] = {
        {"a model that cannot be read", [&](DeckOptions& o) { o.model = (dir_ / "missing.fst").string(); }, 2,
         (dir_ / "missing.fst").string() + ": cannot open"},
        {"a file the model names is missing", [&](DeckOptions& o) { o.model = (model / "breeze10.fst").string(); }, 2,
         (model / "polars" / "thin.dat").string() + ":5: NumCoords: cannot open \"" +
             (model / "polars" / "thin_coords.txt").string() + "\""},
        {"a parameter file discon-check refuses",
         [&](DeckOptions& o) { o.parameters = DISCON_TEST_DATA_DIR "/check_ti_negative.in"; }, 3,
         DISCON_TEST_DATA_DIR "/check_ti_negative.in:3: error: Parameter.CPC.Ti = -2.333333 (must be positive)"},
        {"a parameter file that names no turbine",
         [&](DeckOptions& o) { o.parameters = DISCON_EXAMPLES_DIR "/vorn5mw.in"; }, 2, "names no turbine description"},
        {"a library that does not exist", [&](DeckOptions& o) { o.library = (dir_ / "libnone.so").string(); }, 2,
         "cannot load the controller library " + (dir_ / "libnone.so").string() + ": no such file"},
        {"a library without DISCON", [&](DeckOptions& o) { o.library = SIM_NO_DISCON_MODULE; }, 2,
         "exports no DISCON function"},
        {"a wind file that cannot be read", [&](DeckOptions& o) { o.windFile = (dir_ / "bad-wind.txt").string(); }, 2,
         (dir_ / "bad-wind.txt").string() + ":2:"},
        {"a missing wind file", [&](DeckOptions& o) { o.windFile = (dir_ / "none.txt").string(); }, 2, "none.txt"},
    };
    for (const Case& c : cases) {
        // The cases share one output folder, which works because none of them may create it. A
        // case that did would fail its own check below and could make the next one fail for the
        // wrong reason.
        DeckOptions o = options(small);
        c.change(o);
        try {
            writeOpenFastDeck(o);
            // Records the failure and goes on, so one case that is wrongly accepted does not hide
            // the rest.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const DeckError& error) {
            EXPECT_EQ(error.status(), c.status) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_FALSE(fs::exists(o.output)) << c.name;
    }
    // Looks beside the output folder as well: checking o.output alone would miss a half-written
    // deck left under a ".partial" name.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
    }
}

TEST_F(DeckTest, TheCommandPrintsTheChangesAndTheCommandToRun)
{
    std::ostringstream out;
    std::ostringstream err;
    const std::string output = (dir_ / "deck").string();
    // The arguments start after the program's name. This run must succeed before the table below,
    // whose last case needs a filled output folder.
    const int status = runDeckCommand({kSmallDeck + "/breeze10.fst", "--params", tuned_, "--library",
                                       DISCON_MODULE_PATH, "-o", output, "--wind", "12", "--tmax", "45"},
                                      out, err);
    EXPECT_EQ(status, 0) << err.str();
    const std::string text = out.str();
    const std::string servo = output + "/breeze10_servodyn.dat (from " + kSmallDeck + "/breeze10_servodyn.dat)";
    EXPECT_NE(text.find(servo), std::string::npos) << text;
    EXPECT_NE(text.find("line 80: DLL_DT: \"default\" -> 0.0125"), std::string::npos) << text;
    EXPECT_NE(text.find("line 6: TMax: 30 -> 45"), std::string::npos) << text;
    EXPECT_NE(text.find("Initial conditions: the tuned controller's steady point at 12 m/s"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Run: openfast " + output + "/breeze10.fst\n"), std::string::npos) << text;

    struct Usage {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const std::string model = kSmallDeck + "/breeze10.fst";
    // "-3" must be taken as the value of --wind and fail on its range, while a --wind at the end
    // of the line has no value at all. The last case reuses the first run's folder. The others
    // that give a folder use output + "2", which must still be absent when the loop is done.
    const Usage usages[] = {
        {{model, "-o", output + "2"}, 2, "no parameter file given"},
        {{model, "--params", tuned_}, 2, "no output folder given"},
        {{model, "--params", tuned_, "-o", output + "2", "--wind", "-3"}, 2, "above 0 and at most 70 m/s"},
        {{model, "--params", tuned_, "-o", output + "2", "--wind"}, 2, "--wind needs a value"},
        {{model, "--params", tuned_, "-o", output + "2", "--correctors", "one"}, 2, "whole number"},
        {{model, "--params", DISCON_TEST_DATA_DIR "/check_missing_key.in", "-o", output + "2"},
         3,
         "discon-openfast: " DISCON_TEST_DATA_DIR "/check_missing_key.in: error: Parameter.CPC.Ti is missing"},
        {{model, "--params", tuned_, "-o", output}, 2, "exists and is not an empty folder"},
    };
    for (const Usage& usage : usages) {
        std::ostringstream quiet;
        std::ostringstream errors;
        EXPECT_EQ(runDeckCommand(usage.arguments, quiet, errors), usage.status) << usage.message;
        EXPECT_NE(errors.str().find(usage.message), std::string::npos) << errors.str();
    }
    EXPECT_FALSE(fs::exists(output + "2"));
}

TEST_F(DeckTest, AModuleStepThatNoLongerDividesTheMainOneIsAWarning)
{
    const fs::path model = copyDeck(kSmallDeck);
    // Both steps are 0.01 s in the edited deck, so ElastoDyn's fits at first. The run lowers the
    // main step to 0.00625 s, and 0.00625 / 0.01 is 0.625, so the module's step no longer divides
    // it.
    edit(model / "breeze10.fst", "     0.0125   DT", "       0.01   DT");
    edit(model / "breeze10_elastodyn.dat", "\"default\"     DT", "0.01          DT");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runDeckCommand({(model / "breeze10.fst").string(), "--params", tuned_, "--library", DISCON_MODULE_PATH,
                              "-o", (dir_ / "out").string()},
                             out, err),
              1)
        << err.str();
    // A warning goes to the normal output, not to the error stream, and shows in the status as 1.
    EXPECT_NE(out.str().find("breeze10_elastodyn.dat:6: DT is 0.01 s, which does not divide the main file's DT "
                             "0.00625 s"),
              std::string::npos)
        << out.str();
}

// The BeamDyn decks: the repository's deck with its BeamDyn blade for all three blades, and the shared bar10 deck.
class BeamDynDecks : public DeckTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Call it once per test: a second copyDeck into the same folder would meet existing files and
    // throw. For bar10 it returns the shared file itself, which a test must not edit.
    fs::path mainFile()
    {
        if (std::string(GetParam()) == "bar10") {
            return fs::path(kSharedDecks) / "bar10" / "BAR_10.fst";
        }
        const fs::path model = copyDeck(kSmallDeck);
        edit(model / "breeze10.fst", "          1   CompElast", "          2   CompElast");
        // The blade keys count from 1, and the three name the same file. CompElast alone would
        // leave them at "unused".
        for (int blade = 1; blade <= 3; ++blade) {
            const std::string key = "BDBldFile(" + std::to_string(blade) + ")";
            edit(model / "breeze10.fst", "\"unused\"      " + key, "\"breeze10_beamdyn.dat\" " + key);
        }
        return model / "breeze10.fst";
    }
};

TEST_P(BeamDynDecks, BladesAreCopiedWithTheirConvergenceNoteAndCorrectorsAreSet)
{
    // The parameter is a C string, so it is wrapped before comparing; a bare == would compare
    // addresses. The skip has to come before the folder is listed, since listing an absent folder
    // throws.
    if (std::string(GetParam()) == "bar10") {
        DECK_OR_SKIP(kSharedDecks + "/bar10");
    }
    const fs::path model = mainFile();
    DeckOptions o = options(model);
    o.correctors = 1;
    // Taken after mainFile has made its edits, so those do not count as changes made by the run.
    const auto before = folderContents(model.parent_path());
    const WrittenDeck written = writeOpenFastDeck(o);
    EXPECT_EQ(folderContents(model.parent_path()), before);
    EXPECT_EQ(valueOf(written.mainFile, "NumCrctn"), "1");
    bool noted = false;
    for (const std::string& note : written.notes) {
        noted = noted || note.find("BeamDyn's convergence depends on DT and NumCrctn (the shared bar10 deck's BeamDyn "
                                   "blades converge at DT 0.002 s and below") != std::string::npos;
    }
    EXPECT_TRUE(noted);
    // The OpenFAST reader reads the copy's BeamDyn blades from the copy.
    const openfast::Model copy = openfast::readModel(written.mainFile);
    // Three entries are expected even for breeze10, whose blades share one file.
    ASSERT_EQ(copy.beamDyn.size(), 3U);
    const fs::path out = dir_ / "out";
    for (const openfast::BeamDyn& blade : copy.beamDyn) {
        for (const std::string& path : {blade.path, blade.bladeFile.value}) {
            // rfind with position 0 tests just the start of the string. It returns 0 for a path
            // that leaves the output folder, and npos for one inside it.
            EXPECT_NE(fs::path(path).lexically_normal().lexically_relative(out).string().rfind("..", 0), 0U) << path;
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
        }
    }
    EXPECT_TRUE(describe::servoDynWarnings(copy).empty());
}

// The strings both choose the deck in mainFile and name the test, so renaming "bar10" here means
// changing the comparisons too.
INSTANTIATE_TEST_SUITE_P(Decks, BeamDynDecks, ::testing::Values("breeze10", "bar10"),
                         [](const ::testing::TestParamInfo<const char*>& deck) { return std::string(deck.param); });

}  // namespace
}  // namespace discon::deck
