#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

namespace
{
    constexpr double rate = 48000.0;
    constexpr int capacity = 131072;

    // Drives the output stage with hand-made line signals. The defaults make it a clean
    // path: only Line A's mixer channel open (hard left, gain 1), every effect off or dry,
    // and an overall gain of 1 before the clipper.
    struct OutputStage : ::testing::Test
    {
        OrvProcessor processor;
        juce::AudioBuffer<float> out { 2, capacity };

        OutputStage()
        {
            processor.setRateAndBufferSizeDetails (rate, capacity);
            processor.prepareToPlay (rate, capacity);
            set ("Line A Mixer Volume", 10.0f);
            set ("Line A Mixer Pan", -5.0f);
            set ("Line B Mxer Volume", 0.0f);
            set ("Ring Mod Mixer Volume", 0.0f);
            set ("Bit Crush Mixer Volume", 0.0f);
            set ("ChorusOnOff", 0.0f);
            set ("Reverb Mix", -5.0f);
            set ("Line A Echo Mix", 0.0f);
            set ("Line A Echo Repeat", 0.0f);
            set ("Line B Echo Mix", 0.0f);
            set ("Line B Echo Repeat", 0.0f);
            set ("Volume", 10.0f);
            unityGain();
            processor.lineBuffer.clear();
            run (4800);   // lets the reverb's parameter smoothing settle
        }

        void set (const char* name, float plain) { OrvTest::setPlain (processor, name, plain); }

        // The reverb's dry path doubles the signal; a trim of 1 / (1.4 * 2) makes the chain unity.
        void unityGain() { processor.patchTrim = 1.0f / (0.14f * 10.0f * 2.0f); }

        void run (int n, float beatLength = 0.5f)
        {
            processor.renderOutputStage (out, n, beatLength, processor.readRouting());
        }

        float* lineA() { return processor.lineBuffer.getWritePointer (0); }
        float* lineB() { return processor.lineBuffer.getWritePointer (1); }

        void silence (int n)
        {
            processor.lineBuffer.clear (0, n);
        }

        int peakIndexAfter (int channel, int from, int n)
        {
            int best = from;
            for (int i = from; i < n; ++i)
                if (std::abs (out.getSample (channel, i)) > std::abs (out.getSample (channel, best)))
                    best = i;
            return best;
        }
    };
}

TEST_F (OutputStage, VolumeTenGivesGainOnePointFourBeforeTheClipper)
{
    processor.patchTrim = 1.0f;
    silence (64);
    lineA()[0] = 0.1f;
    run (64);
    // dry path of the reverb: x 2, then volume 10: x 1.4
    EXPECT_NEAR (out.getSample (0, 0), std::tanh (0.1f * 2.0f * 1.4f), 1.0e-6f);
    EXPECT_EQ (out.getSample (1, 0), 0.0f);

    set ("Volume", 0.0f);
    silence (64);
    lineA()[0] = 0.5f;
    run (64);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);

    set ("Volume", 10.0f);
    silence (64);
    lineA()[0] = 100.0f;
    run (64);
    EXPECT_LE (std::abs (out.getSample (0, 0)), 1.0f);
}

TEST_F (OutputStage, ConstantPowerPan)
{
    struct Case { float pan; float left; float right; };
    for (auto c : { Case { -5.0f, 1.0f, 0.0f }, Case { 0.0f, 0.70710677f, 0.70710677f }, Case { 5.0f, 0.0f, 1.0f } })
    {
        set ("Line A Mixer Pan", c.pan);
        silence (48000);            // lets the DC blockers forget the last impulse
        run (48000);
        lineA()[0] = 1.0e-3f;
        run (16);
        EXPECT_NEAR (out.getSample (0, 0) / 1.0e-3f, c.left, 1.0e-4f) << c.pan;
        EXPECT_NEAR (out.getSample (1, 0) / 1.0e-3f, c.right, 1.0e-4f) << c.pan;
    }
}

