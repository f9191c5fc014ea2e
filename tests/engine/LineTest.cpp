#include <gtest/gtest.h>

#include "engine/Line.h"
#include "EngineTestHelpers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

using Orv::EnvStage;
using Orv::Line;
using Orv::LineState;
using Orv::Voice;

namespace
{
    LineState glideState (float glideTime)
    {
        auto s = OrvTest::typicalState();
        s.glideTime = glideTime;
        return s;
    }

    int voicePlaying (const Line& line, int note)
    {
        for (int i = 0; i < Line::numVoices; ++i)
            if (line.voices[(size_t) i].active && line.voices[(size_t) i].note == note)
                return i;
        return -1;
    }

    void render (Line& line, const LineState& s, int numSamples)
    {
        std::vector<float> buffer ((size_t) numSamples, 0.0f);
        line.render (buffer.data(), 0, numSamples, s);
    }

    /** What the line adds into [start, start + numSamples) of a buffer of length, and what its
        voices (the copies, kept in step) add there one after another, as a pair. */
    std::pair<std::vector<float>, std::vector<float>> renderAlongside (Line& line, std::array<Voice, Line::numVoices>& copies,
                                                                       const LineState& s, size_t length, int start, int numSamples)
    {
        std::vector<float> buffer (length, 0.0f), expected (length, 0.0f);
        line.render (buffer.data(), start, numSamples, s);
        for (auto& v : copies)
            v.render (expected.data(), start, numSamples, s);
        return { buffer, expected };
    }
}

TEST (LinePoly, FreeVoicesFirstThenStealing)
{
    const auto s = OrvTest::typicalState();
    Line line;

    for (int i = 0; i < 8; ++i)
        line.noteOn (60 + i, 1.0f, s, false);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (voicePlaying (line, 60 + i), i);
        EXPECT_EQ (line.voices[(size_t) i].age, (std::uint32_t) i + 1);
    }

    // All held: the oldest, voice 0, goes first.
    line.noteOn (80, 1.0f, s, false);
    EXPECT_EQ (voicePlaying (line, 80), 0);
    EXPECT_EQ (line.ageCounter, 9u);

    // A released voice still sounding goes before any older held voice.
    line.noteOff (65, s);
    ASSERT_TRUE (line.voices[5].active);
    line.noteOn (81, 1.0f, s, false);
    EXPECT_EQ (voicePlaying (line, 81), 5);

    // Two released voices of the same age: the lower number.
    line.voices[3].release();
    line.voices[6].release();
    line.voices[3].age = line.voices[6].age = 2;
    line.noteOn (82, 1.0f, s, false);
    EXPECT_EQ (voicePlaying (line, 82), 3);
}

TEST (LinePoly, StolenVoiceRestartsFromItsEnvelopeAndNoteStruckTwiceEndsBoth)
{
    const auto s = OrvTest::typicalState();
    Line line;
    for (int i = 0; i < 8; ++i)
        line.noteOn (60, 1.0f, s, false);
    render (line, s, 3000);

    const float level = line.voices[0].ampEnv.value;
    ASSERT_GT (level, 0.1f);
    line.noteOn (61, 1.0f, s, false);
    EXPECT_EQ (line.voices[0].ampEnv.value, level);
    EXPECT_EQ (line.voices[0].ampEnv.stage, EnvStage::Attack);

    line.noteOff (60, s);
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE (line.voices[(size_t) i].gate) << i;
    EXPECT_TRUE (line.voices[0].gate);
}

TEST (LinePoly, GlideComesFromThePreviousNoteOnly)
{
    const auto s = glideState (0.2f);
    Line line;
    line.noteOn (60, 1.0f, s, false);
    EXPECT_EQ (line.voices[0].pitch, Voice::pitchOfNote (60));     // nothing to glide from
    line.noteOn (72, 1.0f, s, false);
    EXPECT_EQ (line.voices[1].pitch, Voice::pitchOfNote (60));     // glides, even in poly mode
    EXPECT_EQ (line.lastPitch, Voice::pitchOfNote (72));

    line.reset();
    line.noteOn (64, 1.0f, s, false);
    EXPECT_EQ (line.voices[0].pitch, Voice::pitchOfNote (64));
}

