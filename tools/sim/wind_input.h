#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace discon::sim {

// Hub-height wind speed against time, linearly interpolated; held at the first and last value outside the table.
struct WindHistory {
    std::vector<double> times;   // s, strictly rising
    std::vector<double> speeds;  // m/s, from 0 to kMaxWindSpeed
};

// No hub-height wind in m/s goes above this: a larger value is taken for a fault (a column in other units).
inline constexpr double kMaxWindSpeed = 70.0;  // m/s

WindHistory steadyWind(double speed);

// Parses wind-file text: one sample per line, time [s] then wind speed [m/s]; further columns are ignored. A line
// without a comma is split at blanks and tabs; a line with a comma is split at its commas only, blanks around a
// field ignored, so that a decimal comma ("0 8,5") is refused rather than read as a separator. Blank lines and
// lines whose first non-blank character is '#' or '!' are skipped; LF, CR LF and CR all end a line. On a fault
// returns nothing and sets error to "<source>:<line>: <reason>" (or "<source>: <reason>"). The file path reads the
// file whole and hands it here.
// Text whose first data line has 7 or 8 numbers separated by blanks is an InflowWind uniform wind file instead:
// the hub-height wind is its horizontal speed plus its gust speed. What such a file gives beyond that (direction,
// vertical speed, shears) is dropped; dropped, when given, is set to a line that says what, or emptied.
std::optional<WindHistory> parseWindText(std::string_view text, std::string_view source, std::string& error,
                                         std::string* dropped = nullptr);
std::optional<WindHistory> readWindFile(const std::string& path, std::string& error, std::string* dropped = nullptr);

// Why a sample (time [s], wind speed [m/s], both finite, with their texts for the message) may not follow the
// history so far: a time beyond 1e9 s, a negative speed or one above kMaxWindSpeed, a time that does not rise; empty
// when it may.
std::string sampleFault(const WindHistory& wind, double time, std::string_view timeText, double speed,
                        std::string_view speedText);

// A history from samples held in memory, with the wind file's checks; a fault is "sample N: <reason>".
std::optional<WindHistory> windFromSamples(const std::vector<double>& times, const std::vector<double>& speeds,
                                           std::string& error);

double windSpeedAt(const WindHistory& wind, double time);
double lastTime(const WindHistory& wind);
double meanWindSpeed(const WindHistory& wind, double duration);

// Parses a whole token as a finite decimal number, locale-independently.
std::optional<double> parseNumber(std::string_view text);

// Whether a whole token has the form of a decimal number, finite or not ("8", "1e400", "inf", "nan").
bool looksLikeNumber(std::string_view text);

}  // namespace discon::sim
