#include "interface/controller_entry.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>

#include "interface/swap_array.h"
#include "model/model.h"
#include "model/model_records.h"
#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"

namespace discon {

namespace {

bool modelIsInitialised() { return modelRecord.timePointer != nullptr; }

void setUpController(const char* infile)
{
    readParameterFile(infile);
    bindParameters();
    modelInitialize();
    std::cout << bannerText << '\n' << std::flush;
}

void hostCall(float* swap, const char* infile)
{
    const std::int32_t status = getStatus(swap);

    // A first call with another status (a restart from a checkpoint in a fresh process) is set up the same way:
    // the model is never stepped uninitialised.
    if (status == 0 || !modelIsInitialised()) {
        setUpController(infile);
    }

    modelInputs.generatorSpeed = getGeneratorSpeed(swap);
    modelInputs.bladePitch = getBladePitch(swap, 0);
    modelStep();
    setTorqueDemand(swap, static_cast<float>(modelOutputs.torqueDemand));
    setPitchDemand(swap, static_cast<float>(modelOutputs.pitchDemand));

    if (status == -1) {
        modelTerminate();
    }
}

}  // namespace

void disconEntry(float* swap, int* /*fail*/, const char* infile, char* /*outname*/, char* /*message*/) noexcept
{
    try {
        hostCall(swap, infile);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "DISCON: internal error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "DISCON: internal error\n");
    }
}

}  // namespace discon
