/*
 * Recognises and parses the text of a uniform wind file. Both entry points walk the text line by
 * line, pass over blanks and comments, and split a data line into fields that are views into the
 * caller's text. isUniformWindText looks at the first data line alone, while parseUniformWind
 * converts every one and throws at the first fault. The first data line settles the count of
 * columns for the rest.
 */
#include "uniform_wind.h"

#include <algorithm>
#include <optional>

#include "description_error.h"
#include "number_text.h"
#include "text_lines.h"

namespace discon::openfast {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kColumns = UniformWindColumn::kCount;
// The column left out is the last one, so the indices of the other seven hold for both layouts.
constexpr std::size_t kOlderColumns = kColumns - 1;  // the files written before the gust column

// In the order of UniformWindColumn's indices, since messages look a name up by column index.
constexpr std::string_view kColumnNames[kColumns] = {
    "time",
    "horizontal speed",
    "direction",
    "vertical speed",
    "horizontal shear",
    "power-law shear",
    "linear vertical shear",
    "gust speed",
};

bool isDataLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(kBlanks);
    return first != std::string_view::npos && line[first] != '!' && line[first] != '#';
}

std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    // Each pass starts at a field's first character. For "0.0  8.5" the fields begin at 0 and 5;
    // after the second, the search from the line's end gives npos and stops the loop.
    for (std::size_t start = line.find_first_not_of(kBlanks); start != std::string_view::npos;
         start = line.find_first_not_of(kBlanks, start)) {
        // A field that runs to the end of the line has no blank after it; min turns the resulting
        // npos into the line's size.
        const std::size_t end = std::min(line.find_first_of(kBlanks, start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end;
    }
    return fields;
}

bool hasUniformWindColumns(const std::vector<std::string_view>& fields)
{
    return fields.size() == kColumns || fields.size() == kOlderColumns;
}

std::string columnList(std::size_t columns)
{
    std::string list;
    for (std::size_t column = 0; column < columns; ++column) {
        list.append(column == 0 ? "" : ", ").append(kColumnNames[column]);
    }
    return list;
}

[[noreturn]] void fault(std::string_view source, std::size_t line, const std::string& what)
{
    throw turbine::DescriptionError(std::string(source) + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

std::string_view uniformWindColumnName(std::size_t column)
{
    // An index past the last column gives an empty name instead of reading beyond the array.
    return column < kColumns ? kColumnNames[column] : std::string_view();
}

bool isUniformWindText(std::string_view text)
{
    turbine::TextLines lines(text);
    while (const auto line = lines.next()) {
        if (!isDataLine(*line)) {
            continue;
        }
        const std::vector<std::string_view> fields = fieldsOf(*line);
        // The first data line decides, whatever follows it. A field such as "nan" still counts as
        // a number here, so that parseUniformWind can report it with its line and column.
        return hasUniformWindColumns(fields) && std::all_of(fields.begin(), fields.end(), [](std::string_view field) {
                   return turbine::parseNumber(field).status != turbine::NumberStatus::notANumber;
               });
    }
    return false;
}

UniformWind parseUniformWind(std::string_view text, std::string_view source)
{
    UniformWind wind;
    turbine::TextLines lines(text);
    while (const auto line = lines.next()) {
        if (!isDataLine(*line)) {
            continue;
        }
        const std::vector<std::string_view> fields = fieldsOf(*line);
        // No samples yet means that this is the first data line: a line either adds its sample
        // below or throws.
        if (wind.samples.empty()) {
            if (!hasUniformWindColumns(fields)) {
                fault(source, lines.number(),
                      "expected 8 columns (" + columnList(kColumns) + "), or 7 without the gust speed, found " +
                          std::to_string(fields.size()));
            }
            wind.columns = fields.size();
        } else if (fields.size() != wind.columns) {
            fault(source, lines.number(),
                  "expected " + std::to_string(wind.columns) + " columns (" + columnList(wind.columns) +
                      ") as on the first data line, found " + std::to_string(fields.size()));
        }
        UniformWindSample sample;
        sample.line = lines.number();
        for (std::size_t column = 0; column < fields.size(); ++column) {
            const std::string_view field = fields[column];
            const turbine::NumberText number = turbine::parseNumber(field);
            const std::string quoted = "\"" + turbine::messageText(field) + "\"";
            // Stays null for a good number; otherwise it is the middle of the message, between the
            // column's name and the quoted field.
            const char* reason = nullptr;
            switch (number.status) {
            case turbine::NumberStatus::ok:
                break;
            case turbine::NumberStatus::notFinite:
                reason = ": not a finite number: ";
                break;
            case turbine::NumberStatus::outOfRange:
                reason = ": number out of range: ";
                break;
            case turbine::NumberStatus::notANumber:
                reason = ": not a number: ";
                break;
            }
            if (reason != nullptr) {
                std::string what(kColumnNames[column]);
                what += reason;
                what += quoted;
                fault(source, sample.line, what);
            }
            sample.values[column] = number.value;
            // A view, not a copy: the text passed in must outlive the returned samples. In a file
            // of 7 columns the gust keeps its initial 0 and empty text.
            sample.texts[column] = field;
        }
        wind.samples.push_back(sample);
    }
    if (wind.samples.empty()) {
        // There is no line to point at, so the message carries the source alone and fault is not
        // used.
        throw turbine::DescriptionError(std::string(source) + ": no data (expected lines of " + columnList(kColumns) +
                                        ")");
    }
    return wind;
}

}  // namespace discon::openfast
