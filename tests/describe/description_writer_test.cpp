/*
 * Checks how a base description is read, how the final description is written from it and the
 * model's figures, and that the result is accepted or refused by the code that consumes it.
 * readBaseDescription() parses a base against the figures, descriptionText() turns both into YAML,
 * and readTurbineDescription() or the tune command then reads that YAML from disk. The error tests
 * compare whole messages, including line numbers, so adding or removing lines in referenceBase
 * shifts the expected numbers.
 */
#include "description_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base_description.h"
#include "describe_fixture.h"
#include "description_error.h"
#include "number_text.h"
#include "tune_command.h"
#include "turbine_description.h"

namespace discon::describe {
namespace {

// examples/vorn5mw.yaml's name, operation, limits and controller: what a base holds.
const std::string referenceBase = "name: VORN 5MW\n"                 // 1
                                  "operation:\n"                     // 2
                                  "  rated_power: 5.0e6\n"           // 3
                                  "  rated_rotor_speed: 1.267109\n"  // 4
                                  "  min_rotor_speed: 0.7233221\n"
                                  "  cut_in_wind: 3.0\n"
                                  "  cut_out_wind: 25.0\n"
                                  "limits:\n"  // 8
                                  "  min_pitch: 0.0\n"
                                  "  max_pitch: 1.570796\n"
                                  "  max_pitch_rate: 0.1396263\n"
                                  "  max_torque: 47402.91\n"
                                  "  max_torque_rate: 15000.0\n"
                                  "  min_torque: 0.0\n"
                                  "controller:\n"  // 15
                                  "  pitch_damping: 0.7\n"
                                  "  fine_pitch: 0.01745329\n";

// Holds one set of figures for both directions: baseError() reads a base against them and
// written() writes them out.
class BaseAndDescription : public ScratchFolder {
protected:
    ModelFigures figures = modelFigures(smallModel());

    // Returns the message of a refused base. Only DescriptionError is caught, so another exception
    // type fails the test by itself.
    std::string baseError(const std::string& text) const
    {
        try {
            readBaseDescription(write("base.yaml", text), figures, "t", "t-performance.txt");
        } catch (const turbine::DescriptionError& error) {
            return error.what();
        }
        // A base accepted by mistake then shows up as a readable mismatch in EXPECT_EQ.
        return "no error";
    }

