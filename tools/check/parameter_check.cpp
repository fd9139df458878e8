#include "parameter_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string_view>

#include "nearest_key.h"
#include "parameters/parameter_lookup.h"
#include "stdout_capture.h"

namespace discon {

namespace {

struct KeyUnit {
    const char* key;
    const char* unit;
};

constexpr KeyUnit keyUnits[] = {
    {"Parameter.CPC.kp", "s"},
    {"Parameter.CPC.Ti", "s"},
    {"Parameter.CPC.theta_K", "rad"},
    {"Parameter.CPC.Omega_g_rated", "rad/s"},
    {"Parameter.CPC.theta_max", "rad"},
    {"Parameter.CPC.theta_min", "rad"},
    {"Parameter.VSC.k", "N m/(rad/s)^2"},
    {"Parameter.VSC.theta_fine", "rad"},
    {"Parameter.VSC.Mode", "-"},
    {"Parameter.VSC.M_g_rated", "N m"},
    {"Parameter.VSC.M_g_max", "N m"},
    {"Parameter.VSC.M_g_min", "N m"},
    {"Parameter.VSC.P_a_rated", "W"},
    {"Parameter.VSC.Omega_g_1To1_5", "rad/s"},
    {"Parameter.VSC.Omega_g_1_5To2", "rad/s"},
    {"Parameter.VSC.Omega_g_2_5To3", "rad/s"},
    {"Parameter.VSC.a_1_5", "N m s/rad"},
    {"Parameter.VSC.b_1_5", "N m"},
    {"Parameter.VSC.a_2_5", "N m s/rad"},
    {"Parameter.VSC.b_2_5", "N m"},
    {"Parameter.VSC.Omega_g_2To2_5", "rad/s"},
    {"Parameter.Filter.FilterGenSpeed.Omega_g.Enable", "-"},
    {"Parameter.Filter.FilterGenSpeed.T63", "s"},
};

constexpr std::string_view whitespace = " \t\n\v\f\r";

// The shortest text that reads back as the same double.
std::string formatNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// One line of the file as the reader splits it; only the key and the value part are kept.
struct FileLine {
    std::size_t number = 0;
    bool parameter = false;  // neither empty nor a comment
    bool splits = false;     // splits into exactly two parts at "="
    std::string key;
    std::string valuePart;
};

std::vector<FileLine> fileLines(const std::string& path)
{
    std::vector<FileLine> lines;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        // A CR before the LF belongs to the line end; a last line without LF keeps its CR.
        if (!in.eof() && !text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        FileLine line;
        line.number = lines.size() + 1;
        line.parameter = !text.empty() && text.front() != '*';
        if (line.parameter) {
            const std::vector<std::string> parts = tokenize(text, "=");
            if (parts.size() == 2) {
                line.splits = true;
                for (const char c : parts[0]) {
                    if (whitespace.find(c) == std::string_view::npos) {
                        line.key += c;
                    }
                }
                line.valuePart = parts[1];
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The reader skips a bracketed value part without "]" (and stores nothing for its line).
bool skippedByReader(const FileLine& line)
{
    const std::string& value = line.valuePart;
    return line.splits && value.find('\'') == std::string::npos && value.find('[') != std::string::npos &&
           value.find(']') == std::string::npos;
}

bool hasValueFromFile(ParameterState state)
{
    return state != ParameterState::missing && state != ParameterState::emptyList && state != ParameterState::neverRead;
}

class Checker {
public:
    explicit Checker(CheckResult& result) : result_(result) {}

    void run()
    {
        std::error_code error;
        if (std::filesystem::is_directory(result_.path, error)) {
            addProblem(Severity::error, 0, "this is a directory, not a parameter file");
            return;
        }
        ParameterStore store;
        result_.readerMessages = captureStandardOutput(
            [&] { readParameterFile(result_.path.c_str(), store, &result_.read); });
        if (!result_.read.opened) {
            addProblem(Severity::error, 0, "the file cannot be opened: every parameter would bind -1.0");
            return;
        }
        lines_ = fileLines(result_.path);
        result_.lineCount = lines_.size();
        locateKeys();
        reportReading();

        ControllerParameters bound{};
        bindParameters(store, bound);
        describeParameters(store, bound);
        findUnknownKeys(store);
        checkValues(bound);
    }

private:
    void addProblem(Severity severity, std::size_t line, std::string text)
    {
        result_.problems.push_back({severity, line, std::move(text)});
    }

    bool readLine(const FileLine& line) const
    {
        return !result_.read.stopped || line.number < result_.read.stopLineNumber;
    }

    void locateKeys()
    {
        for (const FileLine& line : lines_) {
            if (!line.splits || skippedByReader(line)) {
                continue;
            }
            if (readLine(line)) {
                lastReadLine_[line.key] = line.number;
            } else if (line.number > result_.read.stopLineNumber) {
                firstUnreadLine_.emplace(line.key, line.number);
            }
        }
    }

    void reportReading()
    {
        for (const FileLine& line : lines_) {
            if (readLine(line) && skippedByReader(line)) {
                addProblem(Severity::warning, line.number,
                           "the reader skipped this line: the bracketed value of " + line.key + " has no \"]\"");
            }
        }
        if (result_.read.stopped) {
            std::size_t unread = 0;
            for (const FileLine& line : lines_) {
                if (line.number > result_.read.stopLineNumber && line.parameter) {
                    ++unread;
                }
            }
            addProblem(Severity::error, result_.read.stopLineNumber,
                       "reading stopped at this line, which does not split into two parts at \"=\": " +
                           inQuotes(result_.read.stopLine) + "; the " + std::to_string(unread) +
                           " parameter line(s) after it are never read");
        }
    }

    void describeParameters(const ParameterStore& store, const ControllerParameters& bound)
    {
        for (const ParameterBinding& binding : parameterBindings) {
            ParameterRow row;
            row.key = binding.key;
            row.unit = parameterUnit(row.key);
            row.value = bound.*binding.field;
            const auto stored = store.find(row.key);
            if (stored == store.end()) {
                const auto unread = firstUnreadLine_.find(row.key);
                if (unread != firstUnreadLine_.end()) {
                    row.state = ParameterState::neverRead;
                    row.line = unread->second;
                } else {
                    row.state = ParameterState::missing;
                }
            } else {
                row.line = lineOf(row.key);
                if (stored->second.empty()) {
                    row.state = ParameterState::emptyList;
                } else {
                    row.text = stored->second.front();
                    const NumberScan scan = scanNumber(row.text);
                    if (scan.length == 0) {
                        row.state = ParameterState::notANumber;
                    } else if (row.text.find_first_not_of(whitespace, scan.length) != std::string::npos) {
                        row.state = ParameterState::trailingText;
                    } else if (row.value == -1.0) {
                        row.state = ParameterState::writtenAsMinusOne;
                    } else {
                        row.state = ParameterState::read;
                    }
                }
            }
            reportState(row);
            result_.parameters.push_back(std::move(row));
        }
    }

    std::size_t lineOf(const std::string& key) const
    {
        const auto found = lastReadLine_.find(key);
        return found == lastReadLine_.end() ? 0 : found->second;
    }

    void reportState(const ParameterRow& row)
    {
        std::string text;
        switch (row.state) {
        case ParameterState::read:
            return;
        case ParameterState::missing:
            text = row.key + " is missing: it binds -1";
            break;
        case ParameterState::emptyList:
            text = row.key + " has no value after \"=\": it binds -1, as if it were missing";
            break;
        case ParameterState::notANumber:
            text = row.key + " is not a number: " + inQuotes(row.text) + " binds 0";
            break;
        case ParameterState::trailingText:
            text = row.key + " has text after its number: " + inQuotes(row.text) + " binds " + formatNumber(row.value);
            break;
        case ParameterState::writtenAsMinusOne:
            text = row.key + " is written as -1, which cannot be told from a missing key";
            break;
        case ParameterState::neverRead:
            text = row.key + " stands after the line where reading stopped: it is never read and binds -1";
            break;
        }
        // The control law does not read theta_K, so its value changes nothing.
        if (row.key == "Parameter.CPC.theta_K") {
            addProblem(Severity::note, row.line, text + " (the control law does not read it)");
        } else {
            addProblem(Severity::warning, row.line, text);
        }
    }

    void findUnknownKeys(const ParameterStore& store)
    {
        std::set<std::string_view> known;
        for (const ParameterBinding& binding : parameterBindings) {
            known.insert(binding.key);
        }
        std::vector<UnknownKey> unknown;
        for (const auto& [key, values] : store) {
            if (known.count(key) == 0) {
                unknown.push_back({key, lineOf(key), {}, {}, false});
            }
        }
        for (const auto& [key, line] : firstUnreadLine_) {
            if (known.count(key) == 0 && store.count(key) == 0) {
                unknown.push_back({key, line, {}, {}, true});
            }
        }
        std::stable_sort(unknown.begin(), unknown.end(),
                         [](const UnknownKey& a, const UnknownKey& b) { return a.line < b.line; });
        for (UnknownKey& entry : unknown) {
            if (const auto near = nearestKey(entry.key)) {
                entry.nearest = near->key;
                entry.reason = near->reason;
            }
            std::string text = entry.key.empty() ? std::string("an empty key binds nothing")
                                                 : "unknown key " + inQuotes(entry.key) + " binds nothing";
            if (!entry.nearest.empty()) {
                text += "; did you mean " + inQuotes(entry.nearest) + " (" + entry.reason + ")?";
            }
            if (entry.neverRead) {
                text += " (it stands after the line where reading stopped)";
            }
            addProblem(Severity::warning, entry.line, text);
        }
        result_.unknownKeys = std::move(unknown);
    }

    const ParameterRow& row(double ControllerParameters::*field) const
    {
        std::size_t index = 0;
        while (parameterBindings[index].field != field) {
            ++index;
        }
        return result_.parameters[index];
    }

    static std::string named(const ParameterRow& parameter)
    {
        return parameter.key + " (" + formatNumber(parameter.value) + ")";
    }

    void checkPositiveDivisor(const ParameterRow& parameter, const char* what)
    {
        if (hasValueFromFile(parameter.state) && parameter.value <= 0.0) {
            addProblem(Severity::warning, parameter.line,
                       parameter.key + " is " + formatNumber(parameter.value) + ": " + what +
                           " divides by it, so it must be above 0");
        }
    }

    void checkLimits(const ParameterRow& lower, const ParameterRow& upper, const char* demand)
    {
        if (hasValueFromFile(lower.state) && hasValueFromFile(upper.state) && lower.value > upper.value) {
            addProblem(Severity::warning, lower.line,
                       named(lower) + " is above " + named(upper) + ": the " + demand +
                           " demand can only be one of the two limits");
        }
    }

    void checkValues(const ControllerParameters& bound)
    {
        using P = ControllerParameters;
        checkPositiveDivisor(row(&P::T63), "the speed filter");
        checkPositiveDivisor(row(&P::Ti), "the pitch integrator");

        const ParameterRow& mode = row(&P::Mode);
        const ParameterRow& power = row(&P::P_a_rated);
        if (bound.Mode == 1.0) {
            if (!hasValueFromFile(power.state)) {
                addProblem(Severity::warning, mode.line,
                           mode.key + " is 1 (rated torque from rated power) but " + power.key + " has no value");
            } else if (power.value <= 0.0) {
                addProblem(Severity::warning, mode.line,
                           mode.key + " is 1 (rated torque from rated power) but " + named(power) + " is not above 0");
            }
        }

        checkLimits(row(&P::M_g_min), row(&P::M_g_max), "torque");
        checkLimits(row(&P::theta_min), row(&P::theta_max), "pitch");

        const ParameterRow* thresholds[] = {&row(&P::Omega_g_1To1_5), &row(&P::Omega_g_1_5To2),
                                            &row(&P::Omega_g_2To2_5), &row(&P::Omega_g_2_5To3)};
        for (std::size_t i = 1; i < std::size(thresholds); ++i) {
            const ParameterRow& below = *thresholds[i - 1];
            const ParameterRow& above = *thresholds[i];
            if (hasValueFromFile(below.state) && hasValueFromFile(above.state) && !(above.value > below.value)) {
                addProblem(Severity::warning, above.line,
                           "speed thresholds not rising: " + named(above) + " is not above " + named(below));
            }
        }

        const ParameterRow& rated = row(&P::Omega_g_rated);
        const ParameterRow& region3 = row(&P::Omega_g_2_5To3);
        if (hasValueFromFile(rated.state) && hasValueFromFile(region3.state)) {
            if (rated.value < region3.value) {
                addProblem(Severity::warning, rated.line,
                           named(rated) + " is below the region-3 threshold " + named(region3) +
                               ": the pitch controller holds the speed below the region of rated torque");
            } else if (region3.value > 0.0 && rated.value - region3.value > 0.1 * region3.value) {
                const long percent = std::lround((rated.value - region3.value) / region3.value * 100.0);
                addProblem(Severity::warning, rated.line,
                           named(rated) + " is " + std::to_string(percent) + "% above the region-3 threshold " +
                               named(region3) + " (more than 10%)");
            }
        }

        const ParameterRow& enable = row(&P::Enable);
        if (hasValueFromFile(enable.state) && enable.value != 0.0 && enable.value != 1.0) {
            addProblem(Severity::warning, enable.line,
                       enable.key + " is " + formatNumber(enable.value) +
                           ", neither 0 (measured speed) nor 1 (filtered speed)");
        }
    }

    CheckResult& result_;
    std::vector<FileLine> lines_;
    std::map<std::string, std::size_t, std::less<>> lastReadLine_;
    std::map<std::string, std::size_t, std::less<>> firstUnreadLine_;
};

const char* severityName(Severity severity)
{
    switch (severity) {
    case Severity::note:
        return "note";
    case Severity::warning:
        return "warning";
    case Severity::error:
        return "error";
    }
    return "";
}

std::string stateText(const ParameterRow& row)
{
    switch (row.state) {
    case ParameterState::notANumber:
    case ParameterState::trailingText:
        return std::string(stateName(row.state)) + ": " + inQuotes(row.text);
    default:
        return stateName(row.state);
    }
}

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string plural(std::size_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

const char* stateName(ParameterState state)
{
    switch (state) {
    case ParameterState::read:
        return "read";
    case ParameterState::missing:
        return "missing";
    case ParameterState::emptyList:
        return "empty list";
    case ParameterState::notANumber:
        return "not a number";
    case ParameterState::trailingText:
        return "number with trailing text";
    case ParameterState::writtenAsMinusOne:
        return "written as -1";
    case ParameterState::neverRead:
        return "after the stop line (never read)";
    }
    return "";
}

const char* parameterUnit(const std::string& key)
{
    for (const KeyUnit& entry : keyUnits) {
        if (key == entry.key) {
            return entry.unit;
        }
    }
    return "";
}

CheckResult checkParameterFile(const std::string& path)
{
    CheckResult result;
    result.path = path;
    Checker(result).run();
    return result;
}

int exitStatus(const CheckResult& result)
{
    int status = 0;
    for (const Problem& problem : result.problems) {
        if (problem.severity == Severity::error) {
            return 2;
        }
        if (problem.severity == Severity::warning) {
            status = 1;
        }
    }
    return status;
}

void printCheckResult(std::ostream& out, const CheckResult& result, bool quiet)
{
    const auto printProblem = [&](const Problem& problem) {
        out << result.path;
        if (problem.line != 0) {
            out << ':' << problem.line;
        }
        out << ": " << severityName(problem.severity) << ": " << problem.text << '\n';
    };

    if (quiet) {
        for (const Problem& problem : result.problems) {
            if (problem.severity != Severity::note) {
                printProblem(problem);
            }
        }
        return;
    }

    out << result.readerMessages;
    if (!result.readerMessages.empty() && result.readerMessages.back() != '\n') {
        out << '\n';
    }
    out << '\n';
    if (result.read.stopped) {
        out << "Reading stopped at line " << result.read.stopLineNumber << " of " << result.lineCount
            << "; the lines after it are never read.\n\n";
    } else if (result.read.opened) {
        out << "Reading ran to the end of the file (" << plural(result.lineCount, "line") << ").\n\n";
    }

    if (!result.parameters.empty()) {
        const std::string headings[] = {"Parameter", "Bound value", "Unit", "State"};
        std::size_t widths[] = {headings[0].size(), headings[1].size(), headings[2].size()};
        for (const ParameterRow& row : result.parameters) {
            widths[0] = std::max(widths[0], row.key.size());
            widths[1] = std::max(widths[1], formatNumber(row.value).size());
            widths[2] = std::max(widths[2], std::string_view(row.unit).size());
        }
        out << padded(headings[0], widths[0] + 2) << padded(headings[1], widths[1] + 2)
            << padded(headings[2], widths[2] + 2) << headings[3] << '\n';
        for (const ParameterRow& row : result.parameters) {
            out << padded(row.key, widths[0] + 2) << padded(formatNumber(row.value), widths[1] + 2)
                << padded(row.unit, widths[2] + 2) << stateText(row) << '\n';
        }
        out << '\n';
    }

    if (!result.unknownKeys.empty()) {
        out << "Keys that bind nothing:\n";
        for (const UnknownKey& entry : result.unknownKeys) {
            out << "  line " << entry.line << ": " << (entry.key.empty() ? "(empty key)" : entry.key);
            if (!entry.nearest.empty()) {
                out << "  (nearest known key: " << entry.nearest << ", " << entry.reason << ")";
            }
            out << '\n';
        }
        out << '\n';
    }

    std::size_t counts[3] = {};
    for (const Problem& problem : result.problems) {
        ++counts[static_cast<int>(problem.severity)];
    }
    for (const Problem& problem : result.problems) {
        printProblem(problem);
    }
    if (result.problems.empty()) {
        out << "No problems found.\n";
        return;
    }
    out << '\n';
    std::string summary;
    const std::pair<std::size_t, const char*> parts[] = {
        {counts[2], "error"}, {counts[1], "warning"}, {counts[0], "note"}};
    for (const auto& [count, word] : parts) {
        if (count > 0) {
            summary += (summary.empty() ? "" : ", ") + plural(count, word);
        }
    }
    out << summary << ".\n";
}

}  // namespace discon
