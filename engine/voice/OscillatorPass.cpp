#include "engine/Voice.h"

#include "engine/voice/Oscillators.h"
#include "engine/voice/VoiceVectors.h"

#include <algorithm>
#include <cstring>

namespace Orv
{

using VoiceOscillators::OscillatorSamples;
using VoiceOscillators::oscillateSamples;

namespace
{
    /** The per-sample increments, widths and table offsets of a chunk's runs, as far as the
        oscillators heard read them: the pulse its increments and widths, the wave table its
        offsets. */
    void fillRuns (const VoiceChunk& chunk, OscillatorSamples& samples, const LineState& state) noexcept
    {
        const float* const tables = chunk.segments[0].mipTable;
        const bool pulses = state.pulseLevel != 0.0f, tableReads = state.waveLevel != 0.0f && state.waveIndex != 0;

        for (int s = 0; s < chunk.numSegments; ++s)
        {
            const auto& seg = chunk.segments[s];
            const float increment = seg.pulseIncrement, width = seg.pulseWidth;
            const int offset = (int) (seg.mipTable - tables);

            if (pulses && tableReads)
            {
                for (int i = seg.start; i < seg.start + seg.length; ++i)
                {
                    samples.increments[i] = increment;
                    samples.widths[i] = width;
                    samples.offsets[i] = offset;
                }
            }
            else if (pulses)
            {
                std::fill (samples.increments + seg.start, samples.increments + seg.start + seg.length, increment);
                std::fill (samples.widths + seg.start, samples.widths + seg.start + seg.length, width);
            }
            else if (tableReads)
            {
                std::fill (samples.offsets + seg.start, samples.offsets + seg.start + seg.length, offset);
            }
        }
    }

    /** One sample of stepPhases: puts sample k's phases, steps them and wraps the lanes that
        reached 1. */
    template <typename Vector, typename Put>
    [[gnu::always_inline]] inline void stepPhase (Vector& p, Vector step, int k, const Put& put) noexcept
    {
        const Vector one = Vector {} + 1.0f;
        put (k, p);
        p += step;

        if (anyLane (p >= one))
            p -= p >= one ? one : Vector {};
    }

    /** Steps a vector of phases through the samples [i, end), all with the same step, writing
        each sample's phases (before its step) through put. A wrap subtracts 1 from the lanes
        that reached it, which leaves the others as they are, so each lane is what its own phase
        would be on its own.
        Two samples at a time: when no lane reached 1 after two steps, none did after the first
        either (the increments are not negative). A wrap is handled one sample at a time; it
        happens about once per cycle of each oscillator, and a select instead of the branch
        would lengthen the loop-carried chain. */
    template <typename Vector, typename Put>
    [[gnu::always_inline]] inline void stepPhases (Vector& p, Vector step, int i, int end, const Put& put) noexcept
    {
        const Vector one = Vector {} + 1.0f;

        for (; i + 1 < end; i += 2)
        {
            const Vector next = p + step;
            const Vector afterNext = next + step;

            if (__builtin_expect (anyLane (afterNext >= one), 0))
            {
                stepPhase (p, step, i, put);
                stepPhase (p, step, i + 1, put);
            }
            else
            {
                put (i, p);
                put (i + 1, next);
                p = afterNext;
            }
        }

        if (i < end)
            stepPhase (p, step, i, put);
    }

    /** Where the phase loop of one voice puts each sample's phases. */
    struct PutPhases
    {
        Float4* phases;

        [[gnu::always_inline]] inline void operator() (int k, Float4 v) const noexcept { phases[k] = v; }
    };

    /** Where the phase loop of two voices in one 256-bit vector puts them. Like every helper
        called with 256-bit vectors, it is always inlined (see loadVector in VoiceVectors.h). */
    struct PutPhasePair
    {
        Float4* a;
        Float4* b;

        [[gnu::always_inline]] inline void operator() (int k, Float8 v) const noexcept
        {
            a[k] = __builtin_shufflevector (v, v, 0, 1, 2, 3);
            b[k] = __builtin_shufflevector (v, v, 4, 5, 6, 7);
        }
    };

