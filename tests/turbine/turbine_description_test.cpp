/*
 * Checks how a turbine description in YAML and its performance table are read, from the text to
 * the filled structures and the exact error messages. Cases on the text alone go through
 * parseTurbineDescription, whose second argument is just a name: it heads the error messages and
 * gives the folder of the table's path. Cases that also need the table go through loadTurbine, on
 * the example or on files written to a temporary folder. Nearly all cases start from one minimal
 * description and change it by text replacement or by appending lines, so the line numbers in the
 * expected messages depend on its layout.
 */
#include "turbine_description.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "description_error.h"

namespace discon::turbine {
namespace {

// DISCON_EXAMPLES_DIR has to be a string defined by the build. Wrapping it in std::string makes
// the + a concatenation of strings, not pointer arithmetic.
const std::string exampleDescription = std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml";

// Every required key, no optional one: the line numbers in the cases below count from here.
const std::string minimalDescription = "name: Test turbine\n"           // 1
                                       "air_density: 1.225\n"           // 2
                                       "rotor:\n"                       // 3
                                       "  radius: 63.0\n"               // 4
                                       "  inertia: 38677041\n"          // 5
                                       "  performance: rotor-cp.txt\n"  // 6
                                       "drivetrain:\n"                  // 7
                                       "  gearbox_ratio: 97.0\n"        // 8
                                       "  generator_inertia: 534.116\n"
                                       "  generator_efficiency: 0.944\n"
                                       "operation:\n"  // 11
                                       "  rated_power: 5.0e6\n"
                                       "  rated_rotor_speed: 1.267109\n"
                                       "  min_rotor_speed: 0.7233221\n"  // 14
                                       "  cut_in_wind: 3.0\n"
                                       "  cut_out_wind: 25.0\n"
                                       "limits:\n"  // 17
                                       "  min_pitch: 0.0\n"
                                       "  max_pitch: 1.570796\n"  // 19
                                       "  max_pitch_rate: 0.1396263\n"
                                       "  max_torque: 47402.91\n"
                                       "  max_torque_rate: 15000.0\n";  // 22

// Returns the text with the first occurrence of from exchanged for to; later occurrences stay. The
// text is taken by value, so the shared constant it is called with is left as it was.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // A pattern that is absent must stop the test. Otherwise an edit to the minimal description
    // could leave a case testing the unchanged text, with a misleading result.
    if (at == std::string::npos) {
        throw std::logic_error("no \"" + from + "\" in the description");
    }
    return text.replace(at, from.size(), to);
}

// Gives the message of the error that parsing raises, or "no error" if the text is accepted, so
// that a wrongly accepted description shows up as a plain string mismatch. Exceptions other than
// DescriptionError pass through and fail the test.
std::string errorOf(const std::string& yaml)
{
    try {
        parseTurbineDescription(yaml, "t.yaml");
    } catch (const DescriptionError& error) {
        return error.what();
    }
    return "no error";
}

// The numbers are compared exactly, not within a tolerance: the decimal text in the file must be
// read as the same double that the compiler makes of the literal here. An edit to the example's
// values therefore has to be repeated in this test.
TEST(TurbineDescription, TheExampleHoldsTheReferenceTurbine)
{
    const Turbine turbine = loadTurbine(exampleDescription);
    const TurbineDescription& d = turbine.description;
    EXPECT_EQ(d.name, "VORN 5MW");
    EXPECT_EQ(d.airDensity, 1.225);
    EXPECT_EQ(d.rotor.radius, 63.0);
    EXPECT_EQ(d.rotor.inertia, 38677041.0);
    EXPECT_EQ(d.rotor.performance, "vorn5mw-cp.txt");
    // Just the file name is compared, because the folder in front of it depends on
    // DISCON_EXAMPLES_DIR.
    EXPECT_EQ(std::filesystem::path(d.rotor.performancePath).filename(), "vorn5mw-cp.txt");
    EXPECT_EQ(d.drivetrain.gearboxRatio, 97.0);
    EXPECT_EQ(d.drivetrain.generatorInertia, 534.116);
    EXPECT_EQ(d.drivetrain.generatorEfficiency, 0.944);
    EXPECT_EQ(d.drivetrain.gearboxEfficiency, 1.0);
    EXPECT_EQ(d.operation.ratedPower, 5.0e6);
    EXPECT_EQ(d.operation.ratedRotorSpeed, 1.267109);
    EXPECT_EQ(d.operation.minRotorSpeed, 0.7233221);
    EXPECT_EQ(d.operation.cutInWind, 3.0);
    EXPECT_EQ(d.operation.cutOutWind, 25.0);
    EXPECT_EQ(d.limits.maxPitch, 1.570796);
    EXPECT_EQ(d.limits.maxPitchRate, 0.1396263);
    EXPECT_EQ(d.limits.maxTorque, 47402.91);
    EXPECT_EQ(d.limits.maxTorqueRate, 15000.0);
    EXPECT_EQ(d.controller.pitchNaturalFrequency, 0.6);
    EXPECT_EQ(d.controller.filterCornerFrequency, 0.25);
    // The gain is optional and stays empty when it is not given, so a caller can tell "not given"
    // from a number.
    EXPECT_FALSE(d.controller.region2Gain.has_value());
    // The table's axes: 35 tip-speed ratios by 57 pitch angles.
    EXPECT_EQ(turbine.table.tipSpeedRatios.size(), 35U);
    EXPECT_EQ(turbine.table.pitchDegrees.size(), 57U);
}

TEST(TurbineDescription, OptionalKeysTakeTheirDefaults)
{
    const TurbineDescription d = parseTurbineDescription(minimalDescription, "t.yaml");
    EXPECT_EQ(d.drivetrain.gearboxEfficiency, 1.0);
    EXPECT_EQ(d.limits.minTorque, 0.0);
    // A default-constructed design supplies the expected natural frequency, so that this check
    // follows the structure's own default. The other defaults below are written out and must be
    // changed along with it.
    const ControllerDesign defaults;
    EXPECT_EQ(d.controller.pitchNaturalFrequency, defaults.pitchNaturalFrequency);
    EXPECT_EQ(d.controller.pitchDamping, 0.7);
    EXPECT_FALSE(d.controller.region2Start.has_value());  // the tuner sizes region 1.5 itself
    EXPECT_EQ(d.controller.region3Start, 0.99);
    EXPECT_EQ(d.controller.region25Slip, 0.1);
    EXPECT_EQ(d.controller.finePitch, 0.01745329);
    EXPECT_EQ(d.controller.filterCornerFrequency, 0.25);
    EXPECT_FALSE(d.controller.region2Gain.has_value());
    EXPECT_EQ(d.controller.region3Torque, Region3Torque::constantPower);

    // The controller section can simply be appended, since an unindented key ends the limits
    // section before it. The damping is given as the integer 1 to show that a number needs no
    // decimal point.
    const TurbineDescription given = parseTurbineDescription(
        minimalDescription +
            "controller:\n  region_2_gain: 2.332287\n  pitch_damping: 1\n  region_3_torque: constant_torque\n",
        "t.yaml");
    // An empty optional never equals a number, so this comparison also proves that the gain is
    // present.
    EXPECT_EQ(given.controller.region2Gain, 2.332287);
    EXPECT_EQ(given.controller.region3Torque, Region3Torque::constantTorque);
    EXPECT_EQ(given.controller.pitchDamping, 1.0);
    // The table's path is taken relative to the description's folder: "t.yaml" has none, so the
    // name stays bare, while "dir/t.yaml" yields "dir/rotor-cp.txt". Neither file has to exist, as
    // parsing a text opens no table.
    EXPECT_EQ(given.rotor.performancePath, "rotor-cp.txt");
    EXPECT_EQ(parseTurbineDescription(minimalDescription, "dir/t.yaml").rotor.performancePath, "dir/rotor-cp.txt");
}

// One faulty text and the whole message expected for it. The text is owned because it is put
// together at run time; the message can be a pointer because each one is a literal.
struct BadDescription {
    std::string yaml;
    const char* message;
};

TEST(TurbineDescription, BadDescriptionsNameTheLineTheKeyAndTheFault)
{
    const std::string& base = minimalDescription;
    const BadDescription cases[] = {
        {replaced(base, "gearbox_ratio: 97.0", "gearbox_ratio: ninety-seven"),
         "t.yaml:8: drivetrain.gearbox_ratio: expected a number, found \"ninety-seven\""},
        {replaced(base, "gearbox_ratio: 97.0", "gearbox_ratio: '97'"),
         "t.yaml:8: drivetrain.gearbox_ratio: expected a number, found the quoted text \"97\""},
        {replaced(base, "gearbox_ratio: 97.0", "gearbox_ratio: [97]"),
         "t.yaml:8: drivetrain.gearbox_ratio: expected a number, found a list"},
        {replaced(base, "gearbox_ratio: 97.0", "gearbox_ratio:"),
         "t.yaml:8: drivetrain.gearbox_ratio: expected a number, found nothing"},
        {replaced(base, "gearbox_ratio: 97.0", "gearbox_ratio: 97,0"),
         "t.yaml:8: drivetrain.gearbox_ratio: expected a number, found \"97,0\""},
        {replaced(base, "radius: 63.0", "raduis: 63.0"),
         "t.yaml:4: rotor.raduis: unknown key (rotor takes radius, inertia, performance)"},
        {base + "hub_height: 90\n",
         "t.yaml:23: hub_height: unknown key (the description takes name, air_density, rotor, drivetrain, operation, "
         "limits, controller)"},
        {replaced(base, "  inertia: 38677041\n", ""), "t.yaml:4: rotor.inertia: missing (a required key)"},
        {replaced(base, "air_density: 1.225\n", ""), "t.yaml:1: air_density: missing (a required key)"},
        {replaced(base,
                  "drivetrain:\n  gearbox_ratio: 97.0\n  generator_inertia: 534.116\n"
                  "  generator_efficiency: 0.944\n",
                  ""),
         "t.yaml:1: drivetrain: missing (a required section of gearbox_ratio, generator_inertia, "
         "generator_efficiency)"},
        {replaced(base, "rotor:\n  radius: 63.0\n  inertia: 38677041\n  performance: rotor-cp.txt\n", "rotor: big\n"),
         "t.yaml:3: rotor: expected a mapping of keys, found \"big\""},
        {replaced(base, "  radius: 63.0\n", "  radius: 63.0\n  radius: 64\n"), "t.yaml:5: rotor.radius: given twice"},
        {replaced(base, "radius: 63.0", "radius: .inf"),
         "t.yaml:4: rotor.radius: expected a finite number, found \".inf\""},
        {replaced(base, "radius: 63.0", "radius: nan"),
         "t.yaml:4: rotor.radius: expected a finite number, found \"nan\""},
        {replaced(base, "radius: 63.0", "radius: 1e999"),
         "t.yaml:4: rotor.radius: \"1e999\" is beyond the range of a double"},
        {replaced(base, "radius: 63.0", "radius: -63.0"),
         "t.yaml:4: rotor.radius: -63 is out of range: it must be positive"},
        {replaced(base, "generator_inertia: 534.116", "generator_inertia: -1"),
         "t.yaml:9: drivetrain.generator_inertia: -1 is out of range: it must not be negative"},
        {replaced(base, "generator_efficiency: 0.944", "generator_efficiency: 94.4"),
         "t.yaml:10: drivetrain.generator_efficiency: 94.4 is out of range: it must lie in (0, 1]"},
        {replaced(base, "max_pitch: 1.570796", "max_pitch: 90"),
         "t.yaml:19: limits.max_pitch: 90 is out of range: it must lie in [-pi, pi] (angles are in rad: 90 deg is "
         "1.570796)"},
        {replaced(base, "max_pitch: 1.570796", "max_pitch: -0.1"),
         "t.yaml:19: limits.max_pitch: -0.1 must be above limits.min_pitch (0)"},
        {replaced(base, "min_rotor_speed: 0.7233221", "min_rotor_speed: 1.5"),
         "t.yaml:14: operation.min_rotor_speed: 1.5 must be below operation.rated_rotor_speed (1.267109)"},
        {replaced(base, "cut_out_wind: 25.0", "cut_out_wind: 1e300"),
         "t.yaml:16: operation.cut_out_wind: 1e+300 is out of range: it must lie in (0, 70] m/s"},
        {replaced(base, "cut_out_wind: 25.0", "cut_out_wind: 2.0"),
         "t.yaml:16: operation.cut_out_wind: 2 must be above operation.cut_in_wind (3)"},
        {base + "  min_torque: 50000\n",
         "t.yaml:21: limits.max_torque: 47402.91 must be above limits.min_torque (50000)"},
        {base + "controller:\n  region_2_gain: 0\n",
         "t.yaml:24: controller.region_2_gain: 0 is out of range: it must be positive"},
        {base + "controller:\n  region_2_start: 1\n",
         "t.yaml:24: controller.region_2_start: 1 is out of range: it must be above 1"},
        {base + "controller:\n  region_2_start: 2\n",
         "t.yaml:24: controller.region_2_start: region 2 would start at 1.4466442 rad/s of rotor speed, not below the "
         "start of region 3 at 1.25443791 rad/s"},
        {base + "controller:\n  fine_pitch: 2\n",
         "t.yaml:24: controller.fine_pitch: 2 must lie between limits.min_pitch and limits.max_pitch"},
        {base + "controller:\n  fine_pitch: 0.1\n  damping: 0.7\n",
         "t.yaml:25: controller.damping: unknown key (controller takes pitch_natural_frequency, pitch_damping, "
         "region_2_start, region_3_start, region_2_5_slip, fine_pitch, filter_corner_frequency, region_2_gain, "
         "region_3_torque)"},
        {base + "controller:\n  region_3_torque: constant_speed\n",
         "t.yaml:24: controller.region_3_torque: \"constant_speed\" is neither constant_power nor constant_torque"},
        {base + "controller:\n  region_3_torque: 1\n",
         "t.yaml:24: controller.region_3_torque: \"1\" is neither constant_power nor constant_torque"},
        {replaced(base, "name: Test turbine", "name:"), "t.yaml:1: name: expected a text, found nothing"},
        {replaced(base, "gearbox_ratio: 97.0", "gearbox_ratio: \"97\\r\\n\\x01\""),
         "t.yaml:8: drivetrain.gearbox_ratio: expected a number, found the quoted text \"97\\r\\n\\x01\""},
        {base + "\"hub\\nheight\": 90\n",
         "t.yaml:23: hub\\nheight: unknown key (the description takes name, air_density, rotor, drivetrain, "
         "operation, limits, controller)"},
        {"- a\n- b\n", "t.yaml:1: the description must be a mapping of keys (name, air_density, rotor, drivetrain, "
                       "operation, limits, controller)"},
        {"", "t.yaml:1: the description must be a mapping of keys (name, air_density, rotor, drivetrain, "
             "operation, limits, controller)"},
    };
    for (const BadDescription& bad : cases) {
        // Many cases differ in a single line, so a failure prints the whole text that caused it.
        SCOPED_TRACE(bad.yaml);
        EXPECT_EQ(errorOf(bad.yaml), bad.message);
    }
    // With one space instead of two, inertia neither continues the keys of rotor nor returns to
    // the top level, so the text fails as YAML before any key is checked. The two spaces in the
    // pattern keep it from matching inside "generator_inertia:".
    EXPECT_EQ(errorOf(replaced(base, "  inertia:", " inertia:")), "t.yaml:5: not valid YAML: end of map not found");
}

// Files in a folder of the test's own.
class TurbineFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name make the folder unique, so tests running at the same
        // time in separate processes do not overwrite each other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("discon_turbine_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // GoogleTest calls this after a failed expectation too, so the folder does not outlive the
    // test.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes a file into the test's folder, replacing one of the same name, and returns its full
    // path, ready for loadTurbine.
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = folder / name;
        // Binary mode keeps the line ends as given. The stream is a temporary that closes at the
        // end of this statement, so the contents are on file before the path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path folder;
};

