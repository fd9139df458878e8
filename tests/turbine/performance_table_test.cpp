/*
 * Drives the reader and writer of rotor performance tables through inline texts. Good text goes
 * through parsePerformanceTable and the resulting vectors are compared; bad text must raise a
 * DescriptionError whose whole message matches, line number included. The writer,
 * performanceTableText, is checked by feeding its output back to the parser. The file name passed
 * beside each text comes back in the messages, and only the last test asks for a file on disk.
 */
#include "performance_table.h"

#include <gtest/gtest.h>

#include <string>

#include "description_error.h"

namespace discon::turbine {
namespace {

// A small table in the format the open-source tuning tools write: three pitch angles, two tip-speed ratios.
const std::string goodTable = "# ----- Rotor performance tables -----\n"
                              "\n"
                              "# Pitch angle vector, 3 entries - x axis (matrix columns) (deg)\n"
                              "-1.0  0.0  2.5\n"
                              "# TSR vector, 2 entries - y axis (matrix rows) (-)\n"
                              "4\t8\n"
                              "# Wind speed vector - z axis (m/s)\n"
                              "11.4\n"
                              "\n"
                              "# Power coefficient\n"
                              "\n"
                              "0.1 0.2 0.3\n"
                              "0.4 0.5 0.6\n"
                              "\n"
                              "#  Thrust coefficient\n"
                              "0.7 0.8 0.9\n"
                              "1.0 1.1 1.2\n"
                              "# Torque coefficient\n"
                              "1e-2 2E-2 +3.0e-2\r\n"
                              "\r\n"
                              "4.0e-2 5.0e-2 6.0e-2\n";

TEST(PerformanceTable, ReadsEverySectionOfTheFormat)
{
    // The text also varies its spelling: a tab between the ratios, CRLF line ends, a blank CRLF
    // line between two matrix rows, a leading plus sign and both cases of the exponent letter. The
    // single wind speed is read past and not checked here.
    const PerformanceTable table = parsePerformanceTable(goodTable, "rotor.txt");
    EXPECT_EQ(table.pitchDegrees, (std::vector<double>{-1.0, 0.0, 2.5}));
    EXPECT_EQ(table.tipSpeedRatios, (std::vector<double>{4.0, 8.0}));
    EXPECT_EQ(table.powerCoefficients, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
    EXPECT_EQ(table.thrustCoefficients, (std::vector<double>{0.7, 0.8, 0.9, 1.0, 1.1, 1.2}));
    // Exact comparison works because "1e-2" and the literal 0.01 round to the same double when the
    // parser converts correctly.
    EXPECT_EQ(table.torqueCoefficients, (std::vector<double>{0.01, 0.02, 0.03, 0.04, 0.05, 0.06}));
    // The matrix is stored row by row, one row per tip-speed ratio: row 1, column 2 of three pitch
    // columns is element 1 * 3 + 2 = 5, which is 0.6.
    EXPECT_EQ(powerCoefficientAt(table, 1, 2), 0.6);
}

TEST(PerformanceTable, OnlyThePowerCoefficientIsRequired)
{
    // These headings carry no entry count, unit or axis note, so the parser has to recognise a
    // section by its leading words alone.
    const PerformanceTable table = parsePerformanceTable("# Pitch angle vector\n0 1\n# TSR vector\n5 6\n"
                                                         "# Power coefficient\n0.1 0.2\n0.3 0.4\n",
                                                         "rotor.txt");
    EXPECT_EQ(table.powerCoefficients.size(), 4U);
    EXPECT_TRUE(table.thrustCoefficients.empty());
    EXPECT_TRUE(table.torqueCoefficients.empty());
}

// One malformed table and the complete message it must produce.
struct BadTable {
    const char* text;
    // The number after the file name counts lines from 1; the empty text, which has no line to
    // name, reports 0.
    const char* message;
};

TEST(PerformanceTable, BadTablesNameTheLineAndTheFault)
{
    const BadTable cases[] = {
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n",
         "rotor.txt:4: the file ends without a \"# Power coefficient\" section"},
        {"# TSR vector\n5 6\n# Power coefficient\n0.1 0.2\n",
         "rotor.txt:3: the power coefficient comes before the pitch angle vector and the TSR vector"},
        {"# Pitch angle vector\n0 1 2\n# Power coefficient\n",
         "rotor.txt:3: the power coefficient comes before the pitch angle vector and the TSR vector"},
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n# Power coefficient\n0.1 0.2 0.3\n0.4 0.5\n",
         "rotor.txt:7: power coefficient row 2 has 2 numbers; the pitch angle vector has 3"},
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n# Power coefficient\n0.1 0.2 0.3\n0.4 0.5 0.6 0.7\n",
         "rotor.txt:7: power coefficient row 2 has 4 numbers; the pitch angle vector has 3"},
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n# Power coefficient\n0.1 x 0.3\n",
         "rotor.txt:6: \"x\" is not a number"},
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n# Power coefficient\n0.1 0,2 0.3\n",
         "rotor.txt:6: \"0,2\" is not a number"},
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n# Power coefficient\n0.1 nan 0.3\n",
         "rotor.txt:6: \"nan\" is not a finite number"},
        {"# Pitch angle vector\n0\r 1\n", "rotor.txt:2: \"0\\r\" is not a number"},
        {"# Pitch angle vector\n0 1\x7f\n", "rotor.txt:2: \"1\\x7f\" is not a number"},
        {"# Pitch angle vector\n0 2 1\n",
         "rotor.txt:2: the pitch angle vector must rise strictly: entry 3 (1) follows 2"},
        {"# Pitch angle vector\n0 1\n# TSR vector\n5 5\n",
         "rotor.txt:4: the TSR vector must rise strictly: entry 2 (5) follows 5"},
        {"# Pitch angle vector\n0\n", "rotor.txt:2: the pitch angle vector needs at least two entries, found 1"},
        {"# Pitch angle vector\n0 1\n# TSR vector\n-1 5\n",
         "rotor.txt:4: the TSR vector must be positive: it starts at -1"},
        {"# Pitch angle vector\n0 1\n# TSR vector\n0 5\n",
         "rotor.txt:4: the TSR vector must be positive: it starts at 0"},
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n# Power coefficient\n0.1 0.2 0.3\n# Torque coefficient\n",
         "rotor.txt:7: \"# Torque coefficient\" begins after 1 of the power coefficient's 2 rows (one per "
         "tip-speed ratio)"},
        {"# Pitch angle vector\n0 1 2\n# TSR vector\n5 6\n# Power coefficient\n0.1 0.2 0.3\n",
         "rotor.txt:6: the file ends after 1 of the power coefficient's 2 rows (one per tip-speed ratio)"},
        {"# Pitch angle vector\n0 1\n# Pitch angle vector\n0 1\n", "rotor.txt:3: a second pitch angle vector section"},
        {"0.1 0.2\n", "rotor.txt:1: a line of data outside any section (a \"# Pitch angle vector\", \"# TSR vector\" "
                      "or \"# Power coefficient\" line must come before it)"},
        {"# Pitch angle vector\n0 1\n# TSR vector\n5 6\n# Power coefficient\n1 2\n3 4\n5 6\n",
         "rotor.txt:8: a line of data outside any section (a \"# Pitch angle vector\", \"# TSR vector\" or "
         "\"# Power coefficient\" line must come before it)"},
        {"# Pitch angle vector\n", "rotor.txt:1: the file ends before the pitch angle vector's line of numbers"},
        {"", "rotor.txt:0: the file ends without a \"# Pitch angle vector\" section"},
    };
    for (const BadTable& bad : cases) {
        // Prints the offending text with a failure, since all cases share the same lines of code.
        SCOPED_TRACE(bad.text);
        try {
            parsePerformanceTable(bad.text, "rotor.txt");
            // Reached only when the parser accepts the text. It records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const DescriptionError& error) {
            // Making one side a std::string compares characters; two plain C strings would be
            // compared by address.
            EXPECT_EQ(std::string(error.what()), bad.message);
        }
    }
}

