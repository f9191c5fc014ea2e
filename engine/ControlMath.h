#pragma once

#include <cstdint>
#include <cstring>

namespace Orv
{

/*  exp2 and tan for the voice's control tick, inline and without a library call, on one float
    or on two at once (a pair in the lanes of a vector).

    Both work in double precision on a float argument and round once to float at the end, so
    their results are the correctly rounded float in all but rare halfway cases: the
    polynomial errors below are about a hundredth of a float's unit in the last place. */

/** Two floats, and two doubles, in the lanes of a vector (GCC and Clang vector extension). */
typedef float Float2 __attribute__ ((vector_size (8)));
typedef double Double2 __attribute__ ((vector_size (16)));

namespace ControlMathDetail
{
    typedef std::int64_t Int2 __attribute__ ((vector_size (16)));

    /** 2^d for -150 <= d <= 127, on a double or a Double2 (Bits: the matching integers). */
    template <typename Real, typename Bits>
    inline Real exp2InRange (Real d) noexcept
    {
        // d = n + f with n the nearest integer (adding 1.5 * 2^52 leaves n in the low bits)
        constexpr double shifter = 0x1.8p52;
        const Real shifted = d + shifter;
        const Real n = shifted - shifter;
        const Real f = d - n;

        // 2^n straight into the exponent field
        Bits shiftedBits;
        std::memcpy (&shiftedBits, &shifted, sizeof (shiftedBits));
        std::int64_t shifterBits;
        std::memcpy (&shifterBits, &shifter, sizeof (shifterBits));
        const Bits scaleBits = (shiftedBits - shifterBits + 1023) << 52;
        Real scale;
        std::memcpy (&scale, &scaleBits, sizeof (scale));

        const Real f2 = f * f;
        const Real f4 = f2 * f2;
        const Real c01 = 0.99999999995956175 + f * 0.69314718055683241;
        const Real c23 = 0.24022651213498093 + f * 0.055504109063258666;
        const Real c45 = 0.0096180256133180342 + f * 0.0013333478473685415;
        const Real c67 = 0.00015469729214118297 + f * 1.5303700711365694e-5;
        return ((c01 + f2 * c23) + f4 * (c45 + f2 * c67)) * scale;
    }

    /** tan d for 0 <= d <= sqrt 2, on a double or a Double2. */
    template <typename Real>
    inline Real tanInRange (Real d) noexcept
    {
        constexpr double quarterPiSquared = 2.4674011002723397;   // (pi / 2)^2
        const Real u = d * d;
        const Real u2 = u * u;
        const Real low = 2.4674011008864069 + u * -0.17753298865469204;
        const Real middle = -0.0043463920025276168 + u * -0.00017227345955144293;
        const Real high = -7.200728074766103e-6 + u * -4.3795330251639283e-7;
        const Real r = low + u2 * (middle + u2 * high);
        return d * r / (quarterPiSquared - u);
    }
}

/** 2^x in single precision.

    Range reduction x = n + f with n the nearest integer (by adding and subtracting 1.5 * 2^52)
    and |f| <= 1/2; 2^f from a degree-7 polynomial fitted for the smallest largest error
    (Chebyshev fit, largest error 4.2e-11 against values of 0.7 .. 1.4), evaluated in pairs of
    terms (Estrin's scheme); 2^n is placed into the exponent of the double. Arguments are
    limited to -150 .. 127 first (a NaN counts as 127): below that the float result is 0
    anyway, above it only 127 < x < 128 differs from the exact 2^x, and that is 2^127 rather
    than a value up to twice as large. */
inline float exp2Approx (float x) noexcept
{
    double d = x < 127.0f ? (double) x : 127.0;
    d = d > -150.0 ? d : -150.0;
    return (float) ControlMathDetail::exp2InRange<double, std::int64_t> (d);
}

/** exp2Approx of both lanes. */
inline Float2 exp2Approx (Float2 x) noexcept
{
    const Double2 top { 127.0, 127.0 }, bottom { -150.0, -150.0 };
    Double2 d = __builtin_convertvector (x, Double2);
    d = d < top ? d : top;
    d = d > bottom ? d : bottom;
    return __builtin_convertvector ((ControlMathDetail::exp2InRange<Double2, ControlMathDetail::Int2> (d)), Float2);
}

/** tan(x) in single precision for an angle x in [0, 0.45 pi], the range of a filter's
    pre-warped cutoff (arguments outside [0, sqrt 2] are taken at the nearer end, a NaN at 0).

    tan x = x R(x^2) / ((pi/2)^2 - x^2): dividing out the pole at pi/2 leaves a function whose
    nearest singularity is the pole at 3 pi/2, which a degree-5 polynomial R in x^2 fits over
    0 <= x^2 <= 2 (Chebyshev fit, largest error 6.8e-10 in R, a relative error of 3.2e-10 in
    tan), evaluated in pairs of terms. */
inline float tanApprox (float x) noexcept
{
    double d = x > 0.0f ? (double) x : 0.0;
    d = d < 1.4142 ? d : 1.4142;
    return (float) ControlMathDetail::tanInRange (d);
}

/** tanApprox of both lanes. */
inline Float2 tanApprox (Float2 x) noexcept
{
    const Double2 zero {}, top { 1.4142, 1.4142 };
    Double2 d = __builtin_convertvector (x, Double2);
    d = d > zero ? d : zero;
    d = d < top ? d : top;
    return __builtin_convertvector (ControlMathDetail::tanInRange (d), Float2);
}

} // namespace Orv