TEST (LineMono, FallBackToTheStackedNoteWithoutANewAttack)
{
    const auto s = glideState (0.1f);
    Line line;
    line.noteOn (60, 0.5f, s, true);
    render (line, s, 2000);
    line.noteOn (64, 0.9f, s, true);
    EXPECT_EQ (line.voices[0].note, 64);
    EXPECT_EQ (line.voices[0].pitch, Voice::pitchOfNote (60));    // legato glide from the sounding pitch
    render (line, s, 500);

    const auto stage = line.voices[0].ampEnv.stage;
    const float detune = line.voices[0].detune;
    const float pitch = line.voices[0].pitch;
    line.noteOff (64, s);

    const auto& v = line.voices[0];
    EXPECT_EQ (v.note, 60);
    EXPECT_EQ (v.velocity, 0.9f);          // the velocity of the latest mono note-on
    EXPECT_EQ (v.targetPitch, Voice::pitchOfNote (60));
    EXPECT_EQ (v.pitch, pitch);            // glides back
    EXPECT_EQ (v.ampEnv.stage, stage);
    EXPECT_EQ (v.detune, detune);
    EXPECT_TRUE (v.gate);
    EXPECT_EQ (v.sampleCount, 0u);
    EXPECT_EQ (line.noteStack, std::vector<int> { 60 });

    // Without glide the pitch jumps.
    line.noteOn (67, 1.0f, glideState (0.0f), true);
    line.noteOff (67, glideState (0.0f));
    EXPECT_EQ (line.voices[0].pitch, Voice::pitchOfNote (60));

    // The last key releases voice 0.
    line.noteOff (60, s);
    EXPECT_FALSE (line.voices[0].gate);
    EXPECT_EQ (line.voices[0].ampEnv.stage, EnvStage::Release);
    EXPECT_TRUE (line.noteStack.empty());
}

TEST (LineMono, StackOrderAndLegato)
{
    const auto s = OrvTest::typicalState();
    Line line;
    line.noteOn (60, 1.0f, s, true);
    EXPECT_EQ (line.voices[0].ampEnv.stage, EnvStage::Attack);
    line.noteOn (64, 1.0f, s, true);
    line.noteOn (67, 1.0f, s, true);
    EXPECT_EQ (line.noteStack, (std::vector<int> { 60, 64, 67 }));

    // Releasing a key that is not sounding only takes it off the stack.
    line.noteOff (60, s);
    EXPECT_EQ (line.voices[0].note, 67);
    EXPECT_TRUE (line.voices[0].gate);
    EXPECT_EQ (line.noteStack, (std::vector<int> { 64, 67 }));

    // A key struck again moves to the end and is legato: the envelopes are not restarted.
    render (line, s, 3000);
    const auto stage = line.voices[0].ampEnv.stage;
    ASSERT_NE (stage, EnvStage::Attack);
    line.noteOn (64, 1.0f, s, true);
    EXPECT_EQ (line.noteStack, (std::vector<int> { 67, 64 }));
    EXPECT_EQ (line.voices[0].ampEnv.stage, stage);
    EXPECT_EQ (line.ageCounter, 4u);
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE (line.voices[(size_t) i].active);
}

TEST (LineMono, NoteWhileVoiceZeroReleasesIsNotLegatoButGlides)
{
    const auto s = glideState (0.3f);
    Line line;
    line.noteOn (60, 1.0f, s, true);
    render (line, s, 3000);
    line.noteOff (60, s);
    render (line, s, 100);
    ASSERT_TRUE (line.voices[0].active);
    const float sounding = line.voices[0].pitch;
    const float level = line.voices[0].ampEnv.value;

    line.noteOn (72, 1.0f, s, true);
    EXPECT_EQ (line.voices[0].ampEnv.stage, EnvStage::Attack);
    EXPECT_EQ (line.voices[0].ampEnv.value, level);
    EXPECT_EQ (line.voices[0].pitch, sounding);
}

