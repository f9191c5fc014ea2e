#include "engine/Voice.h"

#include "engine/SineCycle.h"
#include "engine/voice/VoiceVectors.h"

#include <algorithm>
#include <cmath>

namespace Orv
{

namespace
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    constexpr int tickLanes = 8;

    /** What the ticks of up to eight voices carry from one to the next, a voice to a lane. */
    struct TickLanes
    {
        Float8 pitch, targetPitch, velocity, lfoPhase, vibratoPhase, pwmPhase, lfoValue, pulseWidth;
    };

    /** What a tick leaves in the segment it starts, but for the pulse width. */
    struct TickResults
    {
        Float8 pulsePitch, wavePitch, lowCutoff, highCutoff;
    };

    [[gnu::always_inline]] inline Float8 splat (float v) noexcept { return Float8 {} + v; }

    [[gnu::always_inline]] inline Float8 absOf (Float8 x) noexcept { return (Float8) ((Int8) x & 0x7fffffff); }

    /** std::floor in every lane, from the truncation toward zero where that is exact (below
        2^23 in magnitude); larger values, infinities and NaNs are their own floors. A zero
        may come out with the other sign, which no caller sees: they take the floor only of
        phases at or above 1 or below 0. */
    [[gnu::always_inline]] inline Float8 floorOf (Float8 x) noexcept
    {
        const Int8 small = absOf (x) < 8388608.0f;
        const Float8 truncated = __builtin_convertvector (__builtin_convertvector (small ? x : Float8 {}, Int8), Float8);
        return small ? (truncated > x ? truncated - 1.0f : truncated) : x;
    }

    /** A tick phase moved by its step, wrapped into [0, 1) once it reaches 1. */
    [[gnu::always_inline]] inline Float8 advancedPhase (Float8 phase, float step) noexcept
    {
        const Float8 moved = phase + step;
        return moved >= 1.0f ? moved - floorOf (moved) : moved;
    }

    /** A tick phase brought into the cycle for its sine. */
    [[gnu::always_inline]] inline Float8 inCycle (Float8 phase) noexcept
    {
        return phase >= 0.0f ? phase : phase - floorOf (phase);
    }

    /** One tick in the lanes where live is set (the others keep their values), with the
        scalar tick's operations in its order; the snapshot's branches are the same for every
        lane, the voices' own become selects. */
    [[gnu::always_inline]] inline TickResults tick (TickLanes& l, Float8 lowEnv, Float8 highEnv, Float8 modEnv, Int8 live,
                                                    const LineState& state, const Voice::TickSettings& settings) noexcept
    {
        // Glide
        const Float8 pitch = state.glideTime > 0.0f ? l.targetPitch + (l.pitch - l.targetPitch) * settings.glideFactor
                                                    : l.targetPitch;

        const Float8 lfoPhase = advancedPhase (l.lfoPhase, settings.lfoStep);
        const Float8 vibratoPhase = advancedPhase (l.vibratoPhase, settings.vibratoStep);
        const Float8 pwmPhase = advancedPhase (l.pwmPhase, settings.pwmStep);

        // LFO, of the waves that draw no random numbers
        Float8 lfoValue;

        switch (state.lfoWave)
        {
            case 0:  lfoValue = sineOfCycle (inCycle (lfoPhase)); break;
            case 1:  lfoValue = 2.0f * lfoPhase - 1.0f; break;
            case 2:  lfoValue = 1.0f - 2.0f * lfoPhase; break;
            case 3:  lfoValue = 1.0f - 4.0f * absOf (lfoPhase - 0.5f); break;
            default: lfoValue = lfoPhase < 0.5f ? splat (1.0f) : splat (-1.0f); break;
        }

        const Float8 factor = state.lfoRoute == 2 ? splat (state.modWheel)
                            : state.lfoRoute == 1 ? modEnv
                                                  : splat (1.0f);
        const Float8 m = factor * (lfoValue * state.lfoAmount);

        // Vibrato and pitch
        const Float8 vib = state.vibratoDepth * sineOfCycle (inCycle (vibratoPhase));
        Float8 base = pitch;

        if (state.glissando)
        {
            Float8 steps = (pitch - 5.0f) * 12.0f;

            for (int j = 0; j < tickLanes; ++j)
                steps[j] = std::round (steps[j]);

            base = steps / 12.0f + 5.0f;
        }

        const Float8 p = base + (vib + state.pitchOffset);
        const int destination = state.lfoDestination;
        TickResults r;
        r.pulsePitch = (destination == 0 || destination == 2) ? p + m : p;
        r.wavePitch = (destination == 1 || destination == 2) ? p + m : p;

        // Pulse width, limited as juce::jlimit does it
        Float8 width = state.pulseWidth + state.pwmDepth * sineOfCycle (inCycle (pwmPhase));
        if (destination == 6)
            width += 0.4f * m;
        width = width < 0.04f ? splat (0.04f) : (0.96f < width ? splat (0.96f) : width);

        // Filter cutoffs
        r.lowCutoff = state.lpfCutoff + lowEnv * state.lpfEnvAmount + (pitch - 5.0f) * state.lpfKeyTrack
                    + l.velocity * state.lpfVelocity + state.aftertouch * state.lpfAftertouch;
        r.highCutoff = state.hpfCutoff + highEnv * state.hpfEnvAmount + l.velocity * state.hpfVelocity
                     + state.aftertouch * state.hpfAftertouch;

        if (destination == 3 || destination == 5)
            r.lowCutoff += 5.0f * m;
        if (destination == 4 || destination == 5)
            r.highCutoff += 5.0f * m;

        l.pitch = live ? pitch : l.pitch;
        l.lfoPhase = live ? lfoPhase : l.lfoPhase;
        l.vibratoPhase = live ? vibratoPhase : l.vibratoPhase;
        l.pwmPhase = live ? pwmPhase : l.pwmPhase;
        l.lfoValue = live ? lfoValue : l.lfoValue;
        l.pulseWidth = live ? width : l.pulseWidth;
        return r;
    }

