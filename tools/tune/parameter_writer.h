#pragma once

#include <string>

#include "tuning_rules.h"

namespace discon::tune {

// The parameter file for the library, in the layout of examples/vorn5mw.in: the 23 keys in binding order, each
// after a comment line with its meaning, unit and origin. Values are written as the shortest text that reads back
// as the same double, so the library binds exactly the tuned values.
std::string parameterFileText(const turbine::Turbine& turbine, const Tuning& tuning);

}  // namespace discon::tune
