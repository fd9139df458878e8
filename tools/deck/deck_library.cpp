/*
 * Picks the controller library for a run that names none: the built library if the program runs
 * from the build folder or its own folder is empty, otherwise the installed one.
 */
#include <filesystem>

#include "openfast_deck.h"
#include "tool_files.h"
#include "tool_location.h"

#ifndef DISCON_DECK_BUILD_FOLDER
#define DISCON_DECK_BUILD_FOLDER ""
#endif
#ifndef DISCON_DECK_BUILT_LIBRARY
#define DISCON_DECK_BUILT_LIBRARY "libdiscon.so"
#endif
#ifndef DISCON_DECK_INSTALLED_LIBRARY
#define DISCON_DECK_INSTALLED_LIBRARY "../lib/libdiscon.so"
#endif

namespace discon::deck {

std::string defaultControllerLibrary()
{
    const std::filesystem::path here = sim::executableFolder();
    if (here.empty() || sim::runsFromFolder(here, DISCON_DECK_BUILD_FOLDER)) {
        return tools::absolutePath(DISCON_DECK_BUILT_LIBRARY);
    }
    // With the default, a program in /opt/x/bin gets /opt/x/lib/libdiscon.so.
    return tools::absolutePath((here / DISCON_DECK_INSTALLED_LIBRARY).lexically_normal().string());
}

}  // namespace discon::deck
