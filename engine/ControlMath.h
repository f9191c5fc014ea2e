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
    control tick: inline, without a library call, two or four values at once (in the lanes of a
    vector).

    Both work in double precision from float arguments and round once to float at the end, so
    their results are the correctly rounded floats in all but rare halfway cases: the
    polynomial errors below are about a hundredth of a float's unit in the last place. */

/** Two or four floats, and two or four doubles, in the lanes of a vector (GCC and Clang
    vector extension). The four-double forms are for code built for AVX: everything below is
    always inlined, so that such code can take it with 256-bit vectors. */
typedef float Float2 __attribute__ ((vector_size (8)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));

namespace ControlMathDetail
{
    template <typename Doubles> struct Lanes;
    template <> struct Lanes<Double2> { using Floats = Float2; typedef std::uint64_t Bits __attribute__ ((vector_size (16))); };
    template <> struct Lanes<Double4> { using Floats = Float4; typedef std::uint64_t Bits __attribute__ ((vector_size (32))); };

    /** A constant in every lane (written out as a vector, the compiler loads it in one go). */
    template <typename Doubles>
    [[gnu::always_inline]] inline Doubles splat (double v) noexcept { return Doubles {} + v; }

    /** Each lane of x limited to low .. high; a NaN gives low. */
    template <typename Doubles>
    [[gnu::always_inline]] inline Doubles limit (Doubles x, Doubles low, Doubles high) noexcept
    {
       #if defined (__SSE2__)
        // maxpd and minpd return their second operand when the first is a NaN.
        if constexpr (sizeof (Doubles) == 16)
            return (Doubles) _mm_min_pd (_mm_max_pd ((__m128d) x, (__m128d) low), (__m128d) high);
       #endif

        x = x > low ? x : low;
        return x < high ? x : high;
    }

    /** 2^d for -160 <= d <= 127.

        Range reduction d = n + f with n the nearest integer (adding 1.5 * 2^52 leaves n in the
        low bits) and |f| <= 1/2; 2^f from a degree-7 polynomial fitted for the smallest largest
        error (Chebyshev fit, largest error 4.2e-11 against values of 0.7 .. 1.4), evaluated
        in pairs of terms (Estrin's scheme); 2^n goes straight into the exponent field. */
    template <typename Doubles>
    [[gnu::always_inline]] inline Doubles exp2InRange (Doubles d) noexcept
    {
        using Bits = typename Lanes<Doubles>::Bits;
        constexpr double shifter = 0x1.8p52;
        const Doubles shifted = d + splat<Doubles> (shifter);
        const Doubles n = shifted - splat<Doubles> (shifter);
        const Doubles f = d - n;

        Bits shiftedBits;
        std::memcpy (&shiftedBits, &shifted, sizeof (shiftedBits));
        std::uint64_t shifterBits;
        std::memcpy (&shifterBits, &shifter, sizeof (shifterBits));
        const Bits scaleBits = (shiftedBits - shifterBits + 1023u) << 52;
        Doubles scale;
        std::memcpy (&scale, &scaleBits, sizeof (scale));

        const Doubles f2 = f * f;
        const Doubles f4 = f2 * f2;
        const Doubles c01 = splat<Doubles> (0.99999999995956175) + f * splat<Doubles> (0.69314718055683241);
        const Doubles c23 = splat<Doubles> (0.24022651213498093) + f * splat<Doubles> (0.055504109063258666);
        const Doubles c45 = splat<Doubles> (0.0096180256133180342) + f * splat<Doubles> (0.0013333478473685415);
        const Doubles c67 = splat<Doubles> (0.00015469729214118297) + f * splat<Doubles> (1.5303700711365694e-5);
        return ((c01 + f2 * c23) + f4 * (c45 + f2 * c67)) * scale;
    }

    /** 2^(x + offset) for floats x, the sum taken in double precision and limited to
        -160 .. 127 first (a NaN counts as 127). */
    template <typename Doubles>
    [[gnu::always_inline]] inline Doubles exp2Of (typename Lanes<Doubles>::Floats x, double offset) noexcept
    {
        const Doubles d = __builtin_convertvector (x, Doubles) + splat<Doubles> (offset);
        return exp2InRange (-limit (-d, splat<Doubles> (-127.0), splat<Doubles> (160.0)));
    }
}

