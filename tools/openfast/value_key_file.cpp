/*
 * Splits lines of the form "VALUE KEY description" into words and hands out numbers, flags, texts,
 * file names and table rows, most with the file, key and line they came from. parseValueKeyText
 * builds the ValueKeyFile that the other functions only read. A value is found by name through
 * findKey and requireKey, or by fixed line through positionalLine; both lead to a 0-based index
 * into file.lines. The range checks work on values already read. A value that does not fit ends in
 * fail, which throws, so callers handle no error codes.
 */
#include "value_key_file.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "description_error.h"
#include "input_file.h"
#include "number_text.h"

namespace discon::openfast {

using turbine::DescriptionError;
using turbine::formatNumber;
using turbine::messageText;

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Blank lines and comment lines give no words. Elsewhere separators are dropped and a quoted text
// stays one word without its quotes: the line "a b", 2 Key gives the words a b (marked as quoted),
// 2 and Key. A '!' further along the line is kept as ordinary text, which headerColumns relies on.
std::vector<Word> wordsOf(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    if (at == line.size() || line[at] == '!' || line[at] == '#') {
        return {};
    }
    std::vector<Word> words;
    while (at < line.size()) {
        if (isSeparator(line[at])) {
            ++at;
            continue;
        }
        const char quote = line[at];
        if (quote == '"' || quote == '\'') {
            const std::size_t close = line.find(quote, at + 1);
            // A quote that is not closed takes the rest of the line as its text, and the scan then
            // ends.
            const std::size_t end = close == std::string_view::npos ? line.size() : close;
            words.push_back({std::string(line.substr(at + 1, end - at - 1)), true});
            at = end == line.size() ? end : end + 1;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !isSeparator(line[end])) {
            ++end;
        }
        words.push_back({std::string(line.substr(at, end - at)), false});
        at = end;
    }
    return words;
}

bool isFlagWord(const Word& word)
{
    if (word.quoted) {
        return false;
    }
    std::string lower;
    for (const char c : word.text) {
        lower += lowerCase(c);
    }
    return lower == "true" || lower == "false" || lower == "t" || lower == "f" || lower == ".true." ||
           lower == ".false.";
}

// A word that can stand before the key: used to tell "VALUE VALUE KEY" from a description that mentions a key.
bool looksLikeValue(const Word& word)
{
    if (word.quoted || isFlagWord(word) || isDefault(word)) {
        return true;
    }
    // A number that is not finite still counts as a value here. Such a line keeps its word order,
    // and the number readers can then name the real problem.
    return turbine::parseNumber(word.text).status != turbine::NumberStatus::notANumber;
}

std::string quotedText(const Word& word) { return "\"" + word.text + "\""; }

std::string lineText(const ValueKeyFile& file, std::size_t index) { return std::to_string(file.lines[index].number); }

// Gives the place to blame when something is missing: the last line of the range, or the file's
// last line if the range is empty or reaches past the end. An empty file gives 0.
int lastLineNumber(const ValueKeyFile& file, LineRange range)
{
    if (range.end > range.begin && range.end <= file.lines.size()) {
        return file.lines[range.end - 1].number;
    }
    return file.lines.empty() ? 0 : file.lines.back().number;
}

bool givesKey(const FileLine& line, std::string_view key)
{
    return line.words.size() >= 2 && !line.words[1].quoted && sameKey(line.words[1].text, key);
}

// A line that holds the key where "VALUE KEY" does not: first, or after several values.
void checkMisplacedKey(const ValueKeyFile& file, std::string_view key, LineRange range)
{
    // This runs after findFirstKey found nothing in the range, so the key is never the second word
    // here. A line "1 2 Key" passes two values, meets the key at position 2 and is refused with "2
    // values before the key"; a line that starts with the key is refused for having no value.
    for (std::size_t index = range.begin; index < range.end; ++index) {
        const std::vector<Word>& words = file.lines[index].words;
        for (std::size_t at = 0; at < words.size(); ++at) {
            if (words[at].quoted || !sameKey(words[at].text, key)) {
                // The first word that is neither a value nor the key starts the description, and a
                // key mentioned from there on is only prose.
                if (!looksLikeValue(words[at])) {
                    break;
                }
                continue;
            }
            const Source source{file.path, words[at].text, file.lines[index].number};
            if (at == 0) {
                fail(source, "no value before the key");
            }
            fail(source, std::to_string(at) + " values before the key, where it takes one");
        }
    }
}

}  // namespace

