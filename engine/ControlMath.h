#pragma once

#include <cstdint>
#include <cstring>

namespace Orv
{

/*  exp2 and the filters' tan for the voice's control tick, inline and without a library call,
    on two values at once (a pair in the lanes of a vector).

    Both work in double precision from float arguments and round once to float at the end, so
    their results are the correctly rounded floats in all but rare halfway cases: the
    polynomial errors below are about a hundredth of a float's unit in the last place. */

/** Two floats, and two doubles, in the lanes of a vector (GCC and Clang vector extension). */
typedef float Float2 __attribute__ ((vector_size (8)));
typedef double Double2 __attribute__ ((vector_size (16)));

namespace ControlMathDetail
{
    typedef std::int64_t Int2 __attribute__ ((vector_size (16)));

    /** A constant in both lanes (written out as a vector, the compiler loads it in one go). */
    template <typename Real>
    constexpr Real splat (double v) noexcept { return Real { v, v }; }

    template <>
    constexpr double splat<double> (double v) noexcept { return v; }

    /** 2^d for -160 <= d <= 127, on a double or a Double2 (Bits: the matching integers). */
    template <typename Real, typename Bits>
    inline Real exp2InRange (Real d) noexcept
    {
        // d = n + f with n the nearest integer (adding 1.5 * 2^52 leaves n in the low bits)
        constexpr double shifter = 0x1.8p52;
        const Real shifted = d + splat<Real> (shifter);
        const Real n = shifted - splat<Real> (shifter);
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
        const Real c01 = splat<Real> (0.99999999995956175) + f * splat<Real> (0.69314718055683241);
        const Real c23 = splat<Real> (0.24022651213498093) + f * splat<Real> (0.055504109063258666);
        const Real c45 = splat<Real> (0.0096180256133180342) + f * splat<Real> (0.0013333478473685415);
        const Real c67 = splat<Real> (0.00015469729214118297) + f * splat<Real> (1.5303700711365694e-5);
        return ((c01 + f2 * c23) + f4 * (c45 + f2 * c67)) * scale;
    }
}

namespace ControlMathDetail
{
    /** 2^(pitch - 5) for pitch units, the difference taken in double precision and limited to
        -160 .. 127 first (a NaN counts as 127). */
    inline Double2 octavesFrom440 (Float2 pitch) noexcept
    {
        const Double2 top = splat<Double2> (127.0), bottom = splat<Double2> (-160.0);
        Double2 d = __builtin_convertvector (pitch, Double2) - splat<Double2> (5.0);
        d = d < top ? d : top;
        d = d > bottom ? d : bottom;
        return exp2InRange<Double2, Int2> (d);
    }
}

/** The frequency 440 * 2^(pitch - 5) Hz of two pitches in pitch units, in single precision.

    exp2 by range reduction x = n + f with n the nearest integer (by adding and subtracting
    1.5 * 2^52) and |f| <= 1/2; 2^f from a degree-7 polynomial fitted for the smallest largest
    error (Chebyshev fit, largest error 4.2e-11 against values of 0.7 .. 1.4), evaluated in
    pairs of terms (Estrin's scheme); 2^n is placed into the exponent of the double. Pitches
    more than 127 octaves above 440 Hz (and a NaN) sound at 440 * 2^127, which is infinite in
    single precision; those more than 160 below, at 0. */
inline Float2 hzOfPitch (Float2 pitch) noexcept
{
    const Double2 hz = ControlMathDetail::splat<Double2> (440.0) * ControlMathDetail::octavesFrom440 (pitch);
    return __builtin_convertvector (hz, Float2);
}

/** What the filter step needs of its pre-warped cutoff g (each lane one filter). */
struct FilterCoefficients
{
    Float2 g, a1;
};

/** The coefficients of two state-variable filters from their cutoffs in pitch units: the
    frequency 440 * 2^(cutoff - 5) Hz, kept within 10 Hz .. 0.45 sr, g = tan(pi fc / sr) and
    a1 = 1 / (1 + g (g + k)). hzToAngle is pi / sr. Frequencies come as in hzOfPitch.

    All of it runs in double precision from the float cutoff and rounds once, so g and a1 are
    within a fraction of a unit in the last place of the exact values (the same chain in
    single precision loses several units near 0.45 sr, where tan is steep). tan comes from
    tan x = x R(x^2) / ((pi/2)^2 - x^2): dividing out the pole at pi/2 leaves a function whose
    nearest singularity is the pole at 3 pi/2, which a degree-5 polynomial R in x^2 fits over
    0 <= x^2 <= 2 (Chebyshev fit, largest error 6.8e-10 in R, a relative error of 3.2e-10 in
    tan), evaluated in pairs of terms. With g = N / D, a1 = D^2 / (D^2 + N (N + k D)) needs no
    division after that of g, so the two run side by side. */
inline FilterCoefficients filterCoefficients (Float2 cutoff, Float2 k, double hzToAngle) noexcept
{
    const Double2 lowest { 10.0 * hzToAngle, 10.0 * hzToAngle };
    const Double2 highest { 0.45 * 3.14159265358979324, 0.45 * 3.14159265358979324 };
    Double2 x = ControlMathDetail::octavesFrom440 (cutoff) * (440.0 * hzToAngle);
    x = x > lowest ? x : lowest;
    x = x < highest ? x : highest;

    constexpr double quarterPiSquared = 2.4674011002723397;   // (pi / 2)^2
    const Double2 u = x * x;
    const Double2 u2 = u * u;
    const Double2 low = ControlMathDetail::splat<Double2> (2.4674011008864069) + u * ControlMathDetail::splat<Double2> (-0.17753298865469204);
    const Double2 middle = ControlMathDetail::splat<Double2> (-0.0043463920025276168) + u * ControlMathDetail::splat<Double2> (-0.00017227345955144293);
    const Double2 high = ControlMathDetail::splat<Double2> (-7.200728074766103e-6) + u * ControlMathDetail::splat<Double2> (-4.3795330251639283e-7);
    const Double2 n = x * (low + u2 * (middle + u2 * high));
    const Double2 d = ControlMathDetail::splat<Double2> (quarterPiSquared) - u;
    const Double2 d2 = d * d;
    const Double2 kd = __builtin_convertvector (k, Double2) * d;
    return { __builtin_convertvector (n / d, Float2), __builtin_convertvector (d2 / (d2 + n * (n + kd)), Float2) };
}

} // namespace Orv
