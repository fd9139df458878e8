#pragma once

#include <string>
#include <vector>

#include "openfast_model.h"

namespace discon::describe {

// The ServoDyn settings that decide whether OpenFAST flies this library's controller: PCMode and VSContrl 5 (the
// controller library), DLL_DT 0.0125 s (the library's fixed step; "default" is the main file's DT), Ptch_Cntrl 0
// (collective pitch) and DLL_ProcName DISCON. One warning, "FILE:LINE: warning: ...", per setting that differs,
// naming the key and the value needed.
std::vector<std::string> servoDynWarnings(const openfast::Model& model);

}  // namespace discon::describe
