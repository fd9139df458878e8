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
    double reynolds = 0.0;              // the Reynolds number itself (not millions)
    std::vector<double> angleOfAttack;  // rad, strictly rising
    std::vector<double> lift;
    std::vector<double> drag;
    double userProperty = 0.0;  // AeroDyn's UserProp: what the tables are by with PolarSelection::UserProperty
    // Empty: lift and drag linear between the angles. Otherwise the second derivatives of their natural cubic splines
    // at the angles (as makeCubicSplines sets them): AeroDyn's InterpOrd 3, its default.
    std::vector<double> liftCurvature;
    std::vector<double> dragCurvature;
    // The pitching-moment coefficient at the angles (nose up positive), or empty; interpolated as lift and drag are.
    std::vector<double> moment;
    std::vector<double> momentCurvature;
};

// Makes the polar's lift, drag (and moment) natural cubic splines through its angles (zero curvature at the ends), held
// at the table's ends beyond them.
void makeCubicSplines(AirfoilPolar& polar);

struct Airfoil {
    std::string name;                  // for messages: the polar file as named
    std::vector<AirfoilPolar> polars;  // by rising Reynolds number (or user property); at least one
};

// How a node picks its polar when an airfoil has several.
enum class PolarSelection {
    First,              // the first polar only
    ReynoldsLogarithm,  // interpolated in log(Re) at the node's own Reynolds number rho W c / mu, held at the ends
    UserProperty        // linear in the node's user property between the tables' (rising), held at the ends
};

// One aerodynamic node along the blade, as AeroDyn's blade file places it: its aerodynamic centre at `span` along the
// (coned, pitched) pitch axis, offset from it by `curveOffset` out of the rotor plane and `sweepOffset` in it, both
// in the pitched blade frame, so that they turn with the pitch; the node's own span axis leans out of the pitch axis
// by `curveAngle`, towards downwind at zero pitch.
struct BladeNode {
    double span = 0.0;          // from the blade root along the (pre-coned) blade axis, m
    double twist = 0.0;         // rad
    double chord = 0.0;         // m
    std::size_t airfoil = 0;    // index into BemRotor::airfoils
    double curveOffset = 0.0;   // BlCrvAC: prebend, downwind positive, m
    double sweepOffset = 0.0;   // BlSwpAC: sweep, against the rotation positive, m
    double curveAngle = 0.0;    // BlCrvAng, rad
    double userProperty = 0.0;  // BlUserProp: picks the polar with PolarSelection::UserProperty
};

// The induction options of the model.
struct BemOptions {
    bool tipLoss = true;              // Prandtl tip loss
    bool hubLoss = true;              // Prandtl hub loss
    bool tangentialInduction = true;  // solve for a' (else a' = 0)
    bool axialDrag = false;           // drag in the axial induction equation
    bool tangentialDrag = false;      // drag in the tangential induction equation
    bool pitchingMoment = false;      // the polars' pitching moment in the torque (AeroDyn's UseBlCm)
    PolarSelection polars = PolarSelection::First;
};

// The rotor as AeroDyn's legacy BEM sees it. Each node's position is the blade root's (hubRadius along the coned
// pitch axis) plus its span and offsets; the node's radius is its distance from the shaft, its cone angle that of its
// own span axis out of the rotor plane, the normal of its annulus tilted from the shaft by that angle. The tip and
// hub losses are on the distance along the blade, the polyline through the nodes from the root at hubRadius: the
// last node is the tip. Where a loss factor vanishes (the tip, and the hub with its loss) the inductions are held at
// a = 1, a' = 0, as AeroDyn holds them. Thrust and torque integrate the loads per unit length, and their moments,
// linearly between the nodes along that polyline, as AeroDyn's blade mesh carries them to the hub.
//
// With a shaft tilt, the wind is taken as its component along the shaft, V cos(tilt), the rotor at the same speed:
// the coefficients on the free-stream wind V are then cos^3(tilt) (power), cos^2(tilt) (thrust, torque) times the
// untilted rotor's at the tip-speed ratio lambda / cos(tilt). The in-plane component's effects (its cyclic load and
// skewed wake) are neglected: solved at each azimuth with them, the surface moves by under 1e-4 in mean |dCp| against
// AeroDyn's tilted results.
struct BemRotor {
    int bladeCount = 3;
    double hubRadius = 0.0;        // m, along the blade axis
    double tipRadius = 0.0;        // m, along the blade axis: sets the reference radius tipRadius cos(precone) alone
    double precone = 0.0;          // rad, downwind positive
    double shaftTilt = 0.0;        // rad; its sign does not matter to the surface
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

// One point's coefficients, on R = tipRadius cos(precone) and the free-stream wind V (not its component along a tilted
// shaft): Cp = P / (1/2 rho pi R^2 V^3), Ct = T / (1/2 rho pi R^2 V^2) with T along the shaft, Cq = Q / (1/2 rho pi
// R^3 V^2) with Q about it.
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
    double normalForce = 0.0;      // per unit length, along the normal of the node's annulus, N/m
    double tangentialForce = 0.0;  // per unit length, in the rotor plane, driving the rotor, N/m
    double pitchingMoment = 0.0;   // per unit length, about the node's span axis, nose up positive, N m/m
    bool hasRoot = true;           // false: taken without induction
};

// One node: the same solution solveBemPoint takes for it, at the pitch (rad) that places it. A node where the loss
// factor vanishes (on the tip, or the hub with that loss) is taken with its inductions held at a = 1, a' = 0.
BemNodeSolution solveBemNode(const BemRotor& rotor, std::size_t node, double tipSpeedRatio, double pitch,
                             double windSpeed);

// One operating point: tip-speed ratio Omega R / V, collective pitch (rad), wind speed (m/s).
BemPointResult solveBemPoint(const BemRotor& rotor, double tipSpeedRatio, double pitch, double windSpeed);

// The whole grid. The result is the same bit for bit however it is computed.
BemSurface computeBemSurface(const BemRotor& rotor, const BemGrid& grid);

}  // namespace discon::turbine
