#pragma once

#include <string>
#include <string_view>

namespace discon::turbine {

enum class NumberStatus {
    ok,
    notANumber,  // not a decimal number: optional sign, digits with an optional point, optional exponent
    notFinite,   // infinity or NaN, in any spelling (YAML's .inf and .nan, or inf and nan)
    outOfRange,  // beyond the range of a double, or so small that it would read as zero
};

struct NumberText {
    double value = 0.0;
    NumberStatus status = NumberStatus::notANumber;
};

// The whole text as one number, the same in every locale.
NumberText parseNumber(std::string_view text);

// The shortest text that reads back as the same double (locale-independent), in plain decimals unless the value is
// very large or very small.
std::string formatNumber(double value);

// Fixed-point text with the given count of decimals (locale-independent).
std::string formatFixed(double value, int decimals);

}  // namespace discon::turbine
