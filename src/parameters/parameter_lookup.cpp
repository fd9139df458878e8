/*
 * Turns the store's text values into doubles and binds them to the fields of the control law.
 * scanNumber does the parsing for single values here and for the gain table elsewhere;
 * getParameter applies it to a key's first value and gives -1 when there is none. One table of
 * keys and fields drives the binding and the checks for missing and unusable values. The range
 * check reads bound fields, so it has to follow a binding from the same store.
 */
#include "parameters/parameter_lookup.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "discon_version.h"
#include "parameters/law_extensions.h"

namespace discon {

// Stays empty until the first bindParameters() without arguments fills it.
std::string bannerText;

// Each row names its field, so a row's place does not affect what it binds to; it does set the
// order in which problems are listed.
const std::array<ParameterBinding, 23> parameterBindings{{
    {"Parameter.CPC.kp", &ControllerParameters::kp},
    {"Parameter.CPC.Ti", &ControllerParameters::Ti},
    {"Parameter.CPC.theta_K", &ControllerParameters::theta_K},
    {"Parameter.CPC.Omega_g_rated", &ControllerParameters::Omega_g_rated},
    {"Parameter.CPC.theta_max", &ControllerParameters::theta_max},
    {"Parameter.CPC.theta_min", &ControllerParameters::theta_min},
    {"Parameter.VSC.k", &ControllerParameters::k},
    {"Parameter.VSC.theta_fine", &ControllerParameters::theta_fine},
    {"Parameter.VSC.Mode", &ControllerParameters::Mode},
    {"Parameter.VSC.M_g_rated", &ControllerParameters::M_g_rated},
    {"Parameter.VSC.M_g_max", &ControllerParameters::M_g_max},
    {"Parameter.VSC.M_g_min", &ControllerParameters::M_g_min},
    {"Parameter.VSC.P_a_rated", &ControllerParameters::P_a_rated},
    {"Parameter.VSC.Omega_g_1To1_5", &ControllerParameters::Omega_g_1To1_5},
    {"Parameter.VSC.Omega_g_1_5To2", &ControllerParameters::Omega_g_1_5To2},
    {"Parameter.VSC.Omega_g_2_5To3", &ControllerParameters::Omega_g_2_5To3},
    {"Parameter.VSC.a_1_5", &ControllerParameters::a_1_5},
    {"Parameter.VSC.b_1_5", &ControllerParameters::b_1_5},
    {"Parameter.VSC.a_2_5", &ControllerParameters::a_2_5},
    {"Parameter.VSC.b_2_5", &ControllerParameters::b_2_5},
    {"Parameter.VSC.Omega_g_2To2_5", &ControllerParameters::Omega_g_2To2_5},
    {"Parameter.Filter.FilterGenSpeed.Omega_g.Enable", &ControllerParameters::Enable},
    {"Parameter.Filter.FilterGenSpeed.T63", &ControllerParameters::T63},
}};

namespace {

constexpr std::string_view kNumberWhitespace = " \t\n\v\f\r";

// A plain comparison keeps the parsing independent of the locale and is defined for negative char
// values too.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns a count, not a position; 0 when from is at the end of the text.
std::size_t countDigits(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

// Decimal exponent of the leading nonzero digit, with the written exponent added (saturating). Used only to tell
// overflow from underflow, which lie hundreds of decades apart.
long long magnitudeOf(std::string_view integerDigits, std::string_view fractionDigits, std::string_view exponent)
{
    // Two examples: 12e400 gives 400 + 2 - 0 - 1 = 401, and 0.05e-400, whose first nonzero
    // fraction digit is at index 1, gives -400 - 1 - 1 = -402.
    long long written = 0;
    bool negative = false;
    // Digits are dropped once written reaches a billion, so it holds at most ten digits and cannot
    // overflow, however long the exponent is. A "+" is passed over.
    for (const char c : exponent) {
        if (c == '-') {
            negative = true;
        } else if (isDigit(c) && written < 1'000'000'000LL) {
            written = written * 10 + (c - '0');
        }
    }
    if (negative) {
        written = -written;
    }
    const std::size_t firstInteger = integerDigits.find_first_not_of('0');
    if (firstInteger != std::string_view::npos) {
        return written + static_cast<long long>(integerDigits.size() - firstInteger) - 1;
    }
    // Reached when the integer part has no nonzero digit. The fraction must then have one, which
    // holds because a zero mantissa is never out of range.
    const std::size_t firstFraction = fractionDigits.find_first_not_of('0');
    return written - static_cast<long long>(firstFraction) - 1;
}

}  // namespace

// Reads the longest number at the start of the text and leaves the rest to the caller. The length
// counts from the start of the text, leading whitespace and sign included: " -1.5d2x" gives -150
// with length 7. A length of 0 means that no number was found.
NumberScan scanNumber(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size() && kNumberWhitespace.find(text[position]) != std::string_view::npos) {
        ++position;
    }

    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }

