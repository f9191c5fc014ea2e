/*
 * Checks one voice against its expected behaviour, from pitch, glide and envelopes at start
 * through table levels, filter limits, LFO and sample-and-hold values to how it ends, and checks
 * that different render paths give identical output. referenceSample and referenceTick restate the
 * per-sample and per-tick arithmetic on a copy of a voice, so tests copy a voice, render the
 * original, step the copy and compare outputs and fields. Control ticks run when sampleCount is a
 * multiple of 16, so a reference tick is run only then. Voice::wideVectors is a shared static
 * switch that one test turns off and back on.
 */
#include <gtest/gtest.h>

#include "engine/Line.h"
#include "engine/SineCycle.h"
#include "engine/WaveBank.h"
#include "EngineTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <tuple>

using Orv::EnvStage;
using Orv::LineState;
using Orv::Voice;
using namespace OrvTest;

namespace
{
    // One sample of the per-sample path exactly as written, on a copy of the voice's fields
    // (no control tick: the caller keeps sampleCount off multiples of 16).
    float referenceSample (Voice& v, const LineState& s, float velGain)
    {
        // Polynomial correction at the pulse's jumps, with x the phase since a jump and dt the
        // phase step per sample. Within one step after a jump it gives 2y - y^2 - 1 with y = x /
        // dt, running from -1 up to 0; within one step before the cycle ends it gives (y + 1)^2,
        // running from 0 up to 1; elsewhere nothing.
        const auto blep = [] (float x, float dt)
        {
            if (x < dt) { const float y = x / dt; return 2.0f * y - y * y - 1.0f; }
            if (x > 1.0f - dt) { const float y = (x - 1.0f) / dt; return y * y + 2.0f * y + 1.0f; }
            return 0.0f;
        };

        v.sampleCount += 1;
        const float t = v.pulsePhase, dt = v.pulseIncrement, w = v.pulseWidth;
        // t2 is the phase measured from the falling edge at w, wrapped into 0..1, so the second
        // correction lands on the drop from +1 to -1. Example: w = 0.3 and t = 0.5 give t2 = 0.2.
        float t2 = t + 1.0f - w;
        if (t2 >= 1.0f) t2 -= 1.0f;
        // Subtracting 2w - 1 removes the pulse's mean, w * 1 + (1 - w) * -1; at w = 0.5 the term
        // is 0.
        const float pulse = (t < w ? 1.0f : -1.0f) + blep (t, dt) - blep (t2, dt) - (2.0f * w - 1.0f);
        v.pulsePhase = t + dt;
        if (v.pulsePhase >= 1.0f) v.pulsePhase -= 1.0f;

        // q runs from 0 to just under 2048; at i = 2047 the read of T[i + 1] touches the 2049th
        // float, so each level must be at least that long.
        const float q = v.wavePhase * 2048.0f;
        const int i = (int) q;
        const float* T = v.mipTable;
        const float wave = T[i] + (q - (float) i) * (T[i + 1] - T[i]);
        const float sine = Orv::sineOfCycle (v.sinePhase);
        v.wavePhase += v.waveIncrement;
        if (v.wavePhase >= 1.0f) v.wavePhase -= 1.0f;
        v.sinePhase += v.sineIncrement;
        if (v.sinePhase >= 1.0f) v.sinePhase -= 1.0f;

        // Pulse and wave feed the filters; the sine bypasses them and joins only at the output.
        const float x = pulse * s.pulseLevel + wave * s.waveLevel;
        // Both filters run every sample whatever filterMix is, so their states advance as the
        // voice's do.
        v.lpf.process (x);
        v.hpf.process (x);
        // Envelopes step after the oscillators, so the output below uses the amplifier value
        // already stepped.
        v.lpfEnv.step();
        v.hpfEnv.step();
        v.lfoEnv.step();
        v.ampEnv.step();

        // A fixed 0.22 times velocity gain, level and amplifier envelope scales the mix; filterMix
        // crossfades low-pass into high-pass, and filterLevel weighs that against the sine.
        return 0.22f * velGain * s.ampLevel * v.ampEnv.value
             * ((v.lpf.low * (1.0f - s.filterMix) + v.hpf.high * s.filterMix) * s.filterLevel + sine * s.sineLevel);
    }

