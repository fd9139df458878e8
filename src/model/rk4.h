#pragma once

namespace discon {

// Advances the two states over one step with the classical fourth-order Runge-Kutta method; the stage
// evaluations run modelStep with majorStep cleared.
void integrateRK4();

}  // namespace discon
