/*
 * Builds, registers and releases a structure-shaped log: a time part plus a group of signals with
 * one value log per signal and parallel blocks of constant descriptions such as dimensions, labels
 * and titles. createStructLog makes the time part first, then has createSignalsStructure fill the
 * rest from a SignalInfo, and enters the result in the context's list only once the whole of it
 * exists. Each constant field is a single allocation with one header per signal, followed by the
 * data those headers point into. A failure at a later step undoes the earlier ones through the
 * same release functions that freeStructLogs uses.
 */
#include "logging/struct_log.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "logging/log_heap.h"
#include "logging/log_variable.h"

namespace discon {

namespace {

// Static storage keeps this text valid after the failing call returns, since errorStatus receives
// only the pointer. It is used when no more specific error text has been stored.
const char kMemoryError[] = "Memory allocation error";

// The names of the signals structure's fields, chosen by whether the group describes states (block or state names
// given) and whether any signal varies in size.
const LogFieldName kOutputFieldsFixed[] = {"values", "dimensions", "label", "title", "plotStyle"};
// The fixed list with "valueDimensions" inserted after "values"; createSignalsStructure counts one
// more field when anyVarDims is set, so table and count have to change together.
const LogFieldName kOutputFieldsVarDims[] = {"values", "valueDimensions", "dimensions", "label", "title", "plotStyle"};
const LogFieldName kStateFieldsFixed[] = {"values",    "dimensions", "label",
                                          "blockName", "stateName",  "inReferencedModel"};
const LogFieldName kStateFieldsVarDims[] = {"values",    "valueDimensions", "dimensions",       "label",
                                            "blockName", "stateName",       "inReferencedModel"};

// The data of a block follow its headers; 64-bit values there must stay aligned.
static_assert(sizeof(MatrixHeader) % alignof(double) == 0);

constexpr std::int32_t kClassDouble = 6;
constexpr std::int32_t kClassText = 4;
// Bytes per stored character; it has to match the std::int16_t units written by createTextBlock
// and createTitleBlock.
constexpr std::int32_t kTextElementSize = 2;
constexpr std::int32_t kDoubleElementSize = 8;
constexpr std::int32_t kLogicalFlag = 512;

// Without a numDims array each signal counts as one-dimensional, so walks over the concatenated
// dims list advance by one entry per signal.
std::int32_t signalDims(const SignalInfo* info, std::int32_t i)
{
    return info->numDims != nullptr ? info->numDims[i] : 1;
}

// A null text counts as empty, which lets callers leave out single names in a list.
std::int32_t textLength(const char* text) { return text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0; }

// One allocation holding count headers followed by dataBytes of data that the headers refer to.
MatrixHeader* createBlock(std::int32_t count, std::size_t dataBytes)
{
    // A request for zero bytes is raised to one: a group without signals would otherwise risk a
    // null result, which the callers take as a failed allocation.
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(MatrixHeader) + dataBytes;
    return static_cast<MatrixHeader*>(logHeap.allocateZeroed(1, bytes > 0 ? bytes : 1));
}

// The data follow the headers, so they start with a header's alignment, enough for any element type.
void* blockData(MatrixHeader* block, std::int32_t count) { return block + count; }

// Leaves nDims, dims, logicalFlag and frameSize as they are, so the caller has to set the
// dimensions afterwards. The data pointer is stored without taking ownership; in the blocks it
// refers to memory of the same allocation.
void setHeader(MatrixHeader& header, const char* name, std::int32_t rows, std::int32_t cols, void* data,
               std::int32_t dataType, std::int32_t classCode, std::int32_t elementSize)
{
    std::snprintf(header.name, sizeof header.name, "%s", name);
    header.nRows = rows;
    header.nCols = cols;
    header.re = data;
    header.dataType = dataType;
    header.classCode = classCode;
    header.elementSize = elementSize;
}

// dims points into the header itself, so a header set up this way must not be copied or moved: the
// copy would still refer to the old one's storage.
void setSingleDim(MatrixHeader& header, std::int32_t dim)
{
    header.nDims = 1;
    header.dimsInline[0] = dim;
    header.dims = header.dimsInline;
}

// count must be the number of headers the block was created with, because the block doesn't record
// it. The data need no release of their own, being part of the same allocation.
void releaseBlock(MatrixHeader* block, std::int32_t count)
{
    if (block == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // Only dimension lists allocated separately, as fillPlotStyleBlock does for more than two
        // dimensions, are released here. A null dims belongs to a header that was not filled
        // before a failure.
        if (block[i].dims != nullptr && block[i].dims != block[i].dimsInline) {
            logHeap.release(block[i].dims);
        }
    }
    logHeap.release(block);
}

// "label", "blockName" and "stateName": each text as 16-bit units, each byte zero-extended.
MatrixHeader* createTextBlock(const char* fieldName, const char* const* texts, std::int32_t count)
{
    // The first pass sizes the block, the second fills it. For the texts "ab", null and "c" the
    // total is 3 units, or 6 bytes, and the headers get 2, 0 and 1 columns with data starting at
    // units 0, 2 and 2. No terminator is stored, so the column count is the sole record of a
    // text's length.
    std::size_t total = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        total += static_cast<std::size_t>(textLength(texts[i]));
    }
    MatrixHeader* block = createBlock(count, total * sizeof(std::int16_t));
    if (block == nullptr) {
        return nullptr;
    }
    auto* chars = static_cast<std::int16_t*>(blockData(block, count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t length = textLength(texts[i]);
        setHeader(block[i], fieldName, length > 0 ? 1 : 0, length, chars, kLogInt16, kClassText, kTextElementSize);
        setSingleDim(block[i], length);
        for (std::int32_t c = 0; c < length; ++c) {
            // Going through unsigned char keeps bytes above 127 positive where char is signed:
            // 0xE9 becomes 233, not -23.
            chars[c] = static_cast<std::int16_t>(static_cast<unsigned char>(texts[i][c]));
        }
        chars += length;
    }
    return block;
}

// Stores each signal's dimensions as a row of doubles. With numDims {1, 2} and dims {4, 2, 3} the
// block holds three doubles: the first header covers the 4, the second covers 2 and 3.
MatrixHeader* createDimensionsBlock(const SignalInfo* info, std::int32_t count)
{
    std::size_t total = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        total += static_cast<std::size_t>(signalDims(info, i));
    }
    MatrixHeader* block = createBlock(count, total * sizeof(double));
    if (block == nullptr) {
        return nullptr;
    }
    auto* values = static_cast<double*>(blockData(block, count));
    std::int32_t offset = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t nDims = signalDims(info, i);
        setHeader(block[i], "dimensions", 1, nDims, values, kLogDouble, kClassDouble, kDoubleElementSize);
        setSingleDim(block[i], nDims);
        for (std::int32_t k = 0; k < nDims; ++k) {
            values[k] = static_cast<double>(info->dims[offset + k]);
        }
        values += nDims;
        offset += nDims;
    }
    return block;
}