    // One control tick as described, with the library's exp2 and tan and in single precision
    // throughout; for settings with the sine LFO routed directly to the low-pass cutoff and
    // no sample-and-hold, glissando or start delay.
    void referenceTick (Voice& v, const LineState& s)
    {
        const float sr = (float) s.sampleRate;
        // Steps a phase and wraps it; floor also handles a step of a whole cycle or more, where
        // one subtraction of 1 would leave it out of range.
        const auto advance = [] (float& phase, float step) { phase += step; if (phase >= 1.0f) phase -= std::floor (phase); };
        // Pitch is in octaves with 5 at 440 Hz: pitch 6 gives 880 Hz and pitch 4 gives 220 Hz.
        const auto hz = [] (float pitch) { return 440.0f * std::exp2 (pitch - 5.0f); };

        // Each tick closes a fixed fraction of the gap to the target: the gap is multiplied by
        // exp(-16 / (glideTime * sr)), about 0.9934 for 0.05 s at 48 kHz.
        v.pitch = s.glideTime > 0.0f ? v.targetPitch + (v.pitch - v.targetPitch) * std::exp (-16.0f / (s.glideTime * sr))
                                     : v.targetPitch;
        // A tick covers 16 samples, so each per-second rate becomes a per-tick step of rate * 16 /
        // sr.
        advance (v.lfoPhase, s.lfoRate * 16.0f / sr);
        v.lfoValue = Orv::sineOfCycle (v.lfoPhase);
        const float m = v.lfoValue * s.lfoAmount;
        advance (v.vibratoPhase, s.vibratoRate * 16.0f / sr);
        // Vibrato and pitchOffset add octaves on top of the glided pitch; the LFO amount m reaches
        // only the low-pass cutoff in this path.
        const float p = v.pitch + (s.vibratoDepth * Orv::sineOfCycle (v.vibratoPhase) + s.pitchOffset);

        const float fw = hz (p);
        const float fd = fw * (1.0f + v.detune);
        v.pulseIncrement = fw / sr;
        v.waveIncrement = fd / sr;
        // The sine sits subOctave octaves lower: subOctave 1 halves its increment.
        v.sineIncrement = fw / std::exp2 ((float) s.subOctave) / sr;
        // Counts how many partials of the detuned wave fit below half the rate, with 5% margin;
        // the loop keeps the smallest l in 0..8 with 1024 / 2^l at or under that count, else 9. At
        // 44.1 kHz, 440 Hz gives 22050 / 462 = 47.7, and 1024 / 2^5 = 32 is the first to fit, so
        // level 5.
        const float harmonics = 0.5f * sr / std::max (1.0f, 1.05f * fd);
        int level = 9;
        for (int l = 8; l >= 0; --l)
            if (1024.0f / (float) (1 << l) <= harmonics)
                level = l;
        v.mipTable = Orv::WaveBank::get().level (s.waveIndex, level);

        advance (v.pwmPhase, s.pwmRate * 16.0f / sr);
        // Width is the setting plus the PWM sine, held within 0.04..0.96.
        v.pulseWidth = juce::jlimit (0.04f, 0.96f, s.pulseWidth + s.pwmDepth * Orv::sineOfCycle (v.pwmPhase));

        // Cutoffs are pitches on the same octave scale: key tracking is measured from pitch 5, and
        // the LFO adds up to 5 octaves at full amount.
        const float lowCutoff = s.lpfCutoff + v.lpfEnv.value * s.lpfEnvAmount + (v.pitch - 5.0f) * s.lpfKeyTrack
                              + v.velocity * s.lpfVelocity + s.aftertouch * s.lpfAftertouch + 5.0f * m;
        const float highCutoff = s.hpfCutoff + v.hpfEnv.value * s.hpfEnvAmount + v.velocity * s.hpfVelocity
                               + s.aftertouch * s.hpfAftertouch;

        // Both filters use the same coefficient formulas; damping k is 1 / q, so Q 4 gives k =
        // 0.25.
        for (auto [filter, cutoff, q] : { std::tuple (&v.lpf, lowCutoff, s.lpfQ), std::tuple (&v.hpf, highCutoff, s.hpfQ) })
        {
            // The cutoff is held within 10 Hz and 0.45 of the rate before the tan warping; at 0.45
            // sr, tan(0.45 pi) is about 6.3.
            const float fc = juce::jlimit (10.0f, 0.45f * sr, hz (cutoff));
            filter->g = std::tan (juce::MathConstants<float>::pi * fc / sr);
            filter->k = 1.0f / q;
            filter->a1 = 1.0f / (1.0f + filter->g * (filter->g + filter->k));
            filter->a2 = filter->g * filter->a1;
            filter->a3 = filter->g * filter->a2;
        }
    }

    // Finds which level of the wave's table the voice reads, or -1 when mipTable matches none of
    // them.
    int levelOf (const Voice& v, int wave)
    {
        const auto& bank = Orv::WaveBank::get();
        for (int level = 0; level < Orv::WaveBank::numLevels; ++level)
            if (v.mipTable == bank.level (wave, level))
                return level;
        return -1;
    }

    // Runs one control tick on a started voice (its first sample) and returns the voice.
    Voice tickedVoice (const LineState& s, int note = 69)
    {
        auto v = seededVoice();
        v.start (note, 1.0f, s, -100.0f, false);
        // One sample runs the tick at sampleCount 0, which sets increments, the table level and
        // filter coefficients.
        renderVoice (v, s, 1);
        return v;
    }
}