// Ignores case for the letters A to Z only. The whole text must match, so "BldFile" does not find
// "BldFile(1)".
bool sameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerCase(a[i]) != lowerCase(b[i])) {
            return false;
        }
    }
    return true;
}

bool isDefault(const Word& word) { return sameKey(word.text, "default"); }

ValueKeyFile parseValueKeyText(std::string_view text, const std::string& path, std::size_t freeTextLines)
{
    ValueKeyFile file;
    file.path = path;
    std::size_t start = 0;
    int number = 0;
    // Lines without words are stored too, so that the line at index i is line i + 1 of the file,
    // as positionalLine needs. A newline at the very end of the text adds no further line.
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        FileLine parsed{++number, wordsOf(line)};
        // "KEY VALUE": OpenFAST's by-name readers take the key as the first word too.
        if (static_cast<std::size_t>(parsed.number) > freeTextLines && parsed.words.size() >= 2 &&
            !looksLikeValue(parsed.words[0]) && looksLikeValue(parsed.words[1])) {
            // After the swap the line reads as "VALUE KEY" for every search by name: "DT 0.01" is
            // stored as 0.01, DT. The mark keyFirst remains because reading by position takes the
            // file's first word as the value, and positionalLine must refuse such a line.
            std::swap(parsed.words[0], parsed.words[1]);
            parsed.keyFirst = true;
        }
        file.lines.push_back(std::move(parsed));
        start = end + 1;
    }
    // A file shorter than its free text would otherwise make keyLines start past the end; with the
    // limit the range is merely empty.
    file.firstKeyLine = std::min(freeTextLines, file.lines.size());
    return file;
}

std::string readFileText(const std::string& path, const Source& namedBy)
{
    // "PATH: what", or at the naming line "what: "PATH"" ("cannot open "PATH"").
    auto cannot = [&](const std::string& what) {
        if (namedBy.file.empty()) {
            throw DescriptionError(messageText(path + ": " + what));
        }
        const bool verb = what == "cannot open" || what == "cannot read";
        fail(namedBy, what + (verb ? " \"" : ": \"") + path + "\"");
    };
    // Both tests are needed for an empty name. resolvedPath turns it into an empty path if the
    // naming file has no folder, and otherwise into the folder with a trailing separator, which
    // has no file name.
    if (path.empty() || !std::filesystem::path(path).has_filename()) {
        cannot("an empty file name, or a folder's");
    }
    turbine::InputFile file = turbine::readInputFile(path);
    if (!file.problem.empty()) {
        cannot(file.problem);
    }
    // Returning a member does not move it by itself, so the explicit move saves copying the whole
    // text.
    return std::move(file.text);
}

ValueKeyFile readValueKeyFile(const std::string& path, std::size_t freeTextLines, const Source& namedBy)
{
    return parseValueKeyText(readFileText(path, namedBy), path, freeTextLines);
}

bool sameFileText(const SourcedText& first, const SourcedText& second)
{
    // The paths are compared as text without touching the disk, so "a/../b.dat" equals "b.dat".
    // Only if they differ are both files read, and then one that cannot be read throws at the line
    // that names it.
    if (std::filesystem::path(first.value).lexically_normal() ==
        std::filesystem::path(second.value).lexically_normal()) {
        return true;
    }
    // Copies of one file under other names hold the same data.
    return readFileText(first.value, first.source) == readFileText(second.value, second.source);
}

// Throws on every call, so code after it can rely on the condition that was tested; columnIndex
// ends with it and returns nothing.
void fail(const Source& at, const std::string& what)
{
    throw DescriptionError(at.file + ":" + std::to_string(at.line) + ": " + messageText(at.key) + ": " +
                           messageText(what));
}

LineRange keyLines(const ValueKeyFile& file) { return {file.firstKeyLine, file.lines.size()}; }