// Fills a block already entered in the structure, so that a failed dimension list leaves it to the caller's release.
bool fillPlotStyleBlock(MatrixHeader* block, const SignalInfo* info, std::int32_t count)
{
    // The caller has sized the data as the sum of the widths, and this loop consumes exactly that
    // many values, one style per signal element.
    auto* values = static_cast<double*>(blockData(block, count));
    const std::int32_t* styles = info->plotStyles;
    std::int32_t offset = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t width = info->widths != nullptr ? info->widths[i] : 0;
        const std::int32_t nDims = signalDims(info, i);
        // Rows and columns describe the styles as one flat row, while dims carries the signal's
        // own shape: a 2 by 3 signal gets nRows 1, nCols 6 and dims {2, 3}.
        setHeader(block[i], "plotStyle", width != 0 ? 1 : 0, width, values, kLogDouble, kClassDouble,
                  kDoubleElementSize);
        if (nDims > 2) {
            block[i].dims = static_cast<std::int32_t*>(
                logHeap.allocate(static_cast<std::size_t>(nDims) * sizeof(std::int32_t)));
            // The headers after this one still have the null dims of the zeroed allocation, so
            // releaseBlock can run over the half-filled block.
            if (block[i].dims == nullptr) {
                return false;
            }
        } else {
            block[i].dims = block[i].dimsInline;
        }
        block[i].nDims = nDims;
        for (std::int32_t k = 0; k < nDims; ++k) {
            block[i].dims[k] = info->dims[offset + k];
        }
        for (std::int32_t e = 0; e < width; ++e) {
            values[e] = static_cast<double>(styles[e]);
        }
        values += width;
        styles += width;
        offset += nDims;
    }
    return true;
}

