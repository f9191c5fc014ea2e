#include "engine/Voice.h"

#include "engine/SineCycle.h"
#include "engine/voice/TickMath.h"
#include "engine/voice/VoiceVectors.h"

#include <algorithm>
#include <cmath>

namespace Orv
{

namespace
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    constexpr int tickLanes = Voice::DeferredTicks::lanes;

    /** What the ticks of up to eight voices carry from one to the next, a voice to a lane. */
    struct TickLanes
    {
        Float8 pitch, targetPitch, velocity, lfoPhase, vibratoPhase, pwmPhase, lfoValue, pulseWidth;
    };

    /** std::floor in every lane, from the truncation toward zero where that is exact (below
        2^23 in magnitude); larger values, infinities and NaNs are their own floors. A zero
        may come out with the other sign, which no caller sees: they take the floor only of
        phases at or above 1 or below 0. */
    [[gnu::always_inline]] inline Float8 floorOf (Float8 x) noexcept
    {
        const Int8 small = magnitudeOf (x) < 8388608.0f;
        const Float8 truncated = __builtin_convertvector (__builtin_convertvector (small ? x : Float8 {}, Int8), Float8);
        return small ? (truncated > x ? truncated - 1.0f : truncated) : x;
    }

    /** A tick phase moved by its step, wrapped into [0, 1) once it reaches 1 (seldom: the
        floor is taken only when a lane needs it). */
    [[gnu::always_inline]] inline Float8 advancedPhase (Float8 phase, float step) noexcept
    {
        const Float8 moved = phase + step;
        const Int8 wraps = moved >= 1.0f;
        return anyLane (wraps) ? (wraps ? moved - floorOf (moved) : moved) : moved;
    }

    /** A tick phase brought into the cycle for its sine (only a negative rate takes it out). */
    [[gnu::always_inline]] inline Float8 inCycle (Float8 phase) noexcept
    {
        const Int8 inside = phase >= 0.0f;
        return anyLane (~inside) ? (inside ? phase : phase - floorOf (phase)) : phase;
    }

    /** The sine of an LFO phase, for the sine wave. */
    struct LfoSine
    {
        [[gnu::always_inline]] inline Float8 operator() (Float8 phase) const noexcept { return sineOfCycle (inCycle (phase)); }
    };

    /** One tick in the lanes where live is set (the others keep their values); the arithmetic
        is the scalar tick's (TickMath.h). */
    [[gnu::always_inline]] inline TickOutcome<Float8> tick (TickLanes& l, Float8 lowEnv, Float8 highEnv, Float8 modEnv, Int8 live,
                                                            const LineState& state, const Voice::TickSettings& settings) noexcept
    {
        const Float8 pitch = glidedPitch (state, settings.glideFactor, l.pitch, l.targetPitch);
        const Float8 lfoPhase = advancedPhase (l.lfoPhase, settings.lfoStep);
        const Float8 vibratoPhase = advancedPhase (l.vibratoPhase, settings.vibratoStep);
        const Float8 pwmPhase = advancedPhase (l.pwmPhase, settings.pwmStep);
        const Float8 lfoValue = periodicLfo (state.lfoWave, lfoPhase, LfoSine {});
        const auto r = tickOutcome (state, pitch, lfoValue, sineOfCycle (inCycle (vibratoPhase)), sineOfCycle (inCycle (pwmPhase)),
                                    lowEnv, highEnv, modEnv, l.velocity);

        l.pitch = live ? pitch : l.pitch;
        l.lfoPhase = live ? lfoPhase : l.lfoPhase;
        l.vibratoPhase = live ? vibratoPhase : l.vibratoPhase;
        l.pwmPhase = live ? pwmPhase : l.pwmPhase;
        l.lfoValue = live ? lfoValue : l.lfoValue;
        l.pulseWidth = live ? r.pulseWidth : l.pulseWidth;
        return r;
    }

