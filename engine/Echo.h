#pragma once

#include <vector>

namespace Orv
{

/** A line's tempo echo: a delay line read at a smoothed, fractional delay with linear
    interpolation, feedback into the line and a wet mix added to the dry signal in place. */
class Echo
{
public:
    /** Sizes the delay line to 2.6 seconds (plus 4 samples) of zeros and forgets the delay. */
    void prepare (double newSampleRate);

    /** Processes numSamples samples in place; before the first preparation they pass
        unchanged. */
    void process (float* samples, int numSamples, float delaySeconds, float feedback, float mix) noexcept;

    std::vector<float> buffer;
    int writeIndex = 0;
    float currentDelay = -1.0f;
    double sampleRate = 44100.0;
};

} // namespace Orv
