#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "gnuplot_figure.h"
#include "simulation.h"

namespace discon::sim {

// What the outputs say about the turbine flown: the range of its performance table and its cut-out wind for the
// warnings, its rated figures for the phases and the figures' reference lines.
struct TurbineFigures {
    std::string tableName;  // the performance table's file name
    double lowestTipSpeedRatio = 0.0;
    double highestTipSpeedRatio = 0.0;
    double lowestPitch = 0.0;  // rad
    double highestPitch = 0.0;
    double cutOutWind = 0.0;       // m/s
    double ratedWind = 0.0;        // m/s; the cut-out wind when the rotor never reaches rated power
    double ratedRotorSpeed = 0.0;  // rad/s
    double ratedPower = 0.0;       // W, electrical
    double bestTipSpeedRatio = 0.0;
    // Above rated wind: the table's pitch (rad) that holds rated power at rated speed, every 1 m/s to cut-out.
    std::vector<std::pair<double, double>> ratedPitch;
};

TurbineFigures turbineFigures(const Turbine& turbine);

// "tip-speed ratio 2.50 to 11.00, pitch -2.00 to 26.00 deg"
std::string tableRangeText(const TurbineFigures& figures);

// The CSV's columns: a sample's values in the header's units, and the decimals each is written with (unless in full,
// as the shortest text that reads back as the same double).
inline constexpr std::size_t kRunCsvColumns = 11;
std::string runCsvHeader();
std::array<double, kRunCsvColumns> runCsvFields(const Sample& sample);
void appendRunCsvRow(std::string& text, const Sample& sample, bool full = false);

// A row of values, each as the shortest text that reads back as the same double (the CSVs in full precision).
void appendShortestCsvRow(std::string& text, const double* values, std::size_t count);

inline constexpr std::size_t kSweepCsvColumns = 10;
std::string sweepCsvHeader();
std::array<double, kSweepCsvColumns> sweepCsvFields(const SweepPoint& point);
void appendSweepCsvRow(std::string& text, const SweepPoint& point, bool full = false);

// The sweep as a table for a terminal: a row that is not valid says why, and lines under the table name its wind
// speeds.
std::string sweepTable(const std::vector<SweepPoint>& points, const TurbineFigures& figures);

// Running means over the samples of a run whose hub-height wind, as the rotor saw it (turbulence included), lies
// below, around (within 1.5 m/s of the rated wind, rounded to 0.5 m/s) and above rated: for the reference turbine
// below 10 m/s, between 10 and 13 m/s and at 13 m/s or more.
struct PhaseMeans {
    struct Phase {
        std::string name;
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

PhaseMeans makePhaseMeans(double ratedWind);
void addToPhases(PhaseMeans& means, const Sample& sample);
// The means as a table for a terminal, under a line that says what the phases are based on; each sample stands for
// sampleInterval seconds.
std::string phaseSummary(const PhaseMeans& means, double sampleInterval, bool turbulent);

// The rows of a run that lie outside what the model covers: the performance table's range, or winds above cut-out.
struct Excursion {
    std::int64_t rows = 0;  // rows after the first, each standing for the interval before it
    bool seen = false;      // any row, the first included
    double firstTime = 0.0;
    double firstTipSpeedRatio = 0.0;
    double firstPitch = 0.0;
    double lowestWind = 0.0;
    double highestWind = 0.0;
};

void addToExcursion(Excursion& excursion, const Sample& sample, bool firstRow);

// The summary's warnings, empty when the excursion holds no row: how long, from when and in which winds.
std::string tableExcursionText(const Excursion& excursion, double sampleInterval, double runTime,
                               const TurbineFigures& figures);
std::string cutOutExcursionText(const Excursion& excursion, double sampleInterval, double runTime,
                                const TurbineFigures& figures);

// A run's CSV, written as the run goes so that a long run keeps no rows in memory.
struct CsvWriter {
    std::FILE* file = nullptr;
    std::string path;
    std::string buffer;
    bool failed = false;
    bool fullPrecision = false;
};

bool openCsv(CsvWriter& csv, const std::string& path, const std::string& header, std::string& error);
void writeCsvRow(CsvWriter& csv, const Sample& sample);
bool closeCsv(CsvWriter& csv, std::string& error);

bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

// gnuplot scripts that read the CSV and write the PNG (paths made absolute so the script can be run again); the
// reference lines are the turbine's.
std::string runPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title,
                          const TurbineFigures& figures);
std::string sweepPlotScript(const std::string& csvPath, const std::string& pngPath, const std::string& title,
                            const TurbineFigures& figures, const std::vector<SweepPoint>& points);

using tools::FigureResult;

// Saves the script beside the figure and runs it through gnuplot when gnuplot is installed; what happened goes to
// note (a line for the user).
FigureResult makeFigure(const std::string& scriptPath, const std::string& script, const std::string& pngPath,
                        std::string& note);

}  // namespace discon::sim
