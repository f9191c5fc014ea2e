#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using Orv::EnvStage;

TEST (Preparation, SizesDelayLinesAndSetsCoefficientsForTheRate)
{
    struct Case { double rate; size_t echo; size_t chorus; };
    OrvProcessor p;

    EXPECT_EQ (p.dcBlockers[0].coefficient, 0.999f);
    EXPECT_TRUE (p.chorus.left.empty());
    EXPECT_TRUE (p.echoes[0].buffer.empty());

    for (const auto c : { Case { 48000.0, 124804, 2884 }, Case { 44100.0, 114664, 2650 } })
    {
        p.prepareToPlay (c.rate, 512);
        for (const auto& echo : p.echoes)
        {
            EXPECT_EQ (echo.buffer.size(), c.echo);
            EXPECT_EQ (echo.sampleRate, c.rate);
            EXPECT_EQ (echo.writeIndex, 0);
            EXPECT_EQ (echo.currentDelay, -1.0f);
        }
        EXPECT_EQ (p.chorus.left.size(), c.chorus);
        EXPECT_EQ (p.chorus.right.size(), c.chorus);
        EXPECT_EQ (p.chorus.sampleRate, c.rate);
        EXPECT_EQ (p.ringModulator.sampleRate, c.rate);
        EXPECT_GE (p.arpEvents.capacity(), 64u);
    }

    p.prepareToPlay (48000.0, 512);
    for (const auto& blocker : p.dcBlockers)
        EXPECT_NEAR (blocker.coefficient, 0.99934548, 5.0e-9);
}

TEST (Preparation, SilencesVoicesAndReturnsEveryRecordToItsStateAsBuilt)
{
    OrvProcessor p;
    p.prepareToPlay (44100.0, 256);

    Orv::LineState s;
    s.ampEnv[2] = 10.0f;
    for (auto& line : p.lines)
    {
        line.noteOn (60, 1.0f, s, true);
        line.noteOn (64, 1.0f, s, false);
        line.arpeggiator.noteOn (67, 1.0f);
        line.arpeggiator.stepIndex = 5;
        line.arpeggiator.gateIndex = 6;
        line.arpeggiator.currentNote = 67;
        line.arpeggiator.gateCountdown = 10.0;
    }
    p.echoes[0].buffer[10] = 0.5f;
    p.echoes[1].writeIndex = 77;
    p.chorus.left[3] = 0.25f;
    p.chorus.writeIndex = 9;
    p.chorus.phase = 0.3f;
    p.ringModulator.phase = 0.4f;
    p.ringModulator.envValue = 0.6f;
    p.ringModulator.envStage = 2;
    p.ringModulator.velocity = 0.7f;
    p.bitCrusher.held = 0.125f;
    p.bitCrusher.counter = 3.0f;
    p.dcBlockers[1].x1 = 0.2f;
    p.dcBlockers[1].y1 = 0.3f;
    p.arpEvents.reserve (200);

    p.prepareToPlay (44100.0, 256);

    for (const auto& line : p.lines)
    {
        for (const auto& voice : line.voices)
        {
            EXPECT_FALSE (voice.active);
            EXPECT_FALSE (voice.gate);
            EXPECT_EQ (voice.ampEnv.stage, EnvStage::Idle);
            EXPECT_EQ (voice.ampEnv.value, 0.0f);
        }
        EXPECT_TRUE (line.noteStack.empty());
        EXPECT_EQ (line.lastPitch, -100.0f);
        EXPECT_EQ (line.ageCounter, 0u);
        EXPECT_TRUE (line.arpeggiator.held.empty());
        EXPECT_TRUE (line.arpeggiator.pattern.empty());
        EXPECT_EQ (line.arpeggiator.gateCountdown, -1.0);
        EXPECT_EQ (line.arpeggiator.stepIndex, 0);
        EXPECT_EQ (line.arpeggiator.gateIndex, 0);
        EXPECT_EQ (line.arpeggiator.currentNote, -1);
        EXPECT_TRUE (line.arpeggiator.allReleased);
    }

    EXPECT_EQ (p.echoes[0].buffer[10], 0.0f);
    EXPECT_EQ (p.echoes[1].writeIndex, 0);
    EXPECT_EQ (p.chorus.left[3], 0.0f);
    EXPECT_EQ (p.chorus.writeIndex, 0);
    EXPECT_EQ (p.chorus.phase, 0.0f);
    EXPECT_EQ (p.ringModulator.phase, 0.0f);
    EXPECT_EQ (p.ringModulator.envValue, 0.0f);
    EXPECT_EQ (p.ringModulator.envStage, 0);
    EXPECT_EQ (p.ringModulator.velocity, 0.0f);
    EXPECT_EQ (p.bitCrusher.held, 0.0f);
    EXPECT_EQ (p.bitCrusher.counter, 0.0f);
    EXPECT_EQ (p.dcBlockers[1].x1, 0.0f);
    EXPECT_EQ (p.dcBlockers[1].y1, 0.0f);
    EXPECT_GE (p.arpEvents.capacity(), 200u);
}

