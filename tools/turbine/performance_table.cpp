/*
 * Parses rotor performance tables from text and writes them back in the same layout. The parser
 * goes line by line: a known "#" header opens a section, the data lines after it fill that
 * section, and the section closes itself once it has all its lines. Both axis vectors must come
 * before a matrix, because they fix its row length and row count. Errors in the content go through
 * Reader, which adds the path and current line number. Matrices are stored flat, one row per
 * tip-speed ratio and one column per pitch angle.
 */
#include "performance_table.h"

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "description_error.h"
#include "input_file.h"
#include "number_text.h"

namespace discon::turbine {

namespace {

// The order must match kSections, since the enumerators serve as indices into it and into the
// parser's seen flags. none stays last, outside both arrays.
enum class Section { pitch, tipSpeedRatio, windSpeed, power, thrust, torque, none };

struct SectionName {
    Section section;
    std::string_view header;  // the text after "#" and blanks that starts the section
    std::string_view name;    // for messages
};

constexpr std::array<SectionName, 6> kSections{{
    {Section::pitch, "Pitch angle vector", "pitch angle vector"},
    {Section::tipSpeedRatio, "TSR vector", "TSR vector"},
    {Section::windSpeed, "Wind speed vector", "wind speed vector"},
    {Section::power, "Power coefficient", "power coefficient"},
    {Section::thrust, "Thrust coefficient", "thrust coefficient"},
    {Section::torque, "Torque coefficient", "torque coefficient"},
}};

// Must not be called with Section::none: its index is 6, and at() would throw.
const SectionName& sectionName(Section section) { return kSections.at(static_cast<std::size_t>(section)); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A CR is stripped only at the end, so files with CRLF line ends parse like the rest and their
// blank lines come out empty.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The line must start with "#". Only the start of the remaining text is compared,
// case-sensitively, so "# TSR vector, 26 entries" still opens the TSR section. Other comments give
// nullopt.
std::optional<Section> headerOf(std::string_view line)
{
    line.remove_prefix(1);
    line = trimmed(line);
    for (const SectionName& entry : kSections) {
        if (line.substr(0, entry.header.size()) == entry.header) {
            return entry.section;
        }
    }
    return std::nullopt;
}

// Holds a reference to the path, which must outlive it. The parser advances lineNumber, so a
// failure points at the line being handled.
struct Reader {
    const std::string& path;
    std::size_t lineNumber = 0;

    [[noreturn]] void fail(const std::string& what) const
    {
        // The message may quote words from the file, hence the escaping.
        throw DescriptionError(path + ":" + std::to_string(lineNumber) + ": " + messageText(what));
    }
};

// Splits at blanks and tabs, and fails at the first word that is not a finite number, so a
// returned list is complete.
std::vector<double> numbersOf(const Reader& reader, std::string_view line)
{
    std::vector<double> numbers;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && !isBlank(line[end])) {
            ++end;
        }
        if (end == at) {
            break;
        }
        const std::string_view word = line.substr(at, end - at);
        const NumberText number = parseNumber(word);
        if (number.status == NumberStatus::notFinite) {
            reader.fail("\"" + std::string(word) + "\" is not a finite number");
        }
        if (number.status != NumberStatus::ok) {
            reader.fail("\"" + std::string(word) + "\" is not a number");
        }
        numbers.push_back(number.value);
        at = end;
    }
    return numbers;
}

// Equal neighbours are refused too: 0 2 2 fails with entry 3 (2) following 2, entries being
// counted from 1.
void checkAxis(const Reader& reader, const std::vector<double>& axis, std::string_view name)
{
    if (axis.size() < 2) {
        reader.fail("the " + std::string(name) + " needs at least two entries, found " + std::to_string(axis.size()));
    }
    for (std::size_t i = 1; i < axis.size(); ++i) {
        if (!(axis[i] > axis[i - 1])) {
            reader.fail("the " + std::string(name) + " must rise strictly: entry " + std::to_string(i + 1) + " (" +
                        formatNumber(axis[i]) + ") follows " + formatNumber(axis[i - 1]));
        }
    }
}

// The null result also tells the parser that a section is not a matrix.
std::vector<double>* matrixOf(PerformanceTable& table, Section section)
{
    switch (section) {
    case Section::power:
        return &table.powerCoefficients;
    case Section::thrust:
        return &table.thrustCoefficients;
    case Section::torque:
        return &table.torqueCoefficients;
    default:
        return nullptr;
    }
}

}  // namespace

// Row-major lookup: with 3 pitch angles, row 2 and column 1 give index 7. Neither index is
// checked, so both must lie within the axes.
double powerCoefficientAt(const PerformanceTable& table, std::size_t row, std::size_t column)
{
    return table.powerCoefficients[row * table.pitchDegrees.size() + column];
}