TEST (Voice, StartPitchAndGlideSource)
{
    struct Case { float glideTime, glideFrom, expected; };
    // Note 60 on the octave scale: 5 + (60 - 69) / 12 = 4.25.
    const float target = (float) (60 - 69) / 12.0f + 5.0f;
    // Glide sources of -100 and -50 count as no earlier note; 4.0 is used as the starting pitch
    // only when glide time is above 0.
    const Case cases[] = {
        { 0.0f, 4.0f, target },     // no glide: jump
        { 0.1f, -100.0f, target },  // no earlier note: jump
        { 0.1f, -50.0f, target },
        { 0.1f, 4.0f, 4.0f },       // glide from the given pitch
    };

    for (const auto& c : cases)
    {
        LineState s;
        s.glideTime = c.glideTime;
        auto v = seededVoice();
        v.start (60, 0.7f, s, c.glideFrom, false);
        EXPECT_EQ (v.targetPitch, target);
        EXPECT_EQ (v.pitch, c.expected);
        EXPECT_TRUE (v.active && v.gate);
        EXPECT_EQ (v.velocity, 0.7f);
        // Detune scales the wave's frequency by 1 + detune, so ±0.002 is at most 0.2%.
        EXPECT_GE (v.detune, -0.002f);
        EXPECT_LE (v.detune, 0.002f);
    }
}

TEST (Voice, LegatoAndRestartFromCurrentEnvelopeValues)
{
    auto s = typicalState();
    auto v = seededVoice();
    v.start (60, 1.0f, s, -100.0f, false);
    renderVoice (v, s, 3000);
    v.release();
    renderVoice (v, s, 100);
    ASSERT_EQ (v.ampEnv.stage, EnvStage::Release);

    // Legato: envelopes keep releasing, detune stays, the tick count restarts.
    const float detune = v.detune;
    const float releasing = v.ampEnv.value;
    // The attack setting changes before the legato start, and the check below expects the start
    // not to take it up.
    s.ampEnv[0] = 9.0f;
    v.start (62, 1.0f, s, v.pitch, true);
    EXPECT_EQ (v.ampEnv.stage, EnvStage::Release);
    EXPECT_EQ (v.ampEnv.value, releasing);
    EXPECT_EQ (v.detune, detune);
    EXPECT_EQ (v.sampleCount, 0u);
    // By this formula setting 9 means 9^3 / 200 + 0.002 = 3.647 s of attack, an increment of 1 /
    // 160833 per sample at 44.1 kHz; after the legato start the increment must be something else.
    EXPECT_NE (v.ampEnv.attackIncrement, 1.0f / std::max (1.0f, (9.0f * 9.0f * 9.0f / 200.0f + 0.002f) * 44100.0f));

    // A new start attacks from where the envelope is, not from 0.
    v.ampEnv.value = 0.3f;
    v.start (64, 1.0f, s, v.pitch, false);
    EXPECT_EQ (v.ampEnv.stage, EnvStage::Attack);
    EXPECT_EQ (v.ampEnv.value, 0.3f);
    // A non-legato start draws a new detune.
    EXPECT_NE (v.detune, detune);

    // Key sync restarts the LFO only when asked.
    v.lfoPhase = 0.4f;
    // Without lfoKeySync the LFO phase carries over between notes; with it, a start resets it to
    // 0.
    v.start (65, 1.0f, s, v.pitch, false);
    EXPECT_EQ (v.lfoPhase, 0.4f);
    s.lfoKeySync = true;
    v.start (66, 1.0f, s, v.pitch, false);
    EXPECT_EQ (v.lfoPhase, 0.0f);
}

TEST (Voice, StartDelayHoldsTheEnvelopesUntilItsTick)
{
    struct Case { int delay, startsAt; };
    // Envelopes start at the tick at sample 16 * ((delay - 1) / 16): delay 44 gives 32, 17 gives
    // 16, and 16 or 5 give 0, the very first tick.
    for (const auto c : { Case { 44, 32 }, Case { 16, 0 }, Case { 5, 0 }, Case { 17, 16 } })
    {
        auto s = typicalState();
        s.startDelay = c.delay;
        auto v = seededVoice();
        v.start (60, 1.0f, s, -100.0f, false);
        EXPECT_TRUE (v.delayPending);

        // Until that tick the voice is active but silent, with the amplifier idle and delayPending
        // set.
        const auto before = renderVoice (v, s, c.startsAt);
        EXPECT_TRUE (v.active) << c.delay;
        EXPECT_EQ (v.ampEnv.stage, EnvStage::Idle) << c.delay;
        for (float x : before)
            EXPECT_EQ (x, 0.0f);

        // The next sample runs the tick that clears the delay and puts the amplifier and LFO
        // envelopes in attack.
        renderVoice (v, s, 1);
        EXPECT_FALSE (v.delayPending) << c.delay;
        EXPECT_EQ (v.ampEnv.stage, EnvStage::Attack) << c.delay;
        EXPECT_EQ (v.lfoEnv.stage, EnvStage::Attack) << c.delay;
        EXPECT_GT (v.ampEnv.value, 0.0f);
    }
}