    /** Runs the deferred ticks of up to eight voices, tick t of each voice together, and
        leaves their results in the voices and the segments the ticks start. */
    [[gnu::always_inline]] inline void runTicksInlined (Voice* const* voices, VoiceChunk* const* chunks,
                                                        const Voice::DeferredTicks* deferred, int count,
                                                        const LineState& state, const Voice::TickSettings& settings) noexcept
    {
        TickLanes l {};
        int most = 0;

        for (int j = 0; j < count; ++j)
        {
            const Voice& v = *voices[j];
            l.pitch[j] = v.pitch;
            l.targetPitch[j] = v.targetPitch;
            l.velocity[j] = v.velocity;
            l.lfoPhase[j] = v.lfoPhase;
            l.vibratoPhase[j] = v.vibratoPhase;
            l.pwmPhase[j] = v.pwmPhase;
            l.lfoValue[j] = v.lfoValue;
            l.pulseWidth[j] = v.pulseWidth;
            most = std::max (most, deferred[j].count);
        }

        for (int t = 0; t < most; ++t)
        {
            Float8 lowEnv {}, highEnv {}, modEnv {};
            Int8 live {};

            for (int j = 0; j < count; ++j)
            {
                if (t < deferred[j].count)
                {
                    lowEnv[j] = deferred[j].lowEnv[t];
                    highEnv[j] = deferred[j].highEnv[t];
                    modEnv[j] = deferred[j].modEnv[t];
                    live[j] = -1;
                }
            }

            const TickResults r = tick (l, lowEnv, highEnv, modEnv, live, state, settings);

            for (int j = 0; j < count; ++j)
            {
                if (t < deferred[j].count)
                {
                    auto& seg = chunks[j]->segments[deferred[j].segment[t]];
                    seg.pulsePitch = r.pulsePitch[j];
                    seg.wavePitch = r.wavePitch[j];
                    seg.lowCutoff = r.lowCutoff[j];
                    seg.highCutoff = r.highCutoff[j];
                    seg.pulseWidth = l.pulseWidth[j];
                }
            }
        }

        for (int j = 0; j < count; ++j)
        {
            Voice& v = *voices[j];
            v.pitch = l.pitch[j];
            v.lfoPhase = l.lfoPhase[j];
            v.vibratoPhase = l.vibratoPhase[j];
            v.pwmPhase = l.pwmPhase[j];
            v.lfoValue = l.lfoValue[j];
            v.pulseWidth = l.pulseWidth[j];
        }
    }

    __attribute__ ((target ("avx2"))) void runTicks (Voice* const* voices, VoiceChunk* const* chunks,
                                                     const Voice::DeferredTicks* deferred, int count,
                                                     const LineState* state, const Voice::TickSettings* settings) noexcept
    {
        runTicksInlined (voices, chunks, deferred, count, *state, *settings);
    }
   #endif
}

void Voice::controlChunks (Voice* const* voices, VoiceChunk* const* chunks, int count, int numSamples,
                           const LineState& state, const TickSettings& settings)
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    constexpr int sideBySideFrom = 2;

    if (wideVectors && count >= sideBySideFrom)
    {
        for (int begin = 0; begin < count; begin += tickLanes)
        {
            const int n = std::min (count - begin, tickLanes);
            DeferredTicks deferred[tickLanes];

            for (int j = 0; j < n; ++j)
                voices[begin + j]->controlRuns (*chunks[begin + j], numSamples, state, settings, &deferred[j]);

            runTicks (voices + begin, chunks + begin, deferred, n, &state, &settings);
        }

        return;
    }
   #endif

    for (int j = 0; j < count; ++j)
        voices[j]->controlChunk (*chunks[j], numSamples, state, settings);
}

} // namespace Orv
