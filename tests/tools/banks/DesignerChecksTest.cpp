#include <gtest/gtest.h>

#include "tools/banks/BankSet.h"
#include "tools/banks/Loudness.h"
#include "tools/banks/TruePeak.h"

#include <cmath>
#include <vector>

using namespace Orv::Design;

namespace
{
    constexpr double rate = 48000.0;

    std::vector<float> sine (double hertz, double amplitude, double phase, int n)
    {
        std::vector<float> s ((size_t) n);
        for (int i = 0; i < n; ++i)
            s[(size_t) i] = (float) (amplitude * std::sin (2.0 * 3.14159265358979323846 * hertz * i / rate + phase));
        return s;
    }

    DesignedPatch recipePatch (const juce::String& settings)
    {
        RecipeBook book;
        book.parse ("patch P | keys\n" + settings, "test");
        EXPECT_TRUE (book.errors().isEmpty()) << book.errors().joinIntoString ("\n");
        return book.build ("test").front();
    }
}

TEST (TruePeak, FindsThePeakBetweenSamples)
{
    // A quarter of the sample rate, sampled 45 degrees off its crests: every sample sits at
    // 0.707 of the peak, which lies between them.
    const auto between = sine (rate / 4.0, 1.0, 3.14159265358979323846 / 4.0, 4800);
    const auto silent = std::vector<float> (4800, 0.0f);
    EXPECT_NEAR (truePeak (between.data(), silent.data(), 4800), 0.0, 0.3);

    // A low tone's true peak is its sample peak, on either channel.
    const auto low = sine (100.0, 0.5, 0.0, 4800);
    EXPECT_NEAR (truePeak (silent.data(), low.data(), 4800), 20.0 * std::log10 (0.5), 0.05);
    EXPECT_EQ (truePeak (silent.data(), silent.data(), 4800), -200.0);
}

TEST (Loudness, FullScaleSineAtOneKilohertzReadsMinusThree)
{
    // The calibration of BS.1770: a 0 dBFS 997 Hz sine reads -3.01 LUFS in one channel and
    // 0.0 in both.
    const auto tone = sine (997.0, 1.0, 0.0, 48000 * 3);
    const auto silent = std::vector<float> (tone.size(), 0.0f);
    EXPECT_NEAR (integratedLoudness (tone.data(), silent.data(), (int) tone.size(), rate), -3.01, 0.1);
    EXPECT_NEAR (integratedLoudness (tone.data(), tone.data(), (int) tone.size(), rate), 0.0, 0.1);
}

TEST (NearCopies, CountsSettingsApartByTwoPercentOfTheirRange)
{
    const auto base = recipePatch ("A.LPF Freq = 5");
    // LPF Freq runs from 0 to 6: 0.1 is within 2 % of that (0.12), 1.0 beyond it.
    EXPECT_EQ (settingsApart (base, recipePatch ("A.LPF Freq = 5.1")), 0);
    EXPECT_EQ (settingsApart (base, recipePatch ("A.LPF Freq = 6")), 1);
    // Any other choice counts.
    EXPECT_EQ (settingsApart (base, recipePatch ("A.LPF Freq = 5; A.saw Osc Waveform = Square; ChorusOnOff = On")), 2);
}

TEST (Recipes, MarkDistortionSoundsWithAReason)
{
    RecipeBook book;
    book.parse ("patch Fuzz | lead\n  distortion drives the clipper on purpose\npatch Clean | lead\n", "test");
    const auto patches = book.build ("test");
    ASSERT_EQ (patches.size(), 2u);
    EXPECT_EQ (patches[0].distortion, "drives the clipper on purpose");
    EXPECT_TRUE (patches[1].distortion.isEmpty());

    RecipeBook unexplained;
    unexplained.parse ("patch Fuzz | lead\n  distortion\n", "test");
    EXPECT_FALSE (unexplained.errors().isEmpty());
}

TEST (CheckBank, RefusesChoicesThePanelCannotSelectAndNearCopies)
{
    DesignedBank bank;
    bank.info = { "test", "Test", {} };
    bank.patches = { recipePatch ("A.saw Osc Waveform = Triangle"), recipePatch ("A.LPF Freq = 2") };
    bank.patches[1].name = "Q";

    juce::StringArray errors;
    checkBank (bank, errors);
    const auto all = errors.joinIntoString ("\n");
    EXPECT_TRUE (all.contains ("\"Line A saw Osc Waveform\" holds \"Triangle\"")) << all;
    EXPECT_TRUE (all.contains ("0 \"P\" and 1 \"Q\" differ in only 2 settings")) << all;

    // A bank of starting points may hold near copies.
    bank.info.nearCopiesAllowed = true;
    errors.clear();
    checkBank (bank, errors);
    EXPECT_FALSE (errors.joinIntoString ("\n").contains ("differ in only")) << errors.joinIntoString ("\n");
}