TEST_F (OutputStage, EchoDelayFollowsTheClockLabelAndItsLimits)
{
    set ("Line A Echo Mix", 10.0f);
    struct Case { float clock; float beatLength; int delaySamples; };
    const Case cases[] = {
        { 5.0f, 0.5f, 24000 },     // "1" at 120 bpm: 0.5 s
        { 9.0f, 0.5f, 120000 },    // ".125" at 120 bpm: 4 s, limited to 2.5 s
        { 0.0f, 0.25f, 960 },      // "16" at 240 bpm: 0.015625 s, raised to 0.02 s
    };

    for (const auto& c : cases)
    {
        processor.prepareToPlay (rate, capacity);   // fresh echo: the first block starts at its target
        set ("Line A Echo Clock Mode", c.clock);
        const int n = c.delaySamples + 200;
        silence (n);
        lineA()[0] = 1.0e-3f;
        run (n, c.beatLength);
        EXPECT_EQ (peakIndexAfter (0, 10, n), c.delaySamples) << c.clock;
        EXPECT_NEAR (out.getSample (0, c.delaySamples) / 1.0e-3f, 1.0f, 2.0e-3f) << c.clock;
    }
}

TEST_F (OutputStage, EchoFeedbackAndMix)
{
    set ("Line A Echo Mix", 5.0f);        // mix 0.5
    set ("Line A Echo Repeat", 7.0f);     // feedback 0.85
    set ("Line A Echo Clock Mode", 9.0f); // ".125": with a tiny beat the delay meets its lower limit
    const int delay = 960;                // 0.02 s
    const int n = 3 * delay + 10;
    silence (n);
    lineA()[0] = 1.0e-3f;
    run (n, 0.0001f);
    EXPECT_NEAR (out.getSample (0, delay) / 1.0e-3f, 0.5f, 2.0e-3f);
    EXPECT_NEAR (out.getSample (0, 2 * delay) / 1.0e-3f, 0.5f * 0.85f, 2.0e-3f);
    EXPECT_NEAR (out.getSample (0, 3 * delay) / 1.0e-3f, 0.5f * 0.85f * 0.85f, 2.0e-3f);
}

TEST_F (OutputStage, BitCrusherLevelsAndHoldPeriod)
{
    set ("Bit Crush Input", 0.0f);        // "Line A": 2 x A
    set ("Bit Crush Tone", 4.0f);         // every sample, 16384 levels
    const int n = 64;
    for (int i = 0; i < n; ++i)
        lineA()[i] = 0.1234567f * (float) i / (float) n;
    run (n);
    const float* crushed = processor.fxBuffer.getReadPointer (2);
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ (crushed[i], std::round (2.0f * lineA()[i] * 16384.0f) / 16384.0f) << i;

    // Tone 0.1: about 4.9 levels, held for 12 or 13 samples in turn (period 12.7).
    set ("Bit Crush Tone", 0.1f);
    const int m = 2000;
    for (int i = 0; i < m; ++i)
        lineA()[i] = 0.45f * std::sin ((float) i * 0.05f);
    run (m);
    std::vector<int> holds;
    int length = 1;
    for (int i = 1; i < m; ++i)
    {
        if (crushed[i] != crushed[i - 1]) { holds.push_back (length); length = 1; }
        else ++length;
    }
    ASSERT_GT (holds.size(), 10u);
    for (size_t h = 1; h + 1 < holds.size(); ++h)
        EXPECT_TRUE (holds[h] % 12 == 0 || holds[h] % 13 == 0 || holds[h] % 25 == 0 || holds[h] > 25) << holds[h];

    const float levels = std::exp2 (3.0f * 0.1f + 2.0f);
    for (int i = 13; i < m; ++i)    // the first hold still carries the last block's value
    {
        const float steps = crushed[i] * levels;
        EXPECT_NEAR (steps, std::round (steps), 1.0e-4f);
    }
}

