// A loadable library without DISCON, for the host's loading tests.
#include "discon/discon.h"

extern "C" DISCON_API int controllerVersion() { return 1; }
