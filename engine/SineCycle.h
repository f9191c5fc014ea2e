#pragma once

#include <algorithm>

namespace Orv
{

/** sin(2 pi phase) for a phase in [0, 1), in single precision, without a library call.

    The phase is folded exactly into [-0.25, 0.25] (sin(2 pi p) = sin(2 pi (0.5 - p)) =
    sin(2 pi (p - 1))) and an odd polynomial of degree 11, fitted for the smallest largest
    error over that quarter, gives the value. Over every float phase in [0, 1) the error is
    at most 2.2e-7, smaller than that of std::sin applied to the rounded float product
    2 pi * phase (4.1e-7); the result is kept within -1..1. Being branch-free, loops of it
    vectorise. */
inline float sineOfCycle (float phase) noexcept
{
    const float t = phase < 0.25f ? phase : (phase < 0.75f ? 0.5f - phase : phase - 1.0f);
    const float u = t * t;
    const float s = t * (6.283185307f + u * (-41.34170191f + u * (81.60520769f + u * (-76.70360393f
                        + u * (41.99896693f + u * -14.33107242f)))));
    return std::min (1.0f, std::max (-1.0f, s));
}

} // namespace Orv
