#pragma once

#include <cstdint>
#include <vector>

namespace discon::sim {

// A seeded longitudinal turbulence history of unit standard deviation with the Kaimal spectrum, sampled on a
// regular grid and linearly interpolated between samples. The wind speed it makes is V(t) (1 + intensity n(t)).
struct Turbulence {
    double intensity = 0.0;
    double sampleStep = 0.1;      // s
    std::vector<double> samples;  // n(k sampleStep), periodic over the whole grid
};

// Longitudinal length scale of the Kaimal spectrum at a hub above 60 m: 8.1 x 42 m.
inline constexpr double kKaimalLengthScale = 340.2;

// One-sided Kaimal spectral density for unit variance, 1/Hz.
double kaimalSpectrum(double frequency, double meanWindSpeed);

// Covers at least duration seconds. The same seed gives the same history on every platform.
Turbulence makeTurbulence(double intensity, double meanWindSpeed, double duration, std::uint64_t seed);

double turbulenceAt(const Turbulence& turbulence, double time);

}  // namespace discon::sim
