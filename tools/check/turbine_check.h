#pragma once

#include "parameter_check.h"
#include "turbine_description.h"

namespace discon {

// How far a parameter may stand from the turbine's figure before the checker warns, relative.
inline constexpr double kRatedTolerance = 0.01;          // speeds, rated power and torque: beyond rounding
inline constexpr double kRegionTwoGainTolerance = 0.05;  // k against the table's optimum
// Limits are the turbine's own figures copied: beyond them by more than rounding is a warning.
inline constexpr double kLimitTolerance = 1e-6;

// Adds warnings where the file's parameters do not fit the turbine: the rated and minimum generator speeds, the
// region-3 threshold, the rated power or torque, the torque limits, k against the performance table's optimum, the
// pitch limits, the torque- and pitch-rate limits against the actuators' and the gain table's breakpoints against the
// blades' pitch range. Keys without a finite value from the file are left to the file's own checks.
void checkAgainstTurbine(CheckResult& result, const turbine::Turbine& turbine);

}  // namespace discon
