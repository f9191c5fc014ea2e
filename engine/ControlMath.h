#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace Orv
{

/*  Frequencies from pitch, and the filters' coefficients from their cutoffs, for the voice's
    control tick: inline, without a library call, two values at once (in the lanes of a vector).

    Both work in double precision from float arguments and round once to float at the end, so
    their results are the correctly rounded floats in all but rare halfway cases: the
    polynomial errors below are about a hundredth of a float's unit in the last place. */

/** Two floats, and two doubles, in the lanes of a vector (GCC and Clang vector extension). */
typedef float Float2 __attribute__ ((vector_size (8)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef double Double2 __attribute__ ((vector_size (16)));

namespace ControlMathDetail
{
    typedef std::uint64_t Bits2 __attribute__ ((vector_size (16)));

    /** A constant in both lanes (written out as a vector, the compiler loads it in one go). */
    constexpr Double2 splat (double v) noexcept { return Double2 { v, v }; }

    /** Each lane of x limited to low .. high; a NaN gives low. */
    inline Double2 limit (Double2 x, Double2 low, Double2 high) noexcept
    {
       #if defined (__SSE2__)
        // maxpd and minpd return their second operand when the first is a NaN.
        return (Double2) _mm_min_pd (_mm_max_pd ((__m128d) x, (__m128d) low), (__m128d) high);
       #else
        x = x > low ? x : low;
        return x < high ? x : high;
       #endif
    }

    /** 2^d for -160 <= d <= 127.

        Range reduction d = n + f with n the nearest integer (adding 1.5 * 2^52 leaves n in the
        low bits) and |f| <= 1/2; 2^f from a degree-7 polynomial fitted for the smallest largest
        error (Chebyshev fit, largest error 4.2e-11 against values of 0.7 .. 1.4), evaluated
        in pairs of terms (Estrin's scheme); 2^n goes straight into the exponent field. */
    inline Double2 exp2InRange (Double2 d) noexcept
    {
        constexpr double shifter = 0x1.8p52;
        const Double2 shifted = d + splat (shifter);
        const Double2 n = shifted - splat (shifter);
        const Double2 f = d - n;

        Bits2 shiftedBits;
        std::memcpy (&shiftedBits, &shifted, sizeof (shiftedBits));
        std::uint64_t shifterBits;
        std::memcpy (&shifterBits, &shifter, sizeof (shifterBits));
        const Bits2 scaleBits = (shiftedBits - shifterBits + 1023u) << 52;
        Double2 scale;
        std::memcpy (&scale, &scaleBits, sizeof (scale));

        const Double2 f2 = f * f;
        const Double2 f4 = f2 * f2;
        const Double2 c01 = splat (0.99999999995956175) + f * splat (0.69314718055683241);
        const Double2 c23 = splat (0.24022651213498093) + f * splat (0.055504109063258666);
        const Double2 c45 = splat (0.0096180256133180342) + f * splat (0.0013333478473685415);
        const Double2 c67 = splat (0.00015469729214118297) + f * splat (1.5303700711365694e-5);
        return ((c01 + f2 * c23) + f4 * (c45 + f2 * c67)) * scale;
    }

    /** 2^(x + offset) for floats x, the sum taken in double precision and limited to
        -160 .. 127 first (a NaN counts as 127). */
    inline Double2 exp2Of (Float2 x, double offset) noexcept
    {
        const Double2 d = __builtin_convertvector (x, Double2) + splat (offset);
        return exp2InRange (-limit (-d, splat (-127.0), splat (160.0)));
    }
}

/** The frequency 440 * 2^(pitch - 5) Hz of two pitches in pitch units, in single precision,
    by exp2 as above. Pitches more than 127 octaves above 440 Hz (and a NaN) sound at
    440 * 2^127, which is infinite in single precision; those more than 160 below, at 0. */
inline Float2 hzOfPitch (Float2 pitch) noexcept
{
    const Double2 hz = ControlMathDetail::splat (440.0) * ControlMathDetail::exp2Of (pitch, -5.0);
    return __builtin_convertvector (hz, Float2);
}

/** hzOfPitch of two pairs at once (their chains of dependent operations run side by side). */
inline Float4 hzOfPitch (Float4 pitch) noexcept
{
    return __builtin_shufflevector (hzOfPitch (Float2 { pitch[0], pitch[1] }), hzOfPitch (Float2 { pitch[2], pitch[3] }), 0, 1, 2, 3);
}

/** The coefficients of the state-variable filter step (each lane one filter). */
template <typename Vector>
struct FilterCoefficients
{
    Vector g, a1, a2, a3;
};

/** The filters' settings at one sample rate: cutoff limits and the conversion from pitch. */
struct FilterRange
{
    explicit FilterRange (double sampleRate) noexcept;

    double pitchOffset;   // log2 (440 pi / sr) - 5: the angle pi f / sr is 2^(pitch + pitchOffset)
    double lowest;        // angle of 10 Hz
    double highest;       // 0.45 pi
};

inline FilterRange::FilterRange (double sampleRate) noexcept
    : pitchOffset (std::log2 (440.0 * 3.14159265358979324 / sampleRate) - 5.0),
      lowest (10.0 * 3.14159265358979324 / sampleRate),
      highest (0.45 * 3.14159265358979324)
{
}

/** The coefficients of two state-variable filters from their cutoffs in pitch units: the
    frequency 440 * 2^(cutoff - 5) Hz, kept within 10 Hz .. 0.45 sr, g = tan(pi fc / sr),
    a1 = 1 / (1 + g (g + k)), a2 = g a1 and a3 = g a2.

    All of it runs in double precision from the float cutoff and rounds once, so each result
    is within a fraction of a unit in the last place of its exact value (the same chain in
    single precision loses several units near 0.45 sr, where tan is steep). The angle comes
    straight from exp2, the offset log2 (440 pi / sr) - 5 added to the cutoff. tan comes from
    tan x = x R(x^2) / ((pi/2)^2 - x^2): dividing out the pole at pi/2 leaves a function whose
    nearest singularity is the pole at 3 pi/2, which a degree-5 polynomial R in x^2 fits over
    0 <= x^2 <= 2 (Chebyshev fit, largest error 6.8e-10 in R, a relative error of 3.2e-10 in
    tan), evaluated in pairs of terms. With g = N / D, the a's share one division:
    a1 = D^2 / S, a2 = N D / S, a3 = N^2 / S with S = D^2 + N (N + k D). */
inline FilterCoefficients<Float2> filterCoefficients (Float2 cutoff, Float2 k, const FilterRange& range) noexcept
{
    using ControlMathDetail::splat;
    const Double2 x = ControlMathDetail::limit (ControlMathDetail::exp2Of (cutoff, range.pitchOffset),
                                                splat (range.lowest), splat (range.highest));

    constexpr double quarterPiSquared = 2.4674011002723397;   // (pi / 2)^2
    const Double2 u = x * x;
    const Double2 u2 = u * u;
    const Double2 u4 = u2 * u2;
    const Double2 low = splat (2.4674011008864069) + u * splat (-0.17753298865469204);
    const Double2 middle = splat (-0.0043463920025276168) + u * splat (-0.00017227345955144293);
    const Double2 high = splat (-7.200728074766103e-6) + u * splat (-4.3795330251639283e-7);
    const Double2 n = x * ((low + u2 * middle) + u4 * high);
    const Double2 d = splat (quarterPiSquared) - u;
    const Double2 inverse = 1.0 / (d * d + n * (n + __builtin_convertvector (k, Double2) * d));

    return { __builtin_convertvector (n / d, Float2),
             __builtin_convertvector (d * d * inverse, Float2),
             __builtin_convertvector (n * d * inverse, Float2),
             __builtin_convertvector (n * n * inverse, Float2) };
}

/** filterCoefficients of two pairs of filters at once (their chains run side by side). */
inline FilterCoefficients<Float4> filterCoefficients (Float4 cutoff, Float4 k, const FilterRange& range) noexcept
{
    const auto a = filterCoefficients (Float2 { cutoff[0], cutoff[1] }, Float2 { k[0], k[1] }, range);
    const auto b = filterCoefficients (Float2 { cutoff[2], cutoff[3] }, Float2 { k[2], k[3] }, range);
    return { __builtin_shufflevector (a.g, b.g, 0, 1, 2, 3), __builtin_shufflevector (a.a1, b.a1, 0, 1, 2, 3),
             __builtin_shufflevector (a.a2, b.a2, 0, 1, 2, 3), __builtin_shufflevector (a.a3, b.a3, 0, 1, 2, 3) };
}

} // namespace Orv
