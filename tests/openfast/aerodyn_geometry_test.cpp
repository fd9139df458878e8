// What the surface reads of AeroDyn's blade geometry and polar tables: the prebend, sweep and curvature columns,
// each node's user property (0 without the column), the tables' UserProp and InterpOrd.
#include <gtest/gtest.h>

#include <string>

#include "description_error.h"
#include "openfast_files.h"
#include "value_key_file.h"

namespace discon::openfast {
namespace {

std::string bladeText(const std::string& header, const std::string& rows)
{
    return "------- AERODYN BLADE DEFINITION INPUT FILE -------\n"
           "a test blade\n"
           "====== Blade Properties ======\n"
           "3   NumBlNds  - (-)\n" +
           header + "\n(m) (m) (m) (deg) (deg) (m) (-)\n" + rows;
}

TEST(AeroDynGeometry, PrebendSweepCurvatureAndTheUserPropertyPerNode)
{
    // Curve offset, sweep and user property differ from node to node, so a value taken from the
    // wrong row or column shows up.
    const std::string rows = "0.0  0.0   0.0  0.0  10.0 1.0 1  -5\n"
                             "5.0 -0.5   0.1 -2.0   5.0 0.8 1   0\n"
                             "10.0 -1.5  0.3 -6.0   0.0 0.5 1   5\n";
    const AeroDynBlade blade = parseAeroDynBlade(
        parseValueKeyText(bladeText("BlSpn BlCrvAC BlSwpAC BlCrvAng BlTwist BlChord BlAFID BlUserProp", rows),
                          "blade.dat", kModuleTitleLines),
        1);
    ASSERT_EQ(blade.nodes.size(), 3U);
    // Exact comparison holds only while the parser stores the columns as read, without converting
    // units.
    EXPECT_EQ(blade.nodes[2].curveOffset, -1.5);
    EXPECT_EQ(blade.nodes[2].sweepOffset, 0.3);
    EXPECT_EQ(blade.nodes[2].curveAngleDegrees, -6.0);
    EXPECT_EQ(blade.nodes[2].twistDegrees, 0.0);
    EXPECT_EQ(blade.nodes[0].userProperty, -5.0);
    EXPECT_EQ(blade.nodes[2].userProperty, 5.0);

    // Columns by name, in any order; without BlUserProp every node's is 0.
    const AeroDynBlade reordered = parseAeroDynBlade(
        parseValueKeyText(bladeText("BlSpn BlSwpAC BlCrvAC BlCrvAng BlTwist BlChord BlAFID",
                                    "0.0 0.0 0.0 0.0 10.0 1.0 1\n5.0 0.1 -0.5 -2.0 5.0 0.8 1\n"
                                    "10.0 0.3 -1.5 -6.0 0.0 0.5 1\n"),
                          "blade.dat", kModuleTitleLines),
        1);
    // Row 2 gives 0.1 and then -0.5 here, the sweep first. Reading by a fixed column order would
    // swap the two.
    EXPECT_EQ(reordered.nodes[1].curveOffset, -0.5);
    EXPECT_EQ(reordered.nodes[1].sweepOffset, 0.1);
    EXPECT_EQ(reordered.nodes[1].userProperty, 0.0);

    // Each case spoils row 2 alone. The value 1e300 is a finite number but far outside the closed
    // range, while 90 is refused because it is itself the excluded end of the open interval (-90,
    // 90).
    const struct {
        std::string rows;
        std::string message;
    } faults[] = {
        {"0.0 0.0 0.0 0.0 10.0 1.0 1 0\n5.0 1e300 0.0 0.0 5.0 0.8 1 0\n10.0 0.0 0.0 0.0 0.0 0.5 1 0\n",
         "blade.dat:8: BlCrvAC: row 2: must lie in [-500, 500] m, not 1e+300"},
        {"0.0 0.0 0.0 0.0 10.0 1.0 1 0\n5.0 0.0 0.0 90 5.0 0.8 1 0\n10.0 0.0 0.0 0.0 0.0 0.5 1 0\n",
         "blade.dat:8: BlCrvAng: row 2: must lie in (-90, 90) deg, not 90"},
    };
    for (const auto& fault : faults) {
        // Stays in place when nothing is thrown, so a fault that the parser accepts fails the
        // comparison with this text.
        std::string message = "no error";
        try {
            parseAeroDynBlade(parseValueKeyText(bladeText("BlSpn BlCrvAC BlSwpAC BlCrvAng BlTwist BlChord BlAFID "
                                                          "BlUserProp",
                                                          fault.rows),
                                                "blade.dat", kModuleTitleLines),
                              1);
        } catch (const turbine::DescriptionError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, fault.message);
    }
}

std::string polarText(const std::string& order, double firstProperty, double secondProperty)
{
    std::string text = order + "   InterpOrd\n1 NonDimArea\n0 NumCoords\n\"unused\" BL_file\n2 NumTabs\n";
    for (const double property : {firstProperty, secondProperty}) {
        text += "1.0 Re\n" + std::to_string(property) +
                " UserProp\nFalse InclUAdata\n3 NumAlf\n-180 0 0.1 0\n0 0.3 0.01 -0.05\n180 0 0.1 0\n";
    }
    return text;
}

TEST(AeroDynGeometry, TablesByUserPropertyAndTheirInterpolationOrder)
{
    const PolarColumns columns;
    // Zero title lines, unlike the blade text above, because the first line already holds
    // InterpOrd.
    const AirfoilFile file = parseAirfoilFile(parseValueKeyText(polarText("1", -10.0, 10.0), "af.dat", 0), columns, 3);
    ASSERT_EQ(file.tables.size(), 2U);
    // Must be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(file.tables[1].userProperty.has_value());
    EXPECT_EQ(file.tables[1].userProperty->value, 10.0);
    EXPECT_EQ(file.interpolationOrder, 1);
    EXPECT_EQ(parseAirfoilFile(parseValueKeyText(polarText("\"DEFAULT\"", -10.0, 10.0), "af.dat", 0), columns, 3)
                  .interpolationOrder,
              3);

    // The first case swaps the two properties. The fall from 10 to -10 shows only at the second
    // table, so its line, 14, is the one named.
    const struct {
        std::string text;
        std::string message;
    } faults[] = {
        {polarText("1", 10.0, -10.0), "af.dat:14: UserProp: with AFTabMod 3 the tables' user properties must rise: "
                                      "table 2's -10 follows 10"},
        {polarText("2", -10.0, 10.0), "af.dat:1: InterpOrd: must be 1 (linear) or 3 (cubic spline), not 2"},
    };
    for (const auto& fault : faults) {
        std::string message = "no error";
        try {
            parseAirfoilFile(parseValueKeyText(fault.text, "af.dat", 0), columns, 3);
        } catch (const turbine::DescriptionError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, fault.message);
    }
}

}  // namespace
}  // namespace discon::openfast
