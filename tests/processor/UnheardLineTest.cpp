#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    /** A processor with both lines polyphonic and sustaining, nothing routed but the two
        mixer channels, and its voices seeded so that two of them play alike. */
    struct Rig
    {
        OrvProcessor processor;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;

        Rig()
        {
            std::int64_t n = 0;
            for (auto& line : processor.lines)
                for (auto& voice : line.voices)
                    voice.random.setSeed (0x5eed + 7919 * ++n);

            processor.setRateAndBufferSizeDetails (rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
            set ("KeySplitOnOff", 0.0f);
            for (const char* line : { "Line A ", "Line B " })
            {
                set (line, "Arp Mode", 0.0f);
                set (line, "Mono Mode", 1.0f);          // "Off": poly
                set (line, "Amp Attack", 1.0f);
                set (line, "Amp Sustain", 8.0f);
                set (line, "Amp Release", 2.0f);
                set (line, "Amp Level", 10.0f);
                set (line, "PWM Osc Level", 8.0f);
                set (line, "Filter to Amp Level", 10.0f);
                set (line, "LPF Freq", 6.0f);
                set (line, "LPF HPF Mix", 0.0f);
                set (line, "Echo Mix", 0.0f);
                set (line, "Echo Repeat", 0.0f);
            }
            set ("Line2GateDelay", 0.0f);
            set ("Ring Mod Mixer Volume", 0.0f);
            set ("Bit Crush Mixer Volume", 0.0f);
            set ("Line A Mixer Volume", 6.0f);
            set ("Line B Mxer Volume", 6.0f);
            run (1);   // takes the pending program change of construction
        }

        void set (const char* name, float plain) { OrvTest::setPlain (processor, name, plain); }
        void set (const char* line, const char* suffix, float plain) { set ((juce::String (line) + suffix).toRawUTF8(), plain); }

        void chord (bool on)
        {
            for (int note : { 48, 52, 55, 59, 62 })
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                  : juce::MidiMessage::noteOff (1, note), 0);
        }

        /** Renders blocks, appending the left channel to out when given. */
        void run (int blocks, std::vector<float>* out = nullptr)
        {
            for (int b = 0; b < blocks; ++b)
            {
                processor.processBlock (buffer, midi);
                midi.clear();
                if (out != nullptr)
                    out->insert (out->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            }
        }

        int active (int line, bool gatedOnly = false) const
        {
            int count = 0;
            for (const auto& v : processor.lines[(size_t) line].voices)
                count += v.active && (v.gate || ! gatedOnly) ? 1 : 0;
            return count;
        }
    };

    float largestStep (const std::vector<float>& x)
    {
        float step = 0.0f;
        for (size_t i = 1; i < x.size(); ++i)
            step = std::max (step, std::abs (x[i] - x[i - 1]));
        return step;
    }

    bool allFinite (const std::vector<float>& x)
    {
        return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
    }
}

TEST (UnheardLine, RoutingTellsWhichLinesReachTheOutput)
{
    struct Case { float volumeA, volumeB, ringVolume, ringMix, crushVolume, crushInput; bool a, b; };
    const Case cases[] = {
        { 5, 0, 0, 5, 0, 2, true, false },      // the mixer alone
        { 0, 0, 0, 5, 0, 2, false, false },
        { 0, 0, 3, 0, 0, 2, true, false },      // the ring modulator takes Line A only
        { 0, 0, 3, 10, 0, 2, false, true },     // ... Line B only
        { 0, 0, 3, 5, 0, 2, true, true },
        { 0, 0, 0, 0, 3, 0, true, false },      // the crusher takes Line A
        { 0, 0, 0, 0, 3, 1, false, true },      // ... Line B
        { 0, 0, 0, 0, 3, 2, true, true },       // ... both
        { 0, 0, 0, 10, 0, 0, false, false },    // feeds a ring modulator or crusher nobody hears
    };

    Rig rig;
    for (const auto& c : cases)
    {
        rig.set ("Line A Mixer Volume", c.volumeA);
        rig.set ("Line B Mxer Volume", c.volumeB);
        rig.set ("Ring Mod Mixer Volume", c.ringVolume);
        rig.set ("Ring Mod Input Line A B Mix", c.ringMix);
        rig.set ("Bit Crush Mixer Volume", c.crushVolume);
        rig.set ("Bit Crush Input", c.crushInput);
        const auto routing = rig.processor.readRouting();
        EXPECT_EQ (routing.hears (0), c.a) << c.volumeA << " " << c.ringVolume << " " << c.ringMix << " " << c.crushVolume << " " << c.crushInput;
        EXPECT_EQ (routing.hears (1), c.b) << c.volumeB << " " << c.ringVolume << " " << c.ringMix << " " << c.crushVolume << " " << c.crushInput;
    }

    // Panned hard to one side, a line is still heard on that side.
    for (float pan : { -5.0f, 5.0f })
    {
        rig.set ("Line B Mxer Volume", 4.0f);
        rig.set ("Line B Mixer Pan", pan);
        EXPECT_TRUE (rig.processor.readRouting().hears (1)) << pan;
    }
}