TEST (Voice, WaveTableLevelFollowsFrequency)
{
    struct Case { double hz; int level; };
    // At 44.1 kHz, 20 Hz still fits 1024 partials below half the rate while 21 Hz does not, so
    // level 1; 5200 Hz fits 4 partials, level 8, and 5300 Hz fits fewer, so 9.
    const Case cases[] = {
        { 440.0, 5 }, { 20.0, 0 }, { 8.0, 0 }, { 21.0, 1 }, { 42.0, 2 }, { 5200.0, 8 }, { 5300.0, 9 }, { 20000.0, 9 },
    };

    for (const auto& c : cases)
    {
        auto s = typicalState();
        s.vibratoDepth = 0.0f;
        s.lfoAmount = 0.0f;
        s.waveIndex = 6;
        // The octave offset moves note 69, 440 Hz, to the case's frequency, with vibrato and LFO
        // off so nothing else shifts it.
        s.pitchOffset = (float) std::log2 (c.hz / 440.0);
        const auto v = tickedVoice (s);
        EXPECT_EQ (levelOf (v, 6), c.level) << c.hz;
    }

    // White noise still points the table at waveform 0.
    auto s = typicalState();
    s.waveIndex = 0;
    // Waveform 0 is white noise, yet the voice still keeps a table level for it: 5 at 440 Hz.
    EXPECT_EQ (levelOf (tickedVoice (s), 0), 5);
}

TEST (Voice, FilterCutoffIsLimitedToTenHertzAndPointFortyFiveOfTheRate)
{
    const float sr = 44100.0f;
    const float pi = juce::MathConstants<float>::pi;
    struct Case { float cutoff; float hz; };

    // Cutoff pitch -20 is 440 * 2^-25 Hz, far under 10 Hz, and pitch 20 is 440 * 2^15 Hz, far over
    // 0.45 of the rate, so both filters must clamp.
    for (const auto c : { Case { -20.0f, 10.0f }, Case { 20.0f, 0.45f * sr } })
    {
        auto s = typicalState();
        s.lpfCutoff = c.cutoff;
        s.lpfEnvAmount = 0.0f;
        s.lfoAmount = 0.0f;
        s.hpfCutoff = c.cutoff;
        s.hpfQ = 4.0f;
        const auto v = tickedVoice (s);
        EXPECT_FLOAT_EQ (v.lpf.g, std::tan (pi * c.hz / sr));
        EXPECT_FLOAT_EQ (v.hpf.g, std::tan (pi * c.hz / sr));
        EXPECT_FLOAT_EQ (v.hpf.k, 0.25f);
        EXPECT_FLOAT_EQ (v.lpf.a1, 1.0f / (1.0f + v.lpf.g * (v.lpf.g + v.lpf.k)));
    }
}

TEST (Voice, GlissandoMovesInSemitoneSteps)
{
    auto s = typicalState();
    s.vibratoDepth = 0.0f;
    s.lfoAmount = 0.0f;
    s.glideTime = 0.05f;
    s.glissando = true;

    auto v = seededVoice();
    // Glides from note 60 up to 72; with glissando the sounding pitch must move only in whole
    // semitones.
    v.start (72, 1.0f, s, Voice::pitchOfNote (60), false);

    // last starts below 60 so that the first semitone counts as a change, giving 13 for 60 through
    // 72.
    int last = 59;
    int distinct = 0;
    for (int tick = 0; tick < 1000; ++tick)
    {
        renderVoice (v, s, 16);
        // Recovers the frequency from the pulse increment and turns it into a note number, (pitch
        // - 5) * 12 + 69.
        const double semitone = (pitchOfHz (hzOfIncrement (v.pulseIncrement, 44100.0)) - 5.0) * 12.0 + 69.0;
        const int nearest = (int) std::lround (semitone);
        ASSERT_NEAR (semitone, nearest, 1.0e-3);
        ASSERT_GE (nearest, last);
        distinct += nearest != last ? 1 : 0;
        last = nearest;
    }
    EXPECT_EQ (last, 72);
    EXPECT_EQ (distinct, 13);   // 60, 61, ... 72
}

TEST (Voice, SampleAndHoldDrawsAtNoteStartAndAtEveryWrap)
{
    auto s = typicalState();
    s.sampleHold = true;
    s.shLow = 2.0f;
    s.shSpan = 3.0f;
    // A step of rate * 16 / sr = 0.1 per tick; 680 counted ticks over 20 notes give close to 68
    // wraps, above the 50 required.
    s.lfoRate = 44100.0f / 16.0f / 10.0f;   // a wrap every 10 ticks (near enough)

    auto v = seededVoice();
    int changes = 0, wraps = 0;
    for (int note = 0; note < 20; ++note)
    {
        v.start (60, 1.0f, s, -100.0f, false);
        float held = -1.0f;
        for (int tick = 0; tick < 35; ++tick)
        {
            const float phase = v.lfoPhase;
            renderVoice (v, s, 16);
            // Held values follow (u * span + low) / 10 with u in 0..1, so low 2 and span 3 keep
            // them in 0.2..0.5.
            ASSERT_GE (v.lfoValue, 0.2f);
            ASSERT_LE (v.lfoValue, 0.5f);
            // A phase lower than before the tick marks a wrap; a new value may only come with a
            // wrap, and changes equal to wraps means every wrap drew one.
            const bool wrapped = v.lfoPhase < phase;
            if (tick > 0)
            {
                wraps += wrapped ? 1 : 0;
                changes += v.lfoValue != held ? 1 : 0;
                if (! wrapped)
                {
                    ASSERT_EQ (v.lfoValue, held);
                }
            }
            EXPECT_EQ (v.lfoValue, v.sampleHoldValue);
            held = v.lfoValue;
        }
    }
    EXPECT_GT (wraps, 50);
    EXPECT_EQ (changes, wraps);
}

