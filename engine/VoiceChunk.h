#pragma once

namespace Orv
{

/** Four floats in one vector register (GCC and Clang vector extension). */
typedef float Float4 __attribute__ ((vector_size (16)));

/** Working storage for rendering one stretch (a "chunk") of a voice in passes: what the
    control pass captured for each run between two ticks, and the per-sample signals handed
    from one pass to the next. A line keeps one per voice, so that it can run the passes of
    several voices side by side. */
struct VoiceChunk
{
    static constexpr int maxLength = 128;
    static constexpr int maxSegments = maxLength / 16 + 1;

    /** What the per-sample path of one run reads. Filter vectors: lane 0 low-pass, lane 1 high-pass;
        a1, a2 and a3 hold the coefficients doubled, the form the filter step takes.
        A run that starts with a tick first holds the pitches the tick worked out; the voice
        turns them into increments, table level and filter coefficients afterwards (tuneChunk),
        for all runs of the chunk together, since no later tick depends on those. */
    struct Segment
    {
        int start;
        int length;
        bool ticked;
        float pulsePitch;
        float wavePitch;
        float lowCutoff;
        float highCutoff;
        float pulseIncrement;
        float waveIncrement;
        float sineIncrement;
        float pulseWidth;
        const float* mipTable;
        Float4 a1, a2, a3, k;
    };

    Segment segments[maxSegments];
    int numSegments = 0;
    int length = 0;
    float amp[maxLength];           // amplifier envelope after each sample's step
    float noise[maxLength];         // white-noise wave samples, drawn in the voice's order
    float sines[maxLength];         // sine oscillator
    float input[maxLength];         // filter input
    float lows[maxLength];          // low-pass output
    float highs[maxLength];         // high-pass output

    /** Envelopes a line stepped ahead for the whole chunk, several voices at once: the steps
        taken (-1: none, the control pass steps them itself; fewer than asked when the
        amplifier went idle at the last of them), and the low-pass, high-pass and LFO envelope
        values before each step, as a tick there reads them (the amplifier's after each step
        are in amp). */
    int steppedAhead = -1;
    float lowEnv[maxLength];
    float highEnv[maxLength];
    float modEnv[maxLength];
};

} // namespace Orv
