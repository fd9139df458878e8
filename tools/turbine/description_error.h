#pragma once

#include <stdexcept>
#include <string>

namespace discon::turbine {

// A turbine description or performance table that cannot be used. The text names the file, the line where there is
// one, the key path or table section, and what is wrong: "turbine.yaml:9: drivetrain.gearbox_ratio: ...".
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace discon::turbine
