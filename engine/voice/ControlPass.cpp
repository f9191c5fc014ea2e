#include "engine/Voice.h"

#include "engine/SineCycle.h"
#include "engine/voice/Envelopes.h"
#include "engine/voice/TickMath.h"

#include <algorithm>
#include <cmath>

namespace Orv
{

namespace
{
    /** Adds a tick's step to a phase; wraps it into [0, 1) and reports whether it wrapped. */
    bool advanceTickPhase (float& phase, float step) noexcept
    {
        phase += step;

        if (phase >= 1.0f)
        {
            phase -= std::floor (phase);
            return true;
        }

        return false;
    }

    /** A tick phase brought into the cycle for its sine: it lies in [0, 1) unless its rate was
        negative. */
    float inCycle (float phase) noexcept
    {
        return phase >= 0.0f ? phase : phase - std::floor (phase);
    }

    /** Copies what the voice's last tick worked out into a run's segment. */
    void copyTuning (const Voice& voice, VoiceChunk::Segment& seg) noexcept
    {
        seg.pulseIncrement = voice.pulseIncrement;
        seg.waveIncrement = voice.waveIncrement;
        seg.sineIncrement = voice.sineIncrement;
        seg.mipTable = voice.mipTable;
        seg.a1 = Float4 { voice.lpf.a1, voice.hpf.a1, 0.0f, 0.0f } * 2.0f;
        seg.a2 = Float4 { voice.lpf.a2, voice.hpf.a2, 0.0f, 0.0f } * 2.0f;
        seg.a3 = Float4 { voice.lpf.a3, voice.hpf.a3, 0.0f, 0.0f } * 2.0f;
        seg.k = Float4 { voice.lpf.k, voice.hpf.k, 0.0f, 0.0f };
    }
}

Voice::TickSettings::TickSettings (const LineState& state) noexcept
    : sampleRate ((float) state.sampleRate),
      glideFactor (state.glideTime > 0.0f ? std::exp (-16.0f / (state.glideTime * sampleRate)) : 0.0f),
      lfoStep (state.lfoRate * 16.0f / sampleRate),
      vibratoStep (state.vibratoRate * 16.0f / sampleRate),
      pwmStep (state.pwmRate * 16.0f / sampleRate),
      subDivisor (std::exp2 ((float) state.subOctave)),
      lpfK (1.0f / state.lpfQ),
      hpfK (1.0f / state.hpfQ),
      filterRange (sampleRate)
{
}

void Voice::controlTick (const LineState& state, const TickSettings& settings, VoiceChunk::Segment& segment,
                         float lowEnv, float highEnv, float modEnv)
{
    pitch = glidedPitch (state, settings.glideFactor, pitch, targetPitch);

    // The LFO, vibrato and pulse-width phases move first; their sines come from one vector.
    const bool wrapped = advanceTickPhase (lfoPhase, settings.lfoStep);
    advanceTickPhase (vibratoPhase, settings.vibratoStep);
    advanceTickPhase (pwmPhase, settings.pwmStep);
    const Float4 sines = sineOfCycle (Float4 { inCycle (lfoPhase), inCycle (vibratoPhase), inCycle (pwmPhase), 0.0f });

    // LFO: sample-and-hold and the random waves draw; the others are the lanes' too.
    if (state.sampleHold)
    {
        if (wrapped || sampleCount == 0)
            sampleHoldValue = (nextUniform() * state.shSpan + state.shLow) / 10.0f;

        lfoValue = sampleHoldValue;
    }
    else if (isPeriodicWave (state.lfoWave))
    {
        lfoValue = periodicLfo (state.lfoWave, lfoPhase, [&sines] (float) { return sines[0]; });
    }
    else if (state.lfoWave == 5)
    {
        lfoValue = 2.0f * nextUniform() - 1.0f;
    }
    else
    {
        pinkState = 0.9f * pinkState + 0.3f * (2.0f * nextUniform() - 1.0f);
        lfoValue = juce::jlimit (-1.0f, 1.0f, 2.0f * pinkState);
    }

    const auto outcome = tickOutcome (state, pitch, lfoValue, sines[1], sines[2], lowEnv, highEnv, modEnv, velocity);
    segment.pulsePitch = outcome.pulsePitch;
    segment.wavePitch = outcome.wavePitch;
    pulseWidth = outcome.pulseWidth;
    segment.lowCutoff = outcome.lowCutoff;
    segment.highCutoff = outcome.highCutoff;

    // Start delay
    if (delayPending)
    {
        const int before = delayRemaining;
        delayRemaining -= 16;

        if (before <= 16)
        {
            delayPending = false;

            for (auto* env : { &ampEnv, &lpfEnv, &hpfEnv, &lfoEnv })
                env->stage = EnvStage::Attack;
        }
    }
}

int Voice::controlChunk (VoiceChunk& chunk, int numSamples, const LineState& state, const TickSettings& settings)
{
    return controlRuns (chunk, numSamples, state, settings, nullptr, 0);
}

bool Voice::ticksMayWait (const LineState& state) const noexcept
{
    return active && ! delayPending && ! state.sampleHold && isPeriodicWave (state.lfoWave) && state.waveIndex != 0;
}

int Voice::controlRuns (VoiceChunk& chunk, int numSamples, const LineState& state, const TickSettings& settings,
                        DeferredTicks* deferred, int lane)
{
    chunk.length = 0;

    if (deferred != nullptr)
        deferred->count[lane] = 0;

    if (! active || numSamples < 1)
    {
        chunk.steppedAhead = -1;
        return 0;
    }

    numSamples = std::min (numSamples, VoiceChunk::maxLength);

    // Ticks, envelopes and the white-noise draws, run by run in the voice's own order, so that
    // the random draws come in the same sequence as sample-by-sample rendering would make them.
    // Envelopes stepped ahead by the line are only read here. Deferred ticks (of a voice whose
    // ticks change nothing the runs read but the pulse width each run keeps, set afterwards)
    // take the envelope values a tick here would read.
    const bool drawsNoise = state.waveIndex == 0;
    const bool ahead = chunk.steppedAhead >= 0;
    const bool delayedAtStart = delayPending;
    const SettledEnvelopes settledAtStart = ahead || delayedAtStart ? SettledEnvelopes {} : settledOf (*this);
    int done = 0;
    chunk.numSegments = 0;

    while (done < numSamples)
    {
        auto& seg = chunk.segments[chunk.numSegments++];
        seg.ticked = (sampleCount & 15u) == 0;

        if (seg.ticked)
        {
            const float lowEnv = ahead ? chunk.lowEnv[done] : lpfEnv.value;
            const float highEnv = ahead ? chunk.highEnv[done] : hpfEnv.value;
            const float modEnv = ahead ? chunk.modEnv[done] : lfoEnv.value;

            if (deferred == nullptr)
            {
                controlTick (state, settings, seg, lowEnv, highEnv, modEnv);
            }
            else
            {
                const int t = deferred->count[lane]++;
                jassert (t < DeferredTicks::maxTicks);
                deferred->segment[t][lane] = chunk.numSegments - 1;
                deferred->lowEnv[t][lane] = lowEnv;
                deferred->highEnv[t][lane] = highEnv;
                deferred->modEnv[t][lane] = modEnv;
            }
        }
        else
        {
            // A run going on from the last chunk: what its tick worked out is in the voice.
            copyTuning (*this, seg);
        }

        const int run = std::min (numSamples - done, 16 - (int) (sampleCount & 15u));

        // The voice can only end when no start delay is pending (only a tick changes that).
        const bool mayEnd = ! delayPending;
        const int n = ahead ? std::min (run, chunk.steppedAhead - done)
                            : stepEnvelopes (ampEnv, lpfEnv, hpfEnv, lfoEnv, chunk.amp + done, run, mayEnd,
                                             delayedAtStart ? settledOf (*this) : settledAtStart);

        if (drawsNoise)
            for (int i = 0; i < n; ++i)
                chunk.noise[done + i] = 0.7f * (2.0f * nextUniform() - 1.0f);

        seg.start = done;
        seg.length = n;
        seg.pulseWidth = pulseWidth;
        sampleCount += (std::uint32_t) n;
        done += n;

        // Stepped ahead, the amplifier is where the last step left it.
        if (mayEnd && ampEnv.stage == EnvStage::Idle && (! ahead || done == chunk.steppedAhead))
        {
            active = false;
            break;
        }
    }

    chunk.steppedAhead = -1;
    chunk.length = done;
    return done;
}

} // namespace Orv
