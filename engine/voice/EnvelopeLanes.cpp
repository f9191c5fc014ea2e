#include "engine/Voice.h"

#include "engine/voice/Envelopes.h"
#include "engine/voice/VoiceVectors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Orv
{

namespace
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** Up to eight decaying envelopes, of any voices and kinds, an envelope to a lane; lanes
        not in use keep their values. */
    struct DecayLanes
    {
        Float8 value, sustain, decay;
        Int8 decaying;

        /** A decay's step in every lane, and the lanes where it ends (near enough to the
            sustain level), with the operations of the scalar step. */
        [[gnu::always_inline]] inline Int8 step() noexcept
        {
            const Int8 absMask = Int8 {} + 0x7fffffff;
            const Float8 decayed = sustain + (value - sustain) * decay;
            value = decaying ? decayed : value;
            return decaying & ((Float8) ((Int8) (decayed - sustain) & absMask) < 0.0005f);
        }

        /** Lanes whose decay ended take their sustain levels and decay no more. */
        [[gnu::always_inline]] inline void end (Int8 done) noexcept
        {
            value = done ? sustain : value;
            decaying &= ~done;
        }
    };

    /** Steps `vectors` sets of lanes side by side for length samples, leaving each sample's
        values after its step in rows[v][i]. */
    template <size_t vectors>
    [[gnu::always_inline]] inline void stepDecayLanes (DecayLanes* lanes, Float8 (*rows)[VoiceChunk::maxLength], int length) noexcept
    {
        DecayLanes l[vectors];

        for (size_t v = 0; v < vectors; ++v)
            l[v] = lanes[v];

        for (int i = 0; i < length; ++i)
        {
            Int8 done[vectors];
            Int8 anyDone {};

            for (size_t v = 0; v < vectors; ++v)
            {
                done[v] = l[v].step();
                anyDone |= done[v];
            }

            if (__builtin_expect (anyLane (anyDone), 0))
                for (size_t v = 0; v < vectors; ++v)
                    l[v].end (done[v]);

            for (size_t v = 0; v < vectors; ++v)
                rows[v][i] = l[v].value;
        }

        for (size_t v = 0; v < vectors; ++v)
            lanes[v] = l[v];
    }

    /** Where a voice's chunk keeps what is read of its envelope of a kind: the amplifier's
        value at every sample, the other kinds' at the ticks. */
    float* signalOf (VoiceChunk& c, int kind) noexcept
    {
        float* const signals[4] = { c.amp, c.lowEnv, c.highEnv, c.modEnv };
        return signals[kind];
    }

    /** The first sample of the chunk at which the voice ticks (every 16 samples of its life). */
    int firstTickOf (const Voice& v) noexcept { return (int) ((16u - (v.sampleCount & 15u)) & 15u); }

    constexpr int maxGrouped = 16;
    constexpr int maxLanes = 4 * maxGrouped;
    constexpr int maxVectors = maxLanes / 8;

    /** The envelopes of a group of voices whose moving envelopes all decay (bit e of
        moving[j] set where voice j's envelope of kind e does), stepped for length samples:
        every decaying envelope of the group takes a lane, eight to a vector, whatever its
        voice and kind. None of the voices ends in the chunk. */
    [[gnu::always_inline]] inline void stepDecaysInlined (Voice* const* group, VoiceChunk* const* chunks, const int* moving,
                                                          int count, int length) noexcept
    {
        const auto envelopesOf = [] (Voice& v) { return std::array<VoiceEnvelope*, 4> { &v.ampEnv, &v.lpfEnv, &v.hpfEnv, &v.lfoEnv }; };

        struct Source { int voice, kind; float before; };
        Source sources[maxLanes];
        DecayLanes lanes[maxVectors];
        int numLanes = 0;

        for (int j = 0; j < count; ++j)
        {
            const auto envelopes = envelopesOf (*group[j]);
            auto& c = *chunks[j];
            const int firstTick = firstTickOf (*group[j]);

            for (int e = 0; e < 4; ++e)
            {
                const auto& env = *envelopes[(size_t) e];

                if ((moving[j] & (1 << e)) == 0)
                {
                    // Steps leave it as it is: the output and the ticks read its value.
                    float* const signal = signalOf (c, e);

                    if (e == 0)
                        std::fill (signal, signal + length, env.value);
                    else
                        for (int t = firstTick; t < length; t += 16)
                            signal[t] = env.value;

                    continue;
                }

                auto& l = lanes[numLanes / 8];
                const int lane = numLanes % 8;

                if (lane == 0)
                    l = { Float8 {}, Float8 {}, Float8 {}, Int8 {} };

                l.value[lane] = env.value;
                l.sustain[lane] = env.sustain;
                l.decay[lane] = env.decayCoefficient;
                l.decaying[lane] = -1;
                sources[numLanes++] = { j, e, env.value };
            }

            c.steppedAhead = length;
        }

        alignas (32) Float8 rows[maxVectors][VoiceChunk::maxLength];
        const int numVectors = (numLanes + 7) / 8;

        for (int v = 0; v < numVectors; )
        {
            switch (std::min (numVectors - v, 4))
            {
                case 1:  stepDecayLanes<1> (lanes + v, rows + v, length); v += 1; break;
                case 2:  stepDecayLanes<2> (lanes + v, rows + v, length); v += 2; break;
                case 3:  stepDecayLanes<3> (lanes + v, rows + v, length); v += 3; break;
                default: stepDecayLanes<4> (lanes + v, rows + v, length); v += 4; break;
            }
        }

        // Back into the envelopes; an ended decay leaves its envelope sustaining.
        for (int n = 0; n < numLanes; ++n)
        {
            const auto& l = lanes[n / 8];
            auto& env = *envelopesOf (*group[sources[n].voice])[(size_t) sources[n].kind];
            env.value = l.value[n % 8];

            if (l.decaying[n % 8] == 0)
                env.stage = EnvStage::Sustain;
        }

        // The output reads the amplifier after every step; a tick reads the other kinds before
        // the step at its own sample, every 16 samples of the voice's life.
        for (int v = 0; v < numVectors; ++v)
        {
            const auto ampColumn = [&] (int c) -> float*
            {
                const int n = v * 8 + c;
                return n < numLanes && sources[n].kind == 0 ? chunks[sources[n].voice]->amp : nullptr;
            };

            bool anyAmp = false;
            for (int c = 0; c < 8; ++c)
                anyAmp = anyAmp || ampColumn (c) != nullptr;

            if (anyAmp)
                rowsToColumns (rows[v], length, ampColumn);
        }

        for (int n = 0; n < numLanes; ++n)
        {
            const auto& source = sources[n];

            if (source.kind == 0)
                continue;

            float* const signal = signalOf (*chunks[source.voice], source.kind);

            for (int t = firstTickOf (*group[source.voice]); t < length; t += 16)
                signal[t] = t == 0 ? source.before : rows[n / 8][t - 1][n % 8];
        }
    }

    __attribute__ ((target ("avx2"))) void stepDecays (Voice* const* group, VoiceChunk* const* chunks, const int* moving,
                                                       int count, int length) noexcept
    {
        stepDecaysInlined (group, chunks, moving, count, length);
    }

    /** Whether steps of a voice's envelopes take it through nothing but decays (none that
        moves is in another stage, and a sustaining one is at its level); if so, sets bit e of
        moving where its envelope of kind e (amplifier, low-pass, high-pass, LFO) moves. */
    bool onlyDecays (const Voice& v, int& moving) noexcept
    {
        moving = 0;

        if (! v.active || v.delayPending || v.ampEnv.stage == EnvStage::Idle)
            return false;

        int e = 0;

        for (const auto* env : { &v.ampEnv, &v.lpfEnv, &v.hpfEnv, &v.lfoEnv })
        {
            if (env->stage == EnvStage::Sustain)
            {
                if (std::memcmp (&env->value, &env->sustain, sizeof (float)) != 0)
                    return false;
            }
            else if (! settled (*env))
            {
                if (env->stage != EnvStage::Decay)
                    return false;

                moving |= 1 << e;
            }

            ++e;
        }

        return true;
    }
   #endif
}

