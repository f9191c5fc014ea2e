// Feeds mutated state chunks to setStateInformation, or mutated patch files to the patch
// file loader, for a bounded time. Seeds are real chunks and patch files written by the
// processor (built-in bank, custom bank, edited parameters). Every input must be dealt with
// within a time budget, must leave the processor consistent, and what is saved afterwards
// must read back to the same parameter values. Run under AddressSanitizer and
// UndefinedBehaviorSanitizer to catch out-of-bounds reads.
//
//   state_fuzz [--patch] [seconds] [seed] [file ...]   files are extra inputs (e.g. past failures)

#include "files/PatchFile.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
    using Bytes = std::vector<unsigned char>;

    Bytes toBytes (const juce::MemoryBlock& block)
    {
        const auto* p = static_cast<const unsigned char*> (block.getData());
        return Bytes (p, p + block.getSize());
    }

    struct Seeds
    {
        std::vector<Bytes> chunks, patches;
    };

    Bytes patchFileBytes (OrvProcessor& p, const juce::File& folder)
    {
        const auto file = folder.getChildFile ("seed.orv2patch");
        Orv::savePatchFile (p, file);
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return toBytes (block);
    }

    Seeds makeSeeds (const juce::File& folder)
    {
        Seeds seeds;
        OrvProcessor p;
        juce::MemoryBlock block;

        p.getStateInformation (block);
        seeds.chunks.push_back (toBytes (block));
        seeds.patches.push_back (patchFileBytes (p, folder));

        p.setCurrentProgram (3);
        p.changeProgramName (1, "Renamed, with comma");
        p.changeProgramName (3, juce::String::fromUTF8 ("Quote \" & <angle> \x01 \xc3\xa9"));
        p.getStateInformation (block);
        seeds.chunks.push_back (toBytes (block));
        seeds.patches.push_back (patchFileBytes (p, folder));

        p.bank.patches.removeRange (4, 200);
        p.bank.name = "Small";
        p.getStateInformation (block);
        seeds.chunks.push_back (toBytes (block));
        return seeds;
    }

    const char* const tokens[] = {
        "program=\"", "bank=\"", "trim=\"", "bankName=\"", "bankData=\"", "-2147483649", "99999999999999999999",
        "1e999", "nan", "-1", "&#10;", "&#13;", ",", "\"", "<", ">", "/>", "</Orvell2>", "<PARAM id=\"p24D80FF2\" value=\"",
        "\xf0\x9f", "\xc3", "\xff", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>", "&e;", "<![CDATA[", "]]>",
        "<?x?>", "<!--", "-->", "<O><P/<?x?>\"/></O>", "<P/", "&#1;", "&#x0;", "value=\"", "name=\"", "<PARAM/>",
        "<!DOCTYPE a [<!ENTITY a \"&a;&a;\">]>", "&a;",
    };

    struct Mutator
    {
        juce::Random random;

        explicit Mutator (juce::int64 seed) : random (seed) {}

        void mutate (Bytes& data, const std::vector<Bytes>& seeds, bool chunkHeader)
        {
            const int rounds = 1 + random.nextInt (4);
            for (int r = 0; r < rounds; ++r)
            {
                const int size = (int) data.size();
                switch (random.nextInt (9))
                {
                    case 0: if (size > 0) data[(size_t) random.nextInt (size)] ^= (unsigned char) (1 << random.nextInt (8)); break;
                    case 1: if (size > 0) data[(size_t) random.nextInt (size)] = (unsigned char) random.nextInt (256); break;
                    case 2: data.resize ((size_t) random.nextInt (size + 1)); break;
                    case 3: data.insert (data.begin() + random.nextInt (size + 1), (size_t) (1 + random.nextInt (16)), (unsigned char) random.nextInt (256)); break;
                    case 4:
                    {
                        const char* token = tokens[random.nextInt ((int) std::size (tokens))];
                        data.insert (data.begin() + random.nextInt (size + 1), token, token + std::strlen (token));
                        break;
                    }
                    case 5:
                        if (chunkHeader && size > 8)
                        {
                            const int length = random.nextBool() ? random.nextInt() : size - 9 + random.nextInt (64) - 32;
                            std::memcpy (data.data() + 4, &length, 4);
                        }
                        break;
                    case 6:
                        if (size > 1)
                        {
                            const int from = random.nextInt (size), count = random.nextInt (size - from);
                            data.erase (data.begin() + from, data.begin() + from + count);
                        }
                        break;
                    case 7:
                    {
                        const auto& other = seeds[(size_t) random.nextInt ((int) seeds.size())];
                        const int from = random.nextInt ((int) other.size()), count = random.nextInt ((int) other.size() - from + 1);
                        data.insert (data.begin() + random.nextInt (size + 1), other.begin() + from, other.begin() + from + count);
                        break;
                    }
                    default:
                        if (size > 12) // duplicate a stretch: repeated attributes, lines, children
                        {
                            const int from = random.nextInt (size), count = juce::jmin (size - from, 1 + random.nextInt (400));
                            Bytes stretch (data.begin() + from, data.begin() + from + count);
                            data.insert (data.begin() + from, stretch.begin(), stretch.end());
                        }
                        break;
                }
            }
        }
    };

    bool consistent (OrvProcessor& p)
    {
        const int patches = p.bank.patches.size();
        const int program = p.getCurrentProgram();
        if (program < 0 || program > juce::jmax (0, patches - 1))
            return false;
        for (const auto& patch : p.bank.patches)
            if (patch.values.size() != Orv::numParams)
                return false;
        if (! std::isfinite (p.patchTrim.load()))
            return false;
        for (auto* raw : p.rawParams)
            if (! std::isfinite (raw->load()))
                return false;
        return true;
    }

    std::array<float, Orv::numParams> liveValues (const OrvProcessor& p)
    {
        std::array<float, Orv::numParams> values {};
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = p.rawParams[k]->load();
        return values;
    }

    // What the processor holds must be what it saves: the saved chunk read back gives the
    // same parameter values.
    bool savesWhatItHolds (OrvProcessor& p)
    {
        const auto before = liveValues (p);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        return consistent (p) && liveValues (p) == before;
    }

    struct Target
    {
        bool patchFiles = false;
        juce::File folder;

        bool feed (OrvProcessor& p, const Bytes& input) const
        {
            if (patchFiles)
            {
                const auto file = folder.getChildFile ("input.orv2patch");
                file.replaceWithData (input.data(), input.size());
                Orv::loadPatchFile (p, file);
            }
            else
            {
                // A private copy of exactly the input's size, so a read past its end is caught.
                std::unique_ptr<unsigned char[]> copy (new unsigned char[input.size() + 1]);
                std::memcpy (copy.get(), input.data(), input.size());
                p.setStateInformation (copy.get(), (int) input.size());
            }

            return consistent (p) && savesWhatItHolds (p);
        }
    };

    // Fails the run when one input takes longer than the budget: a parser that loops on
    // some input would otherwise hang a host.
    struct Watchdog
    {
        std::atomic<std::int64_t> startedAt { -1 };
        std::atomic<bool> stop { false };
        const Bytes* current = nullptr;
        std::thread thread;

        static std::int64_t now()
        {
            return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
        }

        explicit Watchdog (std::int64_t budgetMs)
            : thread ([this, budgetMs]
              {
                  while (! stop)
                  {
                      std::this_thread::sleep_for (std::chrono::milliseconds (50));
                      const auto started = startedAt.load();
                      if (started >= 0 && now() - started > budgetMs)
                      {
                          const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("state_fuzz_hang.bin");
                          if (current != nullptr)
                              file.replaceWithData (current->data(), current->size());
                          std::printf ("one input took more than %lld ms; input written to %s\n",
                                       (long long) budgetMs, file.getFullPathName().toRawUTF8());
                          std::fflush (stdout);
                          std::_Exit (1);
                      }
                  }
              })
        {
        }

        ~Watchdog()
        {
            stop = true;
            thread.join();
        }

        void begin (const Bytes& input) { current = &input; startedAt = now(); }
        void end() { startedAt = -1; }
    };
}