// Takes the key as the file spells it, from the second word, and leaves it empty on a line with
// fewer than two words.
Source sourceOf(const ValueKeyFile& file, std::size_t index)
{
    const FileLine& line = file.lines[index];
    return {file.path, line.words.size() >= 2 ? line.words[1].text : std::string(), line.number};
}

std::optional<std::size_t> findFirstKey(const ValueKeyFile& file, std::string_view key, LineRange range)
{
    for (std::size_t index = range.begin; index < range.end; ++index) {
        if (givesKey(file.lines[index], key)) {
            return index;
        }
    }
    return std::nullopt;
}

// An empty result means that no line in the range gives the key and that none holds it in a wrong
// place. A repeat is an error only within the same range, so a caller that passes a narrower range
// may meet the same key again in another part of the file.
std::optional<std::size_t> findKey(const ValueKeyFile& file, std::string_view key, LineRange range)
{
    const std::optional<std::size_t> found = findFirstKey(file, key, range);
    if (!found) {
        checkMisplacedKey(file, key, range);
        return std::nullopt;
    }
    // A second line for the same key would leave the value to whichever the reader met first.
    if (const auto again = findFirstKey(file, key, {*found + 1, range.end})) {
        fail(sourceOf(file, *again), "given again: line " + lineText(file, *found) + " gives it already");
    }
    return found;
}

std::size_t requireKey(const ValueKeyFile& file, std::string_view key, LineRange range, std::string_view where)
{
    const std::optional<std::size_t> found = findKey(file, key, range);
    if (!found) {
        // A missing key has no line of its own, so the message points to the last line searched.
        fail({file.path, std::string(key), lastLineNumber(file, range)},
             "missing: no line of " + std::string(where) + " gives it (a value, then the key)");
    }
    return *found;
}

// A quoted number is text, not a number. An empty result covers both words that are no number and
// numbers that are not finite; numberFrom looks again to tell them apart.
std::optional<double> numberOf(const Word& word)
{
    if (word.quoted) {
        return std::nullopt;
    }
    std::string text = word.text;
    // Fortran writes double precision with a D exponent: 1.5D-05.
    for (char& c : text) {
        if (c == 'd' || c == 'D') {
            c = 'e';
        }
    }
    const turbine::NumberText number = turbine::parseNumber(text);
    if (number.status != turbine::NumberStatus::ok) {
        return std::nullopt;
    }
    return number.value;
}

namespace {

SourcedNumber numberFrom(const Word& word, const Source& source)
{
    const std::optional<double> value = numberOf(word);
    if (!value) {
        // numberOf does not say why it refused the word, so it is parsed once more to choose the
        // message.
        const turbine::NumberText number = turbine::parseNumber(word.text);
        if (!word.quoted && number.status == turbine::NumberStatus::notFinite) {
            fail(source, quotedText(word) + " is not a finite number");
        }
        fail(source, (word.quoted ? "the quoted text " : "") + quotedText(word) + " is not a number");
    }
    return {*value, source};
}

SourcedNumber integerFrom(const Word& word, const Source& source)
{
    std::string_view text = word.text;
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be used up: for "3.0" the conversion stops at the point and the word is
    // refused, though its value is whole. A number too large for int sets error and is refused as
    // well.
    if (word.quoted || text.empty() || error != std::errc() || end != text.data() + text.size()) {
        fail(source, (word.quoted ? "the quoted text " : "") + quotedText(word) + " is not a whole number");
    }
    return {static_cast<double>(value), source};
}

}  // namespace

// Needs a line with at least one word. An index from requireKey meets this, since a line that
// gives a key has at least two.
SourcedNumber numberAt(const ValueKeyFile& file, std::size_t index)
{
    return numberFrom(file.lines[index].words[0], sourceOf(file, index));
}

SourcedNumber integerAt(const ValueKeyFile& file, std::size_t index)
{
    return integerFrom(file.lines[index].words[0], sourceOf(file, index));
}

