#pragma once

namespace discon::sim {

// Power coefficient of the VORN 5MW rotor: a Chebyshev fit over tip-speed ratio and blade pitch (degrees).
// Outside lambda in [2.5, 11] and pitch in [-2, 26] degrees the value at the nearest edge of that box is returned.
double powerCoefficient(double tipSpeedRatio, double pitchDegrees);

// Whether the point lies in that box, where the fit describes the rotor; outside it the value is the edge's.
bool withinPowerCoefficientFit(double tipSpeedRatio, double pitchDegrees);

}  // namespace discon::sim
