/*
 * Turns wind-file text or samples held in memory into a WindHistory, and looks wind speeds up in
 * it again. parseWindText sends uniform wind files to uniformWindHistory and takes other text line
 * by line through splitLine, scanNumber and sampleFault. A sample is appended only after its
 * checks have passed, so times and speeds stay equally long and the times rise strictly. The first
 * fault ends the work with an error text and no history. The lookups at the end build on this:
 * they read a history that holds at least one sample and search its times by bisection.
 */
#include "wind_input.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "description_error.h"
#include "input_file.h"
#include "number_text.h"
#include "text_lines.h"
#include "uniform_wind.h"

namespace discon::sim {

namespace {

constexpr std::string_view kBlanks = " \t";
// Far beyond any run (at most 1e6 s), and small enough that time differences never overflow.
constexpr double kMaxWindTime = 1e9;  // s

// The forms are kept apart so that a message can say what is wrong with a token: "inf" is
// notFinite, "1e400" is outOfRange and "8x" is notANumber.
enum class NumberForm { finite, notFinite, outOfRange, notANumber };

struct Number {
    NumberForm form = NumberForm::notANumber;
    // Usable as a number only when form is finite. It stays 0 for outOfRange and notANumber, and
    // holds the infinity or NaN itself for notFinite.
    double value = 0.0;
};

// Reads the whole token with std::from_chars, which ignores the locale and skips no leading
// blanks, so callers pass tokens that are already trimmed.
Number scanNumber(std::string_view text)
{
    // std::from_chars accepts a minus sign but no plus sign, so "+8.5" would be refused without
    // this.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end position is tested before the status, so that a token with trailing characters, such
    // as "1e400x", counts as no number rather than as one out of range. The empty token needs its
    // own test because its end position equals its start and would pass the comparison.
    if (text.empty() || end != text.data() + text.size()) {
        return {};
    }
    if (status == std::errc::result_out_of_range) {
        return {NumberForm::outOfRange, 0.0};
    }
    if (status != std::errc()) {
        return {};
    }
    return {std::isfinite(value) ? NumberForm::finite : NumberForm::notFinite, value};
}

// Returns a view into the argument's characters, so the result lives no longer than they do.
std::string_view trimBlanks(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists at this point, so the backward search finds one too. For "  a b
    // " the start is 2 and the last is 4, which gives the 3 characters "a b".
    return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// Runs of separators count as one and those at either end are ignored, so no field is ever empty.
// The fields are views into text.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = text.find_first_not_of(separators, position);
        if (start == std::string_view::npos) {
            break;
        }
        // After the last field the search gives npos, the largest size_t, and the minimum turns it
        // into the end of the text.
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        fields.push_back(text.substr(start, end - start));
        position = end;
    }
    return fields;
}

// An empty text gives false, and so does one with a sign or a decimal point: only plain digit runs
// can be the halves of a number split by a decimal comma.
bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string located(std::string_view source, std::size_t line, const std::string& reason)
{
    return std::string(source) + ":" + std::to_string(line) + ": " + reason;
}

// The time and the wind speed of a data line, or why the line cannot give them.
struct LineFields {
    // Both are views into the line handed to splitLine. They are left empty when fault is set, so
    // fault has to be looked at first.
    std::string_view time;
    std::string_view speed;
    std::string fault;
};

// The presence of a comma anywhere in the line decides how all of it is split. "0 8,5" becomes the
// fields "0 8" and "5"; the first holds two words, and the digits "8" and "5" around the comma
// give the decimal comma message with 8.5 as the suggestion. "0,8 5" fails on its second field
// instead, with no field after it, and gets the "not one number" message.
LineFields splitLine(std::string_view line)
{
    LineFields result;
    if (line.find(',') == std::string_view::npos) {
        const std::vector<std::string_view> fields = splitAt(line, kBlanks);
        if (fields.size() < 2) {
            result.fault = "expected a time [s] and a wind speed [m/s]";
            return result;
        }
        result.time = fields[0];
        result.speed = fields[1];
        return result;
    }
    std::vector<std::string_view> fields;
    // The split is done by hand because splitAt would merge neighbouring commas: "0,,8" must show
    // an empty second field and be refused, not be read as time 0 and speed 8.
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(trimBlanks(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
        result.fault = "expected a time [s] and a wind speed [m/s]";
        return result;
    }
    // Only the time and the speed have to be single words; later columns may hold anything.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::vector<std::string_view> words = splitAt(fields[i], kBlanks);
        if (words.size() < 2) {
            continue;
        }
        // "0 8,5": a number, a blank, then digits on both sides of the comma.
        const std::string_view before = words.back();
        const std::vector<std::string_view> next = i + 1 < fields.size() ? splitAt(fields[i + 1], kBlanks)
                                                                         : std::vector<std::string_view>{};
        if (allDigits(before) && !next.empty() && allDigits(next.front())) {
            const std::string written = std::string(before) + "," + std::string(next.front());
            result.fault = "decimal comma in \"" + written + "\": write " + std::string(before) + "." +
                           std::string(next.front()) + " (a line with a comma is split at its commas)";
        } else {
            result.fault = "\"" + std::string(fields[i]) +
                           "\" is not one number (a line with a comma is split at its commas only)";
        }
        return result;
    }
    result.time = fields[0];
    result.speed = fields[1];
    return result;
}

std::string numberFault(const Number& number, std::string_view text)
{
    switch (number.form) {
    case NumberForm::notFinite:
        return "not a finite number: \"" + std::string(text) + "\"";
    case NumberForm::outOfRange:
        return "number out of range: \"" + std::string(text) + "\"";
    default:
        return "not a number: \"" + std::string(text) + "\"";
    }
}

// The hub-height wind of a uniform wind file, with the limits of the two-column form. The other columns shape the
// wind across the rotor and its direction, which a rotor with one speed and no yaw does not see.
std::optional<WindHistory> uniformWindHistory(std::string_view text, std::string_view source, std::string& error,
                                              std::string* dropped)
{
    using openfast::UniformWind;
    using openfast::UniformWindSample;
    using Column = openfast::UniformWindColumn;
    UniformWind file;
    // The uniform wind parser reports faults by throwing, while callers of parseWindText expect an
    // empty result and an error text, so the exception is converted here.
    try {
        file = openfast::parseUniformWind(text, source);
    } catch (const turbine::DescriptionError& fault) {
        error = fault.what();
        return std::nullopt;
    }
    struct Droppable {
        std::size_t column;
        std::string_view unit;
    };
    constexpr Droppable kDroppable[] = {{Column::kDirection, " deg"},
                                        {Column::kVerticalSpeed, " m/s"},
                                        {Column::kHorizontalShear, ""},
                                        {Column::kPowerLawShear, ""},
                                        {Column::kLinearVerticalShear, ""}};
    // One slot per column, holding the first sample with a non-zero value there. The pointers lead
    // into file.samples, which must not change until the message has been built.
    std::array<const UniformWindSample*, Column::kCount> firstDropped{};
    WindHistory wind;
    for (const UniformWindSample& sample : file.samples) {
        const double time = sample.values[Column::kTime];
        if (std::abs(time) > kMaxWindTime) {
            error = located(source, sample.line,
                            "time beyond 1e9 s: \"" + std::string(sample.texts[Column::kTime]) + "\"");
            return std::nullopt;
        }
        // The limits apply to the sum, not to its parts: 12 m/s with a gust of -2 gives 10 and is
        // accepted, while 69 with a gust of 2 gives 71 and is refused.
        const double speed = sample.values[Column::kHorizontalSpeed] + sample.values[Column::kGustSpeed];
        if (speed < 0.0 || speed > kMaxWindSpeed) {
            std::string terms = "horizontal speed \"" + std::string(sample.texts[Column::kHorizontalSpeed]) + "\"";
            // The gust speed is quoted only when the file has that column, so the message never
            // cites a text the user did not write.
            if (file.columns > Column::kGustSpeed) {
                terms += " + gust speed \"" + std::string(sample.texts[Column::kGustSpeed]) + "\"";
            }
            error = located(
                source, sample.line,
                (speed < 0.0 ? "negative hub-height wind speed: " : "hub-height wind speed above 70 m/s: ") + terms);
            return std::nullopt;
        }
        // Equal times are refused as well, because windSpeedAt divides by the difference between
        // neighbouring times.
        if (!wind.times.empty() && !(time > wind.times.back())) {
            error = located(source, sample.line, "time does not rise above the previous line's");
            return std::nullopt;
        }
        wind.times.push_back(time);
        wind.speeds.push_back(speed);
        for (const Droppable& droppable : kDroppable) {
            if (firstDropped[droppable.column] == nullptr && sample.values[droppable.column] != 0.0) {
                firstDropped[droppable.column] = &sample;
            }
        }
    }
    // Reached only when every sample was accepted. The list is appended to dropped, which
    // parseWindText has emptied beforehand.
    if (dropped != nullptr) {
        for (const Droppable& droppable : kDroppable) {
            if (const UniformWindSample* sample = firstDropped[droppable.column]) {
                dropped->append(dropped->empty() ? "" : ", ")
                    .append(openfast::uniformWindColumnName(droppable.column))
                    .append(" (")
                    .append(turbine::formatNumber(sample->values[droppable.column]))
                    .append(droppable.unit)
                    .append(" at line ")
                    .append(std::to_string(sample->line))
                    .append(")");
            }
        }
        // The introduction goes in front last, because the loop above uses the emptiness of
        // dropped to decide on the separating comma.
        if (!dropped->empty()) {
            *dropped = std::string(source) +
                       ": the simulator takes the hub-height wind as the horizontal speed plus the gust speed, and "
                       "drops the non-zero " +
                       *dropped;
        }
    }
    return wind;
}

}  // namespace

