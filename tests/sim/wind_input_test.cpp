/*
 * Checks how wind text becomes a time series and how a seeded turbulence record is made.
 * parseWindText gets literal file contents and either yields times and speeds, which windSpeedAt
 * then interpolates, or fails with a message compared word for word. Two layouts are covered:
 * plain time and speed columns, and uniform wind files of 7 or 8 columns, whose unused columns are
 * reported through an optional string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "turbulence.h"
#include "wind_input.h"

namespace discon::sim {
namespace {

TEST(WindFile, ParsesColumnsCommentsAndSeparators)
{
    // Line endings are mixed on purpose: CR LF, LF, a lone CR, and none after the last line. The
    // text after the second comma and the extra numbers on the 10 s line must be ignored, and a
    // leading plus sign and an exponent must be read as part of a number.
    const std::string text = "# time [s]  wind [m/s]\r\n"
                             "\n"
                             "  0, 5.0\r\n"
                             "! a comment in another host's style\n"
                             "10\t7.5  180.0 0.0\n"
                             "15,6.25,gust ahead\r"
                             "+20 1e1";
    std::string error;
    const auto wind = parseWindText(text, "ramp.txt", error);
    // The assertion leaves the test on failure, so the result is not dereferenced when parsing
    // gave nothing.
    ASSERT_TRUE(wind) << error;
    EXPECT_EQ(wind->times, (std::vector<double>{0.0, 10.0, 15.0, 20.0}));
    EXPECT_EQ(wind->speeds, (std::vector<double>{5.0, 7.5, 6.25, 10.0}));
    // Outside the record the first or last speed is held; inside it the speed is linear between
    // points, so 17.5 s, halfway from 6.25 to 10, gives 8.125.
    EXPECT_DOUBLE_EQ(windSpeedAt(*wind, -1.0), 5.0);
    EXPECT_DOUBLE_EQ(windSpeedAt(*wind, 5.0), 6.25);
    EXPECT_DOUBLE_EQ(windSpeedAt(*wind, 10.0), 7.5);
    EXPECT_DOUBLE_EQ(windSpeedAt(*wind, 17.5), 8.125);
    EXPECT_DOUBLE_EQ(windSpeedAt(*wind, 99.0), 10.0);
    EXPECT_DOUBLE_EQ(windSpeedAt(steadyWind(8.0), 1234.5), 8.0);

    // Blanks or tabs around a comma belong to the separator, and a trailing comma adds no value
    // that could spoil the line.
    for (const char* csv : {"0,8.5\n", "0, 8.5\n", "0 ,8.5,\n", "\t0\t,\t8.5\n", "0 8.5\n"}) {
        const auto line = parseWindText(csv, "w.txt", error);
        ASSERT_TRUE(line) << csv << ": " << error;
        EXPECT_EQ(line->speeds, std::vector<double>{8.5}) << csv;
    }
}

TEST(WindFile, FaultsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 5\n10\n", "w.txt:2: expected a time [s] and a wind speed [m/s]"},
        {"0 5\n10,\n", "w.txt:2: expected a time [s] and a wind speed [m/s]"},
        {"0 5\n,10\n", "w.txt:2: expected a time [s] and a wind speed [m/s]"},
        {"0 8,5\n", "w.txt:1: decimal comma in \"8,5\": write 8.5 (a line with a comma is split at its commas)"},
        {"0 5\n10\t12,25 180\n",
         "w.txt:2: decimal comma in \"12,25\": write 12.25 (a line with a comma is split at its commas)"},
        {"0,8 5\n", "w.txt:1: \"8 5\" is not one number (a line with a comma is split at its commas only)"},
        {"0 5\n10 fast\n", "w.txt:2: not a number: \"fast\""},
        {"0 5\n1.5x 6\n", "w.txt:2: not a number: \"1.5x\""},
        {"0 5\n10 8;5\n", "w.txt:2: not a number: \"8;5\""},
        {"0 5\n# c\n10 nan\n", "w.txt:3: not a finite number: \"nan\""},
        {"0 5\n10 -inf\n", "w.txt:2: not a finite number: \"-inf\""},
        {"0 5\n10 1e400\n", "w.txt:2: number out of range: \"1e400\""},
        {"0 5\n1e400 5\n", "w.txt:2: number out of range: \"1e400\""},
        {"0 5\n2e9 5\n", "w.txt:2: time beyond 1e9 s: \"2e9\""},
        {"0 5\n10 -1\n", "w.txt:2: negative wind speed: \"-1\""},
        {"0 5\n10 70.5\n",
         "w.txt:2: wind speed above 70 m/s: \"70.5\" (the second column is the hub-height wind in m/s)"},
        {"0 5\n10 6\n10 7\n", "w.txt:3: time does not rise above the previous line's"},
        {"0 5\r\n10 6\r\n9 7\r\n", "w.txt:3: time does not rise above the previous line's"},
        {"0 5\r10 6\r9 7\r", "w.txt:3: time does not rise above the previous line's"},
        {"", "w.txt: no data (expected lines of time [s] and wind speed [m/s])"},
        {"# only a comment\n\n", "w.txt: no data (expected lines of time [s] and wind speed [m/s])"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseWindText(c.text, "w.txt", error)) << c.text;
        // The whole message is compared, so rewording one in the parser means changing its case
        // here too.
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    EXPECT_FALSE(readWindFile("/nonexistent/wind.txt", error));
    EXPECT_EQ(error, "/nonexistent/wind.txt: cannot open the wind file");
    // Both limits belong to the valid range: calm air and exactly 70 m/s are accepted, whereas
    // 70.5 is refused above.
    const auto edge = parseWindText("0 0\n1 70\n", "w.txt", error);
    ASSERT_TRUE(edge) << error;
    EXPECT_EQ(edge->speeds, (std::vector<double>{0.0, 70.0}));
}

// An InflowWind uniform wind file: the hub-height wind is the horizontal speed plus the gust speed, and what the
// simulator leaves out is named with its first non-zero value.
TEST(WindFile, UniformWindFileGivesHorizontalSpeedPlusGust)
{
    const std::string text = "! Time Wind Wind Vert. Horiz. Vert. LinV Gust\n"
                             "0   10  0   0    0   0    0   0\n"
                             "10  12  0   0    0   0.2  0   1.5\n"
                             "20  14  30  0.5  0   0.2  0   0\n";
    std::string error;
    // Filled beforehand to show that the parser replaces the text instead of adding to it.
    std::string dropped = "left from before";
    const auto wind = parseWindText(text, "w.hh", error, &dropped);
    ASSERT_TRUE(wind) << error;
    EXPECT_EQ(wind->times, (std::vector<double>{0.0, 10.0, 20.0}));
    // At 10 s the speed is 12 + 1.5 = 13.5 m/s; the 30 deg direction at 20 s does not reduce the
    // 14.
    EXPECT_EQ(wind->speeds, (std::vector<double>{10.0, 13.5, 14.0}));
    EXPECT_EQ(dropped, "w.hh: the simulator takes the hub-height wind as the horizontal speed plus the gust speed, and "
                       "drops the non-zero direction (30 deg at line 4), vertical speed (0.5 m/s at line 4), power-law "
                       "shear (0.2 at line 3)");

    // Seven columns are the same layout without a gust speed. The string still holds the previous
    // note, so an empty result proves that it was cleared.
    const auto older = parseWindText("0 8 0 0 0 0 0\n5 9 0 0 0 0 0\n", "w.wnd", error, &dropped);
    ASSERT_TRUE(older) << error;
    EXPECT_EQ(older->speeds, (std::vector<double>{8.0, 9.0}));
    EXPECT_EQ(dropped, "") << "nothing dropped: nothing said";

    // Every other file reads as before: the first data line has other than 7 or 8 numbers split at blanks.
    const char* const twoColumnFiles[] = {
        "0 8 0 0 0 0 0 0 0\n5 9 0 0 0 0 0 0 0\n",   "0 8 1 1 1 1\n5 9 1 1 1 1\n", "0,8,1,1,1,1,1,1\n5,9,1,1,1,1,1,1\n",
        "0 8 0 0 0 0 0 gust\n5 9 0 0 0 0 0 gust\n", "0 8\n5 9 1 1 1 1 1 1\n",
    };
    // Reading the comma case as a uniform file would give 8 + 1 = 9 m/s in its first row instead
    // of 8. The last case shows that the first data line settles the layout, even when a later
    // line has eight numbers.
    for (const char* file : twoColumnFiles) {
        const auto two = parseWindText(file, "w.txt", error, &dropped);
        ASSERT_TRUE(two) << file << ": " << error;
        EXPECT_EQ(two->speeds, (std::vector<double>{8.0, 9.0})) << file;
        EXPECT_EQ(dropped, "") << file;
    }
}

TEST(WindFile, UniformWindFaultsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // The 70 m/s limit applies to the sum: 60 and 15 pass separately but make 75. Likewise 3 - 4 =
    // -1 is refused although a negative gust is not itself a fault. The first data line also fixes
    // the column count, so a seven-column line after an eight-column one fails.
    const Case cases[] = {
        {"0 10 0 0 0 0 0 0\n5 60 0 0 0 0 0 15\n",
         "w.hh:2: hub-height wind speed above 70 m/s: horizontal speed \"60\" + gust speed \"15\""},
        {"0 3 0 0 0 0 0 -4\n", "w.hh:1: negative hub-height wind speed: horizontal speed \"3\" + gust speed \"-4\""},
        {"0 75 0 0 0 0 0\n", "w.hh:1: hub-height wind speed above 70 m/s: horizontal speed \"75\""},
        {"0 10 0 0 0 0 0 0\n0 11 0 0 0 0 0 0\n", "w.hh:2: time does not rise above the previous line's"},
        {"2e9 10 0 0 0 0 0 0\n", "w.hh:1: time beyond 1e9 s: \"2e9\""},
        {"0 10 0 0 0 0 0 0\n5 x 0 0 0 0 0 0\n", "w.hh:2: horizontal speed: not a number: \"x\""},
        {"0 10 0 0 0 0 0 0\n5 10 0 0 0 0 0\n",
         "w.hh:2: expected 8 columns (time, horizontal speed, direction, vertical speed, horizontal shear, power-law "
         "shear, linear vertical shear, gust speed) as on the first data line, found 7"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseWindText(c.text, "w.hh", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(Turbulence, IsSeededAndHasTheIntensityAskedFor)
{
    const Turbulence a = makeTurbulence(0.1, 12.0, 600.0, 7);
    const Turbulence b = makeTurbulence(0.1, 12.0, 600.0, 7);
    const Turbulence c = makeTurbulence(0.1, 12.0, 600.0, 8);
    // At least 600 s must be covered, about 6000 samples at a 0.1 s step; as an assertion it also
    // guards the indexing of samples below.
    ASSERT_GE(static_cast<double>(a.samples.size()) * a.sampleStep, 600.0);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples);

    double sum = 0.0;
    double squares = 0.0;
    for (const double sample : a.samples) {
        sum += sample;
        squares += sample * sample;
    }
    const auto n = static_cast<double>(a.samples.size());
    EXPECT_NEAR(sum / n, 0.0, 1e-9);
    // The root mean square equals the standard deviation only because the mean was just shown to
    // be zero. The samples are thus normalised to unit deviation, not given in m/s.
    EXPECT_NEAR(std::sqrt(squares / n), 1.0, 1e-9);

    // Most of the energy is at low frequency: neighbouring samples 0.1 s apart are strongly correlated.
    double lagged = 0.0;
    // Writing the bound as i + 1 keeps the last pair inside the vector and avoids subtracting from
    // an unsigned size.
    for (std::size_t i = 0; i + 1 < a.samples.size(); ++i) {
        lagged += a.samples[i] * a.samples[i + 1];
    }
    // With zero mean and unit variance this average is the correlation at a lag of one sample;
    // uncorrelated noise would give about 0.
    EXPECT_GT(lagged / n, 0.9);
    // Since 0.05 s lies midway between the first two samples, linear interpolation must return
    // their mean.
    EXPECT_DOUBLE_EQ(turbulenceAt(a, 0.05), 0.5 * (a.samples[0] + a.samples[1]));
}

}  // namespace
}  // namespace discon::sim
