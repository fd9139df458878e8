/*
 * Formats doubles as text through std::to_chars, which ignores the locale and writes no
 * terminating null, so each string is built from the buffer start and the returned end pointer.
 */
#include "check_numbers.h"

#include <charconv>

namespace discon {

std::string shortestNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::string sevenDigits(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    return {buffer, result.ptr};
}

// With a sign and the point counted, 400 characters leave room for at most 89 decimals.
std::string fixedNumber(double value, int decimals)
{
    // Room for the largest double's 309 digits and the decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return {buffer, result.ptr};
}

}  // namespace discon
