/*
 * Runs a parameter file through the controller's own reader, binding and range rules, and turns
 * what comes out into rows and problems that point at lines of the file. The text is read twice:
 * the reader fills the store and tells where it stopped, then the same path is split again into
 * lines, because the line numbers come from there. One Checker joins the two and appends to a
 * single shared CheckResult. Its steps run in a fixed order, since later checks look up rows and
 * line numbers that earlier ones have recorded. The exit status and the printed report are then
 * derived from the finished result alone.
 */
#include "parameter_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string_view>

#include "check_numbers.h"
#include "nearest_key.h"
#include "parameters/law_extensions.h"
#include "parameters/parameter_lookup.h"
#include "stdout_capture.h"

namespace discon {

namespace {

struct KeyUnit {
    const char* key;
    const char* unit;
};

// A key without an entry still gets its row in the report: parameterUnit then gives an empty unit,
// so a key added to the bindings needs its unit added here as well.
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
    {"Parameter.VSC.M_g_rate_max", "N m/s"},
    {"Parameter.CPC.theta_rate_max", "rad/s"},
    {"Parameter.CPC.GS.theta", "rad"},
    {"Parameter.CPC.GS.kp", "s"},
    {"Parameter.CPC.GS.Ti", "s"},
};

// Used both to strip a key and to decide whether anything but blanks follows a number, so the two
// agree on what a blank is whatever the locale.
constexpr std::string_view whitespace = " \t\n\v\f\r";

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// One line of the file as the reader splits it; only the key and the value part are kept.
struct FileLine {
    // Counted from 1, which leaves 0 free in a problem to mean "no particular line".
    std::size_t number = 0;
    bool parameter = false;  // neither empty nor a comment
    bool splits = false;     // splits into exactly two parts at "="
    // All blanks are removed, inner ones too: "Parameter.VSC. k = 2" gives "Parameter.VSC.k". A
    // line with only blanks before its "=" gives an empty key, which is later reported as one that
    // binds nothing.
    std::string key;
    std::string valuePart;
};

std::vector<FileLine> fileLines(const std::string& path)
{
    std::vector<FileLine> lines;
    // Binary mode keeps a CR visible on platforms whose text mode would drop it, so the CR rule
    // below works the same everywhere.
    std::ifstream in(path, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        // A CR before the LF belongs to the line end; a last line without LF keeps its CR.
        if (!in.eof() && !text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        FileLine line;
        // Must be taken before the push_back below. Empty lines and comments are stored too, so
        // the index plus one stays the line number an editor shows.
        line.number = lines.size() + 1;
        // Only the first column counts: " * note" and a line of blanks are both parameter lines
        // here. The CR has to be gone by now, or the empty lines of a CRLF file would count as
        // well.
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
    // A single quote anywhere in the value part rules out the bracket test: "[1, 2" is skipped,
    // while "'[1, 2'" is not. Only the presence of the characters is tested, not their order.
    const std::string& value = line.valuePart;
    return line.splits && value.find('\'') == std::string::npos && value.find('[') != std::string::npos &&
           value.find(']') == std::string::npos;
}

constexpr const char* refusedText = "the controller refuses this file at set-up";

// Why a line that looks like a comment is none: the reader takes only "*" in the very first column.
std::string commentHint(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(whitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    if (line[first] == '#') {
        return "comments start with *";
    }
    // A "*" in column 0 is a real comment, so only an indented one earns the hint; "  * note" has
    // first = 2.
    if (line[first] == '*' && first > 0) {
        return "comments start with * in the very first column";
    }
    return {};
}

// The reader removes the blanks of a key, so a key that begins with "*" stood on a line that began with blanks.
std::string keyCommentHint(std::string_view key)
{
    if (key.empty()) {
        return {};
    }
    if (key.front() == '#') {
        return "comments start with *";
    }
    if (key.front() == '*') {
        return "comments start with * in the very first column";
    }
    return {};
}

// What is wrong with a line at which the reading stopped.
std::string stopReason(std::string_view line)
{
    // The comment hint goes first because a line such as "# a = b = c" would otherwise be blamed
    // for its "=" signs, which is not what the writer has to change.
    if (std::string hint = commentHint(line); !hint.empty()) {
        return hint;
    }
    const std::size_t parts = tokenize(line, "=").size();
    // Tested before the part counts: a line without "=" also fails to split, and the messages
    // further down all speak of an "=" that this line does not have.
    if (line.find('=') == std::string_view::npos) {
        return line.find_first_not_of(whitespace) == std::string_view::npos ? "a line of blanks is not an empty line"
                                                                            : "it has no \"=\"";
    }
    if (parts > 2) {
        return "it has more than one separate \"=\" (one inside a quoted text counts too)";
    }
    // front() and back() need a non-empty line, which the "=" found above guarantees. "key =" gets
    // this message, while "= 5", also a single part, falls through to the next one.
    if (parts == 1 && line.back() == '=' && line.front() != '=') {
        return "\"key =\" alone stops the reading, while \"key = \" with a trailing blank binds -1";
    }
    if (parts == 1) {
        return "an \"=\" at the very start or end of a line separates nothing";
    }
    return "nothing stands on either side of its \"=\"";
}

// Serves one run over one file. It writes into the caller's CheckResult through a reference, so
// that object must outlive it, and its own members only hold what the steps share: the split
// lines, where each key stands, and whether a gain table is in use.
class Checker {
public:
    explicit Checker(CheckResult& result) : result_(result) {}

    void run()
    {
        std::error_code error;
        // A file stream can open a directory on some platforms and fail only at the first read, so
        // directories are ruled out before the reader is tried. With the error_code overload a
        // path that cannot be examined yields false instead of an exception and goes on to the
        // reader.
        if (std::filesystem::is_directory(result_.path, error)) {
            addProblem(Severity::error, 0, {}, "this is a directory, not a parameter file");
            return;
        }
        ParameterStore store;
        // The reader prints its messages to standard output. Capturing them keeps them out of a
        // quiet report and lets printCheckResult place them at the head of the full one.
        result_.readerMessages = captureStandardOutput(
            [&] { readParameterFile(result_.path.c_str(), store, &result_.read); });
        // Returning here leaves the rows empty, and printCheckResult then omits the table. Going
        // on would report each bound key as missing, burying the one real cause.
        if (!result_.read.opened) {
            addProblem(Severity::error, 0, {}, "the file cannot be opened: every parameter would bind -1.0");
            return;
        }
        lines_ = fileLines(result_.path);
        result_.lineCount = lines_.size();
        // Has to precede all the steps below, because lineOf and the distinction between a missing
        // and a never-read key rest on the two maps filled here.
        locateKeys();
        reportReading();

        ControllerParameters bound{};
        bindParameters(store, bound);
        // Set before describeParameters, whose reportState consults it to stay silent about
        // theta_K. A table with problems does not count as in use, so theta_K is then judged as
        // usual.
        scheduled_ = hasParameter(store, kScheduleThetaKey) && gainScheduleProblems(store).empty();
        // Adds one row per binding, in binding order. row() and rowByKey() rely on those rows, so
        // reportRefusedValues and checkValues can only follow.
        describeParameters(store, bound);
        reportRepeatedKeys();
        findUnknownKeys(store);
        reportRefusedValues(store, bound);
        checkValues(bound);

        LawExtensions extensions{};
        bindLawExtensions(store, extensions);
        // Must come before reportRefusedExtensions, which looks up the row of a refused rate limit
        // without testing that there is one.
        describeRateLimits(store);
        reportRefusedExtensions(store, extensions);
        describeSchedule(extensions.schedule);
    }

private:
    void addProblem(Severity severity, std::size_t line, std::string key, std::string text)
    {
        result_.problems.push_back({severity, line, std::move(key), std::move(text)});
    }

    bool readLine(const FileLine& line) const
    {
        return !result_.read.stopped || line.number < result_.read.stopLineNumber;
    }

    void locateKeys()
    {
        for (const FileLine& line : lines_) {
            // Lines from which the reader stores nothing must not enter the maps, or lineOf could
            // name a line whose value was never kept.
            if (!line.splits || skippedByReader(line)) {
                continue;
            }
            if (readLine(line)) {
                // Lines are visited in file order, so the last number in the list is the line that
                // binds, and the list can be printed as it is.
                readLines_[line.key].push_back(line.number);
            } else if (line.number > result_.read.stopLineNumber) {
                // emplace leaves an existing entry alone, so the first line after the stop is
                // kept. A key read earlier may be here too; users of this map look in the store
                // first, or as well, so that the value read wins.
                firstUnreadLine_.emplace(line.key, line.number);
            }
        }
    }

    void reportReading()
    {
        for (const FileLine& line : lines_) {
            if (readLine(line) && skippedByReader(line)) {
                addProblem(Severity::warning, line.number, line.key,
                           "the reader skipped this line: the bracketed value of " + line.key + " has no \"]\"");
            }
        }
        if (result_.read.stopped) {
            std::size_t unread = 0;
            for (const FileLine& line : lines_) {
                // Comments and empty lines are left out of the count, since losing them changes
                // nothing. A line of blanks does count, because the reader does not take it for an
                // empty one.
                if (line.number > result_.read.stopLineNumber && line.parameter) {
                    ++unread;
                }
            }
            addProblem(Severity::error, result_.read.stopLineNumber, {},
                       "reading stopped at this line, which does not split into two parts at \"=\": " +
                           inQuotes(result_.read.stopLine) + ": " + stopReason(result_.read.stopLine) + "; the " +
                           std::to_string(unread) + " parameter line(s) after it are never read");
        }
    }

    void describeParameters(const ParameterStore& store, const ControllerParameters& bound)
    {
        for (const ParameterBinding& binding : parameterBindings) {
            ParameterRow row = describedRow(store, binding.key, bound.*binding.field);
            // Comes before the push_back, which moves the row away.
            reportState(row, isRequiredByControlLaw(binding));
            result_.parameters.push_back(std::move(row));
        }
    }

    // Finds out how a value came about, which the bound double cannot tell: -1 may be a missing
    // key, an empty list or a written -1, and 0 may be a written 0 or text that is no number. The
    // value is passed in because the bound keys and the rate limits fetch it differently.
    ParameterRow describedRow(const ParameterStore& store, std::string_view key, double value) const
    {
        ParameterRow row;
        row.key = key;
        row.unit = parameterUnit(row.key);
        row.value = value;
        const auto stored = store.find(row.key);
        if (stored == store.end()) {
            // Absent from the store has two causes. A key found after the stop line is reported
            // with that line, so that the user repairs the stop and does not add the key a second
            // time.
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
                // Of a list only the first element is judged.
                row.text = stored->second.front();
                const NumberScan scan = scanNumber(row.text);
                if (scan.length == 0) {
                    row.state = ParameterState::notANumber;
                } else if (row.text.find_first_not_of(whitespace, scan.length) != std::string::npos) {
                    // Blanks after the number are accepted: "1.5 " counts as read, "1.5 m" has
                    // trailing text, and "abc" has already been caught by the zero length above.
                    row.state = ParameterState::trailingText;
                } else if (row.value == -1.0) {
                    // Decided after the text checks, so "-1 x" is reported for its trailing text
                    // and not for its value.
                    row.state = ParameterState::writtenAsMinusOne;
                } else {
                    row.state = ParameterState::read;
                }
            }
        }
        return row;
    }

    // The rate limits are optional: a row for each the file names, and a warning where what it wrote is no number.
    void describeRateLimits(const ParameterStore& store)
    {
        for (const std::string_view key : {kTorqueRateKey, kPitchRateKey}) {
            // Named neither before nor after the stop: an absent limit is normal and gets no row.
            // This is also why the missing state cannot reach the switch below.
            if (store.count(key) == 0 && firstUnreadLine_.count(key) == 0) {
                continue;
            }
            ParameterRow row = describedRow(store, key, getParameter(store, key));
            std::string text;
            switch (row.state) {
            case ParameterState::emptyList:
                text = row.key + " has no value after \"=\": no limit, as if it were missing";
                break;
            case ParameterState::notANumber:
                text = row.key + " is not a number: " + inQuotes(row.text) + " binds 0, which is no limit";
                break;
            case ParameterState::trailingText:
                text = row.key + " has text after its number: " + inQuotes(row.text) + " binds " +
                       shortestNumber(row.value);
                break;
            case ParameterState::neverRead:
                text = row.key +
                       " stands after the line where reading stopped: it is never read, and there is no limit";
                break;
            // A value that was read, including a written -1, needs no warning here; one that is
            // out of range is left to reportRefusedExtensions.
            default:
                break;
            }
            if (!text.empty()) {
                addProblem(Severity::warning, row.line, row.key, text);
            }
            result_.parameters.push_back(std::move(row));
        }
    }

    // The set-up's own refusals of the optional keys: a rate that is not finite, a table the law cannot use.
    void reportRefusedExtensions(const ParameterStore& store, const LawExtensions& extensions)
    {
        for (const RangeProblem& problem : outOfRangeRateLimits(store, extensions)) {
            const ParameterRow& parameter = rowByKey(problem.key);
            std::string text = describeRangeProblem(problem) + ": " + refusedText;
            if (std::isinf(problem.value)) {
                text += "; " + inQuotes(parameter.text) + " lies beyond the range of a 64-bit float";
            }
            addProblem(Severity::error, parameter.line, std::string(problem.key), text);
        }
        for (const ScheduleProblem& problem : gainScheduleProblems(store)) {
            addProblem(Severity::error, lineOf(problem.key), std::string(problem.key),
                       problem.text + ": " + refusedText);
        }
        // The rate limits are left out because describeRateLimits has already warned about them.
        // The store test keeps a key quiet that was read once and is only repeated after the stop.
        for (const std::string_view key : {kScheduleThetaKey, kScheduleKpKey, kScheduleTiKey}) {
            const auto unread = firstUnreadLine_.find(key);
            if (unread != firstUnreadLine_.end() && store.count(key) == 0) {
                addProblem(Severity::warning, unread->second, std::string(key),
                           std::string(key) + " stands after the line where reading stopped: it is never read");
            }
        }
    }

    // A usable table, kept for the report and the turbine's checks; breakpoints beyond the pitch limits never apply
    // to a pitch that follows the demand.
    void describeSchedule(const GainSchedule& schedule)
    {
        ScheduleTable& table = result_.schedule;
        table.line = lineOf(kScheduleThetaKey);
        // The schedule holds its count beside its arrays, so only the first count entries are
        // copied. A count of 0 leaves the vectors empty, which the return below and the printed
        // report both take as "no table".
        table.theta.assign(schedule.theta, schedule.theta + schedule.count);
        table.kp.assign(schedule.kp, schedule.kp + schedule.count);
        table.Ti.assign(schedule.Ti, schedule.Ti + schedule.count);
        using P = ControllerParameters;
        const ParameterRow& lower = row(&P::theta_min);
        const ParameterRow& upper = row(&P::theta_max);
        // Comparing breakpoints with a limit that was not given would be misleading, because a
        // missing limit binds -1. Crossed limits are already reported by checkLimits and would add
        // a warning for nearly any breakpoint.
        if (table.theta.empty() || !finiteFromFile(lower) || !finiteFromFile(upper) || lower.value > upper.value) {
            return;
        }
        const std::string key(kScheduleThetaKey);
        for (std::size_t i = 0; i < table.theta.size(); ++i) {
            const double theta = table.theta[i];
            const std::string value = key + " value " + std::to_string(i + 1) + " (" + shortestNumber(theta) + ")";
            // A breakpoint exactly on a limit can be reached and gives no warning. With limits 0
            // and 1.5, a third breakpoint of 1.6 is reported as "value 3 (1.6)", counted from 1.
            if (theta < lower.value) {
                addProblem(Severity::warning, table.line, key,
                           value + " is below the lower pitch limit " + named(lower) +
                               ": the pitch demand never falls to it");
            } else if (theta > upper.value) {
                addProblem(Severity::warning, table.line, key,
                           value + " is above the upper pitch limit " + named(upper) +
                               ": the pitch demand never rises to it");
            }
        }
    }

    // The line whose value the reader kept: the last one read.
    std::size_t lineOf(std::string_view key) const
    {
        const auto found = readLines_.find(key);
        // Gives 0 for a key that no read line holds, which the report prints as a problem without
        // a line number.
        return found == readLines_.end() ? 0 : found->second.back();
    }

    void reportState(const ParameterRow& row, bool required)
    {
        // theta_K is the one bound key with a fallback: an unusable value makes the law take a
        // default divisor. It therefore needs a message even when it was read without trouble, and
        // an extra clause in the other states.
        const bool gainDivisor = row.key == "Parameter.CPC.theta_K";
        if (gainDivisor && scheduled_) {
            return;  // the gain table replaces the gain factor: theta_K is not used
        }
        std::string text;
        switch (row.state) {
        case ParameterState::read:
            // For the other keys a value that was read ends the matter here; their ranges are
            // checked in reportRefusedValues.
            if (!gainDivisor || usableGainHalvingPitch(row.value)) {
                return;
            }
            text = row.key + " is " + shortestNumber(row.value) +
                   (std::isfinite(row.value) ? ", not above 0" : ", not finite");
            break;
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
            text = row.key + " has text after its number: " + inQuotes(row.text) + " binds " +
                   shortestNumber(row.value);
            break;
        case ParameterState::writtenAsMinusOne:
            text = row.key + " is written as -1, which cannot be told from a missing key";
            break;
        case ParameterState::neverRead:
            text = row.key + " stands after the line where reading stopped: it is never read and binds -1";
            break;
        }
        // Looks at the bound value and not at the state, so one clause serves several causes: a
        // missing theta_K binds -1 and "abc" binds 0, while "0.1 rad" binds 0.1 and keeps its own
        // divisor.
        if (gainDivisor && !usableGainHalvingPitch(row.value)) {
            text += ", so the control law takes its default divisor " + shortestNumber(kDefaultGainHalvingPitch) +
                    " rad instead";
        }
        // The set-up fails for a key the law needs that has no value, as it does for a missing key.
        if (required && !hasValueFromFile(row.state)) {
            addProblem(Severity::error, row.line, row.key, text + "; " + refusedText);
        } else {
            addProblem(Severity::warning, row.line, row.key, text);
        }
    }

    // The reader keeps the value of the last line that names a key; the earlier lines bind nothing.
    void reportRepeatedKeys()
    {
        for (const ParameterRow& row : result_.parameters) {
            const auto found = readLines_.find(row.key);
            if (found == readLines_.end() || found->second.size() < 2) {
                continue;
            }
            const std::vector<std::size_t>& numbers = found->second;
            std::string list;
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
            }
            addProblem(Severity::warning, numbers.back(), row.key,
                       row.key + " is given on lines " + list + ": the last one, line " +
                           std::to_string(numbers.back()) + ", binds (" + shortestNumber(row.value) +
                           "); the earlier ones bind nothing");
        }
    }

    void findUnknownKeys(const ParameterStore& store)
    {
        // Holds views, not copies, which works because they refer to the key tables and those
        // outlive this call.
        std::set<std::string_view> known;
        for (const ParameterBinding& binding : parameterBindings) {
            known.insert(binding.key);
        }
        for (const std::string_view key : lawExtensionKeys) {
            known.insert(key);
        }
        std::vector<UnknownKey> unknown;
        for (const auto& [key, values] : store) {
            if (known.count(key) == 0) {
                unknown.push_back({key, lineOf(key), {}, {}, false});
            }
        }
        // Adds the unknown keys that stand only after the stop. One that is also in the store was
        // added by the loop above and must not be listed twice.
        for (const auto& [key, line] : firstUnreadLine_) {
            if (known.count(key) == 0 && store.count(key) == 0) {
                unknown.push_back({key, line, {}, {}, true});
            }
        }
        // Both loops deliver the keys in the order of their maps, not of the file. Sorting by line
        // merges the two groups, so that the report can be read alongside the file.
        std::stable_sort(unknown.begin(), unknown.end(),
                         [](const UnknownKey& a, const UnknownKey& b) { return a.line < b.line; });
        // "Set" means present in what was read: a known key that stands only after the stop line
        // counts as unset and is still offered among the first suggestions.
        const KeyIsSet isSet = [&](std::string_view key) { return hasParameter(store, key); };
        for (UnknownKey& entry : unknown) {
            // A key that begins with "#" or "*" comes from a line meant as a comment, not from a misspelt key.
            const std::string hint = keyCommentHint(entry.key);
            const auto near = hint.empty() ? nearestKey(entry.key, isSet) : std::nullopt;
            if (near) {
                entry.nearest = near->key;
                entry.reason = near->reason;
            }
            std::string text = entry.key.empty() ? std::string("an empty key binds nothing")
                                                 : "unknown key " + inQuotes(entry.key) + " binds nothing";
            if (near) {
                text += "; did you mean " + inQuotes(entry.nearest) + " (" + entry.reason;
                if (near->alreadySet) {
                    text += "; the file sets it on line " + std::to_string(lineOf(near->key)) + " as well";
                }
                text += ")?";
            } else if (!hint.empty()) {
                text += "; " + hint;
            }
            if (entry.neverRead) {
                text += " (it stands after the line where reading stopped)";
            }
            // The key is copied here, since the entry is still needed: the whole list moves into
            // the result after the loop.
            addProblem(Severity::warning, entry.line, entry.key, text);
        }
        result_.unknownKeys = std::move(unknown);
    }

    // Turns a member pointer into the row at the same index as its binding, which holds only while
    // the first rows are the ones describeParameters pushed, in that order. The search has no end
    // test, so the field must be a bound one. The reference becomes invalid once another row makes
    // the vector grow.
    const ParameterRow& row(double ControllerParameters::*field) const
    {
        std::size_t index = 0;
        while (parameterBindings[index].field != field) {
            ++index;
        }
        return result_.parameters[index];
    }

    // Searches by text and so also reaches the rate-limit rows, which have no binding index. The
    // key must have a row: the result of the search is dereferenced unchecked.
    const ParameterRow& rowByKey(std::string_view key) const
    {
        return *std::find_if(result_.parameters.begin(), result_.parameters.end(),
                             [&](const ParameterRow& parameter) { return parameter.key == key; });
    }

    static std::string named(const ParameterRow& parameter)
    {
        return parameter.key + " (" + shortestNumber(parameter.value) + ")";
    }

    // The values the set-up refuses, found by the controller's own rule.
    void reportRefusedValues(const ParameterStore& store, const ControllerParameters& bound)
    {
        for (const RangeProblem& problem : outOfRangeParameters(store, bound)) {
            const ParameterRow& parameter = rowByKey(problem.key);
            std::string text = describeRangeProblem(problem) + ": " + refusedText;
            // An infinite value is explained first. For an infinite Ti or T63 the hint about
            // division would miss the point, which is the size of the number as written.
            if (std::isinf(problem.value)) {
                text += "; " + inQuotes(parameter.text) + " lies beyond the range of a 64-bit float";
            } else if (problem.key == "Parameter.CPC.Ti") {
                text += "; the pitch integrator divides by it";
            } else if (problem.key == "Parameter.Filter.FilterGenSpeed.T63") {
                text += "; the speed filter divides by it";
            }
            addProblem(Severity::error, parameter.line, std::string(problem.key), text);
        }
    }

    // Without the filter the law does not use the filtered speed, so the set-up accepts any T63.
    void checkDisabledFilter(const ParameterRow& t63, const ControllerParameters& bound)
    {
        // Only the case the set-up accepts is handled here; with the filter on, the same T63 comes
        // up in reportRefusedValues. A missing Enable binds -1 and so counts as off.
        if (bound.Enable <= 0.5 && finiteFromFile(t63) && !(t63.value > 0.0)) {
            addProblem(Severity::warning, t63.line, t63.key,
                       t63.key + " is " + shortestNumber(t63.value) +
                           ": the speed filter divides by it; the controller accepts it only while the filter is "
                           "off (Parameter.Filter.FilterGenSpeed.Omega_g.Enable not above 0.5)");
        }
    }

    void checkLimits(const ParameterRow& lower, const ParameterRow& upper, const char* demand)
    {
        // Equal limits pass, because they pin the demand on purpose or not, without contradiction.
        // NaN makes the comparison false and gives no warning here.
        if (hasValueFromFile(lower.state) && hasValueFromFile(upper.state) && lower.value > upper.value) {
            addProblem(Severity::warning, lower.line, lower.key,
                       named(lower) + " is above " + named(upper) + ": the " + demand +
                           " demand can only be one of the two limits");
        }
    }

    static bool finiteFromFile(const ParameterRow& parameter)
    {
        // Both tests are needed: a missing key binds -1, which is finite, and a value given in the
        // file may still be infinite or NaN.
        return hasValueFromFile(parameter.state) && std::isfinite(parameter.value);
    }

    void checkGain(const ParameterRow& kp)
    {
        // Without the state test a missing kp, bound as -1, would be called a negative gain. A kp
        // actually written as -1 does get this warning, besides the one that it looks like a
        // missing key.
        if (finiteFromFile(kp) && kp.value < 0.0) {
            addProblem(Severity::warning, kp.line, kp.key,
                       kp.key + " is " + shortestNumber(kp.value) +
                           ": with a negative gain the pitch falls when the speed rises above the set point, which "
                           "drives the speed further away");
        }
    }

    // The rated torque is the one the law demands where region 3 begins: with Mode 1 the constant-power torque
    // P_a_rated / speed at Omega_g_2_5To3 (its largest in region 3), otherwise M_g_rated.
    void checkTorqueLimit(const ControllerParameters& bound)
    {
        using P = ControllerParameters;
        const ParameterRow& limit = row(&P::M_g_max);
        if (!finiteFromFile(limit)) {
            return;
        }
        if (bound.Mode == 1.0) {
            const ParameterRow& power = row(&P::P_a_rated);
            const ParameterRow& region3 = row(&P::Omega_g_2_5To3);
            // Both values must be above 0 for the quotient to be a torque worth comparing, and a
            // region-3 speed of 0 would divide by zero. checkValues reports a rated power that is
            // not above 0.
            if (!finiteFromFile(power) || !finiteFromFile(region3) || !(power.value > 0.0) || !(region3.value > 0.0)) {
                return;
            }
            // With 5000000 W and 125 rad/s the rated torque is 40000 N m: a limit of 39000 is
            // reported, one of 40000 is not. Torque falls as speed rises at constant power, so a
            // limit that clears this point clears the rest of region 3.
            const double rated = power.value / region3.value;
            if (limit.value < rated) {
                addProblem(Severity::warning, limit.line, limit.key,
                           named(limit) + " is below the rated torque " + sevenDigits(rated) + " N m (" + power.key +
                               " / " + region3.key + ", Mode 1): the limit cuts the constant-power torque of region 3");
            }
        } else {
            const ParameterRow& rated = row(&P::M_g_rated);
            if (finiteFromFile(rated) && limit.value < rated.value) {
                addProblem(Severity::warning, limit.line, limit.key,
                           named(limit) + " is below the rated torque " + named(rated) +
                               " (Mode not 1): the limit cuts the torque of region 3");
            }
        }
    }

    void checkFinePitch(const ParameterRow& fine, const ParameterRow& lower, const ParameterRow& upper)
    {
        // Crossed limits leave no range to compare with, and checkLimits has reported them
        // already.
        if (!finiteFromFile(fine) || !finiteFromFile(lower) || !finiteFromFile(upper) || lower.value > upper.value) {
            return;
        }
        if (fine.value < lower.value) {
            addProblem(Severity::warning, fine.line, fine.key,
                       named(fine) + " is below the lower pitch limit " + named(lower) +
                           ": the pitch demand never falls to it, so regions 2 and 2.5 give rated torque instead of "
                           "their own curves");
        } else if (fine.value > upper.value) {
            addProblem(Severity::warning, fine.line, fine.key,
                       named(fine) + " is above the upper pitch limit " + named(upper) +
                           ": the pitch demand never rises past it, so regions 2 and 2.5 never switch to rated torque");
        }
    }

    void checkValues(const ControllerParameters& bound)
    {
        using P = ControllerParameters;
        checkDisabledFilter(row(&P::T63), bound);

        const ParameterRow& mode = row(&P::Mode);
        const ParameterRow& power = row(&P::P_a_rated);
        if (bound.Mode == 1.0) {
            // Reported on the line of Mode, since a missing power has no line of its own and it is
            // the choice of Mode 1 that makes the power necessary.
            if (!hasValueFromFile(power.state)) {
                addProblem(Severity::warning, mode.line, mode.key,
                           mode.key + " is 1 (rated torque from rated power) but " + power.key + " has no value");
            } else if (power.value <= 0.0) {
                addProblem(Severity::warning, mode.line, mode.key,
                           mode.key + " is 1 (rated torque from rated power) but " + named(power) + " is not above 0");
            }
        }

        checkLimits(row(&P::M_g_min), row(&P::M_g_max), "torque");
        checkLimits(row(&P::theta_min), row(&P::theta_max), "pitch");
        checkGain(row(&P::kp));
        checkTorqueLimit(bound);
        checkFinePitch(row(&P::theta_fine), row(&P::theta_min), row(&P::theta_max));

        // Listed in the order in which a rising speed passes them; the loop compares only
        // neighbours, so this order is what the check means by "rising".
        const ParameterRow* thresholds[] = {&row(&P::Omega_g_1To1_5), &row(&P::Omega_g_1_5To2),
                                            &row(&P::Omega_g_2To2_5), &row(&P::Omega_g_2_5To3)};
        for (std::size_t i = 1; i < std::size(thresholds); ++i) {
            const ParameterRow& below = *thresholds[i - 1];
            const ParameterRow& above = *thresholds[i];
            // Written as a negated "above" so that equal thresholds and NaN are reported too. With
            // 70, 90, 90 and 120 the third one gets the warning. A threshold without a value drops
            // out of both of its comparisons.
            if (hasValueFromFile(below.state) && hasValueFromFile(above.state) && !(above.value > below.value)) {
                addProblem(Severity::warning, above.line, above.key,
                           "speed thresholds not rising: " + named(above) + " is not above " + named(below));
            }
        }

        const ParameterRow& rated = row(&P::Omega_g_rated);
        const ParameterRow& region3 = row(&P::Omega_g_2_5To3);
        if (hasValueFromFile(rated.state) && hasValueFromFile(region3.state)) {
            if (rated.value < region3.value) {
                addProblem(Severity::warning, rated.line, rated.key,
                           named(rated) + " is below the region-3 threshold " + named(region3) +
                               ": the pitch controller holds the speed below the region of rated torque");
            } else if (region3.value > 0.0 && rated.value - region3.value > 0.1 * region3.value) {
                const double percent = (rated.value - region3.value) / region3.value * 100.0;
                // The percentage is rounded to a whole number, so 132.1 against 120 prints as 10%;
                // the closing words show that the limit was nevertheless exceeded.
                addProblem(Severity::warning, rated.line, rated.key,
                           named(rated) + " is " + fixedNumber(percent, 0) + "% above the region-3 threshold " +
                               named(region3) + " (more than 10%)");
            }
        }

        const ParameterRow& enable = row(&P::Enable);
        // The filter check above treats anything over 0.5 as on, so 0.7 still works as a switch;
        // it is only worth a warning because 0 and 1 are the meaningful settings.
        if (hasValueFromFile(enable.state) && enable.value != 0.0 && enable.value != 1.0) {
            addProblem(Severity::warning, enable.line, enable.key,
                       enable.key + " is " + shortestNumber(enable.value) +
                           ", neither 0 (measured speed) nor 1 (filtered speed)");
        }
    }

    CheckResult& result_;
    bool scheduled_ = false;  // the file gives a gain table that the controller uses
    std::vector<FileLine> lines_;
    // The transparent comparator lets lookups take a string_view without building a string first;
    // the map below uses it for the same reason.
    std::map<std::string, std::vector<std::size_t>, std::less<>> readLines_;  // the read lines of each key, in order
    // Stays empty when the reading ran to the end of the file.
    std::map<std::string, std::size_t, std::less<>> firstUnreadLine_;
};

const char* severityName(Severity severity)
{
    switch (severity) {
    case Severity::warning:
        return "warning";
    case Severity::error:
        return "error";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can point out an enumerator added later.
    return "";
}

std::string stateText(const ParameterRow& row)
{
    switch (row.state) {
    case ParameterState::notANumber:
    case ParameterState::trailingText:
        // In these two states the bound value differs from what was written or hides part of it,
        // so the text itself is shown.
        return std::string(stateName(row.state)) + ": " + inQuotes(row.text);
    default:
        return stateName(row.state);
    }
}

// Pads on the right and never cuts: a text longer than the width comes back whole.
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

// Asks whether the file supplied something, not whether it made sense: text that is no number
// counts, since the 0 it binds came from the file. That is why such a value can be range-checked
// while a missing one is skipped.
bool hasValueFromFile(ParameterState state)
{
    return state != ParameterState::missing && state != ParameterState::emptyList && state != ParameterState::neverRead;
}

// The pointer refers to a string literal, so rows may keep it without owning it.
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
    // Comes before the severities, because a reading that failed or stopped also adds an error and
    // would otherwise end as 3.
    if (!result.read.opened || result.read.stopped) {
        return 2;
    }
    int status = 0;
    for (const Problem& problem : result.problems) {
        // The highest status wins whatever the order of the problems: a warning, an error and a
        // warning give 1, 3, 3.
        status = std::max(status, problem.severity == Severity::error ? 3 : 1);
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

    // Quiet output is the problem lines alone, so a file without problems prints nothing.
    if (quiet) {
        for (const Problem& problem : result.problems) {
            printProblem(problem);
        }
        return;
    }

    out << result.readerMessages;
    // Ends an unfinished last message, so that the empty line after it really is empty.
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
        // A first pass finds the widest cell of each column and the second pads to it, so both
        // must format the value in the same way. State has no width because nothing stands to its
        // right.
        std::size_t widths[] = {headings[0].size(), headings[1].size(), headings[2].size()};
        for (const ParameterRow& row : result.parameters) {
            widths[0] = std::max(widths[0], row.key.size());
            widths[1] = std::max(widths[1], shortestNumber(row.value).size());
            widths[2] = std::max(widths[2], std::string_view(row.unit).size());
        }
        out << padded(headings[0], widths[0] + 2) << padded(headings[1], widths[1] + 2)
            << padded(headings[2], widths[2] + 2) << headings[3] << '\n';
        for (const ParameterRow& row : result.parameters) {
            out << padded(row.key, widths[0] + 2) << padded(shortestNumber(row.value), widths[1] + 2)
                << padded(row.unit, widths[2] + 2) << stateText(row) << '\n';
        }
        out << '\n';
    }

    if (const ScheduleTable& table = result.schedule; !table.theta.empty()) {
        out << "Gain schedule over the measured blade-1 pitch, in place of kp, Ti and the gain factor ("
            << plural(table.theta.size(), "breakpoint") << "; linear between them, held beyond the ends):\n";
        const std::string headings[] = {"theta [rad]", "kp [s]", "Ti [s]"};
        std::size_t widths[] = {headings[0].size(), headings[1].size()};
        for (std::size_t i = 0; i < table.theta.size(); ++i) {
            widths[0] = std::max(widths[0], shortestNumber(table.theta[i]).size());
            widths[1] = std::max(widths[1], shortestNumber(table.kp[i]).size());
        }
        out << "  " << padded(headings[0], widths[0] + 2) << padded(headings[1], widths[1] + 2) << headings[2] << '\n';
        for (std::size_t i = 0; i < table.theta.size(); ++i) {
            out << "  " << padded(shortestNumber(table.theta[i]), widths[0] + 2)
                << padded(shortestNumber(table.kp[i]), widths[1] + 2) << shortestNumber(table.Ti[i]) << '\n';
        }
        out << '\n';
    }

    if (!result.unknownKeys.empty()) {
        out << "Keys that bind nothing:\n";
        for (const UnknownKey& entry : result.unknownKeys) {
            // An empty key would leave a gap in the line, so it is spelt out.
            out << "  line " << entry.line << ": " << (entry.key.empty() ? "(empty key)" : entry.key);
            if (!entry.nearest.empty()) {
                out << "  (nearest known key: " << entry.nearest << ", " << entry.reason << ")";
            }
            out << '\n';
        }
        out << '\n';
    }

    if (!result.turbine.empty()) {
        out << "Checked against the turbine " << result.turbine << ".\n\n";
    }

    std::size_t errors = 0;
    for (const Problem& problem : result.problems) {
        errors += problem.severity == Severity::error ? 1 : 0;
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
    // The warnings are what remains after the errors, and a count of 0 is dropped: one error among
    // three problems gives "1 error, 2 warnings", none gives "3 warnings".
    const std::pair<std::size_t, const char*> parts[] = {{errors, "error"},
                                                         {result.problems.size() - errors, "warning"}};
    for (const auto& [count, word] : parts) {
        if (count > 0) {
            summary += (summary.empty() ? "" : ", ") + plural(count, word);
        }
    }
    out << summary
        << (errors > 0 ? ": the controller refuses this file at set-up (fail = -1).\n"
                       : ": the controller accepts this file.\n");
}

}  // namespace discon
