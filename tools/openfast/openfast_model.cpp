/*
 * Reads the main file, then each module's file by the name and source line found there, so that a
 * file that cannot be opened is reported where it is named. ElastoDyn must come before BeamDyn and
 * AeroDyn, because its blade count decides how many of their files belong to the model.
 */
#include "openfast_model.h"

#include "openfast_files.h"

namespace discon::openfast {

Model readModel(const std::string& mainFilePath)
{
    Model model;
    model.main = readMainFile(mainFilePath);
    const bool beamDynBlades = model.main.compElast.value == 2;
    model.elastoDyn = readElastoDyn(model.main.elastoDynFile.value, model.main.elastoDynFile.source, !beamDynBlades);
    if (beamDynBlades) {
        const auto blades = static_cast<std::size_t>(model.elastoDyn.bladeCount.value);
        for (std::size_t blade = 0; blade < blades; ++blade) {
            const SourcedText& file = model.main.beamDynFiles.at(blade);
            model.beamDyn.push_back(readBeamDyn(file.value, file.source));
        }
    }
    model.aeroDyn = readAeroDyn(model.main.aeroFile.value, model.main.aeroFile.source,
                                static_cast<std::size_t>(model.elastoDyn.bladeCount.value));
    model.servoDyn = readServoDyn(model.main.servoFile.value, model.main.servoFile.source);
    return model;
}

}  // namespace discon::openfast
