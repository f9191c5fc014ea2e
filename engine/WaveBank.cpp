/*
 * Builds each waveform's band-limited tables by inverse FFT. Bin k carries harmonic k's amplitude,
 * and each level keeps fewer harmonics than the one before. All levels of a waveform are scaled by
 * one gain, taken from the peak of level 0.
 */
#include "engine/WaveBank.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace Orv
{

namespace
{
    // Fundamental amplitude of each waveform.
    constexpr float fundamental[WaveBank::numWaves] = {
        1.0f, 1.0f, 1.0f, 1.0f, 1.0091578f, 1.0f, 1.0f, 0.36812454f, 1.0f, 0.7000562f, 0.5f
    };

    // This is a bump of height 1 at the centre. For example, k = 10, centre 7 and width 3 give
    // exp(-1), about 0.368.
    float gaussian (float k, float centre, float width) noexcept
    {
        const float d = (k - centre) / width;
        return std::exp (-(d * d));
    }

    // Amplitude of harmonic k (k >= 2) of waveform w, in single precision.
    float harmonic (int w, int harmonicNumber) noexcept
    {
        const float k = (float) harmonicNumber;
        const bool odd = (harmonicNumber & 1) != 0;

        switch (w)
        {
            case 1:  return 1.0f / k;
            case 2:  return 1.0f / std::pow (k, 0.85f);
            case 3:  return 1.0f / std::pow (k, 1.7f);
            case 4:  return 1.0f / k + 0.5f * gaussian (k, 7.0f, 3.0f);
            case 5:  return odd ? 1.0f / k : 0.0f;
            case 6:
                if (! odd)
                    return 0.0f;
                return (harmonicNumber % 4 == 1 ? 1.0f : -1.0f) / (k * k);
            case 7:  return std::sin (k * juce::MathConstants<float>::pi * 0.12f) / k;
            case 8:
                if (odd)
                    return 1.0f / k;
                return (harmonicNumber % 4 == 2 ? 2.4f : 3.4f) / k;
            case 9:  return 0.4f * gaussian (k, 6.0f, 1.6f) / std::sqrt (k / 6.0f);
            case 10: return 0.3f * gaussian (k, 13.0f, 2.2f) + 0.2f * gaussian (k, 21.0f, 2.5f);
            default: return 0.0f;
        }
    }
}

const WaveBank& WaveBank::get()
{
    static const WaveBank bank;
    return bank;
}

WaveBank::WaveBank()
{
    using Complex = juce::dsp::Complex<float>;

    // Order 11 gives a 2048-point transform, one cycle.
    juce::dsp::FFT fft (11);
    std::vector<Complex> spectrum ((size_t) cycleLength);
    std::vector<Complex> signal ((size_t) cycleLength);

    for (int w = 0; w < numWaves; ++w)
    {
        auto& table = tables[(size_t) w];
        table.resize ((size_t) tableLength);
        float gain = 1.0f;

        for (int level = 0; level < numLevels; ++level)
        {
            std::fill (spectrum.begin(), spectrum.end(), Complex());
            spectrum[1] = Complex (0.0f, -fundamental[w]);

            // A negative imaginary bin k gives a sine of harmonic k starting at phase 0.
            for (int k = 2; k <= (1023 >> level); ++k)
                spectrum[(size_t) k] = Complex (0.0f, -harmonic (w, k));

            // Only the real part of the inverse transform is kept below.
            fft.perform (spectrum.data(), signal.data(), true);

            float* samples = table.data() + level * levelLength;

            for (int n = 0; n < cycleLength; ++n)
                samples[n] = signal[(size_t) n].real();

            if (level == 0)
            {
                float peak = 0.0f;

                for (int n = 0; n < cycleLength; ++n)
                    peak = std::max (peak, std::abs (samples[n]));

                // Level 0 peaks at 1 after scaling. Higher levels reuse this gain so that they
                // keep level 0's scale. A silent level 0 leaves the gain at 1.
                gain = peak > 0.0f ? 1.0f / peak : 1.0f;
            }

            for (int n = 0; n < cycleLength; ++n)
                samples[n] *= gain;

            // This guard sample repeats sample 0, so interpolation at the end of the cycle needs
            // no wrap.
            samples[cycleLength] = samples[0];
        }
    }
}

WaveBank::~WaveBank() = default;

} // namespace Orv
