/*
 * Exports DISCON with C linkage, passing each call unchanged to disconEntry.
 */
#include "discon/discon.h"

#include "interface/controller_entry.h"

extern "C" DISCON_API void DISCON(float* swap, int* fail, const char* infile, char* outname, char* message)
{
    discon::disconEntry(swap, fail, infile, outname, message);
}
