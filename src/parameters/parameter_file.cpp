#include "parameters/parameter_file.h"

namespace discon {

ParameterStore parameterStore;

// Placeholder until the reader lands.
std::vector<std::string> tokenize(std::string_view /*text*/, std::string_view /*delimiters*/) { return {}; }

int readParameterFile(const char* /*path*/, ParameterStore& /*store*/, ReadReport* /*report*/) { return 0; }

int readParameterFile(const char* path) { return readParameterFile(path, parameterStore, nullptr); }

}  // namespace discon