    // Writes t.yaml and returns its path. A null base stands for a run without one: the name falls
    // back to "t", and operation and limits are left out.
    std::string written(const BaseDescription* base) const
    {
        DescriptionSource source;
        source.modelPath = "t.fst";
        source.name = base ? base->description.name : "t";
        source.nameOrigin = "test";
        // The source holds pointers to the figures and the base, so both must outlive the
        // descriptionText() call below.
        source.figures = &figures;
        source.base = base;
        source.tableFile = "t-performance.txt";
        source.windSpeed = 8.0;
        return write("t.yaml", descriptionText(source));
    }
};

TEST_F(BaseAndDescription, TheWrittenDescriptionReadsBackWithTheModelsFiguresAndTheBases)
{
    // The extra key joins the controller section because that section is the last one in
    // referenceBase. Adding another section after it there would break this.
    const BaseDescription base = readBaseDescription(
        write("base.yaml", referenceBase + "  region_3_torque: constant_torque\n"), figures, "t", "t-perf.txt");
    EXPECT_TRUE(base.givesName);
    // The keys are listed in the order in which the base gives them.
    EXPECT_EQ(base.controllerKeys, (std::vector<std::string>{"pitch_damping", "fine_pitch", "region_3_torque"}));
    const turbine::TurbineDescription read = turbine::readTurbineDescription(written(&base));
    EXPECT_EQ(read.name, "VORN 5MW");
    // Exact equality on the model's figures requires the written text to carry enough digits for
    // each double to read back unchanged.
    EXPECT_EQ(read.airDensity, figures.airDensity.value);
    EXPECT_EQ(read.rotor.radius, figures.radius.value);
    EXPECT_EQ(read.rotor.inertia, figures.rotorInertia.value);
    // The table name comes from the source built in written(), not from the "t-perf.txt" passed
    // when the base was read.
    EXPECT_EQ(read.rotor.performance, "t-performance.txt");
    EXPECT_EQ(read.drivetrain.gearboxRatio, 50.0);
    EXPECT_EQ(read.drivetrain.generatorInertia, 5.0);
    EXPECT_EQ(read.drivetrain.generatorEfficiency, 0.95);
    EXPECT_EQ(read.drivetrain.gearboxEfficiency, 0.98);
    EXPECT_EQ(read.operation.ratedPower, 5.0e6);
    EXPECT_EQ(read.operation.minRotorSpeed, 0.7233221);
    EXPECT_EQ(read.limits.maxTorque, 47402.91);
    EXPECT_EQ(read.limits.maxPitchRate, 0.1396263);
    EXPECT_EQ(read.controller.finePitch, 0.01745329);
    EXPECT_EQ(read.controller.region3Torque, turbine::Region3Torque::constantTorque);

    // Each figure from the model names its file, line and key.
    const std::string text = fileText(folder / "t.yaml");
    EXPECT_NE(text.find("air_density: 1.2                        # AirDens (t.fst:17)"), std::string::npos) << text;
    EXPECT_NE(text.find("# GenEff 95 % (sd.dat:22)"), std::string::npos) << text;
    EXPECT_NE(text.find("# GBRatio (ed.dat:114)"), std::string::npos) << text;

    // A base without a name takes the model's.
    const std::string unnamed = referenceBase.substr(referenceBase.find('\n') + 1);
    // The fallback name is the "t" passed as an argument.
    EXPECT_EQ(readBaseDescription(write("base.yaml", unnamed), figures, "t", "t-perf.txt").description.name, "t");
}

TEST_F(BaseAndDescription, WithoutABaseTheTunerRefusesTheDescriptionSayingWhatIsMissing)
{
    // Writing without a base succeeds; it is the tuner that later refuses the file.
    const std::string path = written(nullptr);
    EXPECT_NE(fileText(path).find("# operation and limits are left out"), std::string::npos);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(tune::runTuneCommand({path, "-o", (folder / "t.in").string()}, out, err), 2);
    // The whole error stream is compared, so missing limits must not add a second message.
    EXPECT_EQ(err.str(), "discon-tune: " + path +
                             ":5: operation: missing (a required section of rated_power, rated_rotor_speed, "
                             "min_rotor_speed, cut_in_wind, cut_out_wind)\n");
}

TEST_F(BaseAndDescription, ABaseThatGivesAModelFigureIsRefusedNamingBothValuesAndBothFiles)
{
    // The path baseError() writes to, needed beforehand because each expected message repeats it.
    const std::string base = (folder / "base.yaml").string();
    EXPECT_EQ(baseError("air_density: 1.225\nrotor:\n  radius: 63.0\n  performance: cp.txt\n" + referenceBase),
              base + ":1: air_density: \"1.225\" in " + base +
                  ", but the model gives 1.2 from AirDens (t.fst:17): nothing is overridden, so leave this key out "
                  "of the base\n" +
                  base + ":3: rotor.radius: \"63.0\" in " + base + ", but the model gives " +
                  turbine::formatNumber(figures.radius.value) + " from " + figures.radius.origin +
                  ": nothing is overridden, so leave this key out of the base\n" + base +
                  ":4: rotor.performance: \"cp.txt\" in " + base +
                  ", but the model gives the rotor's performance: its surface is written to t-performance.txt; "
                  "leave this key out of the base");
    EXPECT_EQ(baseError(referenceBase + "drivetrain:\n  generator_efficiency: 0.944\n"),
              base + ":19: drivetrain.generator_efficiency: \"0.944\" in " + base +
                  ", but the model gives 0.95 from GenEff 95 % (sd.dat:22): nothing is overridden, so leave this key "
                  "out of the base");
    // A plain value in place of the section has no keys to compare, so the section as a whole is
    // refused on its own line.
    EXPECT_EQ(baseError(referenceBase + "rotor: big\n"),
              base + ":18: rotor: the model gives the rotor section: leave it out of the base (a base holds name, "
                     "operation, limits and controller)");

    // The rest is read as strictly as any description, on the base's own lines.
    EXPECT_EQ(baseError(replaced(referenceBase, "max_torque: 47402.91", "max_torque: lots")),
              base + ":12: limits.max_torque: expected a number, found \"lots\"");
    EXPECT_EQ(baseError(referenceBase.substr(0, referenceBase.find("limits:"))),
              base + ":1: limits: missing (a required section of min_pitch, max_pitch, max_pitch_rate, max_torque, "
                     "max_torque_rate)");
    // The braces make this valid YAML in flow style, which is refused because a base must have its
    // keys on separate lines.
    EXPECT_EQ(baseError("{name: x}"), base + ":1: a base description is a block mapping of keys, one per line (name, "
                                             "operation, limits, controller)");
    // Calls the reader directly, because baseError() would create the file first.
    try {
        readBaseDescription((folder / "none.yaml").string(), figures, "t", "t-performance.txt");
        // Without this the test would pass silently if no exception were thrown.
        ADD_FAILURE() << "a missing base was read";
    } catch (const turbine::DescriptionError& error) {
        EXPECT_EQ(std::string(error.what()), (folder / "none.yaml").string() + ": cannot open the base description");
    }
}

}  // namespace
}  // namespace discon::describe
