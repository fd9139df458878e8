/*
 * Turns text into doubles and back without regard to the locale. Reading runs in stages: spellings
 * of infinity and NaN are sorted out first, then the syntax is checked by hand, and only text that
 * passes reaches std::from_chars, so the caller learns why a text was refused. Writing goes
 * through std::to_chars into a stack buffer, in shortest form or with a fixed count of decimals.
 */
#include "number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace discon::turbine {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        // std::tolower is undefined for negative values other than EOF, so a char above 0x7f has
        // to pass through unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// One sign and then one point are dropped before the comparison, so "-.INF" becomes "inf" and
// matches, while "." leaves an empty word and does not.
bool namesNonFinite(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
    }
    const std::string word = lowerCase(text);
    return word == "inf" || word == "infinity" || word == "nan";
}

// Digits with at most one point and at least one digit, then an optional exponent with at least one digit.
bool hasDecimalSyntax(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass and "." or "-"
    // fails.
    if (digits == 0) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        std::size_t exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return at == text.size();
}

}  // namespace

NumberText parseNumber(std::string_view text)
{
    if (namesNonFinite(text)) {
        return {0.0, NumberStatus::notFinite};
    }
    // Passing this check means the text is not empty, which front() below relies on, and that a
    // digit or point follows the sign, so "+-5" cannot turn into a valid "-5" once the plus is
    // gone.
    if (!hasDecimalSyntax(text)) {
        return {0.0, NumberStatus::notANumber};
    }
    // from_chars takes no leading plus.
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both ends of the range arrive here: "1e999" is too large and "1e-999" too small.
    if (error == std::errc::result_out_of_range) {
        return {0.0, NumberStatus::outOfRange};
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return {0.0, NumberStatus::notANumber};
    }
    return {value, std::isfinite(value) ? NumberStatus::ok : NumberStatus::notFinite};
}

std::string formatNumber(double value)
{
    // Plain decimals where they stay short (5000000 rather than 5e+06), exponents only for very large or small values.
    const double magnitude = std::abs(value);
    // Zero needs its own test because its magnitude lies below 1e-5.
    const bool plain = value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16);
    char buffer[400];
    const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::string formatFixed(double value, int decimals)
{
    // The largest double takes 309 digits before the point; with sign and point that leaves room
    // for 89 decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return {buffer, result.ptr};
}

}  // namespace discon::turbine
