#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** State of the ring modulator: carrier phase and its attack-decay envelope. */
struct RingModulator
{
    double sampleRate = 44100.0;
    float phase = 0.0f;
    float envValue = 0.0f;
    float velocity = 0.0f;      // of the last key note-on
    int envStage = 0;           // 0 idle, 1 attack, 2 decay

    /** Preparation: new rate, everything else as built (the velocity sets the carrier's
        pitch even while no key plays, so it goes back to 0 too). */
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        phase = 0.0f;
        envValue = 0.0f;
        velocity = 0.0f;
        envStage = 0;
    }
};

/** State of the bit crusher's sample-and-hold. */
struct BitCrusher
{
    float held = 0.0f;
    float counter = 0.0f;

    /** Back to the state as built, so that preparation leaves no held sample behind. */
    void reset() noexcept
    {
        held = 0.0f;
        counter = 0.0f;
    }
};

namespace Orv
{

/** State of the stereo chorus: two modulated delay lines sharing one write position. */
struct Chorus
{
    std::vector<float> left;
    std::vector<float> right;
    int writeIndex = 0;
    float phase = 0.0f;
    double sampleRate = 44100.0;

    /** Preparation: both lines become 60 ms (plus 4 samples) of zeros. */
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        const auto length = (size_t) (int) (0.06 * newSampleRate) + 4;
        left.assign (length, 0.0f);
        right.assign (length, 0.0f);
        writeIndex = 0;
        phase = 0.0f;
    }
};

} // namespace Orv

/** One channel's DC blocker: a one-pole high-pass with a corner of 5 Hz once prepared. */
struct DcBlocker
{
    float coefficient = 0.999f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    void prepare (double sampleRate) noexcept
    {
        coefficient = 1.0f - (float) (10.0 * juce::MathConstants<double>::pi / sampleRate);
        x1 = 0.0f;
        y1 = 0.0f;
    }
};
