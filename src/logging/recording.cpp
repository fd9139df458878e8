/*
 * Copies samples into the current row of a log, converting, scaling or rearranging them where the
 * log asks for it. logRow handles one signal, frame row by frame row; logSignalsRow packs several
 * signals side by side into one row. Both start with beginRow, which applies decimation and makes
 * room by growing or wrapping, and both advance rowIdx last, so row addresses must be worked out
 * between these two steps. Absent elements of floating-point logs take their NaN from constants
 * that initNonFinite must have set beforehand.
 */
#include "logging/recording.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "logging/log_variable.h"
#include "logging/non_finite.h"

namespace discon {

namespace {

using Byte = unsigned char;

// A complex element is its real part followed by its imaginary part, for one-byte booleans as for every other type.
std::size_t complexStrideOf(std::int32_t dataType) { return 2 * static_cast<std::size_t>(elementSizeOf(dataType)); }

bool isFloatType(std::int32_t dataType) { return dataType == kLogDouble || dataType == kLogSingle; }

// Copies the bytes so that the address need not be aligned for T.
template <typename T>
T readAs(const Byte* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Decimation and the full-buffer step; false when this sample is not recorded.
bool beginRow(LogVariable* log, bool withValueDims)
{
    // With decimation 3 the counter runs 0, 1, 2, 3: the first sample is recorded, two are
    // skipped, and at 3 the next is recorded and the counter reset to 0.
    ++log->decimationCounter;
    if (log->decimation > 1 && log->decimationCounter % log->decimation != 0) {
        return false;
    }
    log->decimationCounter = 0;
    // A full buffer is dealt with only when another row arrives. After five samples in five
    // wrapping rows, rowIdx is 5 and wrapCount still 0; the sixth overwrites row 0 and makes
    // wrapCount 1.
    if (log->rowIdx == log->nRows) {
        if (log->growWhenFull != 0) {
            growLogVariable(log, withValueDims);
        } else {
            ++log->wrapCount;
            log->rowIdx = 0;
        }
    }
    return true;
}

// Reads the live size of dimension k in the byte width the signal stores it in. A missing list or
// another width gives 0, which puts every element of the row out of range.
std::int64_t currentSize(const ValueDimensionsLog* valueDims, std::int32_t k)
{
    if (valueDims->currDims == nullptr || valueDims->currDimsSize == nullptr || valueDims->currDims[k] == nullptr) {
        return 0;
    }
    const auto* at = static_cast<const Byte*>(valueDims->currDims[k]);
    switch (valueDims->currDimsSize[k]) {
    case 1:
        return readAs<std::uint8_t>(at);
    case 2:
        return readAs<std::uint16_t>(at);
    case 4:
        return readAs<std::int32_t>(at);
    default:
        return 0;
    }
}

// Builds strides for the declared shape and for the current one, first dimension fastest. Declared
// {3, 4} and current {2, 3} give maxStrides {1, 3} and curStrides {1, 2}. Sizes may change between
// samples, so logRow calls this before each recorded row.
void prepareStrides(LogVariable* log)
{
    log->maxStrides[0] = 1;
    log->curStrides[0] = 1;
    for (std::int32_t k = 1; k < log->nDims; ++k) {
        log->maxStrides[k] = static_cast<std::int32_t>(static_cast<std::int64_t>(log->dims[k - 1]) *
                                                       log->maxStrides[k - 1]);
        log->curStrides[k] = static_cast<std::int32_t>(currentSize(log->valueDims, k - 1) *
                                                       std::int64_t{log->curStrides[k - 1]});
    }
}

// Maps element c of the declared shape to its index in the packed source; false when it lies outside the current
// size.
bool packedIndex(LogVariable* log, std::int32_t c, std::int64_t& sourceIndex)
{
    std::int64_t remainder = c;
    // For declared {3, 4} and current {2, 3}, element 7 splits into indices 1 and 2 and is found
    // at 1 * 1 + 2 * 2 = 5. Element 5 splits into 2 and 1, and 2 is not below the current size 2,
    // so it is outside.
    for (std::int32_t k = log->nDims - 1; k >= 0; --k) {
        const std::int64_t stride = log->maxStrides[k];
        if (stride <= 0) {
            return false;
        }
        const std::int64_t index = remainder / stride;
        if (index >= currentSize(log->valueDims, k)) {
            return false;
        }
        remainder -= index * stride;
        log->dimIndex[k] = static_cast<std::int32_t>(index);
    }
    sourceIndex = 0;
    for (std::int32_t k = 0; k < log->nDims; ++k) {
        sourceIndex += std::int64_t{log->dimIndex[k]} * log->curStrides[k];
    }
    return true;
}

double storedValue(std::int32_t sourceType, const Byte* at)
{
    switch (sourceType) {
    case kLogDouble:
        return readAs<double>(at);
    case kLogSingle:
        return readAs<float>(at);
    case kLogInt8:
        return readAs<std::int8_t>(at);
    case kLogUInt8:
        return readAs<std::uint8_t>(at);
    case kLogInt16:
        return readAs<std::int16_t>(at);
    case kLogUInt16:
        return readAs<std::uint16_t>(at);
    case kLogInt32:
        return readAs<std::int32_t>(at);
    case kLogUInt32:
        return readAs<std::uint32_t>(at);
    case kLogBoolean:
        return readAs<std::uint8_t>(at);
    default:
        return 0.0;
    }
}

// The low-order 32 bits of the value truncated toward zero. fmod is exact, so this holds for any magnitude; NaN and
// the infinities have no integer part and give 0.
std::uint32_t truncatedLowBits(double value)
{
    if (!std::isfinite(value)) {
        return 0;
    }
    // 5000000000 leaves 705032704. Going through a signed 64-bit integer keeps negative values
    // defined: -1 becomes 4294967295, which narrows to -1 again for a signed type.
    const double low = std::fmod(std::trunc(value), 4294967296.0);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(low));
}

// Writes the value as storedType into one element of elementSize bytes. The converted bytes are formed apart and
// cut to the element, so a stored type wider than the log's element cannot write past it.
void writeConverted(double value, std::int32_t storedType, Byte* element, std::int32_t elementSize)
{
    // Bytes that the stored type does not fill stay zero in the element, and elementSize must not
    // exceed these 8. As an example, 300 stored as an unsigned byte becomes 44.
    Byte bytes[8] = {};
    const auto put = [&bytes](auto converted) { std::memcpy(bytes, &converted, sizeof(converted)); };
    switch (storedType) {
    case kLogDouble:
        put(value);
        break;
    case kLogSingle:
        put(static_cast<float>(value));
        break;
    case kLogInt8:
        put(static_cast<std::int8_t>(truncatedLowBits(value)));
        break;
    case kLogUInt8:
        put(static_cast<std::uint8_t>(truncatedLowBits(value)));
        break;
    case kLogInt16:
        put(static_cast<std::int16_t>(truncatedLowBits(value)));
        break;
    case kLogUInt16:
        put(static_cast<std::uint16_t>(truncatedLowBits(value)));
        break;
    case kLogInt32:
        put(static_cast<std::int32_t>(truncatedLowBits(value)));
        break;
    case kLogUInt32:
        put(truncatedLowBits(value));
        break;
    case kLogBoolean:
        // NaN is stored as 1, since it does not compare equal to zero.
        put(static_cast<std::uint8_t>(value == 0.0 ? 0 : 1));
        break;
    default:
        break;
    }
    std::memcpy(element, bytes, static_cast<std::size_t>(elementSize));
}

// Joins 32-bit slots, least significant first, into one integer and returns integer * slope *
// 2^exponent + bias: 6 with slope 1.5, exponent -1 and bias 10 gives 14.5.
double multiwordBytesToDouble(const Byte* chunks, std::int32_t n, std::int32_t chunkBits, bool isSigned, double slope,
                              std::int32_t exponent, double bias)
{
    const auto chunk = [chunks, isSigned](std::int32_t i) -> double {
        const Byte* at = chunks + static_cast<std::size_t>(i) * sizeof(std::uint32_t);
        return isSigned ? static_cast<double>(readAs<std::int32_t>(at))
                        : static_cast<double>(readAs<std::uint32_t>(at));
    };
    // Without chunks the stored integer is zero.
    double acc = n >= 1 ? chunk(n - 1) : 0.0;
    for (std::int32_t i = n - 2; i >= 0; --i) {
        // A signed low word with its top bit set reads 2^32 too small; adding 1 to the higher part
        // before a shift by 32 bits makes up for it. Low word -2 under high word 0 gives (0 + 1) *
        // 2^32 - 2 = 4294967294.
        const double word = chunk(i);
        acc = std::ldexp(acc + (word < 0.0 ? 1.0 : 0.0), chunkBits) + word;
    }
    return std::ldexp(acc * slope, exponent) + bias;
}

void writeOutOfRange(const LogVariable* log, Byte* re, Byte* im)
{
    const auto size = static_cast<std::size_t>(log->elementSize);
    // Floating-point logs mark an absent element with NaN, other logs with 0; the imaginary part
    // is 0 either way.
    if (log->dataType == kLogDouble) {
        std::memcpy(re, &doubleNaN, sizeof(double));
    } else if (log->dataType == kLogSingle) {
        std::memcpy(re, &floatNaN, sizeof(float));
    } else {
        std::memset(re, 0, size);
    }
    if (im != nullptr) {
        std::memset(im, 0, size);
    }
}

void writeScaled(const LogVariable* log, const Byte* source, bool inRange, std::int64_t position, Byte* re, Byte* im)
{
    const DataTypeInfo& info = log->typeInfo;
    const bool complex = im != nullptr;
    // An out-of-range element keeps the bias as its imaginary part, and as its real part too
    // unless the log is floating-point.
    double imaginary = info.bias;
    double real = imaginary;
    if (!inRange) {
        real = isFloatType(log->dataType) ? doubleNaN : info.bias;
    } else if (info.numChunks < 2 && info.sourceType >= kLogDouble && info.sourceType <= kLogBoolean) {
        const std::size_t stride = complex ? complexStrideOf(info.sourceType)
                                           : static_cast<std::size_t>(elementSizeOf(info.sourceType));
        const Byte* at = source + static_cast<std::size_t>(position) * stride;
        real = std::ldexp(info.slope * storedValue(info.sourceType, at), info.exponent) + info.bias;
        if (complex) {
            imaginary = std::ldexp(info.slope * storedValue(info.sourceType, at + stride / 2), info.exponent) +
                        info.bias;
        }
    } else {
        // Two 32-bit chunks take 8 bytes per part, so complex element 3 starts at byte 48 and its
        // imaginary part at byte 56.
        const std::int64_t bytesPerElement = (std::int64_t{info.numChunks} * info.chunkBits) / 8;
        const Byte* at = source + position * bytesPerElement * (complex ? 2 : 1);
        real = multiwordBytesToDouble(at, info.numChunks, info.chunkBits, info.isSigned != 0, info.slope, info.exponent,
                                      info.bias);
        if (complex) {
            imaginary = multiwordBytesToDouble(at + bytesPerElement, info.numChunks, info.chunkBits, info.isSigned != 0,
                                               info.slope, info.exponent, info.bias);
        }
    }
    writeConverted(real, info.storedType, re, log->elementSize);
    if (complex) {
        writeConverted(imaginary, info.storedType, im, log->elementSize);
    }
}

void writeRow(LogVariable* log, const Byte* source, std::int32_t frameRow, bool withValueDims)
{
    const auto size = static_cast<std::size_t>(log->elementSize);
    const bool complex = log->complexFlag != 0;
    const std::size_t rowStart = static_cast<std::size_t>(log->rowIdx) * static_cast<std::size_t>(log->nCols) * size;
    Byte* reRow = static_cast<Byte*>(log->re) + rowStart;
    Byte* imRow = complex ? static_cast<Byte*>(log->im) + rowStart : nullptr;

    // The common case: one contiguous row of plain elements.
    if (!withValueDims && log->typeInfo.isScaled == 0 && !complex && log->frameSize == 1) {
        std::memcpy(reRow, source, static_cast<std::size_t>(log->nCols) * size);
        return;
    }

    const std::size_t stride = complex ? complexStrideOf(log->dataType) : size;
    for (std::int32_t c = 0; c < log->nCols; ++c) {
        std::int64_t sourceIndex = c;
        const bool inRange = !withValueDims || packedIndex(log, c, sourceIndex);
        // A frame holds its columns one after another: with 4 rows per frame, row 1 of column 2 is
        // element 2 * 4 + 1 = 9.
        const std::int64_t position = sourceIndex * log->frameSize + frameRow;
        Byte* re = reRow + static_cast<std::size_t>(c) * size;
        Byte* im = complex ? imRow + static_cast<std::size_t>(c) * size : nullptr;
        if (log->typeInfo.isScaled != 0) {
            writeScaled(log, source, inRange, position, re, im);
        } else if (!inRange) {
            writeOutOfRange(log, re, im);
        } else {
            const Byte* at = source + static_cast<std::size_t>(position) * stride;
            std::memcpy(re, at, size);
            if (complex) {
                std::memcpy(im, at + size, size);
            }
        }
    }
}

// Must run before logRow advances rowIdx, so that sizes and samples share a row number. With 5
// rows, dimension 1 of row 2 goes to entry 2 + 1 * 5 = 7.
void recordValueDims(LogVariable* log)
{
    ValueDimensionsLog* valueDims = log->valueDims;
    if (log->rowIdx >= valueDims->nRows) {
        return;
    }
    for (std::int32_t k = 0; k < valueDims->nCols; ++k) {
        valueDims->re[log->rowIdx + static_cast<std::int64_t>(k) * valueDims->nRows] = static_cast<double>(
            currentSize(valueDims, k));
    }
}

}  // namespace

void logRow(LogVariable* log, const void* data, bool withValueDims)
{
    // Only a variable-size signal's log has the work lists that following the current sizes needs.
    const bool valueDims = withValueDims && log->valueDims != nullptr && log->dimIndex != nullptr;
    const auto* source = static_cast<const Byte*>(data);
    for (std::int32_t r = 0; r < log->frameSize; ++r) {
        // Decimation counts rows, not calls: with decimation 2, the first 4-row frame records its
        // rows 0 and 2.
        if (!beginRow(log, valueDims)) {
            continue;
        }
        if (valueDims) {
            prepareStrides(log);
        }
        writeRow(log, source, r, valueDims);
        if (valueDims) {
            recordValueDims(log);
        }
        ++log->rowIdx;
    }
}

// Takes elements as they are, without scaling, frames or current sizes. The signals fill the row
// from the left, so it is written whole only when the widths add up to at least nCols.
void logSignalsRow(LogVariable* log, const void* const* data, const std::int32_t* widths, std::int32_t count)
{
    if (!beginRow(log, false)) {
        return;
    }
    const auto size = static_cast<std::size_t>(log->elementSize);
    const bool complex = log->complexFlag != 0;
    const std::size_t rowStart = static_cast<std::size_t>(log->rowIdx) * static_cast<std::size_t>(log->nCols) * size;
    Byte* reRow = static_cast<Byte*>(log->re) + rowStart;
    Byte* imRow = complex ? static_cast<Byte*>(log->im) + rowStart : nullptr;
    // Signals wider than the row are cut at its end rather than written past the buffer.
    std::int64_t column = 0;
    for (std::int32_t i = 0; i < count && widths != nullptr; ++i) {
        // With nCols 5 and widths 3 and 4, the second signal is cut to 2 columns and later ones
        // get 0; a negative width counts as 0.
        const std::int64_t width = std::min<std::int64_t>(std::max(widths[i], 0), log->nCols - column);
        const auto* source = static_cast<const Byte*>(data[i]);
        if (complex) {
            for (std::int64_t j = 0; j < width; ++j) {
                const Byte* at = source + static_cast<std::size_t>(j) * 2 * size;
                const std::size_t offset = static_cast<std::size_t>(column + j) * size;
                std::memcpy(reRow + offset, at, size);
                std::memcpy(imRow + offset, at + size, size);
            }
        } else if (width > 0) {
            std::memcpy(reRow + static_cast<std::size_t>(column) * size, source,
                        static_cast<std::size_t>(width) * size);
        }
        column += width;
    }
    ++log->rowIdx;
}

double multiwordToDouble(const std::uint32_t* chunks, std::int32_t n, std::int32_t chunkBits, bool isSigned,
                         double slope, std::int32_t exponent, double bias)
{
    return multiwordBytesToDouble(reinterpret_cast<const Byte*>(chunks), n, chunkBits, isSigned, slope, exponent, bias);
}

}  // namespace discon