/** The frequency 440 * 2^(pitch - 5) Hz of pitches in pitch units (a Float2 with Double2, a
    Float4 with Double4), in single precision, by exp2 as above. Pitches more than 127 octaves
    above 440 Hz (and a NaN) sound at 440 * 2^127, which is infinite in single precision;
    those more than 160 below, at 0. */
template <typename Doubles>
[[gnu::always_inline]] inline typename ControlMathDetail::Lanes<Doubles>::Floats
    hzOfPitch (typename ControlMathDetail::Lanes<Doubles>::Floats pitch) noexcept
{
    using namespace ControlMathDetail;
    const Doubles hz = splat<Doubles> (440.0) * exp2Of<Doubles> (pitch, -5.0);
    return __builtin_convertvector (hz, typename Lanes<Doubles>::Floats);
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

/** The coefficients of state-variable filters from their cutoffs in pitch units: the
    frequency 440 * 2^(cutoff - 5) Hz, kept within 10 Hz .. 0.45 sr, g = tan(pi fc / sr),
    a1 = 1 / (1 + g (g + k)), a2 = g a1 and a3 = g a2.

    All of it runs in double precision from the float cutoff and rounds once, so each result
    is within a fraction of a unit in the last place of its exact value (the same chain in
    single precision loses several units near 0.45 sr, where tan is steep). Two filters with
    Double2, four with Double4. The angle comes
    straight from exp2, the offset log2 (440 pi / sr) - 5 added to the cutoff. tan comes from
    tan x = x R(x^2) / ((pi/2)^2 - x^2): dividing out the pole at pi/2 leaves a function whose
    nearest singularity is the pole at 3 pi/2, which a degree-5 polynomial R in x^2 fits over
    0 <= x^2 <= 2 (Chebyshev fit, largest error 6.8e-10 in R, a relative error of 3.2e-10 in
    tan), evaluated in pairs of terms. With g = N / D, the a's share one division:
    a1 = D^2 / S, a2 = N D / S, a3 = N^2 / S with S = D^2 + N (N + k D). */
template <typename Doubles>
[[gnu::always_inline]] inline FilterCoefficients<typename ControlMathDetail::Lanes<Doubles>::Floats>
    filterCoefficients (typename ControlMathDetail::Lanes<Doubles>::Floats cutoff,
                        typename ControlMathDetail::Lanes<Doubles>::Floats k, const FilterRange& range) noexcept
{
    using namespace ControlMathDetail;
    using Floats = typename Lanes<Doubles>::Floats;
    const Doubles x = limit (exp2Of<Doubles> (cutoff, range.pitchOffset), splat<Doubles> (range.lowest), splat<Doubles> (range.highest));

    constexpr double quarterPiSquared = 2.4674011002723397;   // (pi / 2)^2
    const Doubles u = x * x;
    const Doubles u2 = u * u;
    const Doubles u4 = u2 * u2;
    const Doubles low = splat<Doubles> (2.4674011008864069) + u * splat<Doubles> (-0.17753298865469204);
    const Doubles middle = splat<Doubles> (-0.0043463920025276168) + u * splat<Doubles> (-0.00017227345955144293);
    const Doubles high = splat<Doubles> (-7.200728074766103e-6) + u * splat<Doubles> (-4.3795330251639283e-7);
    const Doubles n = x * ((low + u2 * middle) + u4 * high);
    const Doubles d = splat<Doubles> (quarterPiSquared) - u;
    const Doubles inverse = 1.0 / (d * d + n * (n + __builtin_convertvector (k, Doubles) * d));

    return { __builtin_convertvector (n / d, Floats),
             __builtin_convertvector (d * d * inverse, Floats),
             __builtin_convertvector (n * d * inverse, Floats),
             __builtin_convertvector (n * n * inverse, Floats) };
}

} // namespace Orv
