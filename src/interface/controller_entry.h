#pragma once

#include <string>

#include "parameters/controller_parameters.h"
#include "parameters/parameter_file.h"

namespace discon {

// Why the set-up of a file read into store (with report) and bound into parameters leaves the controller running on
// values that no file gave it, or on values it cannot work with: the file's part of the text the host gets with
// fail = -1 (the host's own misconfigurations follow it); empty when it went well. A file that cannot be opened is
// the whole reason: nothing was read from it. Otherwise every reason that holds is given, in this order, separated
// by "; ". The law's optional keys are checked from the store.
std::string setUpProblem(const char* infile, const ReadReport& report, const ParameterStore& store,
                         const ControllerParameters& parameters);

// One host call: the whole call cycle behind the exported DISCON. Never throws.
void disconEntry(float* swap, int* fail, const char* infile, char* outname, char* message) noexcept;

}  // namespace discon
