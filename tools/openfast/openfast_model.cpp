/*
 * Reads the main file, then the ElastoDyn, AeroDyn and ServoDyn files it names. ElastoDyn must
 * come before AeroDyn, whose reader needs the blade count; any failure throws and leaves no
 * partial model.
 */
#include "openfast_model.h"

#include "openfast_files.h"

namespace discon::openfast {

Model readModel(const std::string& mainFilePath)
{
    Model model;
    model.main = readMainFile(mainFilePath);
    model.elastoDyn = readElastoDyn(model.main.elastoDynFile.value, model.main.elastoDynFile.source);
    model.aeroDyn = readAeroDyn(model.main.aeroFile.value, model.main.aeroFile.source,
                                static_cast<std::size_t>(model.elastoDyn.bladeCount.value));
    model.servoDyn = readServoDyn(model.main.servoFile.value, model.main.servoFile.source);
    return model;
}

}  // namespace discon::openfast