TEST (Voice, LfoShapes)
{
    struct Case { int wave; float (*shape) (float); };
    const Case cases[] = {
        { 0, [] (float p) { return Orv::sineOfCycle (p); } },
        { 1, [] (float p) { return 2.0f * p - 1.0f; } },
        { 2, [] (float p) { return 1.0f - 2.0f * p; } },
        { 3, [] (float p) { return 1.0f - 4.0f * std::abs (p - 0.5f); } },
        { 4, [] (float p) { return p < 0.5f ? 1.0f : -1.0f; } },
    };

    for (const auto& c : cases)
    {
        auto s = typicalState();
        s.lfoWave = c.wave;
        // A step of 1 / 7.3 cycle per tick, so the 30 ticks land at many different phases of the
        // cycle.
        s.lfoRate = 44100.0f / 16.0f / 7.3f;
        auto v = seededVoice();
        v.start (60, 1.0f, s, -100.0f, false);
        for (int tick = 0; tick < 30; ++tick)
        {
            renderVoice (v, s, 16);
            // Each shape depends on the current phase alone: wave 1 rises from -1, wave 2 falls
            // from 1, wave 3 is a triangle and wave 4 a square.
            ASSERT_EQ (v.lfoValue, c.shape (v.lfoPhase)) << c.wave << " at " << v.lfoPhase;
        }
    }

    // Noise shapes stay within -1..1.
    for (int wave : { 5, 6, 9 })
    {
        auto s = typicalState();
        s.lfoWave = wave;
        auto v = seededVoice();
        v.start (60, 1.0f, s, -100.0f, false);
        for (int tick = 0; tick < 200; ++tick)
        {
            renderVoice (v, s, 16);
            ASSERT_LE (std::abs (v.lfoValue), 1.0f);
        }
    }
}

TEST (Voice, ModulationOfPulseWidthByRoute)
{
    // The width moves by 0.4 * m, where m is the held value times the amount, scaled by the mod
    // wheel on route 2; the result is held to 0.96 at most.
    struct Case { int route; float modWheel; float pulseWidth; float expected; };
    const Case cases[] = {
        { 0, 0.0f, 0.5f, 0.9f },    // m = 1 widens by 0.4
        { 2, 0.5f, 0.5f, 0.7f },    // the mod wheel scales the amount
        { 0, 0.0f, 0.7f, 0.96f },   // clamped
        { 1, 0.0f, 0.5f, 0.5f },    // the LFO envelope is still at 0 on the first tick
    };

    for (const auto& c : cases)
    {
        auto s = typicalState();
        s.sampleHold = true;        // a held value of (u * 0 + 10) / 10 = 1
        s.shLow = 10.0f;
        s.shSpan = 0.0f;
        s.lfoAmount = 1.0f;
        s.lfoDestination = 6;
        s.lfoRoute = c.route;
        s.modWheel = c.modWheel;
        s.pwmDepth = 0.0f;
        s.pulseWidth = c.pulseWidth;
        EXPECT_FLOAT_EQ (tickedVoice (s).pulseWidth, c.expected) << c.route;
    }
}

TEST (Voice, IdleVoiceAddsOneSampleAndBecomesFree)
{
    const auto s = typicalState();
    auto v = seededVoice();
    v.start (60, 1.0f, s, -100.0f, false);
    v.ampEnv.stage = EnvStage::Idle;
    v.ampEnv.value = 0.0f;

    std::vector<float> buffer (10, 0.25f);
    // Renders 8 samples from index 2; with the amplifier idle the voice ends after the first of
    // them.
    v.render (buffer.data(), 2, 8, s);
    EXPECT_FALSE (v.active);
    // A count of 1, not 8, shows rendering stopped once the voice went free.
    EXPECT_EQ (v.sampleCount, 1u);
    // No element changes, not even index 2, where the one sample was rendered.
    for (float x : buffer)
        EXPECT_EQ (x, 0.25f);

    // An inactive voice returns at once without counting.
    v.render (buffer.data(), 0, 10, s);   // inactive: nothing happens
    EXPECT_EQ (v.sampleCount, 1u);
}

