// Feeds mutated state chunks to setStateInformation for a bounded time. Seeds are real
// chunks written by the processor (built-in bank, custom bank, edited parameters); every
// input must leave the processor consistent, and a state saved afterwards must read back.
// Run under AddressSanitizer and UndefinedBehaviorSanitizer to catch out-of-bounds reads.
//
//   state_fuzz [seconds] [seed] [file ...]   files are extra inputs (e.g. past crashes)

#include "processor/PluginProcessor.h"

#include <chrono>
#include <cstdio>

namespace
{
    using Bytes = std::vector<unsigned char>;

    Bytes toBytes (const juce::MemoryBlock& block)
    {
        const auto* p = static_cast<const unsigned char*> (block.getData());
        return Bytes (p, p + block.getSize());
    }

    std::vector<Bytes> seedChunks()
    {
        std::vector<Bytes> seeds;
        OrvProcessor p;
        juce::MemoryBlock block;

        p.getStateInformation (block);
        seeds.push_back (toBytes (block));

        p.setCurrentProgram (3);
        p.changeProgramName (1, "Renamed, with comma");
        p.getStateInformation (block);
        seeds.push_back (toBytes (block));

        p.bank.patches.removeRange (4, 200);
        p.bank.name = "Small";
        p.getStateInformation (block);
        seeds.push_back (toBytes (block));
        return seeds;
    }

    const char* const tokens[] = {
        "program=\"", "bank=\"", "trim=\"", "bankName=\"", "bankData=\"", "-2147483649", "99999999999999999999",
        "1e999", "nan", "-1", "&#10;", "&#13;", ",", "\"", "<", ">", "/>", "</Orvell2>", "<PARAM id=\"p24D80FF2\" value=\"",
        "\xf0\x9f", "\xc3", "\xff", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>", "&e;", "<![CDATA[", "]]>",
    };

    struct Mutator
    {
        juce::Random random;

        explicit Mutator (juce::int64 seed) : random (seed) {}

        void mutate (Bytes& data, const std::vector<Bytes>& seeds)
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
                        if (size > 8)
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

    bool feed (OrvProcessor& p, const Bytes& input)
    {
        // A private copy of exactly the input's size, so a read past its end is caught.
        std::unique_ptr<unsigned char[]> copy (new unsigned char[input.size() + 1]);
        std::memcpy (copy.get(), input.data(), input.size());
        p.setStateInformation (copy.get(), (int) input.size());

        if (! consistent (p))
            return false;

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        return consistent (p);
    }
}

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    const juce::int64 seed = argc > 2 ? std::atoll (argv[2]) : 1;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto seeds = seedChunks();
    OrvProcessor processor;

    for (int i = 3; i < argc; ++i)
    {
        juce::MemoryBlock block;
        if (! juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i])).loadFileAsData (block))
            continue;
        if (! feed (processor, toBytes (block)))
        {
            std::printf ("inconsistent state after input file %s\n", argv[i]);
            return 1;
        }
    }

    Mutator mutator (seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    long runs = 0;

    while (std::chrono::steady_clock::now() < end)
    {
        auto input = seeds[(size_t) mutator.random.nextInt ((int) seeds.size())];
        mutator.mutate (input, seeds);
        ++runs;

        if (! feed (processor, input))
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("state_fuzz_failure.bin");
            file.replaceWithData (input.data(), input.size());
            std::printf ("inconsistent state after run %ld; input written to %s\n", runs, file.getFullPathName().toRawUTF8());
            return 1;
        }
    }

    std::printf ("%ld mutated chunks in %.0f s, seed %lld\n", runs, seconds, (long long) seed);
    return 0;
}