// "title": the title's characters as 16-bit units, each byte sign-extended. With shares, each signal takes the next
// titleLengths entry of characters; a share is cut to the characters that remain, so no header reaches past the title.
MatrixHeader* createTitleBlock(const SignalInfo* info, std::int32_t count)
{
    const std::int32_t length = textLength(info->title);
    MatrixHeader* block = createBlock(count, static_cast<std::size_t>(length) * sizeof(std::int16_t));
    if (block == nullptr) {
        return nullptr;
    }
    auto* chars = static_cast<std::int16_t*>(blockData(block, count));
    for (std::int32_t c = 0; c < length; ++c) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): the title's bytes are sign-extended on purpose.
        chars[c] = static_cast<std::int16_t>(static_cast<signed char>(info->title[c]));
    }
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t cols = length;
        std::int16_t* start = chars;
        // With a title of 5 characters and titleLengths {3, 4, 1}, the shares become 3, 2 and 0.
        // Without titleLengths, the headers all point at the same full title, stored once.
        if (info->titleLengths != nullptr) {
            const std::int32_t share = info->titleLengths[i];
            const std::int32_t remaining = length - position;
            cols = share < 0 ? 0 : (share > remaining ? remaining : share);
            start = chars + position;
            position += cols;
        }
        setHeader(block[i], "title", cols > 0 ? 1 : 0, cols, start, kLogInt16, kClassText, kTextElementSize);
        setSingleDim(block[i], cols);
    }
    return block;
}

MatrixHeader* createInReferencedModelBlock(const SignalInfo* info, std::int32_t count)
{
    MatrixHeader* block = createBlock(count, static_cast<std::size_t>(count) * sizeof(double));
    if (block == nullptr) {
        return nullptr;
    }
    auto* values = static_cast<double*>(blockData(block, count));
    for (std::int32_t i = 0; i < count; ++i) {
        values[i] = static_cast<double>(info->inReferencedModelFlags[i]);
        setHeader(block[i], "inReferencedModel", 1, 1, &values[i], kLogDouble, kClassDouble, kDoubleElementSize);
        setSingleDim(block[i], 1);
        // The flags are held as doubles like other numeric fields; logicalFlag and frameSize are
        // set for this field alone, and the other blocks keep the zeros of their allocation.
        block[i].logicalFlag = kLogicalFlag;
        block[i].frameSize = 1;
    }
    return block;
}

// Releases the "values" logs and the constant-field blocks of a structure and clears their references.
void releaseSignals(StructLogVariable* structure)
{
    // Clearing each reference makes a second call harmless. That happens when
    // createSignalsStructure fails: it releases here, and createStructLog then comes through
    // releaseStructure.
    if (structure->values != nullptr) {
        freeLogVariables(structure->values);
        structure->values = nullptr;
    }
    MatrixHeader** blocks[] = {&structure->labels,           &structure->plotStyles, &structure->dimensions,
                               &structure->titles,           &structure->blockNames, &structure->stateNames,
                               &structure->inReferencedModel};
    for (MatrixHeader** block : blocks) {
        // numSignals must still be the count the blocks were created with; createSignalsStructure
        // stores it before it creates the first one.
        releaseBlock(*block, structure->numSignals);
        *block = nullptr;
    }
}

void releaseStructure(StructLogVariable* structure)
{
    if (structure->timeLog != nullptr) {
        // timeLog holds one of two types: a LogVariable when hasTime is set, otherwise the bare
        // header from createEmptyTimeHeader, whose dims lie inside it and need no release.
        if (structure->hasTime != 0) {
            freeLogVariables(static_cast<LogVariable*>(structure->timeLog));
        } else {
            logHeap.release(structure->timeLog);
        }
    }
    releaseSignals(structure);
    logHeap.release(structure);
}

