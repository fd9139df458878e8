#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "parameters/parameter_file.h"

namespace discon {

// What became of one bound key.
enum class ParameterState {
    read,               // bound the number written in the file
    missing,            // not in the file: binds -1.0
    emptyList,          // written with only blanks after "=": binds -1.0
    notANumber,         // the value does not begin with a number: binds 0.0
    trailingText,       // a number followed by other text, which is ignored
    writtenAsMinusOne,  // -1, which cannot be told from a missing key
    neverRead,          // only after the line where reading stopped: binds -1.0
};
const char* stateName(ParameterState state);
// Whether the key has a value from the file: it was read and is neither missing nor an empty list.
bool hasValueFromFile(ParameterState state);

struct ParameterRow {
    std::string key;
    const char* unit = "";
    double value = 0.0;  // as bound
    ParameterState state = ParameterState::missing;
    std::string text;      // the first value string, as stored
    std::size_t line = 0;  // the line the key stands on (the last one when several), 0 when nowhere
};

struct UnknownKey {
    std::string key;
    std::size_t line = 0;
    std::string nearest;  // empty when no bound key is close
    std::string reason;   // why nearest is close
    bool neverRead = false;
};

enum class Severity { warning, error };

struct Problem {
    Severity severity = Severity::warning;
    std::size_t line = 0;  // 0 when the problem belongs to no single line
    std::string key;       // the key it is about, as the file writes it; empty for the file as a whole
    std::string text;
};

// The pitch-gain table as bound: empty when the file gives none or the controller refuses it.
struct ScheduleTable {
    std::vector<double> theta;  // rad
    std::vector<double> kp;     // s
    std::vector<double> Ti;     // s
    std::size_t line = 0;       // the breakpoints' line
};

struct CheckResult {
    std::string path;
    std::string turbine;         // the turbine the file was checked against, "NAME (PATH)"; empty when none
    std::string readerMessages;  // what the reader printed, verbatim
    ReadReport read;
    std::size_t lineCount = 0;
    std::vector<ParameterRow> parameters;  // the bound keys, in binding order, then the rate limits the file names
    ScheduleTable schedule;
    std::vector<UnknownKey> unknownKeys;
    std::vector<Problem> problems;
};

// The unit of a bound key ("" for a key that is not bound).
const char* parameterUnit(const std::string& key);

// Reads the file with the library's reader into a store of its own, binds it and examines the result.
CheckResult checkParameterFile(const std::string& path);

// 2 when the file could not be opened or reading stopped at a bad line; else 3 when the controller refuses the file
// at set-up (a key it needs has no value, or a value is out of range); else 1 with warnings, else 0.
int exitStatus(const CheckResult& result);

// The readable report; quiet prints only the problems, one a line.
void printCheckResult(std::ostream& out, const CheckResult& result, bool quiet);

}  // namespace discon
