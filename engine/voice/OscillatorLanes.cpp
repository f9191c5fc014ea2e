#include "engine/Voice.h"

#include "engine/SineCycle.h"
#include "engine/voice/Oscillators.h"
#include "engine/voice/VoiceVectors.h"

#include <cstring>

namespace Orv
{

using VoiceOscillators::OscillatorSamples;

namespace
{
    /** Samples of a chunk a vector holds, and their masks and indexes. */
    template <typename Vector> struct Lanes;
    template <> struct Lanes<Float4> { using Ints = Int4; static constexpr int count = 4; };
    template <> struct Lanes<Float8> { using Ints = Int8; [[maybe_unused]] static constexpr int count = 8; };

    /** Polynomial band-limited step correction around a discontinuity at phase 0, on a vector
        of samples. Both polynomials are formed and one is selected per lane; the one division
        serves whichever side of the step x lies on. */
    template <typename Vector>
    [[gnu::always_inline]] inline Vector blepOf (Vector x, Vector dt) noexcept
    {
        const auto after = x < dt;
        const Vector y = (after ? x : x - 1.0f) / dt;
        const Vector afterStep = 2.0f * y - y * y - 1.0f;
        const Vector beforeStep = y * y + 2.0f * y + 1.0f;
        return after ? afterStep : (x > 1.0f - dt ? beforeStep : Vector {});
    }

    /** Lane k of the phase vectors of four samples, as one vector. */
    template <int k>
    [[gnu::always_inline]] inline Float4 phaseOf (const Float4* p) noexcept
    {
        const Float4 ab = __builtin_shufflevector (p[0], p[1], k, k + 4, k, k + 4);
        const Float4 cd = __builtin_shufflevector (p[2], p[3], k, k + 4, k, k + 4);
        return __builtin_shufflevector (ab, cd, 0, 1, 4, 5);
    }

    template <int k, typename Vector>
    [[gnu::always_inline]] inline Vector phaseOf (const Float4* p) noexcept
    {
        if constexpr (sizeof (Vector) == 32)
            return __builtin_shufflevector (phaseOf<k> (p), phaseOf<k> (p + 4), 0, 1, 2, 3, 4, 5, 6, 7);
        else
            return phaseOf<k> (p);
    }

    /** The wave table read of a vector of samples from i: linear interpolation, with the guard
        sample at 2048. */
    template <typename Vector>
    [[gnu::always_inline]] inline Vector tableRead (const OscillatorSamples& in, int i, const float* tables) noexcept
    {
        using Ints = typename Lanes<Vector>::Ints;
        constexpr int lanes = Lanes<Vector>::count;
        const Vector q = phaseOf<2, Vector> (in.phases + i) * 2048.0f;
        const Ints index = __builtin_convertvector (q, Ints);
        const Vector fraction = q - __builtin_convertvector (index, Vector);
        const Ints position = loadVector<Ints> (in.offsets + i) + index;
        // Each sample's two table values are neighbours: one 8-byte load each, then
        // sorted into the two vectors.
        Float4 t0s[(size_t) lanes / 4], t1s[(size_t) lanes / 4];

        for (int j = 0; j < lanes / 4; ++j)
        {
            const Float2 p0 = loadVector<Float2> (tables + position[4 * j]);
            const Float2 p1 = loadVector<Float2> (tables + position[4 * j + 1]);
            const Float2 p2 = loadVector<Float2> (tables + position[4 * j + 2]);
            const Float2 p3 = loadVector<Float2> (tables + position[4 * j + 3]);
            const Float4 p01 = __builtin_shufflevector (p0, p1, 0, 1, 2, 3);
            const Float4 p23 = __builtin_shufflevector (p2, p3, 0, 1, 2, 3);
            t0s[j] = __builtin_shufflevector (p01, p23, 0, 2, 4, 6);
            t1s[j] = __builtin_shufflevector (p01, p23, 1, 3, 5, 7);
        }

        Vector t0, t1;

        if constexpr (lanes == 8)
        {
            t0 = __builtin_shufflevector (t0s[0], t0s[1], 0, 1, 2, 3, 4, 5, 6, 7);
            t1 = __builtin_shufflevector (t1s[0], t1s[1], 0, 1, 2, 3, 4, 5, 6, 7);
        }
        else
        {
            t0 = t0s[0];
            t1 = t1s[0];
        }

        return t0 + fraction * (t1 - t0);
    }

    /** The levels of a line's three oscillators. */
    struct OscillatorLevels
    {
        float pulse, wave, sine;
    };

