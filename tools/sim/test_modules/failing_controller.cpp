// A controller for the host's tests that fails its set-up, as a library does when its parameter file is missing.
#include <cstdio>

#include "discon/discon.h"

extern "C" DISCON_API void DISCON(float* swap, int* fail, const char* infile, char* /*outname*/, char* message)
{
    if (swap[0] == 0.0F) {
        *fail = -1;
        std::snprintf(message, static_cast<std::size_t>(swap[48]), "cannot open the parameter file %s", infile);
    }
    swap[44] = 0.0F;
    swap[46] = 0.0F;
}