// The value limits come first and the order of times last, so a time beyond the range is reported
// as such even if it also fails to rise. Both numbers must be finite on entry: a NaN speed would
// get past both speed comparisons.
std::string sampleFault(const WindHistory& wind, double time, std::string_view timeText, double speed,
                        std::string_view speedText)
{
    if (std::abs(time) > kMaxWindTime) {
        return "time beyond 1e9 s: \"" + std::string(timeText) + "\"";
    }
    if (speed < 0.0) {
        return "negative wind speed: \"" + std::string(speedText) + "\"";
    }
    if (speed > kMaxWindSpeed) {
        return "wind speed above 70 m/s: \"" + std::string(speedText) +
               "\" (the second column is the hub-height wind in m/s)";
    }
    if (!wind.times.empty() && !(time > wind.times.back())) {
        return "time does not rise above the previous line's";
    }
    return {};
}

std::optional<WindHistory> windFromSamples(const std::vector<double>& times, const std::vector<double>& speeds,
                                           std::string& error)
{
    if (times.size() != speeds.size()) {
        error = "the times and the wind speeds differ in length (" + std::to_string(times.size()) + " and " +
                std::to_string(speeds.size()) + ")";
        return std::nullopt;
    }
    // Without a precision std::to_chars writes the shortest text that reads back as the same
    // double, so the messages show the value exactly. It adds no terminating zero, hence the
    // string is built from the end pointer.
    const auto text = [](double value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    };
    const Number notFinite{NumberForm::notFinite, 0.0};
    WindHistory wind;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::string timeText = text(times[i]);
        const std::string speedText = text(speeds[i]);
        std::string fault;
        if (!std::isfinite(times[i])) {
            fault = numberFault(notFinite, timeText);
        } else if (!std::isfinite(speeds[i])) {
            fault = numberFault(notFinite, speedText);
        } else {
            fault = sampleFault(wind, times[i], timeText, speeds[i], speedText);
        }
        if (!fault.empty()) {
            // Samples are counted from 1 in messages, so times[0] is "sample 1".
            error = "sample " + std::to_string(i + 1) + ": " + fault;
            return std::nullopt;
        }
        wind.times.push_back(times[i]);
        wind.speeds.push_back(speeds[i]);
    }
    // An empty history is refused because the lookups read the first or last element without
    // asking.
    if (wind.times.empty()) {
        error = "no wind samples";
        return std::nullopt;
    }
    return wind;
}

