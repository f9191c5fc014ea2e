/*
 * Checks the band-limited wave tables that WaveBank::get() builds once and shares. The tests cover
 * table size and the guard sample of each level, a level 0 peak of 1, each level stopping at its
 * harmonic count, level 9 as a single sine with the level 0 gain, and the symmetries and shapes of
 * the square, triangle, saw and the wave at index 7. component measures one harmonic of a level
 * with a DFT, and peakOf finds the level's largest magnitude.
 */
#include <gtest/gtest.h>

#include "engine/WaveBank.h"

#include <cmath>

namespace
{
    using Orv::WaveBank;

    // Wave indices passed to WaveBank::level by the tests below.
    constexpr int saw = 1, square = 5, triangle = 6, peak = 7;

    // Sine and cosine components of harmonic k of one level (a plain DFT in double precision).
    struct Component
    {
        double sine, cosine;
    };

    // Scaling by 2 / cycleLength makes a unit-amplitude sine at harmonic k return sine = 1 and
    // cosine = 0, since sin squared summed over one cycle gives cycleLength / 2.
    Component component (const float* level, int k)
    {
        double s = 0.0, c = 0.0;

        for (int n = 0; n < WaveBank::cycleLength; ++n)
        {
            const double angle = 2.0 * M_PI * k * n / WaveBank::cycleLength;
            s += level[n] * std::sin (angle);
            c += level[n] * std::cos (angle);
        }

        return { s * 2.0 / WaveBank::cycleLength, c * 2.0 / WaveBank::cycleLength };
    }

    float peakOf (const float* level)
    {
        float p = 0.0f;
        for (int n = 0; n < WaveBank::cycleLength; ++n)
            p = std::max (p, std::abs (level[n]));
        return p;
    }
}

TEST (WaveBank, LayoutGuardSampleAndLevelZeroPeak)
{
    const auto& bank = WaveBank::get();
    EXPECT_EQ (&bank, &WaveBank::get());

    for (int w = 0; w < WaveBank::numWaves; ++w)
    {
        // 20490 is ten levels of 2049 samples: a 2048-sample cycle plus the guard sample that the
        // loop below compares with sample 0.
        ASSERT_EQ (bank.tables[(size_t) w].size(), 20490u);
        EXPECT_NEAR (peakOf (bank.level (w, 0)), 1.0f, 2.0e-6f) << "wave " << w;

        for (int level = 0; level < WaveBank::numLevels; ++level)
        {
            const float* samples = bank.level (w, level);
            EXPECT_EQ (samples[2048], samples[0]) << "wave " << w << " level " << level;
        }
    }
}

TEST (WaveBank, LevelsAreBandLimitedToTheirHarmonicCount)
{
    const auto& bank = WaveBank::get();
    const double sawGain = 1.0 / component (bank.level (saw, 9), 1).sine;   // a1 = 1 for the saw

    for (int level = 0; level < 9; ++level)
    {
        // top is the highest harmonic a level keeps: 1023 at level 0, 511 at level 1, and so on
        // down to 3 at level 8. Level 9 would give 1 and is tested as a pure sine separately.
        const int top = 1023 >> level;
        const float* samples = bank.level (saw, level);

        // The highest harmonic is there with amplitude gain / k, the next one is absent.
        EXPECT_NEAR (component (samples, top).sine * sawGain, 1.0 / top, 1.0e-4) << "level " << level;
        EXPECT_NEAR (component (samples, top + 1).sine * sawGain, 0.0, 1.0e-4) << "level " << level;
        EXPECT_NEAR (component (samples, top + 1).cosine * sawGain, 0.0, 1.0e-4) << "level " << level;
    }
}

TEST (WaveBank, LevelNineIsAPureSineWithTheLevelZeroGain)
{
    const auto& bank = WaveBank::get();

    for (int w = 0; w < WaveBank::numWaves; ++w)
    {
        const float* samples = bank.level (w, 9);
        // Index 512 is a quarter cycle, where sin is 1, so this sample is the sine's amplitude.
        const float amplitude = samples[512];

        for (int n = 0; n < WaveBank::cycleLength; n += 37)
            EXPECT_NEAR (samples[n], amplitude * std::sin (2.0 * M_PI * n / 2048.0), 1.0e-5) << "wave " << w;
    }

    // The saw's overshoot at its jump sets the gain, so its fundamental alone stays well below 1.
    EXPECT_LT (bank.level (saw, 9)[512], 0.7f);
    EXPECT_GT (bank.level (saw, 9)[512], 0.4f);
}

TEST (WaveBank, ShapesAndSymmetries)
{
    const auto& bank = WaveBank::get();

    // Levels 0, 3, 6 and 9 are checked. Square and triangle have half-wave symmetry, so every even
    // harmonic up to 40 must stay below 1e-5 of the fundamental.
    for (int level = 0; level < WaveBank::numLevels; level += 3)
    {
        for (int w : { square, triangle })
        {
            const float* samples = bank.level (w, level);
            const double fundamental = std::abs (component (samples, 1).sine);

            for (int k = 2; k <= 40; k += 2)
            {
                const auto even = component (samples, k);
                EXPECT_LT (std::abs (even.sine) + std::abs (even.cosine), 1.0e-5 * fundamental) << w << " k " << k;
            }
        }
    }

    const float* sq = bank.level (square, 0);
    // At a quarter and three quarters of the cycle the square sits near +1 and then near -1.
    EXPECT_GT (sq[512], 0.8f);
    EXPECT_LT (sq[1536], -0.8f);

    const float* tri = bank.level (triangle, 0);
    EXPECT_NEAR (tri[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR (tri[512], 1.0f, 1.0e-6f);
    EXPECT_GT (tri[256], 0.4f);

    const float* sw = bank.level (saw, 0);
    EXPECT_NEAR (sw[0], 0.0f, 1.0e-6f);
    EXPECT_GT (sw[100], 0.5f);      // just after the jump back up
    EXPECT_GT (sw[1000], sw[1100]); // then falling across the cycle

    // "Peak" has negative amplitudes where sin(0.12 pi k) is negative, first for k = 9..16.
    const float* pk = bank.level (peak, 0);
    // The angle 0.12 pi k is 0.96 pi for k = 8 (positive), 1.08 pi for 9 and 1.92 pi for 16
    // (negative), and 2.04 pi for 17 (positive again).
    EXPECT_GT (component (pk, 8).sine, 0.0);
    EXPECT_LT (component (pk, 9).sine, 0.0);
    EXPECT_LT (component (pk, 16).sine, 0.0);
    EXPECT_GT (component (pk, 17).sine, 0.0);
}
