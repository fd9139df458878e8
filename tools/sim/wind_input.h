#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace discon::sim {

// Hub-height wind speed against time, linearly interpolated; held at the first and last value outside the table.
struct WindHistory {
    std::vector<double> times;   // s, strictly rising
    std::vector<double> speeds;  // m/s
};

WindHistory steadyWind(double speed);

// Parses wind-file text: one sample per line, time [s] then wind speed [m/s], separated by blanks, tabs or a
// comma; further columns are ignored. Blank lines and lines whose first non-blank character is '#' or '!' are
// skipped. On a fault returns nothing and sets error to "<source>:<line>: <reason>" (or "<source>: <reason>").
std::optional<WindHistory> parseWindText(std::string_view text, std::string_view source, std::string& error);
std::optional<WindHistory> readWindFile(const std::string& path, std::string& error);

double windSpeedAt(const WindHistory& wind, double time);
double lastTime(const WindHistory& wind);
double meanWindSpeed(const WindHistory& wind, double duration);

// Parses a whole token as a finite decimal number, locale-independently.
std::optional<double> parseNumber(std::string_view text);

}  // namespace discon::sim
