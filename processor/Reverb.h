#pragma once

#include <array>
#include <vector>

namespace Orv
{
/** The output stage's stereo reverb: per channel eight comb filters in parallel, each with a
    one-pole low-pass in its feedback path, summed and then passed through four all-pass
    filters in series. That is Schroeder's reverberator with Moorer's damped combs, in the
    Freeverb tunings, as juce::Reverb builds it; this class computes the same samples as
    juce::Reverb (same delay sizes for a sample rate, same 10 ms linear glides of damping,
    feedback and the output gains, same order of every sum and the same flushing of tiny
    values), only faster.

    The speed comes from working in runs no longer than the shortest comb delay: within such
    a run no comb reads a value written during it. So the comb outputs are summed across the
    run, the sixteen combs' low-pass feedback steps run side by side (four or eight combs to
    a vector, on squares of samples turned from rows of one comb into columns of one sample,
    the turning of one square overlapping the feedback of the next), and each all-pass
    filter runs across the whole run. A comb line has room past its end, so that a run that
    goes round it still lies in one piece. */
class Reverb
{
public:
    /** The settings, with juce::Reverb's meanings and defaults. */
    struct Parameters
    {
        float roomSize = 0.5f;     // 0 to 1: comb feedback 0.7 to 0.98
        float damping = 0.5f;      // 0 to 1: low-pass coefficient 0 to 0.4
        float wetLevel = 0.33f;
        float dryLevel = 0.4f;
        float width = 1.0f;        // 0 to 1: how much each channel's wet signal keeps to its side
        float freezeMode = 0.0f;   // 0.5 and above: input cut, combs feed back undamped forever
    };

    /** A circular delay line: each sample is read at the index, then overwritten there. The
        samples past its length are room for a run to go on past the end. */
    struct DelayLine
    {
        std::vector<float> samples;
        int index = 0;
        int length = 0;

        int size() const noexcept { return length; }
    };

    /** A value that moves to a new target in equal steps over a fixed number of samples:
        juce::SmoothedValue's linear ramp, step for step. */
    struct Glide
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, stepsToTarget = 0;

        void setRampLength (double sampleRate, double seconds) noexcept;
        void setTarget (float value) noexcept;
        void fill (float* out, int n) noexcept;   // the values of the next n samples
    };

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int maxRun = 256;   // the longest run worked on at once

    Reverb();

    const Parameters& getParameters() const noexcept { return parameters; }

    /** Takes new settings; the gains, damping and feedback glide to them over 10 ms. */
    void setParameters (const Parameters& newParameters) noexcept;

    /** Sizes the delay lines for the rate (allocates), clears them and sets the gliding time;
        values still gliding jump to their targets. */
    void setSampleRate (double sampleRate);

    /** Clears the delay lines and the combs' low-pass state. */
    void reset() noexcept;

    /** Replaces the two channels by their reverberated mix, in place. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

    /** Whether the combs run eight to a vector, which x86-64 processors with AVX2 do (found
        out at start; elsewhere four). Both give the same samples; tests switch it off to
        cover the four-lane path too. */
    static bool wideVectors;

private:
    /** The per-sample values of one run. */
    struct RunBuffers
    {
        alignas (32) float damp[maxRun], keep[maxRun], feedback[maxRun], input[maxRun];
        alignas (32) float dry[maxRun], wet1[maxRun], wet2[maxRun];
        alignas (32) float wetLeft[maxRun], wetRight[maxRun];
    };

    void processRun (float* left, float* right, int n) noexcept;

    Parameters parameters;
    float gain = 0.015f;

    std::array<std::array<DelayLine, numCombs>, 2> combs;
    std::array<std::array<DelayLine, numAllPasses>, 2> allPasses;
    std::array<float, 2 * numCombs> combLowPass {};   // each comb's filter memory, left then right
    int shortestDelay = 1;

    Glide damping, feedback, dryGain, wetGain1, wetGain2;
    RunBuffers buffers;
};
}
