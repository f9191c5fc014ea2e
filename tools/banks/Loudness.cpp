/*
 * Measures the integrated loudness of a stereo buffer: each channel is K-weighted and squared, the
 * squares are averaged over overlapping blocks summed across both channels, and the block powers
 * pass an absolute and then a relative gate before conversion to LUFS.
 */
#include "tools/banks/Loudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orv::Design
{

namespace
{
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        double process (double x) noexcept
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    /** The two K-weighting stages for a sample rate: a high shelf of about +4 dB above
        1.7 kHz, then a high-pass near 38 Hz. */
    void kWeighting (double sampleRate, Biquad& shelf, Biquad& highPass)
    {
        const double pi = 3.14159265358979323846;
        {
            const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
            const double k = std::tan (pi * f0 / sampleRate);
            const double vh = std::pow (10.0, gainDb / 20.0);
            const double vb = std::pow (vh, 0.4996667741545416);
            const double a0 = 1.0 + k / q + k * k;
            shelf = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                      2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
        }
        {
            const double f0 = 38.13547087602444, q = 0.5003270373238773;
            const double k = std::tan (pi * f0 / sampleRate);
            const double a0 = 1.0 + k / q + k * k;
            highPass = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
        }
    }

    std::vector<double> weightedSquares (const float* input, int n, double sampleRate)
    {
        Biquad shelf {}, highPass {};
        kWeighting (sampleRate, shelf, highPass);
        std::vector<double> out ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const double v = highPass.process (shelf.process ((double) input[i]));
            out[(size_t) i] = v * v;
        }
        return out;
    }

    double toLufs (double meanSquare) { return -0.691 + 10.0 * std::log10 (meanSquare); }
}

double integratedLoudness (const float* left, const float* right, int numSamples, double sampleRate)
{
    if (numSamples <= 0)
        return -200.0;

    const auto l = weightedSquares (left, numSamples, sampleRate);
    const auto r = weightedSquares (right, numSamples, sampleRate);

    // At 48000 Hz a block is 19200 samples and the hop 4800; a signal shorter than one block is
    // measured as a single block of its whole length.
    const int block = std::min (numSamples, (int) std::lround (0.4 * sampleRate));
    const int hop = std::max (1, (int) std::lround (0.1 * sampleRate));

    std::vector<double> powers;
    for (int start = 0; start + block <= numSamples; start += hop)
    {
        double sum = 0.0;
        for (int i = start; i < start + block; ++i)
            sum += l[(size_t) i] + r[(size_t) i];
        // Left and right squares are added with weight one each, so the block power is the sum of
        // the two channel mean squares.
        powers.push_back (sum / block);
    }

    auto gatedMean = [&powers] (double threshold)
    {
        double sum = 0.0;
        int count = 0;
        for (double p : powers)
            if (p > 0.0 && toLufs (p) > threshold)
            {
                sum += p;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    const double ungated = gatedMean (-70.0);
    if (ungated <= 0.0)
        return -200.0;

    // The relative gate sits 10 LU below the loudness of the blocks that passed the absolute gate;
    // a mean square of 0.1 there gives about -10.7 LUFS and a gate at about -20.7.
    const double result = gatedMean (toLufs (ungated) - 10.0);
    return result > 0.0 ? toLufs (result) : -200.0;
}

} // namespace Orv::Design
