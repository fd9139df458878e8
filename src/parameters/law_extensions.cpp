/*
 * Reads the optional gain table and the two rate limits from the parameter store, and reports why
 * a table or a limit is refused. One list of columns drives both the element checks and the final
 * copy, so the three table keys cannot drift apart. The checks go from presence to lengths to
 * single elements, and each stage relies on the one before it. Binding runs the same checks and
 * fills the table only when they find nothing.
 */
#include "parameters/law_extensions.h"

#include <array>
#include <cmath>

namespace discon {

LawExtensions lawExtensions{};

namespace {

constexpr std::string_view kNumberWhitespace = " \t\n\v\f\r";

struct ScheduleColumn {
    std::string_view key;
    // Points to a whole array member, so one loop can fill whichever column the entry names.
    double (GainSchedule::*values)[kMaxScheduleBreakpoints];
    bool gain;  // a gain must be positive; the breakpoints must rise
};

// The breakpoints must stay first: gainScheduleProblems takes the table's length from column 0 and
// measures the other columns against it.
constexpr std::array<ScheduleColumn, 3> kColumns{{
    {kScheduleThetaKey, &GainSchedule::theta, false},
    {kScheduleKpKey, &GainSchedule::kp, true},
    {kScheduleTiKey, &GainSchedule::Ti, true},
}};

// A key with an empty list counts as absent, so a non-null result has at least one element.
const std::vector<std::string>* valuesOf(const ParameterStore& store, std::string_view key)
{
    const auto entry = store.find(key);
    return entry == store.end() || entry->second.empty() ? nullptr : &entry->second;
}

std::string valueText(std::size_t index) { return " value " + std::to_string(index + 1); }

// The first element of one column that the law cannot use, or an empty text. Each element is a whole number: text
// after it (a comma, say) is not ignored as it is for a single value, since it usually means a mistyped list.
std::string columnProblem(const ScheduleColumn& column, const std::vector<std::string>& values)
{
    double previous = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const NumberScan scan = scanNumber(values[i]);
        // Only whitespace may follow the number: "0.1," scans with length 3, and the comma at
        // index 3 makes it a problem, though getParameter would read 0.1 from the same text.
        if (scan.length == 0 || values[i].find_first_not_of(kNumberWhitespace, scan.length) != std::string::npos) {
            return std::string(column.key) + valueText(i) + " = \"" + values[i] + "\" (not a number)";
        }
        const double value = scan.value;
        // A number too large for a double, such as 1e999, scans as infinity and is caught here.
        if (!std::isfinite(value)) {
            return std::string(column.key) + valueText(i) + " = " + shortestNumberText(value) + " (not finite)";
        }
        if (column.gain && !(value > 0.0)) {
            return std::string(column.key) + valueText(i) + " = " + shortestNumberText(value) + " (must be positive)";
        }
        // The first breakpoint has no predecessor, so any finite value passes, even a negative
        // one. In 0, 0.1, 0.1 the third is refused, because equal neighbours do not rise.
        if (!column.gain && i > 0 && !(value > previous)) {
            return std::string(column.key) + valueText(i) + " = " + shortestNumberText(value) + " (not above" +
                   valueText(i - 1) + " = " + shortestNumberText(previous) + ": breakpoints must rise strictly)";
        }
        previous = value;
    }
    return {};
}

}  // namespace

std::vector<ScheduleProblem> gainScheduleProblems(const ParameterStore& store)
{
    std::array<const std::vector<std::string>*, kColumns.size()> values{};
    std::size_t given = 0;
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        values[c] = valuesOf(store, kColumns[c].key);
        given += values[c] != nullptr ? 1 : 0;
    }
    std::vector<ScheduleProblem> problems;
    if (given == 0) {
        return problems;
    }
    // Must return before the lengths are compared, since some of the pointers are null here.
    if (given < kColumns.size()) {
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            if (values[c] == nullptr) {
                problems.push_back(
                    {kColumns[c].key, std::string(kColumns[c].key) + " missing or empty (the table needs " +
                                          std::string(kScheduleThetaKey) + ", " + std::string(kScheduleKpKey) +
                                          " and " + std::string(kScheduleTiKey) + ")"});
            }
        }
        return problems;
    }

    const std::size_t count = values[0]->size();
    if (count > kMaxScheduleBreakpoints) {
        problems.push_back({kColumns[0].key, std::string(kColumns[0].key) + " has " + std::to_string(count) +
                                                 " breakpoints (at most " + std::to_string(kMaxScheduleBreakpoints) +
                                                 ")"});
    }
    for (std::size_t c = 1; c < kColumns.size(); ++c) {
        if (values[c]->size() != count) {
            problems.push_back({kColumns[c].key, std::string(kColumns[c].key) + " has " +
                                                     std::to_string(values[c]->size()) + " values (" +
                                                     std::string(kColumns[0].key) + " has " + std::to_string(count) +
                                                     ")"});
        }
    }
    // Stopping here keeps to one problem for each key: an overlong breakpoint list is not reported
    // again for a bad element.
    if (!problems.empty()) {
        return problems;
    }
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (std::string text = columnProblem(kColumns[c], *values[c]); !text.empty()) {
            problems.push_back({kColumns[c].key, std::move(text)});
        }
    }
    return problems;
}

namespace {

struct RateBinding {
    std::string_view key;
    double LawExtensions::*field;
};

constexpr std::array<RateBinding, 2> kRateBindings{{
    {kTorqueRateKey, &LawExtensions::M_g_rate_max},
    {kPitchRateKey, &LawExtensions::theta_rate_max},
}};

}  // namespace

// Reads the bound values, so bindLawExtensions must have run on the same store first. The store
// only tells whether a key was given.
std::vector<RangeProblem> outOfRangeRateLimits(const ParameterStore& store, const LawExtensions& extensions)
{
    std::vector<RangeProblem> problems;
    for (const RateBinding& binding : kRateBindings) {
        const double value = extensions.*binding.field;
        if (hasParameter(store, binding.key) && !std::isfinite(value)) {
            problems.push_back({binding.key, value, "not finite"});
        }
    }
    return problems;
}

void bindLawExtensions(const ParameterStore& store, LawExtensions& extensions)
{
    // Bound before the table is looked at, so a refused table does not cost the rate limits.
    for (const RateBinding& binding : kRateBindings) {
        extensions.*binding.field = getParameter(store, binding.key);
    }

    GainSchedule& schedule = extensions.schedule;
    // Clears what an earlier binding left, so the early return below leaves count at 0.
    schedule = GainSchedule{};
    const std::vector<std::string>* theta = valuesOf(store, kScheduleThetaKey);
    // The null test is needed as well: a store with no table has no problems either, and the loop
    // below would then dereference null.
    if (theta == nullptr || !gainScheduleProblems(store).empty()) {
        return;
    }
    // The checks have shown that all three lists exist, are equally long and fit the arrays.
    for (const ScheduleColumn& column : kColumns) {
        const std::vector<std::string>& values = *valuesOf(store, column.key);
        for (std::size_t i = 0; i < values.size(); ++i) {
            (schedule.*column.values)[i] = scanNumber(values[i]).value;
        }
    }
    schedule.count = theta->size();
}

}  // namespace discon