TEST (Voice, ReleasedVoiceFadesAndEnds)
{
    const auto s = typicalState();
    auto v = seededVoice();
    v.start (60, 1.0f, s, -100.0f, false);
    renderVoice (v, s, 5000);
    v.release();
    EXPECT_FALSE (v.gate);

    int rendered = 0;
    // The 200000-sample cap ends the loop if the voice never frees; over 1000 samples shows the
    // release takes time.
    while (v.active && rendered < 200000)
    {
        renderVoice (v, s, 32);
        rendered += 32;
    }
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.ampEnv.value, 0.0f);
    EXPECT_GT (rendered, 1000);
}

TEST (Voice, VelocityZeroPlaysAtFiftyFivePercent)
{
    auto s = typicalState();
    // With filterLevel 0 only the sine sounds, so the outputs differ by velocity gain alone, 0.55
    // + 0.45 * 0 against 0.55 + 0.45 * 1.
    s.filterLevel = 0.0f;     // sine only
    auto soft = seededVoice (7);
    auto loud = seededVoice (7);
    soft.start (60, 0.0f, s, -100.0f, false);
    loud.start (60, 1.0f, s, -100.0f, false);
    const auto a = renderVoice (soft, s, 2000);
    const auto b = renderVoice (loud, s, 2000);

    // Skips the first 100 samples and checks every 50th after.
    for (size_t i = 100; i < a.size(); i += 50)
        EXPECT_NEAR (a[i], 0.55f * b[i], 1.0e-6f);
}

TEST (Voice, PerSamplePathMatchesItsFormula)
{
    for (int waveIndex : { 1, 7 })
    {
        auto s = typicalState();
        s.waveIndex = waveIndex;
        auto v = seededVoice();
        v.start (57, 0.8f, s, -100.0f, false);
        // 1500 * 16 + 1 = 24001 samples leave sampleCount one past a tick, so the next 15 samples
        // end just before the tick at 24016 and need none.
        renderVoice (v, s, 1500 * 16 + 1);   // mid-attack of the amplifier, one sample past a tick

        // The copy taken here gives the reference path the same fields to start from.
        auto reference = v;
        const auto rendered = renderVoice (v, s, 15);
        // 0.55 + 0.45 * 0.8 = 0.91 is the velocity gain for velocity 0.8.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ (rendered[(size_t) i], referenceSample (reference, s, 0.55f + 0.45f * 0.8f)) << i;

        // Equal phase, filter state and envelope afterwards show the fields move alike, not only
        // the outputs.
        EXPECT_EQ (v.wavePhase, reference.wavePhase);
        EXPECT_EQ (v.lpf.ic1eq, reference.lpf.ic1eq);
        EXPECT_EQ (v.hpf.high, reference.hpf.high);
        EXPECT_EQ (v.ampEnv.value, reference.ampEnv.value);
    }
}

TEST (Voice, DecayAtRestShortOfItsSustainLevelRendersAsStepped)
{
    // Long decays towards 0.5 and 0.4 stop moving about 0.0007 and 0.001 short of them at
    // 48 kHz: they stay in their decay stage, and the voice renders what stepping every
    // envelope at every sample gives.
    auto s = typicalState (48000.0);
    s.ampEnv[1] = 6.0f; s.ampEnv[2] = 5.0f;
    s.lpfEnv[1] = 7.0f; s.lpfEnv[2] = 4.0f;
    auto v = seededVoice();
    v.start (57, 0.8f, s, -100.0f, false);
    // Ten seconds at 48 kHz plus one sample, again one past a tick, so the next 15 samples contain
    // no tick.
    renderVoice (v, s, 10 * 48000 + 1);

    ASSERT_EQ (v.ampEnv.stage, EnvStage::Decay);
    ASSERT_EQ (v.lpfEnv.stage, EnvStage::Decay);
    // More than 0.0005 from sustain: the decay has stalled short of it and has not moved on to the
    // sustain stage.
    EXPECT_GT (std::abs (v.ampEnv.value - v.ampEnv.sustain), 0.0005f);

    auto reference = v;
    const auto rendered = renderVoice (v, s, 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (rendered[(size_t) i], referenceSample (reference, s, 0.55f + 0.45f * 0.8f)) << i;

    EXPECT_EQ (v.ampEnv.value, reference.ampEnv.value);
    EXPECT_EQ (v.lpfEnv.value, reference.lpfEnv.value);
    EXPECT_EQ (v.ampEnv.stage, reference.ampEnv.stage);

    // Released, it fades and ends as any voice does.
    v.release();
    renderVoice (v, s, 48000);
    EXPECT_FALSE (v.active);
}

TEST (Voice, NoteMatchesTheLibraryFunctionPath)
{
    // A gliding note with vibrato, pulse-width modulation and the LFO sweeping the low-pass
    // cutoff, rendered by the voice and by the described path with the library's exp2 and tan.
    // Frequencies and filter coefficients differ by about an ulp, and the output by what such a
    // difference makes of it: one ulp more in the wave increment and the low-pass g at every
    // tick of the library path alone moves these notes by up to 1.1e-4 of their peak.
    struct Case { int note; float cutoff; float offset; };
    const Case cases[] = {
        { 45, 6.5f, 0.0f },     // typical
        { 96, 9.0f, 0.0f },     // high note, high cutoff
        { 60, 12.0f, 1.0f },    // cutoff held at 0.45 sr
        { 21, 1.0f, -1.0f },    // low note, cutoff near 10 Hz
    };

    for (const auto& c : cases)
    {
        auto s = typicalState (48000.0);
        s.lfoWave = 0;
        s.lfoRoute = 0;
        s.lfoDestination = 3;
        s.glideTime = 0.05f;
        s.lpfCutoff = c.cutoff;
        s.pitchOffset = c.offset;
        s.lpfKeyTrack = 0.5f;

        auto v = seededVoice();
        // Glides up from 7 semitones below; the copy taken before any rendering is stepped by the
        // reference path.
        v.start (c.note, 0.8f, s, Voice::pitchOfNote (c.note - 7), false);
        auto reference = v;

        const int n = 4096;
        const auto rendered = renderVoice (v, s, n);
        float peak = 0.0f, largest = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            // The voice ticks whenever sampleCount is a multiple of 16, sample 0 included, so the
            // reference ticks then too, before its sample.
            if (reference.sampleCount % 16 == 0)
                referenceTick (reference, s);

            const float expected = referenceSample (reference, s, 0.55f + 0.45f * 0.8f);
            peak = std::max (peak, std::abs (expected));
            largest = std::max (largest, std::abs (rendered[(size_t) i] - expected));
        }

        EXPECT_GT (peak, 0.05f) << c.note;
        // The bound scales with the note's peak, so quiet and loud cases are held to the same
        // share.
        EXPECT_LT (largest, 1.0e-4f * peak) << c.note;
        EXPECT_NEAR (v.pitch, reference.pitch, 1.0e-6f);
        EXPECT_NEAR (v.wavePhase, reference.wavePhase, 1.0e-5f);
        EXPECT_NEAR (v.lpf.g, reference.lpf.g, 4.0e-6f * reference.lpf.g);
    }
}

