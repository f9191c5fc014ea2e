#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/Reverb.h"

#include <cstring>
#include <vector>

// The reverb must play exactly what the framework's reverb plays: the same bits in every
// sample, for every setting, sample rate and block length, and while settings change
// between blocks (their smoothing included).

namespace
{
    juce::Reverb::Parameters frameworkParameters (const Orv::Reverb::Parameters& p)
    {
        juce::Reverb::Parameters f;
        f.roomSize = p.roomSize;
        f.damping = p.damping;
        f.wetLevel = p.wetLevel;
        f.dryLevel = p.dryLevel;
        f.width = p.width;
        f.freezeMode = p.freezeMode;
        return f;
    }

    std::uint32_t bits (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    // How the settings move during a case.
    enum class Changes
    {
        none,         // the case's first setting throughout
        everyBlock,   // a new random setting before every block, mostly cut off mid-glide
        nowAndThen,   // now and then a new setting, the same one again, or freeze toggled
        levels,       // now and then new levels and width, room and damping kept (so only
                      // the gains glide)
    };

    struct Case
    {
        const char* name;
        double rate;
        std::vector<int> blocks;       // block lengths, used in turn
        Changes changes;
        Orv::Reverb::Parameters first;
        double seconds;
        bool flushDenormals = true;    // the processor runs its blocks so
    };

    Orv::Reverb::Parameters settings (float roomSize, float damping, float wet, float dry, float width, float freeze)
    {
        return { roomSize, damping, wet, dry, width, freeze };
    }

    Orv::Reverb::Parameters randomSettings (juce::Random& random)
    {
        // Mostly the ranges the output stage uses, sometimes the ends of the ranges.
        const auto pick = [&random] { return random.nextInt (4) == 0 ? (float) random.nextInt (2) : random.nextFloat(); };
        return { pick(), pick(), 0.45f * pick(), 1.0f - 0.5f * pick(), pick(), random.nextInt (8) == 0 ? 1.0f : 0.0f };
    }

    // Noise bursts, silences long enough for the tails to sink towards the smallest floats,
    // single clicks and a stretch of values near the smallest normal float.
    float inputSample (juce::Random& random, long i, long length)
    {
        const long phase = i % 20000;
        if (phase < 3000)
            return random.nextFloat() * 2.0f - 1.0f;
        if (phase == 9000)
            return 1.0f;
        if (phase >= 12000 && phase < 12500)
            return (random.nextFloat() - 0.5f) * 1.0e-37f;
        return i > length - 100 ? 0.5f : 0.0f;
    }

    void runCase (const Case& c)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
        if (c.flushDenormals)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();

        juce::Reverb reference;
        Orv::Reverb reverb;
        reference.setSampleRate (c.rate);
        reverb.setSampleRate (c.rate);
        reference.reset();
        reverb.reset();

        juce::Random random (42), signal (7);
        auto params = c.first;
        const long length = (long) (c.seconds * c.rate);
        std::vector<float> left, right, refLeft, refRight;

        long done = 0;
        for (int block = 0; done < length; ++block)
        {
            const int n = (int) std::min<long> (c.blocks[(size_t) block % c.blocks.size()], length - done);

            if (c.changes == Changes::everyBlock)
                params = randomSettings (random);
            else if (c.changes == Changes::nowAndThen && random.nextInt (6) == 0)
            {
                const int what = random.nextInt (3);
                if (what == 0)
                    params = randomSettings (random);
                else if (what == 1)
                    params.freezeMode = params.freezeMode >= 0.5f ? 0.0f : 1.0f;
            }
            else if (c.changes == Changes::levels && random.nextInt (4) == 0)
            {
                const auto next = randomSettings (random);
                params.wetLevel = next.wetLevel;
                params.dryLevel = next.dryLevel;
                params.width = next.width;
            }

            reference.setParameters (frameworkParameters (params));
            reverb.setParameters (params);

            left.resize ((size_t) n);
            right.resize ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = inputSample (signal, done + i, length);
                right[(size_t) i] = inputSample (signal, done + i, length) * -0.5f;
            }
            refLeft = left;
            refRight = right;

            reference.processStereo (refLeft.data(), refRight.data(), n);
            reverb.processStereo (left.data(), right.data(), n);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (bits (left[(size_t) i]), bits (refLeft[(size_t) i])) << "left, sample " << done + i;
                ASSERT_EQ (bits (right[(size_t) i]), bits (refRight[(size_t) i])) << "right, sample " << done + i;
            }
            done += n;
        }
    }

    // Runs a check with the combs eight to a vector where the processor can, and four.
    template <typename Check>
    void withEveryLaneWidth (Check&& check)
    {
        const bool wide = Orv::Reverb::wideVectors;
        for (const bool w : { true, false })
        {
            if (w && ! wide)
                continue;
            SCOPED_TRACE (w ? "eight lanes" : "four lanes");
            Orv::Reverb::wideVectors = w;
            check();
        }
        Orv::Reverb::wideVectors = wide;
    }

    const auto defaults = Orv::Reverb::Parameters();
    const auto hall = settings (0.95f, 0.1f, 0.45f, 0.5f, 1.0f, 0.0f);
    const auto room = settings (0.67f, 0.915f, 0.2f, 0.8f, 0.0f, 0.0f);
    const auto frozen = settings (0.3f, 0.7f, 0.4f, 0.6f, 0.5f, 1.0f);
    const auto extremes = settings (1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    const auto deadened = settings (0.0f, 1.0f, 0.45f, 1.0f, 0.25f, 0.0f);
}