TEST (LineMono, KeysHeldFromMonoStillFallBackAfterSwitchingToPoly)
{
    const auto s = OrvTest::typicalState();
    Line line;
    line.noteOn (60, 1.0f, s, true);
    line.noteOn (64, 1.0f, s, true);
    line.noteOn (70, 1.0f, s, false);      // poly now: a free voice
    EXPECT_EQ (voicePlaying (line, 70), 1);
    line.noteOff (64, s);
    EXPECT_EQ (line.voices[0].note, 60);
    EXPECT_TRUE (line.voices[0].gate);
}

TEST (Line, ReleaseAllCancelsStartDelayAndKeepsCounters)
{
    auto s = OrvTest::typicalState();
    s.startDelay = 400;
    Line line;
    line.noteOn (60, 1.0f, s, true);
    line.noteOn (64, 1.0f, s, false);
    line.arpeggiator.noteOn (60, 1.0f);
    render (line, s, 100);
    ASSERT_TRUE (line.voices[0].delayPending);

    line.releaseAll();
    EXPECT_TRUE (line.noteStack.empty());
    EXPECT_TRUE (line.arpeggiator.held.empty());
    EXPECT_EQ (line.arpeggiator.gateCountdown, -1.0);
    EXPECT_FALSE (line.voices[0].delayPending);
    EXPECT_FALSE (line.voices[0].gate);
    EXPECT_EQ (line.lastPitch, Voice::pitchOfNote (64));
    EXPECT_EQ (line.ageCounter, 2u);

    // Envelopes that never started end at the next rendered sample.
    std::vector<float> buffer (8, 0.0f);
    line.render (buffer.data(), 0, 8, s);
    EXPECT_FALSE (line.voices[0].active);
    EXPECT_FALSE (line.voices[1].active);
    EXPECT_EQ (line.voices[0].sampleCount, 101u);
}

TEST (Line, HardSilenceAndPreparation)
{
    const auto s = OrvTest::typicalState();
    Line line;
    line.noteOn (60, 1.0f, s, true);
    line.noteOn (62, 1.0f, s, false);
    line.arpeggiator.noteOn (60, 1.0f);
    line.arpeggiator.currentNote = 72;
    line.arpeggiator.gateCountdown = 100.0;
    render (line, s, 1000);

    line.hardSilence();
    for (const auto& v : line.voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_EQ (v.ampEnv.stage, EnvStage::Idle);
        EXPECT_EQ (v.ampEnv.value, 0.0f);
    }
    EXPECT_TRUE (line.voices[0].gate);                             // left as it was
    EXPECT_EQ (line.voices[0].lpfEnv.stage, EnvStage::Decay);
    EXPECT_TRUE (line.noteStack.empty());
    EXPECT_TRUE (line.arpeggiator.pattern.empty());
    EXPECT_EQ (line.arpeggiator.gateCountdown, -1.0);
    EXPECT_EQ (line.arpeggiator.currentNote, 72);
    EXPECT_EQ (line.lastPitch, Voice::pitchOfNote (62));

    // A reset leaves the line as built: nothing of the notes before survives.
    line.voices[0].lpf.ic1eq = std::numeric_limits<float>::quiet_NaN();
    line.arpeggiator.stepCountdown = std::numeric_limits<double>::quiet_NaN();
    line.reset();
    const Line fresh;
    for (size_t i = 0; i < line.voices.size(); ++i)
    {
        const auto& v = line.voices[i];
        const auto& f = fresh.voices[i];
        EXPECT_FALSE (v.gate);
        EXPECT_EQ (v.note, f.note);
        EXPECT_EQ (v.pitch, f.pitch);
        EXPECT_EQ (v.lpf.ic1eq, 0.0f);
        EXPECT_EQ (v.wavePhase, 0.0f);
        EXPECT_EQ (v.lfoPhase, 0.0f);
        EXPECT_EQ (v.lpfEnv.stage, EnvStage::Idle);
        EXPECT_EQ (v.lpfEnv.value, 0.0f);
        EXPECT_EQ (v.delayPending, false);
    }
    EXPECT_EQ (line.lastPitch, -100.0f);
    EXPECT_EQ (line.lastVelocity, 1.0f);
    EXPECT_EQ (line.ageCounter, 0u);
    EXPECT_EQ (line.arpeggiator.currentNote, -1);
    EXPECT_EQ (line.arpeggiator.stepCountdown, 0.0);
    EXPECT_TRUE (line.arpeggiator.allReleased);
}

