#pragma once

#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orv
{

/*  The times a start gives a voice's envelopes, and the envelope at rest: a settled envelope
    (sustaining, idle, or a decay that has come to rest) is left as it is by any number of
    steps, which the control pass and the envelopes stepped side by side take as a shortcut.
    Only the voice's own sources include this; its helpers stay local to each of them. */

namespace
{
    /** Attack: increment per sample reaching full scale in a^3 / 200 + 0.002 seconds. */
    inline float attackIncrementFor (float a, float sr) noexcept
    {
        a = std::max (a, 0.0f);
        return 1.0f / std::max (1.0f, (a * a * a / 200.0f + 0.002f) * sr);
    }

    /** Per-sample factor of an exponential with the given time constant law. */
    inline float coefficientFor (float panel, float offset, float sr) noexcept
    {
        panel = std::max (panel, 0.0f);
        const float seconds = std::max (0.0005f, (panel * panel * panel / 200.0f + 0.002f) * 0.4f + offset);
        return std::exp (-1.0f / (seconds * sr));
    }

    inline void setTimes (VoiceEnvelope& env, const float (&adsr)[4], float sr) noexcept
    {
        env.attackIncrement = attackIncrementFor (adsr[0], sr);
        env.decayCoefficient = coefficientFor (adsr[1], 0.03f, sr);
        env.releaseCoefficient = coefficientFor (adsr[3], 0.01f, sr);
        env.sustain = juce::jlimit (0.0f, 1.0f, 0.1f * std::max (adsr[2], 0.0f));
    }

    /** Whether a step leaves a moving envelope exactly as it is (stage and the bits of its
        value). A step depends on nothing but the envelope's own fields, so every later step
        then leaves it as it is too. That is how a long decay can end: in single precision it
        comes to rest a little short of its sustain level, never near enough to count as
        sustaining, and stays in its decay stage while the key is held. */
    inline bool stepChangesNothing (const VoiceEnvelope& env) noexcept
    {
        VoiceEnvelope next = env;
        next.step();
        return next.stage == env.stage && std::memcmp (&next.value, &env.value, sizeof (float)) == 0;
    }

    /** Sustaining, idle, or moving no more: steps leave the value as it is (a sustaining
        envelope's value is its sustain level). */
    inline bool settled (const VoiceEnvelope& env) noexcept
    {
        return env.stage == EnvStage::Sustain || env.stage == EnvStage::Idle || stepChangesNothing (env);
    }

    /** Which of a voice's four envelopes (amplifier, low-pass, high-pass, LFO) have settled.
        Steps leave a settled envelope as it is, so it stays settled until something other than
        a step changes it: what holds at the start of a chunk holds for the chunk, unless a start
        delay ends in it. */
    struct SettledEnvelopes
    {
        bool amp = false, low = false, high = false, mod = false;
    };

    inline SettledEnvelopes settledOf (const Voice& v) noexcept
    {
        return { settled (v.ampEnv), settled (v.lpfEnv), settled (v.hpfEnv), settled (v.lfoEnv) };
    }

    /** Any number of steps of a settled envelope: they change nothing but a sustaining value,
        which takes its sustain level. */
    inline void stepSettled (VoiceEnvelope& env) noexcept
    {
        if (env.stage == EnvStage::Sustain)
            env.value = env.sustain;
    }

    /** Steps the amplifier envelope up to n times, writing each value. When the voice may
        end, stops after the step that leaves the envelope idle; returns the steps taken. */
    inline int stepAmplifier (VoiceEnvelope& env, float* values, int n, bool mayEnd, bool isSettled) noexcept
    {
        // Idle ends the voice at its next step when it may end; otherwise a settled envelope
        // keeps its value.
        if (env.stage == EnvStage::Idle ? ! mayEnd : isSettled)
        {
            stepSettled (env);
            std::fill (values, values + n, env.value);
            return n;
        }

        // Stepped in a copy: a store to values could otherwise alias the envelope, which
        // would then pass through memory every step.
        VoiceEnvelope e = env;
        int steps = n;

        for (int i = 0; i < n; ++i)
        {
            e.step();
            values[i] = e.value;

            if (mayEnd && e.stage == EnvStage::Idle)
            {
                steps = i + 1;
                break;
            }
        }

        env = e;
        return steps;
    }

    /** Steps the four envelopes of a voice over up to n samples, writing the amplifier's value
        at each; stops after the step that leaves the amplifier idle when the voice may end.
        Moving envelopes are stepped in one loop, so that their chains overlap. Returns the
        steps taken. */
    inline int stepEnvelopes (VoiceEnvelope& amp, VoiceEnvelope& low, VoiceEnvelope& high, VoiceEnvelope& mod,
                              float* values, int n, bool mayEnd, const SettledEnvelopes& still) noexcept
    {
        if (still.low && still.high && still.mod)
        {
            const int steps = stepAmplifier (amp, values, n, mayEnd, still.amp);
            stepSettled (low);
            stepSettled (high);
            stepSettled (mod);
            return steps;
        }

        VoiceEnvelope a = amp, l = low, h = high, m = mod;
        int steps = 0;

        while (steps < n)
        {
            l.step();
            h.step();
            m.step();
            a.step();
            values[steps++] = a.value;

            if (mayEnd && a.stage == EnvStage::Idle)
                break;
        }

        amp = a;
        low = l;
        high = h;
        mod = m;
        return steps;
    }
}

} // namespace Orv
