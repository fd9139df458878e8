#pragma once

#include <stdexcept>
#include <string>

#include "openfast_model.h"
#include "rotor_bem.h"

namespace discon::describe {

// The model asks for something the describe command does not support (exit status 3).
class UnsupportedModel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A figure of the description as the model gives it, and where it comes from: the keys and files it was read or
// computed from, for the description's comment and the summary.
struct ModelFigure {
    double value = 0.0;
    std::string origin;
};

struct ModelFigures {
    ModelFigure airDensity;          // AeroDyn's own where it gives one, else the main file's
    ModelFigure kinematicViscosity;  // likewise
    ModelFigure radius;              // TipRad cos(PreCone): the radius the performance coefficients are taken on
    ModelFigure rotorInertia;        // blades and hub about the shaft: as ElastoDyn computes it, or HubIner and the
                                     // BeamDyn blades' second moments (beamDynBladeMass)
    ModelFigure gearboxRatio;
    ModelFigure generatorInertia;
    ModelFigure generatorEfficiency;  // GenEff / 100
    ModelFigure gearboxEfficiency;    // GBoxEff / 100
    // Read for the surface and the summary; the description has no key for them.
    int bladeCount = 0;
    double tipRadius = 0.0;
    double hubRadius = 0.0;
    double preconeDegrees = 0.0;
    double shaftTiltDegrees = 0.0;    // ElastoDyn's ShftTilt
    double surfaceTiltDegrees = 0.0;  // the tilt the surface is computed in: ShftTilt, or another given
    std::string surfaceTiltOrigin;    // where it comes from
};

// "AirDens (vorn5mw.fst:17)".
std::string originOf(const openfast::Source& source);

// ElastoDyn's rotor inertia about the shaft: BldNodes equal elements over L = TipRad - HubRad, element j at
// r_j = (j + 1/2) L / BldNodes with mass m_j = AdjBlMs BMassDen(r_j / L) L / BldNodes (BMassDen linear in BlFract),
// I = HubIner + sum over blades of cos^2(PreCone_b) [sum_j m_j (HubRad + r_j)^2 + TipMass_b TipRad^2].
double rotorInertia(const openfast::ElastoDyn& elastoDyn);

// A BeamDyn blade's mass and second moment of mass about the shaft axis, and its length along the reference line.
// The stations lie on the key-point curve at z = z_root + eta (z_tip - z_root) (BeamDyn parameterises its members by
// kp_zr), x and y from a natural cubic spline in z through each member's key points; at distance
// r^2 = ((HubRad + z) cos(PreCone) - x sin(PreCone))^2 + y^2 from the shaft axis. Both integrals are the trapezoid
// rule over the stations in arc length s (BeamDyn's own trapezoidal quadrature): sum (f_i + f_i+1)/2 (s_i+1 - s_i),
// with f = m (the mass matrix's first entry) and m r^2.
struct BladeMass {
    double mass = 0.0;          // kg
    double secondMoment = 0.0;  // kg m^2
    double length = 0.0;        // m, along the reference line
};
BladeMass beamDynBladeMass(const openfast::BeamDyn& beamDyn, double hubRadius, double preconeDegrees);

// The description's figures. Values the description cannot take (an efficiency above 100 %, a hub outside the tip)
// throw turbine::DescriptionError naming file, line and key; blades of different cone angles throw UnsupportedModel.
ModelFigures modelFigures(const openfast::Model& model);

// The rotor as the surface sees it, in the deck's shaft tilt: AeroDyn's blade with its prebend, sweep and curvature,
// its polars (AFTabMod 1, 2 or 3, each node's BlUserProp picking between the tables with 3). Throws
// UnsupportedModel for blades with different AeroDyn blade files, and turbine::DescriptionError for a blade node
// naming a missing airfoil or a polar that the BEM cannot use (one that does not cover -180 to 180 deg, as AeroDyn
// requires).
turbine::BemRotor bemRotor(const openfast::Model& model, const ModelFigures& figures);
// The same from AeroDyn's files and the figures alone (blade count, radii, precone, tilt, air density, viscosity):
// for a deck whose structure another module holds.
turbine::BemRotor bemRotor(const openfast::AeroDyn& ad, const ModelFigures& figures);

}  // namespace discon::describe