TEST (Reverb, SameSamplesAsTheFrameworkReverb)
{
    const std::vector<int> odd { 3, 64, 65, 17, 1, 300 };

    const Case cases[] = {
        { "defaults, 44.1 kHz, blocks of 512", 44100.0, { 512 }, Changes::none, defaults, 1.0 },
        { "hall, 48 kHz, odd blocks", 48000.0, odd, Changes::none, hall, 1.0 },
        { "damped room, 96 kHz, blocks of 1", 96000.0, { 1 }, Changes::none, room, 0.5 },
        { "frozen, 44.1 kHz, blocks of 4096", 44100.0, { 4096 }, Changes::none, frozen, 1.0 },
        { "widest and wettest, 22.05 kHz", 22050.0, odd, Changes::none, extremes, 1.5 },
        { "small and dead, 192 kHz", 192000.0, { 256 }, Changes::none, deadened, 0.3 },
        { "lowest rate, 1 kHz", 1000.0, { 7, 2, 64 }, Changes::nowAndThen, hall, 20.0 },
        { "8 kHz, changes every block", 8000.0, { 33 }, Changes::everyBlock, defaults, 3.0 },
        { "44.1 kHz, changes every block", 44100.0, { 100, 441, 5 }, Changes::everyBlock, room, 1.0 },
        { "48 kHz, changes now and then", 48000.0, odd, Changes::nowAndThen, defaults, 2.0 },
        { "fractional rate, changes now and then", 44099.7, { 256, 1 }, Changes::nowAndThen, hall, 1.0 },
        { "88.2 kHz, changes now and then", 88200.0, { 1024 }, Changes::nowAndThen, frozen, 1.0 },
        { "highest rate, changes every block", 768000.0, { 4096, 17 }, Changes::everyBlock, extremes, 0.1 },
        { "48 kHz, without flushing denormals", 48000.0, odd, Changes::nowAndThen, hall, 2.0, false },
        { "44.1 kHz, only the levels change", 44100.0, odd, Changes::levels, room, 2.0 },
    };

    withEveryLaneWidth ([&] {
        for (const auto& c : cases)
            runCase (c);
    });
}

namespace
{
    // Preparing again keeps what the framework keeps: a line whose size stays keeps its
    // position, one whose size changes starts over, and both are cleared; settings still
    // gliding jump.
    void prepareAgain()
    {
        const juce::ScopedNoDenormals noDenormals;
        juce::Reverb reference;
        Orv::Reverb reverb;   // constructed at 44.1 kHz, never prepared

        juce::Random random (3);
        const double rates[] = { 44100.0, 44100.0, 48000.0, 44100.0, 96000.0, 96000.0 };
        constexpr int block = 700;

        for (int step = 0; step < 40; ++step)
        {
            if (step % 6 == 5)
            {
                const double rate = rates[(size_t) (step / 6) % std::size (rates)];
                reference.setSampleRate (rate);
                reverb.setSampleRate (rate);
            }
            if (step % 9 == 8)
            {
                reference.reset();
                reverb.reset();
            }

            const auto params = randomSettings (random);
            reference.setParameters (frameworkParameters (params));
            reverb.setParameters (params);
            EXPECT_EQ (reverb.getParameters().roomSize, params.roomSize);

            float l[block], r[block], refL[block], refR[block];
            for (int i = 0; i < block; ++i)
            {
                l[i] = refL[i] = i < 200 ? random.nextFloat() - 0.5f : 0.0f;
                r[i] = refR[i] = i < 100 ? random.nextFloat() - 0.5f : 0.0f;
            }

            reference.processStereo (refL, refR, block);
            reverb.processStereo (l, r, block);

            for (int i = 0; i < block; ++i)
            {
                ASSERT_EQ (bits (l[i]), bits (refL[i])) << "step " << step << ", sample " << i;
                ASSERT_EQ (bits (r[i]), bits (refR[i])) << "step " << step << ", sample " << i;
            }
        }
    }
}

TEST (Reverb, PreparingAgainMatchesTheFrameworkReverb)
{
    withEveryLaneWidth ([] { prepareAgain(); });
}
