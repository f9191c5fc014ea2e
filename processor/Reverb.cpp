#include "processor/Reverb.h"

#include <algorithm>
#include <cstring>

namespace
{
    // The longest run worked on at once (shorter where a delay line is shorter).
    constexpr int maxRun = 64;
    constexpr int numLines = 2 * Orv::Reverb::numCombs;

    typedef float Float4 __attribute__ ((vector_size (16)));

    // Where the framework flushes tiny values (adding and taking away 0.1, on Intel
    // processors) the reverb does the same, so that both keep identical state.
    constexpr bool flushesTinyValues()
    {
        float x = 1.0e-20f;
        JUCE_UNDENORMALISE (x);
        return x != 1.0e-20f;
    }

    template <typename Value>
    inline void flushTiny (Value& x) noexcept
    {
        if constexpr (flushesTinyValues())
        {
            x += 0.1f;
            x -= 0.1f;
        }
    }

    inline Float4 load (const float* p) noexcept
    {
        Float4 v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    inline void store (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof v); }

    inline Float4 splat (float x) noexcept { return Float4 { x, x, x, x }; }

    /** Four rows of four become four columns: afterwards a holds the first element of each
        row, b the second, and so on. */
    inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        const Float4 ab0 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
        const Float4 ab1 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
        const Float4 cd0 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
        const Float4 cd1 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
        a = __builtin_shufflevector (ab0, cd0, 0, 1, 4, 5);
        b = __builtin_shufflevector (ab0, cd0, 2, 3, 6, 7);
        c = __builtin_shufflevector (ab1, cd1, 0, 1, 4, 5);
        d = __builtin_shufflevector (ab1, cd1, 2, 3, 6, 7);
    }

    /** The per-sample values of one run that all combs share. */
    struct CombControls
    {
        const float* damp;       // low-pass coefficient
        const float* keep;       // 1 - damp
        const float* feedback;
        const float* input;
    };

    /** One sample of four combs: the value out of each delay goes through the low-pass, and
        the input plus the low-pass output times the feedback goes in. */
    inline Float4 combStep (Float4& lowPass, Float4 out, Float4 damp, Float4 keep, Float4 feedback, Float4 input) noexcept
    {
        Float4 filtered = out * keep + lowPass * damp;
        flushTiny (filtered);
        lowPass = filtered;

        Float4 in = input + filtered * feedback;
        flushTiny (in);
        return in;
    }

    /** Runs all sixteen combs' feedback over n samples. taps[k] holds what comb k's delay
        gives out in the run and is overwritten by what goes into it; lowPassState is each
        comb's filter memory. Four combs share a vector; four samples at a time are turned
        from rows of one comb into columns of one sample. */
    void feedCombs (float (*taps)[maxRun], const CombControls& c, float* lowPassState, int n) noexcept
    {
        constexpr int groups = numLines / 4;
        Float4 lowPass[groups];
        for (int g = 0; g < groups; ++g)
            lowPass[g] = load (lowPassState + 4 * g);

        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Float4 v[groups][4];
            for (int g = 0; g < groups; ++g)
            {
                for (int q = 0; q < 4; ++q)
                    v[g][q] = load (taps[4 * g + q] + i);
                transpose (v[g][0], v[g][1], v[g][2], v[g][3]);
            }

            for (int t = 0; t < 4; ++t)
            {
                const Float4 damp = splat (c.damp[i + t]), keep = splat (c.keep[i + t]);
                const Float4 feedback = splat (c.feedback[i + t]), input = splat (c.input[i + t]);
                for (int g = 0; g < groups; ++g)
                    v[g][t] = combStep (lowPass[g], v[g][t], damp, keep, feedback, input);
            }

            for (int g = 0; g < groups; ++g)
            {
                transpose (v[g][0], v[g][1], v[g][2], v[g][3]);
                for (int q = 0; q < 4; ++q)
                    store (taps[4 * g + q] + i, v[g][q]);
            }
        }

        for (; i < n; ++i)
        {
            const Float4 damp = splat (c.damp[i]), keep = splat (c.keep[i]);
            const Float4 feedback = splat (c.feedback[i]), input = splat (c.input[i]);
            for (int g = 0; g < groups; ++g)
            {
                const Float4 out { taps[4 * g][i], taps[4 * g + 1][i], taps[4 * g + 2][i], taps[4 * g + 3][i] };
                const Float4 in = combStep (lowPass[g], out, damp, keep, feedback, input);
                for (int q = 0; q < 4; ++q)
                    taps[4 * g + q][i] = in[q];
            }
        }

        for (int g = 0; g < groups; ++g)
            store (lowPassState + 4 * g, lowPass[g]);
    }

    /** out[i] = the sum of the eight combs' outputs, added in comb order from zero. */
    void sumCombs (const float (*taps)[maxRun], float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f + taps[0][i];
            for (int j = 1; j < Orv::Reverb::numCombs; ++j)
                sum += taps[j][i];
            out[i] = sum;
        }
    }

    /** The values a smoothed value takes over the next n samples. */
    void glide (juce::SmoothedValue<float>& value, float* out, int n) noexcept
    {
        if (! value.isSmoothing())
        {
            std::fill (out, out + n, value.getTargetValue());
            return;
        }

        for (int i = 0; i < n; ++i)
            out[i] = value.getNextValue();
    }
}

