#pragma once

// Rotors of our own making for the blade-element momentum tests and benchmark.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "rotor_bem.h"

namespace discon::turbine::test {

constexpr double kDegree = std::numbers::pi / 180.0;

// A thin airfoil over the whole circle: attached lift of slope 2 pi up to the stall angle, then a flat plate; drag
// rising from its minimum to the flat plate's. Continuous, so that it can be sampled on any angles.
inline AirfoilPolar stallingPolar(double reynolds, double stallDegrees, double minimumDrag, std::size_t angles)
{
    AirfoilPolar polar;
    polar.reynolds = reynolds;
    const double stall = stallDegrees * kDegree;
    const double attachedEnd = 2.0 * std::numbers::pi * stall;
    for (std::size_t i = 0; i < angles; ++i) {
        const double alpha = -std::numbers::pi +
                             2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(angles - 1);
        const double flatPlate = 2.0 * std::sin(alpha) * std::cos(alpha);
        double lift = flatPlate;
        if (std::abs(alpha) <= stall) {
            lift = 2.0 * std::numbers::pi * alpha;
        } else if (std::abs(alpha) <= 2.0 * stall) {
            // From the attached lift at the stall angle down to the flat plate at twice that angle.
            const double t = (std::abs(alpha) - stall) / stall;
            const double plateEnd = 2.0 * std::sin(2.0 * stall) * std::cos(2.0 * stall);
            lift = std::copysign((1.0 - t) * attachedEnd + t * plateEnd, alpha);
        }
        polar.angleOfAttack.push_back(alpha);
        polar.lift.push_back(lift);
        polar.drag.push_back(minimumDrag + 1.8 * std::sin(alpha) * std::sin(alpha));
    }
    return polar;
}

// A three-bladed rotor of 63 m designed near the Betz optimum at a tip-speed ratio of 7.5 with a design lift of 1,
// its chord capped at 4.6 m and blended into 3.5 m at the root; the airfoils grow thicker towards the root (more drag,
// a later stall).
inline BemRotor referenceSizedRotor(std::size_t nodeCount = 19, std::size_t airfoilCount = 8,
                                    std::size_t anglesPerPolar = 136)
{
    BemRotor rotor;
    rotor.bladeCount = 3;
    rotor.hubRadius = 1.5;
    rotor.tipRadius = 63.0;
    rotor.precone = -2.5 * kDegree;
    for (std::size_t j = 0; j < airfoilCount; ++j) {
        const double thickness = 1.0 - static_cast<double>(j) / static_cast<double>(airfoilCount - 1);
        Airfoil airfoil;
        airfoil.name = "af" + std::to_string(j + 1);
        airfoil.polars.push_back(
            stallingPolar(7.5e5, 8.0 + 6.0 * thickness, 0.006 + 0.05 * (1.0 - thickness), anglesPerPolar));
        rotor.airfoils.push_back(airfoil);
    }
    const double length = rotor.tipRadius - rotor.hubRadius;
    for (std::size_t i = 0; i < nodeCount; ++i) {
        const double fraction = static_cast<double>(i) / static_cast<double>(nodeCount - 1);
        BladeNode node;
        node.span = length * fraction;
        const double r = rotor.hubRadius + node.span;
        const double phi = std::atan(2.0 / (3.0 * 7.5 * r / rotor.tipRadius));
        const double design = 4.0 * std::numbers::pi * r * std::sin(phi) * std::sin(phi) / (3.0 * std::cos(phi));
        const double root = std::clamp((fraction - 0.05) / 0.2, 0.0, 1.0);
        node.chord = (1.0 - root) * 3.5 + root * std::min(design, 4.6);
        node.twist = std::min(phi - 6.0 * kDegree, 13.0 * kDegree);
        node.airfoil = std::min(airfoilCount - 1,
                                static_cast<std::size_t>(fraction * 1.5 * static_cast<double>(airfoilCount)));
        rotor.nodes.push_back(node);
    }
    return rotor;
}

inline std::vector<double> steps(double first, double step, std::size_t count)
{
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(first + step * static_cast<double>(i));
    }
    return values;
}

}  // namespace discon::turbine::test
