/*
 * Feeds short in-memory texts to the uniform wind reader and checks three things: the samples
 * parseUniformWind returns, which texts isUniformWindText recognises, and the exact message of the
 * DescriptionError thrown for bad input. Recognition is looser than reading, so a text can be
 * recognised and still be refused by the parser.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "description_error.h"
#include "uniform_wind.h"

namespace discon::openfast {
namespace {

using Values = std::array<double, UniformWindColumn::kCount>;

TEST(UniformWind, ReadsEightAndSevenColumnsBesideComments)
{
    const std::string eight = "! Time  Wind  Wind  Vert.  Horiz.  Vert.  LinV  Gust\r\n"
                              "!       Speed Dir   Speed  Shear   Shear  Shear Speed\r\n"
                              "\r\n"
                              "  0.0   12    30    0.5    0.1     0.2    0.3   1.5\r\n"
                              "# a comment in the simulator's style\r\n"
                              "\t1e1\t+13\t-30\t0\t0\t0\t0\t0\r\n";
    const UniformWind wind = parseUniformWind(eight, "w.hh");
    EXPECT_EQ(wind.columns, 8U);
    ASSERT_EQ(wind.samples.size(), 2U);
    EXPECT_EQ(wind.samples[0].values, (Values{0.0, 12.0, 30.0, 0.5, 0.1, 0.2, 0.3, 1.5}));
    EXPECT_EQ(wind.samples[0].line, 4U);
    EXPECT_EQ(wind.samples[0].texts[UniformWindColumn::kGustSpeed], "1.5");
    EXPECT_EQ(wind.samples[1].values, (Values{10.0, 13.0, -30.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    // The text keeps the spelling of the file, 1e1, beside the converted value 10.
    EXPECT_EQ(wind.samples[1].texts[UniformWindColumn::kTime], "1e1");
    EXPECT_EQ(wind.samples[1].line, 6U);

    // A lone carriage return also ends a line, and the last line needs no ending at all. The
    // absent gust speed is filled with 0, so columns is what tells it from a written zero.
    const UniformWind older = parseUniformWind("! no gust column\r0 8 0 0 0 0.2 0\r5 9 0 0 0 0.2 0", "old.wnd");
    EXPECT_EQ(older.columns, 7U);
    ASSERT_EQ(older.samples.size(), 2U);
    EXPECT_EQ(older.samples[1].values, (Values{5.0, 9.0, 0.0, 0.0, 0.0, 0.2, 0.0, 0.0}));
    EXPECT_EQ(older.samples[1].texts[UniformWindColumn::kGustSpeed], "");
    EXPECT_EQ(older.samples[1].line, 3U);
}

// The first data line decides: 7 or 8 blank-separated fields of the form of a number.
TEST(UniformWind, IsRecognisedByItsFirstDataLine)
{
    struct Case {
        const char* text;
        bool uniform;
    };
    // A short second row doesn't undo the recognition, and a good second row doesn't rescue a
    // short first one. Six or nine fields are refused, and a comma-separated line fails because it
    // is a single field.
    const Case cases[] = {
        {"0 12 0 0 0 0 0 0\n", true},
        {"0 12 0 0 0 0 0\n", true},
        {"! header\n# note\n\n  0\t12 0 0 0 0 0 0\n", true},
        {"0 12 nan 0 0 0 0 1e400\n", true},  // the reader, not the recognition, refuses these
        {"0 12 0 0 0 0 0 0\n5 9\n", true},
        {"0 12\n5 9 0 0 0 0 0 0\n", false},
        {"0 12 0 0 0 0\n", false},
        {"0 12 0 0 0 0 0 0 0\n", false},
        {"0,12,0,0,0,0,0,0\n", false},
        {"0 12 0 0 0 0 0 gust\n", false},
        {"! only comments\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUniformWindText(c.text), c.uniform) << c.text;
    }
}

TEST(UniformWind, FaultsNameTheLineAndTheColumn)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 12 0 0 0 0 0 0\n! c\n5 12 0 0 0 0 0\n",
         "w.hh:3: expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, power-law "
         "shear, linear vertical shear, gust speed) as on the first data line, found 7"},
        {"0 12 0 0 0 0 0\n5 12 0 0 0 0 0 0\n",
         "w.hh:2: expected 7 columns (time, horizontal speed, direction, vertical speed, horizontal shear, power-law "
         "shear, linear vertical shear) as on the first data line, found 8"},
        {"0 12\n",
         "w.hh:1: expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, power-law "
         "shear, linear vertical shear, gust speed), or 7 without the gust speed, found 2"},
        {"0 12 0 0 0 0 0 0\n5 12 0 0 0 0 0 fast\n", "w.hh:2: gust speed: not a number: \"fast\""},
        {"0 12 0 0 0 0 0 0\n5 12,5 0 0 0 0 0 0\n", "w.hh:2: horizontal speed: not a number: \"12,5\""},
        {"0 12 nan 0 0 0 0 0\n", "w.hh:1: direction: not a finite number: \"nan\""},
        {"0 12 0 0 0 -inf 0 0\n", "w.hh:1: power-law shear: not a finite number: \"-inf\""},
        {"1e400 12 0 0 0 0 0 0\n", "w.hh:1: time: number out of range: \"1e400\""},
        {"! header only\n\n", "w.hh: no data (expected lines of time, horizontal speed, direction, vertical speed, "
                              "horizontal shear, power-law shear, linear vertical shear, gust speed)"},
    };
    for (const Case& c : cases) {
        try {
            parseUniformWind(c.text, "w.hh");
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const turbine::DescriptionError& error) {
            // The whole message is compared, so any change of wording in the reader must be made
            // here too.
            EXPECT_EQ(std::string(error.what()), c.error) << c.text;
        }
    }
}

}  // namespace
}  // namespace discon::openfast