TEST (Line, RendersLikeItsVoicesOneAfterAnother)
{
    // Voices started at different samples (so their ticks fall at different places), some
    // ending part-way through a render call, over calls longer and shorter than a chunk. Last,
    // decays that end inside the calls, and voices that end while the other voices' low-pass
    // envelopes still decay.
    struct Case { int waveIndex; bool decaysEnd; };
    for (const Case c : { Case { 1, false }, Case { 0, false }, Case { 1, true } })
    {
        const int waveIndex = c.waveIndex;
        auto s = OrvTest::typicalState();
        s.waveIndex = waveIndex;
        s.ampEnv[3] = 0.0f;        // quick release: voices end inside the calls below
        if (c.decaysEnd)
        {
            s.ampEnv[0] = 0.0f; s.ampEnv[1] = 0.0f; s.ampEnv[2] = 2.0f;
            s.lpfEnv[1] = 9.0f;
        }
        Line line;
        std::vector<float> scratch (64, 0.0f);

        for (int i = 0; i < 8; ++i)
        {
            line.voices[(size_t) i].random.setSeed (i + 11);
            line.noteOn (48 + 5 * i, 0.3f + 0.1f * (float) i, s, false);
            line.render (scratch.data(), 0, 3 + 5 * i, s);
        }
        for (int i : { 1, 4, 6 })
            line.voices[(size_t) i].release();

        auto copies = line.voices;
        for (int call : { 300, 7, 64, 65, 5000, 8000 })
        {
            const auto [buffer, expected] = renderAlongside (line, copies, s, (size_t) call + 10, 10, call);
            ASSERT_EQ (buffer, expected) << waveIndex << " call " << call;
        }

        EXPECT_FALSE (line.voices[1].active);
        EXPECT_TRUE (line.voices[2].active);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ (line.voices[i].active, copies[i].active);
            EXPECT_EQ (line.voices[i].lpf.ic1eq, copies[i].lpf.ic1eq);
            EXPECT_EQ (line.voices[i].hpf.high, copies[i].hpf.high);
            EXPECT_EQ (line.voices[i].sampleCount, copies[i].sampleCount);

            const auto& v = line.voices[i];
            const auto& alone = copies[i];
            for (auto [a, b] : { std::pair { &v.ampEnv, &alone.ampEnv }, std::pair { &v.lpfEnv, &alone.lpfEnv },
                                 std::pair { &v.hpfEnv, &alone.hpfEnv }, std::pair { &v.lfoEnv, &alone.lfoEnv } })
            {
                EXPECT_EQ (a->stage, b->stage) << "voice " << i;
                EXPECT_EQ (a->value, b->value) << "voice " << i;
            }
        }
    }
}

TEST (Line, RendersEveryVoiceIntoOneBuffer)
{
    const auto s = OrvTest::typicalState();
    Line line;
    for (int i = 0; i < 3; ++i)
    {
        line.voices[(size_t) i].random.setSeed (i + 1);
        line.noteOn (60 + 4 * i, 1.0f, s, false);
    }
    auto copies = line.voices;
    const auto [buffer, expected] = renderAlongside (line, copies, s, 300, 100, 200);

    EXPECT_EQ (buffer, expected);
    EXPECT_EQ (buffer[99], 0.0f);
}

