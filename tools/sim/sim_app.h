#pragma once

namespace discon::sim {

// The whole discon-sim program: parses argv (argv[0] being the program), runs and returns the exit status.
int runDisconSim(int argc, const char* const* argv);

}  // namespace discon::sim
