#if defined (__GNUC__)
 // 256-bit vectors appear only in inlined code (see the oscillator pass), never in a call
 // between functions built for different processors, so their calling convention is moot.
 // Clang checks that convention at every call that passes or returns one, inlined or not,
 // and refuses such a call from a function built for AVX to one that is not: so each AVX2
 // function below hands only pointers and numbers to an always inlined body, whose own
 // calls pass vectors between functions alike.
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "engine/Voice.h"

#include "engine/ControlMath.h"
#include "engine/SineCycle.h"
#include "engine/WaveBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined (__SSE__)
 #include <xmmintrin.h>
#endif

namespace Orv
{

namespace
{
    /** Attack: increment per sample reaching full scale in a^3 / 200 + 0.002 seconds. */
    float attackIncrementFor (float a, float sr) noexcept
    {
        a = std::max (a, 0.0f);
        return 1.0f / std::max (1.0f, (a * a * a / 200.0f + 0.002f) * sr);
    }

    /** Per-sample factor of an exponential with the given time constant law. */
    float coefficientFor (float panel, float offset, float sr) noexcept
    {
        panel = std::max (panel, 0.0f);
        const float seconds = std::max (0.0005f, (panel * panel * panel / 200.0f + 0.002f) * 0.4f + offset);
        return std::exp (-1.0f / (seconds * sr));
    }

    void setTimes (VoiceEnvelope& env, const float (&adsr)[4], float sr) noexcept
    {
        env.attackIncrement = attackIncrementFor (adsr[0], sr);
        env.decayCoefficient = coefficientFor (adsr[1], 0.03f, sr);
        env.releaseCoefficient = coefficientFor (adsr[3], 0.01f, sr);
        env.sustain = juce::jlimit (0.0f, 1.0f, 0.1f * std::max (adsr[2], 0.0f));
    }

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

    /** Whether a step leaves a moving envelope exactly as it is (stage and the bits of its
        value). A step depends on nothing but the envelope's own fields, so every later step
        then leaves it as it is too. That is how a long decay can end: in single precision it
        comes to rest a little short of its sustain level, never near enough to count as
        sustaining, and stays in its decay stage while the key is held. */
    bool stepChangesNothing (const VoiceEnvelope& env) noexcept
    {
        VoiceEnvelope next = env;
        next.step();
        return next.stage == env.stage && std::memcmp (&next.value, &env.value, sizeof (float)) == 0;
    }

    /** Sustaining, idle, or moving no more: steps leave the value as it is (a sustaining
        envelope's value is its sustain level). */
    bool settled (const VoiceEnvelope& env) noexcept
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

    SettledEnvelopes settledOf (const Voice& v) noexcept
    {
        return { settled (v.ampEnv), settled (v.lpfEnv), settled (v.hpfEnv), settled (v.lfoEnv) };
    }

    /** Any number of steps of a settled envelope: they change nothing but a sustaining value,
        which takes its sustain level. */
    void stepSettled (VoiceEnvelope& env) noexcept
    {
        if (env.stage == EnvStage::Sustain)
            env.value = env.sustain;
    }

