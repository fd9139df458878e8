#pragma once

#include "model/always_inline.h"

namespace discon {

constexpr int kStateCount = 2;

// One step of the classical fourth-order Runge-Kutta method over the two states, inlined into the step so that the
// stages' values stay in registers (the step hands it the record's work arrays, which receive each value as it is
// formed). y0 is the state at the start of the step and k[0] its derivatives (the major evaluation's); evaluate(x, k,
// last) writes the derivatives at the stage state x into k, and is told whether this is the last stage, whose demands
// are the ones the step leaves behind. On return k holds the four stages' derivatives and x the new state.
template <typename Evaluate>
DISCON_ALWAYS_INLINE inline void integrateRK4(double h, const double (&y0)[kStateCount], double (&k)[4][kStateCount],
                                              double (&x)[kStateCount], Evaluate&& evaluate)
{
    const double hh = h * 0.5;
    for (int i = 0; i < kStateCount; ++i) {
        x[i] = hh * k[0][i] + y0[i];
    }
    evaluate(x, k[1], false);

    for (int i = 0; i < kStateCount; ++i) {
        x[i] = k[1][i] * hh + y0[i];
    }
    evaluate(x, k[2], false);

    for (int i = 0; i < kStateCount; ++i) {
        x[i] = k[2][i] * h + y0[i];
    }
    evaluate(x, k[3], true);

    const double weight = h / 6.0;
    for (int i = 0; i < kStateCount; ++i) {
        x[i] = (((k[1][i] * 2.0 + k[0][i]) + k[2][i] * 2.0) + k[3][i]) * weight + y0[i];
    }
}

}  // namespace discon
