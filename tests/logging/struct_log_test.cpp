/*
 * Checks how createStructLog builds a structure log from a SignalInfo, and that a failed build
 * leaves nothing behind. The fixture's create() works on one context, whose structLogs list grows
 * with each success and is freed in TearDown, after which the heap must have no live blocks.
 * Results are read through header arrays with one entry per signal and through the linked list of
 * values logs. The failure tests first count the allocations of a successful build, then repeat it
 * with a chosen one failing. A test that frees the list early must also null context.structLogs,
 * or TearDown would free it again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logging/log_types.h"
#include "logging/non_finite.h"
#include "logging/signal_group.h"
#include "logging/struct_log.h"
#include "logging/test_heap.h"

namespace {

using discon::LogContext;
using discon::LogSetup;
using discon::LogVariable;
using discon::MatrixHeader;
using discon::SignalInfo;
using discon::StructLogVariable;
using discon_test::signalGroup;
using discon_test::TestHeap;
using discon_test::varDimsGroup;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A std::string makes EXPECT_EQ compare the status by its text; with two char pointers it would
// compare addresses.
const std::string kMemoryError = "Memory allocation error";

// Reads re as nRows * nCols doubles, so the header must really hold that type. A header of 0 by 0
// gives an empty vector.
std::vector<double> doubles(const MatrixHeader& header)
{
    const auto* values = static_cast<const double*>(header.re);
    return std::vector<double>(values, values + header.nRows * header.nCols);
}

// Text is a single row of 16-bit units, so nCols is its length and an empty text gives an empty
// vector. Reading the units as signed shows how a byte was widened: 0xE9 comes out as 233 if
// zero-extended and as -23 if sign-extended.
std::vector<int> chars(const MatrixHeader& header)
{
    const auto* units = static_cast<const std::int16_t*>(header.re);
    return std::vector<int>(units, units + header.nCols);
}

// The caller passes the length of its expected list, which must not exceed the structure's own.
// numSignalFields can't replace it, because it may be smaller than the number of names.
std::vector<std::string> fieldNames(const StructLogVariable* structure, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t k = 0; k < count; ++k) {
        names.emplace_back(structure->signalFieldNames[k]);
    }
    return names;
}

// Gives each test a fresh heap, context and setup. setup points at context, so the two must live
// equally long, and new logs are entered in context.structLogs instead of being owned by the test
// that made them.
class StructLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        discon::initNonFinite();
        setup.context = &context;
        // The modifier goes in front of the name given to create(), so "s" becomes "rt_s" in the
        // structure.
        setup.nameModifier = "rt_";
    }
    void TearDown() override
    {
        // The logs go first, since those still in the list would count as live blocks. After a
        // test in which every build failed or the list was already released, the argument here is
        // null.
        discon::freeStructLogs(context.structLogs);
        EXPECT_EQ(heap.liveBlocks(), 0U);
    }

    // A run without a known end: every log of the structure takes the row limit.
    StructLogVariable* create(const SignalInfo* info, bool withTime = true, std::int32_t maxRows = 7,
                              std::int32_t decimation = 1)
    {
        return discon::createStructLog(&setup, 0.0, -1.0, 0.0125, &errorStatus, "s", withTime, maxRows, decimation,
                                       0.0125, info);
    }

    TestHeap heap;
    LogContext context{};
    LogSetup setup{};
    // The non-null start value lets a test see that success sets the status to nullptr instead of
    // leaving it untouched.
    const char* errorStatus = "unset";
};

TEST_F(StructLogTest, WithAndWithoutTime)
{
    const std::int32_t widths[2] = {1, 2};
    const std::int32_t dims[2] = {1, 2};
    // With null numDims, dims has one size per signal, here the same as the widths 1 and 2.
    const SignalInfo info = signalGroup(2, widths, nullptr, dims);
    for (bool withTime : {true, false}) {
        SCOPED_TRACE(withTime);
        StructLogVariable* structure = create(&info, withTime, 7, 3);
        ASSERT_NE(structure, nullptr);
        EXPECT_EQ(errorStatus, nullptr);
        EXPECT_STREQ(structure->name, "rt_s");
        // The count stays 2 without time, because the time field is still there, as an empty
        // header of type double. Code that needs to know whether times were recorded has to look
        // at hasTime.
        EXPECT_EQ(structure->numFields, 2);
        EXPECT_EQ(structure->hasTime, withTime ? 1 : 0);
        const MatrixHeader* time = structure->timeLog;
        EXPECT_STREQ(time->name, "time");
        if (withTime) {
            // The downcast is made just where a time log was asked for; the other branch stays
            // with the header fields.
            const auto* timeLog = static_cast<const LogVariable*>(time);
            EXPECT_EQ(timeLog->nRows, 7);
            EXPECT_EQ(timeLog->nCols, 1);
            EXPECT_EQ(timeLog->decimation, 3);
        } else {
            EXPECT_EQ(time->nRows, 0);
            EXPECT_EQ(time->nCols, 0);
            EXPECT_EQ(time->nDims, 0);
            EXPECT_EQ(time->re, nullptr);
            EXPECT_EQ(time->dataType, discon::kLogDouble);
            EXPECT_EQ(time->classCode, 6);
            EXPECT_EQ(time->elementSize, 8);
            EXPECT_EQ(time->logicalFlag + time->complexFlag + time->frameData + time->frameSize, 0);
        }
        EXPECT_EQ(structure->numSignals, 2);
        int signal = 0;
        // The counter pairs each list node with its signal's width, which also proves that the
        // list follows signal order. The check after the loop shows that it ends after two nodes.
        for (const LogVariable* values = structure->values; values != nullptr; values = values->next, ++signal) {
            EXPECT_STREQ(values->name, "values");
            EXPECT_EQ(values->nRows, 7);
            EXPECT_EQ(values->nCols, widths[signal]);
            EXPECT_EQ(values->decimation, 3);
            EXPECT_EQ(values->valueDims, nullptr);
        }
        EXPECT_EQ(signal, 2);
    }
    // Both are entered in the context's list, in order of creation.
    ASSERT_NE(context.structLogs, nullptr);
    EXPECT_EQ(context.structLogs->hasTime, 1);
    ASSERT_NE(context.structLogs->next, nullptr);
    EXPECT_EQ(context.structLogs->next->hasTime, 0);
    EXPECT_EQ(context.structLogs->next->next, nullptr);
}

TEST_F(StructLogTest, WithoutSignalInfoOnlyTime)
{
    // Null signal info is a valid request, not a failure: the structure exists but has no signal
    // fields. values is null then, so readers must test it before following next.
    const StructLogVariable* structure = create(nullptr);
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->numSignalFields, 0);
    EXPECT_EQ(structure->values, nullptr);
    EXPECT_EQ(structure->dimensions, nullptr);
}

TEST_F(StructLogTest, FieldNameListChoices)
{
    const std::int32_t widths[2] = {1, 1};
    const std::int32_t dims[2] = {1, 1};
    const char* const labels[2] = {"a", "b"};
    const char* const blockNames[2] = {"B1", "B2"};
    const char* const stateNames[2] = {"s1", "s2"};
    const std::uint8_t inReferencedModel[2] = {0, 1};
    const std::int32_t plotStyles[2] = {1, 2};
    const std::uint8_t varDims[2] = {0, 1};
    const std::int32_t one = 1;
    // There is one pointer and one byte count per dimension over both signals, the fixed-size one
    // included, so the variable signal's entry is at index 1.
    const void* currDims[2] = {&one, &one};
    const std::int32_t currDimsSize[2] = {4, 4};

    // names is the list of possible fields, while numSignalFields counts those the signals really
    // have. For "states, variable size" the list has seven names, but only values,
    // valueDimensions, dimensions and stateName are filled, so the count is 4. In these cases the
    // presence of state names picks the list: with them it has blockName and stateName, without
    // them title and plotStyle.
    struct Case {
        const char* description;
        bool labels, blockNames, stateNames, inReferencedModel, title, plotStyles, varDims;
        std::vector<std::string> names;
        std::int32_t numSignalFields;
    };
    const Case cases[] = {
        {"states, fixed size",
         true,
         true,
         true,
         true,
         false,
         false,
         false,
         {"values", "dimensions", "label", "blockName", "stateName", "inReferencedModel"},
         6},
        {"outputs, variable size",
         true,
         false,
         false,
         false,
         true,
         true,
         true,
         {"values", "valueDimensions", "dimensions", "label", "title", "plotStyle"},
         6},
        {"outputs, fixed size",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         {"values", "dimensions", "label", "title", "plotStyle"},
         2},
        {"states, variable size",
         false,
         false,
         true,
         false,
         false,
         false,
         true,
         {"values", "valueDimensions", "dimensions", "label", "blockName", "stateName", "inReferencedModel"},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        SignalInfo info = signalGroup(2, widths, nullptr, dims);
        info.labels = c.labels ? labels : nullptr;
        info.blockNames = c.blockNames ? blockNames : nullptr;
        info.stateNames = c.stateNames ? stateNames : nullptr;
        info.inReferencedModelFlags = c.inReferencedModel ? inReferencedModel : nullptr;
        info.title = c.title ? "xy" : nullptr;
        info.plotStyles = c.plotStyles ? plotStyles : nullptr;
        if (c.varDims) {
            info.isVarDims = varDims;
            info.currDims = currDims;
            info.currDimsSize = currDimsSize;
        }
        const StructLogVariable* structure = create(&info);
        ASSERT_NE(structure, nullptr);
        EXPECT_EQ(structure->numSignalFields, c.numSignalFields);
        EXPECT_EQ(fieldNames(structure, c.names.size()), c.names);
        EXPECT_EQ(structure->anyVarDims, c.varDims ? 1 : 0);
        // The structure keeps the caller's own pointer, not a copy, so the flag array must outlive
        // every use of varDimsFlags. Without variable-size signals both sides are null.
        EXPECT_EQ(structure->varDimsFlags, info.isVarDims);

        const LogVariable* first = structure->values;
        const LogVariable* second = first->next;
        if (c.varDims) {
            // The fixed-size signal gets an empty value-dimensions log, the variable-size one a full one.
            ASSERT_NE(first->valueDims, nullptr);
            EXPECT_EQ(first->valueDims->nRows, 0);
            EXPECT_EQ(first->valueDims->nCols, 0);
            ASSERT_NE(second->valueDims, nullptr);
            EXPECT_EQ(second->valueDims->nRows, 7);
            EXPECT_EQ(second->valueDims->nCols, 1);
        } else {
            EXPECT_EQ(first->valueDims, nullptr);
            EXPECT_EQ(second->valueDims, nullptr);
        }
        if (c.inReferencedModel) {
            const MatrixHeader* block = structure->inReferencedModel;
            // The byte flags are widened to one-element double matrices, so a flag of 1 reads back
            // as 1.0.
            EXPECT_EQ(doubles(block[0]), std::vector<double>{0.0});
            EXPECT_EQ(doubles(block[1]), std::vector<double>{1.0});
            EXPECT_EQ(block[1].logicalFlag, 512);
            EXPECT_EQ(block[1].frameSize, 1);
            EXPECT_STREQ(block[1].name, "inReferencedModel");
        }
    }
}

TEST_F(StructLogTest, DimensionsAndPlotStyles)
{
    const std::int32_t widths[2] = {6, 4};
    const std::int32_t numDims[2] = {2, 3};
    // The sizes of both signals lie in one flat list that numDims cuts up: the first takes {3, 2},
    // the second {2, 1, 2}. The widths are the products, 6 and 4, and plotStyles has one entry per
    // element, 6 + 4 = 10.
    const std::int32_t dims[5] = {3, 2, 2, 1, 2};
    const std::int32_t plotStyles[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    SignalInfo info = signalGroup(2, widths, numDims, dims);
    info.plotStyles = plotStyles;
    const StructLogVariable* structure = create(&info);
    ASSERT_NE(structure, nullptr);

    const MatrixHeader* dimensions = structure->dimensions;
    EXPECT_STREQ(dimensions[0].name, "dimensions");
    EXPECT_EQ(dimensions[0].nRows, 1);
    EXPECT_EQ(dimensions[0].nCols, 2);
    EXPECT_EQ(dimensions[0].nDims, 1);
    EXPECT_EQ(dimensions[0].dims[0], 2);
    EXPECT_EQ(dimensions[0].classCode, 6);
    // The sizes are stored as doubles in a matrix of one row. Its own shape has a single
    // dimension, whose size is the number of sizes: 2 here, 3 for the second signal.
    EXPECT_EQ(doubles(dimensions[0]), (std::vector<double>{3.0, 2.0}));
    EXPECT_EQ(doubles(dimensions[1]), (std::vector<double>{2.0, 1.0, 2.0}));

    const LogVariable* second = structure->values->next;
    EXPECT_EQ(structure->values->nDims, 2);
    EXPECT_EQ(second->nDims, 3);
    EXPECT_EQ(second->dims[2], 2);

    const MatrixHeader* styles = structure->plotStyles;
    EXPECT_EQ(styles[0].nDims, 2);
    // Up to two dimensions fit in the header itself, so dims points back into the same header. A
    // bytewise copy of the header would still point at the original.
    EXPECT_EQ(styles[0].dims, styles[0].dimsInline);
    EXPECT_EQ(doubles(styles[0]), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // More than two dimensions go in a list of their own.
    EXPECT_EQ(styles[1].nDims, 3);
    EXPECT_NE(styles[1].dims, styles[1].dimsInline);
    EXPECT_EQ(std::vector<int>(styles[1].dims, styles[1].dims + 3), (std::vector<int>{2, 1, 2}));
    // The second signal's styles start after the six of the first, at offset 6.
    EXPECT_EQ(doubles(styles[1]), (std::vector<double>{7, 8, 9, 10}));
}

TEST_F(StructLogTest, TextFields)
{
    const std::int32_t widths[2] = {1, 1};
    const std::int32_t dims[2] = {1, 1};
    const char* const labels[2] = {"", "a\xE9"};
    const char* const blockNames[2] = {nullptr, "b"};
    SignalInfo info = signalGroup(2, widths, nullptr, dims);
    info.labels = labels;
    info.blockNames = blockNames;
    const StructLogVariable* structure = create(&info);
    ASSERT_NE(structure, nullptr);

    const MatrixHeader* label = structure->labels;
    EXPECT_STREQ(label[0].name, "label");
    // An empty label and a null block name both end as an empty entry of 0 by 0. The entry is not
    // left out, so an array index still matches its signal.
    EXPECT_EQ(label[0].nRows, 0);
    EXPECT_EQ(label[0].nCols, 0);
    EXPECT_EQ(label[0].nDims, 1);
    EXPECT_EQ(label[0].dims[0], 0);
    EXPECT_EQ(label[1].nRows, 1);
    EXPECT_EQ(label[1].dims[0], 2);
    EXPECT_EQ(label[1].dataType, 4);
    EXPECT_EQ(label[1].classCode, 4);
    EXPECT_EQ(label[1].elementSize, 2);
    // Labels are zero-extended.
    EXPECT_EQ(chars(label[1]), (std::vector<int>{'a', 0xE9}));
    EXPECT_EQ(structure->blockNames[0].nCols, 0);
    EXPECT_EQ(chars(structure->blockNames[1]), std::vector<int>{'b'});
}

TEST_F(StructLogTest, TitleShares)
{
    const std::int32_t widths[2] = {1, 1};
    const std::int32_t dims[2] = {1, 1};
    const std::int32_t oneEach[2] = {1, 1};
    const std::int32_t pastTheEnd[2] = {2, 5};
    struct Case {
        const char* title;
        const std::int32_t* lengths;
        std::vector<int> first, second;
    };
    // The lengths hand out the title from left to right. {2, 5} on "ABC" gives the first signal
    // "AB", and the second asks for five but gets the one character left. Without lengths the
    // title is not divided, and each signal gets it whole. An empty title gives two empty entries
    // with zero rows.
    const Case cases[] = {
        {"AB", oneEach, {'A'}, {'B'}},          {"AB", nullptr, {'A', 'B'}, {'A', 'B'}},
        {"A\xE9", oneEach, {'A'}, {-23}},  // titles are sign-extended
        {"ABC", pastTheEnd, {'A', 'B'}, {'C'}}, {"", oneEach, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SignalInfo info = signalGroup(2, widths, nullptr, dims);
        info.title = c.title;
        info.titleLengths = c.lengths;
        const StructLogVariable* structure = create(&info);
        ASSERT_NE(structure, nullptr);
        const MatrixHeader* title = structure->titles;
        EXPECT_STREQ(title[0].name, "title");
        EXPECT_EQ(chars(title[0]), c.first);
        EXPECT_EQ(chars(title[1]), c.second);
        EXPECT_EQ(title[1].nRows, c.second.empty() ? 0 : 1);
        EXPECT_EQ(title[1].dims[0], static_cast<std::int32_t>(c.second.size()));
    }
}

TEST_F(StructLogTest, FailureAtTheThirdValuesLog)
{
    const std::int32_t widths[3] = {1, 1, 1};
    const std::int32_t dims[3] = {1, 1, 1};
    const SignalInfo two = signalGroup(2, widths, nullptr, dims);
    // failAt(0) lets all allocations through. The count that calls() returns below serves as the
    // number of the allocation to fail, so it must start from zero here.
    heap.failAt(0);
    ASSERT_NE(create(&two), nullptr);
    discon::freeStructLogs(context.structLogs);
    context.structLogs = nullptr;
    // The last allocation for two signals is the "dimensions" block; with three it is the third "values" log.
    const int third = heap.calls();

    const SignalInfo three = signalGroup(3, widths, nullptr, dims);
    // Allocations are numbered from 1. The two builds run alike until the second "values" log is
    // done, so the number of the last allocation with two signals falls on the third log here.
    heap.failAt(third);
    CaptureStderr();
    EXPECT_EQ(create(&three), nullptr);
    // The innermost level reports first, and each caller adds its line as the null result travels
    // up. The last line has the plain name s, the one before it the modified name rt_s.
    EXPECT_EQ(GetCapturedStderr(), "*** Error allocating memory for logging values\n"
                                   "*** Error creating signals structure in the struct log variable rt_s\n"
                                   "*** Error creating log variable s\n");
    EXPECT_EQ(errorStatus, kMemoryError);
    EXPECT_EQ(context.structLogs, nullptr);
    EXPECT_EQ(heap.liveBlocks(), 0U);
}

TEST_F(StructLogTest, EveryFailedAllocationReleasesEverything)
{
    const std::int32_t widths[2] = {1, 4};
    const std::int32_t numDims[2] = {1, 3};
    const std::int32_t dims[4] = {1, 2, 1, 2};
    const std::uint8_t varDims[2] = {0, 1};
    const std::int32_t size = 1;
    const void* currDims[4] = {&size, &size, &size, &size};
    const std::int32_t currDimsSize[4] = {4, 4, 4, 4};
    const char* const texts[2] = {"p", "q"};
    const std::uint8_t flags[2] = {1, 0};
    const std::int32_t plotStyles[5] = {1, 2, 3, 4, 5};
    // Many optional lists are set so that the build has many places to fail. The second signal has
    // variable size and three dimensions, more than a header holds by itself, so separate
    // dimension lists come into play too.
    SignalInfo info = varDimsGroup(2, widths, numDims, dims, varDims, currDims, currDimsSize);
    info.labels = texts;
    info.title = "t";
    info.plotStyles = plotStyles;
    info.blockNames = texts;
    info.stateNames = texts;
    info.inReferencedModelFlags = flags;

    for (bool withTime : {true, false}) {
        heap.failAt(0);
        ASSERT_NE(create(nullptr, withTime), nullptr);
        // A build without signal info makes just the allocations that come before the signal part,
        // so this count is the border between the two stages.
        const int beforeSignals = heap.calls();
        ASSERT_NE(create(&info, withTime), nullptr);
        // Both successful builds share one running count, so the difference is what the full build
        // needs alone.
        const int total = heap.calls() - beforeSignals;
        discon::freeStructLogs(context.structLogs);
        // The loop below expects an empty list after each failure, and TearDown frees whatever
        // this pointer still names.
        context.structLogs = nullptr;

        for (int failAt = 1; failAt <= total; ++failAt) {
            SCOPED_TRACE(std::to_string(failAt) + (withTime ? " with time" : " without time"));
            heap.failAt(failAt);
            CaptureStderr();
            // EXPECT instead of ASSERT lets the test go on to GetCapturedStderr, which has to end
            // this capture before the next round starts another.
            EXPECT_EQ(create(&info, withTime), nullptr);
            const std::string messages = GetCapturedStderr();
            const std::string last = "*** Error creating log variable s\n";
            // The sizes are unsigned, so with a shorter message the subtraction below would wrap
            // and substr would throw.
            ASSERT_GE(messages.size(), last.size());
            EXPECT_EQ(messages.substr(messages.size() - last.size()), last);
            // The signals line must appear exactly when the failed allocation lies in the signal
            // part. If 3 allocations came before it, failures 1 to 3 would print no such line and
            // failure 4 would be the first to do so.
            EXPECT_EQ(messages.find("*** Error creating signals structure in the struct log variable rt_s\n") !=
                          std::string::npos,
                      failAt > beforeSignals);
            EXPECT_EQ(errorStatus, kMemoryError);
            EXPECT_EQ(context.structLogs, nullptr);
            EXPECT_EQ(heap.liveBlocks(), 0U);
        }
    }
}

}  // namespace