// The smallest grid with two values on each axis: pitch angles of 0 and 10 deg across, tip-speed
// ratios of 2 and 10 down, one row of power coefficients per ratio. The text has seven lines, and
// the cases below count on that layout.
const std::string smallTable = "# Pitch angle vector\n0 10\n# TSR vector\n2 10\n# Power coefficient\n0.1 0.0\n"
                               "0.4 0.1\n";

// The table ends at 10 deg while the description allows pitch up to 1.570796 rad, or 90 deg, and
// loading must still succeed: the table need not reach the maximum pitch.
TEST_F(TurbineFiles, TheTableIsReadFromTheDescriptionsFolder)
{
    write("rotor-cp.txt", smallTable);
    const Turbine turbine = loadTurbine(write("t.yaml", minimalDescription));
    EXPECT_EQ(turbine.table.tipSpeedRatios, (std::vector<double>{2.0, 10.0}));
    // Two ratios by two angles give four values.
    EXPECT_EQ(turbine.surface.values.size(), 4U);
}

// Goes through two faults with the same description: first the table is absent, then it is cut
// short. Both messages must begin with the table's path and end with the key and the description
// that led to it.
TEST_F(TurbineFiles, ATableThatCannotBeReadIsNamedWithTheKey)
{
    const std::string description = write("t.yaml", minimalDescription);
    // The expected message holds the path in normal form, without doubled separators or dot parts
    // that the temporary folder's path may bring along.
    const std::string table = (folder / "rotor-cp.txt").lexically_normal().string();
    try {
        loadTurbine(description);
        // Reached only if loading throws nothing; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "no error";
    } catch (const DescriptionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  table + ": cannot open the performance table (rotor.performance of " + description + ")");
    }
    write("rotor-cp.txt", "# Pitch angle vector\n0 10\n# TSR vector\n2 10\n# Power coefficient\n0.1 0.0\n");
    try {
        loadTurbine(description);
        ADD_FAILURE() << "no error";
    } catch (const DescriptionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  table +
                      ":6: the file ends after 1 of the power coefficient's 2 rows (one per tip-speed ratio) "
                      "(rotor.performance of " +
                      description + ")");
    }
}

// Here the table itself is readable and the fault lies between the two files, so the message
// starts with the description's path and names the table's range after it.
TEST_F(TurbineFiles, TheTableMustCoverTheMinimumPitch)
{
    // The first "0 10" is the pitch line, so the angles now run from 1 to 10 deg and leave out the
    // minimum pitch of 0 rad. The message gives the limit in both units because the description
    // uses radians and the table degrees.
    write("rotor-cp.txt", replaced(smallTable, "0 10\n", "1 10\n"));
    const std::string description = write("t.yaml", minimalDescription);
    try {
        loadTurbine(description);
        ADD_FAILURE() << "no error";
    } catch (const DescriptionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  description +
                      ": limits.min_pitch (0 rad, 0.000 deg) lies outside the pitch range of the "
                      "performance table " +
                      (folder / "rotor-cp.txt").string() + " (1 to 10 deg)");
    }
}

}  // namespace
}  // namespace discon::turbine
