#pragma once

#include <cstdint>
#include <cstring>

namespace Orv
{

/** Whether every sample is +0 (a zero with its sign bit clear), the silence a cleared buffer
    holds: work that would turn such samples into the same +0 can be left out. */
inline bool allPositiveZero (const float* samples, int n) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, samples + i, sizeof (b));
        bits |= b;
    }
    return bits == 0;
}

/** Whether positions first .. last (inclusive, counted on past either end and taken modulo
    the length) of a circular delay line all hold zeros of either sign. A stretch of the
    whole length or more is not looked at and counts as not silent. */
inline bool zerosBetween (const float* line, int length, long first, long last) noexcept
{
    if (length <= 0 || last - first + 1 >= length)
        return false;

    long start = first % length;
    if (start < 0)
        start += length;

    for (long count = last - first + 1; count > 0; )
    {
        const long run = count < length - start ? count : length - start;
        for (long i = start; i < start + run; ++i)
            if (line[i] != 0.0f)
                return false;
        count -= run;
        start = 0;
    }

    return true;
}

/** Writes n zeros into a circular delay line of this length from position w on, wrapping at
    its end, and gives the write position after them. */
inline int writeZeros (float* line, int length, int w, int n) noexcept
{
    for (int left = n; left > 0; )
    {
        const int run = left < length - w ? left : length - w;
        std::memset (line + w, 0, sizeof (float) * (size_t) run);
        w = w + run == length ? 0 : w + run;
        left -= run;
    }
    return w;
}

} // namespace Orv
