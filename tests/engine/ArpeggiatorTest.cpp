#include <gtest/gtest.h>

#include "engine/Arpeggiator.h"

#include <cmath>
#include <set>

using Orv::Arpeggiator;
using Event = Orv::Arpeggiator::Event;

namespace
{
    Arpeggiator::Settings settingsFor (int mode, int octaves = 1)
    {
        Arpeggiator::Settings s;
        s.mode = mode;
        s.octaves = octaves;
        s.stepBeats = 0.25;
        s.steps.fill (true);
        return s;
    }

    // Events with absolute sample times, gathered over chunks of 32 samples as block processing runs.
    struct Timed
    {
        long time;
        Event event;
    };

    std::vector<Timed> run (Arpeggiator& arp, const Arpeggiator::Settings& s, long numSamples,
                            double sampleRate = 44100.0, double bpm = 120.0, long startTime = 0)
    {
        std::vector<Timed> timed;
        std::vector<Event> out;
        out.reserve (64);

        for (long pos = 0; pos < numSamples; pos += 32)
        {
            out.clear();
            const int n = (int) std::min<long> (32, numSamples - pos);
            arp.advance (n, sampleRate, bpm, s, out);
            for (const auto& e : out)
                timed.push_back ({ startTime + pos + e.offset, e });
        }

        return timed;
    }

    std::vector<int> notesOn (const std::vector<Timed>& events)
    {
        std::vector<int> notes;
        for (const auto& t : events)
            if (t.event.on)
                notes.push_back (t.event.note);
        return notes;
    }

    std::vector<long> onTimes (const std::vector<Timed>& events)
    {
        std::vector<long> times;
        for (const auto& t : events)
            if (t.event.on)
                times.push_back (t.time);
        return times;
    }

    // A fast clock: 8-sample steps (the shortest), so many steps fit in a short run.
    Arpeggiator::Settings fast (Arpeggiator::Settings s)
    {
        s.stepBeats = 0.0;
        return s;
    }
}

TEST (Arpeggiator, OrdersOfAllModes)
{
    struct Case { int mode; std::vector<int> cycle; };
    const Case cases[] = {
        { 1, { 60, 64, 67, 72, 76, 79 } },
        { 2, { 79, 76, 72, 67, 64, 60 } },
        { 3, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
        { 4, { 79, 76, 72, 67, 64, 60, 64, 67, 72, 76 } },
        { 5, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60 } },
        { 6, { 79, 76, 72, 67, 64, 60, 60, 64, 67, 72, 76, 79 } },
    };

    for (const auto& c : cases)
    {
        Arpeggiator arp;
        for (int note : { 67, 60, 64 })
            arp.noteOn (note, 0.5f);

        const auto notes = notesOn (run (arp, fast (settingsFor (c.mode, 2)), 9 * 2 * (long) c.cycle.size()));
        ASSERT_GE (notes.size(), 2 * c.cycle.size()) << c.mode;
        for (size_t i = 0; i < 2 * c.cycle.size(); ++i)
            EXPECT_EQ (notes[i], c.cycle[i % c.cycle.size()]) << "mode " << c.mode << " step " << i;
    }
}

TEST (Arpeggiator, SmallPatterns)
{
    struct Case { std::vector<int> keys; int mode; std::vector<int> expected; };
    const Case cases[] = {
        { { 67, 60, 64 }, 1, { 60, 64, 67, 60 } },
        { { 62 }, 3, { 62, 62, 62 } },
        { { 60, 64 }, 3, { 60, 64, 60, 64 } },
        { { 60, 64 }, 5, { 60, 64, 64, 60 } },
        { { 60, 60, 64 }, 1, { 60, 60, 64, 60, 60, 64 } },   // a key pressed twice is in the list twice
    };

    for (const auto& c : cases)
    {
        Arpeggiator arp;
        for (int note : c.keys)
            arp.noteOn (note, 1.0f);
        auto notes = notesOn (run (arp, fast (settingsFor (c.mode)), 9 * (long) c.expected.size() - 8));
        EXPECT_EQ (notes, c.expected) << c.mode;
    }

    // One note-off removes both entries of a doubled key.
    Arpeggiator arp;
    for (int note : { 60, 60, 64 })
        arp.noteOn (note, 1.0f);
    arp.noteOff (60);
    ASSERT_EQ (arp.held.size(), 1u);
    EXPECT_EQ (arp.held[0].note, 64);
    EXPECT_FALSE (arp.allReleased);
}

TEST (Arpeggiator, EqualNotesSortByVelocityAndVelocityModes)
{
    Arpeggiator arp;
    arp.noteOn (60, 0.9f);
    arp.noteOn (60, 0.3f);          // held twice: both entries play, the softer first
    auto s = fast (settingsFor (1));
    auto events = run (arp, s, 10);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].event.velocity, 0.3f);
    EXPECT_EQ (events[1].time, 4);  // gate 0.5 * 8
    EXPECT_EQ (events[1].event.velocity, 0.0f);
    EXPECT_EQ (events[2].event.velocity, 0.9f);

    s.constantVelocity = true;
    for (const auto& t : run (arp, s, 100))
        EXPECT_EQ (t.event.velocity, t.event.on ? 0.8f : 0.0f);
}