TEST (UnheardLine, TakesItsNotesAndKeepsTime)
{
    // Unheard, a line's voices move on exactly as heard ones do: envelopes, glide, LFO and
    // vibrato; released voices end on the same sample; only their oscillators stand still.
    Rig heard, unheard;
    unheard.set ("Line B Mxer Volume", 0.0f);

    for (auto* rig : { &heard, &unheard })
    {
        rig->set ("Line B Glide Amount", 4.0f);
        rig->set ("Line B Vibrato Amount", 3.0f);
        rig->set ("Line B LFO Mod Amount", 5.0f);
        rig->set ("Line B LPF Env Mod", 6.0f);
        rig->chord (true);
    }

    const auto expectSameVoices = [&] (int block)
    {
        for (size_t v = 0; v < Orv::Line::numVoices; ++v)
        {
            const auto& a = heard.processor.lines[1].voices[v];
            const auto& b = unheard.processor.lines[1].voices[v];
            ASSERT_EQ (a.active, b.active) << block << " " << v;
            EXPECT_EQ (a.ampEnv.stage, b.ampEnv.stage) << block << " " << v;
            EXPECT_EQ (a.ampEnv.value, b.ampEnv.value) << block << " " << v;
            EXPECT_EQ (a.lpfEnv.value, b.lpfEnv.value) << block << " " << v;
            EXPECT_EQ (a.pitch, b.pitch) << block << " " << v;
            EXPECT_EQ (a.lfoPhase, b.lfoPhase) << block << " " << v;
            EXPECT_EQ (a.sampleCount, b.sampleCount) << block << " " << v;
        }
    };

    for (int block = 0; block < 40; ++block)
    {
        heard.run (1);
        unheard.run (1);
        expectSameVoices (block);
    }

    EXPECT_EQ (unheard.active (1, true), 5);
    EXPECT_GT (unheard.processor.lines[1].voices[0].ampEnv.value, 0.0f);

    // Released, they end where their envelopes end, not before.
    heard.chord (false);
    unheard.chord (false);
    for (int block = 0; block < 200 && heard.active (1) > 0; ++block)
    {
        heard.run (1);
        unheard.run (1);
        expectSameVoices (100 + block);
    }
    EXPECT_EQ (unheard.active (1), 0);

    // An all-notes-off silences it too.
    unheard.chord (true);
    unheard.run (1);
    unheard.midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    unheard.run (1);
    EXPECT_EQ (unheard.active (1), 0);
}

TEST (UnheardLine, BroughtInSoundsAtTheLevelItsNotesReached)
{
    // A line raised 300 ms into a chord sounds as loud over the next half second as one heard
    // all along: a percussive sound has decayed by then, a slow pad has come part way up.
    struct Case { const char* name; float attack, decay, sustain; };
    const Case cases[] = {
        { "percussive", 0.0f, 5.0f, 0.0f },
        { "pad", 6.0f, 5.0f, 8.0f },
    };

    for (const auto& c : cases)
    {
        Rig reference, lifted;
        for (auto* rig : { &reference, &lifted })
        {
            rig->set ("Line A Mixer Volume", 0.0f);
            rig->set ("Reverb Mix", 0.0f);
            rig->set ("ChorusOnOff", 0.0f);
            rig->set ("Line B Amp Attack", c.attack);
            rig->set ("Line B Amp Decay", c.decay);
            rig->set ("Line B Amp Sustain", c.sustain);
            rig->chord (true);
        }
        lifted.set ("Line B Mxer Volume", 0.0f);

        const int before = (int) (0.3 * rate) / blockSize;
        const int after = (int) (0.5 * rate) / blockSize;
        reference.run (before);
        lifted.run (before);
        lifted.set ("Line B Mxer Volume", 6.0f);

        std::vector<float> expected, got;
        reference.run (after, &expected);
        lifted.run (after, &got);

        const auto rmsDb = [] (const std::vector<float>& x)
        {
            double sum = 0.0;
            for (float v : x)
                sum += (double) v * v;
            return 10.0 * std::log10 (sum / (double) x.size() + 1e-30);
        };

        ASSERT_GT (rmsDb (expected), -80.0) << c.name;
        EXPECT_NEAR (rmsDb (got), rmsDb (expected), 1.0) << c.name;
    }
}