// A host's sample rate is taken as given, but no value of it may crash the processor or put
// anything but finite samples at the output.
TEST (Preparation, AnySampleRateGivesFiniteOutput)
{
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1.0, 150.0, 999.0, 1000.0, 8000.0, 768000.0, 1.0e7, 1.0e12 })
    {
        SCOPED_TRACE (rate);
        OrvProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, 256);
        processor.prepareToPlay (rate, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 3);
        bool finite = true;
        for (int b = 0; b < 20; ++b)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
        }
        EXPECT_TRUE (finite);
    }
}

namespace
{
    constexpr int blockSize = 256;

    /** A program with every effect of the output stage carrying sound, and line A's
        arpeggiator playing the keys besides the line. */
    void choose (OrvProcessor& p, int program)
    {
        p.setCurrentProgram (program);
        const std::pair<const char*, float> settings[] = {
            { "ChorusOnOff", 1.0f }, { "Reverb Mix", 0.5f }, { "Line A Echo Mix", 4.0f }, { "Line B Echo Mix", 4.0f },
            { "Line A Echo Repeat", 5.0f }, { "Line B Echo Repeat", 3.0f }, { "Ring Mod Mixer Volume", 3.0f },
            { "Ring Mod Pitch Envelope Mod", 1.5f }, { "Bit Crush Mixer Volume", 2.5f }, { "Bit Crush Input", 2.0f },
            { "Line A Arp Mode", 3.0f }, { "Line A Arp Keys Selector", 2.0f },
        };
        for (const auto& [name, value] : settings)
            OrvTest::setPlain (p, name, value);
    }

    void prepare (OrvProcessor& p, double rate)
    {
        p.setRateAndBufferSizeDetails (rate, blockSize);
        p.prepareToPlay (rate, blockSize);
    }

    /** Noise that repeats: the same seeds in every instance a test compares. */
    void seedVoices (OrvProcessor& p)
    {
        int seed = 1;
        for (auto& line : p.lines)
            for (auto& voice : line.voices)
                voice.random.setSeed (seed++);
    }

    /** Ten keys, more than a line's voices, held for half the blocks and released; both
        output channels of every block, one after the other. */
    std::vector<float> play (OrvProcessor& p, int blocks)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            for (int k = 0; k < 10; ++k)
            {
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 45 + 4 * k, (juce::uint8) (60 + 6 * k)), 9 * k);
                else if (b == blocks / 2)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 45 + 4 * k), 5 * k);
            }

            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        return out;
    }

    bool allFinite (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); });
    }

    bool sameSamples (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }
}

