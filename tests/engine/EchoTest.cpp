#include <gtest/gtest.h>

#include "engine/DelayTap.h"
#include "engine/Echo.h"

#include <cmath>
#include <vector>

using Orv::Echo;

namespace
{
    Echo preparedEcho (double sampleRate = 44100.0)
    {
        Echo echo;
        echo.prepare (sampleRate);
        return echo;
    }

    std::vector<float> impulse (int length)
    {
        std::vector<float> x ((size_t) length, 0.0f);
        x[0] = 1.0f;
        return x;
    }
}

TEST (Echo, ImpulseResponseOfASteadyDelay)
{
    auto echo = preparedEcho();
    auto x = impulse (400);
    echo.process (x.data(), 400, 100.0f / 44100.0f, 0.5f, 1.0f);

    EXPECT_NEAR (echo.currentDelay, 100.0f, 1.0e-3f);
    for (int i = 0; i < 400; ++i)
    {
        const float expected = i == 0 || i == 100 ? 1.0f : i == 200 ? 0.5f : i == 300 ? 0.25f : 0.0f;
        EXPECT_NEAR (x[(size_t) i], expected, 1.0e-4f) << i;
    }
    EXPECT_EQ (echo.writeIndex, 400);
}

TEST (Echo, HalfSampleDelaySpreadsEachRepeatOverTwoSamples)
{
    auto echo = preparedEcho();
    echo.currentDelay = 100.5f;
    auto x = impulse (200);
    echo.process (x.data(), 200, 100.5f / 44100.0f, 0.0f, 1.0f);
    EXPECT_NEAR (x[100], 0.5f, 1.0e-3f);
    EXPECT_NEAR (x[101], 0.5f, 1.0e-3f);
    EXPECT_NEAR (x[102], 0.0f, 1.0e-6f);
}

TEST (Echo, DelayStartsAtTheTargetThenGlides)
{
    auto echo = preparedEcho();
    std::vector<float> x (64, 0.0f);
    echo.process (x.data(), 0, 0.5f, 0.3f, 0.3f);          // even an empty block sets the start
    EXPECT_EQ (echo.currentDelay, 22050.0f);

    echo.process (x.data(), 64, 0.5f, 0.3f, 0.3f);
    EXPECT_EQ (echo.currentDelay, 22050.0f);

    const float k = 1.0f - std::exp (-1.0f / (44100.0f * 0.08f));
    echo.process (x.data(), 1, 0.25f, 0.3f, 0.3f);
    EXPECT_EQ (echo.currentDelay, 22050.0f + (11025.0f - 22050.0f) * k);

    // About 63 % of the way after 0.08 s.
    std::vector<float> longer (3528, 0.0f);
    echo.process (longer.data(), 3527, 0.25f, 0.3f, 0.3f);
    EXPECT_NEAR ((22050.0f - echo.currentDelay) / 11025.0f, 1.0f - std::exp (-1.0f), 2.0e-3f);
}

TEST (Echo, TargetLimits)
{
    struct Case { float seconds; float expected; };
    const float n = 114664.0f;
    for (const auto c : { Case { 0.0f, 1.0f }, Case { -1.0f, 1.0f }, Case { 10.0f, n - 2.0f }, Case { 2.5f, 110250.0f } })
    {
        auto echo = preparedEcho();
        ASSERT_EQ (echo.buffer.size(), (size_t) n);
        std::vector<float> x (16, 0.0f);
        echo.process (x.data(), 16, c.seconds, 0.5f, 0.5f);
        EXPECT_EQ (echo.currentDelay, c.expected) << c.seconds;
    }

    // A one-sample delay returns the previous input.
    auto echo = preparedEcho();
    std::vector<float> x { 1.0f, 2.0f, 3.0f, 4.0f };
    echo.process (x.data(), 4, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (x, (std::vector<float> { 1.0f, 3.0f, 5.0f, 7.0f }));
}

TEST (Echo, BypassFreezesAndResumes)
{
    auto echo = preparedEcho();
    auto x = impulse (150);
    echo.process (x.data(), 150, 100.0f / 44100.0f, 0.5f, 1.0f);
    const auto frozen = echo.buffer;

    // Both at 0.0001: nothing changes, the buffer included.
    std::vector<float> y (300, 0.5f);
    echo.process (y.data(), 300, 0.3f, 0.0001f, 0.0001f);
    EXPECT_EQ (echo.buffer, frozen);
    EXPECT_EQ (echo.writeIndex, 150);
    EXPECT_EQ (y, std::vector<float> (300, 0.5f));

    // Feedback alone: the output is the input while the line keeps recording and decaying.
    std::vector<float> z (100, 0.0f);
    echo.process (z.data(), 100, 100.0f / 44100.0f, 0.0002f, 0.0f);
    EXPECT_EQ (z, std::vector<float> (100, 0.0f));
    EXPECT_EQ (echo.writeIndex, 250);
    EXPECT_NEAR (echo.buffer[200], 0.0002f * 0.5f, 1.0e-6f);

    // A bypassed stretch freezes the line: the repeat due at line position 200 comes 50 samples
    // into the resumed block.
    auto echo2 = preparedEcho();
    auto a = impulse (150);
    echo2.process (a.data(), 150, 100.0f / 44100.0f, 0.5f, 1.0f);
    std::vector<float> pause (50, 0.0f);
    echo2.process (pause.data(), 50, 100.0f / 44100.0f, 0.0f, 0.0f);
    std::vector<float> b (60, 0.0f);
    echo2.process (b.data(), 60, 100.0f / 44100.0f, 0.5f, 1.0f);
    EXPECT_NEAR (b[50], 0.5f, 1.0e-4f);
}

TEST (Echo, ReadPositionJustBelowZeroStaysInsideTheLine)
{
    auto echo = preparedEcho();
    echo.writeIndex = 5;
    echo.currentDelay = 5.00001f;
    echo.buffer[0] = 0.75f;
    std::vector<float> x (1, 0.0f);
    echo.process (x.data(), 1, 5.00001f / 44100.0f, 0.5f, 1.0f);
    EXPECT_NEAR (x[0], 0.75f, 1.0e-3f);
}

// An echo that was never prepared has no delay line: it neither reads one nor loops looking
// for a position in it, and the signal passes unchanged. A tap on a line of no length reads 0.
TEST (Echo, WithoutPreparationTheSignalPasses)
{
    Echo echo;
    auto x = impulse (64);
    echo.process (x.data(), 64, 0.25f, 0.5f, 1.0f);
    EXPECT_EQ (x, impulse (64));
    EXPECT_EQ (echo.writeIndex, 0);

    EXPECT_EQ (Orv::delayTap (nullptr, 0, 0, 10.0f), 0.0f);
}
