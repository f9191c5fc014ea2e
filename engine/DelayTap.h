#pragma once

namespace Orv
{

/** The sample `delay` samples (a fraction too) behind position w of a circular delay line of
    this length, read between its two neighbours by linear interpolation. A line of no length
    (one never sized) holds nothing and reads 0. */
inline float delayTap (const float* line, int length, int w, float delay) noexcept
{
    if (length <= 0)
        return 0.0f;

    const float size = (float) length;
    float position = (float) w - delay;

    while (position < 0.0f)
        position += size;

    // A position just below 0 can round up to the line length itself: that is position 0.
    if (position >= size)
        position -= size;

    const int i0 = (int) position;
    const float f = position - (float) i0;
    const int i1 = i0 + 1 == length ? 0 : i0 + 1;
    return line[i0] + (line[i1] - line[i0]) * f;
}

} // namespace Orv