// A host can set a new rate without preparing again (JUCE's VST3 client does, when processing
// is set up while the plug-in is active). A rate outside the audio rates plays as the default
// rate does, sample for sample, and the rates within them stay finite.
TEST (Preparation, RateSetWithoutPreparationPassesTheSameGuard)
{
    OrvProcessor reference;
    prepare (reference, 44100.0);
    choose (reference, 2);
    seedVoices (reference);
    const auto expected = play (reference, 40);
    ASSERT_TRUE (allFinite (expected));

    for (const double rate : { -1.0, 0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 999.0, 768001.0, 1.0e12 })
    {
        SCOPED_TRACE (rate);
        OrvProcessor p;
        prepare (p, 44100.0);
        choose (p, 2);
        seedVoices (p);
        p.setRateAndBufferSizeDetails (rate, blockSize);
        EXPECT_TRUE (sameSamples (play (p, 40), expected));
    }

    for (const double rate : { 1000.0, 96000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        OrvProcessor p;
        prepare (p, 44100.0);
        choose (p, 2);
        p.setRateAndBufferSizeDetails (rate, blockSize);
        const auto samples = play (p, 40);
        EXPECT_TRUE (allFinite (samples));
    }
}

// Whatever an earlier rate or block left in the voices and effects (NaN here, in filters,
// phases, delay lines and counters), a preparation returns the processor to the sound of a
// new instance: the same samples, bit for bit.
TEST (Preparation, PreparingAfterNaNSoundsLikeANewInstance)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    for (const int program : { 0, 2, 5, 77, 100 })
    {
        SCOPED_TRACE (program);
        OrvProcessor fresh;
        prepare (fresh, 48000.0);
        choose (fresh, program);
        seedVoices (fresh);
        const auto expected = play (fresh, 60);
        ASSERT_TRUE (allFinite (expected));

        OrvProcessor p;
        prepare (p, 48000.0);
        choose (p, program);
        p.setRateAndBufferSizeDetails (std::numeric_limits<double>::quiet_NaN(), blockSize);
        p.pitchBend = nan;
        p.modWheel = nan;
        p.aftertouch = nan;
        p.ringModulator.phase = nan;
        for (auto& line : p.lines)
            line.arpeggiator.stepCountdown = nan;
        play (p, 8);

        p.pitchBend = p.modWheel = p.aftertouch = 0.0f;
        prepare (p, 48000.0);
        seedVoices (p);
        EXPECT_TRUE (sameSamples (play (p, 60), expected));
    }
}

// A host should prepare before it renders, but one that does not gets silence, whatever the
// program (echo, chorus, reverb, arpeggiator and mono programs among the built-in banks),
// and such blocks leave no trace: their notes and controllers are dropped, and once prepared
// the instance plays as one that never rendered.
TEST (Preparation, BlocksBeforeThePreparationAreSilentAndLeaveNoTrace)
{
    const auto chordWithControllers = []
    {
        juce::MidiBuffer midi;
        for (int k = 0; k < 6; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 5 * k, (juce::uint8) 100), 3 * k);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 20);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 21);
        return midi;
    };

    const auto renderUnprepared = [&] (OrvProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, blockSize);
        auto midi = chordWithControllers();
        p.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        return buffer.getMagnitude (0, blockSize) == 0.0f;
    };

    const auto& banks = Orv::factoryBanks();
    for (int b = 0; b < (int) banks.size(); ++b)
    {
        OrvProcessor p;
        p.installBank (banks[(size_t) b], b);
        for (int program = 0; program < p.getNumPrograms(); ++program)
        {
            p.setCurrentProgram (program);
            ASSERT_TRUE (renderUnprepared (p)) << "bank " << b << ", program " << program;
            ASSERT_TRUE (p.programChanged.load());   // still waiting for the first rendered block
        }
    }

    // Every effect and the arpeggiator carrying sound, then mono lines.
    const int monoA = Orv::findParam ("Line A Mono Mode"), monoB = Orv::findParam ("Line B Mono Mode");
    const float monoOn = (float) Orv::choices()[(size_t) monoA].labels.indexOf ("On");
    const std::function<void (OrvProcessor&)> programs[] = {
        [] (OrvProcessor& p) { choose (p, 2); },
        [&] (OrvProcessor& p) { choose (p, 40); OrvTest::setPlain (p, monoA, monoOn); OrvTest::setPlain (p, monoB, monoOn); },
    };

    for (const auto& select : programs)
    {
        OrvProcessor fresh;
        select (fresh);
        prepare (fresh, 48000.0);
        seedVoices (fresh);
        const auto expected = play (fresh, 40);
        ASSERT_GT (*std::max_element (expected.begin(), expected.end()), 0.01f);

        OrvProcessor p;
        select (p);
        EXPECT_TRUE (renderUnprepared (p));
        EXPECT_TRUE (renderUnprepared (p));
        prepare (p, 48000.0);
        seedVoices (p);
        EXPECT_TRUE (sameSamples (play (p, 40), expected));
    }
}
