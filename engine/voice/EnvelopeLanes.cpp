#include "engine/Voice.h"

#include "engine/voice/Envelopes.h"
#include "engine/voice/VoiceVectors.h"

#include <algorithm>
#include <array>

namespace Orv
{

namespace
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** How one kind of envelope of a group of voices moves through a chunk: not at all, by
        decays alone, or in any stage. */
    enum class Moves { still, decays, anyhow };

    /** One kind of envelope (amplifier, low-pass, high-pass or LFO) of up to eight voices, a
        voice to a lane. */
    struct EnvelopeLanes
    {
        Float8 value, attack, decay, release, sustain;
        Int8 stage;

        void load (const VoiceEnvelope& env, int lane) noexcept
        {
            value[lane] = env.value;
            attack[lane] = env.attackIncrement;
            decay[lane] = env.decayCoefficient;
            release[lane] = env.releaseCoefficient;
            sustain[lane] = env.sustain;
            stage[lane] = (int) env.stage;
        }

        void store (VoiceEnvelope& env, int lane) const noexcept
        {
            env.value = value[lane];
            env.stage = (EnvStage) stage[lane];
        }

        /** A decay's step of every lane, and the lanes where it ends (near enough to the
            sustain level), with the operations of the scalar step. */
        [[gnu::always_inline]] inline Float8 decayed() const noexcept { return sustain + (value - sustain) * decay; }

        [[gnu::always_inline]] inline Int8 decayEnds (Float8 decayedValue) const noexcept
        {
            const Int8 absMask = Int8 {} + 0x7fffffff;
            return (Float8) ((Int8) (decayedValue - sustain) & absMask) < 0.0005f;
        }

        /** VoiceEnvelope::step in every lane of live: each stage's step is formed and the
            lane's own is kept, with the same operations as the scalar step. */
        [[gnu::always_inline]] inline void step (Int8 live) noexcept
        {
            const Float8 one = Float8 {} + 1.0f;

            const Float8 attacked = value + attack;
            const Int8 attackDone = attacked >= one;
            const Float8 decayed = this->decayed();
            const Int8 decayDone = decayEnds (decayed);
            const Float8 released = value * release;
            const Int8 releaseDone = released < 0.0002f;

            const Int8 isAttack = stage == 1, isDecay = stage == 2, isSustain = stage == 3, isRelease = stage == 4;
            Float8 next = isAttack ? (attackDone ? one : attacked)
                        : isDecay ? (decayDone ? sustain : decayed)
                        : isSustain ? sustain
                        : isRelease ? (releaseDone ? Float8 {} : released)
                        : value;
            Int8 nextStage = isAttack ? (attackDone ? stage + 1 : stage)
                           : isDecay ? (decayDone ? stage + 1 : stage)
                           : isRelease ? (releaseDone ? Int8 {} : stage)
                           : stage;
            value = live ? next : value;
            stage = live ? nextStage : stage;
        }

        /** How the lanes in live move from here on, as far as none changes its stage: a step
            that leaves a lane's stage and the bits of its value as they are does so ever after
            (a long decay can come to rest short of its sustain level). The amplifier's idle
            stage ends its voice at the first step, so it takes the whole step. */
        [[gnu::always_inline]] inline Moves moves (Int8 live, bool amplifier) const noexcept
        {
            const Float8 decayed = this->decayed();
            const Int8 otherStage = (stage == 1) | (stage == 4) | (amplifier ? stage == 0 : Int8 {})
                                  | ((stage == 3) & ((Int8) value != (Int8) sustain));

            if (anyLane (live & otherStage))
                return Moves::anyhow;

            if (anyLane (live & (stage == 2) & (decayEnds (decayed) | ((Int8) decayed != (Int8) value))))
                return Moves::decays;

            return Moves::still;
        }

        /** The step where every lane that moves decays (marked in decaying; the others keep
            their values, as sustaining and idle lanes and lanes no longer live do): step's
            decay, and the end of the stage only in a lane that reaches its sustain level. */
        [[gnu::always_inline]] inline void stepDecays (Int8& decaying) noexcept
        {
            const Float8 decayed = this->decayed();
            value = decaying ? decayed : value;

            const Int8 done = decaying & decayEnds (decayed);

            if (__builtin_expect (anyLane (done), 0))
            {
                value = done ? sustain : value;
                stage = done ? stage + 1 : stage;
                decaying &= ~done;
            }
        }
    };

