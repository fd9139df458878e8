#pragma once

#include <string>

namespace discon {

// The shortest text that reads back as the same double.
std::string shortestNumber(double value);

// Seven significant digits: enough to compare a value derived from others with the one a file gives.
std::string sevenDigits(double value);

// Fixed-point with the given decimals, in full however large the value.
std::string fixedNumber(double value, int decimals);

}  // namespace discon