TEST (Line, LinesRenderedTogetherSoundAsEachAlone)
{
    // Two lines with their own settings; voices started apart, so their ticks fall at different
    // samples; the filters of 5, 11 and 15 voices run side by side, and a line without voices.
    auto a = OrvTest::typicalState();
    auto b = OrvTest::typicalState();
    b.waveIndex = 4;
    b.lpfCutoff = 3.0f;
    b.hpfQ = 2.0f;
    b.pulseLevel = 0.0f;

    for (const auto& voices : { std::pair { 3, 2 }, std::pair { 6, 5 }, std::pair { 8, 7 }, std::pair { 4, 0 } })
    {
        for (bool wide : { true, false })
        {
            if (wide && ! Voice::wideVectors)
                continue;

            const bool wideBefore = Voice::wideVectors;
            Voice::wideVectors = wide;
            Line lines[2];
            std::vector<float> scratch (64, 0.0f);

            for (int i = 0; i < 8; ++i)
            {
                if (i < voices.first)
                    lines[0].noteOn (45 + 4 * i, 0.8f, a, false);
                if (i < voices.second)
                    lines[1].noteOn (50 + 3 * i, 0.6f, b, false);
                lines[0].render (scratch.data(), 0, 3 + 2 * i, a);
                lines[1].render (scratch.data(), 0, 3 + 2 * i, b);
            }

            Line alone[2] = { lines[0], lines[1] };
            std::vector<float> together[2] = { std::vector<float> (2000, 0.0f), std::vector<float> (2000, 0.0f) };
            std::vector<float> expected[2] = { std::vector<float> (2000, 0.0f), std::vector<float> (2000, 0.0f) };
            Line* const both[2] = { &lines[0], &lines[1] };
            float* const buffers[2] = { together[0].data(), together[1].data() };
            const LineState* const states[2] = { &a, &b };

            for (int start = 0; start < 2000; start += 250)
                Line::renderTogether (both, buffers, states, 2, start, 250);
            alone[0].render (expected[0].data(), 0, 2000, a);
            alone[1].render (expected[1].data(), 0, 2000, b);
            Voice::wideVectors = wideBefore;

            for (int l = 0; l < 2; ++l)
            {
                EXPECT_EQ (together[l], expected[l]) << voices.first << " + " << voices.second << " line " << l << " wide " << wide;
                EXPECT_EQ (lines[l].voices[0].lpf.ic2eq, alone[l].voices[0].lpf.ic2eq);
            }
            EXPECT_GT (*std::max_element (together[0].begin(), together[0].end()), 0.01f);
        }
    }
}

TEST (Line, RestartWithAStartDelayKeepsTheEnvelopesDecayingUntilItsTick)
{
    // A sounding voice struck again with a start delay keeps its envelopes (here decaying, as
    // its neighbour's do) until the tick that ends the delay, in the middle of a chunk, starts
    // their attacks.
    auto s = OrvTest::typicalState();
    s.ampEnv[1] = 9.0f; s.ampEnv[2] = 0.0f;
    s.lpfEnv[1] = 9.0f;
    Line line;
    for (int note : { 60, 64, 67 })
        line.noteOn (note, 0.8f, s, false);
    render (line, s, 3000);
    ASSERT_EQ (line.voices[0].ampEnv.stage, EnvStage::Decay);

    auto delayed = s;
    delayed.startDelay = 100;
    line.voices[0].start (62, 0.8f, delayed, -100.0f, false);
    auto copies = line.voices;
    const auto [buffer, expected] = renderAlongside (line, copies, s, 300, 0, 300);

    EXPECT_EQ (buffer, expected);
    EXPECT_FALSE (line.voices[0].delayPending);
    EXPECT_EQ (line.voices[0].ampEnv.value, copies[0].ampEnv.value);
    EXPECT_EQ (line.voices[0].lpfEnv.value, copies[0].lpfEnv.value);
}

