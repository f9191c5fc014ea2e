#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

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

TEST (Preparation, SilencesVoicesAndClearsTailsButKeepsCounters)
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
            EXPECT_EQ (voice.ampEnv.stage, EnvStage::Idle);
            EXPECT_EQ (voice.ampEnv.value, 0.0f);
        }
        EXPECT_TRUE (line.voices[0].gate);      // other voice fields keep their values
        EXPECT_TRUE (line.noteStack.empty());
        EXPECT_EQ (line.lastPitch, -100.0f);
        EXPECT_EQ (line.ageCounter, 2u);
        EXPECT_TRUE (line.arpeggiator.held.empty());
        EXPECT_TRUE (line.arpeggiator.pattern.empty());
        EXPECT_EQ (line.arpeggiator.gateCountdown, -1.0);
        EXPECT_EQ (line.arpeggiator.stepIndex, 5);
        EXPECT_EQ (line.arpeggiator.gateIndex, 6);
        EXPECT_EQ (line.arpeggiator.currentNote, 67);
        EXPECT_FALSE (line.arpeggiator.allReleased);
    }

    EXPECT_EQ (p.echoes[0].buffer[10], 0.0f);
    EXPECT_EQ (p.echoes[1].writeIndex, 0);
    EXPECT_EQ (p.chorus.left[3], 0.0f);
    EXPECT_EQ (p.chorus.writeIndex, 0);
    EXPECT_EQ (p.chorus.phase, 0.0f);
    EXPECT_EQ (p.ringModulator.phase, 0.0f);
    EXPECT_EQ (p.ringModulator.envValue, 0.0f);
    EXPECT_EQ (p.ringModulator.envStage, 0);
    EXPECT_EQ (p.ringModulator.velocity, 0.7f);
    EXPECT_EQ (p.bitCrusher.held, 0.125f);
    EXPECT_EQ (p.bitCrusher.counter, 3.0f);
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