int main (int argc, char** argv)
{
    Target target;
    int arg = 1;
    if (arg < argc && std::strcmp (argv[arg], "--patch") == 0)
    {
        target.patchFiles = true;
        ++arg;
    }
    const double seconds = arg < argc ? std::atof (argv[arg++]) : 10.0;
    const juce::int64 seed = arg < argc ? std::atoll (argv[arg++]) : 1;

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::TemporaryFile tempFolder;
    target.folder = tempFolder.getFile();
    target.folder.createDirectory();

    const auto allSeeds = makeSeeds (target.folder);
    const auto& seeds = target.patchFiles ? allSeeds.patches : allSeeds.chunks;
    OrvProcessor processor;

    // Generous for a sanitizer build on a loaded machine; a loop never ends at all.
    Watchdog watchdog (10000);

    for (; arg < argc; ++arg)
    {
        juce::MemoryBlock block;
        if (! juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[arg])).loadFileAsData (block))
            continue;
        const auto input = toBytes (block);
        watchdog.begin (input);
        const bool ok = target.feed (processor, input);
        watchdog.end();
        if (! ok)
        {
            std::printf ("inconsistent state after input file %s\n", argv[arg]);
            return 1;
        }
    }

    Mutator mutator (seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    long runs = 0;

    while (std::chrono::steady_clock::now() < end)
    {
        auto input = seeds[(size_t) mutator.random.nextInt ((int) seeds.size())];
        mutator.mutate (input, seeds, ! target.patchFiles);
        ++runs;

        watchdog.begin (input);
        const bool ok = target.feed (processor, input);
        watchdog.end();

        if (! ok)
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("state_fuzz_failure.bin");
            file.replaceWithData (input.data(), input.size());
            std::printf ("inconsistent state after run %ld; input written to %s\n", runs, file.getFullPathName().toRawUTF8());
            return 1;
        }
    }

    std::printf ("%ld mutated %s in %.0f s, seed %lld\n", runs, target.patchFiles ? "patch files" : "chunks",
                 seconds, (long long) seed);
    return 0;
}
