#pragma once

#include "value_key_file.h"

namespace discon::openfast {

// The one rule for the figures read: each lies in its range, or the file is refused at its line, naming the key and
// the range. The ranges hold every rotor from a small marine turbine to a 25 MW one (and water as the fluid) and
// refuse what no rotor has: a density of 1e300, an efficiency of 1e-9 %, a chord of 3e10 m.
inline constexpr FigureRange kTimeStep{0.0, 10.0, true, false, "s"};
inline constexpr FigureRange kFluidDensity{0.01, 1100.0, false, false, "kg/m^3"};  // air to sea water
inline constexpr FigureRange kKinematicViscosity{1e-8, 1e-2, false, false, "m^2/s"};
inline constexpr FigureRange kTipRadius{0.1, 500.0, false, false, "m"};
inline constexpr FigureRange kHubRadius{0.0, 100.0, false, false, "m"};
inline constexpr FigureRange kConeAngle{-45.0, 45.0, false, false, "deg"};
inline constexpr FigureRange kShaftTilt{-45.0, 45.0, false, false, "deg"};
inline constexpr FigureRange kTipMass{0.0, 1e6, false, false, "kg"};
inline constexpr FigureRange kHubInertia{0.0, 1e11, false, false, "kg m^2"};
inline constexpr FigureRange kGeneratorInertia{0.0, 1e10, false, false, "kg m^2"};
inline constexpr FigureRange kEfficiencyPercent{10.0, 100.0, false, false, "%"};
inline constexpr FigureRange kGearboxRatio{0.1, 1000.0, false, false, ""};
inline constexpr FigureRange kBladeMassFactor{0.1, 10.0, false, false, ""};  // AdjBlMs
inline constexpr FigureRange kMassPerLength{0.0, 1e5, true, false, "kg/m"};
inline constexpr FigureRange kChord{0.0, 100.0, true, false, "m"};
inline constexpr FigureRange kSpan{0.0, 500.0, false, false, "m"};
inline constexpr FigureRange kTwist{-180.0, 180.0, false, false, "deg"};
inline constexpr FigureRange kAngleOfAttack{-180.0, 180.0, false, false, "deg"};
inline constexpr FigureRange kLiftCoefficient{-10.0, 10.0, false, false, ""};
inline constexpr FigureRange kDragCoefficient{-0.1, 10.0, false, false, ""};
inline constexpr FigureRange kMomentCoefficient{-10.0, 10.0, false, false, ""};
inline constexpr FigureRange kReynoldsMillions{0.0, 1e4, false, false, "million"};
inline constexpr FigureRange kKeyPointCoordinate{-1000.0, 1000.0, false, false, "m"};
inline constexpr FigureRange kStationFraction{0.0, 1.0, false, false, ""};

// Counts: far above any real deck's, low enough that the tools stay quick.
inline constexpr double kMostBladeNodes = 1000.0;  // BldNodes, NumBlNds
inline constexpr double kMostStations = 10000.0;   // NBlInpSt, station_total
inline constexpr double kMostKeyPoints = 10000.0;  // kp_total
inline constexpr double kMostMembers = 1000.0;     // member_total
inline constexpr double kMostAirfoils = 1000.0;    // NumAFfiles
inline constexpr double kMostTables = 100.0;       // NumTabs
inline constexpr double kMostAngles = 10000.0;     // NumAlf

}  // namespace discon::openfast
