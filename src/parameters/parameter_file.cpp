#include "parameters/parameter_file.h"

#include <array>
#include <cstdio>
#include <memory>
#include <utility>

namespace discon {

ParameterStore parameterStore;
const InMemoryParameterFile* inMemoryParameterFile = nullptr;

namespace {

// Large enough that a file of ordinary lines is read in a few calls, small enough to stay beside the store.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

const char* shown(const char* path) { return path != nullptr ? path : ""; }

void printReadingLine(const char* path)
{
    std::fputs("Reading parameter file:", stdout);
    std::fputs(shown(path), stdout);
    std::fputc('\n', stdout);
}

// The text up to its first NUL, as formatted printing shows a C string.
void printCString(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::fwrite(text.data(), 1, text.size(), stdout);
}

constexpr std::array<bool, 256> kIsKeyWhitespace = [] {
    std::array<bool, 256> table{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

std::string removeWhitespace(std::string_view text)
{
    std::string result(text);
    std::erase_if(result, [](char c) { return kIsKeyWhitespace[static_cast<unsigned char>(c)]; });
    return result;
}

// The key part and the value part of a line, when its maximal runs of characters other than "=" are exactly two.
bool splitAtEquals(std::string_view line, std::string_view& keyPart, std::string_view& valuePart)
{
    const std::size_t keyStart = line.find_first_not_of('=');
    const std::size_t keyEnd = line.find('=', keyStart);
    const std::size_t valueStart = line.find_first_not_of('=', keyEnd);
    if (keyStart == std::string_view::npos || valueStart == std::string_view::npos) {
        return false;
    }
    const std::size_t valueEnd = line.find('=', valueStart);
    if (valueEnd != std::string_view::npos && line.find_first_not_of('=', valueEnd) != std::string_view::npos) {
        return false;
    }
    keyPart = line.substr(keyStart, keyEnd - keyStart);
    valuePart = line.substr(valueStart, valueEnd == std::string_view::npos ? valueEnd : valueEnd - valueStart);
    return true;
}

// The number of maximal runs of characters other than delimiter.
std::size_t countRuns(std::string_view text, char delimiter)
{
    std::size_t runs = 0;
    bool inRun = false;
    for (const char c : text) {
        if (c != delimiter && !inRun) {
            ++runs;
        }
        inRun = c != delimiter;
    }
    return runs;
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

    const std::size_t rows = countRuns(inner, ';');
    // A ";" separates elements as a blank does.
    std::vector<std::string> read = tokenize(inner, " ;");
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

// The lines of a file whose bytes come in consecutive pieces (a line may span pieces), read into the store until
// a line that does not split stops the reading.
class LineParser {
public:
    LineParser(ParameterStore& store, ReadReport& found) : store_(store), found_(found) {}

    // Reads the lines that end in bytes; false once the reading has stopped.
    bool feed(std::string_view bytes)
    {
        while (!found_.stopped) {
            const std::size_t end = bytes.find('\n');
            if (end == std::string_view::npos) {
                partial_.append(bytes);
                return true;
            }
            if (partial_.empty()) {
                readLine(bytes.substr(0, end), true);
            } else {
                partial_.append(bytes.substr(0, end));
                readLine(partial_, true);
                partial_.clear();
            }
            bytes.remove_prefix(end + 1);
        }
        return false;
    }

    // Reads what follows the last LF: the last line, which has no line end (it may be empty).
    void finish()
    {
        if (!found_.stopped) {
            readLine(partial_, false);
        }
    }

private:
    void readLine(std::string_view line, bool endsInLf)
    {
        ++lineNumber_;
        if (endsInLf && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '*') {
            return;
        }

        std::string_view keyPart;
        std::string_view valuePart;
        if (!splitAtEquals(line, keyPart, valuePart)) {
            std::fputs("Badly formatted parameter line found:\n  ", stdout);
            printCString(line);
            std::fputc('\n', stdout);
            found_.stopped = true;
            found_.stopLineNumber = lineNumber_;
            found_.stopLine = std::string(line);
            return;
        }

        std::string key = removeWhitespace(keyPart);
        std::vector<std::string> values;
        if (valuePart.find('\'') != std::string_view::npos) {
            values = quotedValue(valuePart);
        } else if (valuePart.find('[') != std::string_view::npos) {
            if (valuePart.find(']') == std::string_view::npos) {
                std::fputs("Badly formatted parameter line found:\n-->", stdout);
                printCString(key);
                std::fputs(" =", stdout);
                printCString(valuePart);
                std::fputs("<--\n", stdout);
                return;
            }
            values = bracketedValue(valuePart);
        } else {
            values = tokenize(valuePart, " ");
        }
        store_.insert_or_assign(std::move(key), std::move(values));
    }

    ParameterStore& store_;
    ReadReport& found_;
    std::size_t lineNumber_ = 0;
    std::string partial_;  // the start of a line whose LF has not come yet
};

}  // namespace

std::vector<std::string> tokenize(std::string_view text, std::string_view delimiters)
{
    // A table, so that each character costs one look-up whatever the number of delimiters.
    std::array<bool, 256> isDelimiter{};
    for (const char c : delimiters) {
        isDelimiter[static_cast<unsigned char>(c)] = true;
    }
    std::vector<std::string> tokens;
    std::size_t position = 0;
    while (true) {
        while (position < text.size() && isDelimiter[static_cast<unsigned char>(text[position])]) {
            ++position;
        }
        if (position == text.size()) {
            return tokens;
        }
        const std::size_t start = position;
        while (position < text.size() && !isDelimiter[static_cast<unsigned char>(text[position])]) {
            ++position;
        }
        tokens.emplace_back(text.substr(start, position - start));
    }
}

int readParameterText(std::string_view text, const char* path, ParameterStore& store, ReadReport* report)
{
    printReadingLine(path);
    ReadReport found;
    found.opened = true;
    LineParser parser(store, found);
    if (parser.feed(text)) {
        parser.finish();
    }
    const int result = found.stopped ? 1 : 0;
    if (report != nullptr) {
        *report = std::move(found);
    }
    return result;
}

int readParameterFile(const char* path, ParameterStore& store, ReadReport* report)
{
    if (inMemoryParameterFile != nullptr && path != nullptr && inMemoryParameterFile->path == path) {
        return readParameterText(inMemoryParameterFile->text, path, store, report);
    }

    // Binary, so that only a CR right before an LF is taken off as part of the line end. A null path cannot name
    // a file: it is treated as one that cannot be opened.
    const std::unique_ptr<std::FILE, FileCloser> file(path != nullptr ? std::fopen(path, "rb") : nullptr);
    printReadingLine(path);
    ReadReport found;
    if (!file) {
        std::fputs("Preferences file not found: ", stdout);
        std::fputs(shown(path), stdout);
        std::fputc('\n', stdout);
        if (report != nullptr) {
            *report = std::move(found);
        }
        return 0;
    }
    found.opened = true;

    // Unbuffered: the chunks are read straight into the one buffer here.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    LineParser parser(store, found);
    bool going = true;
    while (going) {
        const std::size_t count = std::fread(buffer.get(), 1, kReadChunk, file.get());
        going = parser.feed(std::string_view(buffer.get(), count));
        // A short count means the end of the file or a read error (a directory gives one at once): either way
        // the bytes read so far are the whole file.
        if (count < kReadChunk) {
            break;
        }
    }
    if (going) {
        parser.finish();
    }

    const int result = found.stopped ? 1 : 0;
    if (report != nullptr) {
        *report = std::move(found);
    }
    return result;
}

int readParameterFile(const char* path) { return readParameterFile(path, parameterStore, nullptr); }

}  // namespace discon
