// Orvell2 bank designer.
//
// Builds the seven built-in banks from the recipes in tools/banks/recipes/, writes their bank
// texts resources/factory.csv and resources/bank0.csv ... bank5.csv, plays every patch through
// the real processor with its category's reference phrase, and writes the trims that bring all
// patches to one loudness before the soft clipper: resources/trims_<bank>.txt.
//
// Then every patch, with its trim, plays one common phrase (a chord, a line over three octaves,
// a held C7), and the output the host receives is checked: its loudness stays within 4 LU of
// its bank's median, its true peak at or below -1 dBTP and the soft clipper's gain reduction
// at or below 3 dB (the last two unless the recipe marks the patch as a distortion sound).
// Recipes whose banks break these limits, use a choice a choice box does not offer, or hold
// near copies of a patch (outside the Default bank) fail the run.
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
//     --list          print one line per patch: category, loudness, trim, peak, spread, and
//                     on the common phrase loudness, true peak, clipper reduction, centroid
//
// The output depends only on the recipes: patch variations are drawn from generators seeded
// by bank and patch name, and each patch is measured on a processor of its own whose voices'
// random generators are seeded the same way, twelve plays after twelve fixed histories.

#include "tools/banks/Audition.h"
#include "tools/banks/BankSet.h"
#include "tools/banks/BankText.h"
#include "tools/banks/SeededRandom.h"

