/*
 * Makes a repeatable random wind history by giving each frequency of the Kaimal spectrum a seeded
 * random phase and transforming the result to the time domain. The samples are then scaled to unit
 * deviation and stored with the intensity, which is not applied to them here. Reading a value
 * interpolates between neighbours and wraps around at the end of the grid.
 */
#include "turbulence.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace discon::sim {

namespace {

// In-place radix-2 transform with the positive exponent (an inverse DFT without the 1/N); size a power of two.
void inverseTransform(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    // Reorders the data by bit-reversed index, which the in-place passes below rely on. j is i
    // with its bits reversed: for 8 values, 1 swaps with 4 and 3 with 6. Testing i < j swaps each
    // pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        // Adds one to the reversed counter, so the carry runs from the top bit downwards.
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = 2.0 * std::numbers::pi / static_cast<double>(length);
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> twiddle = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> even = data[start + k];
                const std::complex<double> odd = data[start + k + length / 2] * twiddle;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
            }
        }
    }
}

}  // namespace

double kaimalSpectrum(double frequency, double meanWindSpeed)
{
    const double timeScale = kKaimalLengthScale / meanWindSpeed;
    return 4.0 * timeScale / std::pow(1.0 + 6.0 * frequency * timeScale, 5.0 / 3.0);
}

Turbulence makeTurbulence(double intensity, double meanWindSpeed, double duration, std::uint64_t seed)
{
    Turbulence turbulence;
    turbulence.intensity = intensity;
    std::size_t size = 1024;
    // Doubling keeps the size a power of two, as the transform requires: 600 s at 0.1 s steps ends
    // at 8192 samples, because 4096 cover only 409.6 s.
    while (static_cast<double>(size) * turbulence.sampleStep < duration + turbulence.sampleStep) {
        size <<= 1;
    }
    // The floor of 1 m/s keeps the spectrum's time scale finite when the mean wind is zero.
    const double speed = std::max(meanWindSpeed, 1.0);
    const double frequencyStep = 1.0 / (static_cast<double>(size) * turbulence.sampleStep);

    // Random phases from the engine's raw output: std::uniform_real_distribution differs between libraries.
    std::mt19937_64 engine(seed);
    std::vector<std::complex<double>> spectrum(size);
    // Bin 0 stays zero, which gives the history a zero mean.
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double frequency = static_cast<double>(k) * frequencyStep;
        const double amplitude = std::sqrt(2.0 * kaimalSpectrum(frequency, speed) * frequencyStep);
        // The top 53 bits fill a double's mantissa exactly, giving a fraction in [0, 1) that is
        // scaled to a full turn.
        const double phase = static_cast<double>(engine() >> 11) * 0x1p-53 * 2.0 * std::numbers::pi;
        // Half the amplitude goes here and half into the mirrored conjugate bin, so the two add up
        // to one real cosine.
        spectrum[k] = std::polar(0.5 * amplitude, phase);
        spectrum[size - k] = std::conj(spectrum[k]);
    }
    inverseTransform(spectrum);

    turbulence.samples.resize(size);
    double sumSquares = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        turbulence.samples[i] = spectrum[i].real();
        sumSquares += turbulence.samples[i] * turbulence.samples[i];
    }
    // The grid drops the spectrum's tails; rescale so the intensity is exactly the one asked for.
    const double deviation = std::sqrt(sumSquares / static_cast<double>(size));
    for (double& sample : turbulence.samples) {
        sample /= deviation;
    }
    return turbulence;
}

double turbulenceAt(const Turbulence& turbulence, double time)
{
    if (turbulence.samples.empty()) {
        return 0.0;
    }
    const double position = std::max(time, 0.0) / turbulence.sampleStep;
    const double whole = std::floor(position);
    const std::size_t size = turbulence.samples.size();
    const auto index = static_cast<std::size_t>(whole) % size;
    const double fraction = position - whole;
    return turbulence.samples[index] + fraction * (turbulence.samples[(index + 1) % size] - turbulence.samples[index]);
}

}  // namespace discon::sim
