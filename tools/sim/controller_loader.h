#pragma once

#include <string>

#include "discon/discon.h"

namespace discon::sim {

// A controller library loaded by path, as a simulation host loads it; never linked.
struct LoadedLibrary {
    void* handle = nullptr;
    DisconFunction entry = nullptr;
};

// Loads the library and finds DISCON by its plain name. On failure returns an empty record and sets error to one
// line that names the path and what went wrong (missing file, not a loadable library, no DISCON).
LoadedLibrary loadController(const std::string& path, std::string& error);
void unloadController(LoadedLibrary& library);

}  // namespace discon::sim
