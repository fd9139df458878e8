/*
 * Sizes, allocates, grows and releases the buffers that hold logged samples. createLogVariable
 * turns the run's times, decimation and row limit into a row count through rowCountOf, allocates
 * in steps that one failure path can undo, and hangs a finished log on the context's list when the
 * context is to own it. growLogVariable later adds rows to a log, and freeLogVariables takes a
 * whole list apart. Heap work goes through logHeap, and an infinite stop time is recognised only
 * after initNonFinite has set doubleInf.
 */
#include "logging/log_variable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "logging/log_heap.h"
#include "logging/non_finite.h"

namespace discon {

namespace {

constexpr std::int32_t kGrowRows = 1024;
constexpr std::int32_t kDefaultRows = 1024;
constexpr double kMaxRows = 2147483647.0;
// Creation refuses a buffer whose size is not strictly below this, the largest unsigned 32-bit
// value, even where size_t is wider. Growth does not test it and is bounded by resizeBuffer and
// the row count instead.
constexpr double kByteLimit = 4294967295.0;
constexpr int kMaxNameLength = kLogNameSize - 1;
constexpr const char* kAllocationError = "Memory allocation error";

const char* orEmpty(const char* text) { return text == nullptr ? "" : text; }

// Appends source to the zero-terminated destination as far as kMaxNameLength characters allow.
void appendName(char* destination, const char* source)
{
    // The terminator has to lie within the first 64 bytes already, because a longer used length
    // would make room wrap round to a huge value. With 60 characters present, three more fit and
    // the rest is dropped.
    const std::size_t used = std::strlen(destination);
    const std::size_t room = static_cast<std::size_t>(kMaxNameLength) - used;
    const std::size_t length = std::min(std::strlen(source), room);
    std::memcpy(destination + used, source, length);
    destination[used + length] = '\0';
}

// A zero-size request must not be mistaken for a failed allocation, so every block is at least one byte.
void* allocateBytes(std::size_t bytes) { return logHeap.allocate(std::max<std::size_t>(bytes, 1)); }

std::int32_t* allocateIntList(std::int32_t count)
{
    const std::size_t entries = count > 0 ? static_cast<std::size_t>(count) : 1;
    return static_cast<std::int32_t*>(logHeap.allocateZeroed(entries, sizeof(std::int32_t)));
}

void printBufferDetails(const char* name, std::int32_t rows, std::int32_t cols, std::int32_t elementSize, double bytes)
{
    std::fprintf(stderr,
                 "*** Details:\n       varName         = %s\n       nRows           = %d\n"
                 "       nCols           = %d\n       elementSize     = %lu\n       Bytes Requested = %.16g\n\n",
                 name, rows, cols, static_cast<unsigned long>(elementSize), bytes);
}

// Resizes a buffer to rows x cols x elementSize bytes; false when the size cannot be held or the heap refuses.
bool resizeBuffer(void*& block, double rows, double cols, double elementSize)
{
    const double bytes = rows * cols * elementSize;
    // Written as a negated comparison so that NaN is refused too; halving the limit keeps the
    // conversion to size_t below in range.
    if (!(bytes <= static_cast<double>(std::numeric_limits<std::size_t>::max()) / 2.0)) {
        return false;
    }
    // The one-byte minimum avoids a resize to zero, which could release the block and return null.
    // On refusal the caller's pointer is left as it was, since the old block is still valid.
    void* moved = logHeap.resize(block, std::max<std::size_t>(static_cast<std::size_t>(bytes), 1));
    if (moved == nullptr) {
        return false;
    }
    block = moved;
    return true;
}

// Also takes apart half-built logs from a failed creation. Their missing parts are null from the
// zeroed allocation, so a replaced release entry must accept null as std::free does.
void releaseLog(LogVariable* log)
{
    logHeap.release(log->re);
    logHeap.release(log->im);
    if (log->dims != log->dimsInline) {
        logHeap.release(log->dims);
    }
    if (log->valueDims != nullptr) {
        logHeap.release(log->valueDims->re);
        logHeap.release(log->valueDims);
    }
    logHeap.release(log->dimIndex);
    logHeap.release(log->maxStrides);
    logHeap.release(log->curStrides);
    logHeap.release(log);
}

struct RowCount {
    double rows;
    bool growWhenFull;
};

// Chooses how many rows to allocate and what happens once they are full. A finite run gets an
// estimate from its length, a run of zero length gets one frame, and an open-ended one gets the
// row limit or a default. An estimate that the limit does not cut may still grow; a limit that
// cuts it, or a fixed size, makes the buffer wrap.
RowCount rowCountOf(double startTime, double stopTime, double stepSize, const char* name, std::int32_t maxRows,
                    std::int32_t decimation, double sampleTime, std::int32_t frameSize)
{
    RowCount count{0.0, true};
    const auto limitRows = [&count, maxRows] {
        if (maxRows > 0 && static_cast<double>(maxRows) < count.rows) {
            count.rows = maxRows;
            count.growWhenFull = false;
        }
    };
    if (stopTime > startTime && stopTime != doubleInf) {
        double period = sampleTime;
        // A sample time of -2 takes the stop time itself as the period, so a run from 0 to 10
        // counts two samples; -1 and 0 fall back to the step size.
        if (sampleTime == -2.0) {
            period = stopTime;
        } else if (sampleTime == -1.0 || sampleTime == 0.0) {
            period = stepSize;
        }
        if (period == 0.0) {
            // A zero period cannot be divided by. One more than the limit makes limitRows cut a
            // positive limit, so 5 becomes 6 and then 5 wrapping rows; limits of 0 and -1 give one
            // row or none, in a buffer that can grow.
            count.rows = static_cast<double>(maxRows) + 1.0;
        } else {
            const double span = stopTime - startTime;
            // From 0 to 10 with period 4, n starts as 3; the third sample falls at 8, short of the
            // end, so one more is added. With decimation 3 and no frames, 4 / 3 is rounded up to 2
            // rows. The cap at kMaxRows keeps the later conversion to a 32-bit count in range.
            double n = std::floor(span / period) + 1.0;
            if ((n - 1.0) * period < span) {
                n += 1.0;
            }
            n *= static_cast<double>(frameSize);
            n /= static_cast<double>(decimation);
            count.rows = n == std::floor(n) ? n : std::floor(n) + 1.0;
            if (count.rows > kMaxRows) {
                count.rows = kMaxRows;
            }
        }
        limitRows();
    } else if (stopTime == startTime) {
        count.rows = frameSize;
        limitRows();
    } else if (maxRows > 0) {
        count.rows = maxRows;
        count.growWhenFull = false;
    } else if (stepSize != 0.0) {
        std::printf("*** Using a default buffer of size %d for logging variable %s\n", kDefaultRows, name);
        count.rows = kDefaultRows;
        count.growWhenFull = false;
    } else {
        count.rows = static_cast<double>(maxRows) + 1.0;
    }
    // A negative or non-numeric period gives no meaningful count; an empty growing buffer keeps the log sound.
    if (!(count.rows >= 0.0)) {
        count.rows = 0.0;
    }
    return count;
}

}  // namespace

std::int32_t elementSizeOf(std::int32_t dataType)
{
    switch (dataType) {
    case kLogDouble:
        return 8;
    case kLogSingle:
        return 4;
    case kLogInt8:
    case kLogUInt8:
        return 1;
    case kLogInt16:
    case kLogUInt16:
        return 2;
    case kLogInt32:
    case kLogUInt32:
        return 4;
    case kLogBoolean:
        return 1;
    default:
        return 0;
    }
}

// A boolean counts as one byte here, while complexStrideOf in recording.cpp steps two bytes for a
// complex boolean, so the two are not interchangeable.
std::int32_t complexElementSizeOf(std::int32_t dataType)
{
    return dataType == kLogBoolean ? 1 : 2 * elementSizeOf(dataType);
}

std::int32_t classCodeOf(std::int32_t dataType)
{
    switch (dataType) {
    case kLogDouble:
        return 6;
    case kLogSingle:
        return 7;
    case kLogInt8:
        return 8;
    case kLogUInt8:
        return 9;
    case kLogInt16:
        return 10;
    case kLogUInt16:
        return 11;
    case kLogInt32:
        return 12;
    case kLogUInt32:
        return 13;
    case kLogBoolean:
        return 9;
    default:
        return 0;
    }
}

void applyNameModifier(const LogSetup* setup, const char* baseName, char* destination)
{
    // Clearing the whole field gives appendName the terminator it needs and leaves no stale bytes
    // behind a shorter name.
    std::memset(destination, 0, kLogNameSize);
    const char* modifier = setup == nullptr ? nullptr : setup->nameModifier;
    const char* base = orEmpty(baseName);
    // For the base "tout", a modifier "_a" gives "tout_a" and "a_" gives "a_tout". Whichever part
    // is appended last loses characters first when the pair exceeds 63.
    if (modifier == nullptr || std::strcmp(modifier, "none") == 0) {
        appendName(destination, base);
    } else if (modifier[0] == '_') {
        appendName(destination, base);
        appendName(destination, modifier);
    } else {
        appendName(destination, modifier);
        appendName(destination, base);
    }
}

// Works in a fixed order: row count and byte size, the log itself, its sample buffers, then name,
// shape and flags, and last the dimension lists. The log is linked into the context only when
// complete, so a failure never leaves the list pointing at a released block. With ownedByContext
// false, or without a context, the caller has to release the result.
LogVariable* createLogVariable(LogSetup* setup, double startTime, double stopTime, double stepSize,
                               const char** errorStatus, const char* name, std::int32_t dataType,
                               const DataTypeInfo* typeInfo, std::int32_t complex, std::int32_t frameData,
                               std::int32_t nCols, std::int32_t nDims, const std::int32_t* dims,
                               std::int32_t valueDimsMode, const void* const* currDims,
                               const std::int32_t* currDimsSize, std::int32_t maxRows, std::int32_t decimation,
                               double sampleTime, bool ownedByContext)
{
    const char* shownName = orEmpty(name);
    // Configurations outside the supported range are read the sound way: decimation below 1 records every sample, a
    // row limit below -1 counts as -1, a frame signal with fewer than two dimensions is a one-column frame (of one
    // row when it has none), and a negative column count is 0.
    decimation = std::max(decimation, 1);
    maxRows = std::max(maxRows, -1);
    const bool framed = frameData != 0;
    const std::int32_t elementSize = elementSizeOf(dataType);
    // For a frame signal the first dimension is the number of rows per call and the second the
    // number of columns: dims {4, 3} gives 4 rows per call, each of 3 columns.
    const std::int32_t frameSize = framed ? (nDims >= 1 && dims != nullptr ? dims[0] : 1) : 1;

    const RowCount count = rowCountOf(startTime, stopTime, stepSize, shownName, maxRows, decimation, sampleTime,
                                      frameSize);
    const auto rows = static_cast<std::int32_t>(count.rows);
    const std::int32_t cols = std::max(framed ? (nDims >= 2 && dims != nullptr ? dims[1] : 1) : nCols, 0);
    const double bytes = count.rows * static_cast<double>(elementSize) * static_cast<double>(cols);

    LogVariable* log = nullptr;
    const auto fail = [&]() -> LogVariable* {
        if (errorStatus != nullptr) {
            *errorStatus = kAllocationError;
        }
        if (log != nullptr) {
            releaseLog(log);
        }
        return nullptr;
    };

    if (!(bytes < kByteLimit)) {
        std::fprintf(stderr,
                     "\n*** Memory required to log variable '%s' is too\n    big. Use the 'Limit rows to last:' "
                     "and (or)\n    'Decimation:' options to reduce the required\n    memory size.\n",
                     shownName);
        std::fprintf(stderr,
                     "*** Details:\n       varName         = %s\n       nRows           = %d\n"
                     "       nCols           = %d\n       elementSize     = %lu\n       Bytes Required  = %.16g\n\n",
                     shownName, rows, cols, static_cast<unsigned long>(elementSize), bytes);
        return fail();
    }
    const auto byteCount = static_cast<std::size_t>(bytes);

    log = static_cast<LogVariable*>(logHeap.allocateZeroed(1, sizeof(LogVariable)));
    if (log == nullptr) {
        std::fprintf(stderr, "*** Error allocating memory for logging %s\n", shownName);
        return fail();
    }
    // From here dims points into the log's own block, so a log must not be copied or moved as
    // plain bytes.
    log->dims = log->dimsInline;

    log->re = allocateBytes(byteCount);
    if (log->re == nullptr) {
        std::fprintf(stderr, "*** Error allocating memory for the circular buffer\n");
        printBufferDetails(shownName, rows, cols, elementSize, bytes);
        return fail();
    }
    if (complex != 0) {
        log->im = allocateBytes(byteCount);
        if (log->im == nullptr) {
            std::fprintf(stderr,
                         "*** Error allocating memory for the circular buffer for logging the imaginary part of %s\n",
                         shownName);
            printBufferDetails(shownName, rows, cols, elementSize, bytes);
            return fail();
        }
    }

    if (ownedByContext) {
        applyNameModifier(setup, shownName, log->name);
    } else {
        appendName(log->name, shownName);
    }
    log->nCols = cols;
    log->nRows = rows;
    if (framed) {
        log->nDims = 1;
        log->dimsInline[0] = cols;
    } else {
        log->nDims = nDims;
        if (nDims > 2) {
            log->dims = allocateIntList(nDims);
            if (log->dims == nullptr) {
                log->dims = log->dimsInline;
                return fail();
            }
        }
        if (nDims > 0 && dims != nullptr) {
            std::memcpy(log->dims, dims, static_cast<std::size_t>(nDims) * sizeof(std::int32_t));
        }
    }

    log->elementSize = elementSize;
    log->dataType = dataType;
    log->typeInfo = typeInfo != nullptr ? *typeInfo : DataTypeInfo{0, dataType, dataType, 0, 0, 0, 1.0, 0, 0.0};
    log->classCode = classCodeOf(dataType);
    log->logicalFlag = dataType == kLogBoolean ? 512 : 0;
    log->complexFlag = complex != 0 ? 2048 : 0;
    log->frameData = frameData;
    log->frameSize = frameSize;

    if (valueDimsMode == 1 || valueDimsMode == 2) {
        ValueDimensionsLog* valueDims = static_cast<ValueDimensionsLog*>(
            logHeap.allocateZeroed(1, sizeof(ValueDimensionsLog)));
        if (valueDims == nullptr) {
            return fail();
        }
        log->valueDims = valueDims;
        appendName(valueDims->name, "valueDimensions");
        if (valueDimsMode == 2) {
            // A frame signal's first current size belongs to the frame length, which is not a
            // logged dimension, so both lists start at the second entry and one column is kept.
            const std::ptrdiff_t skip = framed ? 1 : 0;
            valueDims->currDims = currDims != nullptr ? currDims + skip : nullptr;
            valueDims->currDimsSize = currDimsSize != nullptr ? currDimsSize + skip : nullptr;
            valueDims->nCols = framed ? 1 : std::max(nDims, 0);
            const double sizeBytes = count.rows * 8.0 * static_cast<double>(valueDims->nCols);
            // A size past the byte limit cannot be requested and counts as refused.
            valueDims->re = sizeBytes < kByteLimit
                                ? static_cast<double*>(allocateBytes(static_cast<std::size_t>(sizeBytes)))
                                : nullptr;
            if (valueDims->re == nullptr) {
                std::fprintf(stderr, "*** Error allocating memory for the circular buffer\n");
                printBufferDetails("valueDimensions", rows, valueDims->nCols, 8, sizeBytes);
                return fail();
            }
            valueDims->nRows = rows;
            // Only mode 2 gets these lists, and logRow takes a non-null dimIndex as the sign that
            // current sizes can be followed.
            log->dimIndex = allocateIntList(log->nDims);
            log->maxStrides = allocateIntList(log->nDims);
            log->curStrides = allocateIntList(log->nDims);
            if (log->dimIndex == nullptr || log->maxStrides == nullptr || log->curStrides == nullptr) {
                return fail();
            }
        }
    }

    log->rowIdx = 0;
    log->wrapCount = 0;
    log->growWhenFull = count.growWhenFull ? 1 : 0;
    log->decimation = decimation;
    // beginRow counts up before it tests, so starting at -1 makes the very first sample land on 0
    // and be recorded.
    log->decimationCounter = -1;

    if (ownedByContext && setup != nullptr && setup->context != nullptr) {
        LogVariable** tail = &setup->context->variables;
        while (*tail != nullptr) {
            tail = &(*tail)->next;
        }
        *tail = log;
    }
    return log;
}

// Resizes the real buffer, then the imaginary one, and only then raises nRows, so the count never
// promises rows that one of them lacks. Rows lie one after another, so old samples keep their
// places within the block. Pointers into the buffers taken earlier may be invalid afterwards.
void growLogVariable(LogVariable* log, bool withValueDims)
{
    // A row count beyond the 32-bit range cannot be held, so it fails like a refused resize.
    const std::int64_t newRows = std::int64_t{log->nRows} + kGrowRows;
    const bool countFits = newRows <= std::numeric_limits<std::int32_t>::max();
    const double cols = log->nCols;
    const double elementSize = log->elementSize;
    const double currentBytes = static_cast<double>(log->nRows) * cols * elementSize;
    const double requestedBytes = static_cast<double>(newRows) * cols * elementSize;
    const auto sizeOfElement = static_cast<unsigned long>(log->elementSize);

    if (!countFits || !resizeBuffer(log->re, static_cast<double>(newRows), cols, elementSize)) {
        std::fprintf(stderr, "*** Memory allocation error.\n");
        std::fprintf(stderr,
                     "    varName          = %s%s\n    nRows            = %d\n    nCols            = %d\n"
                     "    elementSize      = %lu\n    Current Size     = %.16g\n    Failed resize    = %.16g\n\n",
                     log->name, log->complexFlag != 0 ? " (real part)" : "", log->nRows, log->nCols, sizeOfElement,
                     currentBytes, requestedBytes);
        logHeap.exitProcess(1);
        return;
    }
    if (log->complexFlag != 0 && !resizeBuffer(log->im, static_cast<double>(newRows), cols, elementSize)) {
        std::fprintf(stderr, "*** Memory allocation error.\n");
        std::fprintf(stderr,
                     "    varName          = %s (complex part)\n    nRows            = %d\n    nCols            = %d\n"
                     "    elementSize      = %lu\n    Current Size     = %.16g\n    Failed resize    = %.16g\n\n",
                     log->name, log->nRows, log->nCols, sizeOfElement, currentBytes, requestedBytes);
        logHeap.exitProcess(1);
        return;
    }
    log->nRows = static_cast<std::int32_t>(newRows);

    ValueDimensionsLog* valueDims = log->valueDims;
    if (!withValueDims || valueDims == nullptr || valueDims->re == nullptr) {
        return;
    }
    const std::int64_t oldDimRows = valueDims->nRows;
    const std::int64_t newDimRows = oldDimRows + kGrowRows;
    const double dimCols = valueDims->nCols;
    void* block = valueDims->re;
    if (newDimRows > std::numeric_limits<std::int32_t>::max() ||
        !resizeBuffer(block, static_cast<double>(newDimRows), dimCols, 8.0)) {
        std::fprintf(stderr, "*** Memory allocation error.\n");
        std::fprintf(stderr,
                     "    varName          = %s\n    nRows            = %d\n    nCols            = %d\n"
                     "    elementSize      = %lu\n    Current Size     = %.16g\n    Failed resize    = %.16g\n\n",
                     "valueDimensions", valueDims->nRows, valueDims->nCols, 8UL,
                     static_cast<double>(oldDimRows) * dimCols * 8.0, static_cast<double>(newDimRows) * dimCols * 8.0);
        logHeap.exitProcess(1);
        return;
    }
    valueDims->re = static_cast<double*>(block);
    // The buffer is column after column, so every column but the first moves to its new start.
    for (std::int32_t k = valueDims->nCols - 1; k >= 1; --k) {
        // Working from the last column down keeps data that has not moved yet from being
        // overwritten. Growing from 1024 to 2048 rows with three columns, column 1 moves to index
        // 2048, where column 2 stood until its own move to 4096. The old and new ranges of one
        // column can overlap too, hence memmove.
        std::memmove(valueDims->re + k * newDimRows, valueDims->re + k * oldDimRows,
                     static_cast<std::size_t>(oldDimRows) * sizeof(double));
    }
    valueDims->nRows = static_cast<std::int32_t>(newDimRows);
}

void freeLogVariables(LogVariable* first)
{
    while (first != nullptr) {
        // The link has to be read first, as releaseLog frees the block that holds it.
        LogVariable* next = first->next;
        releaseLog(first);
        first = next;
    }
}

}  // namespace discon
