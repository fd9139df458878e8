/*
 * Checks how a single log variable is sized, described, named, linked, refused and grown, along
 * with the type and name helpers beside it. The table tests run one case after another and give
 * back what a case created before the next begins. The failure tests number the allocations from
 * the call of failAt() on, so they depend on the order in which a log requests its blocks, and a
 * change of that order needs new numbers here. A refused growth ends the process, which the tests
 * receive as an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "log_variable_fixture.h"
#include "logging/log_variable.h"
#include "logging/recording.h"

namespace discon_test {
namespace {

using discon::LogVariable;

TEST(LogDataTypes, SizesAndClassCodes)
{
    struct Row {
        std::int32_t code, size, complexSize, classCode;
    };
    // For codes 0 to 7 the complex size is twice the real size. Code 8 keeps size 1 for both and
    // shares class 9 with code 3. Codes outside the range, here 9 and -1, give zeros.
    const Row rows[] = {{0, 8, 16, 6}, {1, 4, 8, 7},  {2, 1, 2, 8}, {3, 1, 2, 9}, {4, 2, 4, 10}, {5, 2, 4, 11},
                        {6, 4, 8, 12}, {7, 4, 8, 13}, {8, 1, 1, 9}, {9, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(discon::elementSizeOf(row.code), row.size);
        EXPECT_EQ(discon::complexElementSizeOf(row.code), row.complexSize);
        EXPECT_EQ(discon::classCodeOf(row.code), row.classCode);
    }
}

TEST(ApplyNameModifier, Forms)
{
    const std::string long70(70, 'a');
    const std::string long60(60, 'b');
    struct Row {
        const char* modifier;
        std::string base;
        std::string expected;
    };
    // A modifier with its underscore at the end goes in front of the name, and one that begins
    // with it goes behind; none and a null pointer change nothing. The result is cut at 63
    // characters, so a name of 60 keeps just _su of _suffix.
    const Row rows[] = {
        {"rt_", "time", "rt_time"},
        {"_log", "time", "time_log"},
        {"none", "time", "time"},
        {nullptr, "time", "time"},
        {nullptr, long70, std::string(63, 'a')},
        {"rt_", long70, "rt_" + std::string(60, 'a')},
        {"_suffix", long60, long60 + "_su"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        discon::LogSetup setup{};
        setup.nameModifier = row.modifier;
        char name[discon::kLogNameSize];
        // Filled with letters, so that a missing terminator would show as extra characters in the
        // comparison.
        std::memset(name, 'z', sizeof(name));
        discon::applyNameModifier(&setup, row.base.c_str(), name);
        EXPECT_EQ(std::string(name), row.expected);
    }
}

using CreateLogVariable = LogVariableFixture;

TEST_F(CreateLogVariable, RowCounts)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        LogRequest request;
        std::int32_t rows;
        bool grows;
        std::string stdoutText;
    };
    // Expected in exactly the rows that end up with 1024: no usable stop time, no limit and a
    // period above zero.
    const std::string defaultBuffer = "*** Using a default buffer of size 1024 for logging variable x\n";
    // A known end gives 1.0 / 0.25 + 1 = 5 rows. A partial period counts in full, so 1.1 / 0.25 =
    // 4.4 becomes 5 and the count 6; decimation by 4 then leaves 2. A frame of 4 multiplies 5 rows
    // to 20. A positive limit turns growth off when it cuts the count or stands in for one that
    // cannot be worked out; a limit of 10 over 5 rows changes nothing.
    const Row rows[] = {
        {"known end", {.stop = 1.0}, 5, true, ""},
        {"partial last period", {.stop = 1.1}, 6, true, ""},
        {"decimation 4", {.stop = 1.1, .decimation = 4}, 2, true, ""},
        {"row limit cuts", {.stop = 1.0, .maxRows = 3}, 3, false, ""},
        {"row limit above the count", {.stop = 1.0, .maxRows = 10}, 5, true, ""},
        {"frames multiply", {.stop = 1.0, .frameData = 1, .dims = {4, 2}}, 20, true, ""},
        {"sample time -2 is the stop time", {.stop = 1.0, .sampleTime = -2.0}, 2, true, ""},
        {"sample time -1 is the step", {.stop = 1.0, .stepSize = 0.25, .sampleTime = -1.0}, 5, true, ""},
        {"period 0", {.stop = 1.0, .stepSize = 0.0, .sampleTime = 0.0}, 1, true, ""},
        {"period 0 with a row limit", {.stop = 1.0, .stepSize = 0.0, .maxRows = 7, .sampleTime = 0.0}, 7, false, ""},
        {"stop equals start", {.start = 2.0, .stop = 2.0}, 1, true, ""},
        {"stop equals start, frames", {.stop = 0.0, .frameData = 1, .dims = {4, 2}}, 4, true, ""},
        {"stop equals start, frames, row limit",
         {.stop = 0.0, .frameData = 1, .dims = {4, 2}, .maxRows = 3},
         3,
         false,
         ""},
        {"model configuration",
         {.stop = -1.0, .stepSize = 0.0125, .maxRows = 1000, .sampleTime = 0.0125},
         1000,
         false,
         ""},
        {"no known end, no limit",
         {.stop = -1.0, .stepSize = 0.0125, .sampleTime = 0.0125},
         1024,
         false,
         defaultBuffer},
        {"infinite stop", {.stop = inf, .stepSize = 0.0125}, 1024, false, defaultBuffer},
        {"NaN stop", {.stop = nan, .stepSize = 0.0125, .maxRows = 9}, 9, false, ""},
        {"no known end, step 0", {.stop = -1.0, .stepSize = 0.0, .sampleTime = 0.0}, 1, true, ""},
        {"no known end, step 0, limit -1", {.stop = -1.0, .stepSize = 0.0, .maxRows = -1}, 0, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        LogVariable* log = create(row.request);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.stdoutText);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->nRows, row.rows);
        EXPECT_EQ(log->growWhenFull, row.grows ? 1 : 0);
        release(log);
    }
}

TEST_F(CreateLogVariable, NewLogFields)
{
    // With frames, the first dimension becomes the frame size and the second the columns, so {4,
    // 3} gives 3 columns although the request leaves nCols at 1.
    LogVariable* framed = create({.dataType = discon::kLogBoolean, .frameData = 1, .dims = {4, 3}});
    ASSERT_NE(framed, nullptr);
    EXPECT_STREQ(framed->name, "x");
    EXPECT_EQ(framed->nCols, 3);
    EXPECT_EQ(framed->nDims, 1);
    EXPECT_EQ(framed->dims, framed->dimsInline);
    EXPECT_EQ(framed->dims[0], 3);
    EXPECT_EQ(framed->frameSize, 4);
    EXPECT_EQ(framed->frameData, 1);
    EXPECT_EQ(framed->elementSize, 1);
    EXPECT_EQ(framed->classCode, 9);
    EXPECT_EQ(framed->logicalFlag, 512);
    EXPECT_EQ(framed->complexFlag, 0);
    EXPECT_EQ(framed->im, nullptr);
    // Without type information the log describes itself as unscaled: the data type as both stored
    // and source type, slope 1 and bias 0.
    EXPECT_EQ(framed->typeInfo.isScaled, 0);
    EXPECT_EQ(framed->typeInfo.storedType, discon::kLogBoolean);
    EXPECT_EQ(framed->typeInfo.sourceType, discon::kLogBoolean);
    EXPECT_EQ(framed->typeInfo.slope, 1.0);
    EXPECT_EQ(framed->typeInfo.bias, 0.0);
    EXPECT_EQ(framed->rowIdx, 0);
    EXPECT_EQ(framed->wrapCount, 0);
    EXPECT_EQ(framed->decimationCounter, -1);
    EXPECT_EQ(framed->valueDims, nullptr);
    EXPECT_EQ(framed->dimIndex, nullptr);

    const discon::DataTypeInfo scaling{1, discon::kLogInt16, discon::kLogInt8, 0, 0, 1, 0.5, -2, 1.0};
    LogVariable* cube = create(
        {.dataType = discon::kLogInt16, .typeInfo = &scaling, .complex = 1, .nCols = 24, .dims = {2, 3, 4}});
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->nDims, 3);
    // Three dimensions do not go into the inline list but into a block of their own, which is one
    // more allocation that can fail.
    EXPECT_NE(cube->dims, cube->dimsInline);
    EXPECT_EQ(std::vector<std::int32_t>(cube->dims, cube->dims + 3), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(cube->complexFlag, 2048);
    EXPECT_NE(cube->im, nullptr);
    EXPECT_EQ(cube->typeInfo.sourceType, discon::kLogInt8);
    EXPECT_EQ(cube->typeInfo.exponent, -2);

    const std::int32_t size = 0;
    const void* sizes[] = {&size, &size};
    const std::int32_t widths[] = {4, 4};
    // Mode 1 attaches a size record with no rows and no buffer. Mode 2 attaches one with a column
    // for each dimension and as many rows as the log itself.
    LogVariable* empty = create({.valueDimsMode = 1});
    LogVariable* variable = create(
        {.nCols = 6, .dims = {3, 2}, .valueDimsMode = 2, .currDims = sizes, .currDimsSize = widths});
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(variable, nullptr);
    ASSERT_NE(empty->valueDims, nullptr);
    EXPECT_STREQ(empty->valueDims->name, "valueDimensions");
    EXPECT_EQ(empty->valueDims->nRows, 0);
    EXPECT_EQ(empty->valueDims->nCols, 0);
    EXPECT_EQ(empty->valueDims->re, nullptr);
    EXPECT_EQ(empty->dimIndex, nullptr);
    EXPECT_EQ(variable->valueDims->nRows, 5);
    EXPECT_EQ(variable->valueDims->nCols, 2);
    // The log keeps the caller's list itself and no copy, so the list must stay valid while the
    // log is updated.
    EXPECT_EQ(variable->valueDims->currDims, sizes);
    EXPECT_NE(variable->curStrides, nullptr);
}

TEST_F(CreateLogVariable, ContextOwnershipAndNames)
{
    testing::internal::CaptureStdout();
    // Owned logs get the modifier and join the end of the context's list; the others keep the
    // plain name and stay out of it. The notice about the default buffer prints the name without
    // the modifier.
    LogVariable* first = create({.stop = -1.0, .owned = true, .name = "time"});
    LogVariable* second = create({.owned = true, .name = "states"});
    LogVariable* unowned = create({.name = "values"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "*** Using a default buffer of size 1024 for logging variable time\n");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->name, "rt_time");
    EXPECT_STREQ(second->name, "rt_states");
    EXPECT_STREQ(unowned->name, "values");
    EXPECT_EQ(context.variables, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(unowned->next, nullptr);

    discon::freeLogVariables(context.variables);
    // TearDown frees this list again, so it must not keep pointing at freed logs.
    context.variables = nullptr;
    EXPECT_EQ(heap.liveBlocks(), 2U);  // the loose log: its record and its buffer
}

// The byte limit is checked before anything is allocated; just below it the buffer is requested (and refused here).
TEST_F(CreateLogVariable, ByteLimit)
{
    struct Row {
        const char* what;
        LogRequest request;
        int failAt;
        std::string stderrText;
    };
    const auto tooBig = [](const char* rows, const char* cols, const char* size, const char* bytes) {
        return std::string("\n*** Memory required to log variable 'big' is too\n    big. Use the 'Limit rows to "
                           "last:' and (or)\n    'Decimation:' options to reduce the required\n    memory size.\n"
                           "*** Details:\n       varName         = big\n       nRows           = ") +
               rows + "\n       nCols           = " + cols + "\n       elementSize     = " + size +
               "\n       Bytes Required  = " + bytes + "\n\n";
    };
    // 1e10 periods exceed a 32-bit count, which is held at 2147483647; times 8 that is 17179869176
    // bytes. 1431655765 rows of 3 bytes make 4294967295, which is already refused, while
    // 2147483647 rows of 2 bytes make 4294967294 and pass.
    const Row rows[] = {
        {"row count held at 2147483647",
         {.stop = 1e10, .dataType = discon::kLogDouble, .sampleTime = 1.0, .name = "big"},
         0,
         tooBig("2147483647", "1", "8", "17179869176")},
        {"exactly 4294967295 bytes",
         {.stop = 1431655764.0,
          .dataType = discon::kLogUInt8,
          .nCols = 3,
          .dims = {3},
          .sampleTime = 1.0,
          .name = "big"},
         0,
         tooBig("1431655765", "3", "1", "4294967295")},
        {"one byte less",
         {.stop = 1e10, .dataType = discon::kLogUInt8, .nCols = 2, .dims = {2}, .sampleTime = 1.0, .name = "big"},
         2,
         "*** Error allocating memory for the circular buffer\n*** Details:\n       varName         = big\n"
         "       nRows           = 2147483647\n       nCols           = 2\n       elementSize     = 1\n"
         "       Bytes Requested = 4294967294\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        heap.failAt(row.failAt);
        errorStatus = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(create(row.request), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.stderrText);
        EXPECT_STREQ(errorStatus, "Memory allocation error");
        EXPECT_EQ(heap.liveBlocks(), 0U);
        // With failAt 0, no allocation may have been tried at all. With 2, the record was made and
        // the buffer refused, and the check above shows that the record was given back.
        EXPECT_EQ(heap.calls(), row.failAt);
    }
}

// Every allocation of the fullest kind of log (complex, three dimensions, variable size, owned) is refused in turn.
TEST_F(CreateLogVariable, EachAllocationFailureLeavesNothing)
{
    const std::int32_t size = 1;
    const void* sizes[] = {&size, &size, &size};
    const std::int32_t widths[] = {4, 4, 4};
    const LogRequest request{.complex = 1,
                       .nCols = 6,
                       .dims = {1, 2, 3},
                       .valueDimsMode = 2,
                       .currDims = sizes,
                       .currDimsSize = widths,
                       .owned = true,
                       .name = "sig"};
    // 5 rows of 6 columns of 8 bytes are 240. The size record has a column for each of the 3
    // dimensions, hence 5 x 3 x 8 = 120 further down.
    const std::string details = "*** Details:\n       varName         = sig\n       nRows           = 5\n"
                                "       nCols           = 6\n       elementSize     = 8\n"
                                "       Bytes Requested = 240\n\n";
    const std::string circular = "*** Error allocating memory for the circular buffer\n";
    // One entry for each allocation, in the order of the requests, so a new allocation in the code
    // needs a new entry at its place. An empty text stands for a failure that sets the status but
    // prints nothing.
    const std::string messages[] = {
        "*** Error allocating memory for logging sig\n",
        circular + details,
        "*** Error allocating memory for the circular buffer for logging the imaginary part of sig\n" + details,
        "",  // separate dimension list
        "",  // value-dimensions record
        circular + "*** Details:\n       varName         = valueDimensions\n       nRows           = 5\n"
                   "       nCols           = 3\n       elementSize     = 8\n       Bytes Requested = 120\n\n",
        "",
        "",
        "",  // work lists
    };
    int failAt = 1;
    for (const std::string& message : messages) {
        SCOPED_TRACE(failAt);
        heap.failAt(failAt++);
        errorStatus = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(create(request), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
        EXPECT_STREQ(errorStatus, "Memory allocation error");
        EXPECT_EQ(heap.liveBlocks(), 0U);
        // An owned log may be linked only once it is complete; otherwise the context would point
        // at a freed record.
        EXPECT_EQ(context.variables, nullptr);
    }
    // Now 10, one past the nine entries, so creation succeeds, and the count of nine calls shows
    // that the table leaves none out. TearDown frees this log through the context.
    heap.failAt(failAt);
    EXPECT_NE(create(request), nullptr);
    EXPECT_EQ(heap.calls(), failAt - 1);
}

using GrowLogVariable = LogVariableFixture;

TEST_F(GrowLogVariable, FailureEndsTheProcess)
{
    const std::int32_t size = 2;
    const void* sizes[] = {&size, &size};
    const std::int32_t widths[] = {4, 4};
    // The buffer holds 5 x 2 x 8 = 80 bytes. The refused request of 16464 bytes is 1029 rows of 16
    // bytes, 1024 more than before.
    const std::string sizesText = "    nRows            = 5\n    nCols            = 2\n    elementSize      = 8\n"
                                  "    Current Size     = 80\n    Failed resize    = 16464\n\n";
    struct Row {
        const char* what;
        LogRequest request;
        bool withValueDims;
        int failAt;
        std::string stderrText;
    };
    // The real buffer grows first, so failAt 2 reaches the imaginary part of a complex log or the
    // value dimensions of a real one. The last row expects the name and sizes of the size record,
    // not those of the log it belongs to.
    const Row rows[] = {
        {"real buffer",
         {.nCols = 2, .dims = {2}},
         false,
         1,
         "*** Memory allocation error.\n    varName          = x\n" + sizesText},
        {"complex, real part",
         {.complex = 1, .nCols = 2, .dims = {2}},
         false,
         1,
         "*** Memory allocation error.\n    varName          = x (real part)\n" + sizesText},
        {"complex, imaginary part",
         {.complex = 1, .nCols = 2, .dims = {2}},
         false,
         2,
         "*** Memory allocation error.\n    varName          = x (complex part)\n" + sizesText},
        {"value dimensions",
         {.nCols = 4, .dims = {2, 2}, .valueDimsMode = 2, .currDims = sizes, .currDimsSize = widths},
         true,
         2,
         "*** Memory allocation error.\n    varName          = valueDimensions\n    nRows            = 5\n"
         "    nCols            = 2\n    elementSize      = 8\n    Current Size     = 80\n"
         "    Failed resize    = 16464\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LogVariable* log = create(row.request);
        ASSERT_NE(log, nullptr);
        heap.failAt(row.failAt);
        testing::internal::CaptureStderr();
        try {
            // A return after a refused growth would let recording go on with a full buffer, so
            // coming back counts as a failure.
            discon::growLogVariable(log, row.withValueDims);
            ADD_FAILURE() << "no exit";
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(exit.status, 1);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.stderrText);
        heap.failAt(0);
        // The log stays whole after the failure: the buffer that could not grow and one that
        // already did are both still its own, so releasing it must empty the heap.
        release(log);
        EXPECT_EQ(heap.liveBlocks(), 0U);
    }
}

}  // namespace
}  // namespace discon_test