    /** The table read (or noise), the band-limited pulse, the filter input and the sine of a
        vector of samples at a time, from i = 0 up to the end (a multiple of the lanes).

        An oscillator at level 0 is left out. Its samples are finite, so times 0 they are zeros,
        and adding a zero leaves every other value as it is, except that it may turn a -0 into
        +0: what is left out changes no value but the sign of a zero. The filters only add,
        subtract and multiply, so a zero's sign goes no further than zeros; a line's output,
        which starts at +0 and is only added to, never holds -0 and so ends up the same.
        The sines are then not written at all: the output sum leaves them out as well. */
    template <typename Vector, bool pulses, bool waves, bool sines>
    [[gnu::always_inline]] inline void oscillateLanes (const OscillatorSamples& in, VoiceChunk& chunk, int end,
                                                       const float* tables, bool noise, OscillatorLevels levels) noexcept
    {
        constexpr int lanes = Lanes<Vector>::count;
        const Vector one = Vector {} + 1.0f;

        for (int i = 0; i < end; i += lanes)
        {
            // The pulse's and the sine's phases, from the same shuffles
            Vector t {}, sp {};
            if constexpr (pulses)
                t = phaseOf<0, Vector> (in.phases + i);
            if constexpr (sines)
                sp = phaseOf<1, Vector> (in.phases + i);

            // Wave table (linear interpolation, guard sample at 2048) or white noise
            Vector wave {};

            if constexpr (waves)
                wave = noise ? loadVector<Vector> (chunk.noise + i) : tableRead<Vector> (in, i, tables);

            // Pulse with polynomial band-limited steps at both edges, mean removed. The
            // corrections are non-zero only within one increment of an edge; elsewhere the
            // pulse is the naive one less its mean, which the full expression also gives there
            // (it adds and subtracts zeros).
            if constexpr (pulses)
            {
                const Vector dt = loadVector<Vector> (in.increments + i);
                const Vector w = loadVector<Vector> (in.widths + i);
                const Vector shifted = t + 1.0f - w;
                const Vector t2 = shifted >= 1.0f ? shifted - 1.0f : shifted;
                const Vector naive = t < w ? one : -one;
                const Vector mean = 2.0f * w - 1.0f;
                const Vector nearEnd = 1.0f - dt;
                Vector pulse = naive - mean;

                if (__builtin_expect (anyLane ((t < dt) | (t > nearEnd) | (t2 < dt) | (t2 > nearEnd)), 0))
                    pulse = naive + blepOf (t, dt) - blepOf (t2, dt) - mean;

                storeVector (chunk.input + i, waves ? pulse * levels.pulse + wave * levels.wave : pulse * levels.pulse);
            }
            else
            {
                storeVector (chunk.input + i, wave * levels.wave);
            }

            if constexpr (sines)
                storeVector (chunk.sines + i, sineOfCycle (sp));
        }
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** Eight samples at a time in the 256-bit registers of processors that have them. */
    template <bool pulses, bool waves, bool sines>
    __attribute__ ((target ("avx2"))) void oscillateEightLanes (const OscillatorSamples& in, VoiceChunk& chunk, int end,
                                                                const float* tables, bool noise, OscillatorLevels levels) noexcept
    {
        oscillateLanes<Float8, pulses, waves, sines> (in, chunk, end, tables, noise, levels);
    }
   #endif

    /** oscillateLanes with the oscillators given, eight or four samples at a time. */
    template <bool pulses, bool waves, bool sines>
    void oscillateHeard (const OscillatorSamples& in, VoiceChunk& chunk, int end, const float* tables, bool noise,
                         OscillatorLevels levels) noexcept
    {
       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        if (Voice::wideVectors)
        {
            oscillateEightLanes<pulses, waves, sines> (in, chunk, end, tables, noise, levels);
            return;
        }
       #endif

        oscillateLanes<Float4, pulses, waves, sines> (in, chunk, end, tables, noise, levels);
    }
}

void VoiceOscillators::oscillateSamples (VoiceChunk& chunk, OscillatorSamples& samples, const LineState& state) noexcept
{
    const float* const tables = chunk.segments[0].mipTable;

    // Samples past the end fill the last vector; they are never used.
    const bool noise = state.waveIndex == 0;
    const OscillatorLevels levels { state.pulseLevel, state.waveLevel, state.sineLevel };
    const int lanes = Voice::wideVectors ? 8 : 4;
    const int padded = (chunk.length + lanes - 1) / lanes * lanes;

    for (int i = chunk.length; i < padded; ++i)
    {
        samples.phases[i] = Float4 { 0.5f, 0.0f, 0.0f, 0.0f };
        samples.increments[i] = 0.0f;
        samples.widths[i] = 0.5f;
        samples.offsets[i] = 0;
    }

    // Only the oscillators heard
    switch ((levels.pulse != 0.0f ? 4 : 0) | (levels.wave != 0.0f ? 2 : 0) | (levels.sine != 0.0f ? 1 : 0))
    {
        case 7:  oscillateHeard<true, true, true> (samples, chunk, padded, tables, noise, levels); break;
        case 6:  oscillateHeard<true, true, false> (samples, chunk, padded, tables, noise, levels); break;
        case 5:  oscillateHeard<true, false, true> (samples, chunk, padded, tables, noise, levels); break;
        case 4:  oscillateHeard<true, false, false> (samples, chunk, padded, tables, noise, levels); break;
        case 3:  oscillateHeard<false, true, true> (samples, chunk, padded, tables, noise, levels); break;
        case 2:  oscillateHeard<false, true, false> (samples, chunk, padded, tables, noise, levels); break;
        case 1:  oscillateHeard<false, false, true> (samples, chunk, padded, tables, noise, levels); break;
        default: oscillateHeard<false, false, false> (samples, chunk, padded, tables, noise, levels); break;
    }
}

} // namespace Orv
