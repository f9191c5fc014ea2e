#include <gtest/gtest.h>

#include "catalogue/Banks.h"
#include "tools/banks/Audition.h"
#include "tools/banks/BankSet.h"
#include "tools/banks/BankText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace Orv::Design;

namespace
{
    /** Which patches play the common phrase: all of them, or under the sanitizers, which
        make rendering many times slower, every eighth. */
#ifdef ORV_SANITIZE
    constexpr size_t commonPhraseStride = 8;
#else
    constexpr size_t commonPhraseStride = 1;
#endif

    std::vector<DesignedBank> designed()
    {
        juce::StringArray errors;
        auto banks = designBanks (juce::File (ORV_RECIPE_FOLDER), errors);
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
        return banks;
    }

    /** Installs built-in bank b in the processor and selects program p, as the bank menu and
        the host's program selection do. */
    void select (OrvProcessor& processor, int b, int p)
    {
        {
            const juce::ScopedLock lock (processor.bankLock);
            processor.bank = Orv::factoryBanks()[(size_t) b];
            processor.bankIndex = b;
        }
        processor.setCurrentProgram (p);
    }
}

TEST (BuiltInBankSound, EmbeddedBanksAreWhatTheRecipesMake)
{
    const auto banks = designed();
    const auto& shipped = Orv::factoryBanks();
    ASSERT_EQ (banks.size(), shipped.size());

    for (size_t b = 0; b < banks.size(); ++b)
    {
        SCOPED_TRACE (banks[b].info.stem);
        EXPECT_EQ (shipped[b].name, banks[b].info.name);
        ASSERT_EQ ((size_t) shipped[b].patches.size(), banks[b].patches.size());
        for (size_t p = 0; p < banks[b].patches.size(); ++p)
        {
            const auto& made = banks[b].patches[p];
            const auto& patch = shipped[b].patches.getReference ((int) p);
            ASSERT_EQ (patch.name, made.name) << "regenerate the banks: cmake --build build --target banks";
            for (int k = 0; k < Orv::numParams; ++k)
                ASSERT_EQ (patch.values[k], (float) formatValue (made.values[(size_t) k]).getDoubleValue())
                    << made.name << ", " << Orv::paramDefs[k].name << ": regenerate the banks";
        }
    }
}

TEST (BuiltInBankSound, EveryPatchPlaysAtTheCommonLoudnessWithinThePeakLimits)
{
    // The parameter state's timers and asynchronous updates want a message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto banks = designed();
    ASSERT_EQ (banks.size(), Orv::factoryBanks().size());

    struct Job { int bank, patch; Category category; };
    std::vector<Job> jobs;
    for (size_t b = 0; b < banks.size(); ++b)
        for (size_t p = 0; p < banks[b].patches.size(); ++p)
            jobs.push_back ({ (int) b, (int) p, banks[b].patches[p].category });
    ASSERT_EQ (jobs.size(), 7u * 128u);

    constexpr int numThreads = 4;
    std::vector<std::unique_ptr<OrvProcessor>> processors;
    for (int t = 0; t < numThreads; ++t)
        processors.push_back (std::make_unique<OrvProcessor>());

    std::vector<Audition> heard (jobs.size());
    std::vector<OutputCheck> output (jobs.size());
    std::vector<double> trims (jobs.size());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < numThreads; ++t)
        workers.emplace_back ([&, t]
        {
            for (size_t j = next++; j < jobs.size(); j = next++)
            {
                // Free-running oscillators, random detune and sample-and-hold make each
                // play a little different: the phrase is played twice and the loudness of
                // the two plays is averaged (energy mean).
                auto& processor = *processors[(size_t) t];
                select (processor, jobs[j].bank, jobs[j].patch);
                trims[j] = (double) processor.patchTrim.load();
                const auto& phrase = referencePhrase (jobs[j].category);
                const auto first = audition (processor, phrase);
                const auto second = audition (processor, phrase);
                heard[j] = first;
                heard[j].finite = first.finite && second.finite;
                heard[j].loudness = 10.0 * std::log10 (0.5 * (std::pow (10.0, first.loudness / 10.0)
                                                              + std::pow (10.0, second.loudness / 10.0)));

                // One play of the common phrase, heard after the soft clipper with the trim.
                if (j % commonPhraseStride == 0)
                    output[j] = checkOutput (playForOutput (processor, commonPhrase()), trims[j]);
            }
        });
    for (auto& w : workers)
        w.join();

    std::vector<std::vector<double>> common (banks.size());
    for (size_t j = 0; j < jobs.size(); j += commonPhraseStride)
        common[(size_t) jobs[j].bank].push_back (output[j].loudness);
    std::vector<double> medians;
    for (auto& loudness : common)
    {
        std::sort (loudness.begin(), loudness.end());
        medians.push_back (0.5 * (loudness[loudness.size() / 2 - 1] + loudness[loudness.size() / 2]));
    }

    for (size_t j = 0; j < jobs.size(); ++j)
    {
        const auto& a = heard[j];
        const auto where = builtInBankInfo()[(size_t) jobs[j].bank].name + " / "
                         + Orv::factoryBanks()[(size_t) jobs[j].bank].patches[jobs[j].patch].name;

        EXPECT_TRUE (a.finite) << where;
        EXPECT_GT (a.loudness, -70.0) << where << " is silent";
        // The trim sets the loudness on the category phrase, unless the designer moved it
        // (by at most maxTrimShift) to keep the patch's peaks and loudness on the common phrase
        // within their limits; 1.5 dB covers the difference between two plays and twelve.
        EXPECT_NEAR (loudnessWithTrim (a, trims[j]), targetLoudness, maxTrimShift + 1.5)
            << where << " (" << categoryName (jobs[j].category) << ", trim " << trims[j] << ")";

        // The common phrase keeps the designer's limits, give or take what one play with a
        // history of its own may differ from the designer's three (phases meeting differently
        // in a chord move a play's loudness by up to about a decibel, its peaks by more).
        if (j % commonPhraseStride != 0)
            continue;
        const auto& o = output[j];
        EXPECT_TRUE (o.finite) << where;
        if (commonPhraseStride == 1)  // a sample of a bank does not give its median
        {
            EXPECT_NEAR (o.loudness, medians[(size_t) jobs[j].bank], loudnessBand + 1.5) << where << " on the common phrase";
        }
        if (banks[(size_t) jobs[j].bank].patches[(size_t) jobs[j].patch].distortion.isEmpty())
        {
            EXPECT_LE (o.truePeak, truePeakCeiling + 1.0) << where << " on the common phrase";
            EXPECT_LE (o.clipperReduction, clipperReductionCeiling + 1.0) << where << " on the common phrase";
        }
    }
}
