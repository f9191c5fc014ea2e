// Orvell2 bank designer.
//
// Builds the seven built-in banks from the recipes in tools/banks/recipes/, writes their bank
// texts resources/factory.csv and resources/bank0.csv ... bank5.csv, plays every patch through
// the real processor with its category's reference phrase, and writes the trims that bring all
// patches to one loudness before the soft clipper: resources/trims_<bank>.txt.
//
// One command, from the repository root (configure the build directory first):
//
//     cmake --build build --target banks
//
// which builds this tool and runs it as
//
//     build/tools/banks/orv_bank_designer tools/banks/recipes resources
//
// Options after the two folders:
//     --provisional   write trims of 1.000 without measuring
//     --renders <n>   plays per patch to average (12)
//     --list          print one line per patch: category, loudness, trim, peak, spread
//
// The output depends only on the recipes: patch variations are drawn from generators seeded
// by bank and patch name, and each patch is measured on a processor of its own whose voices'
// random generators are seeded the same way, twelve plays after twelve fixed histories.

#include "tools/banks/Audition.h"
#include "tools/banks/BankSet.h"
#include "tools/banks/BankText.h"
#include "tools/banks/SeededRandom.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

using namespace Orv::Design;

namespace
{
    struct Measured
    {
        Audition mean;             // loudness: the energy mean of the auditions
        double trim = 1.0;
        double loudness = -200.0;  // before the soft clipper, with the trim
        double spread = 0.0;       // largest distance of one audition from the mean, dB
        double deviation = 0.0;    // standard deviation of the auditions, dB
    };

    std::vector<float> floatValues (const DesignedPatch& patch)
    {
        std::vector<float> v (Orv::numParams);
        for (int k = 0; k < Orv::numParams; ++k)
            v[(size_t) k] = (float) patch.values[(size_t) k];
        return v;
    }

    /** Plays a patch several times, each after a different history (oscillator and LFO
        phases, detune and random sources differ from play to play), and takes the energy
        mean of the loudness. */
    Measured measure (const juce::String& bank, const DesignedPatch& patch, int renders)
    {
        const auto values = floatValues (patch);
        const auto& phrase = referencePhrase (patch.category);

        // A processor of its own, with seeded voices: the measurement of one patch depends
        // on nothing else, and every run measures the same.
        OrvProcessor processor;
        const auto seed = hashText (bank + "/" + patch.name);
        seedVoices (processor, seed);

        Measured m;
        double energy = 0.0;
        std::vector<double> heard;
        for (int r = 0; r < renders; ++r)
        {
            // Each play follows a different history, as it would after other patches.
            scramble (processor, (int) (seed % 1000) + 17 * r);
            applyPatch (processor, values.data());
            const auto a = audition (processor, phrase);
            if (r == 0)
                m.mean = a;
            m.mean.finite = m.mean.finite && a.finite;
            m.mean.peak = std::max (m.mean.peak, a.peak);
            energy += std::pow (10.0, a.loudness / 10.0) / renders;
            heard.push_back (a.loudness);
        }

        m.mean.loudness = 10.0 * std::log10 (energy);
        double squares = 0.0;
        for (double l : heard)
        {
            m.spread = std::max (m.spread, std::abs (l - m.mean.loudness));
            squares += (l - m.mean.loudness) * (l - m.mean.loudness);
        }
        m.deviation = std::sqrt (squares / renders);
        m.trim = std::round (juce::jlimit (minTrim, maxTrim, trimFor (m.mean)) * 1000.0) / 1000.0;
        m.loudness = loudnessWithTrim (m.mean, m.trim);
        return m;
    }

    bool processorPlays (OrvProcessor& processor, const std::vector<DesignedBank>& banks)
    {
        for (int i = 0; i < 8; ++i)
        {
            const auto& patch = banks.front().patches[(size_t) i];
            const auto values = floatValues (patch);
            applyPatch (processor, values.data());
            if (audition (processor, referencePhrase (patch.category)).loudness > -100.0)
                return true;
        }
        return false;
    }

    std::vector<std::vector<Measured>> measureAll (const std::vector<DesignedBank>& banks, int numThreads, int renders)
    {
        std::vector<std::vector<Measured>> results (banks.size());
        std::vector<std::pair<size_t, size_t>> jobs;
        for (size_t b = 0; b < banks.size(); ++b)
        {
            results[b].resize (banks[b].patches.size());
            for (size_t p = 0; p < banks[b].patches.size(); ++p)
                jobs.emplace_back (b, p);
        }

        std::atomic<size_t> nextJob { 0 };
        std::atomic<int> done { 0 };
        std::vector<std::thread> workers;

        for (int t = 0; t < numThreads; ++t)
        {
            workers.emplace_back ([&]
            {
                for (size_t j = nextJob++; j < jobs.size(); j = nextJob++)
                {
                    const auto& bank = banks[jobs[j].first];
                    const auto& patch = bank.patches[jobs[j].second];
                    results[jobs[j].first][jobs[j].second] = measure (bank.info.stem, patch, renders);

                    if (++done % 64 == 0)
                        std::fprintf (stderr, "  measured %d of %d\n", done.load(), (int) jobs.size());
                }
            });
        }

        for (auto& w : workers)
            w.join();

        return results;
    }