TEST (Line, TicksSideBySideGiveEachVoiceItsOwn)
{
    // Eight voices gliding from the note before, started at different samples (so their ticks
    // fall at different places in the chunks), three released, under every LFO wave that draws no
    // random numbers and the destinations, routes and rates that take the tick's other branches:
    // a negative rate, and one that steps the LFO phase past 2 at a tick.
    struct Case { int wave, destination, route; bool glissando; float lfoRate, vibratoRate; };
    const Case cases[] = { { 0, 0, 0, false, 4.0f, 5.5f },
                           { 1, 2, 1, true, 4.0f, 5.5f },
                           { 2, 6, 2, false, -3.0f, -6.0f },
                           { 3, 5, 0, false, 7000.0f, 5.5f },
                           { 4, 4, 1, false, 4.0f, 5.5f },
                           { 4, 1, 0, false, 4.0f, 5.5f } };

    for (const auto& c : cases)
    {
        auto s = glideState (0.3f);
        s.lfoWave = c.wave;
        s.lfoDestination = c.destination;
        s.lfoRoute = c.route;
        s.glissando = c.glissando;
        s.lfoRate = c.lfoRate;
        s.vibratoRate = c.vibratoRate;
        s.lfoAttack = 3.0f;
        s.modWheel = 0.7f;
        s.aftertouch = 0.4f;
        s.lpfAftertouch = 1.5f;
        s.lpfKeyTrack = 0.5f;
        s.lpfVelocity = 2.0f;
        s.hpfVelocity = 1.0f;
        s.hpfEnvAmount = 1.0f;
        Line line;
        std::vector<float> scratch (64, 0.0f);

        // Each voice started alone, so that every tick the line runs is compared.
        for (int i = 0; i < 8; ++i)
        {
            line.noteOn (40 + 7 * i % 30, 0.3f + 0.09f * (float) i, s, false);
            line.voices[(size_t) i].render (scratch.data(), 0, 9 + 6 * i, s);
        }
        for (int i : { 0, 3, 6 })
            line.voices[(size_t) i].release();

        auto copies = line.voices;
        for (int call : { 300, 7, 64, 65, 3000 })
        {
            const auto [buffer, expected] = renderAlongside (line, copies, s, (size_t) call, 0, call);
            ASSERT_EQ (buffer, expected) << "wave " << c.wave << " destination " << c.destination << " call " << call;
        }

        for (size_t i = 0; i < 8; ++i)
        {
            const auto& v = line.voices[i];
            const auto& alone = copies[i];
            ASSERT_TRUE (v.active);
            EXPECT_EQ (v.pitch, alone.pitch) << i;
            EXPECT_EQ (v.lfoPhase, alone.lfoPhase) << i;
            EXPECT_EQ (v.vibratoPhase, alone.vibratoPhase) << i;
            EXPECT_EQ (v.pwmPhase, alone.pwmPhase) << i;
            EXPECT_EQ (v.lfoValue, alone.lfoValue) << i;
            EXPECT_EQ (v.pulseWidth, alone.pulseWidth) << i;
        }
    }
}

TEST (Line, KeepingTimeUnheardThenHeardTakesTheLastTickFiltersFromRest)
{
    // A line that kept time with no buffer and one that sounded all along: the same voice
    // state, and heard again between two ticks the first runs read what the last tick worked
    // out (pitch and filter), with the filters starting from rest.
    auto s = OrvTest::typicalState();
    s.vibratoDepth = 0.05f;
    s.lfoAmount = 0.5f;
    Line heard, unheard;
    for (auto* line : { &heard, &unheard })
    {
        for (size_t v = 0; v < Line::numVoices; ++v)
            line->voices[v].random.setSeed ((juce::int64) v + 1);
        for (int note : { 48, 55, 64 })
            line->noteOn (note, 0.9f, s, false);
    }

    render (heard, s, 1000);
    unheard.render (nullptr, 0, 1000, s);

    for (size_t v = 0; v < 3; ++v)
    {
        const auto& a = heard.voices[v];
        const auto& b = unheard.voices[v];
        EXPECT_EQ (a.sampleCount, b.sampleCount);
        EXPECT_EQ (a.ampEnv.value, b.ampEnv.value);
        EXPECT_EQ (a.pitch, b.pitch);
    }

    // 1000 is 8 past a tick: five samples heard run on from it.
    std::vector<float> out (5, 0.0f);
    render (heard, s, 5);
    unheard.render (out.data(), 0, 5, s);

    for (size_t v = 0; v < 3; ++v)
    {
        const auto& a = heard.voices[v];
        const auto& b = unheard.voices[v];
        EXPECT_EQ (a.pulseIncrement, b.pulseIncrement);
        EXPECT_EQ (a.waveIncrement, b.waveIncrement);
        EXPECT_EQ (a.mipTable, b.mipTable);
        EXPECT_EQ (a.lpf.a1, b.lpf.a1);
        EXPECT_EQ (a.hpf.a2, b.hpf.a2);
    }
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x) && std::abs (x) < 4.0f; }));
    EXPECT_TRUE (std::any_of (out.begin(), out.end(), [] (float x) { return x != 0.0f; }));
}