std::size_t positionalLine(const ValueKeyFile& file, std::string_view key, int line)
{
    const Source expected{file.path, std::string(key), line};
    const std::string where = "OpenFAST v4 reads " + std::string(key) + " from line " + std::to_string(line);
    const auto index = static_cast<std::size_t>(line - 1);
    if (line < 1 || index >= file.lines.size()) {
        fail({file.path, std::string(key), file.lines.empty() ? 0 : file.lines.back().number},
             "the file ends at line " + std::to_string(file.lines.size()) + ", where " + where);
    }
    const FileLine& at = file.lines[index];
    // The label is not read; but the expected key as another line's label is a layout of another version.
    const bool labelled = at.words.size() >= 2 && !at.words[1].quoted && sameKey(at.words[1].text, key);
    if (!labelled) {
        if (const auto elsewhere = findFirstKey(file, key, {0, file.lines.size()})) {
            fail(expected, where + ", which here reads \"" + (at.words.size() >= 2 ? at.words[1].text : std::string()) +
                               "\"; line " + lineText(file, *elsewhere) +
                               " gives it (the layout of another OpenFAST version: v4's is needed)");
        }
    }
    if (at.words.empty()) {
        fail(expected, where + ", which here holds no value");
    }
    // The words were swapped on parsing, so words[1] is the one the file writes first.
    if (at.keyFirst) {
        fail(expected, where + ", taking the value from the first word: \"" + at.words[1].text + "\" is no value");
    }
    return index;
}

SourcedNumber positionalNumber(const ValueKeyFile& file, std::string_view key, int line)
{
    const std::size_t index = positionalLine(file, key, line);
    // The source carries the expected key and line instead of the file's own label, which may
    // differ on a line read by position.
    return numberFrom(file.lines[index].words[0], {file.path, std::string(key), line});
}

SourcedNumber positionalInteger(const ValueKeyFile& file, std::string_view key, int line)
{
    const std::size_t index = positionalLine(file, key, line);
    return integerFrom(file.lines[index].words[0], {file.path, std::string(key), line});
}

SourcedText positionalText(const ValueKeyFile& file, std::string_view key, int line)
{
    const std::size_t index = positionalLine(file, key, line);
    return {file.lines[index].words[0].text, {file.path, std::string(key), line}};
}

SourcedText positionalFileName(const ValueKeyFile& file, std::string_view key, int line)
{
    SourcedText name = positionalText(file, key, line);
    name.value = resolvedPath(file.path, name.value);
    return name;
}

bool positionalFlag(const ValueKeyFile& file, std::string_view key, int line)
{
    const std::size_t index = positionalLine(file, key, line);
    const Word& word = file.lines[index].words[0];
    if (!isFlagWord(word)) {
        fail({file.path, std::string(key), line}, "must be True or False, not " + quotedText(word));
    }
    // isFlagWord has left six spellings. Those for true start with a t, apart from ".true.", which
    // starts with a point and is compared whole.
    return lowerCase(word.text.front()) == 't' || sameKey(word.text, ".true.");
}

bool flagAt(const ValueKeyFile& file, std::size_t index)
{
    const Word& word = file.lines[index].words[0];
    if (!isFlagWord(word)) {
        fail(sourceOf(file, index), "must be True or False, not " + quotedText(word));
    }
    return lowerCase(word.text.front()) == 't' || sameKey(word.text, ".true.");
}

SourcedText textAt(const ValueKeyFile& file, std::size_t index)
{
    return {file.lines[index].words[0].text, sourceOf(file, index)};
}

SourcedNumber numberValue(const ValueKeyFile& file, std::string_view key)
{
    return numberAt(file, requireKey(file, key, keyLines(file)));
}

SourcedNumber integerValue(const ValueKeyFile& file, std::string_view key)
{
    return integerAt(file, requireKey(file, key, keyLines(file)));
}

SourcedText textValue(const ValueKeyFile& file, std::string_view key)
{
    return textAt(file, requireKey(file, key, keyLines(file)));
}

// The key must be present even when its value is optional: an empty result means the file writes
// "default", while a missing key throws.
std::optional<SourcedNumber> numberOrDefault(const ValueKeyFile& file, std::string_view key)
{
    const std::size_t index = requireKey(file, key, keyLines(file));
    if (isDefault(file.lines[index].words[0])) {
        return std::nullopt;
    }
    return numberAt(file, index);
}

void requirePositive(const SourcedNumber& number)
{
    // The negated comparison also refuses NaN, for which every ordering test is false.
    if (!(number.value > 0.0)) {
        fail(number.source, "must be positive, not " + formatNumber(number.value));
    }
}

