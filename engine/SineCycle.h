#pragma once

namespace Orv
{

/** sin(2 pi phase) for a phase in [0, 1), in single precision, without a library call.

    The phase is folded exactly into [-0.25, 0.25] (sin(2 pi p) = sin(2 pi (0.5 - p)) =
    sin(2 pi (p - 1))) and an odd polynomial of degree 11, fitted for the smallest largest
    error over that quarter, gives the value; it is evaluated in pairs of terms, which keeps
    the chain of dependent operations short. Over every float phase in [0, 1) the error is at
    most 2.8e-7, smaller than that of std::sin applied to the rounded float product
    2 pi * phase (4.1e-7); at the peaks it may exceed 1 by one unit in the last place. Being
    branch-free, loops of it vectorise; it also takes a vector of phases (GCC and Clang vector
    extension), giving each lane what the float version gives. Always inlined, so that code
    built for wider vectors than the default can use it on them. */
template <typename Real>
[[gnu::always_inline]] inline Real sineOfCycle (Real phase) noexcept
{
    const Real t = phase < 0.25f ? phase : (phase < 0.75f ? 0.5f - phase : phase - 1.0f);
    const Real u = t * t;
    const Real u2 = u * u;
    const Real u4 = u2 * u2;
    const Real low = 6.283185307f + u * -41.34170191f;
    const Real middle = 81.60520769f + u * -76.70360393f;
    const Real high = 41.99896693f + u * -14.33107242f;
    return t * (low + u2 * middle + u4 * high);
}

} // namespace Orv