    /** The three phases of a voice side by side in one vector {pulse, sine, wave, 0}, one
        sample after another. */
    void advancePhases (Voice& voice, const VoiceChunk& chunk, OscillatorSamples& samples) noexcept
    {
        Float4 p { voice.pulsePhase, voice.sinePhase, voice.wavePhase, 0.0f };

        for (int s = 0; s < chunk.numSegments; ++s)
        {
            const auto& seg = chunk.segments[s];
            const Float4 step { seg.pulseIncrement, seg.sineIncrement, seg.waveIncrement, 0.0f };
            stepPhases (p, step, seg.start, seg.start + seg.length, PutPhases { samples.phases });
        }

        voice.pulsePhase = p[0];
        voice.sinePhase = p[1];
        voice.wavePhase = p[2];
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** The phases of two voices whose chunks have the same length, in the two halves of one
        256-bit vector: the chain of each sample serves both. Their runs end at different
        samples, so the steps are joined anew wherever one ends. */
    [[gnu::always_inline]] inline void advancePhasePairInlined (Voice* const* group, VoiceChunk* const* chunks,
                                                                OscillatorSamples* samples) noexcept
    {
        Voice& va = *group[0];
        Voice& vb = *group[1];
        Float8 p { va.pulsePhase, va.sinePhase, va.wavePhase, 0.0f, vb.pulsePhase, vb.sinePhase, vb.wavePhase, 0.0f };
        const PutPhasePair put { samples[0].phases, samples[1].phases };
        const int length = chunks[0]->length;
        int segment[2] {};

        for (int i = 0; i < length; )
        {
            const int end = firstRunEnd (chunks, segment, 2, length);
            const auto& a = chunks[0]->segments[segment[0]];
            const auto& b = chunks[1]->segments[segment[1]];
            const Float8 step { a.pulseIncrement, a.sineIncrement, a.waveIncrement, 0.0f,
                                b.pulseIncrement, b.sineIncrement, b.waveIncrement, 0.0f };
            stepPhases (p, step, i, end, put);
            nextRuns (chunks, segment, 2, end, length, [] (int) {});
            i = end;
        }

        va.pulsePhase = p[0];  va.sinePhase = p[1];  va.wavePhase = p[2];
        vb.pulsePhase = p[4];  vb.sinePhase = p[5];  vb.wavePhase = p[6];
    }

    __attribute__ ((target ("avx2"))) void advancePhasePair (Voice* const* group, VoiceChunk* const* chunks,
                                                             OscillatorSamples* samples) noexcept
    {
        advancePhasePairInlined (group, chunks, samples);
    }

    /** The phases of up to 2 chains voices whose chunks have the same length, two voices to a
        256-bit vector. With this many lanes some lane wraps every few samples, so the wrap is a
        select instead of a branch: each sample's chain is longer, but the chains of the
        vectors run side by side. A voice's lanes are still what its phases would be on their
        own (subtracting 0 leaves a lane as it is). */
    template <size_t chains>
    [[gnu::always_inline]] inline void advancePhaseGroupInlined (Voice* const* group, VoiceChunk* const* chunks,
                                                                 OscillatorSamples* samples, int count) noexcept
    {
        constexpr int slots = 2 * (int) chains;
        const Float8 one = Float8 {} + 1.0f;
        OscillatorSamples spare;
        alignas (32) float steps[chains][8] {};
        Float8 p[chains] {};
        Float4* phases[(size_t) slots];
        int segment[(size_t) slots] {};

        const auto takeStep = [&] (int j)
        {
            const auto& seg = chunks[j]->segments[segment[j]];
            const float step[4] { seg.pulseIncrement, seg.sineIncrement, seg.waveIncrement, 0.0f };
            std::memcpy (&steps[j / 2][4 * (j % 2)], step, sizeof (step));
        };

        for (int j = 0; j < slots; ++j)
        {
            phases[j] = j < count ? samples[j].phases : spare.phases;

            if (j < count)
            {
                const Voice& v = *group[j];
                p[j / 2][4 * (j % 2)] = v.pulsePhase;
                p[j / 2][4 * (j % 2) + 1] = v.sinePhase;
                p[j / 2][4 * (j % 2) + 2] = v.wavePhase;
                takeStep (j);
            }
        }

        const int length = chunks[0]->length;

        for (int i = 0; i < length; )
        {
            const int end = firstRunEnd (chunks, segment, count, length);

            Float8 step[chains];

            for (size_t q = 0; q < chains; ++q)
                step[q] = loadVector<Float8> (steps[q]);

            for (; i < end; ++i)
            {
                for (size_t q = 0; q < chains; ++q)
                {
                    phases[2 * q][i] = __builtin_shufflevector (p[q], p[q], 0, 1, 2, 3);
                    phases[2 * q + 1][i] = __builtin_shufflevector (p[q], p[q], 4, 5, 6, 7);
                    // The wrapped value and the test side by side, then a select: one
                    // operation less in the chain than subtracting a masked 1 (x - 0 is x).
                    const Float8 next = p[q] + step[q];
                    p[q] = next >= one ? next - one : next;
                }
            }

            nextRuns (chunks, segment, count, end, length, takeStep);
        }

        for (int j = 0; j < count; ++j)
        {
            Voice& v = *group[j];
            v.pulsePhase = p[j / 2][4 * (j % 2)];
            v.sinePhase = p[j / 2][4 * (j % 2) + 1];
            v.wavePhase = p[j / 2][4 * (j % 2) + 2];
        }
    }

    template <size_t chains>
    __attribute__ ((target ("avx2"))) void advancePhaseGroup (Voice* const* group, VoiceChunk* const* chunks,
                                                              OscillatorSamples* samples, int count) noexcept
    {
        advancePhaseGroupInlined<chains> (group, chunks, samples, count);
    }
   #endif
}

void Voice::oscillateChunk (VoiceChunk& chunk, const LineState& state) noexcept
{
    // 1. The phases, one sample after another;
    // 2. the table read (or noise), the band-limited pulse, the filter input and the sine,
    //    four or eight samples at a time.
    OscillatorSamples samples;
    fillRuns (chunk, samples, state);
    advancePhases (*this, chunk, samples);
    oscillateSamples (chunk, samples, state);
}

void Voice::oscillateChunks (Voice* const* group, VoiceChunk* const* chunks, int count, const LineState& state) noexcept
{
    int v = 0;

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    if (wideVectors && count > 1)
    {
        // Eight voices' samples on the stack; the group is at most a line's.
        OscillatorSamples samples[8];
        const int n = std::min (count, 8);

        for (int j = 0; j < n; ++j)
            fillRuns (*chunks[j], samples[j], state);

        if (n > 4)
            advancePhaseGroup<4> (group, chunks, samples, n);
        else if (n > 2)
            advancePhaseGroup<2> (group, chunks, samples, n);
        else
            advancePhasePair (group, chunks, samples);

        for (int j = 0; j < n; ++j)
            oscillateSamples (*chunks[j], samples[j], state);

        v = n;
    }
   #endif

    for (; v < count; ++v)
        group[v]->oscillateChunk (*chunks[v], state);
}

} // namespace Orv