TEST (UnheardLine, HeardAgainSoundsOnWithoutAClickAndEndsOnRelease)
{
    // The reference hears Line B all along; the other lifts its level from 0 while the chord is
    // held, and in the second round drops it to 0 and lifts it again mid-note: the voices come
    // in where their envelopes stand, their filters from rest.
    for (bool midNote : { false, true })
    {
        Rig reference, lifted;
        std::vector<float> expected, got;

        if (! midNote)
            lifted.set ("Line B Mxer Volume", 0.0f);

        for (auto* rig : { &reference, &lifted })
            rig->chord (true);
        reference.run (20, &expected);
        lifted.run (20);

        if (midNote)
        {
            lifted.set ("Line B Mxer Volume", 0.0f);
            lifted.run (10);
            reference.run (10, &expected);
        }

        lifted.set ("Line B Mxer Volume", 6.0f);
        lifted.run (40, &got);
        reference.run (40, &expected);

        ASSERT_TRUE (allFinite (got));
        EXPECT_GT (*std::max_element (got.begin(), got.end()), 0.01f);
        // The level itself steps at the block where it changes, as it does whenever a host
        // moves it; the voices add no step of their own larger than the reference shows.
        const float reach = *std::max_element (expected.begin(), expected.end());
        EXPECT_LE (largestStep (got), std::max (largestStep (expected) * 1.5f, midNote ? reach : 0.0f)) << midNote;

        lifted.chord (false);
        lifted.run ((int) (6.0 * rate) / blockSize, &got);
        EXPECT_TRUE (allFinite (got));
        EXPECT_EQ (lifted.active (0), 0);
        EXPECT_EQ (lifted.active (1), 0);
    }
}

TEST (UnheardLine, ArpeggiatorKeepsTime)
{
    Rig heard, unheard;
    unheard.set ("Line B Mxer Volume", 0.0f);

    for (auto* rig : { &heard, &unheard })
    {
        rig->set ("Line B Arp Mode", 1.0f);             // "Up"
        rig->set ("Line B Arp Keys Selector", 1.0f);    // "B": the keys go to the arpeggiator
        rig->chord (true);
    }

    for (int round = 0; round < 30; ++round)
    {
        heard.run (7);
        unheard.run (7);
        const auto& a = heard.processor.lines[1].arpeggiator;
        const auto& b = unheard.processor.lines[1].arpeggiator;
        ASSERT_EQ (a.currentNote, b.currentNote) << round;
        ASSERT_EQ (a.stepIndex, b.stepIndex) << round;
        ASSERT_EQ (a.stepCountdown, b.stepCountdown) << round;
        ASSERT_EQ (heard.active (1, true), unheard.active (1, true)) << round;
    }
}

TEST (Preparation, LeavesNothingOfItsWarmUpBehind)
{
    // Preparing twice must sound as preparing once: the block that preparation renders to
    // warm up is undone, down to the voices' random draws.
    auto once = std::make_unique<Rig>();
    auto twice = std::make_unique<Rig>();
    for (auto* rig : { once.get(), twice.get() })
    {
        rig->set ("Bit Crush Mixer Volume", 3.0f);
        rig->set ("Ring Mod Mixer Volume", 3.0f);
        rig->set ("ChorusOnOff", 1.0f);
        rig->set ("Line A Echo Mix", 4.0f);
        rig->set ("Line A Echo Repeat", 4.0f);
        rig->chord (true);
        rig->run (3);
        rig->processor.prepareToPlay (rate, blockSize);
    }
    twice->processor.prepareToPlay (rate, blockSize);

    std::vector<float> a, b;
    for (auto* rig : { once.get(), twice.get() })
        rig->chord (true);
    once->run (60, &a);
    twice->run (60, &b);
    EXPECT_GT (*std::max_element (a.begin(), a.end()), 0.01f);
    EXPECT_TRUE (a == b);
}
