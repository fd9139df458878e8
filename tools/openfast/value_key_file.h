#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "openfast_model.h"

namespace discon::openfast {

// OpenFAST's input files are lines of "VALUE KEY - description": the value (a number, a quoted or bare text, True or
// False), then the key, then free text. Other lines are separators, comments, table headers and table rows.
//
// OpenFAST v4 reads each file by one of two rules, and the readers here follow the same rule per file:
// - By position: the main (.fst) file, ElastoDyn's main file and BeamDyn's main and blade files. OpenFAST reads
//   these line by line in a fixed order and takes the value from the first word(s) of the line; it never compares
//   the label. The readers take each value from the line where OpenFAST v4 reads it (every line counts, blank and
//   comment lines too), whatever its label: "BldFile1" on ElastoDyn's BldFile(1) line reads as OpenFAST reads it,
//   without a warning. Messages name the key that OpenFAST expects on the line. One check goes beyond OpenFAST: a
//   line whose label is another key while the expected key is the label of another line is the layout of another
//   OpenFAST version, and is refused, saying where v4 reads the key and which line holds it. ElastoDyn's tower file
//   is read by position too by OpenFAST; no figure is taken from it here.
// - By name, in a fixed order: ElastoDyn's blade file, AeroDyn 15 and its blade file, AirfoilInfo (polar) files,
//   ServoDyn and InflowWind. OpenFAST checks that the expected key is the first or the second word of its line,
//   case-insensitively, so a file that OpenFAST reads names each key. The readers find each key by name (as the
//   second word after the value, or as the first word before it), wherever the file puts it; a key given twice is
//   refused, as it would leave the value to whichever line is read first.
// Counts are bounded (the bound is in the message) and every figure read is checked against its range, named with
// the key in the message: "FILE:LINE: KEY: must lie in [LOW, HIGH] UNIT, not VALUE".

// One word of a line, separated by blanks, tabs or commas; a quoted word keeps its blanks and loses its quotes.
struct Word {
    std::string text;
    bool quoted = false;
};

struct FileLine {
    int number = 0;           // 1-based
    std::vector<Word> words;  // none on a blank line or a comment line (one that begins with ! or #)
    bool keyFirst = false;    // written "KEY VALUE": the words are stored as "VALUE KEY"
};

struct ValueKeyFile {
    std::string path;
    std::vector<FileLine> lines;
    std::size_t firstKeyLine = 0;  // the lines before it are free text: the header and the title
};

// Lines [begin, end) of a file, by index into its lines.
struct LineRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The main file and the module files begin with a header line and a title line of free text; polar files do not.
constexpr std::size_t kModuleTitleLines = 2;

ValueKeyFile parseValueKeyText(std::string_view text, const std::string& path, std::size_t freeTextLines);

// The whole text of a regular file at `path`. Anything else (a folder, a FIFO, a device, an empty name, a file larger
// than turbine::kLargestFileBytes, far above any real deck's file: a BeamDyn blade of a thousand stations is about
// 2 MB) is an error at the line that named it (`namedBy`), or, with an empty `namedBy.file`, at the
// path itself; no FIFO is opened.
std::string readFileText(const std::string& path, const Source& namedBy);

// Two files named for the same purpose (one blade's file and another's) that hold the same text: the same path, or
// copies. Either one that cannot be read is an error at the line that names it.
bool sameFileText(const SourcedText& first, const SourcedText& second);

// Reads the file at `path`. A file that cannot be read is an error at the line that named it (`namedBy`), or, for
// the main file (an empty `namedBy.file`), at the path itself.
ValueKeyFile readValueKeyFile(const std::string& path, std::size_t freeTextLines, const Source& namedBy);

// Throws DescriptionError "FILE:LINE: KEY: what".
[[noreturn]] void fail(const Source& at, const std::string& what);

LineRange keyLines(const ValueKeyFile& file);

// Where line `index` gives its key: the file, the line and the key as written.
Source sourceOf(const ValueKeyFile& file, std::size_t index);

// The line in `range` that gives `key` (compared without regard to case), if any. A line that holds the key but not
// as "VALUE KEY" (no value before it, or several), and a key given twice, are errors.
std::optional<std::size_t> findKey(const ValueKeyFile& file, std::string_view key, LineRange range);

// The first line in `range` that gives `key`, if any; later ones are not looked at.
std::optional<std::size_t> findFirstKey(const ValueKeyFile& file, std::string_view key, LineRange range);

// As findKey, but a missing key is an error at the range's last line. `where` names the range in that message.
std::size_t requireKey(const ValueKeyFile& file, std::string_view key, LineRange range,
                       std::string_view where = "the file");

SourcedNumber numberAt(const ValueKeyFile& file, std::size_t index);
SourcedNumber integerAt(const ValueKeyFile& file, std::size_t index);
bool flagAt(const ValueKeyFile& file, std::size_t index);
SourcedText textAt(const ValueKeyFile& file, std::size_t index);
bool isDefault(const Word& word);

// The value of a required key in the whole file.
SourcedNumber numberValue(const ValueKeyFile& file, std::string_view key);
SourcedNumber integerValue(const ValueKeyFile& file, std::string_view key);
SourcedText textValue(const ValueKeyFile& file, std::string_view key);
// A number, or nothing where the file writes "default".
std::optional<SourcedNumber> numberOrDefault(const ValueKeyFile& file, std::string_view key);

// A word as a finite number (Fortran's D exponent too), or nothing.
std::optional<double> numberOf(const Word& word);

// Checks of a value read; a value outside is an error at its line.
void requirePositive(const SourcedNumber& number);
void requireNotNegative(const SourcedNumber& number);
void requireAtLeast(const SourcedNumber& number, double least);
void requireWithin(const SourcedNumber& number, double low, double high);  // low <= value <= high
// A percentage: in (0, 100], or in [0, 100] where zero is allowed.
void requirePercent(const SourcedNumber& number, bool zeroAllowed);

// A count: least <= value <= most. The bound keeps a mistyped count from running the tools for hours.
void requireCount(const SourcedNumber& number, double least, double most);

// The range a figure must lie in, with its unit for messages: "(0, 100] %".
struct FigureRange {
    double low = 0.0;
    double high = 0.0;
    bool lowOpen = false;
    bool highOpen = false;
    std::string_view unit;
    [[nodiscard]] bool holds(double value) const;
    [[nodiscard]] std::string text() const;
};
void requireIn(const SourcedNumber& number, const FigureRange& range);

// A file read by position (see above): the value OpenFAST v4 reads as `key` from line `line` (1-based) of the file.
std::size_t positionalLine(const ValueKeyFile& file, std::string_view key, int line);
SourcedNumber positionalNumber(const ValueKeyFile& file, std::string_view key, int line);
SourcedNumber positionalInteger(const ValueKeyFile& file, std::string_view key, int line);
SourcedText positionalText(const ValueKeyFile& file, std::string_view key, int line);
SourcedText positionalFileName(const ValueKeyFile& file, std::string_view key, int line);
bool positionalFlag(const ValueKeyFile& file, std::string_view key, int line);

// A file name as OpenFAST resolves it, from a required key.
SourcedText fileNameValue(const ValueKeyFile& file, std::string_view key);

// "PreCone(2)": one of a list of keys, 1-based.
std::string numberedKey(std::string_view key, std::size_t number);

// A file name as OpenFAST resolves it: relative to the folder of the file that names it.
std::string resolvedPath(const std::string& namingFile, const std::string& name);

// A table of numbers: `count` rows of `columnCount` numbers each (further words on a row are not read); a fault in a
// cell is named by `columnName` of its 0-based column.
// The rows begin at the first line at or after `from` whose first word is a number; lines before it (headers,
// units, comments) are skipped. The rows follow one another; with `commentsBetweenRows`, blank and comment lines
// between them are skipped as well. `countAt` is the line of the key that gives the count.
struct TableRows {
    std::vector<std::vector<double>> rows;
    std::vector<std::size_t> lineIndices;
};
TableRows readTableRows(const ValueKeyFile& file, std::size_t from, std::size_t count, std::size_t columnCount,
                        const std::function<std::string(std::size_t)>& columnName, const Source& countAt,
                        bool commentsBetweenRows);

// The first line at or after `from` whose first word is `firstColumn`: a table's header of column names.
std::optional<std::size_t> findTableHeader(const ValueKeyFile& file, std::string_view firstColumn, std::size_t from);

// The column names on a header line (up to a word that begins with !).
std::vector<std::string> headerColumns(const ValueKeyFile& file, std::size_t index);

// The index of `name` in `columns`, compared without regard to case; a missing one is an error at the header line.
std::size_t columnIndex(const ValueKeyFile& file, std::size_t headerIndex, const std::vector<std::string>& columns,
                        std::string_view name);

// Each value of `column` strictly above the one before it; the first one offending is an error at its row.
void requireRising(const ValueKeyFile& file, const TableRows& table, std::size_t column, std::string_view name);

// Each value of `column` within `range`; the first one outside is an error at its row.
void requireColumnIn(const ValueKeyFile& file, const TableRows& table, std::size_t column, std::string_view name,
                     const FigureRange& range);

bool sameKey(std::string_view a, std::string_view b);

}  // namespace discon::openfast