TEST (Arpeggiator, StepTimingAtAQuarterBeat)
{
    Arpeggiator arp;
    arp.noteOn (60, 1.0f);
    arp.noteOn (64, 1.0f);
    const auto events = run (arp, settingsFor (1), 44100);

    // L = 5512.5: steps come 5514 and 5513 samples apart in turn, the first at sample 0.
    const auto times = onTimes (events);
    ASSERT_GE (times.size(), 7u);
    EXPECT_EQ (times[0], 0);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ (times[i] - times[i - 1], i % 2 == 1 ? 5514 : 5513) << i;

    // Each note lasts ceil(0.5 L) = 2757 samples; notes alternate.
    ASSERT_FALSE (events[1].event.on);
    EXPECT_EQ (events[1].time, 2757);
    EXPECT_EQ (events[1].event.note, 60);
    EXPECT_EQ (events[2].event.note, 64);
}

TEST (Arpeggiator, TempoAndStepLengthLimits)
{
    struct Case { double bpm; double stepBeats; double sampleRate; long spacing; };
    const Case cases[] = {
        { 0.0, 0.25, 1000.0, 751 },     // bpm below 20 counts as 20: L = 750
        { 10.0, 0.25, 1000.0, 751 },
        { 120.0, 0.0001, 44100.0, 9 },  // L below 8 counts as 8
        { 240.0, 1.0, 1000.0, 251 },
    };

    for (const auto& c : cases)
    {
        Arpeggiator arp;
        arp.noteOn (60, 1.0f);
        auto s = settingsFor (1);
        s.stepBeats = c.stepBeats;
        const auto times = onTimes (run (arp, s, 4 * c.spacing, c.sampleRate, c.bpm));
        ASSERT_GE (times.size(), 3u) << c.bpm;
        EXPECT_EQ (times[1] - times[0], c.spacing) << c.bpm;
        EXPECT_EQ (times[2] - times[1], c.spacing) << c.bpm;
    }
}

TEST (Arpeggiator, GateStepsSkipStepsAndLengthenNotes)
{
    Arpeggiator arp;
    arp.noteOn (60, 1.0f);
    arp.noteOn (64, 1.0f);
    auto s = settingsFor (1);
    s.stepGate = true;
    for (int i = 0; i < 8; ++i)
        s.steps[(size_t) i] = i % 2 == 0;

    const auto events = run (arp, s, 5514 + 5513 + 1);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_TRUE (events[0].event.on);
    EXPECT_EQ (events[0].event.note, 60);
    EXPECT_FALSE (events[1].event.on);
    EXPECT_EQ (events[1].time, (long) std::ceil (0.9 * 5512.5));
    // The second step plays nothing; the third plays the third entry of the list (index 2 mod 2).
    EXPECT_TRUE (events[2].event.on);
    EXPECT_EQ (events[2].time, 5514 + 5513);
    EXPECT_EQ (events[2].event.note, 60);
    EXPECT_EQ (arp.gateIndex, 3);
}

TEST (Arpeggiator, GateTimerExpiringOnAStepGivesOffThenOn)
{
    // The note of 60 ends at sample 2757; its key goes up early and a new key comes exactly then.
    Arpeggiator arp;
    arp.noteOn (60, 1.0f);
    const auto s = settingsFor (1);
    run (arp, s, 100);
    arp.noteOff (60);
    EXPECT_TRUE (run (arp, s, 2657).empty());
    arp.noteOn (64, 1.0f);

    std::vector<Event> out;
    arp.advance (1, 44100.0, 120.0, s, out);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_FALSE (out[0].on);
    EXPECT_EQ (out[0].note, 60);
    EXPECT_TRUE (out[1].on);
    EXPECT_EQ (out[1].note, 64);
    EXPECT_EQ (out[0].offset, 0);
    EXPECT_EQ (out[1].offset, 0);
}

TEST (Arpeggiator, ReleasingTheKeysEndsThePatternButNotTheSoundingNote)
{
    Arpeggiator arp;
    arp.noteOn (60, 1.0f);
    auto s = settingsFor (1);
    s.hold = true;          // latch asked for, but the transport is stopped
    auto events = run (arp, s, 100);
    ASSERT_EQ (events.size(), 1u);

    arp.noteOff (60);
    EXPECT_TRUE (arp.allReleased);
    events = run (arp, s, 6000, 44100.0, 120.0, 100);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_FALSE (events[0].event.on);
    EXPECT_EQ (events[0].time, 2757);
    EXPECT_EQ (arp.stepIndex, 0);
    EXPECT_EQ (arp.stepCountdown, 0.0);

    // A note-off for a key that is not held changes nothing.
    arp.noteOff (61);
    EXPECT_TRUE (arp.held.empty());
}

