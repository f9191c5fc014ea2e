#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/ReverbTail.h"

// A reverb that skips provably empty blocks must sound exactly like one that never skips.
// (Once excited, the reverb's quantised delay lines rarely empty completely, so
// the skipping mostly serves a reverb that has heard nothing since it was prepared.)
TEST (ReverbTail, SkippingEmptyBlocksChangesNothing)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const juce::ScopedNoDenormals noDenormals;

    Orv::Reverb always, gated;
    ReverbTail tail;
    for (auto* r : { &always, &gated })
    {
        r->setSampleRate (rate);
        r->reset();
    }
    tail.prepare (rate);

    Orv::Reverb::Parameters params;
    params.roomSize = 0.67f;
    params.damping = 0.5f;
    params.wetLevel = 0.3f;
    params.dryLevel = 0.7f;

    juce::Random random (7);
    long skipped = 0;
    const int blocks = 48000 * 40 / block;   // forty seconds

    for (int b = 0; b < blocks; ++b)
    {
        // silence first, bursts of noise after 2 s and after 20 s, a parameter change at 30 s
        const bool loud = (b >= 375 && b < 395) || (b >= 3750 && b < 3760);
        if (b == 5625)
            params.roomSize = 0.9f;

        float l1[block], r1[block], l2[block], r2[block];
        for (int i = 0; i < block; ++i)
        {
            l1[i] = l2[i] = loud ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
            r1[i] = r2[i] = loud ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
        }

        always.setParameters (params);
        always.processStereo (l1, r1, block);

        gated.setParameters (params);
        if (tail.skip (params, l2, r2, block))
        {
            ++skipped;
            std::fill (l2, l2 + block, 0.0f);
            std::fill (r2, r2 + block, 0.0f);
        }
        else
        {
            gated.processStereo (l2, r2, block);
            tail.processed (l2, r2, block);
        }

        for (int i = 0; i < block; ++i)
        {
            ASSERT_EQ (l1[i], l2[i]) << "block " << b << " sample " << i;
            ASSERT_EQ (r1[i], r2[i]) << "block " << b << " sample " << i;
        }
    }

    EXPECT_GT (skipped, 300);
}
