#include "engine/Echo.h"
#include "engine/DelayTap.h"
#include "engine/Silence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    // An echo never prepared has no line to delay through: the samples pass unchanged.
    if (buffer.empty() || (feedback <= 0.0001f && mix <= 0.0001f))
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

    // The smoothed delay moves from where it is towards the target without passing it, so
    // the block reads the line between these positions (two samples' margin for rounding).
    const float nearest = std::min (delay, target), farthest = std::max (delay, target);
    const long firstRead = (long) w - (long) farthest - 2;
    const long lastRead = (long) w + numSamples - (long) nearest + 2;

    if (allPositiveZero (samples, numSamples) && zerosBetween (line, length, firstRead, lastRead))
    {
        // Silence into a stretch of zeros: every read is a zero (written earlier in the block,
        // a +0), so each output sample is its input, +0, and each write +0. Only the smoothed
        // delay and the write position move.
        for (int i = 0; i < numSamples; ++i)
        {
            const float next = delay + (target - delay) * k;
            if (std::memcmp (&next, &delay, sizeof (float)) == 0)
                break;   // at rest: every later step gives the same
            delay = next;
        }

        writeIndex = writeZeros (line, length, w, numSamples);
        currentDelay = delay;
        return;
    }

    // The smoothed delay stays between where it starts and its target, so every read of the
    // block reaches more than nearest - 2 samples back: within a stretch that long no read
    // touches a sample written earlier in the same stretch. Each stretch works out its
    // delays, then reads every tap, then writes the line and the output, so that neither the
    // reads nor the writes wait on one another.
    constexpr int maxStretch = 256;
    const int stretch = std::max (1, std::min (maxStretch, (int) nearest - 2));
    float delays[maxStretch], taps[maxStretch];
    bool still = false;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int m = std::min (stretch, numSamples - start);
        int i = 0;

        if (! still)
        {
            for (; i < m; ++i)
            {
                const float next = delay + (target - delay) * k;
                if (std::memcmp (&next, &delay, sizeof (float)) == 0)
                {
                    still = true;   // at rest: every later step gives the same
                    break;
                }
                delay = next;
                delays[i] = delay;
            }
        }

        for (; i < m; ++i)
            delays[i] = delay;

        int r0 = w;
        for (i = 0; i < m; ++i)
        {
            taps[i] = delayTap (line, length, r0, delays[i]);

            if (++r0 == length)
                r0 = 0;
        }

        for (int done = 0; done < m; )
        {
            const int run = std::min (m - done, length - w);
            float* const out = samples + start + done;
            float* const in = line + w;
            const float* const d = taps + done;

            for (int j = 0; j < run; ++j)
            {
                const float x = out[j];
                in[j] = d[j] * feedback + x;
                out[j] = x + d[j] * mix;
            }

            w = w + run == length ? 0 : w + run;
            done += run;
        }
    }

    writeIndex = w;
    currentDelay = delay;
}

} // namespace Orv