// Stands in for the time log when time isn't recorded: a 0 by 0 "time" matrix without data, so the
// structure has a time part either way.
MatrixHeader* createEmptyTimeHeader()
{
    auto* header = static_cast<MatrixHeader*>(logHeap.allocateZeroed(1, sizeof(MatrixHeader)));
    if (header != nullptr) {
        setHeader(*header, "time", 0, 0, nullptr, kLogDouble, kClassDouble, kDoubleElementSize);
        header->dims = header->dimsInline;
    }
    return header;
}

}  // namespace

// A null info gives a structure with a time part and no signals. On failure nothing stays
// allocated or listed, and the message goes to stderr as well as to errorStatus.
StructLogVariable* createStructLog(LogSetup* setup, double startTime, double stopTime, double stepSize,
                                   const char** errorStatus, const char* name, bool withTime, std::int32_t maxRows,
                                   std::int32_t decimation, double sampleTime, const SignalInfo* info)
{
    *errorStatus = nullptr;
    auto* structure = static_cast<StructLogVariable*>(logHeap.allocateZeroed(1, sizeof(StructLogVariable)));
    if (structure != nullptr) {
        structure->numFields = 2;
        applyNameModifier(setup, name, structure->name);
        if (withTime) {
            const std::int32_t timeDims[1] = {1};
            structure->timeLog = createLogVariable(setup, startTime, stopTime, stepSize, errorStatus, "time",
                                                   kLogDouble, nullptr, 0, 0, 1, 1, timeDims, 0, nullptr, nullptr,
                                                   maxRows, decimation, sampleTime, false);
        } else {
            structure->timeLog = createEmptyTimeHeader();
        }
        // Set before the first failure check, because releaseStructure relies on it to choose how
        // timeLog is released.
        structure->hasTime = withTime ? 1 : 0;
        // createSignalsStructure returns an error text, so null means success here.
        if (structure->timeLog != nullptr &&
            (info == nullptr || createSignalsStructure(info, setup, startTime, stopTime, stepSize, errorStatus,
                                                       structure, maxRows, decimation, sampleTime) == nullptr)) {
            if (setup->context != nullptr) {
                // Walking the links by address handles an empty list and a filled one alike. Since
                // only finished structures are appended, the failure path below has nothing to
                // unlink.
                StructLogVariable** tail = &setup->context->structLogs;
                while (*tail != nullptr) {
                    tail = &(*tail)->next;
                }
                *tail = structure;
            }
            return structure;
        }
    }

    std::fprintf(stderr, "*** Error creating log variable %s\n", name);
    // Keeps a text already stored by a failed step and falls back to the general one otherwise.
    if (*errorStatus == nullptr) {
        *errorStatus = kMemoryError;
    }
    if (structure != nullptr) {
        releaseStructure(structure);
    }
    return nullptr;
}