    const std::size_t integerStart = position;
    const std::size_t integerCount = countDigits(text, position);
    position += integerCount;
    std::size_t fractionStart = position;
    std::size_t fractionCount = 0;
    if (position < text.size() && text[position] == '.') {
        fractionStart = position + 1;
        fractionCount = countDigits(text, fractionStart);
        position = fractionStart + fractionCount;
    }
    // One digit on either side of the point is enough: "5." and ".5" are numbers, while a lone
    // sign or point is not.
    if (integerCount + fractionCount == 0) {
        return {};
    }
    const std::size_t mantissaEnd = position;

    std::size_t exponentStart = position;
    std::size_t end = position;
    if (position < text.size()) {
        const char letter = text[position];
        if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D') {
            std::size_t digitsAt = position + 1;
            if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) {
                ++digitsAt;
            }
            const std::size_t exponentCount = countDigits(text, digitsAt);
            // A letter without digits after it is not an exponent: "3e+" reads as 3 with length 1.
            if (exponentCount > 0) {
                exponentStart = position + 1;
                end = digitsAt + exponentCount;
            }
        }
    }

    // from_chars takes no "+" and no d/D exponent letter: hand it "digits[.digits][e[sign]digits]", sign applied after.
    std::string number(text.substr(integerStart, mantissaEnd - integerStart));
    // Whichever letter was written, "e" takes its place, and the exponent keeps its sign:
    // "1.5D+03" becomes "1.5e+03".
    if (end > mantissaEnd) {
        number.push_back('e');
        number.append(text.substr(exponentStart, end - exponentStart));
    }

    double magnitude = 0.0;
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    static_cast<void>(ptr);
    // from_chars leaves magnitude unchanged in this case, so the digits have to decide: 1e400 has
    // decade 400 and becomes infinity, 1e-400 has decade -400 and becomes 0.
    if (error == std::errc::result_out_of_range) {
        // Beyond the largest finite double the nearest value is infinity; below half the smallest denormal it is zero.
        const long long decade = magnitudeOf(text.substr(integerStart, integerCount),
                                             text.substr(fractionStart, fractionCount),
                                             text.substr(exponentStart, end - exponentStart));
        magnitude = decade >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    // Applying the sign last also covers the special results: "-1e400" gives minus infinity.
    return {negative ? -magnitude : magnitude, end};
}

// Tells an absent key from one whose written value is -1, which getParameter alone cannot do.
bool hasParameter(const ParameterStore& store, std::string_view key)
{
    const auto entry = store.find(key);
    return entry != store.end() && !entry->second.empty();
}

// Only the first value counts, and text after its number is ignored: "5,7" gives 5.
double getParameter(const ParameterStore& store, std::string_view key)
{
    const auto entry = store.find(key);
    if (entry == store.end() || entry->second.empty()) {
        return -1.0;
    }
    return scanNumber(entry->second.front()).value;
}

bool hasParameter(std::string_view key) { return hasParameter(parameterStore, key); }
double getParameter(std::string_view key) { return getParameter(parameterStore, key); }

