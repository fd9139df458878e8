#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "turbine_description.h"

namespace discon::turbine {

// A YAML double-quoted text that reads back as the same text: no text reads as a number, a list or a comment.
std::string yamlText(const std::string& text);

// The controller section's numeric keys in the description's order with their values; region_2_start and
// region_2_gain have one only when they are given.
std::vector<std::pair<std::string, std::optional<double>>> controllerValues(const ControllerDesign& design);

// The description as YAML that readTurbineDescription reads back to the same values (every number in its shortest
// round-trip text), naming performance as its table. Every key is written, the defaults included, and
// controller.region_2_start, region_2_gain and region_3_torque only when they are given. The controller keys in
// controller replace the description's, or are added after them (a key the reader does not know included, for the
// reader to refuse); a key mapped to nothing is left out.
std::string descriptionText(const TurbineDescription& description, const std::string& performance,
                            const std::map<std::string, std::optional<double>>& controller = {});

// The name, operation, limits and controller alone: a base description for discon-describe, which takes the rest
// from an OpenFAST model.
std::string baseDescriptionText(const TurbineDescription& description);

}  // namespace discon::turbine
