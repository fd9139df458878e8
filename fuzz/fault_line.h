#pragma once

// The checks shared by the targets of readers that refuse with one line "FILE:LINE: what" for the input they read.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_file.h"

namespace discon_fuzz {

// FILE, then a line of the input (0 only where lineZeroAllowed: an empty input), and no control character but the
// tab: nothing that would break the line or move the cursor.
inline void checkFaultLine(std::string_view message, std::string_view file, std::string_view input,
                           bool lineZeroAllowed)
{
    const bool oneLine = std::ranges::none_of(message, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
    if (!message.starts_with(file) || message.substr(file.size(), 1) != ":" || !oneLine) {
        invariantBroken("a fault that is not one line naming the file");
    }
    const std::size_t lines = static_cast<std::size_t>(std::ranges::count(input, '\n')) + 1;
    std::size_t at = file.size() + 1;
    std::size_t line = 0;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9' && line <= lines) {
        line = line * 10 + static_cast<std::size_t>(message[at] - '0');
        ++at;
    }
    if (at == file.size() + 1 || message.substr(at, 2) != ": " || line > lines || (line == 0 && !lineZeroAllowed)) {
        invariantBroken("a fault without a line of the input");
    }
}

// What an accepted table must be: every value finite, and rising strictly.
inline bool finite(const std::vector<double>& values)
{
    return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

inline bool rising(const std::vector<double>& values)
{
    return std::ranges::adjacent_find(values, std::greater_equal<>()) == values.end();
}

// Runs one reader of the input; a refusal, thrown as Error, must name the file and a line of the input.
template <typename Error, typename Read>
void attemptRead(std::string_view input, std::string_view file, Read read)
{
    try {
        read();
    } catch (const Error& error) {
        checkFaultLine(error.what(), file, input, input.empty());
    }
}

}  // namespace discon_fuzz