void Voice::stepEnvelopesAhead (Voice* const* voices, VoiceChunk* const* chunks, int count, int numSamples) noexcept
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    // A decay's step is the longest chain of an envelope's; in the lanes of one vector the
    // decays of two voices (of one line or two) take about as long as one voice's alone does.
    // So the voices whose moving envelopes all decay are stepped here where there are two of
    // them or more; a lone voice steps in its own control pass, where it takes no longer.
    // Attacks and releases do too: their whole step, with its selects, is longer than the
    // scalar one. Voices waiting for their start delay keep stepping in their own control
    // pass, since a tick there starts their envelopes.
    constexpr int decaysFrom = 2;

    if (! wideVectors)
        return;

    // First by their stages alone, which is all a sustained chord takes.
    const auto mayDecay = [] (const Voice* v)
    {
        return v->active && (v->ampEnv.stage == EnvStage::Decay || v->lpfEnv.stage == EnvStage::Decay
                             || v->hpfEnv.stage == EnvStage::Decay || v->lfoEnv.stage == EnvStage::Decay);
    };

    if (std::count_if (voices, voices + count, mayDecay) < decaysFrom)
        return;

    Voice* group[maxGrouped];
    VoiceChunk* groupChunks[maxGrouped];
    int moving[maxGrouped];
    int grouped = 0;

    for (int v = 0; v < count && grouped < maxGrouped; ++v)
    {
        if (onlyDecays (*voices[v], moving[grouped]) && moving[grouped] != 0)
        {
            group[grouped] = voices[v];
            groupChunks[grouped] = chunks[v];
            ++grouped;
        }
    }

    if (grouped >= decaysFrom)
        stepDecays (group, groupChunks, moving, grouped, std::min (numSamples, VoiceChunk::maxLength));
   #else
    juce::ignoreUnused (voices, chunks, count, numSamples);
   #endif
}

} // namespace Orv
