#pragma once

#include "engine/LineState.h"

#include <cmath>
#include <cstring>

namespace Orv
{

/*  The arithmetic of a control tick that neither moves a phase nor draws a number: glide,
    the LFO waves 0 to 4, the pitches of the two oscillators, the pulse width and the filter
    cutoffs. Written once for a float (one voice's tick, ControlPass.cpp) and for a vector of
    floats (a voice to a lane, ControlLanes.cpp), so that both do the same operations in the
    same order; where a voice's value decides, the scalar branch becomes a select. Always
    inlined, so that code built for wider vectors can take it on them. Only the control
    passes include this. */

namespace
{
    /** v in every lane (for a float, v itself): v - 0 is v, its sign of zero too. */
    template <typename Real>
    [[gnu::always_inline]] inline Real everyLane (float v) noexcept { return v - Real {}; }

    template <typename Real>
    [[gnu::always_inline]] inline Real magnitudeOf (Real x) noexcept
    {
        if constexpr (sizeof (Real) == sizeof (float))
        {
            return std::abs (x);
        }
        else
        {
            typedef int Ints __attribute__ ((vector_size (sizeof (Real))));
            Ints bits;
            std::memcpy (&bits, &x, sizeof (x));
            bits &= 0x7fffffff;
            std::memcpy (&x, &bits, sizeof (x));
            return x;
        }
    }

    template <typename Real>
    [[gnu::always_inline]] inline Real roundedOf (Real x) noexcept
    {
        if constexpr (sizeof (Real) == sizeof (float))
            return std::round (x);
        else
            for (size_t j = 0; j < sizeof (Real) / sizeof (float); ++j)
                x[j] = std::round (x[j]);

        return x;
    }

    /** The pitch after a tick's glide towards the target. */
    template <typename Real>
    [[gnu::always_inline]] inline Real glidedPitch (const LineState& state, float glideFactor, Real pitch, Real target) noexcept
    {
        return state.glideTime > 0.0f ? target + (pitch - target) * glideFactor : target;
    }

    /** Whether an LFO wave is one of those below, which draw no random numbers. */
    constexpr bool isPeriodicWave (int wave) noexcept { return wave >= 0 && wave <= 4; }

    /** The value of an LFO of wave 0 to 4 (sine, rising and falling ramps, triangle, square)
        at its phase; sineOf (phase) is asked for the sine wave alone. */
    template <typename Real, typename Sine>
    [[gnu::always_inline]] inline Real periodicLfo (int wave, Real phase, Sine sineOf) noexcept
    {
        switch (wave)
        {
            case 0:  return sineOf (phase);
            case 1:  return 2.0f * phase - 1.0f;
            case 2:  return 1.0f - 2.0f * phase;
            case 3:  return 1.0f - 4.0f * magnitudeOf (phase - 0.5f);
            default: return phase < 0.5f ? everyLane<Real> (1.0f) : everyLane<Real> (-1.0f);
        }
    }

    /** What a tick leaves for the runs after it. */
    template <typename Real>
    struct TickOutcome
    {
        Real pulsePitch, wavePitch, pulseWidth, lowCutoff, highCutoff;
    };

    /** A tick's oscillator pitches, pulse width (limited as juce::jlimit does it) and filter
        cutoffs, from the glided pitch, the LFO value, the sines of the vibrato and
        pulse-width phases, and the voice's envelope values and velocity. */
    template <typename Real>
    [[gnu::always_inline]] inline TickOutcome<Real> tickOutcome (const LineState& state, Real pitch, Real lfoValue,
                                                                 Real vibratoSine, Real pwmSine, Real lowEnv, Real highEnv,
                                                                 Real modEnv, Real velocity) noexcept
    {
        const Real factor = state.lfoRoute == 2 ? everyLane<Real> (state.modWheel)
                          : state.lfoRoute == 1 ? modEnv
                                                : everyLane<Real> (1.0f);
        const Real m = factor * (lfoValue * state.lfoAmount);

        // Vibrato and pitch
        const Real vib = state.vibratoDepth * vibratoSine;
        const Real base = state.glissando ? roundedOf ((pitch - 5.0f) * 12.0f) / 12.0f + 5.0f : pitch;
        const Real p = base + (vib + state.pitchOffset);

        const int destination = state.lfoDestination;
        TickOutcome<Real> r;
        r.pulsePitch = (destination == 0 || destination == 2) ? p + m : p;
        r.wavePitch = (destination == 1 || destination == 2) ? p + m : p;

        // Pulse width
        Real width = state.pulseWidth + state.pwmDepth * pwmSine;
        if (destination == 6)
            width += 0.4f * m;
        r.pulseWidth = width < 0.04f ? everyLane<Real> (0.04f) : (0.96f < width ? everyLane<Real> (0.96f) : width);

        // Filter cutoffs
        r.lowCutoff = state.lpfCutoff + lowEnv * state.lpfEnvAmount + (pitch - 5.0f) * state.lpfKeyTrack
                    + velocity * state.lpfVelocity + state.aftertouch * state.lpfAftertouch;
        r.highCutoff = state.hpfCutoff + highEnv * state.hpfEnvAmount + velocity * state.hpfVelocity
                     + state.aftertouch * state.hpfAftertouch;

        if (destination == 3 || destination == 5)
            r.lowCutoff += 5.0f * m;
        if (destination == 4 || destination == 5)
            r.highCutoff += 5.0f * m;

        return r;
    }
}

} // namespace Orv
