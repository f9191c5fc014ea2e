#include <gtest/gtest.h>

#include "engine/ControlMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    /** Error of a float result in units in the last place of the exact value. */
    double ulpError (float result, double exact)
    {
        const float rounded = (float) std::abs (exact);
        const double ulp = (double) std::nextafter (rounded, INFINITY) - (double) rounded;
        return std::abs ((double) result - exact) / ulp;
    }

    float hzOf (float pitch) { return Orv::hzOfPitch<Orv::Double2> (Orv::Float2 { pitch, 10.0f - pitch })[0]; }
    double exactHzOf (double pitch) { return 440.0 * std::exp2 (pitch - 5.0); }
}

TEST (ControlMath, FrequencyOfPitchStaysWithinOneUlpOfTheExactValue)
{
    // Pitches reach a few dozen octaves either side of 440 Hz (cutoffs of -20 .. 20 pitch units).
    double largest = 0.0;
    for (int i = 0; i <= 4000000; ++i)
    {
        const float pitch = (float) (-35.0 + 80.0 * i / 4000000);
        largest = std::max (largest, ulpError (hzOf (pitch), exactHzOf (pitch)));
    }
    EXPECT_LT (largest, 1.0);

    // Where the polynomial meets the range reduction, the ends of the range, exact powers.
    for (float pitch : { 4.5f, 5.5f, 3.5f, 120.0f, -120.0f, 0.0f, 17.0f })
        EXPECT_LT (ulpError (hzOf (pitch), exactHzOf (pitch)), 1.0) << pitch;
    EXPECT_EQ (hzOf (8.0f), 3520.0f);
    EXPECT_EQ (hzOf (-200.0f), 0.0f);
    EXPECT_TRUE (std::isinf (hzOf (std::nanf (""))));   // a NaN pitch sounds at the limit
    EXPECT_TRUE (std::isinf (hzOf (1000.0f)));
}

TEST (ControlMath, FilterCoefficientsStayWithinOneUlpOfTheExactValues)
{
    // Every cutoff from far below 10 Hz to far above 0.45 sr, at the usual rates and Q values.
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (float q : { 0.6f, 2.0f, 10.32f })
        {
            const float k = 1.0f / q;
            const Orv::FilterRange range (rate);
            double largest[4] {};

            for (int i = 0; i <= 200000; ++i)
            {
                const float cutoff = (float) (-5.0 + 25.0 * i / 200000);
                const auto c = Orv::filterCoefficients<Orv::Double2> (Orv::Float2 { cutoff, cutoff }, Orv::Float2 { k, k }, range);
                const double fc = juce::jlimit (10.0, 0.45 * rate, 440.0 * std::exp2 ((double) cutoff - 5.0));
                const double g = std::tan (M_PI * fc / rate);
                const double a1 = 1.0 / (1.0 + g * (g + k));
                const std::pair<float, double> results[] = { { c.g[0], g }, { c.a1[0], a1 }, { c.a2[0], g * a1 }, { c.a3[0], g * g * a1 } };
                for (size_t r = 0; r < 4; ++r)
                    largest[r] = std::max (largest[r], ulpError (results[r].first, results[r].second));
                ASSERT_EQ (c.g[0], c.g[1]);
            }

            for (size_t r = 0; r < 4; ++r)
                EXPECT_LT (largest[r], 1.0) << "g, a1, a2, a3 [" << r << "] at " << rate << " Hz, Q " << q;
        }
    }

    // Nonsense cutoffs still give the limits, never a value beyond them.
    const auto c = Orv::filterCoefficients<Orv::Double2> (Orv::Float2 { std::nanf (""), -1.0e30f }, Orv::Float2 { 1.0f, 1.0f }, Orv::FilterRange (48000.0));
    EXPECT_FLOAT_EQ (c.g[0], (float) std::tan (0.45 * M_PI));
    EXPECT_FLOAT_EQ (c.g[1], (float) std::tan (M_PI * 10.0 / 48000.0));
}
