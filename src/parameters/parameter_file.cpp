#include "parameters/parameter_file.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <utility>

namespace discon {

ParameterStore parameterStore;

namespace {

constexpr std::string_view kKeyWhitespace = " \t\n\v\f\r";

std::string removeWhitespace(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (kKeyWhitespace.find(c) == std::string_view::npos) {
            result.push_back(c);
        }
    }
    return result;
}

// The characters strictly between the first and the last quote; with a single quote, everything after it.
std::vector<std::string> quotedValue(std::string_view valuePart)
{
    const std::size_t first = valuePart.find('\'');
    const std::size_t last = valuePart.rfind('\'');
    if (first == last) {
        return {std::string(valuePart.substr(first + 1))};
    }
    return {std::string(valuePart.substr(first + 1, last - first - 1))};
}

// Elements of a bracketed list; rows are interleaved column by column, the elements past the last full column stay.
std::vector<std::string> bracketedValue(std::string_view valuePart)
{
    const std::size_t open = valuePart.find('[');
    const std::size_t close = valuePart.rfind(']');
    const std::string_view inner = close != std::string_view::npos && close > open
                                       ? valuePart.substr(open + 1, close - open - 1)
                                       : valuePart.substr(open + 1);

    const std::size_t rows = tokenize(inner, ";").size();
    std::string blanked(inner);
    for (char& c : blanked) {
        if (c == ';') {
            c = ' ';
        }
    }
    std::vector<std::string> read = tokenize(blanked, " ");
    if (rows <= 1) {
        return read;
    }

    const std::size_t columns = read.size() / rows;
    std::vector<std::string> stored(read.size());
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < columns; ++j) {
            stored[i * columns + j] = std::move(read[i + j * rows]);
        }
    }
    for (std::size_t position = rows * columns; position < read.size(); ++position) {
        stored[position] = std::move(read[position]);
    }
    return stored;
}

}  // namespace

std::vector<std::string> tokenize(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string> tokens;
    std::size_t position = text.find_first_not_of(delimiters);
    while (position != std::string_view::npos) {
        const std::size_t end = text.find_first_of(delimiters, position);
        const std::size_t length = end == std::string_view::npos ? text.size() - position : end - position;
        tokens.emplace_back(text.substr(position, length));
        position = end == std::string_view::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return tokens;
}

int readParameterFile(const char* path, ParameterStore& store, ReadReport* report)
{
    ReadReport found;
    // A null path cannot name a file: it is treated as one that cannot be opened and shown as empty.
    const char* shownPath = path != nullptr ? path : "";

    // Binary, so that only a CR right before an LF is taken off as part of the line end.
    std::ifstream file;
    if (path != nullptr) {
        file.open(path, std::ios::in | std::ios::binary);
    }
    std::cout << "Reading parameter file:" << shownPath << "\n";
    if (!file.is_open()) {
        std::cout << "Preferences file not found: " << shownPath << "\n";
        if (report != nullptr) {
            *report = std::move(found);
        }
        return 0;
    }
    found.opened = true;

    int result = 0;
    std::string line;
    std::size_t lineNumber = 0;
    while (file.good()) {
        std::getline(file, line);
        ++lineNumber;
        if (!file.eof() && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '*') {
            continue;
        }

        std::vector<std::string> parts = tokenize(line, "=");
        if (parts.size() != 2) {
            std::printf("Badly formatted parameter line found:\n  %s\n", line.c_str());
            found.stopped = true;
            found.stopLineNumber = lineNumber;
            found.stopLine = line;
            result = 1;
            break;
        }

        std::string key = removeWhitespace(parts[0]);
        const std::string& valuePart = parts[1];
        std::vector<std::string> values;
        if (valuePart.find('\'') != std::string::npos) {
            values = quotedValue(valuePart);
        } else if (valuePart.find('[') != std::string::npos) {
            if (valuePart.find(']') == std::string::npos) {
                std::printf("Badly formatted parameter line found:\n-->%s =%s<--\n", key.c_str(), valuePart.c_str());
                continue;
            }
            values = bracketedValue(valuePart);
        } else {
            values = tokenize(valuePart, " ");
        }
        store.insert_or_assign(std::move(key), std::move(values));
    }

    file.close();
    if (report != nullptr) {
        *report = std::move(found);
    }
    return result;
}

int readParameterFile(const char* path) { return readParameterFile(path, parameterStore, nullptr); }

}  // namespace discon