    /** Runs the deferred ticks of up to eight voices, tick t of each voice together, and
        leaves their results in the voices and the segments the ticks start. The lanes go
        through arrays: a vector is loaded from, and stored to, memory once. */
    [[gnu::always_inline]] inline void runTicksInlined (Voice* const* voices, VoiceChunk* const* chunks,
                                                        const Voice::DeferredTicks& deferred, int count,
                                                        const LineState& state, const Voice::TickSettings& settings) noexcept
    {
        enum { pitch, targetPitch, velocity, lfoPhase, vibratoPhase, pwmPhase, lfoValue, pulseWidth, numFields };
        alignas (32) float fields[numFields][tickLanes];
        int most = 0;

        for (int j = 0; j < count; ++j)
        {
            const Voice& v = *voices[j];
            fields[pitch][j] = v.pitch;
            fields[targetPitch][j] = v.targetPitch;
            fields[velocity][j] = v.velocity;
            fields[lfoPhase][j] = v.lfoPhase;
            fields[vibratoPhase][j] = v.vibratoPhase;
            fields[pwmPhase][j] = v.pwmPhase;
            fields[lfoValue][j] = v.lfoValue;
            fields[pulseWidth][j] = v.pulseWidth;
            most = std::max (most, deferred.count[j]);
        }

        for (int f = 0; f < numFields; ++f)
            std::fill (fields[f] + count, fields[f] + tickLanes, 0.0f);

        TickLanes l { loadVector<Float8> (fields[pitch]), loadVector<Float8> (fields[targetPitch]),
                      loadVector<Float8> (fields[velocity]), loadVector<Float8> (fields[lfoPhase]),
                      loadVector<Float8> (fields[vibratoPhase]), loadVector<Float8> (fields[pwmPhase]),
                      loadVector<Float8> (fields[lfoValue]), loadVector<Float8> (fields[pulseWidth]) };

        const Int8 counts = loadVector<Int8> (deferred.count);

        for (int t = 0; t < most; ++t)
        {
            const auto r = tick (l, loadVector<Float8> (deferred.lowEnv[t]), loadVector<Float8> (deferred.highEnv[t]),
                                        loadVector<Float8> (deferred.modEnv[t]), t < counts, state, settings);

            alignas (32) float results[5][tickLanes];
            storeVector (results[0], r.pulsePitch);
            storeVector (results[1], r.wavePitch);
            storeVector (results[2], r.lowCutoff);
            storeVector (results[3], r.highCutoff);
            storeVector (results[4], l.pulseWidth);

            for (int j = 0; j < count; ++j)
            {
                if (t < deferred.count[j])
                {
                    auto& seg = chunks[j]->segments[deferred.segment[t][j]];
                    seg.pulsePitch = results[0][j];
                    seg.wavePitch = results[1][j];
                    seg.lowCutoff = results[2][j];
                    seg.highCutoff = results[3][j];
                    seg.pulseWidth = results[4][j];
                }
            }
        }

        storeVector (fields[pitch], l.pitch);
        storeVector (fields[lfoPhase], l.lfoPhase);
        storeVector (fields[vibratoPhase], l.vibratoPhase);
        storeVector (fields[pwmPhase], l.pwmPhase);
        storeVector (fields[lfoValue], l.lfoValue);
        storeVector (fields[pulseWidth], l.pulseWidth);

        for (int j = 0; j < count; ++j)
        {
            Voice& v = *voices[j];
            v.pitch = fields[pitch][j];
            v.lfoPhase = fields[lfoPhase][j];
            v.vibratoPhase = fields[vibratoPhase][j];
            v.pwmPhase = fields[pwmPhase][j];
            v.lfoValue = fields[lfoValue][j];
            v.pulseWidth = fields[pulseWidth][j];
        }
    }

    __attribute__ ((target ("avx2"))) void runTicks (Voice* const* voices, VoiceChunk* const* chunks,
                                                     const Voice::DeferredTicks* deferred, int count,
                                                     const LineState* state, const Voice::TickSettings* settings) noexcept
    {
        runTicksInlined (voices, chunks, *deferred, count, *state, *settings);
    }
   #endif
}

void Voice::controlChunks (Voice* const* voices, VoiceChunk* const* chunks, int count, int numSamples,
                           const LineState& state, const TickSettings& settings)
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    // A tick in the lanes costs about three times the scalar one (its branches become
    // selects, and the voices' values go through memory into lanes and back): side by side,
    // four voices' ticks take a little less time than one after another, eight much less.
    constexpr int sideBySideFrom = 4;

    if (wideVectors && count >= sideBySideFrom)
    {
        for (int begin = 0; begin < count; begin += tickLanes)
        {
            const int n = std::min (count - begin, tickLanes);
            DeferredTicks deferred;

            // Lanes and ticks not in use tick nothing, from values of 0.
            for (int j = 0; j < tickLanes; ++j)
            {
                deferred.count[j] = 0;

                if (j < n)
                    voices[begin + j]->controlRuns (*chunks[begin + j], numSamples, state, settings, &deferred, j);

                for (int t = deferred.count[j]; t < DeferredTicks::maxTicks; ++t)
                    deferred.lowEnv[t][j] = deferred.highEnv[t][j] = deferred.modEnv[t][j] = 0.0f;
            }

            runTicks (voices + begin, chunks + begin, &deferred, n, &state, &settings);
        }

        return;
    }
   #endif

    for (int j = 0; j < count; ++j)
        voices[j]->controlChunk (*chunks[j], numSamples, state, settings);
}

} // namespace Orv