    /** Steps the amplifier envelope up to n times, writing each value. When the voice may
        end, stops after the step that leaves the envelope idle; returns the steps taken. */
    int stepAmplifier (VoiceEnvelope& env, float* values, int n, bool mayEnd, bool isSettled) noexcept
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
    int stepEnvelopes (VoiceEnvelope& amp, VoiceEnvelope& low, VoiceEnvelope& high, VoiceEnvelope& mod,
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

float Voice::nextUniform() noexcept
{
    const float u = (float) (std::uint32_t) random.nextInt() / 4294967296.0f;
    return std::min (u, 1.0f - 0x1p-23f);
}

void Voice::start (int newNote, float newVelocity, const LineState& state, float glideFrom, bool legato)
{
    note = newNote;
    velocity = newVelocity;
    targetPitch = pitchOfNote (newNote);
    pitch = (state.glideTime > 0.0f && glideFrom > -50.0f) ? glideFrom : targetPitch;
    active = true;
    gate = true;
    sampleCount = 0;

    if (legato)
        return;

    if (state.lfoKeySync)
        lfoPhase = 0.0f;

    detune = (nextUniform() - 0.5f) * 0.004f;

    const float sr = (float) state.sampleRate;
    setTimes (ampEnv, state.ampEnv, sr);
    setTimes (lpfEnv, state.lpfEnv, sr);
    setTimes (hpfEnv, state.hpfEnv, sr);

    lfoEnv.attackIncrement = attackIncrementFor (state.lfoAttack, sr);
    lfoEnv.decayCoefficient = std::exp (-1.0f / (0.0308f * sr));
    lfoEnv.releaseCoefficient = coefficientFor (state.lfoRelease, 0.01f, sr);
    lfoEnv.sustain = 1.0f;

    delayRemaining = state.startDelay;
    delayPending = state.startDelay > 0;

    if (state.startDelay <= 0)
        for (auto* env : { &ampEnv, &lpfEnv, &hpfEnv, &lfoEnv })
            env->stage = EnvStage::Attack;
}

void Voice::release() noexcept
{
    gate = false;
    delayPending = false;

    for (auto* env : { &ampEnv, &lpfEnv, &hpfEnv, &lfoEnv })
        env->release();
}

void Voice::silence() noexcept
{
    active = false;
    ampEnv.stage = EnvStage::Idle;
    ampEnv.value = 0.0f;
}

void Voice::reset()
{
    const auto generator = random;
    *this = Voice();
    random = generator;
}

void Voice::controlTick (const LineState& state, const TickSettings& settings, VoiceChunk::Segment& segment,
                         float lowEnv, float highEnv, float modEnv)
{
    // Glide
    if (state.glideTime > 0.0f)
        pitch = targetPitch + (pitch - targetPitch) * settings.glideFactor;
    else
        pitch = targetPitch;

    // The LFO, vibrato and pulse-width phases move first; their sines come from one vector.
    const bool wrapped = advanceTickPhase (lfoPhase, settings.lfoStep);
    advanceTickPhase (vibratoPhase, settings.vibratoStep);
    advanceTickPhase (pwmPhase, settings.pwmStep);
    const Float4 sines = sineOfCycle (Float4 { inCycle (lfoPhase), inCycle (vibratoPhase), inCycle (pwmPhase), 0.0f });

    // LFO

    if (state.sampleHold)
    {
        if (wrapped || sampleCount == 0)
            sampleHoldValue = (nextUniform() * state.shSpan + state.shLow) / 10.0f;

        lfoValue = sampleHoldValue;
    }
    else
    {
        const float phi = lfoPhase;

        switch (state.lfoWave)
        {
            case 0:  lfoValue = sines[0]; break;
            case 1:  lfoValue = 2.0f * phi - 1.0f; break;
            case 2:  lfoValue = 1.0f - 2.0f * phi; break;
            case 3:  lfoValue = 1.0f - 4.0f * std::abs (phi - 0.5f); break;
            case 4:  lfoValue = phi < 0.5f ? 1.0f : -1.0f; break;
            case 5:  lfoValue = 2.0f * nextUniform() - 1.0f; break;
            default:
                pinkState = 0.9f * pinkState + 0.3f * (2.0f * nextUniform() - 1.0f);
                lfoValue = juce::jlimit (-1.0f, 1.0f, 2.0f * pinkState);
                break;
        }
    }

    const float factor = state.lfoRoute == 2 ? state.modWheel
                       : state.lfoRoute == 1 ? modEnv
                                             : 1.0f;
    const float m = factor * (lfoValue * state.lfoAmount);

    // Vibrato and pitch
    const float vib = state.vibratoDepth * sines[1];

    const float base = state.glissando ? std::round ((pitch - 5.0f) * 12.0f) / 12.0f + 5.0f : pitch;
    const float p = base + (vib + state.pitchOffset);

    const int destination = state.lfoDestination;
    segment.pulsePitch = (destination == 0 || destination == 2) ? p + m : p;
    segment.wavePitch = (destination == 1 || destination == 2) ? p + m : p;

    // Pulse width
    float width = state.pulseWidth + state.pwmDepth * sines[2];
    if (destination == 6)
        width += 0.4f * m;
    pulseWidth = juce::jlimit (0.04f, 0.96f, width);

    // Filter cutoffs
    float lowCutoff = state.lpfCutoff + lowEnv * state.lpfEnvAmount + (pitch - 5.0f) * state.lpfKeyTrack
                    + velocity * state.lpfVelocity + state.aftertouch * state.lpfAftertouch;
    float highCutoff = state.hpfCutoff + highEnv * state.hpfEnvAmount + velocity * state.hpfVelocity
                     + state.aftertouch * state.hpfAftertouch;

    if (destination == 3 || destination == 5)
        lowCutoff += 5.0f * m;
    if (destination == 4 || destination == 5)
        highCutoff += 5.0f * m;

    segment.lowCutoff = lowCutoff;
    segment.highCutoff = highCutoff;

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
    chunk.length = 0;

    if (! active || numSamples < 1)
    {
        chunk.steppedAhead = -1;
        return 0;
    }

    numSamples = std::min (numSamples, VoiceChunk::maxLength);

    // Ticks, envelopes and the white-noise draws, run by run in the voice's own order, so that
    // the random draws come in the same sequence as sample-by-sample rendering would make them.
    // Envelopes stepped ahead by the line are only read here.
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
            if (ahead)
                controlTick (state, settings, seg, chunk.lowEnv[done], chunk.highEnv[done], chunk.modEnv[done]);
            else
                controlTick (state, settings, seg, lpfEnv.value, hpfEnv.value, lfoEnv.value);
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

namespace
{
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

namespace
{
    /** The TPT state-variable filter step on all lanes of a vector at once.

        It takes the coefficients doubled (2 a1, 2 a2, 2 a3) and forms 2 bp and 2 lp directly:
        scaling by 2 is exact, so each rounding is that of the plain step times 2, and the
        updates ic = 2 bp - ic lose the multiplication from their loop-carried chain (four
        dependent operations per sample instead of five). bp and lp are the halves, off that
        chain. Values in the subnormal range may round differently. */
    template <typename Vector>
    struct FilterLanesOf
    {
        Vector ic1, ic2, low, band, high;

        [[gnu::always_inline]] inline void process (Vector x, Vector a1x2, Vector a2x2, Vector a3x2, Vector k) noexcept
        {
            const Vector e = x - ic2;
            const Vector bandx2 = a1x2 * ic1 + a2x2 * e;
            const Vector lowx2 = (ic2 + ic2) + a2x2 * ic1 + a3x2 * e;
            ic1 = bandx2 - ic1;
            ic2 = lowx2 - ic2;
            band = bandx2 * 0.5f;
            low = lowx2 * 0.5f;
            high = x - k * band - low;
        }
    };

    using FilterLanes = FilterLanesOf<Float4>;

    Float4 join (Float4 a, Float4 b) noexcept { return Float4 { a[0], a[1], b[0], b[1] }; }

    template <typename Lanes>
    [[gnu::always_inline]] inline void load (Lanes& lanes, const VoiceFilter& lo, const VoiceFilter& hi, int lane) noexcept
    {
        lanes.ic1[lane] = lo.ic1eq;   lanes.ic1[lane + 1] = hi.ic1eq;
        lanes.ic2[lane] = lo.ic2eq;   lanes.ic2[lane + 1] = hi.ic2eq;
        lanes.low[lane] = lo.low;     lanes.low[lane + 1] = hi.low;
        lanes.band[lane] = lo.band;   lanes.band[lane + 1] = hi.band;
        lanes.high[lane] = lo.high;   lanes.high[lane + 1] = hi.high;
    }

    template <typename Lanes>
    [[gnu::always_inline]] inline void store (const Lanes& lanes, VoiceFilter& lo, VoiceFilter& hi, int lane) noexcept
    {
        lo.ic1eq = lanes.ic1[lane];   hi.ic1eq = lanes.ic1[lane + 1];
        lo.ic2eq = lanes.ic2[lane];   hi.ic2eq = lanes.ic2[lane + 1];
        lo.low = lanes.low[lane];     hi.low = lanes.low[lane + 1];
        lo.band = lanes.band[lane];   hi.band = lanes.band[lane + 1];
        lo.high = lanes.high[lane];   hi.high = lanes.high[lane + 1];
    }

    /** Where the first of the current runs of a group of chunks ends (segment[j] is chunk j's
        current run): up to there, every voice of the group keeps its settings. */
    [[gnu::always_inline]] inline int firstRunEnd (VoiceChunk* const* chunks, const int* segment, int count, int length) noexcept
    {
        int end = length;

        for (int j = 0; j < count; ++j)
        {
            const auto& seg = chunks[j]->segments[segment[j]];
            end = std::min (end, seg.start + seg.length);
        }

        return end;
    }

    /** Moves the chunks whose current runs end at end (before the chunk's length) on to their
        next runs, calling take (j) for each. */
    template <typename Take>
    [[gnu::always_inline]] inline void nextRuns (VoiceChunk* const* chunks, int* segment, int count, int end, int length,
                                                 const Take& take) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const auto& seg = chunks[j]->segments[segment[j]];

            if (seg.start + seg.length == end && end < length)
            {
                ++segment[j];
                take (j);
            }
        }
    }

    typedef int Int4 __attribute__ ((vector_size (16)));
    typedef float Float8 __attribute__ ((vector_size (32)));
    typedef int Int8 __attribute__ ((vector_size (32)));

    /** Samples of a chunk a vector holds, and their masks and indexes. */
    template <typename Vector> struct Lanes;
    template <> struct Lanes<Float4> { using Ints = Int4; static constexpr int count = 4; };
    template <> struct Lanes<Float8> { using Ints = Int8; static constexpr int count = 8; };

    // The helpers of the vector loop are always inlined: it also runs inside a function built
    // for AVX2, and a call from there to one built without would pass 256-bit vectors by
    // another convention.
    template <typename Vector>
    [[gnu::always_inline]] inline Vector loadVector (const void* p) noexcept
    {
        Vector v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    template <typename Vector>
    [[gnu::always_inline]] inline void storeVector (float* p, Vector v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    template <typename Mask>
    [[gnu::always_inline]] inline bool anyLane (Mask mask) noexcept
    {
        Mask folded = mask;
        if constexpr (sizeof (Mask) == 32)
            return anyLane (__builtin_shufflevector (folded, folded, 0, 1, 2, 3) | __builtin_shufflevector (folded, folded, 4, 5, 6, 7));
        else
        {
           #if defined (__SSE__)
            return _mm_movemask_ps ((__m128) folded) != 0;
           #else
            return (folded[0] | folded[1] | folded[2] | folded[3]) != 0;
           #endif
        }
    }

    /** Polynomial band-limited step correction around a discontinuity at phase 0, on a vector
        of samples. Both polynomials are formed and one is selected per lane; the one division
        serves whichever side of the step x lies on. */
    template <typename Vector>
    [[gnu::always_inline]] inline Vector blepOf (Vector x, Vector dt) noexcept
    {
        const auto after = x < dt;
        const Vector y = (after ? x : x - 1.0f) / dt;
        const Vector afterStep = 2.0f * y - y * y - 1.0f;
        const Vector beforeStep = y * y + 2.0f * y + 1.0f;
        return after ? afterStep : (x > 1.0f - dt ? beforeStep : Vector {});
    }

    /** Lane k of the phase vectors of four samples, as one vector. */
    template <int k>
    [[gnu::always_inline]] inline Float4 phaseOf (const Float4* p) noexcept
    {
        const Float4 ab = __builtin_shufflevector (p[0], p[1], k, k + 4, k, k + 4);
        const Float4 cd = __builtin_shufflevector (p[2], p[3], k, k + 4, k, k + 4);
        return __builtin_shufflevector (ab, cd, 0, 1, 4, 5);
    }

    template <int k, typename Vector>
    [[gnu::always_inline]] inline Vector phaseOf (const Float4* p) noexcept
    {
        if constexpr (sizeof (Vector) == 32)
            return __builtin_shufflevector (phaseOf<k> (p), phaseOf<k> (p + 4), 0, 1, 2, 3, 4, 5, 6, 7);
        else
            return phaseOf<k> (p);
    }

    /** What the oscillator pass hands from its phase loop to its vector loop. */
    struct OscillatorSamples
    {
        Float4 phases[VoiceChunk::maxLength];   // {pulse, sine, wave, 0} of each sample
        float increments[VoiceChunk::maxLength];
        float widths[VoiceChunk::maxLength];
        int offsets[VoiceChunk::maxLength];     // of each run's table level from the first run's
    };

    /** The wave table read of a vector of samples from i: linear interpolation, with the guard
        sample at 2048. */
    template <typename Vector>
    [[gnu::always_inline]] inline Vector tableRead (const OscillatorSamples& in, int i, const float* tables) noexcept
    {
        using Ints = typename Lanes<Vector>::Ints;
        constexpr int lanes = Lanes<Vector>::count;
        const Vector q = phaseOf<2, Vector> (in.phases + i) * 2048.0f;
        const Ints index = __builtin_convertvector (q, Ints);
        const Vector fraction = q - __builtin_convertvector (index, Vector);
        const Ints position = loadVector<Ints> (in.offsets + i) + index;
        // Each sample's two table values are neighbours: one 8-byte load each, then
        // sorted into the two vectors.
        Float4 t0s[(size_t) lanes / 4], t1s[(size_t) lanes / 4];

        for (int j = 0; j < lanes / 4; ++j)
        {
            const Float2 p0 = loadVector<Float2> (tables + position[4 * j]);
            const Float2 p1 = loadVector<Float2> (tables + position[4 * j + 1]);
            const Float2 p2 = loadVector<Float2> (tables + position[4 * j + 2]);
            const Float2 p3 = loadVector<Float2> (tables + position[4 * j + 3]);
            const Float4 p01 = __builtin_shufflevector (p0, p1, 0, 1, 2, 3);
            const Float4 p23 = __builtin_shufflevector (p2, p3, 0, 1, 2, 3);
            t0s[j] = __builtin_shufflevector (p01, p23, 0, 2, 4, 6);
            t1s[j] = __builtin_shufflevector (p01, p23, 1, 3, 5, 7);
        }

        Vector t0, t1;

        if constexpr (lanes == 8)
        {
            t0 = __builtin_shufflevector (t0s[0], t0s[1], 0, 1, 2, 3, 4, 5, 6, 7);
            t1 = __builtin_shufflevector (t1s[0], t1s[1], 0, 1, 2, 3, 4, 5, 6, 7);
        }
        else
        {
            t0 = t0s[0];
            t1 = t1s[0];
        }

        return t0 + fraction * (t1 - t0);
    }

    /** The levels of a line's three oscillators. */
    struct OscillatorLevels
    {
        float pulse, wave, sine;
    };

    /** The table read (or noise), the band-limited pulse, the filter input and the sine of a
        vector of samples at a time, from i = 0 up to the end (a multiple of the lanes).

        An oscillator at level 0 is left out. Its samples are finite, so times 0 they are zeros,
        and adding a zero leaves every other value as it is, except that it may turn a -0 into
        +0: what is left out changes no value but the sign of a zero. The filters only add,
        subtract and multiply, so a zero's sign goes no further than zeros; a line's output,
        which starts at +0 and is only added to, never holds -0 and so ends up the same.
        The sines are then not written at all: the output sum leaves them out as well. */
    template <typename Vector, bool pulses, bool waves, bool sines>
    [[gnu::always_inline]] inline void oscillateLanes (const OscillatorSamples& in, VoiceChunk& chunk, int end,
                                                       const float* tables, bool noise, OscillatorLevels levels) noexcept
    {
        constexpr int lanes = Lanes<Vector>::count;
        const Vector one = Vector {} + 1.0f;

        for (int i = 0; i < end; i += lanes)
        {
            // The pulse's and the sine's phases, from the same shuffles
            Vector t {}, sp {};
            if constexpr (pulses)
                t = phaseOf<0, Vector> (in.phases + i);
            if constexpr (sines)
                sp = phaseOf<1, Vector> (in.phases + i);

            // Wave table (linear interpolation, guard sample at 2048) or white noise
            Vector wave {};

            if constexpr (waves)
                wave = noise ? loadVector<Vector> (chunk.noise + i) : tableRead<Vector> (in, i, tables);

            // Pulse with polynomial band-limited steps at both edges, mean removed. The
            // corrections are non-zero only within one increment of an edge; elsewhere the
            // pulse is the naive one less its mean, which the full expression also gives there
            // (it adds and subtracts zeros).
            if constexpr (pulses)
            {
                const Vector dt = loadVector<Vector> (in.increments + i);
                const Vector w = loadVector<Vector> (in.widths + i);
                const Vector shifted = t + 1.0f - w;
                const Vector t2 = shifted >= 1.0f ? shifted - 1.0f : shifted;
                const Vector naive = t < w ? one : -one;
                const Vector mean = 2.0f * w - 1.0f;
                const Vector nearEnd = 1.0f - dt;
                Vector pulse = naive - mean;

                if (__builtin_expect (anyLane ((t < dt) | (t > nearEnd) | (t2 < dt) | (t2 > nearEnd)), 0))
                    pulse = naive + blepOf (t, dt) - blepOf (t2, dt) - mean;

                storeVector (chunk.input + i, waves ? pulse * levels.pulse + wave * levels.wave : pulse * levels.pulse);
            }
            else
            {
                storeVector (chunk.input + i, wave * levels.wave);
            }

            if constexpr (sines)
                storeVector (chunk.sines + i, sineOfCycle (sp));
        }
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** Eight samples at a time in the 256-bit registers of processors that have them. */
    template <bool pulses, bool waves, bool sines>
    __attribute__ ((target ("avx2"))) void oscillateEightLanes (const OscillatorSamples& in, VoiceChunk& chunk, int end,
                                                                const float* tables, bool noise, OscillatorLevels levels) noexcept
    {
        oscillateLanes<Float8, pulses, waves, sines> (in, chunk, end, tables, noise, levels);
    }
   #endif

    /** oscillateLanes with the oscillators given, eight or four samples at a time. */
    template <bool pulses, bool waves, bool sines>
    void oscillateHeard (const OscillatorSamples& in, VoiceChunk& chunk, int end, const float* tables, bool noise,
                         OscillatorLevels levels) noexcept
    {
       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        if (Voice::wideVectors)
        {
            oscillateEightLanes<pulses, waves, sines> (in, chunk, end, tables, noise, levels);
            return;
        }
       #endif

        oscillateLanes<Float4, pulses, waves, sines> (in, chunk, end, tables, noise, levels);
    }
}

bool Voice::wideVectors = []
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
   #else
    return false;
   #endif
}();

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
        called with 256-bit vectors, it is always inlined (see loadVector). */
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

    /** The table read (or noise), the band-limited pulse, the filter input and the sine of a
        chunk whose phases are worked out, four or eight samples at a time. */
    void oscillateSamples (VoiceChunk& chunk, OscillatorSamples& samples, const LineState& state) noexcept
    {
        const float* const tables = chunk.segments[0].mipTable;

        // Samples past the end fill the last vector; they are never used.
        const bool noise = state.waveIndex == 0;
        const OscillatorLevels levels { state.pulseLevel, state.waveLevel, state.sineLevel };
        const int lanes = Voice::wideVectors ? 8 : 4;
        const int padded = (chunk.length + lanes - 1) / lanes * lanes;

        for (int i = chunk.length; i < padded; ++i)
        {
            samples.phases[i] = Float4 { 0.5f, 0.0f, 0.0f, 0.0f };
            samples.increments[i] = 0.0f;
            samples.widths[i] = 0.5f;
            samples.offsets[i] = 0;
        }

        // Only the oscillators heard
        switch ((levels.pulse != 0.0f ? 4 : 0) | (levels.wave != 0.0f ? 2 : 0) | (levels.sine != 0.0f ? 1 : 0))
        {
            case 7:  oscillateHeard<true, true, true> (samples, chunk, padded, tables, noise, levels); break;
            case 6:  oscillateHeard<true, true, false> (samples, chunk, padded, tables, noise, levels); break;
            case 5:  oscillateHeard<true, false, true> (samples, chunk, padded, tables, noise, levels); break;
            case 4:  oscillateHeard<true, false, false> (samples, chunk, padded, tables, noise, levels); break;
            case 3:  oscillateHeard<false, true, true> (samples, chunk, padded, tables, noise, levels); break;
            case 2:  oscillateHeard<false, true, false> (samples, chunk, padded, tables, noise, levels); break;
            case 1:  oscillateHeard<false, false, true> (samples, chunk, padded, tables, noise, levels); break;
            default: oscillateHeard<false, false, false> (samples, chunk, padded, tables, noise, levels); break;
        }
    }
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

void Voice::filterChunk (VoiceChunk& chunk) noexcept
{
    // Both filters side by side in lanes 0 and 1 of one vector.
    FilterLanes lanes {};
    load (lanes, lpf, hpf, 0);

    for (int s = 0; s < chunk.numSegments; ++s)
    {
        const auto& seg = chunk.segments[s];
        const Float4 a1 = seg.a1, a2 = seg.a2, a3 = seg.a3, k = seg.k;

        for (int i = seg.start; i < seg.start + seg.length; ++i)
        {
            const float x = chunk.input[i];
            lanes.process (Float4 { x, x, x, x }, a1, a2, a3, k);
            chunk.lows[i] = lanes.low[0];
            chunk.highs[i] = lanes.high[1];
        }
    }

    store (lanes, lpf, hpf, 0);
}

template <size_t pairs>
void Voice::filterGroup (Voice* const* group, VoiceChunk* const* chunks) noexcept
{
    // The filters of two voices share the four lanes of one vector; with four voices two such
    // vectors run side by side. The chain of each sample then serves several voices. Their
    // runs end at different samples, so the coefficients are joined anew wherever one ends.
    constexpr size_t count = 2 * pairs;
    FilterLanes lanes[pairs] {};
    int segment[count] {};

    for (size_t v = 0; v < count; ++v)
        load (lanes[v / 2], group[v]->lpf, group[v]->hpf, v % 2 == 0 ? 0 : 2);

    const int length = chunks[0]->length;
    int i = 0;

    while (i < length)
    {
        const int end = firstRunEnd (chunks, segment, (int) count, length);

        Float4 a1[pairs], a2[pairs], a3[pairs], k[pairs];

        for (size_t p = 0; p < pairs; ++p)
        {
            const auto& sa = chunks[2 * p]->segments[segment[2 * p]];
            const auto& sb = chunks[2 * p + 1]->segments[segment[2 * p + 1]];
            a1[p] = join (sa.a1, sb.a1);
            a2[p] = join (sa.a2, sb.a2);
            a3[p] = join (sa.a3, sb.a3);
            k[p] = join (sa.k, sb.k);
        }

        for (; i < end; ++i)
        {
            for (size_t p = 0; p < pairs; ++p)
            {
                auto& ca = *chunks[2 * p];
                auto& cb = *chunks[2 * p + 1];
                const float xa = ca.input[i];
                const float xb = cb.input[i];
                lanes[p].process (Float4 { xa, xa, xb, xb }, a1[p], a2[p], a3[p], k[p]);
                ca.lows[i] = lanes[p].low[0];
                ca.highs[i] = lanes[p].high[1];
                cb.lows[i] = lanes[p].low[2];
                cb.highs[i] = lanes[p].high[3];
            }
        }

        for (size_t v = 0; v < count; ++v)
        {
            const auto& seg = chunks[v]->segments[segment[v]];
            segment[v] += seg.start + seg.length == end ? 1 : 0;
        }
    }

    for (size_t v = 0; v < count; ++v)
        store (lanes[v / 2], group[v]->lpf, group[v]->hpf, v % 2 == 0 ? 0 : 2);
}

namespace
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** Eight rows of eight (eight samples of eight lanes) into eight columns: column c, the
        lane's eight samples, goes to columns[c] unless that is null. */
    [[gnu::always_inline]] inline void transposeRows (const Float8* r, float* const* columns) noexcept
    {
        const Float8 t0 = __builtin_shufflevector (r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t1 = __builtin_shufflevector (r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 t2 = __builtin_shufflevector (r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t3 = __builtin_shufflevector (r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 t4 = __builtin_shufflevector (r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t5 = __builtin_shufflevector (r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 t6 = __builtin_shufflevector (r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t7 = __builtin_shufflevector (r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 u[8] = {
            __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13),     // columns 0 and 4, rows 0-3
            __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15),   // columns 1 and 5
            __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13),     // columns 2 and 6
            __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15),   // columns 3 and 7
            __builtin_shufflevector (t4, t6, 0, 1, 8, 9, 4, 5, 12, 13),     // the same, rows 4-7
            __builtin_shufflevector (t4, t6, 2, 3, 10, 11, 6, 7, 14, 15),
            __builtin_shufflevector (t5, t7, 0, 1, 8, 9, 4, 5, 12, 13),
            __builtin_shufflevector (t5, t7, 2, 3, 10, 11, 6, 7, 14, 15) };

        // Column c is the lower or upper half of u[c % 4], then of u[c % 4 + 4].
        for (int c = 0; c < 8; ++c)
        {
            if (columns[c] == nullptr)
                continue;

            const Float8 top = u[c % 4], bottom = u[c % 4 + 4];
            storeVector (columns[c], c < 4 ? __builtin_shufflevector (top, bottom, 0, 1, 2, 3, 8, 9, 10, 11)
                                           : __builtin_shufflevector (top, bottom, 4, 5, 6, 7, 12, 13, 14, 15));
        }
    }

    /** Turns rows 0 .. n - 1 (one vector of eight lanes for each sample) into the signals of
        their lanes: lane c's samples go to columnOf (c), or nowhere where that is null. The
        rows up to the next multiple of eight are zeroed first; their columns land past n. */
    template <typename ColumnOf>
    [[gnu::always_inline]] inline void rowsToColumns (Float8* rows, int n, const ColumnOf& columnOf) noexcept
    {
        const int padded = (n + 7) / 8 * 8;

        for (int r = n; r < padded; ++r)
            rows[r] = Float8 {};

        for (int r = 0; r < padded; r += 8)
        {
            float* columns[8];

            for (int c = 0; c < 8; ++c)
            {
                float* const column = columnOf (c);
                columns[c] = column != nullptr ? column + r : nullptr;
            }

            transposeRows (rows + r, columns);
        }
    }

    /** The filters of up to 4 vectors voices in 256-bit vectors, for processors with AVX2:
        voice j's low-pass and high-pass filters take lanes 2 (j % 4) and 2 (j % 4) + 1 of
        vector j / 4; lanes without a voice run on zeros. Each sample's outputs are kept as one
        vector and turned into the voices' signals eight samples at a time afterwards. */
    template <size_t vectors>
    [[gnu::always_inline]] inline void filterWideInlined (Voice* const* group, VoiceChunk* const* chunks, int count) noexcept
    {
        constexpr int slots = 4 * (int) vectors;
        FilterLanesOf<Float8> lanes[vectors] {};
        alignas (32) float coefficients[4][8 * vectors] {};     // 2 a1, 2 a2, 2 a3, k
        int segment[(size_t) slots] {};

        const auto takeCoefficients = [&] (int j)
        {
            const auto& seg = chunks[j]->segments[segment[j]];
            std::memcpy (&coefficients[0][2 * j], &seg.a1, 2 * sizeof (float));
            std::memcpy (&coefficients[1][2 * j], &seg.a2, 2 * sizeof (float));
            std::memcpy (&coefficients[2][2 * j], &seg.a3, 2 * sizeof (float));
            std::memcpy (&coefficients[3][2 * j], &seg.k, 2 * sizeof (float));
        };

        for (int j = 0; j < count && j < slots; ++j)
        {
            load (lanes[j / 4], group[j]->lpf, group[j]->hpf, 2 * (j % 4));
            takeCoefficients (j);
        }

        // Each sample's inputs of eight voices in one vector (lanes without a voice take
        // zeros), from a transposition eight samples at a time; the oscillator pass wrote the
        // inputs up to the next multiple of eight.
        constexpr size_t octets = (vectors + 1) / 2;
        const int length = chunks[0]->length;
        alignas (32) Float8 inputs[octets][VoiceChunk::maxLength];

        for (size_t o = 0; o < octets; ++o)
        {
            for (int r = 0; r < length; r += 8)
            {
                Float8 rows[8];
                float* columns[8];

                for (int j = 0; j < 8; ++j)
                {
                    const int voice = 8 * (int) o + j;
                    rows[j] = voice < count ? loadVector<Float8> (chunks[voice]->input + r) : Float8 {};
                    columns[j] = reinterpret_cast<float*> (inputs[o] + r + j);
                }

                transposeRows (rows, columns);
            }
        }

        alignas (32) Float8 outputs[vectors][VoiceChunk::maxLength];
        int i = 0;

        while (i < length)
        {
            const int end = firstRunEnd (chunks, segment, count, length);

            Float8 a1[vectors], a2[vectors], a3[vectors], k[vectors];

            for (size_t q = 0; q < vectors; ++q)
            {
                a1[q] = loadVector<Float8> (&coefficients[0][8 * q]);
                a2[q] = loadVector<Float8> (&coefficients[1][8 * q]);
                a3[q] = loadVector<Float8> (&coefficients[2][8 * q]);
                k[q] = loadVector<Float8> (&coefficients[3][8 * q]);
            }

            for (; i < end; ++i)
            {
                for (size_t q = 0; q < vectors; ++q)
                {
                    const Float8 x = inputs[q / 2][i];
                    auto& l = lanes[q];
                    l.process (q % 2 == 0 ? __builtin_shufflevector (x, x, 0, 0, 1, 1, 2, 2, 3, 3)
                                          : __builtin_shufflevector (x, x, 4, 4, 5, 5, 6, 6, 7, 7),
                               a1[q], a2[q], a3[q], k[q]);
                    outputs[q][i] = __builtin_shufflevector (l.low, l.high, 0, 9, 2, 11, 4, 13, 6, 15);
                }
            }

            nextRuns (chunks, segment, count, end, length, takeCoefficients);
        }

        for (int j = 0; j < count; ++j)
            store (lanes[j / 4], group[j]->lpf, group[j]->hpf, 2 * (j % 4));

        for (size_t q = 0; q < vectors; ++q)
        {
            rowsToColumns (outputs[q], length, [&] (int c) -> float*
            {
                const int j = 4 * (int) q + c / 2;
                return j >= count ? nullptr : c % 2 == 0 ? chunks[j]->lows : chunks[j]->highs;
            });
        }
    }

    template <size_t vectors>
    __attribute__ ((target ("avx2"))) void filterWide (Voice* const* group, VoiceChunk* const* chunks, int count) noexcept
    {
        filterWideInlined<vectors> (group, chunks, count);
    }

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

void Voice::filterChunks (Voice* const* group, VoiceChunk* const* chunks, int count) noexcept
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    if (wideVectors && count > 1)
    {
        for (int first = 0; first < count; first += 16)
        {
            const int n = std::min (16, count - first);

            if (n > 12)
                filterWide<4> (group + first, chunks + first, n);
            else if (n > 8)
                filterWide<3> (group + first, chunks + first, n);
            else if (n > 4)
                filterWide<2> (group + first, chunks + first, n);
            else
                filterWide<1> (group + first, chunks + first, n);
        }

        return;
    }
   #endif

    for (int first = 0; first < count; )
    {
        const int n = count - first >= 4 ? 4 : count - first >= 2 ? 2 : 1;

        if (n == 4)
            filterGroup<2> (group + first, chunks + first);
        else if (n == 2)
            filterGroup<1> (group + first, chunks + first);
        else
            group[first]->filterChunk (*chunks[first]);

        first += n;
    }
}

namespace
{
    /** The output sum of a chunk (a loop the compiler vectorises). */
    struct OutputMix
    {
        float gain, lowMix, highMix, filterLevel, sineLevel;

        [[gnu::always_inline]] inline void addTo (float* out, const VoiceChunk& chunk) const noexcept
        {
            // A sine at level 0 is not written (see oscillateLanes); zeros stand in for it.
            alignas (32) static const float noSine[VoiceChunk::maxLength] {};
            add (out, chunk.amp, chunk.lows, chunk.highs, sineLevel != 0.0f ? chunk.sines : noSine, chunk.length);
        }

        [[gnu::always_inline]] inline void add (float* __restrict out, const float* __restrict amp, const float* __restrict lows,
                                                const float* __restrict highs, const float* __restrict sines, int n) const noexcept
        {
            for (int i = 0; i < n; ++i)
                out[i] += gain * amp[i] * ((lows[i] * lowMix + highs[i] * highMix) * filterLevel + sines[i] * sineLevel);
        }
    };

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __attribute__ ((target ("avx2"))) void addEightLanes (const OutputMix& mix, float* out, const VoiceChunk& chunk) noexcept
    {
        mix.addTo (out, chunk);
    }
   #endif
}

void Voice::endChunk (const VoiceChunk& chunk, float* out, const LineState& state) const noexcept
{
    const float velGain = 0.55f + 0.45f * velocity;
    const float highMix = state.filterMix;
    const OutputMix mix { 0.22f * velGain * state.ampLevel, 1.0f - highMix, highMix, state.filterLevel, state.sineLevel };

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    if (wideVectors)
    {
        addEightLanes (mix, out, chunk);
        return;
    }
   #endif

    mix.addTo (out, chunk);
}

Voice::SettingsSource::SettingsSource (const LineState& state) noexcept
    : sampleRate (state.sampleRate), glideTime (state.glideTime), lfoRate (state.lfoRate),
      vibratoRate (state.vibratoRate), pwmRate (state.pwmRate), lpfQ (state.lpfQ), hpfQ (state.hpfQ),
      subOctave (state.subOctave)
{
}

bool Voice::SettingsSource::operator== (const SettingsSource& other) const noexcept
{
    return sampleRate == other.sampleRate && glideTime == other.glideTime && lfoRate == other.lfoRate
        && vibratoRate == other.vibratoRate && pwmRate == other.pwmRate && lpfQ == other.lpfQ
        && hpfQ == other.hpfQ && subOctave == other.subOctave;
}

void Voice::render (float* buffer, int start, int numSamples, const LineState& state)
{
    if (! active || numSamples < 1)
        return;

    const SettingsSource source (state);

    if (! (source == cachedSource))
    {
        cachedSource = source;
        cachedSettings = TickSettings (state);
    }

    render (buffer, start, numSamples, state, cachedSettings);
}

void Voice::render (float* buffer, int start, int numSamples, const LineState& state, const TickSettings& settings)
{
    VoiceChunk chunk;
    int done = 0;

    while (done < numSamples && active)
    {
        const int length = controlChunk (chunk, numSamples - done, state, settings);
        tuneChunk (chunk, state, settings);
        oscillateChunk (chunk, state);
        filterChunk (chunk);
        endChunk (chunk, buffer + start + done, state);
        done += length;
    }
}

} // namespace Orv