TEST (Voice, FourAndEightSampleVectorsAgree)
{
    if (! Voice::wideVectors)
        GTEST_SKIP() << "this processor takes four samples at a time only";

    // Oscillators at level 0 are left out of the sound, each kind on its own.
    struct Case { int waveIndex; float pulseLevel, waveLevel, sineLevel; };
    // Level-0 cases leave oscillators out, so the paths that skip silent oscillators are compared
    // too; waveform 0 is white noise.
    for (const Case c : { Case { 0, 0.5f, 0.5f, 0.5f }, Case { 1, 0.5f, 0.5f, 0.5f }, Case { 9, 0.5f, 0.5f, 0.5f },
                          Case { 0, 0.0f, 0.5f, 0.0f }, Case { 9, 0.5f, 0.0f, 0.0f }, Case { 9, 0.0f, 0.0f, 0.5f } })
    {
        auto s = typicalState();
        s.waveIndex = c.waveIndex;
        s.pulseLevel = c.pulseLevel;
        s.waveLevel = c.waveLevel;
        s.sineLevel = c.sineLevel;
        s.pwmRate = 30.0f;                    // width and table level change from run to run
        s.vibratoDepth = 1.0f;
        auto wide = seededVoice (5);
        wide.start (90, 0.7f, s, -100.0f, false);
        // Copying after start gives both voices the same phases, envelopes and random state.
        auto narrow = wide;

        const auto expected = renderVoice (wide, s, 3001);
        // The switch is static and shared by every voice, so it is turned back on before the next
        // case and test.
        Voice::wideVectors = false;
        const auto actual = renderVoice (narrow, s, 3001);
        Voice::wideVectors = true;

        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ (actual[i], expected[i]) << c.waveIndex << " " << c.pulseLevel << " " << c.waveLevel << " at " << i;
        EXPECT_GT (*std::max_element (expected.begin(), expected.end()), 0.01f);
        EXPECT_EQ (narrow.pulsePhase, wide.pulsePhase);
        EXPECT_EQ (narrow.sinePhase, wide.sinePhase);
    }

    // A line runs the oscillators and filters of its voices together, two or up to eight at a
    // time; voices started apart tick at different samples.
    const auto s = typicalState();
    for (int voices : { 2, 3, 4, 5, 8 })
    {
        Orv::Line wide;
        std::vector<float> scratch (64, 0.0f);
        for (int v = 0; v < voices; ++v)
        {
            wide.noteOn (40 + 7 * v, 0.9f, s, false);
            // Five samples between note-ons stagger the starts, so the voices reach their ticks at
            // different samples.
            wide.render (scratch.data(), 0, 5, s);
        }
        // The copy gives the narrow run the same voices, phases and random state.
        auto narrow = wide;

        std::vector<float> expected (1000, 0.0f), actual (1000, 0.0f);
        wide.render (expected.data(), 0, 1000, s);
        Voice::wideVectors = false;
        narrow.render (actual.data(), 0, 1000, s);
        Voice::wideVectors = true;
        EXPECT_EQ (actual, expected) << voices << " voices";
        // The last voice started is also compared field by field.
        EXPECT_EQ (narrow.voices[(size_t) voices - 1].sinePhase, wide.voices[(size_t) voices - 1].sinePhase);
        EXPECT_EQ (narrow.voices[(size_t) voices - 1].hpf.ic2eq, wide.voices[(size_t) voices - 1].hpf.ic2eq);
    }
}

