#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace discon {

// Key (case-sensitive byte string) to value list; the list may be empty.
using ParameterStore = std::map<std::string, std::vector<std::string>, std::less<>>;

// The process-wide store: empty at load, never cleared, destroyed at unload.
extern ParameterStore parameterStore;

// What a reading found, for callers that report set-up problems (the host interface, the checker).
struct ReadReport {
    bool opened = false;             // the file could be opened
    bool stopped = false;            // reading stopped at a line that does not split into two parts
    std::size_t stopLineNumber = 0;  // 1-based number of that line
    std::string stopLine;            // that line as read, without its line end
};

// Maximal runs of characters not in delimiters, in order; never an empty element.
std::vector<std::string> tokenize(std::string_view text, std::string_view delimiters);

// Reads the file at path into the store. Returns 1 when reading stopped at a bad line, else 0 (also when the file
// cannot be opened). A null path is read as a file that cannot be opened, shown as an empty path in the messages.
int readParameterFile(const char* path, ParameterStore& store, ReadReport* report = nullptr);
int readParameterFile(const char* path);

// Reads text as the bytes of an opened parameter file, exactly as readParameterFile reads a file; path is used only
// in the messages (null shows as empty).
int readParameterText(std::string_view text, const char* path, ParameterStore& store, ReadReport* report = nullptr);

// A parameter file held in memory: while this points at one, readParameterFile reads its text in place of the file
// at its path. Tests and fuzzers use it to run the host's set-up without the file system; the library never sets it.
struct InMemoryParameterFile {
    std::string path;
    std::string_view text;
};
extern const InMemoryParameterFile* inMemoryParameterFile;

}  // namespace discon