void requireNotNegative(const SourcedNumber& number)
{
    if (number.value < 0.0) {
        fail(number.source, "must not be negative, not " + formatNumber(number.value));
    }
}

void requireAtLeast(const SourcedNumber& number, double least)
{
    if (number.value < least) {
        fail(number.source, "must be at least " + formatNumber(least) + ", not " + formatNumber(number.value));
    }
}

void requireWithin(const SourcedNumber& number, double low, double high)
{
    if (number.value < low || number.value > high) {
        fail(number.source,
             "must lie in [" + formatNumber(low) + ", " + formatNumber(high) + "], not " + formatNumber(number.value));
    }
}

void requirePercent(const SourcedNumber& number, bool zeroAllowed)
{
    const bool aboveLow = zeroAllowed ? number.value >= 0.0 : number.value > 0.0;
    if (!aboveLow || number.value > 100.0) {
        fail(number.source, std::string("must lie in ") + (zeroAllowed ? "[" : "(") + "0, 100] (percent), not " +
                                formatNumber(number.value));
    }
}

void requireCount(const SourcedNumber& number, double least, double most)
{
    if (number.value < least || number.value > most) {
        fail(number.source, "must lie in [" + formatNumber(least) + ", " + formatNumber(most) + "] (a count), not " +
                                formatNumber(number.value));
    }
}

std::string FigureRange::text() const
{
    return std::string(lowOpen ? "(" : "[") + formatNumber(low) + ", " + formatNumber(high) + (highOpen ? ")" : "]") +
           (unit.empty() ? "" : " " + std::string(unit));
}

// An open end excludes its own figure. With kTimeStep, open at 0 and closed at 10, a step of 0 is
// refused and 10 is accepted.
bool FigureRange::holds(double value) const
{
    const bool aboveLow = lowOpen ? value > low : value >= low;
    const bool belowHigh = highOpen ? value < high : value <= high;
    return aboveLow && belowHigh;
}

void requireIn(const SourcedNumber& number, const FigureRange& range)
{
    if (!range.holds(number.value)) {
        fail(number.source, "must lie in " + range.text() + ", not " + formatNumber(number.value));
    }
}

void requireColumnIn(const ValueKeyFile& file, const TableRows& table, std::size_t column, std::string_view name,
                     const FigureRange& range)
{
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const double value = table.rows[row][column];
        if (!range.holds(value)) {
            // Rows need not stand on consecutive lines, so the line number comes from lineIndices
            // and not from the row's position in the table.
            fail({file.path, std::string(name), file.lines[table.lineIndices[row]].number},
                 "row " + std::to_string(row + 1) + ": must lie in " + range.text() + ", not " + formatNumber(value));
        }
    }
}

// A relative name is taken from the naming file's folder: "blade.dat" named in "models/main.fst"
// lies in "models". An absolute name replaces the folder, and a naming file without a folder
// leaves the name as it is.
std::string resolvedPath(const std::string& namingFile, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(namingFile).parent_path();
    return (folder / name).string();
}

SourcedText fileNameValue(const ValueKeyFile& file, std::string_view key)
{
    SourcedText name = textValue(file, key);
    name.value = resolvedPath(file.path, name.value);
    return name;
}

std::string numberedKey(std::string_view key, std::size_t number)
{
    return std::string(key) + "(" + std::to_string(number) + ")";
}

std::optional<std::size_t> findTableHeader(const ValueKeyFile& file, std::string_view firstColumn, std::size_t from)
{
    for (std::size_t index = from; index < file.lines.size(); ++index) {
        const std::vector<Word>& words = file.lines[index].words;
        if (!words.empty() && !words[0].quoted && sameKey(words[0].text, firstColumn)) {
            return index;
        }
    }
    return std::nullopt;
}

std::vector<std::string> headerColumns(const ValueKeyFile& file, std::size_t index)
{
    std::vector<std::string> columns;
    for (const Word& word : file.lines[index].words) {
        // A '!' after the names starts a trailing comment, and nothing from there on is a column.
        // An unquoted word is never empty, so front() has a character to read; a quoted one may be
        // empty and is ruled out first.
        if (!word.quoted && word.text.front() == '!') {
            break;
        }
        columns.push_back(word.text);
    }
    return columns;
}