#include <algorithm>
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
        OutputCheck output;        // the common phrase: energy-mean loudness, worst peaks
        double shift = 0.0;        // dB the trim moved from the category phrase's to keep limits
    };

    constexpr int commonPlays = 3;

    /** Room kept inside every limit when a trim moves, so that the small change of a bank's
        median that moved trims cause does not put a patch outside again. */
    constexpr double searchMargin = 0.3;

    std::vector<float> floatValues (const DesignedPatch& patch)
    {
        std::vector<float> v (Orv::numParams);
        for (int k = 0; k < Orv::numParams; ++k)
            v[(size_t) k] = (float) patch.values[(size_t) k];
        return v;
    }

    /** The common phrase's plays heard at a trim: the energy mean of their loudness, the
        worst of their peaks and clipper reductions, the mean of their centroids. */
    OutputCheck hear (const std::vector<PlayedOutput>& plays, double trim)
    {
        OutputCheck heard;
        heard.truePeak = -200.0;
        double energy = 0.0;
        for (const auto& play : plays)
        {
            const auto check = checkOutput (play, trim);
            energy += std::pow (10.0, check.loudness / 10.0) / (double) plays.size();
            heard.centroid += check.centroid / (double) plays.size();
            heard.truePeak = std::max (heard.truePeak, check.truePeak);
            heard.clipperReduction = std::max (heard.clipperReduction, check.clipperReduction);
            heard.finite = heard.finite && check.finite;
        }
        heard.loudness = 10.0 * std::log10 (energy);
        return heard;
    }

    /** Whether the common phrase keeps the limits, each narrowed by margin. */
    bool withinLimits (const OutputCheck& heard, double median, const DesignedPatch& patch, double margin)
    {
        const bool peaksAllowed = patch.distortion.isNotEmpty()
                               || (heard.truePeak <= truePeakCeiling - margin
                                   && heard.clipperReduction <= clipperReductionCeiling - margin);
        return peaksAllowed && std::abs (heard.loudness - median) <= loudnessBand - margin;
    }

    /** Plays a patch several times, each after a different history (oscillator and LFO
        phases, detune and random sources differ from play to play), and takes the energy
        mean of the loudness: the trim from its category phrase, then the output on the common
        phrase. With the median loudness of its bank on the common phrase, the trim may move
        to keep the limits. */
    Measured measure (const juce::String& bank, const DesignedPatch& patch, int renders, const double* median)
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

        // The common phrase, after histories of its own.
        std::vector<PlayedOutput> plays;
        for (int r = 0; r < commonPlays; ++r)
        {
            scramble (processor, (int) (seed % 997) + 29 * r + 5);
            applyPatch (processor, values.data());
            plays.push_back (playForOutput (processor, commonPhrase()));
        }
        m.output = hear (plays, m.trim);

        // Once the bank's median is known: where the common phrase breaks a limit, the trim
        // moves to the nearest value (at most maxTrimShift away, in steps of 0.1 dB) that keeps
        // every limit with a little room. Lowering the trim only lowers the peaks and the
        // loudness, so the step is found by bisection.
        if (median != nullptr && ! withinLimits (m.output, *median, patch, searchMargin))
        {
            const double loudnessTrim = m.trim;
            const bool raise = m.output.loudness < *median - loudnessBand + searchMargin;
            const double sign = raise ? 1.0 : -1.0;
            auto trimAt = [&] (int step)
            {
                const double shift = sign * 0.1 * step;
                return juce::jlimit (minTrim, maxTrim, std::round (loudnessTrim * std::pow (10.0, shift / 20.0) * 1000.0) / 1000.0);
            };
            // Whether the limit on the side the trim moves away from is kept.
            auto farSideKept = [&] (const OutputCheck& output)
            {
                if (raise)
                    return output.loudness >= *median - loudnessBand + searchMargin;
                const bool peaksKept = patch.distortion.isNotEmpty()
                                    || (output.truePeak <= truePeakCeiling - searchMargin
                                        && output.clipperReduction <= clipperReductionCeiling - searchMargin);
                return peaksKept && output.loudness <= *median + loudnessBand - searchMargin;
            };

            int low = 0, high = (int) std::lround (maxTrimShift * 10.0);
            auto heardHigh = hear (plays, trimAt (high));
            if (farSideKept (heardHigh))
            {
                while (high - low > 1)
                {
                    const int middle = (low + high) / 2;
                    const auto output = hear (plays, trimAt (middle));
                    if (farSideKept (output))
                    {
                        high = middle;
                        heardHigh = output;
                    }
                    else
                    {
                        low = middle;
                    }
                }
                if (withinLimits (heardHigh, *median, patch, searchMargin))
                {
                    m.trim = trimAt (high);
                    m.shift = sign * 0.1 * high;
                    m.output = heardHigh;
                    m.loudness = loudnessWithTrim (m.mean, m.trim);
                }
            }
        }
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

    using Job = std::pair<size_t, size_t>;  // bank, patch

    /** Measures the listed patches on numThreads threads into results; with medians (one per
        bank), trims may move to keep the common phrase's limits. */
    void measureAll (const std::vector<DesignedBank>& banks, const std::vector<Job>& jobs, int numThreads, int renders,
                     const std::vector<double>* medians, std::vector<std::vector<Measured>>& results)
    {
        std::atomic<size_t> nextJob { 0 };
        std::atomic<int> done { 0 };
        std::vector<std::thread> workers;

        for (int t = 0; t < numThreads; ++t)
        {
            workers.emplace_back ([&]
            {
                for (size_t j = nextJob++; j < jobs.size(); j = nextJob++)
                {
                    const auto [b, p] = jobs[j];
                    const auto& bank = banks[b];
                    results[b][p] = measure (bank.info.stem, bank.patches[p], renders,
                                             medians != nullptr ? &(*medians)[b] : nullptr);

                    if (++done % 64 == 0)
                        std::fprintf (stderr, "  measured %d of %d\n", done.load(), (int) jobs.size());
                }
            });
        }

        for (auto& w : workers)
            w.join();
    }

    double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const size_t half = values.size() / 2;
        return values.size() % 2 != 0 ? values[half] : 0.5 * (values[half - 1] + values[half]);
    }

    std::vector<double> commonMedians (const std::vector<std::vector<Measured>>& measured)
    {
        std::vector<double> medians;
        for (const auto& bank : measured)
        {
            std::vector<double> loudness;
            for (const auto& m : bank)
                loudness.push_back (m.output.loudness);
            medians.push_back (medianOf (loudness));
        }
        return medians;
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
            std::vector<Job> jobs;
            measured.resize (banks.size());
            for (size_t b = 0; b < banks.size(); ++b)
            {
                measured[b].resize (banks[b].patches.size());
                for (size_t p = 0; p < banks[b].patches.size(); ++p)
                    jobs.emplace_back (b, p);
            }
            std::fprintf (stderr, "measuring %d patches...\n", (int) jobs.size());
            measureAll (banks, jobs, 4, renders, nullptr, measured);

            // Patches outside the limits on the common phrase (or close to them) are measured
            // again, their trims free to move now that every bank's median is known; the
            // medians move a little with them, so this repeats until every patch is settled.
            for (int round = 0; round < 3; ++round)
            {
                const auto medians = commonMedians (measured);
                std::vector<Job> again;
                for (const auto& [b, p] : jobs)
                    if (! withinLimits (measured[b][p].output, medians[b], banks[b].patches[p], round == 0 ? 0.1 : 0.0))
                        again.push_back ({ b, p });
                if (again.empty())
                    break;
                std::fprintf (stderr, "trimming %d patches for the common phrase...\n", (int) again.size());
                measureAll (banks, again, 4, renders, &medians, measured);
            }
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

        double median = 0.0;
        if (! measured.empty())
            median = commonMedians (measured)[b];
        double quietest = 1.0e9, loudest = -1.0e9, worstPeak = -200.0, worstReduction = 0.0;
        juce::String quietestName, loudestName, worstPeakName, worstReductionName;
        int outOfBounds = 0, moved = 0;
        double largestShift = 0.0;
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
            const bool off = std::abs (m.loudness - targetLoudness - m.shift) > 0.5;
            const bool unsteady = m.deviation > 0.35;

            const auto& out = m.output;
            const double fromMedian = out.loudness - median;
            const bool distortion = patch.distortion.isNotEmpty();
            const bool outlier = std::abs (fromMedian) > loudnessBand;
            const bool over = ! distortion && out.truePeak > truePeakCeiling;
            const bool crushed = ! distortion && out.clipperReduction > clipperReductionCeiling;

            if (fromMedian < quietest) { quietest = fromMedian; quietestName = patch.name; }
            if (fromMedian > loudest) { loudest = fromMedian; loudestName = patch.name; }
            if (! distortion && out.truePeak > worstPeak) { worstPeak = out.truePeak; worstPeakName = patch.name; }
            if (! distortion && out.clipperReduction > worstReduction) { worstReduction = out.clipperReduction; worstReductionName = patch.name; }

            if (list || silent || off || unsteady || ! m.mean.finite || outlier || over || crushed || ! out.finite)
                std::printf ("%-8s %3d %-26s %-8s L %7.2f  trim %6.3f  peak %5.2f  spread %4.2f  sd %4.2f"
                             "  | %+6.2f LU  %+6.2f dBTP  GR %5.2f dB  %5.0f Hz  trim moved %+4.1f dB%s%s%s%s%s%s%s\n",
                             bank.info.stem.toRawUTF8(), (int) p, patch.name.toRawUTF8(),
                             categoryName (patch.category), m.mean.loudness, m.trim, peakIn, m.spread, m.deviation,
                             fromMedian, out.truePeak, out.clipperReduction, out.centroid, m.shift,
                             silent ? "  SILENT" : (off ? "  OUT OF TRIM RANGE" : ""),
                             unsteady ? "  UNSTEADY" : "", m.mean.finite && out.finite ? "" : "  NOT FINITE",
                             outlier ? "  LOUDNESS OUTLIER" : "", over ? "  OVER" : "", crushed ? "  CLIPPER CRUSHES" : "",
                             distortion ? "  (distortion sound)" : "");
            ok = ok && ! silent && m.mean.finite && out.finite;
            moved += m.shift != 0.0 ? 1 : 0;
            largestShift = std::max (largestShift, std::abs (m.shift));
            outOfBounds += (outlier || over || crushed) ? 1 : 0;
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
        if (! measured.empty())
        {
            std::printf ("    common phrase: median %.2f LUFS, %+.2f LU (%s) .. %+.2f LU (%s); true peak at most %+.2f dBTP (%s), "
                         "clipper reduction at most %.2f dB (%s)%s\n",
                         median, quietest, quietestName.toRawUTF8(), loudest, loudestName.toRawUTF8(),
                         worstPeak, worstPeakName.toRawUTF8(), worstReduction, worstReductionName.toRawUTF8(),
                         outOfBounds > 0 ? "" : ", all within bounds");
            if (moved > 0)
                std::printf ("    %d trims moved from the category phrase's to keep the limits, by at most %.1f dB\n",
                             moved, largestShift);
            if (outOfBounds > 0)
                std::printf ("    %d patches out of bounds on the common phrase\n", outOfBounds);
            ok = ok && outOfBounds == 0;
        }
    }

    return ok ? 0 : 1;
}
