#pragma once

// The rotor of the shared bar10 deck as the surface sees it, for its tests and benchmark. Its blades are BeamDyn's,
// which the surface does not need: the rotor is made from its AeroDyn files, with the rotor's figures (blades, radii,
// precone, tilt) from its ElastoDyn file and the air's from its main file where AeroDyn writes "default".

#include <cmath>
#include <string>

#include "model_figures.h"
#include "openfast_files.h"
#include "openfast_model.h"
#include "rotor_bem.h"
#include "value_key_file.h"

namespace discon::describe {

// `folder` ends in a slash.
inline turbine::BemRotor bar10Rotor(const std::string& folder)
{
    const openfast::Source namedBy{folder + "BAR_10.fst", "AeroFile", 0};
    const openfast::ValueKeyFile main = openfast::readValueKeyFile(folder + "BAR_10.fst", 2, {});
    const openfast::ValueKeyFile elastoDyn = openfast::readValueKeyFile(folder + "BAR_10_ElastoDyn.dat", 2, {});
    const openfast::AeroDyn aeroDyn = openfast::readAeroDyn(folder + "BAR_10_AeroDyn15.dat", namedBy, 3);
    ModelFigures figures;
    figures.bladeCount = static_cast<int>(openfast::integerValue(elastoDyn, "NumBl").value);
    figures.tipRadius = openfast::numberValue(elastoDyn, "TipRad").value;
    figures.hubRadius = openfast::numberValue(elastoDyn, "HubRad").value;
    figures.preconeDegrees = openfast::numberValue(elastoDyn, "PreCone(1)").value;
    figures.shaftTiltDegrees = openfast::numberValue(elastoDyn, "ShftTilt").value;
    figures.surfaceTiltDegrees = figures.shaftTiltDegrees;
    figures.airDensity.value = aeroDyn.airDensity ? aeroDyn.airDensity->value
                                                  : openfast::numberValue(main, "AirDens").value;
    figures.kinematicViscosity.value = aeroDyn.kinematicViscosity ? aeroDyn.kinematicViscosity->value
                                                                  : openfast::numberValue(main, "KinVisc").value;
    return bemRotor(aeroDyn, figures);
}

// The radius the coefficients are on: TipRad cos(PreCone).
inline double bar10Radius(const turbine::BemRotor& rotor) { return rotor.tipRadius * std::cos(rotor.precone); }

}  // namespace discon::describe
