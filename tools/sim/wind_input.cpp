#include "wind_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace discon::sim {

namespace {

constexpr std::string_view kSeparators = " \t,\r";

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(kSeparators, position);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(kSeparators, start), line.size());
        fields.push_back(line.substr(start, end - start));
        position = end;
    }
    return fields;
}

std::string located(std::string_view source, std::size_t line, const std::string& reason)
{
    return std::string(source) + ":" + std::to_string(line) + ": " + reason;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

WindHistory steadyWind(double speed) { return WindHistory{{0.0}, {speed}}; }

std::optional<WindHistory> parseWindText(std::string_view text, std::string_view source, std::string& error)
{
    WindHistory wind;
    std::size_t lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        const std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;

        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.empty() || fields.front().front() == '#' || fields.front().front() == '!') {
            continue;
        }
        if (fields.size() < 2) {
            error = located(source, lineNumber, "expected a time [s] and a wind speed [m/s]");
            return std::nullopt;
        }
        const std::optional<double> time = parseNumber(fields[0]);
        const std::optional<double> speed = parseNumber(fields[1]);
        if (!time || !speed) {
            error = located(source, lineNumber, "not a number: \"" + std::string(!time ? fields[0] : fields[1]) + "\"");
            return std::nullopt;
        }
        if (*speed < 0.0) {
            error = located(source, lineNumber, "negative wind speed");
            return std::nullopt;
        }
        if (!wind.times.empty() && !(*time > wind.times.back())) {
            error = located(source, lineNumber, "time does not rise above the previous line's");
            return std::nullopt;
        }
        wind.times.push_back(*time);
        wind.speeds.push_back(*speed);
    }
    if (wind.times.empty()) {
        error = std::string(source) + ": no data (expected lines of time [s] and wind speed [m/s])";
        return std::nullopt;
    }
    return wind;
}

std::optional<WindHistory> readWindFile(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open the wind file";
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    return parseWindText(contents.str(), path, error);
}

double windSpeedAt(const WindHistory& wind, double time)
{
    const auto after = std::upper_bound(wind.times.begin(), wind.times.end(), time);
    if (after == wind.times.begin()) {
        return wind.speeds.front();
    }
    if (after == wind.times.end()) {
        return wind.speeds.back();
    }
    const auto i = static_cast<std::size_t>(std::distance(wind.times.begin(), after));
    const double fraction = (time - wind.times[i - 1]) / (wind.times[i] - wind.times[i - 1]);
    return wind.speeds[i - 1] + fraction * (wind.speeds[i] - wind.speeds[i - 1]);
}

double lastTime(const WindHistory& wind) { return wind.times.back(); }

double meanWindSpeed(const WindHistory& wind, double duration)
{
    constexpr int kSamples = 1000;
    double sum = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        sum += windSpeedAt(wind, duration * (i + 0.5) / kSamples);
    }
    return sum / kSamples;
}

}  // namespace discon::sim
