/*
 * Checks the text the simulator's output functions produce, calling them directly, without running
 * a simulation or gnuplot. The plot scripts are examined as strings, with clauseOf() cutting out
 * the part that belongs to one curve. The turbine's figures come from the example description
 * through referenceFigures(), and a test that needs another turbine changes a copy. The phase
 * bounds and CSV rows are checked from values given in the tests themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>

#include "sim_output.h"
#include "turbine_physics.h"

namespace discon::sim {
namespace {

// The part of a plot command that draws the curve with the given title.
std::string clauseOf(const std::string& script, const std::string& title)
{
    const std::size_t at = script.find("title '" + title + "'");
    if (at == std::string::npos) {
        // An empty result means that no curve has this title. Callers must assert against it,
        // since a search for something absent would succeed in an empty string.
        return {};
    }
    // A curve starts either at the plot command or, when it reuses the previous data file, at an
    // empty file name in quotes. Whichever lies closer before the title is its start.
    const std::size_t plot = script.rfind("plot ", at);
    const std::size_t again = script.rfind("'' ", at);
    // npos is the largest value of its type, so taking the maximum without these tests would pick
    // a failed search. At least one of the two must be found, as substr() throws on npos.
    const std::size_t start = plot == std::string::npos ? again
                                                        : (again == std::string::npos ? plot : std::max(plot, again));
    return script.substr(start, at - start);
}

// Loaded on the first call and then shared by the tests in this process, so it is handed out as
// const.
const TurbineFigures& referenceFigures()
{
    static const TurbineFigures figures = turbineFigures(
        turbine::loadTurbine(std::string(DISCON_EXAMPLES_DIR) + "/vorn5mw.yaml"));
    return figures;
}

TEST(Figures, DemandsAreDashedBesideTheirSolidActuatorsAndNoKeyIsStruckThrough)
{
    const std::string run = runPlotScript("run.csv", "run.png", "run", referenceFigures());
    for (const auto& [actuator, demand] :
         {std::pair{"pitch (actuator)", "pitch demand"}, std::pair{"generator torque (actuator)", "torque demand"}}) {
        const std::string solid = clauseOf(run, actuator);
        const std::string dashed = clauseOf(run, demand);
        ASSERT_FALSE(solid.empty()) << actuator;
        ASSERT_FALSE(dashed.empty()) << demand;
        // In gnuplot "dt" sets the dash type, so its absence is taken to mean a solid line.
        EXPECT_EQ(solid.find(" dt "), std::string::npos) << solid;
        EXPECT_NE(dashed.find(" dt "), std::string::npos) << dashed;
    }

    // An opaque key is drawn over the curves, so that no line, its own reference line included, runs through it.
    for (const std::string& script :
         {run, sweepPlotScript("sweep.csv", "sweep.png", "sweep", referenceFigures(), {})}) {
        std::istringstream lines(script);
        int keys = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("set key")) {
                ++keys;
                EXPECT_NE(line.find(" opaque"), std::string::npos) << line;
            }
        }
        // Without this count a script that sets no key at all would pass the loop unnoticed.
        EXPECT_GT(keys, 0);
    }
}

// The reference lines are the turbine's: its rated speed and power, the table's best tip-speed ratio and the pitch
// that holds rated power at rated speed, which for the reference turbine are its published operating points.
TEST(Figures, ReferenceLinesComeFromTheTurbine)
{
    const TurbineFigures& figures = referenceFigures();
    EXPECT_NEAR(figures.ratedWind, 11.45, 0.01);
    // Pairs of wind speed in m/s and pitch in degrees.
    const std::pair<double, double> published[] = {{12, 3.9},  {14, 8.7},  {16, 12.0}, {18, 14.9},
                                                   {20, 17.4}, {22, 19.8}, {25, 23.1}};
    for (const auto& [wind, degrees] : published) {
        const auto point = std::find_if(figures.ratedPitch.begin(), figures.ratedPitch.end(),
                                        [wind](const auto& entry) { return entry.first == wind; });
        ASSERT_NE(point, figures.ratedPitch.end()) << wind;
        // The figures hold the pitch in radians. The published angles are rounded to 0.1 deg,
        // which alone can account for 0.05 of the margin.
        EXPECT_NEAR(point->second * 180.0 / 3.14159265358979, degrees, 0.06) << wind;
    }
    const std::string run = runPlotScript("run.csv", "run.png", "run", figures);
    EXPECT_NE(run.find("title 'rated 12.1 rpm'"), std::string::npos) << run;
    EXPECT_NE(run.find("5 with lines dt 2 lc rgb 'gray40' title 'rated 5 MW'"), std::string::npos) << run;

    TurbineFigures other = figures;
    // 0.8 rad/s times 30 / pi is 7.64 rpm, the number expected in the title. The best tip-speed
    // ratio is left as it was and so must still read 7.55.
    other.ratedRotorSpeed = 0.8;
    other.ratedPower = 12.5e6;
    other.ratedPitch.clear();
    const std::string sweep = sweepPlotScript("sweep.csv", "sweep.png", "sweep", other, {});
    EXPECT_NE(sweep.find("title 'rated 7.64 rpm'"), std::string::npos) << sweep;
    EXPECT_NE(sweep.find("title 'rated 12.5 MW'"), std::string::npos) << sweep;
    EXPECT_NE(sweep.find("title 'best of the table: 7.55'"), std::string::npos) << sweep;
    EXPECT_EQ(sweep.find("$reference"), std::string::npos) << "no points, no curve";
}

TEST(Phases, GoAroundTheTurbinesRatedWind)
{
    const PhaseMeans reference = makePhaseMeans(11.45);
    EXPECT_EQ(reference.phases[0].name, "below rated (wind < 10 m/s)");
    EXPECT_EQ(reference.phases[1].name, "around rated (10 to 13 m/s)");
    EXPECT_EQ(reference.phases[2].name, "above rated (wind >= 13 m/s)");
    // The bounds are whole numbers that move with the rated wind: 11.45 gives 10 to 13 and 10.3
    // gives 9 to 12. The last phase starts where the middle one ends, leaving no gap.
    const PhaseMeans other = makePhaseMeans(10.3);
    EXPECT_EQ(other.phases[1].name, "around rated (9 to 12 m/s)");
    EXPECT_EQ(other.phases[1].low, 9.0);
    EXPECT_EQ(other.phases[2].low, 12.0);
}

TEST(Csv, InFullEachNumberReadsBackAsTheSameDouble)
{
    // The sample holds rad/s and radians, while the row shows rpm and degrees: 0.1 / 3 rad becomes
    // 1.9099 deg, and 1e-7 rad vanishes to 0.0000. The thirds have no short decimal form, so they
    // test the full precision.
    const Sample sample{0.0125,   11.4,     1.2671090000000001, 122.90957, 0.1 / 3.0, 1e-7,
                        43093.55, 43093.55, 5.0e6 / 3.0,        7.55,      0.46686,   true};
    std::string fixed;
    std::string full;
    appendRunCsvRow(fixed, sample);
    appendRunCsvRow(full, sample, true);
    EXPECT_EQ(fixed, "0.0125,11.4000,12.10000,122.9096,1.9099,0.0000,43093.55,43093.55,1666666.7,7.5500,0.46686\n");
    std::istringstream fields(full);
    std::string field;
    std::size_t column = 0;
    for (const double value : runCsvFields(sample)) {
        // The last column ends at the newline instead of a comma, so the separator changes there.
        ASSERT_TRUE(std::getline(fields, field, column + 1 == kRunCsvColumns ? '\n' : ','));
        double parsed = 0.0;
        std::from_chars(field.data(), field.data() + field.size(), parsed);
        // Exact equality is meant: the digits written must be enough to give back the same double.
        EXPECT_EQ(parsed, value) << field;
        ++column;
    }
    EXPECT_EQ(full.substr(0, 12), "0.0125,11.4,") << "no padding to fixed decimals";
}

}  // namespace
}  // namespace discon::sim
