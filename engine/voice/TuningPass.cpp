#include "engine/Voice.h"

#include "engine/ControlMath.h"
#include "engine/WaveBank.h"
#include "engine/voice/VoiceVectors.h"

#include <algorithm>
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
    [[gnu::always_inline]] inline float limitIncrement (float increment) noexcept
    {
        return increment < Voice::maxIncrement ? increment : Voice::maxIncrement;
    }

    /** What tuning the ticks of a line's voices needs besides the ticks. */
    struct LineTuning
    {
        float sampleRate;
        float subScale;         // 1 / 2^subOctave, exact
        const float* waveform;  // level 0 of the wave in use
        const FilterRange* filterRange;
    };

    /** The ticks of the chunks of up to maxVoices voices in one list, with their voices'
        detunes; their pitches, a tick's pulse pitch only where it differs from its wave pitch,
        with room for their frequencies; and the cutoffs whose filter coefficients are to be
        worked out, each with its filter's k, with room for those coefficients. The pitches,
        cutoffs and ks are zeros past their counts, up to the next four. */
    struct TickList
    {
        static constexpr int maxVoices = 8;
        static constexpr int capacity = maxVoices * VoiceChunk::maxSegments;
        static constexpr int lanes = 2 * capacity + 4;

        VoiceChunk::Segment* ticks[capacity];
        float detunes[capacity];
        int waveAt[capacity], pulseAt[capacity];    // indexes into pitches
        int numTicks = 0;
        float pitches[lanes], hz[lanes];
        int numPitches = 0;
        float cutoffs[lanes], ks[lanes];
        float g[lanes], a1[lanes], a2[lanes], a3[lanes];
        int numCutoffs = 0;
    };

    /** The quotients of a tick's oscillator increments, and of the harmonics that fit below
        Nyquist with 5 % margin (for the table level), from its wave and pulse frequencies. */
    struct Ratios
    {
        Float4 dividends, divisors;
    };

    [[gnu::always_inline]] inline Ratios ratiosOf (float fw, float fp, float detune, const LineTuning& tuning) noexcept
    {
        const float sr = tuning.sampleRate;
        const float fd = fw * (1.0f + detune);
        const float margin = 1.05f * fd;
        return { Float4 { fp, fd, fw * tuning.subScale, 0.5f * sr }, Float4 { sr, sr, sr, margin > 1.0f ? margin : 1.0f } };
    }

    /** A tick's increments and table level from those quotients. */
    [[gnu::always_inline]] inline void setIncrements (VoiceChunk::Segment& seg, Float4 ratios, const LineTuning& tuning) noexcept
    {
        seg.pulseIncrement = limitIncrement (ratios[0]);
        seg.waveIncrement = limitIncrement (ratios[1]);
        seg.sineIncrement = limitIncrement (ratios[2]);
        seg.mipTable = tuning.waveform + levelForHarmonics (ratios[3]) * WaveBank::levelLength;
    }

    /** Increments and table levels of all ticks of the list, and the filter coefficients of
        its cutoffs, so that the chains of their exp2 and tan run side by side. With wide, four
        pitches, or four cutoffs, go in one Double4 (a last one or two in a Double2), and two
        ticks' divisions in one Float8; without, two pitches or cutoffs in a Double2 and each
        tick's divisions in a Float4. */
    template <bool wide>
    [[gnu::always_inline]] inline void tuneTicks (TickList& list, const LineTuning& tuning) noexcept
    {
        int p = 0;

        if constexpr (wide)
            for (; p + 2 < list.numPitches; p += 4)
                storeVector (list.hz + p, hzOfPitch<Double4> (loadVector<Float4> (list.pitches + p)));

        for (; p < list.numPitches; p += 2)
            storeVector (list.hz + p, hzOfPitch<Double2> (loadVector<Float2> (list.pitches + p)));

        const auto ratiosOfTick = [&list, &tuning] (int t)
        {
            return ratiosOf (list.hz[list.waveAt[t]], list.hz[list.pulseAt[t]], list.detunes[t], tuning);
        };
        int t = 0;

        if constexpr (wide)
        {
            for (; t + 1 < list.numTicks; t += 2)
            {
                const Ratios a = ratiosOfTick (t);
                const Ratios b = ratiosOfTick (t + 1);
                const Float8 both = __builtin_shufflevector (a.dividends, b.dividends, 0, 1, 2, 3, 4, 5, 6, 7)
                                  / __builtin_shufflevector (a.divisors, b.divisors, 0, 1, 2, 3, 4, 5, 6, 7);
                setIncrements (*list.ticks[t], __builtin_shufflevector (both, both, 0, 1, 2, 3), tuning);
                setIncrements (*list.ticks[t + 1], __builtin_shufflevector (both, both, 4, 5, 6, 7), tuning);
            }
        }

        for (; t < list.numTicks; ++t)
        {
            const Ratios r = ratiosOfTick (t);
            setIncrements (*list.ticks[t], r.dividends / r.divisors, tuning);
        }

        const FilterRange& range = *tuning.filterRange;
        const auto store = [&list] (int c, const auto& coefficients)
        {
            storeVector (list.g + c, coefficients.g);
            storeVector (list.a1 + c, coefficients.a1);
            storeVector (list.a2 + c, coefficients.a2);
            storeVector (list.a3 + c, coefficients.a3);
        };
        int c = 0;

        if constexpr (wide)
            for (; c + 2 < list.numCutoffs; c += 4)
                store (c, filterCoefficients<Double4> (loadVector<Float4> (list.cutoffs + c), loadVector<Float4> (list.ks + c), range));

        for (; c < list.numCutoffs; c += 2)
            store (c, filterCoefficients<Double2> (loadVector<Float2> (list.cutoffs + c), loadVector<Float2> (list.ks + c), range));
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __attribute__ ((target ("avx2"))) void tuneTicksWide (TickList& list, const LineTuning& tuning) noexcept
    {
        tuneTicks<true> (list, tuning);
    }
   #endif

    bool sameBits (const void* a, const void* b, size_t size) noexcept { return std::memcmp (a, b, size) == 0; }

    /** Tunes the ticks of up to TickList::maxVoices voices. A tick's filter takes the
        coefficients of the tick before it in its voice (or the voice's own, for its first)
        where its cutoff, k and the filter range are bit for bit what those were worked out
        from; the others are worked out anew. lineSource holds this line's k and range. */
    void tuneGroup (Voice* const* voices, VoiceChunk* const* chunks, int count, const LineTuning& tuning,
                    const Voice::FilterSource& lineSource) noexcept
    {
        TickList list;
        int source[TickList::capacity][2];    // each tick's filters' coefficients in list, or -1: the voice's own
        int firstTick[TickList::maxVoices + 1];

        for (int v = 0; v < count; ++v)
        {
            const auto& voice = *voices[v];
            auto& chunk = *chunks[v];
            const auto& memo = voice.filterSource;
            const bool sameRange = memo.valid && sameBits (memo.range, lineSource.range, sizeof (memo.range));
            bool known[2];
            float cutoffs[2];
            int current[2] = { -1, -1 };
            firstTick[v] = list.numTicks;

            for (int f = 0; f < 2; ++f)
            {
                known[f] = sameRange && sameBits (&memo.k[f], &lineSource.k[f], sizeof (float));
                cutoffs[f] = memo.cutoffs[f];
            }

            for (int s = 0; s < chunk.numSegments; ++s)
            {
                auto& seg = chunk.segments[s];

                if (! seg.ticked)
                    continue;

                const int i = list.numTicks++;
                list.ticks[i] = &seg;
                list.detunes[i] = voice.detune;
                list.waveAt[i] = list.pulseAt[i] = list.numPitches;
                list.pitches[list.numPitches++] = seg.wavePitch;

                if (! sameBits (&seg.pulsePitch, &seg.wavePitch, sizeof (float)))
                {
                    list.pulseAt[i] = list.numPitches;
                    list.pitches[list.numPitches++] = seg.pulsePitch;
                }

                const float tickCutoffs[2] = { seg.lowCutoff, seg.highCutoff };

                for (int f = 0; f < 2; ++f)
                {
                    if (! known[f] || ! sameBits (&tickCutoffs[f], &cutoffs[f], sizeof (float)))
                    {
                        current[f] = list.numCutoffs++;
                        list.cutoffs[current[f]] = tickCutoffs[f];
                        list.ks[current[f]] = lineSource.k[f];
                        cutoffs[f] = tickCutoffs[f];
                        known[f] = true;
                    }

                    source[i][f] = current[f];
                }
            }
        }

        firstTick[count] = list.numTicks;
        const Float4 zeros {};
        storeVector (list.pitches + list.numPitches, zeros);
        storeVector (list.cutoffs + list.numCutoffs, zeros);
        storeVector (list.ks + list.numCutoffs, zeros);

        if (list.numTicks == 0)
            return;

       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        if (Voice::wideVectors)
            tuneTicksWide (list, tuning);
        else
       #endif
            tuneTicks<false> (list, tuning);

        const Float4 k { lineSource.k[0], lineSource.k[1], 0.0f, 0.0f };

        for (int v = 0; v < count; ++v)
        {
            if (firstTick[v] == firstTick[v + 1])
                continue;

            // Each filter's g, a1, a2 and a3, as the tick works them out or takes them again; the
            // segments take a1..a3 doubled.
            auto& voice = *voices[v];
            VoiceFilter* const filters[2] = { &voice.lpf, &voice.hpf };
            float taken[2][4];

            for (int f = 0; f < 2; ++f)
            {
                taken[f][0] = filters[f]->g;
                taken[f][1] = filters[f]->a1;
                taken[f][2] = filters[f]->a2;
                taken[f][3] = filters[f]->a3;
            }

            for (int i = firstTick[v]; i < firstTick[v + 1]; ++i)
            {
                for (int f = 0; f < 2; ++f)
                {
                    const int at = source[i][f];

                    if (at >= 0)
                    {
                        taken[f][0] = list.g[at];
                        taken[f][1] = list.a1[at];
                        taken[f][2] = list.a2[at];
                        taken[f][3] = list.a3[at];
                    }
                }

                auto& seg = *list.ticks[i];
                const Float4 a1 { taken[0][1], taken[1][1], 0.0f, 0.0f };
                const Float4 a2 { taken[0][2], taken[1][2], 0.0f, 0.0f };
                const Float4 a3 { taken[0][3], taken[1][3], 0.0f, 0.0f };
                seg.a1 = a1 + a1;
                seg.a2 = a2 + a2;
                seg.a3 = a3 + a3;
                seg.k = k;
            }

            // What the last tick worked out stays in the voice, for runs that go on into the
            // next chunk, and for the next tick to take again.
            const auto& last = *list.ticks[firstTick[v + 1] - 1];
            voice.pulseIncrement = last.pulseIncrement;
            voice.waveIncrement = last.waveIncrement;
            voice.sineIncrement = last.sineIncrement;
            voice.mipTable = last.mipTable;

            for (int f = 0; f < 2; ++f)
            {
                filters[f]->g = taken[f][0];
                filters[f]->k = lineSource.k[f];
                filters[f]->a1 = taken[f][1];
                filters[f]->a2 = taken[f][2];
                filters[f]->a3 = taken[f][3];
            }

            voice.filterSource = lineSource;
            voice.filterSource.cutoffs[0] = last.lowCutoff;
            voice.filterSource.cutoffs[1] = last.highCutoff;
        }
    }
}