std::optional<double> parseNumber(std::string_view text)
{
    const Number number = scanNumber(text);
    if (number.form != NumberForm::finite) {
        return std::nullopt;
    }
    return number.value;
}

bool looksLikeNumber(std::string_view text) { return scanNumber(text).form != NumberForm::notANumber; }

// With a single sample every time lies either before it or at or after it, so windSpeedAt returns
// this speed for the whole run without interpolating.
WindHistory steadyWind(double speed) { return WindHistory{{0.0}, {speed}}; }

std::optional<WindHistory> parseWindText(std::string_view text, std::string_view source, std::string& error,
                                         std::string* dropped)
{
    // Emptied before anything can fail, so the text of an earlier call does not survive a fault or
    // a two-column file.
    if (dropped != nullptr) {
        dropped->clear();
    }
    if (openfast::isUniformWindText(text)) {
        return uniformWindHistory(text, source, error, dropped);
    }
    WindHistory wind;
    turbine::TextLines lines(text);
    while (const auto line = lines.next()) {
        const std::size_t lineNumber = lines.number();
        const std::string_view content = trimBlanks(*line);
        // The test runs on the trimmed line, so an indented comment and a line of blanks alone are
        // skipped too. Skipped lines still count in the line numbers of messages.
        if (content.empty() || content.front() == '#' || content.front() == '!') {
            continue;
        }
        const LineFields fields = splitLine(content);
        if (!fields.fault.empty()) {
            error = located(source, lineNumber, fields.fault);
            return std::nullopt;
        }
        const Number time = scanNumber(fields.time);
        if (time.form != NumberForm::finite) {
            error = located(source, lineNumber, numberFault(time, fields.time));
            return std::nullopt;
        }
        const Number speed = scanNumber(fields.speed);
        if (speed.form != NumberForm::finite) {
            error = located(source, lineNumber, numberFault(speed, fields.speed));
            return std::nullopt;
        }
        if (const std::string fault = sampleFault(wind, time.value, fields.time, speed.value, fields.speed);
            !fault.empty()) {
            error = located(source, lineNumber, fault);
            return std::nullopt;
        }
        wind.times.push_back(time.value);
        wind.speeds.push_back(speed.value);
    }
    if (wind.times.empty()) {
        error = std::string(source) + ": no data (expected lines of time [s] and wind speed [m/s])";
        return std::nullopt;
    }
    return wind;
}

std::optional<WindHistory> readWindFile(const std::string& path, std::string& error, std::string* dropped)
{
    try {
        // The path also serves as the source name, so each fault in the content begins with it.
        return parseWindText(turbine::inputFileText(path, "wind file"), path, error, dropped);
    } catch (const turbine::DescriptionError& refused) {
        error = refused.what();
        return std::nullopt;
    }
}

// Finds the first time strictly above the one asked for and interpolates from the sample before
// it. With times 0 and 10 and speeds 8 and 12, time 2.5 gives the fraction 0.25 and 9 m/s; time 10
// finds nothing above it and returns the last speed, 12. The history must not be empty.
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

// Averages the interpolated speed at the middles of 1000 equal slices of the span from 0 to
// duration. For 600 s the slices are 0.6 s long and the first is read at 0.3 s. Time past the last
// sample counts with the held last speed.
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
