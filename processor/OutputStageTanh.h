#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/*  The soft clipper's hyperbolic tangent, many samples at a time.

    std::tanh of a float on this platform is the classic single-precision tanh: expm1 of
    2|x| (or of -2|x| below 1) by argument reduction with a split ln 2, a rational
    approximation and a rebuild of the exponent, then 1 - 2 / (t + 2) or -t / (t + 2). The
    vector form below performs exactly those single-precision operations, in the same order,
    for the inputs the clipper meets (2^-26 <= |x| < 7.5), with the branches of the scalar
    code turned into selects, so it gives the same bits as std::tanh there; a test compares
    the two over every float. Lanes outside that range (zero, tiny, large, not finite) take
    std::tanh itself. */

namespace OrvTanh
{
    typedef float Floats __attribute__ ((vector_size (32)));
    typedef std::int32_t Ints __attribute__ ((vector_size (32)));
    typedef std::uint32_t Bits __attribute__ ((vector_size (32)));

    constexpr int lanes = 8;
    constexpr float lowest = 0x1p-26f;   // below: expm1's tiny-argument path
    constexpr float highest = 7.5f;      // at and above: exponents of 23 and more

    template <typename To, typename From>
    [[gnu::always_inline]] inline To cast (From v) noexcept
    {
        To r;
        std::memcpy (&r, &v, sizeof (r));
        return r;
    }

    template <typename V>
    [[gnu::always_inline]] inline V splat (float v) noexcept { return V {} + v; }

    /** expm1's rational approximation on a reduced argument x: hxs = x (x / 2), and e0, the
        correction its rebuild takes. */
    struct Rational
    {
        [[gnu::always_inline]] inline explicit Rational (Floats x) noexcept
        {
            const Floats one = splat<Floats> (1.0f), half = splat<Floats> (0.5f);
            const Floats hfx = half * x;
            hxs = x * hfx;
            const Floats r1 = one + hxs * (splat<Floats> (-3.3333335072e-02f) + hxs * (splat<Floats> (1.5873016091e-03f)
                            + hxs * (splat<Floats> (-7.9365076090e-05f) + hxs * (splat<Floats> (4.0082177293e-06f)
                            + hxs * splat<Floats> (-2.0109921195e-07f)))));
            const Floats t = splat<Floats> (3.0f) - r1 * hfx;
            e0 = hxs * ((r1 - t) / (splat<Floats> (6.0f) - x * t));
        }

        Floats hxs, e0;
    };

    /** Magnitude bits at and below which expm1 (-2|x|) needs no argument reduction: |2x| up to
        0x3eb17218 (half of ln 2). */
    constexpr std::int32_t unreducedBits = 0x3e317218;

    /** tanh of every lane, each within [lowest, unreducedBits] in magnitude: the general path
        below with k = 0 and below 1, the common case of a quiet signal, in a third of its
        operations. */
    [[gnu::always_inline]] inline Floats unreduced (Floats v) noexcept
    {
        const Floats two = splat<Floats> (2.0f);
        const Floats a = cast<Floats> (cast<Bits> (v) & 0x7fffffffu);
        const Floats x = -two * a;
        const Rational rational (x);
        const Floats em1 = x - (x * rational.e0 - rational.hxs);
        const Floats q = -em1 / (em1 + two);
        return cast<Floats> (cast<Bits> (q) | (cast<Bits> (v) & 0x80000000u));
    }

