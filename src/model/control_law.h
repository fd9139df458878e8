#pragma once

namespace discon {

// One evaluation of the torque and pitch control law: writes the demands and the state derivatives, and takes the
// states from the measurements while a start flag is set.
void evaluateControlLaw();

}  // namespace discon
