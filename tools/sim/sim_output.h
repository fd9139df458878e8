#pragma once

#include <array>
#include <cstdio>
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

// Running means over the samples of a run whose hub-height wind, as the rotor saw it (turbulence included), lies
// below 10 m/s, between 10 and 13 m/s and at 13 m/s or more.
struct PhaseMeans {
    struct Phase {
        const char* name = "";
        double low = 0.0;
        double high = 0.0;
        double count = 0.0;
        double wind = 0.0;
        double power = 0.0;
        double speed = 0.0;
        double pitch = 0.0;
    };
    std::array<Phase, 3> phases;
};

PhaseMeans makePhaseMeans();
void addToPhases(PhaseMeans& means, const Sample& sample);
// The means as a table for a terminal, under a line that says what the phases are based on; each sample stands for
// sampleInterval seconds.
std::string phaseSummary(const PhaseMeans& means, double sampleInterval, bool turbulent);

// A run's CSV, written as the run goes so that a long run keeps no rows in memory.
struct CsvWriter {
    std::FILE* file = nullptr;
    std::string path;
    std::string buffer;
    bool failed = false;
};

bool openCsv(CsvWriter& csv, const std::string& path, const std::string& header, std::string& error);
void writeCsvRow(CsvWriter& csv, const Sample& sample);
bool closeCsv(CsvWriter& csv, std::string& error);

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