namespace Orv
{
void Reverb::DelayLine::setSize (int size)
{
    if (size != this->size())
    {
        index = 0;
        samples.assign ((size_t) size, 0.0f);
    }

    clear();
}

void Reverb::DelayLine::read (float* out, int n) const noexcept
{
    const int first = std::min (n, size() - index);
    std::memcpy (out, samples.data() + index, sizeof (float) * (size_t) first);
    std::memcpy (out + first, samples.data(), sizeof (float) * (size_t) (n - first));
}

void Reverb::DelayLine::write (const float* in, int n) noexcept
{
    const int first = std::min (n, size() - index);
    std::memcpy (samples.data() + index, in, sizeof (float) * (size_t) first);
    std::memcpy (samples.data(), in + first, sizeof (float) * (size_t) (n - first));
    index += n;
    if (index >= size())
        index -= size();
}

Reverb::Reverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void Reverb::setParameters (const Parameters& newParameters) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    updateDamping();
}

void Reverb::updateDamping() noexcept
{
    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;

    if (parameters.freezeMode >= 0.5f)
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void Reverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);

    // Delays in samples at 44.1 kHz; the right channel's are 23 samples longer.
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    // Scaled in integers, truncating; at least one sample (the framework would divide by
    // zero at rates too low for the shortest delay).
    const auto scaled = [intSampleRate] (int tuning) { return std::max (1, (intSampleRate * tuning) / 44100); };

    shortestDelay = maxRun;
    for (int i = 0; i < numCombs; ++i)
    {
        combs[0][(size_t) i].setSize (scaled (combTunings[i]));
        combs[1][(size_t) i].setSize (scaled (combTunings[i] + stereoSpread));
        shortestDelay = std::min (shortestDelay, combs[0][(size_t) i].size());
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][(size_t) i].setSize (scaled (allPassTunings[i]));
        allPasses[1][(size_t) i].setSize (scaled (allPassTunings[i] + stereoSpread));
    }

    combLowPass.fill (0.0f);

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void Reverb::reset() noexcept
{
    for (auto& channel : combs)
        for (auto& line : channel)
            line.clear();

    for (auto& channel : allPasses)
        for (auto& line : channel)
            line.clear();

    combLowPass.fill (0.0f);
}

void Reverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);

    for (int done = 0; done < numSamples; )
    {
        const int n = std::min (numSamples - done, shortestDelay);
        processRun (left + done, right + done, n);
        done += n;
    }
}

void Reverb::processRun (float* left, float* right, int n) noexcept
{
    alignas (16) float damp[maxRun], keep[maxRun], feedbackLevel[maxRun], input[maxRun];
    glide (damping, damp, n);
    glide (feedback, feedbackLevel, n);
    for (int i = 0; i < n; ++i)
        keep[i] = 1.0f - damp[i];
    for (int i = 0; i < n; ++i)
        input[i] = (left[i] + right[i]) * gain;

    // What the combs' delays give out in this run: no comb reads a value written in it.
    alignas (16) float taps[numLines][maxRun];
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < numCombs; ++j)
            combs[(size_t) c][(size_t) j].read (taps[c * numCombs + j], n);

    alignas (16) float wetLeft[maxRun], wetRight[maxRun];
    sumCombs (taps, wetLeft, n);
    sumCombs (taps + numCombs, wetRight, n);

    feedCombs (taps, { damp, keep, feedbackLevel, input }, combLowPass.data(), n);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < numCombs; ++j)
            combs[(size_t) c][(size_t) j].write (taps[c * numCombs + j], n);

    for (int c = 0; c < 2; ++c)
    {
        float* const x = c == 0 ? wetLeft : wetRight;
        for (auto& line : allPasses[(size_t) c])
        {
            // Each sample reads and rewrites one slot of the line; the run may wrap round it.
            float* const held = line.samples.data();
            int at = line.index;
            for (int done = 0; done < n; )
            {
                const int stretch = std::min (n - done, line.size() - at);
                float* const slot = held + at;
                float* const io = x + done;
                for (int i = 0; i < stretch; ++i)
                {
                    const float buffered = slot[i];
                    float in = io[i] + buffered * 0.5f;
                    flushTiny (in);
                    slot[i] = in;
                    io[i] = buffered - io[i];
                }
                at += stretch;
                if (at == line.size())
                    at = 0;
                done += stretch;
            }
            line.index = at;
        }
    }

    alignas (16) float dry[maxRun], wet1[maxRun], wet2[maxRun];
    glide (dryGain, dry, n);
    glide (wetGain1, wet1, n);
    glide (wetGain2, wet2, n);

    for (int i = 0; i < n; ++i)
    {
        const float l = left[i], r = right[i];
        left[i] = wetLeft[i] * wet1[i] + wetRight[i] * wet2[i] + l * dry[i];
        right[i] = wetRight[i] * wet1[i] + wetLeft[i] * wet2[i] + r * dry[i];
    }
}
}
