#include "engine/Voice.h"

#include "engine/ControlMath.h"
#include "engine/WaveBank.h"

#include <cstdint>
#include <cstring>

namespace Orv
{

namespace
{
    /** The wave-table level for h harmonics below Nyquist: 0 when h >= 1024, else the smallest
        L of 1..9 with 1024 / 2^L <= h, and 9 when there is none. For h in [2^e, 2^(e+1)) that
        is 10 - e, read off the float's exponent field. */
    int levelForHarmonics (float h) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &h, sizeof (bits));
        const int exponent = (int) ((bits >> 23) & 0xffu) - 127;
        return juce::jlimit (0, 9, 10 - exponent);
    }

    /** Limits a phase increment below 1 (a NaN also gives the limit). */
    float limitIncrement (float increment) noexcept
    {
        return increment < Voice::maxIncrement ? increment : Voice::maxIncrement;
    }

    /** What tuning a chunk's ticks needs besides the ticks. */
    struct TickTuning
    {
        float sampleRate;
        float subScale;         // 1 / 2^subOctave, exact
        float detune;
        const float* waveform;  // level 0 of the wave in use
        Float2 k;               // 1 / Q of the low-pass and high-pass filters
        const FilterRange* filterRange;
    };

    /** Increments, table levels and filter coefficients of the ticks, in pairs (the last one
        alone twice over), so that the chains of their exp2 and tan run side by side from the
        start. Their lanes: wave and pulse pitch, low-pass and high-pass cutoff, of each tick of
        the pair; in two Double2 vectors each, or with wide in one Double4. Leaves the last
        tick's filter coefficients in last. */
    template <bool wide>
    [[gnu::always_inline]] inline void tuneTicks (VoiceChunk::Segment* const* ticks, int numTicks, const TickTuning& tuning,
                                                  FilterCoefficients<Float2>& last) noexcept
    {
        const float sr = tuning.sampleRate;
        const Float2 k = tuning.k;

        for (int t = 0; t < numTicks; t += 2)
        {
            VoiceChunk::Segment* pair[2] = { ticks[t], ticks[t + 1 < numTicks ? t + 1 : t] };
            const Float4 pitches { pair[0]->wavePitch, pair[0]->pulsePitch, pair[1]->wavePitch, pair[1]->pulsePitch };
            const Float4 cutoffs { pair[0]->lowCutoff, pair[0]->highCutoff, pair[1]->lowCutoff, pair[1]->highCutoff };
            Float4 hz;
            FilterCoefficients<Float4> coefficients;

            if constexpr (wide)
            {
                hz = hzOfPitch<Double4> (pitches);
                coefficients = filterCoefficients<Double4> (cutoffs, Float4 { k[0], k[1], k[0], k[1] }, *tuning.filterRange);
            }
            else
            {
                const auto join = [] (Float2 a, Float2 b) { return __builtin_shufflevector (a, b, 0, 1, 2, 3); };
                hz = join (hzOfPitch<Double2> (Float2 { pitches[0], pitches[1] }), hzOfPitch<Double2> (Float2 { pitches[2], pitches[3] }));
                const auto a = filterCoefficients<Double2> (Float2 { cutoffs[0], cutoffs[1] }, k, *tuning.filterRange);
                const auto b = filterCoefficients<Double2> (Float2 { cutoffs[2], cutoffs[3] }, k, *tuning.filterRange);
                coefficients = { join (a.g, b.g), join (a.a1, b.a1), join (a.a2, b.a2), join (a.a3, b.a3) };
            }

            for (int p = 0; p < 2; ++p)
            {
                auto& seg = *pair[p];

                // Oscillator increments and the harmonics that fit below Nyquist with 5 % margin,
                // in one division
                const float fw = hz[2 * p];
                const float fd = fw * (1.0f + tuning.detune);
                const float margin = 1.05f * fd;
                const Float4 ratios = Float4 { hz[2 * p + 1], fd, fw * tuning.subScale, 0.5f * sr }
                                    / Float4 { sr, sr, sr, margin > 1.0f ? margin : 1.0f };
                seg.pulseIncrement = limitIncrement (ratios[0]);
                seg.waveIncrement = limitIncrement (ratios[1]);
                seg.sineIncrement = limitIncrement (ratios[2]);
                seg.mipTable = tuning.waveform + levelForHarmonics (ratios[3]) * WaveBank::levelLength;

                // The segment takes a1..a3 doubled.
                const auto half = [p] (Float4 v) { return p == 0 ? Float2 { v[0], v[1] } : Float2 { v[2], v[3] }; };
                last = { half (coefficients.g), half (coefficients.a1), half (coefficients.a2), half (coefficients.a3) };
                const Float2 zero {};
                seg.a1 = __builtin_shufflevector (last.a1 + last.a1, zero, 0, 1, 2, 3);
                seg.a2 = __builtin_shufflevector (last.a2 + last.a2, zero, 0, 1, 2, 3);
                seg.a3 = __builtin_shufflevector (last.a3 + last.a3, zero, 0, 1, 2, 3);
                seg.k = __builtin_shufflevector (k, zero, 0, 1, 2, 3);
            }
        }
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __attribute__ ((target ("avx2"))) void tuneTicksWide (VoiceChunk::Segment* const* ticks, int numTicks, const TickTuning& tuning,
                                                          FilterCoefficients<Float2>& last) noexcept
    {
        tuneTicks<true> (ticks, numTicks, tuning, last);
    }
   #endif
}

void Voice::tuneChunk (VoiceChunk& chunk, const LineState& state, const TickSettings& settings) noexcept
{
    // The part of each tick that no later tick depends on: oscillator increments, wave-table
    // level and filter coefficients. Worked out here for all ticks of the chunk, the chains of
    // different ticks can run side by side; within a tick the two oscillator pitches, the four
    // divisions by the rate and the two filters go in the lanes of vectors.
    VoiceChunk::Segment* ticks[VoiceChunk::maxSegments];
    int numTicks = 0;

    for (int s = 0; s < chunk.numSegments; ++s)
        if (chunk.segments[s].ticked)
            ticks[numTicks++] = &chunk.segments[s];

    if (numTicks == 0)
        return;

    const auto& bank = WaveBank::get();
    const TickTuning tuning { settings.sampleRate, 1.0f / settings.subDivisor, detune,
                              bank.level (juce::jlimit (0, WaveBank::numWaves - 1, state.waveIndex), 0),
                              Float2 { settings.lpfK, settings.hpfK }, &settings.filterRange };
    FilterCoefficients<Float2> coefficients {};

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    if (wideVectors)
        tuneTicksWide (ticks, numTicks, tuning, coefficients);
    else
   #endif
        tuneTicks<false> (ticks, numTicks, tuning, coefficients);

    // What the last tick worked out stays in the voice, for runs that go on into the next chunk.
    const auto& last = *ticks[numTicks - 1];
    pulseIncrement = last.pulseIncrement;
    waveIncrement = last.waveIncrement;
    sineIncrement = last.sineIncrement;
    mipTable = last.mipTable;
    lpf.g = coefficients.g[0];    hpf.g = coefficients.g[1];
    lpf.k = tuning.k[0];          hpf.k = tuning.k[1];
    lpf.a1 = coefficients.a1[0];  hpf.a1 = coefficients.a1[1];
    lpf.a2 = coefficients.a2[0];  hpf.a2 = coefficients.a2[1];
    lpf.a3 = coefficients.a3[0];  hpf.a3 = coefficients.a3[1];
}

} // namespace Orv