TEST_F (OutputStage, BothInputsEqualTwiceLineA)
{
    set ("Bit Crush Tone", 4.0f);
    const int n = 32;
    for (int i = 0; i < n; ++i)
        lineA()[i] = lineB()[i] = 0.01f * (float) i;

    set ("Bit Crush Input", 2.0f);
    run (n);
    std::vector<float> both (processor.fxBuffer.getReadPointer (2), processor.fxBuffer.getReadPointer (2) + n);
    set ("Bit Crush Input", 0.0f);
    run (n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (both[(size_t) i], processor.fxBuffer.getReadPointer (2)[i]);
}

TEST_F (OutputStage, ChorusOffPassesAndDepthZeroIsAFixedEightMilliseconds)
{
    silence (1000);
    lineA()[0] = 1.0e-3f;
    run (1000);
    EXPECT_NEAR (out.getSample (0, 0) / 1.0e-3f, 1.0f, 1.0e-3f);
    EXPECT_NEAR (out.getSample (0, 384) / 1.0e-3f, 0.0f, 1.0e-3f);

    set ("ChorusOnOff", 1.0f);
    set ("ChorusDepth", 0.0f);
    silence (1000);
    lineA()[0] = 1.0e-3f;
    run (1000);
    EXPECT_NEAR (out.getSample (0, 0) / 1.0e-3f, 0.7f, 1.0e-3f);
    // 8 ms at 48 kHz; the read position of that delay rounds to the end of the delay line,
    // which must wrap to its start rather than read past it.
    EXPECT_NEAR (out.getSample (0, 384) / 1.0e-3f, 0.6f, 1.0e-3f);

}

TEST_F (OutputStage, ReverbLevelsFollowTheMix)
{
    struct Case { float mix; float wet; float dry; };
    for (auto c : { Case { -5.0f, 0.0f, 1.0f }, Case { 1.0f, 0.45f, 0.5f }, Case { -2.0f, 0.225f, 0.75f } })
    {
        set ("Reverb Mix", c.mix);
        run (32);
        EXPECT_FLOAT_EQ (processor.reverb.getParameters().wetLevel, c.wet);
        EXPECT_FLOAT_EQ (processor.reverb.getParameters().dryLevel, c.dry);
    }
}

TEST_F (OutputStage, DcBlockerRemovesAnOffset)
{
    const int n = 48000;
    for (int i = 0; i < n; ++i)
        lineA()[i] = 0.01f;
    run (n);
    const float start = out.getSample (0, 0);
    const int tau = (int) std::lround (rate / (10.0 * juce::MathConstants<double>::pi));   // 1/(10 pi) s
    EXPECT_NEAR (out.getSample (0, tau) / start, std::exp (-1.0f), 0.01f);
    EXPECT_LT (std::abs (out.getSample (0, n - 1)), 1.0e-6f);
}

TEST_F (OutputStage, RingModulatorEnvelopeShapesItsLevel)
{
    set ("Line A Mixer Volume", 0.0f);
    set ("Ring Mod Mixer Volume", 10.0f);
    set ("Ring Mod Mixer Pan", -5.0f);
    set ("Ring Mod Input Line A B Mix", 0.0f);
    set ("Ring Mod Volume Envelope Mod", 10.0f);   // level follows the envelope fully

    const int n = 4800;
    for (int i = 0; i < n; ++i)
        lineA()[i] = 0.5f;
    run (n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (processor.fxBuffer.getReadPointer (0)[i], 0.0f);   // idle envelope: silent

    set ("Ring Mod Volume Envelope Mod", 0.0f);
    for (int i = 0; i < n; ++i)
        lineA()[i] = 0.5f;
    run (n);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (processor.fxBuffer.getReadPointer (0)[i]));
    EXPECT_NEAR (peak, 0.5f, 0.01f);   // unshaped: the carrier at full level
}