TEST (Arpeggiator, LatchKeepsThePatternWhileTheHostPlays)
{
    auto s = fast (settingsFor (1));
    s.hold = true;
    s.hostPlaying = true;

    Arpeggiator arp;
    arp.noteOn (60, 1.0f);
    arp.noteOn (64, 1.0f);
    arp.noteOff (60);
    arp.noteOff (64);
    EXPECT_EQ (notesOn (run (arp, s, 9 * 3 - 8)), (std::vector<int> { 60, 64, 60 }));

    // The first key after a full release starts a new pattern.
    arp.noteOn (67, 1.0f);
    ASSERT_EQ (arp.pattern.size(), 1u);
    EXPECT_EQ (arp.pattern[0].note, 67);

    // A key released while others are down stays in the latched pattern.
    Arpeggiator partial;
    partial.noteOn (60, 1.0f);
    partial.noteOn (64, 1.0f);
    partial.noteOff (64);
    partial.noteOn (67, 1.0f);
    run (partial, s, 1);
    ASSERT_EQ (partial.pattern.size(), 3u);
    EXPECT_EQ (partial.pattern[1].note, 64);

    // Stopping the transport copies the held keys again.
    s.hostPlaying = false;
    run (partial, s, 1);
    EXPECT_EQ (partial.pattern.size(), 2u);
}

TEST (Arpeggiator, StepIndexRunsOnWhileTheListChanges)
{
    Arpeggiator arp;
    arp.noteOn (60, 1.0f);
    arp.noteOn (64, 1.0f);
    const auto s = fast (settingsFor (1));
    auto notes = notesOn (run (arp, s, 9 * 3 - 8));     // steps 0, 1, 2
    EXPECT_EQ (notes, (std::vector<int> { 60, 64, 60 }));

    arp.noteOn (67, 1.0f);                              // step 3 of the list 60 64 67
    notes = notesOn (run (arp, s, 9));
    EXPECT_EQ (notes, (std::vector<int> { 60 }));
    EXPECT_EQ (arp.stepIndex, 4);
}

TEST (Arpeggiator, ZeroLengthAdvanceStillCopiesTheKeys)
{
    Arpeggiator arp;
    arp.noteOn (60, 1.0f);
    arp.noteOff (60);
    std::vector<Event> out;
    arp.advance (0, 44100.0, 120.0, settingsFor (1), out);
    EXPECT_TRUE (arp.pattern.empty());
    EXPECT_TRUE (out.empty());
}

TEST (Arpeggiator, NoteOnsThatNeverEndKeepTheListsBoundedAndPlayTheLatestKeys)
{
    // A stuck controller: keys struck again and again, repeats and distinct notes, no note-off.
    const auto stray = [] (int i) { return 20 + (i * 7) % 90; };
    constexpr int strikes = 100000;
    constexpr auto bound = Arpeggiator::maxKeys;
    const auto s = fast (settingsFor (3, 4));

    Arpeggiator arp;
    for (int i = 0; i < strikes; ++i)
    {
        arp.noteOn (stray (i), 0.5f);
        if (i % 1000 == 999)
            run (arp, s, 32);
    }

    // The oldest strikes made room: the latest ones are held, in the order they came.
    ASSERT_EQ (arp.held.size(), bound);
    for (size_t k = 0; k < bound; ++k)
        ASSERT_EQ (arp.held[k].note, stray (strikes - (int) bound + (int) k)) << k;
    EXPECT_LE (arp.pattern.size(), bound);

    // Strikes of three keys that fill the list leave only those keys in the arpeggio.
    const int keys[] = { 60, 64, 67 };
    for (size_t i = 0; i < bound; ++i)
        arp.noteOn (keys[i % 3], 1.0f);
    const auto notes = notesOn (run (arp, fast (settingsFor (1)), 9 * 2 * (long) bound));
    ASSERT_GE (notes.size(), bound);
    EXPECT_EQ (std::set<int> (notes.begin(), notes.end()), (std::set<int> { 60, 64, 67 }));

    // Releasing them empties the held keys.
    for (int note : keys)
        arp.noteOff (note);
    EXPECT_TRUE (arp.held.empty());
    EXPECT_TRUE (arp.allReleased);

    // The latched pattern holds each note once; more distinct notes than the bound keep the latest.
    auto latched = fast (settingsFor (1));
    latched.hold = true;
    latched.hostPlaying = true;
    Arpeggiator latch;
    for (int note = 0; note < 300; ++note)
        latch.noteOn (note, 1.0f);
    run (latch, latched, 32);
    ASSERT_EQ (latch.pattern.size(), bound);
    EXPECT_EQ (latch.pattern.front().note, 300 - (int) bound);
    EXPECT_EQ (latch.pattern.back().note, 299);
}
