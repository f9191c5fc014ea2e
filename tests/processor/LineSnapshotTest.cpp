#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

using namespace Orv;

namespace
{
    struct SnapshotFixture : ::testing::Test
    {
        OrvProcessor processor;

        // The expected start delays in samples follow from this rate: a plain 1 gives 44 (44.1
        // truncated), and 500 gives 22050.
        SnapshotFixture() { processor.setRateAndBufferSizeDetails (44100.0, 512); }

        void setPlain (int index, float plain) { OrvTest::setPlain (processor, index, plain); }

        void setLine (int line, int slot, float plain) { setPlain (lineIds (line)[(size_t) slot], plain); }
        void setShared (int slot, float plain) { setPlain (sharedIds()[(size_t) slot], plain); }

        LineState build (int line, double bpm = 120.0)
        {
            LineState state;
            processor.buildState (line, state, bpm);
            return state;
        }

        // Zeroes every pitch source, so each pitch test sees only the term it sets.
        void neutralPitch()
        {
            for (int line = 0; line < 2; ++line)
            {
                setLine (line, LineSlot::tune, 0.0f);
                setLine (line, LineSlot::octave, 2.0f);     // label "0"
            }
            setShared (SharedSlot::ribbonDestination, 4.0f); // "OFF"
        }
    };
}

TEST_F (SnapshotFixture, HostClockedLfoRates)
{
    setLine (0, LineSlot::hostOrManual, 1.0f);
    struct Case { int ratio; float hz; };
    // At 120 bpm each clock ratio index gives a fixed rate in Hz; indexes 3 and 5 both give 4 Hz.
    for (auto c : { Case { 0, 0.5f }, Case { 4, 2.0f }, Case { 9, 32.0f }, Case { 3, 4.0f }, Case { 5, 4.0f } })
    {
        setLine (0, LineSlot::lfoClockRatio, (float) c.ratio);
        EXPECT_FLOAT_EQ (build (0, 120.0).lfoRate, c.hz) << c.ratio;
    }

    // In manual mode the rate comes from the lfoRate parameter instead of the clock.
    setLine (0, LineSlot::hostOrManual, 0.0f);
    setLine (0, LineSlot::lfoRate, 5.0f);
    EXPECT_FLOAT_EQ (build (0).lfoRate, 440.0f);
}

TEST_F (SnapshotFixture, StartDelayIsLineBOnlyAndTruncated)
{
    setPlain (157, 1.0f);
    EXPECT_EQ (build (1).startDelay, 44);
    EXPECT_EQ (build (0).startDelay, 0);
    setPlain (157, 0.0f);
    EXPECT_EQ (build (1).startDelay, 0);
    setPlain (157, 500.0f);
    EXPECT_EQ (build (1).startDelay, 22050);
}

TEST_F (SnapshotFixture, TuneUsesThePitchRangeOnLineBOnly)
{
    neutralPitch();
    setLine (0, LineSlot::tune, 1.0f);
    setLine (1, LineSlot::pitchRange, 24.0f);
    // Line A ignores line B's range of 24, so a tune of 1 is one semitone, 1/12 octave; on line B
    // the same tune spans 24 semitones, 2 octaves.
    EXPECT_FLOAT_EQ (build (0).pitchOffset, 1.0f / 12.0f);

    setLine (1, LineSlot::tune, 1.0f);
    EXPECT_FLOAT_EQ (build (1).pitchOffset, 2.0f);
}

TEST_F (SnapshotFixture, BendRangeRoundsHalfAwayFromZero)
{
    neutralPitch();
    processor.pitchBend = 1.0f;
    setLine (0, LineSlot::bendRange, 4.166667f);
    EXPECT_FLOAT_EQ (build (0).pitchOffset, 5.0f / 12.0f);
    setLine (0, LineSlot::bendRange, 2.0833333f);
    EXPECT_FLOAT_EQ (build (0).pitchOffset, 3.0f / 12.0f);
    // The range is rounded to 3 semitones before the bend scales it, so -0.5 gives -1.5 semitones.
    processor.pitchBend = -0.5f;
    EXPECT_FLOAT_EQ (build (0).pitchOffset, -1.5f / 12.0f);
}

TEST_F (SnapshotFixture, OctaveReadsTheLabelText)
{
    neutralPitch();
    const float expected[] = { 2.0f, 1.0f, 0.0f, -1.0f, -2.0f };
    for (int index = 0; index < 5; ++index)
    {
        setLine (1, LineSlot::octave, (float) index);
        EXPECT_FLOAT_EQ (build (1).pitchOffset, expected[index]);
    }
}

TEST_F (SnapshotFixture, RibbonReachesTheLinesItNames)
{
    neutralPitch();
    setShared (SharedSlot::ribbonPosition, 8.0f);
    setShared (SharedSlot::ribbonReleasePos, 3.0f);
    setShared (SharedSlot::ribbonMaxLevel, 9.0f);
    setShared (SharedSlot::ribbonMinLevel, 1.0f);
    // 0.4 octaves at ribbon position 8; destinations 0, 1 and 2 send it to line A, line B or both,
    // and 3 and 4 send it to neither.
    const float term = 5.0f * 8.0f * 0.01f;

    struct Case { int destination; float a; float b; };
    for (auto c : { Case { 0, term, 0 }, Case { 1, 0, term }, Case { 2, term, term }, Case { 3, 0, 0 }, Case { 4, 0, 0 } })
    {
        setShared (SharedSlot::ribbonDestination, (float) c.destination);
        EXPECT_FLOAT_EQ (build (0).pitchOffset, c.a) << c.destination;
        EXPECT_FLOAT_EQ (build (1).pitchOffset, c.b) << c.destination;
    }

    // With the position equal to the release position of 3, neither line gets a ribbon term, even
    // with destination 2.
    setShared (SharedSlot::ribbonDestination, 2.0f);
    setShared (SharedSlot::ribbonPosition, 3.0f);
    EXPECT_FLOAT_EQ (build (0).pitchOffset, 0.0f);
}

TEST_F (SnapshotFixture, UnitConversions)
{
    setLine (0, LineSlot::waveform, 0.0f);
    setLine (0, LineSlot::glideAmount, -6.0f);
    setLine (0, LineSlot::pwmWidth, 9.0f);
    setLine (0, LineSlot::lpfResonance, 5.0f);
    setLine (0, LineSlot::pwmRate, 2.0f);
    setLine (0, LineSlot::sineSub, 2.0f);
    setLine (0, LineSlot::glideType, 1.0f);
    processor.modWheel = 0.25f;
    processor.aftertouch = 0.75f;

    auto s = build (0, 97.0);
    EXPECT_EQ (s.waveIndex, 0);
    EXPECT_FLOAT_EQ (s.glideTime, 1.44f);
    EXPECT_FLOAT_EQ (s.pulseWidth, 0.05f);
    EXPECT_FLOAT_EQ (s.lpfQ, 3.6f);
    EXPECT_FLOAT_EQ (s.pwmRate, 55.0f);
    EXPECT_EQ (s.subOctave, 2);
    EXPECT_TRUE (s.glissando);
    // Controller values and the tempo pass into the snapshot exactly, so an exact comparison is
    // used.
    EXPECT_EQ (s.modWheel, 0.25f);
    EXPECT_EQ (s.aftertouch, 0.75f);
    EXPECT_EQ (s.bpm, 97.0);
    EXPECT_EQ (s.sampleRate, 44100.0);

    setLine (0, LineSlot::glideAmount, 0.0f);
    EXPECT_EQ (build (0).glideTime, 0.0f);
}
