/*
 * Hands the command line to runDisconSim and returns its exit status.
 */
#include "sim_app.h"

int main(int argc, char** argv) { return discon::sim::runDisconSim(argc, argv); }