    /** tanh of every lane, each within [lowest, highest) in magnitude. */
    [[gnu::always_inline]] inline Floats inRange (Floats v) noexcept
    {
        const Floats ln2Hi = splat<Floats> (6.9313812256e-01f);
        const Floats ln2Lo = splat<Floats> (9.0580006145e-06f);
        const Floats invLn2 = splat<Floats> (1.4426950216e+00f);
        const Floats one = splat<Floats> (1.0f), two = splat<Floats> (2.0f), half = splat<Floats> (0.5f);

        const Bits magnitudeBits = cast<Bits> (v) & 0x7fffffffu;
        const Floats a = cast<Floats> (magnitudeBits);
        const auto large = a >= one;                       // expm1 (2|x|), else expm1 (-2|x|)
        const Floats x0 = large ? two * a : -two * a;
        const Ints hx = cast<Ints> (cast<Bits> (x0) & 0x7fffffffu);

        // Argument reduction: k = 0, k = -1, or k from the nearest multiple of ln 2.
        const auto reduced = hx > 0x3eb17218;
        const auto minusOne = reduced & (hx < 0x3f851592);   // x0 is negative there
        const Floats rounding = large ? half : -half;
        const Ints kGeneral = __builtin_convertvector (invLn2 * x0 + rounding, Ints);
        const Floats tk = __builtin_convertvector (kGeneral, Floats);
        const Floats hi = minusOne ? x0 + ln2Hi : x0 - tk * ln2Hi;
        const Floats lo = minusOne ? -ln2Lo : tk * ln2Lo;
        const Floats xr = hi - lo;
        const Floats c = (hi - xr) - lo;
        const Floats x = reduced ? xr : x0;
        const Ints k = reduced ? (minusOne ? Ints {} - 1 : kGeneral) : Ints {};

        // The rational approximation on the reduced argument.
        const Rational rational (x);
        const Floats hxs = rational.hxs, e0 = rational.e0;

        // Rebuild expm1 for each k.
        const Floats noReduction = x - (x * e0 - hxs);
        const Floats e = (x * (e0 - c) - c) - hxs;
        const Floats minusOneResult = half * (x - e) - half;
        const Ints exponentShift = k << 23;
        const Floats negativeK = cast<Floats> (cast<Ints> (one - (e - x)) + exponentShift) - one;
        const Floats scale = one - cast<Floats> ((Ints {} + 127 - k) << 23);   // 1 - 2^-k
        const Floats positiveK = cast<Floats> (cast<Ints> (scale - (e - x)) + exponentShift);

        const Floats em1 = k == 0 ? noReduction
                         : k == -1 ? minusOneResult
                         : k < 0 ? negativeK
                                 : positiveK;

        // 2 / (t + 2) or -t / (t + 2): one division, of the numerator each lane needs.
        const Floats q = (large ? two : -em1) / (em1 + two);
        const Floats z = large ? one - q : q;
        return cast<Floats> (cast<Bits> (z) | (cast<Bits> (v) & 0x80000000u));
    }

    /** x[i] = tanh (x[i]) for the lanes samples from x on, as std::tanh gives it. */
    [[gnu::always_inline]] inline void applyToLanes (float* x) noexcept
    {
        Floats v;
        std::memcpy (&v, x, sizeof (v));
        const Floats a = cast<Floats> (cast<Bits> (v) & 0x7fffffffu);
        const auto fits = (a >= splat<Floats> (lowest)) & (a < splat<Floats> (highest));
        const auto small = fits & (cast<Ints> (a) <= unreducedBits);
        const bool allSmall = (small[0] & small[1] & small[2] & small[3] & small[4] & small[5] & small[6] & small[7]) != 0;
        Floats r = allSmall ? unreduced (v) : inRange (fits ? v : splat<Floats> (0.5f));

        if (__builtin_expect (((fits[0] & fits[1] & fits[2] & fits[3] & fits[4] & fits[5] & fits[6] & fits[7]) == 0), 0))
            for (int j = 0; j < lanes; ++j)
                if (! fits[j])
                    r[j] = v[j] == 0.0f ? v[j] : std::tanh (v[j]);   // tanh (+-0) is +-0

        std::memcpy (x, &r, sizeof (r));
    }

    /** x[i] = tanh (x[i]) for one sample, as std::tanh gives it. */
    inline void applyToOne (float& x) noexcept { x = x == 0.0f ? x : std::tanh (x); }

    /** x[i] = tanh (x[i]) for i in [0, n), as std::tanh gives it. */
    [[gnu::always_inline]] inline void applyInPlace (float* x, int n) noexcept
    {
        int i = 0;

        for (; i + lanes <= n; i += lanes)
            applyToLanes (x + i);

        for (; i < n; ++i)
            applyToOne (x[i]);
    }
}
