#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace discon::openfast {

// InflowWind's uniform wind file (WindType 2): one sample per data line, in the file's own units. The columns in
// file order:
struct UniformWindColumn {
    static constexpr std::size_t kTime = 0;                 // s
    static constexpr std::size_t kHorizontalSpeed = 1;      // m/s
    static constexpr std::size_t kDirection = 2;            // deg
    static constexpr std::size_t kVerticalSpeed = 3;        // m/s
    static constexpr std::size_t kHorizontalShear = 4;      // -
    static constexpr std::size_t kPowerLawShear = 5;        // -
    static constexpr std::size_t kLinearVerticalShear = 6;  // -
    static constexpr std::size_t kGustSpeed = 7;            // m/s, added to the horizontal speed; not in older files
    static constexpr std::size_t kCount = 8;
};

// The columns' names as messages give them ("gust speed").
std::string_view uniformWindColumnName(std::size_t column);

struct UniformWindSample {
    // By column: the values, the gust 0 in a file of 7 columns; the fields as written (views into the parsed
    // text), empty where absent.
    std::array<double, UniformWindColumn::kCount> values{};
    std::array<std::string_view, UniformWindColumn::kCount> texts{};
    std::size_t line = 0;  // 1-based
};

struct UniformWind {
    std::size_t columns = UniformWindColumn::kCount;  // 7 or 8, as on the first data line
    std::vector<UniformWindSample> samples;           // in file order
};

// Whether the text's first data line is one of a uniform wind file: 7 or 8 fields separated by blanks or tabs, each
// with the form of a number (finite or not). Blank lines and comment lines ('!' or '#' first) are no data lines.
bool isUniformWindText(std::string_view text);

// Parses a uniform wind file's text. Lines whose first non-blank character is '!' (InflowWind's comments) or '#' are
// skipped, and so are blank lines; LF, CR LF and CR end a line. Every data line has the first data line's count of
// columns, each a finite number. Nothing else is checked: the order of the times and the range of the values are
// the reader's to judge. A fault throws discon::turbine::DescriptionError as "SOURCE:LINE: COLUMN: what" (or
// "SOURCE:LINE: what" for the count of columns, "SOURCE: no data ..." for a file without data lines).
UniformWind parseUniformWind(std::string_view text, std::string_view source);

}  // namespace discon::openfast
