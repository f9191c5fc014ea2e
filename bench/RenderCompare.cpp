// Renders a fixed MIDI phrase through the whole processor for programs of every built-in bank,
// as they are and with effects, mono or arpeggiator forced on, at several odd block sizes, and
// keeps one hash of the raw output samples per render. A list written before a change and
// checked after it shows whether the change altered a single output sample.
//
//   render_compare write FILE [--quick]        render every case, write the hash list
//   render_compare check FILE [--quick]        render again, compare with the list
//   render_compare dump BANK PROGRAM VARIANT BLOCK FILE
//                                              write one render's raw floats (left, right
//                                              interleaved) to find where two builds part
//
// Every voice's random generator is seeded, so the renders repeat exactly.

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double seconds = 7.0;

    enum class Variant { asIs, effects, mono, arpeggio };
    const char* const variantNames[] = { "as-is", "effects", "mono", "arpeggio" };

    struct Case
    {
        int bank, program;
        Variant variant;
        int block;

        std::string key() const
        {
            return std::to_string (bank) + " " + std::to_string (program) + " " + variantNames[(int) variant]
                 + " " + std::to_string (block);
        }
    };

    /** Every program as it is at one block size; every program once more with one of the
        forced variants at another; program 0 of each bank at further sizes. */
    std::vector<Case> allCases (bool quick)
    {
        const int sizes[] = { 13, 97, 517, 256 };
        std::vector<Case> cases;
        const int banks = (int) Orv::factoryBanks().size();

        for (int b = 0; b < banks; ++b)
        {
            const int programs = (int) Orv::factoryBanks()[(size_t) b].patches.size();

            for (int p = 0; p < programs; p += quick ? 9 : 1)
            {
                cases.push_back ({ b, p, Variant::asIs, sizes[(p + b) % 4] });
                cases.push_back ({ b, p, (Variant) (1 + (p + b) % 3), sizes[(p + b + 1) % 3] });
            }

            cases.push_back ({ b, 0, Variant::asIs, 7 });
            cases.push_back ({ b, 0, Variant::effects, 31 });
            cases.push_back ({ b, 0, Variant::mono, 1000 });
        }

        return cases;
    }

    void setNamed (OrvProcessor& p, const char* name, float plain)
    {
        if (Orv::findParam (name) >= 0)
            OrvTest::setPlain (p, name, plain);
    }

    void applyPatch (OrvProcessor& p, const Orv::Patch& patch)
    {
        for (int k = 0; k < Orv::numParams; ++k)
            OrvTest::setPlain (p, k, Orv::bankToParam (k, patch.values[k]));
        p.patchTrim.store (patch.trim);
    }

    void applyVariant (OrvProcessor& p, Variant variant)
    {
        switch (variant)
        {
            case Variant::effects:
                setNamed (p, "ChorusOnOff", 1.0f);
                setNamed (p, "Reverb Mix", 0.5f);
                setNamed (p, "Line A Echo Mix", 4.0f);
                setNamed (p, "Line B Echo Mix", 4.0f);
                setNamed (p, "Line A Echo Repeat", 5.0f);
                setNamed (p, "Line B Echo Repeat", 3.0f);
                setNamed (p, "Ring Mod Mixer Volume", 3.0f);
                setNamed (p, "Ring Mod Volume Envelope Mod", 6.0f);
                setNamed (p, "Ring Mod Pitch Envelope Mod", 1.5f);
                setNamed (p, "Ring Mod Attack", 2.0f);
                setNamed (p, "Ring Mod Decay", 5.0f);
                setNamed (p, "Bit Crush Mixer Volume", 2.5f);
                setNamed (p, "Bit Crush Tone", 1.3f);
                setNamed (p, "Bit Crush Input", 2.0f);
                break;

            case Variant::mono:
                setNamed (p, "Line A Mono Mode", 1.0f);
                setNamed (p, "Line B Mono Mode", 1.0f);
                break;

            case Variant::arpeggio:
                setNamed (p, "Line A Arp Mode", 3.0f);
                setNamed (p, "Line A Arp Keys Selector", 2.0f);
                setNamed (p, "Line B Arp Mode", 1.0f);
                setNamed (p, "Line B Arp Keys Selector", 1.0f);
                break;

            case Variant::asIs:
                break;
        }
    }

    /** The phrase, as (seconds, bytes): chords past eight voices, legato and fall-back for
        mono, controllers, an all-sound-off, a long hold and a silent tail. */
    juce::MidiBuffer phrase()
    {
        struct Event { double time; juce::MidiMessage message; };
        using M = juce::MidiMessage;
        const Event events[] = {
            { 0.010, M::noteOn (1, 48, (juce::uint8) 100) },
            { 0.050, M::noteOn (1, 52, (juce::uint8) 80) },
            { 0.051, M::noteOn (2, 55, (juce::uint8) 127) },
            { 0.300, M::pitchWheel (1, 10000) },
            { 0.310, M::controllerEvent (1, 1, 64) },
            { 0.320, M::channelPressureChange (1, 50) },
            { 0.500, M::noteOff (1, 52) },
            { 0.600, M::noteOn (1, 60, (juce::uint8) 90) },
            { 0.620, M::noteOn (1, 64, (juce::uint8) 70) },
            { 0.900, M::noteOff (1, 64) },
            { 1.000, M::noteOn (1, 67, (juce::uint8) 100) },
            { 1.010, M::noteOn (1, 71, (juce::uint8) 30) },
            { 1.020, M::noteOn (1, 72, (juce::uint8) 110) },
            { 1.030, M::noteOn (1, 76, (juce::uint8) 60) },
            { 1.040, M::noteOn (1, 79, (juce::uint8) 1) },
            { 1.300, M::aftertouchChange (1, 60, 90) },
            { 1.600, M::noteOff (1, 55) },
            { 1.600, M::noteOff (1, 60) },
            { 1.610, M::noteOff (1, 67) },
            { 1.620, M::noteOff (1, 71) },
            { 1.630, M::noteOff (1, 72) },
            { 1.640, M::noteOff (1, 76) },
            { 1.650, M::noteOff (1, 79) },
            { 2.000, M::pitchWheel (1, 8192) },
            { 2.010, M::channelPressureChange (1, 0) },
            { 2.200, M::noteOff (1, 48) },
            { 3.000, M::noteOn (1, 62, (juce::uint8) 64) },
            { 3.100, M::noteOff (1, 62) },
            { 3.200, M::noteOn (1, 65, (juce::uint8) 100) },
            { 3.400, M::controllerEvent (1, 123, 0) },
            { 3.500, M::noteOn (1, 70, (juce::uint8) 100) },
            { 4.000, M::noteOn (1, 58, (juce::uint8) 84) },
            { 4.300, M::controllerEvent (1, 1, 0) },
            { 5.500, M::noteOff (1, 70) },
            { 5.520, M::noteOff (1, 58) },
        };

        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.message, (int) (e.time * rate));
        return midi;
    }

    /** Renders one case; the output samples go to sink (left, right of each sample in turn
        within a block: left block then right block). */
    template <typename Sink>
    void render (const Case& c, Sink&& sink)
    {
        OrvProcessor processor;
        std::int64_t n = 0;
        for (auto& line : processor.lines)
            for (auto& voice : line.voices)
                voice.random.setSeed (0x5eed + 7919 * ++n);

        processor.setRateAndBufferSizeDetails (rate, c.block);
        processor.prepareToPlay (rate, c.block);

        const auto& patch = Orv::factoryBanks()[(size_t) c.bank].patches.getReference (c.program);
        applyPatch (processor, patch);
        applyVariant (processor, c.variant);

        const auto all = phrase();
        const int total = (int) (seconds * rate);
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += c.block)
        {
            const int length = std::min (c.block, total - start);
            midi.clear();
            midi.addEvents (all, start, length, -start);

            if (buffer.getNumSamples() != length)
                buffer.setSize (2, length, false, false, true);

            buffer.clear();
            processor.processBlock (buffer, midi);
            sink (buffer.getReadPointer (0), buffer.getReadPointer (1), length);
        }
    }

    struct Result
    {
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        double energy = 0.0;
    };

    Result hashOf (const Case& c)
    {
        Result r;
        render (c, [&r] (const float* left, const float* right, int length)
        {
            for (const float* channel : { left, right })
                for (int i = 0; i < length; ++i)
                {
                    std::uint32_t bits;
                    std::memcpy (&bits, channel + i, sizeof (bits));
                    for (int b = 0; b < 4; ++b)
                    {
                        r.hash ^= (bits >> (8 * b)) & 0xffu;
                        r.hash *= 0x100000001b3ULL;
                    }
                    r.energy += (double) channel[i] * (double) channel[i];
                }
        });
        return r;
    }

    std::vector<Result> renderAll (const std::vector<Case>& cases)
    {
        std::vector<Result> results (cases.size());
        std::atomic<size_t> next { 0 };
        std::atomic<size_t> done { 0 };
        const unsigned threads = std::max (1u, std::min (4u, std::thread::hardware_concurrency()));

        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back ([&]
            {
                const juce::ScopedNoDenormals noDenormals;
                for (size_t i; (i = next++) < cases.size(); )
                {
                    results[i] = hashOf (cases[i]);
                    const size_t d = ++done;
                    if (d % 100 == 0)
                        std::fprintf (stderr, "%zu / %zu\n", d, cases.size());
                }
            });

        for (auto& t : pool)
            t.join();
        return results;
    }

    std::string hex (std::uint64_t v)
    {
        char text[17];
        std::snprintf (text, sizeof (text), "%016llx", (unsigned long long) v);
        return text;
    }

    int usage()
    {
        std::fprintf (stderr, "usage: render_compare write|check FILE [--quick]\n"
                              "       render_compare dump BANK PROGRAM VARIANT BLOCK FILE\n");
        return 2;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::vector<std::string> args (argv + 1, argv + argc);

    if (args.size() == 6 && args[0] == "dump")
    {
        Case c { std::stoi (args[1]), std::stoi (args[2]), Variant::asIs, std::stoi (args[4]) };
        for (int v = 0; v < 4; ++v)
            if (args[3] == variantNames[v])
                c.variant = (Variant) v;

        std::ofstream out (args[5], std::ios::binary);
        std::vector<float> frames;
        render (c, [&] (const float* left, const float* right, int length)
        {
            frames.resize ((size_t) length * 2);
            for (int i = 0; i < length; ++i)
            {
                frames[(size_t) i * 2] = left[i];
                frames[(size_t) i * 2 + 1] = right[i];
            }
            out.write (reinterpret_cast<const char*> (frames.data()), (std::streamsize) (frames.size() * sizeof (float)));
        });
        return 0;
    }

    if (args.size() < 2 || (args[0] != "write" && args[0] != "check"))
        return usage();

    const bool quick = args.size() > 2 && args[2] == "--quick";
    const auto cases = allCases (quick);
    const auto results = renderAll (cases);

    if (args[0] == "write")
    {
        std::ofstream out (args[1]);
        int silent = 0;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            out << cases[i].key() << " " << hex (results[i].hash) << " " << results[i].energy << "\n";
            silent += results[i].energy == 0.0 ? 1 : 0;
        }
        std::printf ("%zu renders written to %s (%d silent)\n", cases.size(), args[1].c_str(), silent);
        return 0;
    }

    std::map<std::string, std::string> reference;
    {
        std::ifstream in (args[1]);
        std::string line;
        while (std::getline (in, line))
        {
            std::istringstream fields (line);
            std::string b, p, v, n, h;
            if (fields >> b >> p >> v >> n >> h)
                reference[b + " " + p + " " + v + " " + n] = h;
        }
    }

    int differing = 0, missing = 0;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto found = reference.find (cases[i].key());
        if (found == reference.end())
        {
            ++missing;
            continue;
        }
        if (found->second != hex (results[i].hash))
        {
            ++differing;
            std::printf ("differs: %s\n", cases[i].key().c_str());
        }
    }

    std::printf ("%zu renders: %zu identical, %d differ, %d not in the list\n", cases.size(),
                 cases.size() - (size_t) differing - (size_t) missing, differing, missing);
    return differing == 0 && missing == 0 ? 0 : 1;
}
