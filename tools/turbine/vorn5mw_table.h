#pragma once

#include <string>

namespace discon::turbine {

// The published smooth fit of the VORN 5MW rotor's power coefficient: a Chebyshev series over tip-speed ratio
// in [2.5, 11] and pitch in [-2, 26] deg, held at the nearest edge of that box outside it. It is the source of
// examples/vorn5mw-cp.txt and nothing else reads it.
double vorn5mwPowerCoefficient(double tipSpeedRatio, double pitchDegrees);

// examples/vorn5mw-cp.txt: the fit tabulated over its box, every 0.25 in tip-speed ratio and 0.5 deg in pitch.
std::string vorn5mwTableText();

}  // namespace discon::turbine