void Voice::tuneChunk (VoiceChunk& chunk, const LineState& state, const TickSettings& settings) noexcept
{
    Voice* const self = this;
    VoiceChunk* const chunks = &chunk;
    tuneChunks (&self, &chunks, 1, state, settings);
}

void Voice::tuneChunks (Voice* const* voices, VoiceChunk* const* chunks, int count, const LineState& state,
                        const TickSettings& settings) noexcept
{
    // The part of each tick that no later tick depends on: oscillator increments, wave-table
    // level and filter coefficients. Worked out here for all ticks of the voices' chunks, the
    // chains of different ticks can run side by side: the pitches and the cutoffs of several
    // ticks go in the lanes of one vector, as do a tick's four divisions by the rate.
    const auto& bank = WaveBank::get();
    const LineTuning tuning { settings.sampleRate, 1.0f / settings.subDivisor,
                              bank.level (juce::jlimit (0, WaveBank::numWaves - 1, state.waveIndex), 0),
                              &settings.filterRange };
    FilterSource lineSource;
    lineSource.k[0] = settings.lpfK;
    lineSource.k[1] = settings.hpfK;
    lineSource.range[0] = settings.filterRange.pitchOffset;
    lineSource.range[1] = settings.filterRange.lowest;
    lineSource.range[2] = settings.filterRange.highest;
    lineSource.valid = true;

    for (int first = 0; first < count; first += TickList::maxVoices)
        tuneGroup (voices + first, chunks + first, std::min (count - first, TickList::maxVoices), tuning, lineSource);
}

} // namespace Orv
