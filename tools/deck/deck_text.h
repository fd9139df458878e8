#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace discon::deck {

// A text file of the deck as its bytes, split into lines the way the OpenFAST reader splits them (at '\n'; a '\r'
// before it belongs to the line's end), so that an edit touches one line's value and nothing else: its comment, the
// other lines and the line ends stay byte for byte.
struct DeckText {
    std::vector<std::string> lines;    // without their ends
    std::vector<std::string> endings;  // "\n", "\r\n" or "" (the last line without one)
};

DeckText splitDeckText(std::string_view text);
std::string joinDeckText(const DeckText& text);

// The first word of a line as OpenFAST reads a value: blanks skipped, then a quoted text with its quotes, or the
// characters up to a blank, a tab or a comma. Empty when the line holds only blanks.
struct ValueSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
ValueSpan valueSpan(std::string_view line);

// The line with its value replaced by `value`; the text after it keeps its column where the old value was longer
// (blanks added), and at least one blank stays between the value and the key.
std::string replaceValue(std::string_view line, std::string_view value);

// A text as a quoted value: "name".
std::string quotedValue(std::string_view text);

}  // namespace discon::deck
