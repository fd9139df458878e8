#pragma once

#include <string>
#include <vector>

#include "simulation.h"

namespace discon::sim {

std::string runCsvHeader();
void appendRunCsvRow(std::string& text, const Sample& sample);

std::string sweepCsvHeader();
void appendSweepCsvRow(std::string& text, const SweepPoint& point);

// The sweep as a table for a terminal.
std::string sweepTable(const std::vector<SweepPoint>& points);

// Means over the parts of a run whose wind (without turbulence) lies below 10 m/s, between 10 and 13 m/s and at
// 13 m/s or more, as a table for a terminal; samples[0] is the starting state and is left out.
std::string phaseSummary(const std::vector<Sample>& samples, double sampleInterval);

bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

// gnuplot scripts that read the CSV and write the PNG (paths made absolute so the script can be run again).
std::string runPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title);
std::string sweepPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title);

enum class FigureResult { made, skipped, failed };

// Saves the script beside the figure and runs it through gnuplot when gnuplot is installed; what happened goes to
// note (a line for the user).
FigureResult makeFigure(const std::string& scriptPath, const std::string& script, const std::string& pngPath,
                        std::string& note);

bool programOnPath(const std::string& name);

}  // namespace discon::sim