// On return the axes and the power matrix are filled, and each matrix that was present has exactly
// rows times columns entries. Any breach of the layout throws DescriptionError instead of
// returning a partial table.
PerformanceTable parsePerformanceTable(std::string_view text, const std::string& path)
{
    PerformanceTable table;
    table.path = path;
    Reader reader{path};
    std::array<bool, kSections.size()> seen{};
    Section open = Section::none;  // the section whose data lines are still to come
    std::size_t rowsRead = 0;

    auto rowsExpected = [&]() { return table.tipSpeedRatios.size(); };
    // Words for what an unfinished section still lacks, used both when another header cuts it
    // short and when the text ends. It reads rowsRead at the time of the call, so it must run
    // before the count is reset.
    auto incomplete = [&](Section section) {
        const std::string name(sectionName(section).name);
        if (section == Section::power || section == Section::thrust || section == Section::torque) {
            return "after " + std::to_string(rowsRead) + " of the " + name + "'s " + std::to_string(rowsExpected()) +
                   " rows (one per tip-speed ratio)";
        }
        return "before the " + name + "'s line of numbers";
    };

    std::size_t start = 0;
    while (start < text.size()) {
        // find gives npos on a last line without a newline; the minimum turns that into the end of
        // the text, and start then passes the end and stops the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        ++reader.lineNumber;
        if (line.empty()) {
            continue;
        }
        if (line.front() == '#') {
            const std::optional<Section> header = headerOf(line);
            if (!header) {
                // An unknown comment is skipped without closing the open section, so comments may
                // stand between matrix rows.
                continue;
            }
            const std::string name(sectionName(*header).name);
            if (open != Section::none) {
                reader.fail("\"" + std::string(line) + "\" begins " + incomplete(open));
            }
            if (seen.at(static_cast<std::size_t>(*header))) {
                reader.fail("a second " + name + " section");
            }
            // seen is set at the header, before the data. It still proves that the axis was read,
            // because a header arriving while a section is open has already failed above.
            if (matrixOf(table, *header) != nullptr && (!seen[static_cast<std::size_t>(Section::pitch)] ||
                                                        !seen[static_cast<std::size_t>(Section::tipSpeedRatio)])) {
                reader.fail("the " + name + " comes before the pitch angle vector and the TSR vector");
            }
            seen.at(static_cast<std::size_t>(*header)) = true;
            open = *header;
            rowsRead = 0;
            continue;
        }
        if (open == Section::none) {
            reader.fail("a line of data outside any section (a \"# Pitch angle vector\", \"# TSR vector\" or "
                        "\"# Power coefficient\" line must come before it)");
        }
        switch (open) {
        case Section::windSpeed:
            // The wind speed line is consumed without being parsed or stored.
            open = Section::none;
            break;
        case Section::pitch:
            table.pitchDegrees = numbersOf(reader, line);
            checkAxis(reader, table.pitchDegrees, "pitch angle vector");
            open = Section::none;
            break;
        case Section::tipSpeedRatio:
            table.tipSpeedRatios = numbersOf(reader, line);
            checkAxis(reader, table.tipSpeedRatios, "TSR vector");
            // Positive, so that the torque coefficient Cp / lambda held below the lowest one is finite at rest.
            if (!(table.tipSpeedRatios.front() > 0.0)) {
                reader.fail("the TSR vector must be positive: it starts at " +
                            formatNumber(table.tipSpeedRatios.front()));
            }
            open = Section::none;
            break;
        default: {
            const std::vector<double> row = numbersOf(reader, line);
            if (row.size() != table.pitchDegrees.size()) {
                reader.fail(std::string(sectionName(open).name) + " row " + std::to_string(rowsRead + 1) + " has " +
                            std::to_string(row.size()) + " numbers; the pitch angle vector has " +
                            std::to_string(table.pitchDegrees.size()));
            }
            // Only the three matrix sections reach this branch, so the pointer is not null.
            std::vector<double>& matrix = *matrixOf(table, open);
            matrix.insert(matrix.end(), row.begin(), row.end());
            // With 2 tip-speed ratios the second row closes the matrix, and a third would fail as
            // data outside any section.
            if (++rowsRead == rowsExpected()) {
                open = Section::none;
            }
            break;
        }
        }
    }
    if (open != Section::none) {
        reader.fail("the file ends " + incomplete(open));
    }
    // Thrust, torque and wind speed are optional; a matrix that is absent stays empty.
    for (const Section required : {Section::pitch, Section::tipSpeedRatio, Section::power}) {
        if (!seen.at(static_cast<std::size_t>(required))) {
            reader.fail("the file ends without a \"# " + std::string(sectionName(required).header) + "\" section");
        }
    }
    return table;
}

PerformanceTable readPerformanceTable(const std::string& path)
{
    return parsePerformanceTable(inputFileText(path, "performance table"), path);
}

// The section titles must begin with the headers in kSections for the parser to recognise them.
// Each heading line becomes a comment, so it must not begin with one of those headers or contain a
// line break. Numbers are written so that they read back as the same doubles.
std::string performanceTableText(const PerformanceTable& table, const std::vector<std::string>& heading,
                                 double windSpeed)
{
    auto numbers = [](const double* first, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += (i == 0 ? "" : " ") + formatNumber(first[i]);
        }
        return text + "\n";
    };
    std::string text;
    for (const std::string& line : heading) {
        text += "# " + line + "\n";
    }
    const std::size_t columns = table.pitchDegrees.size();
    const std::size_t rows = table.tipSpeedRatios.size();
    text += "\n# Pitch angle vector, " + std::to_string(columns) + " entries - x axis (matrix columns) (deg)\n" +
            numbers(table.pitchDegrees.data(), columns);
    text += "# TSR vector, " + std::to_string(rows) + " entries - y axis (matrix rows) (-)\n" +
            numbers(table.tipSpeedRatios.data(), rows);
    text += "# Wind speed vector - z axis (m/s)\n" + formatNumber(windSpeed) + "\n";
    const std::pair<const char*, const std::vector<double>*> sections[] = {
        {"Power coefficient", &table.powerCoefficients},
        {"Thrust coefficient", &table.thrustCoefficients},
        {"Torque coefficient", &table.torqueCoefficients}};
    for (const auto& [name, values] : sections) {
        // An empty matrix gets no header, since a header without rows would be refused on reading.
        if (values->empty()) {
            continue;
        }
        text += "\n# " + std::string(name) + " (-)\n\n";
        for (std::size_t row = 0; row < rows; ++row) {
            // Each non-empty matrix must hold rows times columns values, as nothing here checks
            // its size.
            text += numbers(values->data() + row * columns, columns);
        }
    }
    return text;
}

}  // namespace discon::turbine