TEST(PerformanceTable, AWrittenTableReadsBackBitForBit)
{
    // The torque coefficients stay empty, to check that a table without them can be written and
    // read back.
    PerformanceTable table;
    table.pitchDegrees = {-5.0, 0.1, 12.5};
    table.tipSpeedRatios = {1.0, 7.25};
    // Two rows of three, chosen to be hard to print: 1/3 has no finite decimal form, 2e-17 would
    // vanish in a short fixed-point format, and the first literal has more digits than a double
    // can hold.
    table.powerCoefficients = {-0.123456789012345678, 0.48, 1.0 / 3.0, 2e-17, 0.0, -0.0};
    table.thrustCoefficients = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    // The header lines must be written so that the parser passes over them, otherwise this call
    // would throw.
    const PerformanceTable read = parsePerformanceTable(performanceTableText(table, {"a rotor", "of two lines"}, 8.5),
                                                        "t.txt");
    EXPECT_EQ(read.pitchDegrees, table.pitchDegrees);
    EXPECT_EQ(read.tipSpeedRatios, table.tipSpeedRatios);
    EXPECT_EQ(read.powerCoefficients, table.powerCoefficients);
    EXPECT_EQ(read.thrustCoefficients, table.thrustCoefficients);
    EXPECT_TRUE(read.torqueCoefficients.empty());
    // "# a rotor\n" is exactly ten characters, so this checks the comment mark, the space and the
    // line end of the first header line.
    EXPECT_EQ(performanceTableText(table, {"a rotor"}, 8.5).substr(0, 10), "# a rotor\n");
}

TEST(PerformanceTable, AFileThatCannotBeOpenedIsNamed)
{
    // The inner handler checks the message and then rethrows, because EXPECT_THROW alone checks
    // only the type and would report a missing exception if the handler swallowed it.
    EXPECT_THROW(
        {
            try {
                readPerformanceTable("/nonexistent/rotor.txt");
            } catch (const DescriptionError& error) {
                // No line number follows the name here, as no line has been read.
                EXPECT_STREQ(error.what(), "/nonexistent/rotor.txt: cannot open the performance table");
                throw;
            }
        },
        DescriptionError);
}

}  // namespace
}  // namespace discon::turbine
