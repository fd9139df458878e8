#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim_output.h"

namespace discon::sim {
namespace {

// The part of a plot command that draws the curve with the given title.
std::string clauseOf(const std::string& script, const std::string& title)
{
    const std::size_t at = script.find("title '" + title + "'");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t plot = script.rfind("plot ", at);
    const std::size_t again = script.rfind("'' ", at);
    const std::size_t start = plot == std::string::npos ? again
                                                        : (again == std::string::npos ? plot : std::max(plot, again));
    return script.substr(start, at - start);
}

TEST(Figures, DemandsAreDashedBesideTheirSolidActuatorsAndNoKeyIsStruckThrough)
{
    const std::string run = runPlotScript("run.csv", "run.png", "run");
    for (const auto& [actuator, demand] :
         {std::pair{"pitch (actuator)", "pitch demand"}, std::pair{"generator torque (actuator)", "torque demand"}}) {
        const std::string solid = clauseOf(run, actuator);
        const std::string dashed = clauseOf(run, demand);
        ASSERT_FALSE(solid.empty()) << actuator;
        ASSERT_FALSE(dashed.empty()) << demand;
        EXPECT_EQ(solid.find(" dt "), std::string::npos) << solid;
        EXPECT_NE(dashed.find(" dt "), std::string::npos) << dashed;
    }

    // An opaque key is drawn over the curves, so that no line, its own reference line included, runs through it.
    for (const std::string& script : {run, sweepPlotScript("sweep.csv", "sweep.png", "sweep")}) {
        std::istringstream lines(script);
        int keys = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("set key")) {
                ++keys;
                EXPECT_NE(line.find(" opaque"), std::string::npos) << line;
            }
        }
        EXPECT_GT(keys, 0);
    }
}

}  // namespace
}  // namespace discon::sim
