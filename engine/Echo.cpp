#include "engine/Echo.h"

#include <algorithm>
#include <cmath>

namespace Orv
{

void Echo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    buffer.assign ((size_t) (int) (2.6 * newSampleRate) + 4, 0.0f);
    writeIndex = 0;
    currentDelay = -1.0f;
}

void Echo::process (float* samples, int numSamples, float delaySeconds, float feedback, float mix) noexcept
{
    if (feedback <= 0.0001f && mix <= 0.0001f)
        return;

    float* line = buffer.data();
    const int length = (int) buffer.size();
    const float n = (float) length;
    const float sr = (float) sampleRate;

    float target = delaySeconds * sr;
    if (target < 1.0f)
        target = 1.0f;
    else if (! (target < n - 2.0f))
        target = n - 2.0f;

    const float c = std::exp (-1.0f / (sr * 0.08f));
    const float k = 1.0f - c;

    if (currentDelay < 0.0f)
        currentDelay = target;

    if (numSamples <= 0)
        return;

    int w = writeIndex;
    float delay = currentDelay;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        delay = delay + (target - delay) * k;

        float r = (float) w - delay;
        while (r < 0.0f)
            r += n;

        // A position just below 0 can round up to the line length itself: that is position 0.
        if (r >= n)
            r -= n;

        const int i0 = (int) r;
        const float f = r - (float) i0;
        const int i1 = i0 + 1 == length ? 0 : i0 + 1;
        const float d = line[i0] + (line[i1] - line[i0]) * f;

        line[w] = d * feedback + x;
        samples[i] = x + d * mix;

        if (++w == length)
            w = 0;
    }

    writeIndex = w;
    currentDelay = delay;
}

} // namespace Orv
