/*
 * Holds the process-wide parameter set, zero until bindParameters fills it.
 */
#include "parameters/controller_parameters.h"

namespace discon {

ControllerParameters controllerParameters{};

}  // namespace discon