    bool writeIfChanged (const juce::File& file, const juce::String& text)
    {
        if (file.existsAsFile() && file.loadFileAsString() == text)
            return true;
        return file.replaceWithText (text, false, false, nullptr);
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: orv_bank_designer <recipe folder> <resources folder> [--provisional] [--renders <n>] [--list]\n");
        return 2;
    }

    const juce::File recipes (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    bool provisional = false, list = false;
    int renders = 12;
    for (int i = 3; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        provisional = provisional || option == "--provisional";
        list = list || option == "--list";
        if (option == "--renders" && i + 1 < argc)
            renders = juce::jmax (1, juce::String (argv[++i]).getIntValue());
    }

    juce::StringArray errors;
    const auto banks = designBanks (recipes, errors);
    if (! errors.isEmpty())
    {
        for (const auto& e : errors)
            std::fprintf (stderr, "%s\n", e.toRawUTF8());
        return 1;
    }

    resources.createDirectory();
    for (const auto& bank : banks)
    {
        std::vector<BankLine> lines;
        for (const auto& patch : bank.patches)
            lines.push_back ({ patch.name, patch.values });
        if (! writeIfChanged (resources.getChildFile (bank.info.stem + ".csv"), writeBankText (lines)))
        {
            std::fprintf (stderr, "cannot write %s.csv\n", bank.info.stem.toRawUTF8());
            return 1;
        }
    }

    std::vector<std::vector<Measured>> measured;
    if (! provisional)
    {
        OrvProcessor probe;
        if (processorPlays (probe, banks))
        {
            std::fprintf (stderr, "measuring %d patches...\n", (int) (banks.size() * 128));
            measured = measureAll (banks, 4, renders);
        }
        else
        {
            std::fprintf (stderr, "the processor plays nothing yet: trims stay provisional (1.000)\n");
        }
    }

    bool ok = true;
    for (size_t b = 0; b < banks.size(); ++b)
    {
        const auto& bank = banks[b];
        std::vector<double> trims (bank.patches.size(), 1.0);
        std::map<int, int> counts;
        double low = 1.0e9, high = -1.0e9, trimLow = 1.0e9, trimHigh = 0.0, worstSpread = 0.0, worstDeviation = 0.0;

        for (size_t p = 0; p < bank.patches.size(); ++p)
        {
            const auto& patch = bank.patches[p];
            ++counts[(int) patch.category];
            if (measured.empty())
                continue;

            const auto& m = measured[b][p];
            trims[p] = m.trim;
            low = std::min (low, m.loudness - targetLoudness);
            high = std::max (high, m.loudness - targetLoudness);
            trimLow = std::min (trimLow, m.trim);
            trimHigh = std::max (trimHigh, m.trim);
            worstSpread = std::max (worstSpread, m.spread);
            worstDeviation = std::max (worstDeviation, m.deviation);

            const double peakIn = m.mean.peak * 0.14 * m.mean.volume * m.trim;
            const bool silent = m.mean.loudness < -100.0;
            const bool off = std::abs (m.loudness - targetLoudness) > 0.5;
            const bool unsteady = m.deviation > 0.35;

            if (list || silent || off || unsteady || ! m.mean.finite)
                std::printf ("%-8s %3d %-26s %-8s L %7.2f  trim %6.3f  peak %5.2f  spread %4.2f  sd %4.2f%s%s%s\n",
                             bank.info.stem.toRawUTF8(), (int) p, patch.name.toRawUTF8(),
                             categoryName (patch.category), m.mean.loudness, m.trim, peakIn, m.spread, m.deviation,
                             silent ? "  SILENT" : (off ? "  OUT OF TRIM RANGE" : ""),
                             unsteady ? "  UNSTEADY" : "", m.mean.finite ? "" : "  NOT FINITE");
            ok = ok && ! silent && m.mean.finite;
        }

        if (! writeIfChanged (resources.getChildFile ("trims_" + bank.info.stem + ".txt"), writeTrimsText (trims)))
        {
            std::fprintf (stderr, "cannot write trims_%s.txt\n", bank.info.stem.toRawUTF8());
            return 1;
        }

        juce::String summary;
        for (const auto& [category, count] : counts)
            summary << categoryName ((Category) category) << " " << count << ", ";
        std::printf ("%s \"%s\": %s\n", bank.info.stem.toRawUTF8(), bank.info.name.toRawUTF8(),
                     summary.dropLastCharacters (2).toRawUTF8());
        if (! measured.empty())
            std::printf ("    loudness after trim %+.2f .. %+.2f dB of %.1f LUFS, trims %.3f .. %.3f, "
                         "largest distance of one play from the mean %.2f dB (standard deviation at most %.2f dB)\n",
                         low, high, targetLoudness, trimLow, trimHigh, worstSpread, worstDeviation);
    }

    return ok ? 0 : 1;
}
