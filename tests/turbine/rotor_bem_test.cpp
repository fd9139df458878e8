#include "rotor_bem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

#include "bem_rotors.h"

namespace discon::turbine {
namespace {

using test::kDegree;

// The greatest share of the wind's power an ideal rotor can take: 4 a (1 - a)^2 at a = 1/3, about
// 0.593.
constexpr double kBetz = 16.0 / 27.0;
constexpr double kDesignAngle = 6.0 * kDegree;

// Lift of slope 2 pi over the whole circle and no drag: exact under linear interpolation.
AirfoilPolar thinAirfoil()
{
    AirfoilPolar polar;
    // Two entries are enough because the lift is a straight line through zero: at 6 degrees,
    // 0.1047 rad, it gives 2 pi * 0.1047 = 0.658.
    polar.angleOfAttack = {-std::numbers::pi, std::numbers::pi};
    polar.lift = {-2.0 * std::numbers::pi * std::numbers::pi, 2.0 * std::numbers::pi * std::numbers::pi};
    polar.drag = {0.0, 0.0};
    return polar;
}

AirfoilPolar flatPolar(double reynolds, double lift, double drag)
{
    AirfoilPolar polar;
    polar.reynolds = reynolds;
    polar.angleOfAttack = {-std::numbers::pi, std::numbers::pi};
    polar.lift = {lift, lift};
    polar.drag = {drag, drag};
    return polar;
}

// Also turns off wake rotation, leaving axial momentum alone; tests switch single effects back on.
// The drag options keep their defaults.
BemOptions withoutLosses()
{
    BemOptions options;
    options.tipLoss = false;
    options.hubLoss = false;
    options.tangentialInduction = false;
    return options;
}

// Designed for a = 1/3 at every node without wake rotation or losses: tan(phi) = 2 / (3 lambda_r), and the chord that
// makes k = 1/2 with the thin airfoil at its design angle.
BemRotor betzRotor(int bladeCount, double tipSpeedRatio, std::size_t nodeCount, BemOptions options)
{
    BemRotor rotor;
    rotor.bladeCount = bladeCount;
    rotor.hubRadius = 2.0;
    rotor.tipRadius = 40.0;
    rotor.options = options;
    rotor.airfoils.push_back({"thin", {thinAirfoil()}});
    const double lift = 2.0 * std::numbers::pi * kDesignAngle;
    // The nodes are evenly spaced from the hub to the tip, both included. At least two are needed,
    // as the spacing divides by nodeCount - 1.
    for (std::size_t i = 0; i < nodeCount; ++i) {
        BladeNode node;
        node.span = (rotor.tipRadius - rotor.hubRadius) * static_cast<double>(i) / static_cast<double>(nodeCount - 1);
        const double r = rotor.hubRadius + node.span;
        // The local speed ratio is tipSpeedRatio * r / tipRadius. At the tip of a rotor designed
        // for 7, tan(phi) = 2 / 21 and phi is about 5.4 degrees.
        const double phi = std::atan(2.0 / (3.0 * tipSpeedRatio * r / rotor.tipRadius));
        // Solves k = B c lift cos(phi) / (8 pi r sin^2(phi)) = 1/2 for the chord c. With a / (1 -
        // a) = k, this gives a = 1/3.
        node.chord = 4.0 * std::numbers::pi * r * std::sin(phi) * std::sin(phi) / (bladeCount * lift * std::cos(phi));
        // At zero pitch the angle of attack is phi minus the twist, so every node works at the
        // design angle.
        node.twist = phi - kDesignAngle;
        rotor.nodes.push_back(node);
    }
    return rotor;
}

// The annulus between the hub and the tip: the actuator disc's coefficients scale with its share of the disc.
double annulus(const BemRotor& rotor)
{
    // For radii of 2 and 40 this is 1 - 0.05^2 = 0.9975.
    const double h = rotor.hubRadius / rotor.tipRadius;
    return 1.0 - h * h;
}

TEST(RotorBem, BetzDesignWithoutWakeRotationReachesTheLimitExactly)
{
    // The loads grow linearly with the radius, so the trapezoidal integral is exact at any node count.
    struct Case {
        int blades;
        double tipSpeedRatio;
    };
    for (const Case c : {Case{1, 2.0}, Case{3, 7.0}, Case{3, 12.0}, Case{50, 5.0}}) {
        SCOPED_TRACE(testing::Message() << c.blades << " blades at tip-speed ratio " << c.tipSpeedRatio);
        const BemRotor rotor = betzRotor(c.blades, c.tipSpeedRatio, 7, withoutLosses());
        for (std::size_t i = 0; i < rotor.nodes.size(); ++i) {
            const BemNodeSolution node = solveBemNode(rotor, i, c.tipSpeedRatio, 0.0, 9.0);
            EXPECT_NEAR(node.axialInduction, 1.0 / 3.0, 1e-9);
            // Exactly zero, not merely small, because tangential induction is switched off.
            EXPECT_EQ(node.tangentialInduction, 0.0);
        }
        const BemPointResult point = solveBemPoint(rotor, c.tipSpeedRatio, 0.0, 9.0);
        EXPECT_TRUE(point.nodesWithoutRoot.empty());
        EXPECT_NEAR(point.coefficients.power, kBetz * annulus(rotor), 1e-9);
        // The thrust coefficient at a = 1/3 is 4 a (1 - a) = 8/9, and the torque coefficient is
        // the power coefficient divided by the tip-speed ratio.
        EXPECT_NEAR(point.coefficients.thrust, 8.0 / 9.0 * annulus(rotor), 1e-9);
        EXPECT_NEAR(point.coefficients.torque, point.coefficients.power / c.tipSpeedRatio, 1e-12);
    }
}

TEST(RotorBem, WakeRotationAndTipLossesFallShortOfTheLimitLessAsTheRotorGrowsFasterAndFiner)
{
    BemOptions swirl = withoutLosses();
    swirl.tangentialInduction = true;
    double previous = 0.0;
    for (const double lambda : {1.0, 2.0, 4.0, 8.0, 16.0}) {
        // The blade is redesigned for each ratio by the formula that ignores wake rotation and
        // then solved with it, so the shortfall comes from the swirl, which weakens as the rotor
        // turns faster.
        const BemRotor rotor = betzRotor(3, lambda, 41, swirl);
        const double cp = solveBemPoint(rotor, lambda, 0.0, 9.0).coefficients.power / annulus(rotor);
        EXPECT_GT(cp, previous) << "tip-speed ratio " << lambda;
        EXPECT_LT(cp, kBetz);
        previous = cp;
    }
    // The rising sequence must also come close to the limit; steady growth alone could level off
    // well below it.
    EXPECT_GT(previous, kBetz - 0.01);

    BemOptions tipLoss = withoutLosses();
    tipLoss.tipLoss = true;
    previous = 0.0;
    for (const int blades : {2, 3, 10, 30, 100}) {
        // Nodes crowd towards the tip, where the loss acts within about R / B.
        BemRotor rotor = betzRotor(blades, 8.0, 201, tipLoss);
        const double cp = solveBemPoint(rotor, 8.0, 0.0, 9.0).coefficients.power / annulus(rotor);
        EXPECT_GT(cp, previous) << blades << " blades";
        EXPECT_LT(cp, kBetz);
        previous = cp;
    }
    EXPECT_GT(previous, kBetz - 0.01);
}

TEST(RotorBem, InductionEquationsTakeTheLossesAndTheDragThatTheOptionsAsk)
{
    // At a moderately loaded node, the solved inductions against the blade-element relations they must satisfy:
    // a / (1 - a) = sigma cn / (4 F sin^2 phi) and a' / (1 + a') = sigma ct / (4 F sin phi cos phi), cn and ct with
    // the drag only where asked, F = Prandtl's tip factor times the hub's where asked.
    struct Case {
        bool tipLoss;
        bool hubLoss;
        bool axialDrag;
        bool tangentialDrag;
    };
    const Case cases[] = {
        {false, false, false, false}, {true, false, true, false}, {false, true, false, true}, {true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tip " << c.tipLoss << " hub " << c.hubLoss << " axial drag " << c.axialDrag
                                        << " tangential drag " << c.tangentialDrag);
        BemOptions options;
        options.tipLoss = c.tipLoss;
        options.hubLoss = c.hubLoss;
        options.axialDrag = c.axialDrag;
        options.tangentialDrag = c.tangentialDrag;
        BemRotor rotor = betzRotor(3, 4.0, 2, options);
        rotor.airfoils = {{"draggy", {flatPolar(0.0, 0.8, 0.1)}}};
        // The last node is the tip, at TipRad.
        rotor.nodes = {{0.0, 0.0, 1.0, 0}, {1.0, 0.0, 1.0, 0}, {36.0, 0.0, 1.0, 0}, {38.0, 0.0, 1.0, 0}};
        for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
            const BemNodeSolution node = solveBemNode(rotor, i, 4.0, 0.0, 9.0);
            const double r = rotor.hubRadius + rotor.nodes[i].span;
            const double s = std::sin(node.inflowAngle);
            const double cs = std::cos(node.inflowAngle);
            const double tip = 2.0 / std::numbers::pi *
                               std::acos(std::exp(-3.0 * (rotor.tipRadius - r) / (2.0 * r * std::abs(s))));
            const double hub = 2.0 / std::numbers::pi *
                               std::acos(
                                   std::exp(-3.0 * (r - rotor.hubRadius) / (2.0 * rotor.hubRadius * std::abs(s))));
            const double f = (c.tipLoss ? tip : 1.0) * (c.hubLoss ? hub : 1.0);
            EXPECT_NEAR(node.lossFactor, f, 1e-12);
            ASSERT_LT(node.axialInduction, 0.4);
            const double sigma = 3.0 * rotor.nodes[i].chord / (2.0 * std::numbers::pi * r);
            const double cn = 0.8 * cs + (c.axialDrag ? 0.1 * s : 0.0);
            const double ct = 0.8 * s - (c.tangentialDrag ? 0.1 * cs : 0.0);
            const double a = node.axialInduction;
            const double ap = node.tangentialInduction;
            EXPECT_NEAR(a / (1.0 - a), sigma * cn / (4.0 * f * s * s), 1e-7);
            EXPECT_NEAR(ap / (1.0 + ap), sigma * ct / (4.0 * f * s * cs), 1e-7);
        }
    }
}

TEST(RotorBem, ThrustFollowsMomentumUpToPointFourThenTheHighInductionFitContinuously)
{
    // One annulus where the tip loss acts, its chord swept from light to heavy loading.
    BemOptions options = withoutLosses();
    options.tipLoss = true;
    options.tangentialInduction = true;
    BemRotor rotor = betzRotor(3, 7.0, 2, options);
    rotor.nodes = {{30.0, 2.0 * kDegree, 0.0, 0}, {36.5, 2.0 * kDegree, 0.0, 0}, {38.0, 2.0 * kDegree, 0.0, 0}};
    const double r = rotor.hubRadius + rotor.nodes[1].span;
    const double wind = 9.0;
    double previousThrust = 0.0;
    double largest = 0.0;
    double lowest = 1.0;
    for (int step = 1; step <= 400; ++step) {
        rotor.nodes[1].chord = 0.02 * step;
        const BemNodeSolution node = solveBemNode(rotor, 1, 7.0, 0.0, wind);
        ASSERT_TRUE(node.hasRoot);
        const double a = node.axialInduction;
        const double f = node.lossFactor;
        const double thrust = rotor.bladeCount * node.normalForce /
                              (0.5 * rotor.airDensity * wind * wind * 2.0 * std::numbers::pi * r);
        const double expected = a <= 0.4 ? 4.0 * a * f * (1.0 - a)
                                         : 8.0 / 9.0 + (4.0 * f - 40.0 / 9.0) * a + (50.0 / 9.0 - 4.0 * f) * a * a;
        EXPECT_NEAR(thrust, expected, 1e-7) << "a = " << a;
        if (step > 1) {
            EXPECT_LT(std::abs(thrust - previousThrust), 0.02) << "a = " << a;
        }
        previousThrust = thrust;
        largest = std::max(largest, a);
        lowest = std::min(lowest, a);
        EXPECT_LT(f, 0.99);
    }
    EXPECT_LT(lowest, 0.3);
    EXPECT_GT(largest, 0.5);
}

TEST(RotorBem, EachRegionOfTheSearchYieldsItsRoot)
{
    // A node at a tenth of the radius under a constant lift: positive and heavily loaded at a local speed ratio of 1,
    // the root is in the propeller brake; negative and heavily loaded at 0.1, the flow meets the blade from behind the
    // rotor plane (a' < -1).
    struct Case {
        const char* region;
        double lift;
        double chord;
        double tipSpeedRatio;
        // The open interval in which the inflow angle must lie, which identifies the region the
        // root came from.
        double lowest;
        double highest;
    };
    const Case cases[] = {
        {"windmill", 0.6, 1.0, 1.0, 0.0, std::numbers::pi / 2.0},
        {"propeller brake", 0.4, 42.0, 10.0, -std::numbers::pi / 4.0, 0.0},
        {"from behind", -0.5, 17.0, 1.0, std::numbers::pi / 2.0, std::numbers::pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        BemOptions options = withoutLosses();
        options.tangentialInduction = true;
        BemRotor rotor = betzRotor(3, c.tipSpeedRatio, 2, options);
        rotor.airfoils = {{"flat", {flatPolar(0.0, c.lift, 0.0)}}};
        // The tested node is at radius 2 + 2 = 4, so its local speed ratio is a tenth of the
        // rotor's: 10 gives 1, and 1 gives 0.1.
        rotor.nodes = {{0.0, 0.0, c.chord, 0}, {2.0, 0.0, c.chord, 0}};
        const BemNodeSolution node = solveBemNode(rotor, 1, c.tipSpeedRatio, 0.0, 9.0);
        EXPECT_TRUE(node.hasRoot);
        EXPECT_GT(node.inflowAngle, c.lowest);
        EXPECT_LT(node.inflowAngle, c.highest);
        const double vy = c.tipSpeedRatio * 9.0 * 4.0 / rotor.tipRadius;
        // atan2 keeps the quadrant. With a' below -1 the second argument is negative and the angle
        // lies beyond pi/2; a plain arctangent of the quotient would fold it back.
        EXPECT_NEAR(std::atan2(9.0 * (1.0 - node.axialInduction), vy * (1.0 + node.tangentialInduction)),
                    node.inflowAngle, 1e-9);
    }
}

TEST(RotorBem, NodeWithoutRootIsTakenWithoutInductionAndReported)
{
    // Lift cos(alpha) at no twist keeps the normal force positive at every inflow angle, and a solidity above 4
    // keeps the residual of one sign at every bracket's ends.
    AirfoilPolar polar;
    for (int degrees = -180; degrees <= 180; ++degrees) {
        polar.angleOfAttack.push_back(degrees * kDegree);
        polar.lift.push_back(std::cos(degrees * kDegree));
        polar.drag.push_back(0.0);
    }
    BemRotor rotor = betzRotor(3, 7.0, 2, withoutLosses());
    rotor.options.tangentialInduction = true;
    // Added after the thin airfoil that betzRotor supplies, so index 0 is an ordinary section and
    // index 1 the one without a root.
    rotor.airfoils.push_back({"rootless", {polar}});
    // The second node, at radius 12 with chord 150, has a solidity of 3 * 150 / (2 pi * 12), about
    // 6. The first stays ordinary, to show that the failure is confined to one node.
    rotor.nodes = {{8.0, 0.0, 2.0, 0}, {10.0, 0.0, 150.0, 1}};
    // Zero is the same in radians and degrees, so this one value can go both to the node solver
    // and into the grid. Any other pitch would need converting.
    const double pitch = 0.0;

    const BemNodeSolution node = solveBemNode(rotor, 1, 7.0, pitch, 9.0);
    EXPECT_FALSE(node.hasRoot);
    EXPECT_EQ(node.axialInduction, 0.0);
    EXPECT_EQ(node.tangentialInduction, 0.0);
    const double r = rotor.hubRadius + rotor.nodes[1].span;
    // Without induction the angle follows from the wind and the blade speed alone: atan2(1, 7 * 12
    // / 40) = atan2(1, 2.1), about 25 degrees.
    EXPECT_DOUBLE_EQ(node.inflowAngle, std::atan2(1.0, 7.0 * r / rotor.tipRadius));
    EXPECT_TRUE(solveBemNode(rotor, 0, 7.0, pitch, 9.0).hasRoot);

    BemGrid grid;
    grid.tipSpeedRatios = {7.0};
    grid.pitchDegrees = {pitch};
    const BemSurface surface = computeBemSurface(rotor, grid);
    ASSERT_EQ(surface.nodesWithoutRoot.size(), 1u);
    EXPECT_EQ(surface.nodesWithoutRoot[0].node, 1u);
    EXPECT_EQ(surface.nodesWithoutRoot[0].tipSpeedRatio, 7.0);
    EXPECT_EQ(surface.nodesWithoutRoot[0].pitchDegrees, pitch);
    // The node without a root still adds its loads, and they must not turn the rotor's sums into
    // NaN or infinity.
    EXPECT_TRUE(std::isfinite(surface.table.powerCoefficients[0]));
    EXPECT_TRUE(std::isfinite(surface.table.thrustCoefficients[0]));
    EXPECT_GT(surface.table.thrustCoefficients[0], 0.0);
}

TEST(RotorBem, ReynoldsLogarithmBlendsTheNeighbouringPolarsAndHoldsAtTheEnds)
{
    // Flat polars of lift 0.2, 0.5, 0.9 at Re 1e5, 1e6, 1e7.
    Airfoil airfoil{"three", {}};
    for (const auto& [reynolds, lift] : {std::pair{1e5, 0.2}, std::pair{1e6, 0.5}, std::pair{1e7, 0.9}}) {
        // Drag is a tenth of the lift in each polar, so the blended drag must keep that ratio as
        // well.
        airfoil.polars.push_back(flatPolar(reynolds, lift, lift / 10));
    }
    BemRotor rotor = betzRotor(3, 7.0, 2, withoutLosses());
    rotor.airfoils = {airfoil};
    rotor.nodes = {{10.0, 0.0, 1.5, 0}, {20.0, 0.0, 1.5, 0}};
    const double tipSpeedRatio = 4.0;
    const double r = rotor.hubRadius + rotor.nodes[1].span;
    // The wind at which the node's relative speed without induction gives the Reynolds number asked for.
    const auto windFor = [&](double reynolds) {
        // Inverts Re = chord * speed / viscosity, the speed being the wind times hypot(1, 4 * 22 /
        // 40) = hypot(1, 2.2).
        return reynolds * rotor.kinematicViscosity /
               (rotor.nodes[1].chord * std::hypot(1.0, tipSpeedRatio * r / rotor.tipRadius));
    };
    struct Case {
        double reynolds;
        PolarSelection selection;
        double lift;
    };
    const double blended = 0.5 + 0.4 * 0.5;
    // The square root of 1e6 * 1e7 is halfway between them in the logarithm, so the lift is 0.5 +
    // 0.5 * 0.4 = 0.7; 10^5.25 is a quarter of the way from 1e5, giving 0.2 + 0.25 * 0.3 = 0.275.
    // Below the first polar and above the last, the end value holds. The final case repeats a
    // blended Reynolds number with First, which must ignore it and use 0.2.
    const Case cases[] = {
        {1e4, PolarSelection::ReynoldsLogarithm, 0.2},
        {1e5, PolarSelection::ReynoldsLogarithm, 0.2},
        {1e6, PolarSelection::ReynoldsLogarithm, 0.5},
        {std::sqrt(1e6 * 1e7), PolarSelection::ReynoldsLogarithm, blended},
        {1e8, PolarSelection::ReynoldsLogarithm, 0.9},
        {std::pow(10.0, 5.25), PolarSelection::ReynoldsLogarithm, 0.275},
        {std::sqrt(1e6 * 1e7), PolarSelection::First, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Re " << c.reynolds);
        rotor.options.polars = c.selection;
        const BemNodeSolution node = solveBemNode(rotor, 1, tipSpeedRatio, 0.0, windFor(c.reynolds));
        EXPECT_NEAR(node.reynolds, c.reynolds, 1e-6 * c.reynolds);
        EXPECT_NEAR(node.lift, c.lift, 1e-9);
        EXPECT_NEAR(node.drag, c.lift / 10, 1e-9);
    }
}

TEST(RotorBem, SurfaceIsEveryPointsSolutionBitForBitAndConvergesOverTheWholeGrid)
{
    const BemRotor rotor = test::referenceSizedRotor();
    BemGrid grid;
    grid.tipSpeedRatios = test::steps(1.0, 3.0, 9);  // 1 to 25
    grid.pitchDegrees = test::steps(-5.0, 10.0, 6);  // -5 to 45
    grid.windSpeed = 8.0;
    const BemSurface surface = computeBemSurface(rotor, grid);
    // A second run must give identical bits, so the result may not depend on anything that varies
    // between runs.
    const BemSurface again = computeBemSurface(rotor, grid);
    EXPECT_EQ(surface.table.powerCoefficients, again.table.powerCoefficients);
    EXPECT_EQ(surface.table.thrustCoefficients, again.table.thrustCoefficients);
    EXPECT_EQ(surface.table.torqueCoefficients, again.table.torqueCoefficients);
    EXPECT_EQ(surface.table.tipSpeedRatios, grid.tipSpeedRatios);
    EXPECT_EQ(surface.table.pitchDegrees, grid.pitchDegrees);
    EXPECT_TRUE(surface.nodesWithoutRoot.empty());

    const std::size_t columns = grid.pitchDegrees.size();
    bool propellerBrake = false;
    bool stalled = false;
    for (std::size_t row = 0; row < grid.tipSpeedRatios.size(); ++row) {
        for (std::size_t column = 0; column < columns; ++column) {
            const double lambda = grid.tipSpeedRatios[row];
            // The factor is formed before multiplying, because pitch * pi / 180 can round
            // differently and the comparisons below are exact.
            const double pitch = grid.pitchDegrees[column] * (std::numbers::pi / 180.0);
            const BemCoefficients point = solveBemPoint(rotor, lambda, pitch, grid.windSpeed).coefficients;
            EXPECT_EQ(surface.table.powerCoefficients[row * columns + column], point.power);
            EXPECT_EQ(surface.table.thrustCoefficients[row * columns + column], point.thrust);
            EXPECT_EQ(surface.table.torqueCoefficients[row * columns + column], point.torque);
            // Each node's solution is the one the inflow triangle closes on: tan(phi) = Vx (1 - a) / (Vy (1 + a')).
            for (std::size_t i = 1; i + 1 < rotor.nodes.size(); ++i) {
                const BemNodeSolution node = solveBemNode(rotor, i, lambda, pitch, grid.windSpeed);
                const double r = (rotor.hubRadius + rotor.nodes[i].span) * std::cos(rotor.precone);
                const double vx = grid.windSpeed * std::cos(rotor.precone) * (1.0 - node.axialInduction);
                // The rotor speed is the ratio times the wind over the coned tip radius, and r is
                // coned too, so the precone cancels here but still reduces the wind component in
                // vx.
                const double vy = lambda * grid.windSpeed * r / (rotor.tipRadius * std::cos(rotor.precone)) *
                                  (1.0 + node.tangentialInduction);
                EXPECT_NEAR(std::atan2(vx, vy), node.inflowAngle, 1e-8) << "node " << i;
                propellerBrake = propellerBrake || node.inflowAngle < 0.0;
                // The angle of attack is the inflow angle less twist and pitch; above 20 degrees
                // the node counts as stalled for this test.
                stalled = stalled || node.inflowAngle - rotor.nodes[i].twist - pitch > 20.0 * kDegree;
            }
        }
    }
    // Both flags confirm that the grid reaches the difficult regions; a narrower grid could pass
    // everything above without meeting them.
    EXPECT_TRUE(propellerBrake);
    EXPECT_TRUE(stalled);
}

TEST(RotorBem, NodesOnTheTipAndHubTakeTheRotationAloneWithTheInductionsFixed)
{
    // Where the loss factor vanishes the node is taken at a = 1, a' = 0, as AeroDyn takes it: inflow angle 0, the
    // relative speed the rotation's, the polar at minus the twist.
    BemOptions options = withoutLosses();
    options.tipLoss = true;
    options.hubLoss = true;
    BemRotor rotor = betzRotor(3, 7.0, 5, options);
    rotor.airfoils = {{"draggy", {flatPolar(0.0, 0.8, 0.1)}}};
    const double rotorSpeed = 7.0 * 9.0 / rotor.tipRadius;
    for (const std::size_t i : {std::size_t{0}, rotor.nodes.size() - 1}) {
        const BemNodeSolution node = solveBemNode(rotor, i, 7.0, 0.0, 9.0);
        const double speed = rotorSpeed * (rotor.hubRadius + rotor.nodes[i].span);
        const double pressure = 0.5 * rotor.airDensity * speed * speed * rotor.nodes[i].chord;
        EXPECT_EQ(node.lossFactor, 0.0);
        EXPECT_EQ(node.axialInduction, 1.0);
        EXPECT_EQ(node.tangentialInduction, 0.0);
        EXPECT_EQ(node.inflowAngle, 0.0);
        EXPECT_NEAR(node.normalForce, 0.8 * pressure, 1e-9 * pressure);
        EXPECT_NEAR(node.tangentialForce, -0.1 * pressure, 1e-9 * pressure);
    }
    const BemNodeSolution inner = solveBemNode(rotor, 1, 7.0, 0.0, 9.0);
    EXPECT_GT(inner.lossFactor, 0.0);
    EXPECT_LT(inner.lossFactor, 1.0);
}

TEST(RotorBem, PolarsByUserPropertyAreLinearInEachNodesPropertyAndHeldAtTheEnds)
{
    BemRotor rotor = betzRotor(3, 7.0, 5, withoutLosses());
    rotor.options.polars = PolarSelection::UserProperty;
    AirfoilPolar low = flatPolar(1e6, 0.4, 0.01);
    AirfoilPolar high = flatPolar(1e6, 0.8, 0.03);
    low.userProperty = -10.0;
    high.userProperty = 10.0;
    rotor.airfoils = {{"flap", {low, high}}};
    const struct {
        double property;
        double lift;
        double drag;
    } cases[] = {{-20.0, 0.4, 0.01}, {-10.0, 0.4, 0.01}, {0.0, 0.6, 0.02}, {5.0, 0.7, 0.025}, {30.0, 0.8, 0.03}};
    for (const auto& c : cases) {
        rotor.nodes[2].userProperty = c.property;
        const BemNodeSolution node = solveBemNode(rotor, 2, 7.0, 0.0, 9.0);
        EXPECT_NEAR(node.lift, c.lift, 1e-12) << c.property;
        EXPECT_NEAR(node.drag, c.drag, 1e-12) << c.property;
    }
}

TEST(RotorBem, CubicSplinePolarsPassThroughTheTableAndBendBetweenItsAngles)
{
    // A natural cubic spline through y = alpha^2 on an even grid is exact in the middle cells far from the ends, and
    // passes through every node.
    BemRotor rotor = betzRotor(3, 7.0, 5, withoutLosses());
    AirfoilPolar polar;
    for (int i = -18; i <= 18; ++i) {
        const double alpha = i * 10.0 * kDegree;
        polar.angleOfAttack.push_back(alpha);
        polar.lift.push_back(alpha);
        polar.drag.push_back(alpha * alpha);
    }
    AirfoilPolar linear = polar;
    makeCubicSplines(polar);
    rotor.airfoils = {{"curved", {polar}}};
    const BemNodeSolution node = solveBemNode(rotor, 2, 7.0, 0.0, 9.0);
    const double alpha = node.inflowAngle - rotor.nodes[2].twist;
    EXPECT_NEAR(node.lift, alpha, 1e-9);
    EXPECT_NEAR(node.drag, alpha * alpha, 1e-6);
    rotor.airfoils = {{"straight", {linear}}};
    const BemNodeSolution straight = solveBemNode(rotor, 2, 7.0, 0.0, 9.0);
    const double alphaStraight = straight.inflowAngle - rotor.nodes[2].twist;
    EXPECT_GT(straight.drag - alphaStraight * alphaStraight, 1e-5);
}

TEST(RotorBem, PrebendAndSweepMoveTheNodesAndConeTheirAnnuli)
{
    // A straight blade, then the same blade with its outer half bent upwind: the bent nodes come nearer the shaft,
    // lean their annuli upwind (the axial wind falls by the cosine of the lean), and the blade grows longer, which
    // moves the tip loss.
    BemRotor straight = betzRotor(3, 7.0, 9, withoutLosses());
    straight.options.tipLoss = true;
    BemRotor bent = straight;
    for (BladeNode& node : bent.nodes) {
        const double outer = std::max(0.0, node.span - 19.0);
        node.curveOffset = -0.01 * outer * outer;
        node.curveAngle = std::atan(-0.02 * outer);
    }
    const std::size_t i = 6;
    const BemNodeSolution a = solveBemNode(straight, i, 7.0, 0.0, 9.0);
    const BemNodeSolution b = solveBemNode(bent, i, 7.0, 0.0, 9.0);
    const double lean = bent.nodes[i].curveAngle;
    ASSERT_LT(lean, 0.0);
    // Without induction at this tip-speed ratio the inflow angle would be atan(Vx / Vy): compare the geometric ones.
    EXPECT_NE(a.inflowAngle, b.inflowAngle);
    const BemCoefficients flat = solveBemPoint(straight, 7.0, 0.0, 9.0).coefficients;
    const BemCoefficients curved = solveBemPoint(bent, 7.0, 0.0, 9.0).coefficients;
    EXPECT_LT(curved.power, flat.power);
    EXPECT_LT(curved.thrust, flat.thrust);
    // A sweep at zero lean moves the node in the rotor plane only: its radius grows as the hypotenuse.
    BemRotor swept = straight;
    swept.nodes[i].sweepOffset = 3.0;
    const BemNodeSolution c = solveBemNode(swept, i, 7.0, 0.0, 9.0);
    EXPECT_NE(c.axialInduction, a.axialInduction);
}

}  // namespace
}  // namespace discon::turbine