std::size_t columnIndex(const ValueKeyFile& file, std::size_t headerIndex, const std::vector<std::string>& columns,
                        std::string_view name)
{
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (sameKey(columns[column], name)) {
            return column;
        }
    }
    fail({file.path, std::string(name), file.lines[headerIndex].number}, "the table's header names no such column");
}

// Reads exactly count rows and does not look at what follows them. Each row needs at least
// columnCount words, and further words, such as a remark, are ignored. The key and line in countAt
// go into the messages, because a table of the wrong length may be due to the count.
TableRows readTableRows(const ValueKeyFile& file, std::size_t from, std::size_t count, std::size_t columnCount,
                        const std::function<std::string(std::size_t)>& columnName, const Source& countAt,
                        bool commentsBetweenRows)
{
    auto isRow = [&](std::size_t index) {
        const std::vector<Word>& words = file.lines[index].words;
        return !words.empty() && numberOf(words[0]).has_value();
    };
    auto isSkippedBetweenRows = [&](std::size_t index) {
        return commentsBetweenRows && file.lines[index].words.empty();
    };
    std::size_t index = from;
    // Column names and units above the table are passed over until a line starts with a finite
    // number. If there is none, the loop below reports that the file ends after 0 rows.
    while (index < file.lines.size() && !isRow(index)) {
        ++index;
    }
    const std::string rowsGiven = std::to_string(count) + " rows that " + countAt.key + " (line " +
                                  std::to_string(countAt.line) + ") gives";
    TableRows table;
    while (table.rows.size() < count) {
        // Only lines without words, blank or comment, can be skipped, and only when the caller
        // allows it. Any other line that is not a row ends the table early and is an error.
        while (index < file.lines.size() && !table.rows.empty() && isSkippedBetweenRows(index)) {
            ++index;
        }
        // This check must come before isRow, which reads file.lines at the index.
        if (index >= file.lines.size()) {
            fail({file.path, countAt.key, file.lines.empty() ? 0 : file.lines.back().number},
                 "the file ends after " + std::to_string(table.rows.size()) + " of the " + rowsGiven);
        }
        if (!isRow(index)) {
            fail({file.path, countAt.key, file.lines[index].number},
                 "the table ends after " + std::to_string(table.rows.size()) + " of the " + rowsGiven +
                     ": this line is not a row of numbers");
        }
        const std::vector<Word>& words = file.lines[index].words;
        const std::string rowName = "row " + std::to_string(table.rows.size() + 1);
        if (words.size() < columnCount) {
            fail({file.path, countAt.key, file.lines[index].number}, rowName + " has " + std::to_string(words.size()) +
                                                                         " values; the table has " +
                                                                         std::to_string(columnCount) + " columns");
        }
        std::vector<double> row;
        for (std::size_t column = 0; column < columnCount; ++column) {
            const std::optional<double> value = numberOf(words[column]);
            if (!value) {
                const bool infinite = turbine::parseNumber(words[column].text).status ==
                                      turbine::NumberStatus::notFinite;
                fail({file.path, columnName(column), file.lines[index].number},
                     rowName + ": " + quotedText(words[column]) +
                         (infinite ? " is not a finite number" : " is not a number"));
            }
            row.push_back(*value);
        }
        table.rows.push_back(std::move(row));
        table.lineIndices.push_back(index);
        ++index;
    }
    return table;
}

void requireRising(const ValueKeyFile& file, const TableRows& table, std::size_t column, std::string_view name)
{
    // Starts at the second row, so a table with one row or none passes. Equal neighbours are
    // refused: 0, 0.5, 0.5 fails at row 3.
    for (std::size_t row = 1; row < table.rows.size(); ++row) {
        const double value = table.rows[row][column];
        const double before = table.rows[row - 1][column];
        if (!(value > before)) {
            fail({file.path, std::string(name), file.lines[table.lineIndices[row]].number},
                 "row " + std::to_string(row + 1) + ": must rise strictly: " + formatNumber(value) + " follows " +
                     formatNumber(before));
        }
    }
}

}  // namespace discon::openfast
