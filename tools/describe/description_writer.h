#pragma once

#include <string>

#include "base_description.h"
#include "model_figures.h"
#include "performance_table.h"
#include "turbine_writer.h"

namespace discon::describe {

// air_density, rotor and drivetrain from the model; with comments, each figure names the keys and files it comes from.
std::string modelSectionsText(const ModelFigures& figures, const std::string& tableFile, bool comments);

struct DescriptionSource {
    std::string modelPath;  // MODEL.fst as given
    std::string name;
    std::string nameOrigin;  // where the name comes from
    const ModelFigures* figures = nullptr;
    const BaseDescription* base = nullptr;  // null without a base
    std::string tableFile;                  // as the description names it: beside it
    double windSpeed = 0.0;                 // of the surface
};

// The whole description. Without a base, operation and limits are left out and a comment says so.
std::string descriptionText(const DescriptionSource& source);

}  // namespace discon::describe
