/*
 * Drives an OrvProcessor at 48 kHz block by block. Both lines are given a poly sound with an
 * instant attack and full sustain, with the arpeggiator and key split off, so any key is heard at
 * once. Each test sets parameters, queues MIDI in midi, calls block(n), and then inspects the
 * lines' voices, the arpeggiator's held keys, controller state or lineBuffer. processBlock empties
 * midi, so the events a test adds apply to the next block only.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

namespace
{
    constexpr double rate = 48000.0;

    struct BlockProcessing : ::testing::Test
    {
        OrvProcessor processor;
        // Two channels; block() resizes the buffer to each block's length.
        juce::AudioBuffer<float> buffer { 2, 512 };
        juce::MidiBuffer midi;

        BlockProcessing()
        {
            // Both the rate and the block size must be set before prepareToPlay.
            processor.setRateAndBufferSizeDetails (rate, 512);
            processor.prepareToPlay (rate, 512);
            set ("KeySplitOnOff", 0.0f);
            for (const char* line : { "Line A ", "Line B " })
            {
                set (line, "Arp Mode", 0.0f);
                set (line, "Arp Keys Selector", 0.0f);
                set (line, "Mono Mode", 1.0f);     // "Off": poly
                set (line, "Amp Attack", 0.0f);
                set (line, "Amp Sustain", 10.0f);
                set (line, "Amp Level", 10.0f);
                set (line, "PWM Osc Level", 10.0f);
                set (line, "PWM Osc Width", 2.0f);   // a pulse of 40 %: a fresh voice's first sample is not 0
                set (line, "Filter to Amp Level", 10.0f);
                set (line, "LPF Freq", 6.0f);
                set (line, "LPF HPF Mix", 0.0f);
            }
            set ("Line2GateDelay", 0.0f);
            block (0);   // takes the pending program change of construction
        }

        // Sets a parameter by name to its plain value, not its normalised one.
        void set (const char* name, float plain) { OrvTest::setPlain (processor, name, plain); }

        // The line name ends in a space, so "Line A " + "Amp Attack" gives "Line A Amp Attack".
        void set (const char* line, const char* suffix, float plain)
        {
            set ((juce::String (line) + suffix).toRawUTF8(), plain);
        }

        void block (int n)
        {
            // avoidReallocating keeps the memory when a block is shorter than an earlier one; the
            // contents are not kept.
            buffer.setSize (2, n, false, false, true);
            processor.processBlock (buffer, midi);
        }

        void noteOn (int note, int position = 0, int velocity = 100)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), position);
        }

        // Gated voices only, unless gated is false, in which case releasing voices count too;
        // notes are sorted so comparisons ignore voice order.
        std::vector<int> sounding (int line, bool gated = true)
        {
            std::vector<int> notes;
            for (const auto& v : processor.lines[(size_t) line].voices)
                if (v.active && (! gated || v.gate))
                    notes.push_back (v.note);
            std::sort (notes.begin(), notes.end());
            return notes;
        }

        std::vector<int> arpKeys (int line)
        {
            std::vector<int> notes;
            // Keeps the arpeggiator's held order, unsorted.
            for (const auto& key : processor.lines[(size_t) line].arpeggiator.held)
                notes.push_back (key.note);
            return notes;
        }
    };

    using Notes = std::vector<int>;
}

TEST_F (BlockProcessing, KeySplitSendsNotesToOneLine)
{
    set ("KeySplitOnOff", 1.0f);
    set ("KeySplit", 5.0f);                 // 63.5 goes to the even neighbour: 64
    noteOn (64);
    noteOn (63);
    // With the split at 64, 64 goes to line A (index 0) and 63 to line B.
    block (32);
    EXPECT_EQ (sounding (0), Notes ({ 64 }));
    EXPECT_EQ (sounding (1), Notes ({ 63 }));

    // A note-off reaches both lines whatever the split.
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 0), 0);   // velocity 0 is a note-off
    block (32);
    EXPECT_TRUE (sounding (0).empty());
    EXPECT_TRUE (sounding (1).empty());

    struct Case { float split; int note; bool lineA; };
    // At split 0 even note 0 goes to A; at 10 the boundary is 127, so 127 goes to A and 126 to B.
    for (auto c : { Case { 0.0f, 0, true }, Case { 10.0f, 127, true }, Case { 10.0f, 126, false } })
    {
        // CC 123 (all notes off) clears the previous case's note before the split moves.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
        block (32);
        set ("KeySplit", c.split);
        noteOn (c.note);
        block (32);
        EXPECT_EQ (sounding (0).size(), c.lineA ? 1u : 0u) << c.split << " " << c.note;
        EXPECT_EQ (sounding (1).size(), c.lineA ? 0u : 1u) << c.split << " " << c.note;
    }
}

TEST_F (BlockProcessing, KeyRouterTable)
{
    struct Case { float router; float arpMode; bool line; bool arp; };
    const Case cases[] = {
        { 0, 0, true, false }, { 1, 0, true, false }, { 2, 0, true, false }, { 3, 0, true, false },
        { 0, 1, true, false }, { 1, 1, false, true }, { 2, 1, true, true }, { 3, 1, false, false },
    };

    for (const auto& c : cases)
    {
        // CC 120 (all sound off) clears voices and held keys from the previous case.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
        block (1);
        set ("Line A ", "Arp Keys Selector", c.router);
        set ("Line A ", "Arp Mode", c.arpMode);
        set ("Line B ", "Arp Mode", 0.0f);
        noteOn (60);
        // apply the key before the arpeggiator plays anything: it steps from the next chunk
        block (1);
        // 0.78 sits just under 100/127 ≈ 0.787, so only a voice that took the key at its own
        // velocity counts as the line getting the key.
        const bool lineGotKey = ! sounding (0).empty() && sounding (0)[0] == 60 && processor.lines[0].voices[0].velocity > 0.78f;
        SCOPED_TRACE (juce::String (c.router) + " " + juce::String (c.arpMode));
        EXPECT_EQ (arpKeys (0) == Notes ({ 60 }), c.arp);
        // When the arpeggiator holds the key, whether the line sounds depends on its stepping, so
        // that check is skipped.
        if (! c.arp)
        {
            EXPECT_EQ (lineGotKey, c.line);
        }
        EXPECT_EQ (sounding (1), Notes ({ 60 }));   // Line B plays it directly
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        block (1);
        EXPECT_TRUE (arpKeys (0).empty());
    }
}

// Selector 3 with the arpeggiator on gives the key to neither the line nor the arpeggiator, as the
// router table shows, yet the ring modulator's envelope still restarts with the key's velocity.
TEST_F (BlockProcessing, RingEnvelopeRestartsOnEveryKeyEvenUnrouted)
{
    set ("Line A ", "Arp Keys Selector", 3.0f);
    set ("Line A ", "Arp Mode", 1.0f);
    set ("Line B ", "Arp Keys Selector", 3.0f);
    set ("Line B ", "Arp Mode", 1.0f);
    processor.ringModulator.envStage = 0;
    noteOn (60, 0, 64);
    block (1);
    EXPECT_TRUE (sounding (0).empty());
    EXPECT_TRUE (sounding (1).empty());
    EXPECT_EQ (processor.ringModulator.envStage, 1);
    EXPECT_FLOAT_EQ (processor.ringModulator.velocity, 64.0f / 127.0f);
}

TEST_F (BlockProcessing, ControllersReachTheNextBlock)
{
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 64), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
    block (32);
    // CC 1 at 127 reads as 1.0.
    EXPECT_EQ (processor.modWheel, 1.0f);
    EXPECT_FLOAT_EQ (processor.aftertouch, 64.0f / 127.0f);
    // The lowest pitch wheel value, 0, reads as −1.
    EXPECT_EQ (processor.pitchBend, -1.0f);
    EXPECT_EQ (processor.lineStates[0].modWheel, 0.0f);   // snapshots were built before the MIDI
    block (32);
    EXPECT_EQ (processor.lineStates[0].modWheel, 1.0f);

    // Polyphonic aftertouch on channel 3 also sets the single aftertouch value: 127 gives 1.0.
    midi.addEvent (juce::MidiMessage::aftertouchChange (3, 60, 127), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
    block (32);
    EXPECT_EQ (processor.aftertouch, 1.0f);
    EXPECT_EQ (processor.pitchBend, 0.0f);

    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    block (32);
    // (16383 − 8192) / 8192 = 8191/8192, so full bend up falls just short of 1.
    EXPECT_EQ (processor.pitchBend, 8191.0f / 8192.0f);

    // They survive a program change.
    processor.setCurrentProgram (3);
    block (32);
    EXPECT_EQ (processor.modWheel, 1.0f);
}

TEST_F (BlockProcessing, HardSilenceStopsEveryVoiceAtOnce)
{
    // A release of 10 would leave voices sounding long afterwards, so silence in the next block
    // can only come from the hard stop.
    set ("Line A ", "Amp Release", 10.0f);
    for (int note : { 48, 52, 55 })
        noteOn (note);
    block (64);
    ASSERT_EQ (sounding (0).size(), 3u);

    for (int controller : { 123, 120 })
    {
        // A fresh note each round gives the controller something to stop.
        noteOn (60);
        block (32);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 0), 0);
        block (64);
        EXPECT_TRUE (sounding (0, false).empty()) << controller;
        EXPECT_TRUE (sounding (1, false).empty()) << controller;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (processor.lineBuffer.getMagnitude (ch, 0, 64), 0.0f);
    }
}

TEST_F (BlockProcessing, EventsApplyAtTheStartOfTheirChunk)
{
    // A block of 100 samples renders in chunks of 32, 32, 32 and 4.
    for (auto c : { std::pair<int, int> { 31, 0 }, { 32, 32 }, { 95, 64 }, { 96, 96 }, { 99, 96 } })
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
        block (1);
        // Expected first sound: a note at 31 starts at 0, at 32 at 32, at 95 at 64, at 96 at 96,
        // and at 99 at 96, the start of the closing 4-sample chunk.
        noteOn (69, c.first);
        block (100);
        const float* a = processor.lineBuffer.getReadPointer (0);
        int first = -1;
        for (int i = 0; i < 100 && first < 0; ++i)
            if (a[i] != 0.0f)
                first = i;
        EXPECT_EQ (first, c.second) << "event at " << c.first;
    }

    // An event at or after the block's end is dropped with the block.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
    block (1);
    // Position 100 equals the block length, so it lies outside the block.
    noteOn (69, 100);
    block (100);
    EXPECT_TRUE (sounding (0).empty());
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (BlockProcessing, ZeroLengthBlocksStillTakeTheProgramChange)
{
    noteOn (60);
    block (32);
    ASSERT_FALSE (sounding (0).empty());
    // The program change stays pending until the next block; the zero-length block must still
    // apply it and release note 60, and the note-on for 64 queued with it is discarded.
    processor.setCurrentProgram (2);
    noteOn (64);
    block (0);
    EXPECT_FALSE (processor.programChanged.load());
    EXPECT_TRUE (sounding (0).empty());            // released
    EXPECT_TRUE (midi.isEmpty());                 // its events are lost
    const auto all = sounding (0, false);
    EXPECT_EQ (std::count (all.begin(), all.end(), 64), 0);
}

TEST_F (BlockProcessing, ArpeggiatorOffReleasesItsNoteAndPlaysInTime)
{
    set ("Line A ", "Arp Keys Selector", 1.0f);    // "B": keys go to the arpeggiator only
    set ("Line A ", "Arp Mode", 1.0f);
    noteOn (60);
    block (64);
    EXPECT_EQ (sounding (0), Notes ({ 60 }));       // the arpeggiator's first step, at once

    // Turning the arpeggiator off releases its sounding note within the next block but keeps the
    // key held.
    set ("Line A ", "Arp Mode", 0.0f);
    block (32);
    EXPECT_TRUE (sounding (0).empty());
    EXPECT_EQ (arpKeys (0), Notes ({ 60 }));        // the key is still held
}

TEST_F (BlockProcessing, ArpeggiatorStepsAsOftenInLongBlocksAsInShortOnes)
{
    // Chunks with nothing to apply render together; a running arpeggiator's steps still fall
    // in the chunk where they fall, so a second of long blocks plays as many as short ones.
    set ("Line A ", "Arp Keys Selector", 1.0f);    // "B": keys go to the arpeggiator only
    set ("Line A ", "Arp Mode", 1.0f);
    const auto notesPlayedIn = [&] (int blockSize)
    {
        // Re-prepares for each block size; each call then plays one second of audio with two keys
        // held.
        processor.prepareToPlay (rate, blockSize);
        noteOn (60);
        noteOn (64);
        for (int done = 0; done < (int) rate; done += blockSize)
            block (blockSize);
        return processor.lines[0].ageCounter;
    };

    const auto inShortBlocks = notesPlayedIn (32);
    EXPECT_GE (inShortBlocks, 3u);
    // 4800-sample blocks are ten per second, against 1500 blocks of 32.
    EXPECT_EQ (notesPlayedIn (4800), inShortBlocks);
}

TEST_F (BlockProcessing, OutputIsFiniteAndBounded)
{
    // Sixteen notes from 36 to 111 in steps of 5, each at its own sample position from 0 to 15.
    for (int i = 0; i < 16; ++i)
        noteOn (36 + i * 5, i);
    for (int b = 0; b < 50; ++b)
    {
        block (512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float x = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x));
                // No sample, on either channel, may go beyond ±1.
                ASSERT_LE (std::abs (x), 1.0f);
            }
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
}

// A host may hand over any tempo. One that is no finite number counts as no tempo; before,
// it left a host-synced LFO's phase NaN for good.
TEST_F (BlockProcessing, NonFiniteHostTempoLeavesTheSoundIntact)
{
    struct Head : juce::AudioPlayHead
    {
        double bpm = 120.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            return info;
        }
    } head;
    // The play head is a local, so it is detached at the end of the test.
    processor.setPlayHead (&head);

    set ("Line A ", "Host or Manual", 1.0f);            // LFO synced to the host's tempo
    set ("Line A ", "LFO Mod Amount", 5.0f);
    set ("Line A ", "LFO Mod Route", 0.0f);             // "Direct"

    const auto finiteAndSounding = [this]
    {
        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
        return finite && buffer.getMagnitude (0, 0, buffer.getNumSamples()) > 0.0f;
    };

    for (const double bad : { std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() })
    {
        for (const float destination : { 6.0f, 2.0f })   // "Input 1", "All Osc Pitch"
        {
            SCOPED_TRACE (testing::Message() << "tempo " << bad << ", destination " << destination);
            set ("Line A ", "LFO Mod Destination", destination);
            // Each case starts from silence at a valid tempo.
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            head.bpm = 120.0;
            block (512);

            noteOn (60);
            // One block with a note starting under the bad tempo, then four at 120 bpm, which must
            // all sound and stay finite.
            head.bpm = bad;
            block (512);
            head.bpm = 120.0;
            for (int b = 0; b < 4; ++b)
                block (512);
            EXPECT_TRUE (finiteAndSounding());

            // A new note after all-notes-off checks that fresh voices are not left broken either.
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            block (512);
            noteOn (64);
            block (512);
            block (512);
            EXPECT_TRUE (finiteAndSounding());
        }
    }
    processor.setPlayHead (nullptr);
}
