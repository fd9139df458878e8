#pragma once

#include <cstdint>

namespace discon {

// Element types of a log; any other code has no size and no class.
enum LogDataType : std::int32_t {
    kLogDouble = 0,
    kLogSingle = 1,
    kLogInt8 = 2,
    kLogUInt8 = 3,
    kLogInt16 = 4,
    kLogUInt16 = 5,
    kLogInt32 = 6,
    kLogUInt32 = 7,
    kLogBoolean = 8,
};

inline constexpr int kLogNameSize = 64;  // 63 characters and a terminating zero

// Scaling of the source values of a log.
struct DataTypeInfo {
    std::int32_t isScaled;
    std::int32_t storedType;
    std::int32_t sourceType;
    std::int32_t chunkBits;
    std::int32_t numChunks;
    std::int32_t isSigned;
    double slope;
    std::int32_t exponent;
    double bias;
};

// The leading fields of every log, also used alone for the constant fields of structure logs.
struct MatrixHeader {
    char name[kLogNameSize];
    std::int32_t nRows;
    std::int32_t nCols;
    std::int32_t nDims;
    std::int32_t* dims;  // dimsInline when nDims <= 2, else a separate list the header owns
    std::int32_t dimsInline[2];
    void* re;  // nRows x nCols elements of elementSize bytes, row after row
    void* im;  // imaginary parts of a complex log, or null
    std::int32_t dataType;
    std::int32_t elementSize;
    DataTypeInfo typeInfo;
    std::int32_t classCode;
    std::int32_t logicalFlag;
    std::int32_t complexFlag;
    std::int32_t frameData;
    std::int32_t frameSize;
};

// Current dimensions per row of a variable-size signal; re holds nRows x nCols values column after column.
struct ValueDimensionsLog {
    char name[kLogNameSize];
    std::int32_t nRows;
    std::int32_t nCols;
    const void* const* currDims;
    const std::int32_t* currDimsSize;
    double* re;
};

struct LogVariable : MatrixHeader {
    ValueDimensionsLog* valueDims;
    std::int32_t rowIdx;
    std::int32_t wrapCount;
    std::int32_t growWhenFull;
    std::int32_t decimation;
    std::int32_t decimationCounter;
    std::int32_t* dimIndex;
    std::int32_t* maxStrides;
    std::int32_t* curStrides;
    LogVariable* next;
};

// Description of a group of signals; every list may be null where a default exists.
struct SignalInfo {
    std::int32_t numSignals;
    const std::int32_t* widths;
    const std::int32_t* numDims;
    const std::int32_t* dims;
    const std::uint8_t* isVarDims;
    const void* const* currDims;
    const std::int32_t* currDimsSize;
    const std::int32_t* dataTypes;
    const std::int32_t* complexFlags;
    const std::int32_t* frameFlags;
    const char* const* labels;
    const char* title;
    const std::int32_t* titleLengths;
    const std::int32_t* plotStyles;
    const char* const* blockNames;
    const char* const* stateNames;
    const std::uint8_t* inReferencedModelFlags;
    const DataTypeInfo* typeInfos;
};

using LogFieldName = char[kLogNameSize];

struct StructLogVariable {
    char name[kLogNameSize];
    std::int32_t numFields;
    std::uint8_t hasTime;
    MatrixHeader* timeLog;  // a LogVariable when hasTime, else a bare "time" header
    std::int32_t numSignalFields;
    const LogFieldName* signalFieldNames;
    std::int32_t numSignals;
    LogVariable* values;
    MatrixHeader* dimensions;
    MatrixHeader* labels;
    MatrixHeader* plotStyles;
    MatrixHeader* titles;
    MatrixHeader* blockNames;
    MatrixHeader* stateNames;
    MatrixHeader* inReferencedModel;
    std::uint8_t anyVarDims;
    const std::uint8_t* varDimsFlags;
    StructLogVariable* next;
};

// A log of the context: a LogVariable in the matrix format, a StructLogVariable in the structure formats.
union LogHandle {
    LogVariable* variable;
    StructLogVariable* structure;
};

struct LogContext {
    LogVariable* timeLog;
    LogHandle statesLog;
    std::int32_t numOutputs;
    LogHandle* outputLogs;
    LogHandle finalStatesLog;
    LogVariable* variables;         // owns the time, states, final-states and matrix output logs
    StructLogVariable* structLogs;  // owns the structure logs
};

struct LogSetup {
    LogContext* context;
    const void* const* statePointers;
    const void* const* outputPointers;
    std::int32_t format;      // 0 matrix; 2 structure with time; other: structure without time
    std::int32_t maxRows;     // row limit of every log; 0 or less: none
    std::int32_t decimation;  // at least 1
    const char* nameModifier;
    const char* timeName;
    const char* statesName;
    const char* finalStatesName;
    const char* outputsName;
    const SignalInfo* stateSignalInfo;
    const SignalInfo* outputSignalInfo;
};

}  // namespace discon