// theta_K may be absent because gainHalvingPitch puts a default in place of a value that is not
// finite and positive.
bool isRequiredByControlLaw(const ParameterBinding& binding) { return binding.field != &ControllerParameters::theta_K; }

std::vector<std::string_view> missingControlLawParameters(const ParameterStore& store)
{
    std::vector<std::string_view> missing;
    for (const ParameterBinding& binding : parameterBindings) {
        if (isRequiredByControlLaw(binding) && !hasParameter(store, binding.key)) {
            missing.emplace_back(binding.key);
        }
    }
    return missing;
}

std::vector<RangeProblem> outOfRangeParameters(const ParameterStore& store, const ControllerParameters& parameters)
{
    std::vector<RangeProblem> problems;
    for (const ParameterBinding& binding : parameterBindings) {
        // An absent key is left to missingControlLawParameters; its bound -1 would otherwise be
        // reported here as a bad Ti, for example.
        if (!isRequiredByControlLaw(binding) || !hasParameter(store, binding.key)) {
            continue;
        }
        const double value = parameters.*binding.field;
        // The branches give at most one reason for each key. A T63 of 0 is accepted as long as
        // Enable is not above 0.5.
        if (!std::isfinite(value)) {
            problems.push_back({binding.key, value, "not finite"});
        } else if (binding.field == &ControllerParameters::Ti && !(value > 0.0)) {
            problems.push_back({binding.key, value, "must be positive"});
        } else if (binding.field == &ControllerParameters::T63 && !(value > 0.0) && parameters.Enable > 0.5) {
            problems.push_back({binding.key, value, "must be positive while the filter is enabled"});
        }
    }
    return problems;
}

std::string shortestNumberText(double value)
{
    // to_chars may add a sign or other detail to a NaN, so it gets one fixed spelling here.
    if (std::isnan(value)) {
        return "nan";
    }
    // The shortest form that reads back as the same double takes at most 24 characters, so the
    // conversion cannot run out of room and its error is ignored.
    std::array<char, 32> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    static_cast<void>(error);
    return {text.data(), end};
}

// A bound Ti of 0 gives "Parameter.CPC.Ti = 0 (must be positive)".
std::string describeRangeProblem(const RangeProblem& problem)
{
    std::string text(problem.key);
    text.append(" = ").append(shortestNumberText(problem.value)).append(" (").append(problem.why).append(")");
    return text;
}

std::string makeBannerText()
{
    // The length of the fixed title line below, borders included; if that title changes, this must
    // change with it.
    constexpr std::size_t kWidth = 63;
    const std::string rule(kWidth, '*');
    std::string attribution = "discon " DISCON_VERSION_STRING " - baseline DISCON controller library";
    // Pads or cuts to 59 characters, which leaves room for the two at each border.
    attribution.resize(kWidth - 4, ' ');

    std::string banner;
    // Four lines of 63 characters and a CR LF each, 260 bytes in all.
    banner.reserve(4 * (kWidth + 2));
    banner.append(rule).append("\r\n");
    banner.append("* Baseline controller for the VORN 5MW reference wind turbine *").append("\r\n");
    banner.append("* ").append(attribution).append(" *").append("\r\n");
    banner.append(rule).append("\r\n");
    return banner;
}

// Overwrites each bound field, with -1 for an absent key, so no value from an earlier binding
// survives.
void bindParameters(const ParameterStore& store, ControllerParameters& parameters)
{
    for (const ParameterBinding& binding : parameterBindings) {
        parameters.*binding.field = getParameter(store, binding.key);
    }
}

// Binds what the process-wide store holds at this moment, so the parameter file has to be read
// first.
void bindParameters()
{
    bindParameters(parameterStore, controllerParameters);
    bindLawExtensions(parameterStore, lawExtensions);
    // The text never changes: a later set-up does not build it again.
    if (bannerText.empty()) {
        bannerText = makeBannerText();
    }
}

}  // namespace discon