// On failure releases what it created, but leaves the structure itself and its time log to the
// caller.
const char* createSignalsStructure(const SignalInfo* info, LogSetup* setup, double startTime, double stopTime,
                                   double stepSize, const char** errorStatus, StructLogVariable* structure,
                                   std::int32_t maxRows, std::int32_t decimation, double sampleTime)
{
    *errorStatus = nullptr;
    const std::int32_t count = info->numSignals;
    // Starts at 1 for "values" and grows with each field added below. An output group with labels,
    // plot styles and a title but no varying sizes ends at 5, the length of kOutputFieldsFixed.
    structure->numSignalFields = 1;
    structure->numSignals = count;
    // The pointer is kept, not the flags, so the caller's array has to outlive the structure's use
    // of it.
    structure->varDimsFlags = info->isVarDims;
    structure->anyVarDims = 0;
    if (info->isVarDims != nullptr) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (info->isVarDims[i] != 0) {
                structure->anyVarDims = 1;
            }
        }
    }

    bool failed = false;
    LogVariable** tail = &structure->values;
    // Position of the current signal in the concatenated dims, currDims and currDimsSize lists:
    // with numDims {2, 3} the second signal starts at entry 2.
    std::int32_t offset = 0;
    for (std::int32_t i = 0; i < count && !failed; ++i) {
        const std::int32_t nDims = signalDims(info, i);
        // One varying signal affects the whole group: isVarDims {0, 1} gives modes 1 and 2, while
        // a group without varying signals gets 0 throughout.
        std::int32_t valueDimsMode = 0;
        if (info->isVarDims != nullptr && info->isVarDims[i] != 0) {
            valueDimsMode = 2;
        } else if (structure->anyVarDims != 0) {
            valueDimsMode = 1;
        }
        *tail = createLogVariable(setup, startTime, stopTime, stepSize, errorStatus, "values",
                                  info->dataTypes != nullptr ? info->dataTypes[i] : kLogDouble,
                                  info->typeInfos != nullptr ? &info->typeInfos[i] : nullptr,
                                  info->complexFlags != nullptr ? info->complexFlags[i] : 0,
                                  info->frameFlags != nullptr ? info->frameFlags[i] : 0,
                                  info->widths != nullptr ? info->widths[i] : 0, nDims,
                                  info->dims != nullptr ? info->dims + offset : nullptr, valueDimsMode,
                                  info->currDims != nullptr ? info->currDims + offset : nullptr,
                                  info->currDimsSize != nullptr ? info->currDimsSize + offset : nullptr, maxRows,
                                  decimation, sampleTime, false);
        // The null just stored ends the list, so the logs created so far can be released from its
        // head.
        if (*tail == nullptr) {
            failed = true;
        } else {
            tail = &(*tail)->next;
            offset += nDims;
        }
    }
    if (!failed && structure->anyVarDims != 0) {
        ++structure->numSignalFields;
    }

    if (!failed) {
        // Built for every group; the blocks below depend on whether info supplies their data.
        structure->dimensions = createDimensionsBlock(info, count);
        failed = structure->dimensions == nullptr;
        ++structure->numSignalFields;
    }
    if (!failed && info->labels != nullptr) {
        structure->labels = createTextBlock("label", info->labels, count);
        failed = structure->labels == nullptr;
        ++structure->numSignalFields;
    }
    if (!failed && info->plotStyles != nullptr) {
        std::size_t elements = 0;
        // Without widths the total stays 0, in step with fillPlotStyleBlock, which then takes each
        // width as 0.
        for (std::int32_t i = 0; i < count && info->widths != nullptr; ++i) {
            elements += static_cast<std::size_t>(info->widths[i]);
        }
        structure->plotStyles = createBlock(count, elements * sizeof(double));
        // The block is entered in the structure before it is filled, so a failed fill leaves it
        // where releaseSignals finds it.
        failed = structure->plotStyles == nullptr || !fillPlotStyleBlock(structure->plotStyles, info, count);
        ++structure->numSignalFields;
    }
    if (!failed && info->title != nullptr) {
        structure->titles = createTitleBlock(info, count);
        failed = structure->titles == nullptr;
        ++structure->numSignalFields;
    }

    const bool describesStates = info->blockNames != nullptr || info->stateNames != nullptr;
    if (!failed && info->blockNames != nullptr) {
        structure->blockNames = createTextBlock("blockName", info->blockNames, count);
        failed = structure->blockNames == nullptr;
        ++structure->numSignalFields;
    }
    if (!failed && info->stateNames != nullptr) {
        structure->stateNames = createTextBlock("stateName", info->stateNames, count);
        failed = structure->stateNames == nullptr;
        ++structure->numSignalFields;
    }
    // Either kind of name is enough to select the state tables.
    if (describesStates) {
        structure->signalFieldNames = structure->anyVarDims != 0 ? kStateFieldsVarDims : kStateFieldsFixed;
    } else {
        structure->signalFieldNames = structure->anyVarDims != 0 ? kOutputFieldsVarDims : kOutputFieldsFixed;
    }
    if (!failed && info->inReferencedModelFlags != nullptr) {
        structure->inReferencedModel = createInReferencedModelBlock(info, count);
        failed = structure->inReferencedModel == nullptr;
        ++structure->numSignalFields;
    }
    if (!failed) {
        return nullptr;
    }

    std::fprintf(stderr, "*** Error creating signals structure in the struct log variable %s\n", structure->name);
    if (*errorStatus == nullptr) {
        *errorStatus = kMemoryError;
    }
    releaseSignals(structure);
    return *errorStatus;
}

void freeStructLogs(StructLogVariable* first)
{
    while (first != nullptr) {
        // The link is read first because releaseStructure frees the memory that holds it.
        StructLogVariable* next = first->next;
        releaseStructure(first);
        first = next;
    }
}

}  // namespace discon