TEST (Voice, OutputDoesNotDependOnHowTheBufferIsCut)
{
    for (int waveIndex : { 0, 3 })
    {
        auto s = typicalState();
        s.waveIndex = waveIndex;
        // A delay of 37, not a multiple of 16, puts the delayed start where cuts can fall near it.
        s.startDelay = 37;
        auto whole = seededVoice (99);
        whole.start (64, 0.9f, s, -100.0f, false);
        auto pieces = whole;

        const auto expected = renderVoice (whole, s, 4000);
        std::vector<float> cut (4000, 0.0f);
        // Piece sizes run 1, 6, 11, ... up to 41, then 9, 14, ..., between 5 and 41 after the
        // first, so cuts fall at many offsets from the 16-sample ticks.
        int pos = 0, size = 1;
        while (pos < 4000)
        {
            const int n = std::min (size, 4000 - pos);
            pieces.render (cut.data(), pos, n, s);
            pos += n;
            size = size % 37 + 5;
        }

        for (size_t i = 0; i < cut.size(); ++i)
            ASSERT_EQ (cut[i], expected[i]) << waveIndex << " at " << i;
    }
}

TEST (Voice, KeptFilterCoefficientsFollowQAndRateWhileTheCutoffsStandStill)
{
    // Cutoffs that stand still from the first tick; the voice whose kept coefficients are
    // cleared before the change shows what the change must give.
    auto s = typicalState();
    s.lpfEnvAmount = 0.0f;
    s.lfoAmount = 0.0f;

    struct Case { const char* name; void (*change) (LineState&); };
    const Case cases[] = {
        { "low-pass Q", [] (LineState& c) { c.lpfQ = 6.0f; } },
        { "high-pass Q", [] (LineState& c) { c.hpfQ = 4.0f; } },
        { "rate", [] (LineState& c) { c.sampleRate = 96000.0; } },
    };

    for (const auto& c : cases)
    {
        auto kept = seededVoice();
        kept.start (57, 0.8f, s, -100.0f, false);
        renderVoice (kept, s, 1000);
        auto cleared = kept;
        // Clearing valid makes the copy compute its filter coefficients afresh; the kept voice
        // must match it once Q or rate change.
        cleared.filterSource.valid = false;
        auto changed = s;
        c.change (changed);

        const auto expected = renderVoice (cleared, changed, 1000);
        const auto out = renderVoice (kept, changed, 1000);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], expected[i]) << c.name << " at " << i;
    }
}

TEST (Voice, WhiteNoiseDrawsOncePerSample)
{
    auto s = typicalState();
    s.waveIndex = 0;
    auto v = seededVoice (5);
    v.start (60, 1.0f, s, -100.0f, false);
    // A copy of the generator taken right after start counts draws on its own.
    auto twin = v.random;

    const auto out = renderVoice (v, s, 1000);
    // After 1000 samples the voice's generator must be exactly 1000 draws past the copy's start,
    // so their next outputs agree.
    for (int i = 0; i < 1000; ++i)
        twin.nextInt();
    EXPECT_EQ (v.random.nextInt(), twin.nextInt());

    float peak = 0.0f;
    for (float x : out)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.0f);
}

TEST (Voice, UniformDrawIsLimitedBelowOne)
{
    // Seeds the generator so that its next 32-bit output is the given value.
    const auto seedFor = [] (std::uint32_t output)
    {
        // Finds the seed whose value after one step of x -> x * a + 11 modulo 2^48 is output *
        // 2^16, so output fills the top 32 of the 48 bits.
        const std::uint64_t a = 0x5deece66dULL, mask = (1ULL << 48) - 1;
        std::uint64_t inverse = a;
        // Newton's iteration for the inverse of odd a: a * a is 1 modulo 8, giving 3 correct bits,
        // and each pass doubles them, so six passes give more than the 48 needed.
        for (int i = 0; i < 6; ++i)
            inverse *= 2 - a * inverse;
        return (juce::int64) ((((std::uint64_t) output << 16) - 11) * inverse & mask);
    };

    // Expected values are output / 2^32 as a float, held below one.
    struct Case { std::uint32_t output; float expected; };
    const Case cases[] = {
        { 0u, 0.0f },
        { 0x80000000u, 0.5f },
        { 0xffffff00u, 1.0f - 0x1p-23f },   // 1 - 2^-24 as a quotient, limited
        { 0xffffffffu, 1.0f - 0x1p-23f },   // rounds to 1, limited
    };

    for (const auto& c : cases)
    {
        auto v = seededVoice (seedFor (c.output));
        EXPECT_EQ (v.nextUniform(), c.expected) << c.output;
    }
}
