#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model_figures.h"
#include "turbine_description.h"

namespace discon::describe {

// What a base description adds to the model: name, operation, limits and controller, in the description schema.
struct BaseDescription {
    std::string path;
    turbine::TurbineDescription description;  // read and checked with the model's figures in place
    bool givesName = false;
    std::vector<std::string> controllerKeys;  // the controller keys it gives, in the schema's order
};

// The keys of the description that the model gives (air_density, rotor.*, drivetrain.*), with the model's value.
struct ModelKey {
    const char* keyPath;
    const ModelFigure* figure;  // null for rotor.performance, which is the surface
};
std::vector<ModelKey> modelKeys(const ModelFigures& figures);

// Reads and checks the base description. A figure the model gives is refused, naming both values and both files:
// nothing is overridden silently. The rest is read as strictly as any description (with the model's figures in
// place), so that the description written from it loads. Throws turbine::DescriptionError, one line per fault.
BaseDescription readBaseDescription(const std::string& path, const ModelFigures& figures,
                                    const std::string& defaultName, const std::string& tableFile);

}  // namespace discon::describe
