#pragma once

#include <string>
#include <vector>

#include "base_description.h"
#include "describe_surface.h"
#include "model_figures.h"
#include "openfast_model.h"
#include "turbine_physics.h"

namespace discon::describe {

// What the command found and wrote, for the summary and the report.
struct DescribeResult {
    std::string modelPath;
    std::string name;
    std::string descriptionPath;
    std::string tablePath;
    const openfast::Model* model = nullptr;
    const ModelFigures* figures = nullptr;
    const BaseDescription* base = nullptr;  // null without a base
    const turbine::PerformanceTable* table = nullptr;
    double windSpeed = 0.0;
    double surfaceSeconds = 0.0;
    std::size_t nodesWithoutRoot = 0;
    SurfacePeak peak;
    double regionTwoPitch = 0.0;  // rad: limits.min_pitch, or 0 without a base
    turbine::PowerOptimum regionTwo;
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
};

// The summary for a terminal: the figures found, the surface (its grid, ranges, peak, region-2 optimum, the wind
// speed and what it neglects, how long it took), the files written, warnings and notes.
std::string summaryText(const DescribeResult& result);

// One row per grid point, by pitch then tip-speed ratio.
std::string surfaceCsv(const turbine::PerformanceTable& table);

// Cp against tip-speed ratio at several pitches, the region-2 optimum marked.
std::string surfacePlotScript(const DescribeResult& result, const std::string& csvPath, const std::string& pngPath);

// The pitches the figure shows: the grid's nearest to the region-2 pitch and 2, 4, 6, 10, 15, 20 and 30 deg above.
std::vector<double> shownPitches(const turbine::PerformanceTable& table, double regionTwoPitchDegrees);

}  // namespace discon::describe
