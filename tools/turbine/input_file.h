#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace discon::turbine {

// The most bytes an input file of the tools may hold: a bound on what a name such as /dev/zero could make them read.
constexpr std::uintmax_t kLargestFileBytes = 64U << 20U;

// An input file read whole, or what kept it from being read: "cannot open", "cannot read", "a folder, not a file",
// "not a regular file (a device, FIFO or socket)", or "larger than the ... bytes an input file may hold".
struct InputFile {
    std::string text;
    std::string problem;  // empty when the file was read
};

// A folder is refused. So is anything else but a regular file unless streams are taken, before it is opened: opening
// a FIFO waits for a writer. A stream (a FIFO, a device, a process substitution) is read up to the bound.
InputFile readInputFile(const std::string& path, bool takeStreams = false);

// The text of an input file of the kind named ("turbine description") that a user names on a command line, streams
// taken; or a DescriptionError "PATH: cannot open the KIND", "PATH: cannot read the KIND", "PATH: cannot read the
// KIND: a folder, not a file".
std::string inputFileText(const std::string& path, std::string_view kind);

}  // namespace discon::turbine