    /** The envelopes of up to eight voices stepped side by side for up to length samples; a
        voice whose amplifier goes idle stops after that step, as its control pass would. */
    [[gnu::always_inline]] inline void stepEnvelopeLanesInlined (Voice* const* group, VoiceChunk* const* chunks, int count, int length) noexcept
    {
        EnvelopeLanes lanes[4] {};      // amplifier, low-pass, high-pass, LFO
        Int8 live {};
        Int8 steps = Int8 {} + length;

        const auto envelopesOf = [] (Voice& v) { return std::array<VoiceEnvelope*, 4> { &v.ampEnv, &v.lpfEnv, &v.hpfEnv, &v.lfoEnv }; };

        for (int j = 0; j < count; ++j)
        {
            Voice& v = *group[j];
            const auto envelopes = envelopesOf (v);
            for (size_t e = 0; e < 4; ++e)
                lanes[e].load (*envelopes[e], j);
            live[j] = -1;
        }

        // A kind whose moving envelopes all decay (the common case of a held chord) takes only
        // the decay's operations, and one that does not move takes none. Only the amplifier's
        // whole step can end a voice.
        Moves moves[4];
        Int8 decaying[4];

        for (size_t e = 0; e < 4; ++e)
        {
            moves[e] = lanes[e].moves (live, e == 0);
            decaying[e] = live & (lanes[e].stage == (int) EnvStage::Decay);
        }

        alignas (32) Float8 rows[4][VoiceChunk::maxLength];
        int i = 0;

        for (; i < length && anyLane (live); ++i)
        {
            // The other envelopes as a tick at this sample reads them, before its step; the
            // amplifier as the output reads it, after.
            for (size_t e = 1; e < 4; ++e)
                if (moves[e] != Moves::still)
                    rows[e][i] = lanes[e].value;

            for (size_t e = 0; e < 4; ++e)
            {
                if (moves[e] == Moves::anyhow)
                    lanes[e].step (live);
                else if (moves[e] == Moves::decays)
                    lanes[e].stepDecays (decaying[e]);
            }

            rows[0][i] = lanes[0].value;

            if (moves[0] == Moves::anyhow)
            {
                const Int8 ended = live & (lanes[0].stage == 0);

                if (anyLane (ended))
                {
                    steps = ended ? Int8 {} + (i + 1) : steps;
                    live &= ~ended;

                    for (auto& d : decaying)
                        d &= live;
                }
            }
        }

        for (int j = 0; j < count; ++j)
        {
            Voice& v = *group[j];
            const auto envelopes = envelopesOf (v);
            for (size_t e = 0; e < 4; ++e)
                lanes[e].store (*envelopes[e], j);
            chunks[j]->steppedAhead = steps[j];
        }

        const auto signalOf = [&] (int j, size_t e)
        {
            auto& c = *chunks[j];
            float* const signals[4] = { c.amp, c.lowEnv, c.highEnv, c.modEnv };
            return signals[e];
        };

        // The output reads the amplifier at every sample; a tick reads the other kinds at its
        // own sample only, every 16 samples of the voice's life.
        if (moves[0] == Moves::still)
        {
            for (int j = 0; j < count; ++j)
                std::fill (chunks[j]->amp, chunks[j]->amp + i, lanes[0].value[j]);
        }
        else
        {
            rowsToColumns (rows[0], i, [&] (int j) -> float* { return j < count ? chunks[j]->amp : nullptr; });
        }

        for (int j = 0; j < count; ++j)
        {
            const int firstTick = (int) ((16u - (group[j]->sampleCount & 15u)) & 15u);

            for (size_t e = 1; e < 4; ++e)
            {
                float* const signal = signalOf (j, e);

                for (int t = firstTick; t < i; t += 16)
                    signal[t] = moves[e] == Moves::still ? lanes[e].value[j] : rows[e][t][j];
            }
        }
    }

    __attribute__ ((target ("avx2"))) void stepEnvelopeLanes (Voice* const* group, VoiceChunk* const* chunks, int count, int length) noexcept
    {
        stepEnvelopeLanesInlined (group, chunks, count, length);
    }
   #endif
}

void Voice::stepEnvelopesAhead (Voice* voices, VoiceChunk* chunks, int count, int numSamples) noexcept
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    // A decay's step is the longest chain of the four kinds: one voice's decaying envelope
    // takes about a third as long as the envelopes of eight voices side by side do. So that
    // is done where four voices or more have an envelope that decays, and then for every
    // voice whose envelopes move. Voices waiting for their start delay keep stepping in their
    // own control pass, since a tick there starts their envelopes.
    if (! wideVectors)
        return;

    // First by their stages alone, which is all a sustained chord takes.
    const auto mayDecay = [] (const Voice& v)
    {
        return v.active && ! v.delayPending
            && (v.ampEnv.stage == EnvStage::Decay || v.lpfEnv.stage == EnvStage::Decay
                || v.hpfEnv.stage == EnvStage::Decay || v.lfoEnv.stage == EnvStage::Decay);
    };

    if (std::count_if (voices, voices + count, mayDecay) < 4)
        return;

    Voice* group[8];
    VoiceChunk* groupChunks[8];
    int grouped = 0, decayingVoices = 0;

    for (int v = 0; v < count && grouped < 8; ++v)
    {
        Voice& voice = voices[v];

        if (! voice.active || voice.delayPending)
            continue;

        bool moves = false, decays = false;

        for (const auto* env : { &voice.ampEnv, &voice.lpfEnv, &voice.hpfEnv, &voice.lfoEnv })
        {
            if (! settled (*env))
            {
                moves = true;
                decays = decays || env->stage == EnvStage::Decay;
            }
        }

        if (moves)
        {
            group[grouped] = &voice;
            groupChunks[grouped] = &chunks[v];
            ++grouped;
            decayingVoices += decays ? 1 : 0;
        }
    }

    if (decayingVoices >= 4)
        stepEnvelopeLanes (group, groupChunks, grouped, std::min (numSamples, VoiceChunk::maxLength));
   #else
    juce::ignoreUnused (voices, chunks, count, numSamples);
   #endif
}

} // namespace Orv
