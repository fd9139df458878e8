/*
 * Cuts a deck text into lines and their ends, swaps the value on a line, and puts the text
 * together again. Splitting and joining lose no byte, so a text without edits comes back as it
 * was. valueSpan finds where a value stands, and replaceValue uses that span to change it while
 * keeping the rest of the line in place where it can.
 */
#include "deck_text.h"

namespace discon::deck {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

DeckText splitDeckText(std::string_view text)
{
    DeckText deck;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(start, end - start);
        std::string ending = newline == std::string_view::npos ? "" : "\n";
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            ending.insert(ending.begin(), '\r');
        }
        deck.lines.emplace_back(line);
        deck.endings.push_back(std::move(ending));
        // A text that ends in a newline gets no extra empty line: "a\n" gives the one line "a"
        // with the end "\n".
        start = end + 1;
    }
    return deck;
}

std::string joinDeckText(const DeckText& text)
{
    std::string joined;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        joined += text.lines[i];
        joined += text.endings[i];
    }
    return joined;
}

ValueSpan valueSpan(std::string_view line)
{
    std::size_t begin = 0;
    while (begin < line.size() && isBlank(line[begin])) {
        ++begin;
    }
    if (begin == line.size()) {
        return {begin, begin};
    }
    const char quote = line[begin];
    if (quote == '"' || quote == '\'') {
        const std::size_t close = line.find(quote, begin + 1);
        // A quote that is never closed takes the rest of the line as the value.
        return {begin, close == std::string_view::npos ? line.size() : close + 1};
    }
    std::size_t end = begin;
    while (end < line.size() && !isBlank(line[end]) && line[end] != ',') {
        ++end;
    }
    return {begin, end};
}

std::string replaceValue(std::string_view line, std::string_view value)
{
    const ValueSpan span = valueSpan(line);
    std::string result(line.substr(0, span.begin));
    result += value;
    std::string_view rest = line.substr(span.end);
    const std::size_t oldLength = span.end - span.begin;
    if (value.size() < oldLength && !rest.empty() && isBlank(rest.front())) {
        // "12.5 RotSpeed" with the value 8 gets three blanks more, so the key stays in its column.
        result.append(oldLength - value.size(), ' ');
    } else if (value.size() > oldLength) {
        // Blanks after the value give way to the longer one, down to one.
        std::size_t extra = value.size() - oldLength;
        while (extra > 0 && rest.size() > 1 && rest[0] == ' ' && isBlank(rest[1])) {
            rest.remove_prefix(1);
            --extra;
        }
        // A key that follows a closing quote directly needs a blank here, or it would run into the
        // longer value.
        if (!rest.empty() && !isBlank(rest.front()) && rest.front() != ',') {
            result += ' ';
        }
    }
    result += rest;
    return result;
}

std::string quotedValue(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace discon::deck
