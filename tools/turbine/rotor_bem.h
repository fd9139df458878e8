#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "performance_table.h"

namespace discon::turbine {

// A rotor as steady, axisymmetric blade-element momentum theory sees it. SI units; angles in rad unless named
// otherwise.

// One polar of an airfoil: lift and drag coefficients over the angle of attack, at one Reynolds number.
struct AirfoilPolar {
    double reynolds = 0.0;             // the Reynolds number itself (not millions)
    std::vector<double> angleOfAttack;  // rad, strictly rising
    std::vector<double> lift;
    std::vector<double> drag;
};

struct Airfoil {
    std::string name;                 // for messages: the polar file as named
    std::vector<AirfoilPolar> polars;  // by rising Reynolds number; at least one
};

// How a node picks its polar when an airfoil has several.
enum class PolarSelection {
    First,             // the first polar only
    ReynoldsLogarithm  // interpolated in log(Re) at the node's own Reynolds number rho W c / mu, held at the ends
};

// One aerodynamic node along the blade, as the blade file places it.
struct BladeNode {
    double span = 0.0;   // from the blade root along the (pre-coned) blade axis, m
    double twist = 0.0;  // rad
    double chord = 0.0;  // m
    std::size_t airfoil = 0;  // index into BemRotor::airfoils
};

// The induction options of the model.
struct BemOptions {
    bool tipLoss = true;              // Prandtl tip loss
    bool hubLoss = true;              // Prandtl hub loss
    bool tangentialInduction = true;  // solve for a' (else a' = 0)
    bool axialDrag = false;           // drag in the axial induction equation
    bool tangentialDrag = false;      // drag in the tangential induction equation
    PolarSelection polars = PolarSelection::First;
};

struct BemRotor {
    int bladeCount = 3;
    double hubRadius = 0.0;   // m, along the blade axis
    double tipRadius = 0.0;   // m, along the blade axis
    double precone = 0.0;     // rad; a node's distance from the axis is (hubRadius + span) cos(precone)
    std::vector<BladeNode> nodes;  // by rising span
    std::vector<Airfoil> airfoils;
    double airDensity = 1.225;             // kg/m^3
    double kinematicViscosity = 1.464e-5;  // m^2/s
    BemOptions options;
};

// The grid of the surface and the wind it is computed at (which sets the Reynolds numbers).
struct BemGrid {
    std::vector<double> tipSpeedRatios;  // strictly rising, positive
    std::vector<double> pitchDegrees;    // strictly rising
    double windSpeed = 8.0;              // m/s
};

// One point's coefficients, on R = tipRadius cos(precone): Cp = P / (1/2 rho pi R^2 V^3), Ct = T / (1/2 rho pi R^2
// V^2), Cq = Q / (1/2 rho pi R^3 V^2).
struct BemCoefficients {
    double power = 0.0;
    double thrust = 0.0;
    double torque = 0.0;
};

// A node at a grid point whose residual in the inflow angle has no root: it is taken without induction (the
// geometric inflow angle), and reported.
struct BemNodeWithoutRoot {
    double tipSpeedRatio = 0.0;
    double pitchDegrees = 0.0;
    std::size_t node = 0;
};

struct BemPointResult {
    BemCoefficients coefficients;
    std::vector<std::size_t> nodesWithoutRoot;
};

struct BemSurface {
    PerformanceTable table;  // power, thrust and torque coefficients over the grid; path left empty
    std::vector<BemNodeWithoutRoot> nodesWithoutRoot;
};

// One node at one operating point, as its solution leaves it.
struct BemNodeSolution {
    double inflowAngle = 0.0;          // phi, from the rotor plane, rad
    double axialInduction = 0.0;       // a
    double tangentialInduction = 0.0;  // a'
    double lossFactor = 1.0;           // F: the tip's times the hub's
    double reynolds = 0.0;             // rho W c / mu on the relative speed without induction
    double lift = 0.0;                 // at the node's angle of attack
    double drag = 0.0;
    double normalForce = 0.0;      // per unit span, normal to the coned rotor plane, N/m
    double tangentialForce = 0.0;  // per unit span, in the rotor plane, driving the rotor, N/m
    bool hasRoot = true;           // false: taken without induction
};

// One node: the same solution solveBemPoint takes for it. A node where the loss factor vanishes (on the tip or the
// hub with that loss) carries no load.
BemNodeSolution solveBemNode(const BemRotor& rotor, std::size_t node, double tipSpeedRatio, double pitch,
                             double windSpeed);

// One operating point: tip-speed ratio Omega R / V, collective pitch (rad), wind speed (m/s).
BemPointResult solveBemPoint(const BemRotor& rotor, double tipSpeedRatio, double pitch, double windSpeed);

// The whole grid. The result is the same bit for bit however it is computed.
BemSurface computeBemSurface(const BemRotor& rotor, const BemGrid& grid);

}  // namespace discon::turbine
