/*
 * Estimates the stereo true peak by upsampling each channel four times with a polyphase
 * windowed-sinc filter and keeping the largest magnitude seen. The filter's phases are built once
 * and reused; the louder channel's peak is converted to dB.
 */
#include "tools/banks/TruePeak.h"

#include <array>
#include <cmath>

namespace Orv::Design
{

namespace
{
    constexpr int factor = 4;
    constexpr int tapsPerPhase = 12;
    constexpr int numTaps = factor * tapsPerPhase;

    using Phases = std::array<std::array<double, tapsPerPhase>, factor>;

    /** A Hann-windowed sinc cut off at the original Nyquist frequency, split into its four
        phases, each scaled to pass a constant unchanged. */
    Phases makePhases()
    {
        const double pi = 3.14159265358979323846;
        Phases phases {};
        for (int n = 0; n < numTaps; ++n)
        {
            const double t = ((double) n - (numTaps - 1) * 0.5) / factor;
            const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
            const double window = 0.5 - 0.5 * std::cos (2.0 * pi * (n + 0.5) / numTaps);
            // Tap n goes to phase n % 4 at position n / 4; tap 13, for example, lands in phase 1
            // at position 3.
            phases[(size_t) (n % factor)][(size_t) (n / factor)] = sinc * window;
        }
        for (auto& phase : phases)
        {
            // Each phase's taps are scaled to sum to 1, so a constant input comes out of every
            // phase unchanged.
            double sum = 0.0;
            for (double c : phase)
                sum += c;
            for (double& c : phase)
                c /= sum;
        }
        return phases;
    }

    double channelPeak (const float* x, int n)
    {
        static const Phases phases = makePhases();
        double peak = 0.0;
        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, std::abs ((double) x[i]));
            for (const auto& phase : phases)
            {
                double sum = 0.0;
                for (int k = 0; k < tapsPerPhase; ++k)
                {
                    const int j = i - k;
                    // Samples before the start count as zero, so the first eleven outputs use only
                    // part of the filter.
                    if (j >= 0)
                        sum += phase[(size_t) k] * (double) x[j];
                }
                peak = std::max (peak, std::abs (sum));
            }
        }
        return peak;
    }
}

double truePeak (const float* left, const float* right, int numSamples)
{
    const double peak = std::max (channelPeak (left, numSamples), channelPeak (right, numSamples));
    // An all-zero signal would make log10 fail, so it returns -200 instead.
    return peak > 0.0 ? 20.0 * std::log10 (peak) : -200.0;
}

} // namespace Orv::Design
