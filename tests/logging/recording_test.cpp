/*
 * Feeds small hand-worked samples to the row recorders and compares what lands in the log's
 * buffers. A test builds a log with the fixture's create(), passes raw source memory to logRow or
 * logSignalsRow, and then checks rowIdx and the stored bytes or values. Two layouts matter
 * throughout: a row's elements lie next to each other in re and im, while the recorded sizes in
 * valueDims lie column after column. Multiword conversion is also tested directly, without a log.
 * The table-driven log tests release one case's log before the next case creates its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "log_variable_fixture.h"
#include "logging/recording.h"

namespace discon_test {
namespace {

using discon::DataTypeInfo;
using discon::LogVariable;

using Bytes = std::vector<unsigned char>;

// Packs values into raw bytes in memory order. Comparing bytes lets an expected NaN match a stored
// one, which == on doubles would refuse, as long as both have the same bit pattern; it also tells
// 0.0 from -0.0. Give T explicitly where the literals have another type: bytesOf<std::int16_t>({1,
// 2}) makes four bytes, while plain ints would take sizeof(int) each.
template <typename T>
Bytes bytesOf(std::initializer_list<T> values)
{
    Bytes bytes(values.size() * sizeof(T));
    std::size_t offset = 0;
    for (const T value : values) {
        std::memcpy(bytes.data() + offset, &value, sizeof(T));
        offset += sizeof(T);
    }
    return bytes;
}

// Copies one stored row out of re or im. The row starts at row * nCols * elementSize, so with 2
// columns of 8 bytes row 1 covers bytes 16 to 31. The caller keeps row below log->nRows, and the
// column-ordered valueDims buffer can't be read this way.
Bytes rowBytes(const LogVariable* log, const void* buffer, std::int32_t row)
{
    const auto size = static_cast<std::size_t>(log->nCols) * static_cast<std::size_t>(log->elementSize);
    const auto* start = static_cast<const unsigned char*>(buffer) + static_cast<std::size_t>(row) * size;
    return Bytes(start, start + size);
}

using LogRow = LogVariableFixture;

TEST_F(LogRow, WrapKeepsTheLatestRows)
{
    // The negative stop means a run without a known end, so seven samples have to share the three
    // rows.
    LogVariable* log = create({.stop = -1.0, .maxRows = 3});
    ASSERT_NE(log, nullptr);
    for (int i = 0; i < 7; ++i) {
        const double sample = i;
        discon::logRow(log, &sample, false);
    }
    // Samples 0 to 2 fill the rows, 3 to 5 overwrite them, and 6 overwrites row 0 again, so the
    // oldest kept value is 4 in row 1. rowIdx names the next row to write, which after a wrap is
    // also the oldest one.
    EXPECT_EQ(rowBytes(log, log->re, 0), bytesOf({6.0}));
    EXPECT_EQ(rowBytes(log, log->re, 1), bytesOf({4.0}));
    EXPECT_EQ(rowBytes(log, log->re, 2), bytesOf({5.0}));
    EXPECT_EQ(log->rowIdx, 1);
    EXPECT_EQ(log->wrapCount, 2);
}

TEST_F(LogRow, DecimationRecordsEveryThirdFromTheFirst)
{
    LogVariable* log = create({.stop = -1.0, .maxRows = 100, .decimation = 3});
    ASSERT_NE(log, nullptr);
    for (int i = 0; i < 10; ++i) {
        const double sample = i;
        discon::logRow(log, &sample, false);
    }
    // Samples 0, 3, 6 and 9 are kept, so row r holds 3 * r. Ten calls give four rows because the
    // first sample is a hit; counting from the third would give three.
    EXPECT_EQ(log->rowIdx, 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(element<double>(log->re, static_cast<std::size_t>(row)), 3.0 * row);
    }
}

TEST_F(LogRow, StepZeroWithoutEndGrowsFromOneRow)
{
    LogVariable* log = create({.stop = -1.0, .stepSize = 0.0, .sampleTime = 0.0});
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->nRows, 1);
    const double samples[] = {7.0, 8.0};
    discon::logRow(log, &samples[0], false);
    // The first sample fills the single row without growing the log. Growth waits until another
    // sample needs room and then adds 1024 rows, and the value already recorded must survive it.
    EXPECT_EQ(log->nRows, 1);
    discon::logRow(log, &samples[1], false);
    EXPECT_EQ(log->nRows, 1025);
    EXPECT_EQ(element<double>(log->re, 0), 7.0);
    EXPECT_EQ(element<double>(log->re, 1), 8.0);
}

// A variable-size signal [2, 2] whose second size alternates 1, 2: six samples grow the log from 5 to 1029 rows, and
// the recorded sizes move with the second column of the value-dimension buffer.
TEST_F(LogRow, GrowthKeepsRowsAndMovesValueDimensionColumns)
{
    std::uint8_t first = 2;
    std::uint16_t second = 1;
    // The log is given the addresses of the sizes, so a change to second before a logRow call
    // changes the size which that call records. widths holds the byte count of each size variable:
    // 1 for the uint8, 2 for the uint16.
    const void* sizes[] = {&first, &second};
    const std::int32_t widths[] = {1, 2};
    LogVariable* log = create(
        {.nCols = 4, .dims = {2, 2}, .valueDimsMode = 2, .currDims = sizes, .currDimsSize = widths});
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->nRows, 5);
    for (int i = 0; i < 6; ++i) {
        second = static_cast<std::uint16_t>(1 + i % 2);
        const double sample[] = {10.0 * i, 10.0 * i + 1, 10.0 * i + 2, 10.0 * i + 3};
        discon::logRow(log, sample, true);
    }
    EXPECT_EQ(log->nRows, 1029);
    EXPECT_EQ(log->rowIdx, 6);
    ASSERT_EQ(log->valueDims->nRows, 1029);
    const double nan = discon::doubleNaN;
    // Sample 0 has current size [2, 1], so two source elements are taken and the second column
    // becomes NaN, although the source array holds 2 and 3 there. Odd samples are [2, 2] and fill
    // their row. Row 5 is the first one written beyond the original five.
    EXPECT_EQ(rowBytes(log, log->re, 0), bytesOf({0.0, 1.0, nan, nan}));
    EXPECT_EQ(rowBytes(log, log->re, 1), bytesOf({10.0, 11.0, 12.0, 13.0}));
    EXPECT_EQ(rowBytes(log, log->re, 5), bytesOf({50.0, 51.0, 52.0, 53.0}));
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(log->valueDims->re[r], 2.0);
        // The second column starts at index nRows, so growth moves it from 5 to 1029. Left at 5,
        // the old sizes would be taken for rows of the first column.
        EXPECT_EQ(log->valueDims->re[r + 1029], 1.0 + r % 2);
    }
}

// Declared [3, 2], current [2, 2]: source elements 0 and 1, a gap, 2 and 3, a gap. The gap is NaN for float logs,
// zero for the others, and for scaled logs NaN or the bias.
TEST_F(LogRow, VariableSizeRows)
{
    const std::int32_t two = 2;
    const void* sizes[] = {&two, &two};
    const std::int32_t widths[] = {4, 4};
    // Both scaled types have slope 1, exponent 0 and bias 5, so a source 1 becomes 6. An int16 log
    // can't hold NaN, so its gap takes the scaled value of zero, which is 5.
    const DataTypeInfo scaledDouble{1, discon::kLogDouble, discon::kLogInt16, 0, 0, 1, 1.0, 0, 5.0};
    const DataTypeInfo scaledInt16{1, discon::kLogInt16, discon::kLogInt16, 0, 0, 1, 1.0, 0, 5.0};
    const double d[] = {1, 2, 3, 4};
    const float f[] = {1, 2, 3, 4};
    const std::int16_t s[] = {1, 2, 3, 4};
    struct Row {
        const char* what;
        std::int32_t dataType;
        const DataTypeInfo* typeInfo;
        const void* source;
        Bytes expected;
    };
    const double dn = discon::doubleNaN;
    const float fn = discon::floatNaN;
    const Row rows[] = {
        {"64-bit float", discon::kLogDouble, nullptr, d, bytesOf<double>({1, 2, dn, 3, 4, dn})},
        {"32-bit float", discon::kLogSingle, nullptr, f, bytesOf<float>({1, 2, fn, 3, 4, fn})},
        {"16-bit integer", discon::kLogInt16, nullptr, s, bytesOf<std::int16_t>({1, 2, 0, 3, 4, 0})},
        {"scaled into a float", discon::kLogDouble, &scaledDouble, s, bytesOf<double>({6, 7, dn, 8, 9, dn})},
        {"scaled into an integer", discon::kLogInt16, &scaledInt16, s, bytesOf<std::int16_t>({6, 7, 5, 8, 9, 5})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LogVariable* log = create({.dataType = row.dataType,
                                   .typeInfo = row.typeInfo,
                                   .nCols = 6,
                                   .dims = {3, 2},
                                   .valueDimsMode = 2,
                                   .currDims = sizes,
                                   .currDimsSize = widths});
        ASSERT_NE(log, nullptr);
        // The source holds four packed elements for a row of six. The recorder has to step through
        // it by the current size; stepping by the declared size would put 3 in the gap and read
        // past the fourth element.
        discon::logRow(log, row.source, true);
        EXPECT_EQ(rowBytes(log, log->re, 0), row.expected);
        EXPECT_EQ(log->valueDims->re[0], 2.0);
        EXPECT_EQ(log->valueDims->re[log->valueDims->nRows], 2.0);
        release(log);
    }
}

// Frame data hold each column's frame rows one after another; each frame row becomes a log row.
TEST_F(LogRow, FramesAndComplexElements)
{
    LogVariable* framed = create({.frameData = 1, .dims = {3, 2}});
    ASSERT_NE(framed, nullptr);
    // With three frame rows and two columns, log row r takes elements r and r + 3. One call
    // therefore writes three rows and moves rowIdx by 3.
    const double frame[] = {1, 2, 3, 4, 5, 6};
    discon::logRow(framed, frame, false);
    EXPECT_EQ(framed->rowIdx, 3);
    EXPECT_EQ(rowBytes(framed, framed->re, 0), bytesOf({1.0, 4.0}));
    EXPECT_EQ(rowBytes(framed, framed->re, 1), bytesOf({2.0, 5.0}));
    EXPECT_EQ(rowBytes(framed, framed->re, 2), bytesOf({3.0, 6.0}));

    LogVariable* complex = create({.dataType = discon::kLogInt16, .complex = 1, .nCols = 2, .dims = {2}});
    ASSERT_NE(complex, nullptr);
    // Complex elements arrive as pairs, real part first, and are split so that re and im each hold
    // a plain row of two.
    const std::int16_t pairs[] = {1, -1, 2, -2};
    discon::logRow(complex, pairs, false);
    EXPECT_EQ(rowBytes(complex, complex->re, 0), bytesOf<std::int16_t>({1, 2}));
    EXPECT_EQ(rowBytes(complex, complex->im, 0), bytesOf<std::int16_t>({-1, -2}));
}

TEST_F(LogRow, ScaledValuesIntoStoredTypes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        std::int32_t sourceType;
        std::int32_t storedType;
        double slope;
        std::int32_t exponent;
        double bias;
        Bytes source;
        Bytes expected;
    };
    using namespace discon;
    // A stored value is source * slope * 2^exponent + bias: 8 * 0.5 * 0.25 + 1 = 2. Integer logs
    // then drop the fraction toward zero and wrap to their width: 300 - 256 = 44, -129 + 256 =
    // 127, 70000 - 65536 = 4464. NaN and infinity become 0. C++ leaves a direct cast of an
    // out-of-range double undefined, so the conversion must do this wrapping itself. Booleans ask
    // whether the value differs from zero, so 0.25 and NaN give 1, and -0 gives 0.
    const Row rows[] = {
        {"int16 8, slope 0.5, exponent -2, bias 1", kLogInt16, kLogDouble, 0.5, -2, 1.0, bytesOf<std::int16_t>({8}),
         bytesOf({2.0})},
        {"unsigned 32-bit read as unsigned", kLogUInt32, kLogDouble, 1.0, 0, 0.0, bytesOf({0xffffffffU}),
         bytesOf({4294967295.0})},
        {"signed 8-bit", kLogInt8, kLogDouble, 2.0, 0, 0.0, bytesOf<std::int8_t>({-3}), bytesOf({-6.0})},
        {"into a 32-bit float", kLogDouble, kLogSingle, 1.0, 0, 0.0, bytesOf({0.1}), bytesOf({0.1F})},
        {"3.7 into int8", kLogDouble, kLogInt8, 1.0, 0, 0.0, bytesOf({3.7}), bytesOf<std::int8_t>({3})},
        {"-3.7 into int8", kLogDouble, kLogInt8, 1.0, 0, 0.0, bytesOf({-3.7}), bytesOf<std::int8_t>({-3})},
        {"300 into int8", kLogDouble, kLogInt8, 1.0, 0, 0.0, bytesOf({300.0}), bytesOf<std::int8_t>({44})},
        {"-129 into int8", kLogDouble, kLogInt8, 1.0, 0, 0.0, bytesOf({-129.0}), bytesOf<std::int8_t>({127})},
        {"70000 into uint16", kLogDouble, kLogUInt16, 1.0, 0, 0.0, bytesOf({70000.0}), bytesOf<std::uint16_t>({4464})},
        {"3e9 into int32", kLogDouble, kLogInt32, 1.0, 0, 0.0, bytesOf({3e9}), bytesOf<std::int32_t>({-1294967296})},
        {"-1 into uint32", kLogDouble, kLogUInt32, 1.0, 0, 0.0, bytesOf({-1.0}), bytesOf({4294967295U})},
        {"1e20 into uint32", kLogDouble, kLogUInt32, 1.0, 0, 0.0, bytesOf({1e20}), bytesOf({1661992960U})},
        {"NaN into int16", kLogDouble, kLogInt16, 1.0, 0, 0.0, bytesOf({nan}), bytesOf<std::int16_t>({0})},
        {"infinity into int32", kLogDouble, kLogInt32, 1.0, 0, 0.0, bytesOf({inf}), bytesOf<std::int32_t>({0})},
        {"0 as boolean", kLogDouble, kLogBoolean, 1.0, 0, 0.0, bytesOf({0.0}), bytesOf<std::uint8_t>({0})},
        {"-0 as boolean", kLogDouble, kLogBoolean, 1.0, 0, 0.0, bytesOf({-0.0}), bytesOf<std::uint8_t>({0})},
        {"0.25 as boolean", kLogDouble, kLogBoolean, 1.0, 0, 0.0, bytesOf({0.25}), bytesOf<std::uint8_t>({1})},
        {"NaN as boolean", kLogDouble, kLogBoolean, 1.0, 0, 0.0, bytesOf({nan}), bytesOf<std::uint8_t>({1})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const DataTypeInfo info{1, row.storedType, row.sourceType, 0, 0, 1, row.slope, row.exponent, row.bias};
        LogVariable* log = create({.dataType = row.storedType, .typeInfo = &info});
        ASSERT_NE(log, nullptr);
        discon::logRow(log, row.source.data(), false);
        EXPECT_EQ(rowBytes(log, log->re, 0), row.expected);
        release(log);
    }
}

TEST(MultiwordToDouble, Values)
{
    struct Row {
        const char* what;
        std::vector<std::uint32_t> chunks;
        bool isSigned;
        double slope;
        std::int32_t exponent;
        double bias;
        double expected;
    };
    // Chunks run from the least significant one, so {0, 1} is 2^32. In a signed value the top bit
    // of the last chunk is the sign, so all ones is -1; unsigned it is 2^64 - 1, which a double
    // rounds to 2^64. Scaling comes last: 1 * 2 * 2^1 + 0.5 = 4.5. Without chunks the value is 0
    // and the bias remains.
    const Row rows[] = {
        {"low chunk all ones, signed", {0xffffffffU, 0}, true, 1.0, 0, 0.0, 4294967295.0},
        {"high chunk one", {0, 1}, true, 1.0, 0, 0.0, 4294967296.0},
        {"minus one, signed", {0xffffffffU, 0xffffffffU}, true, 1.0, 0, 0.0, -1.0},
        {"all ones, unsigned", {0xffffffffU, 0xffffffffU}, false, 1.0, 0, 0.0, std::ldexp(1.0, 64)},
        {"three chunks with scaling", {1, 0, 0}, false, 2.0, 1, 0.5, 4.5},
        {"no chunks is zero", {}, true, 3.0, 0, 0.25, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(discon::multiwordToDouble(row.chunks.data(), static_cast<std::int32_t>(row.chunks.size()), 32,
                                            row.isSigned, row.slope, row.exponent, row.bias),
                  row.expected);
    }
}

// Multiword sources are read chunk by chunk from wherever they lie, also from an address that is not aligned.
TEST_F(LogRow, MultiwordElements)
{
    // The 32 and 2 make a source value two chunks of 32 bits, and the 1 after them makes it
    // signed. Each element, or each part of a complex element, thus takes 8 bytes.
    const DataTypeInfo info{1, discon::kLogDouble, 99, 32, 2, 1, 1.0, 0, 0.0};
    LogVariable* real = create({.typeInfo = &info, .nCols = 2, .dims = {2}});
    LogVariable* complex = create({.typeInfo = &info, .complex = 1});
    ASSERT_NE(real, nullptr);
    ASSERT_NE(complex, nullptr);

    const Bytes chunks = bytesOf<std::uint32_t>({0xffffffffU, 0, 0, 0xffffffffU});
    // One spare byte in front puts the chunks at an odd address, where a plain uint32 load would
    // be undefined. The second element is {0, 0xffffffff}, which as a signed value is -2^32.
    Bytes source(1 + chunks.size());
    std::memcpy(source.data() + 1, chunks.data(), chunks.size());
    discon::logRow(real, source.data() + 1, false);
    EXPECT_EQ(rowBytes(real, real->re, 0), bytesOf({4294967295.0, -4294967296.0}));

    // The real part's two chunks come first, then the imaginary part's: {3, 0} is 3 and {0, 1} is
    // 2^32.
    const Bytes parts = bytesOf<std::uint32_t>({3, 0, 0, 1});
    discon::logRow(complex, parts.data(), false);
    EXPECT_EQ(rowBytes(complex, complex->re, 0), bytesOf({3.0}));
    EXPECT_EQ(rowBytes(complex, complex->im, 0), bytesOf({4294967296.0}));
}

TEST_F(LogRow, ScaledComplexElement)
{
    const DataTypeInfo info{1, discon::kLogDouble, discon::kLogInt16, 0, 0, 1, 0.5, -2, 1.0};
    LogVariable* log = create({.typeInfo = &info, .complex = 1});
    ASSERT_NE(log, nullptr);
    const std::int16_t pair[] = {8, 4};
    discon::logRow(log, pair, false);
    // The whole scaling, bias included, applies to each part on its own: 8 * 0.125 + 1 = 2 and 4 *
    // 0.125 + 1 = 1.5.
    EXPECT_EQ(element<double>(log->re, 0), 2.0);
    EXPECT_EQ(element<double>(log->im, 0), 1.5);
}

using LogSignalsRow = LogVariableFixture;

TEST_F(LogSignalsRow, SignalsOneAfterAnother)
{
    LogVariable* log = create({.stop = -1.0, .nCols = 3, .dims = {3}, .maxRows = 4, .decimation = 2});
    ASSERT_NE(log, nullptr);
    const double a[] = {1, 2};
    const double b[] = {3};
    const void* data[] = {a, b};
    const std::int32_t widths[] = {2, 1};
    discon::logSignalsRow(log, data, widths, 2);
    discon::logSignalsRow(log, data, widths, 2);  // decimated away
    EXPECT_EQ(log->rowIdx, 1);
    EXPECT_EQ(rowBytes(log, log->re, 0), bytesOf({1.0, 2.0, 3.0}));
    // A call with no signals still counts as a sample. As the third call it is due under
    // decimation 2, so it takes a row.
    discon::logSignalsRow(log, data, widths, 0);
    EXPECT_EQ(log->rowIdx, 2);

    // Widths that add up to more than the row are cut at its end.
    LogVariable* single = create({.stop = 0.0, .nCols = 3, .dims = {3}});
    ASSERT_EQ(single->nRows, 1);
    const double wide[] = {4, 5, 6, 7, 8};
    const void* wideData[] = {a, wide};
    const std::int32_t wideWidths[] = {2, 5};
    // a fills two of the three columns, which leaves room for just the 4 from wide. The log has a
    // single row, so no later row could absorb the other four elements.
    discon::logSignalsRow(single, wideData, wideWidths, 2);
    EXPECT_EQ(rowBytes(single, single->re, 0), bytesOf({1.0, 2.0, 4.0}));
}

TEST_F(LogSignalsRow, ComplexPairsSplitIntoRealAndImaginary)
{
    LogVariable* log = create({.dataType = discon::kLogInt16, .complex = 1, .nCols = 3, .dims = {3}});
    ASSERT_NE(log, nullptr);
    const std::int16_t a[] = {1, -1, 2, -2};
    const std::int16_t b[] = {3, -3};
    const void* data[] = {a, b};
    // Widths count complex elements, not numbers: a width of 2 covers four int16 values.
    const std::int32_t widths[] = {2, 1};
    discon::logSignalsRow(log, data, widths, 2);
    EXPECT_EQ(rowBytes(log, log->re, 0), bytesOf<std::int16_t>({1, 2, 3}));
    EXPECT_EQ(rowBytes(log, log->im, 0), bytesOf<std::int16_t>({-1, -2, -3}));
}

}  // namespace
}  // namespace discon_test
