// Renders a fixed MIDI phrase through the whole processor for many settings and keeps one hash
// of the raw output samples per render. A list written before a change and checked after it
// shows whether the change altered a single output sample.
//
//   render_compare write FILE                  render every case, write the list
//   render_compare check FILE [--quick] [--four-lanes]
//                                              render the cases of the list again (with
//                                              --quick those marked quick), compare hashes;
//                                              --four-lanes takes the engine's and the
//                                              reverb's 4-lane paths on processors that
//                                              have AVX2
//   render_compare dump FILE NAME OUT          write one listed case's raw floats (left,
//                                              right interleaved) to find where two builds part
//
// Each line of the list carries its whole case: the parameter values and trim it starts
// from, sample rate, block size and the parameter moves played during the render. So the
// list stays valid when the built-in banks change, and a check reads nothing but the list.
// The cases: every program of every built-in bank as it is, and once more with effects,
// mono, glide, arpeggiator or parameter moves forced, at 44.1, 48 and 96 kHz and odd block
// sizes; and every wave-table wave, LFO shape and LFO destination. Every voice's random
// generator is seeded, so the renders repeat exactly.

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr double seconds = 7.0;

    /** A parameter that moves during a render: from `from` (NaN: the value it has) to `to`
        between two times, in a straight line; a choice (start equal to end) steps. Later
        moves of the same parameter take over at their start, in the order listed. */
    struct Move
    {
        const char* name;
        float from, to;
        double start, end;
    };

    constexpr float held = std::numeric_limits<float>::quiet_NaN();

    /** Lines unheard and heard again and oscillators switched on and off while notes are
        held; volumes and the ring modulator and crusher levels. */
    const Move levelMoves[] = {
        { "Line A Mixer Volume", 0.0f, 8.0f, 0.8, 1.4 },
        { "Line B Mxer Volume", held, 0.0f, 0.2, 0.4 },
        { "Line B Mxer Volume", 0.0f, 7.0f, 3.05, 3.3 },
        { "Line A Amp Level", held, 2.0f, 2.5, 3.0 },
        { "Line A Amp Level", 2.0f, 9.0f, 4.0, 4.5 },
        { "Volume", held, 4.0f, 1.0, 1.5 },
        { "Volume", 4.0f, 8.0f, 5.0, 5.5 },
        { "Line B Saw Osc Level", 0.0f, 8.0f, 1.1, 1.3 },
        { "Line A PWM Osc Level", held, 0.0f, 0.5, 0.6 },
        { "Line A PWM Osc Level", 0.0f, 9.0f, 1.8, 2.0 },
        { "Line A sine Osc Level", 0.0f, 6.0f, 2.0, 2.5 },
        { "Ring Mod Mixer Volume", 0.0f, 3.0f, 1.5, 2.5 },
        { "Bit Crush Mixer Volume", 0.0f, 2.0f, 3.2, 3.6 },
    };

    /** Cutoffs, resonance, filter mix, pulse width and steps of waveform, octave and sub. */
    const Move toneMoves[] = {
        { "Line A LPF Freq", held, 5.5f, 0.1, 1.5 },
        { "Line A LPF Freq", 5.5f, 1.0f, 4.0, 5.0 },
        { "Line B LPF Freq", held, 0.5f, 0.3, 1.2 },
        { "Line B HPF Freq", held, 3.0f, 1.0, 2.0 },
        { "Line B HPF Freq", 3.0f, 0.0f, 3.0, 3.5 },
        { "Line A LPF Resonance", held, 8.5f, 0.5, 1.5 },
        { "Line B LPF HPF Mix", held, 10.0f, 0.6, 1.6 },
        { "Line B LPF HPF Mix", 10.0f, 0.0f, 4.0, 4.6 },
        { "Line A saw Osc Waveform", held, 3.0f, 0.8, 0.8 },
        { "Line A saw Osc Waveform", 3.0f, 0.0f, 1.9, 1.9 },
        { "Line A saw Osc Waveform", 0.0f, 9.0f, 3.3, 3.3 },
        { "Line B saw Osc Waveform", held, 10.0f, 1.2, 1.2 },
        { "Line A PWM Osc Width", held, 8.5f, 0.2, 2.0 },
        { "Line B Octave", held, 0.0f, 1.05, 1.05 },
        { "Line B Octave", 0.0f, 4.0f, 4.1, 4.1 },
        { "Line A SineSub", held, 2.0f, 1.5, 1.5 },
        { "Line A Filter to Amp Level", held, 3.0f, 2.0, 2.4 },
    };

    /** LFO, glide, vibrato, envelope times, effects, and mono and arpeggiator switched on. */
    const Move modulationMoves[] = {
        { "Line A LFO Mod Amount", held, 9.0f, 0.1, 1.0 },
        { "Line A LFO Rate", held, 3.0f, 0.5, 2.0 },
        { "Line A LFO Waveform", held, 1.0f, 0.7, 0.7 },
        { "Line A LFO Waveform", 1.0f, 5.0f, 1.3, 1.3 },
        { "Line A LFO Waveform", 5.0f, 6.0f, 3.1, 3.1 },
        { "Line A LFO Mod Destination", held, 3.0f, 0.9, 0.9 },
        { "Line A LFO Mod Destination", 3.0f, 0.0f, 1.7, 1.7 },
        { "Line A LFO Mod Destination", 0.0f, 5.0f, 3.3, 3.3 },
        { "Line B LFO or Sample and Hold", held, 1.0f, 1.1, 1.1 },
        { "Line B LFO Mod Amount", held, 7.0f, 1.0, 1.2 },
        { "Line B Glide Amount", held, -4.0f, 0.0, 0.5 },
        { "Line B Glide Amount", -4.0f, 0.0f, 4.5, 4.5 },
        { "Line A Vibrato Amount", held, 0.15f, 0.4, 1.4 },
        { "Line A Amp Release", held, 2.0f, 1.5, 1.7 },
        { "Line A Amp Attack", held, 0.0f, 2.9, 3.0 },
        { "Reverb Mix", held, 0.8f, 1.0, 2.0 },
        { "Reverb Size", held, 9.5f, 2.0, 3.0 },
        { "Line A Echo Mix", held, 6.0f, 0.5, 1.0 },
        { "ChorusOnOff", held, 1.0f, 1.6, 1.6 },
        { "ChorusOnOff", 1.0f, 0.0f, 4.4, 4.4 },
        { "Line B Mono Mode", held, 0.0f, 2.3, 2.3 },
        { "Line A Arp Mode", held, 1.0f, 4.0, 4.0 },
    };

    struct Script
    {
        const char* name;
        const Move* moves;
        size_t count;
    };

    const Script scripts[] = {
        { "still", nullptr, 0 },
        { "levels", levelMoves, std::size (levelMoves) },
        { "tone", toneMoves, std::size (toneMoves) },
        { "modulation", modulationMoves, std::size (modulationMoves) },
    };

    enum ScriptIndex { still, levels, tone, modulation };

    using Values = std::array<float, Orv::numParams>;

    struct Case
    {
        std::string name;       // where the state came from; unique in a list
        int rate = 48000;
        int block = 256;
        int script = still;
        bool quick = false;     // one of the few that the test run checks
        float trim = 1.0f;
        Values values {};       // plain parameter values (choices as label positions)
    };

    int paramIndex (const char* name)
    {
        const int k = Orv::findParam (name);
        if (k < 0)
        {
            std::fprintf (stderr, "no parameter named \"%s\"\n", name);
            std::abort();
        }
        return k;
    }

    void set (Values& values, const char* name, float plain) { values[(size_t) paramIndex (name)] = plain; }

    Values valuesOf (const Orv::Patch& patch)
    {
        Values values;
        for (int k = 0; k < Orv::numParams; ++k)
            values[(size_t) k] = Orv::bankToParam (k, patch.values[k]);
        return values;
    }

    //==============================================================================
    // Forced settings. Choices are label positions: Mono Mode "On=1,Off=0" is 0 for On,
    // Glide Type "Glide,N-Gliss" is 1 for N-Gliss.

    struct Setting
    {
        const char* name;
        float plain;
    };

    const Setting effectsOn[] = {
        { "ChorusOnOff", 1.0f }, { "Reverb Mix", 0.5f },
        { "Line A Echo Mix", 4.0f }, { "Line B Echo Mix", 4.0f },
        { "Line A Echo Repeat", 5.0f }, { "Line B Echo Repeat", 3.0f },
        { "Ring Mod Mixer Volume", 3.0f }, { "Ring Mod Volume Envelope Mod", 6.0f },
        { "Ring Mod Pitch Envelope Mod", 1.5f }, { "Ring Mod Attack", 2.0f }, { "Ring Mod Decay", 5.0f },
        { "Bit Crush Mixer Volume", 2.5f }, { "Bit Crush Tone", 1.3f }, { "Bit Crush Input", 2.0f },
    };

    const Setting monoOn[] = { { "Line A Mono Mode", 0.0f }, { "Line B Mono Mode", 0.0f } };

    const Setting glideOn[] = {
        { "Line A Glide Amount", -3.0f }, { "Line A Glide Type", 0.0f },
        { "Line B Glide Amount", -2.0f }, { "Line B Glide Type", 1.0f },
    };

    const Setting arpeggioOn[] = {
        { "Line A Arp Mode", 3.0f }, { "Line A Arp Keys Selector", 2.0f },
        { "Line B Arp Mode", 1.0f }, { "Line B Arp Keys Selector", 1.0f },
    };

    /** Both lines heard, so that what a case sets on either line sounds. */
    const Setting bothLinesHeard[] = {
        { "Line A Mixer Volume", 7.0f }, { "Line B Mxer Volume", 7.0f },
        { "Line A Amp Level", 8.0f }, { "Line B Amp Level", 8.0f },
    };

    template <size_t n>
    void force (Values& v, const Setting (&settings)[n])
    {
        for (const auto& setting : settings)
            set (v, setting.name, setting.plain);
    }

    enum class Variant { effects, mono, glide, monoGlide, arpeggio, levels, tone, modulation };
    const char* const variantNames[] = { "effects", "mono", "glide", "mono-glide", "arpeggio", "levels", "tone", "modulation" };
    constexpr int numVariants = 8;

    void applyVariant (Case& c, Variant variant)
    {
        switch (variant)
        {
            case Variant::effects:    force (c.values, effectsOn); break;
            case Variant::mono:       force (c.values, monoOn); break;
            case Variant::glide:      force (c.values, glideOn); break;
            case Variant::monoGlide:  force (c.values, monoOn); force (c.values, glideOn); break;
            case Variant::arpeggio:   force (c.values, arpeggioOn); break;
            case Variant::levels:     c.script = levels; break;
            case Variant::tone:       c.script = tone; break;
            case Variant::modulation: c.script = modulation; break;
        }
    }

    //==============================================================================
    /** Every program as it is, and once more with one of the variants, the rates and block
        sizes taken in turn; program 0 of each bank at further sizes; every wave, LFO shape
        and destination from one patch; and the quick set of the test run. */
    std::vector<Case> allCases()
    {
        const int rates[] = { 44100, 48000, 96000 };
        const int sizes[] = { 13, 97, 517, 256, 64 };
        std::vector<Case> cases;
        const auto& banks = Orv::factoryBanks();

        const auto programCase = [] (const Orv::Patch& patch, std::string name, int rate, int block)
        {
            Case c;
            c.name = std::move (name);
            c.rate = rate;
            c.block = block;
            c.trim = patch.trim;
            c.values = valuesOf (patch);
            return c;
        };

        for (size_t b = 0; b < banks.size(); ++b)
        {
            const auto& patches = banks[b].patches;

            for (int p = 0; p < patches.size(); ++p)
            {
                const auto prefix = "b" + std::to_string (b) + "p" + std::to_string (p);
                const int turn = p + (int) b;
                cases.push_back (programCase (patches.getReference (p), prefix + "-as-is",
                                              rates[turn % 3], sizes[turn % 4]));

                const auto variant = (Variant) (turn % numVariants);
                auto c = programCase (patches.getReference (p), prefix + "-" + variantNames[(int) variant],
                                      rates[(turn + 1) % 3], sizes[(turn + 1) % 5]);
                applyVariant (c, variant);
                cases.push_back (c);
            }

            // Program 0 of each bank, in the test run's set too.
            const auto& first = patches.getReference (0);
            const auto prefix = "b" + std::to_string (b) + "p0";
            Case extra[] = { programCase (first, prefix + "-as-is-7", 48000, 7),
                             programCase (first, prefix + "-as-is-1000", 44100, 1000),
                             programCase (first, prefix + "-mono-31", 96000, 31) };
            force (extra[2].values, monoOn);
            for (auto& c : extra)
            {
                c.quick = true;
                cases.push_back (c);
            }
        }

        // The test run's set: one patch in every variant, and at every rate.
        const auto& base = banks[0].patches.getReference (5);
        for (int r = 0; r < 3; ++r)
        {
            auto c = programCase (base, "quick-as-is-" + std::to_string (rates[r]), rates[r], sizes[r]);
            c.quick = true;
            cases.push_back (c);
        }

        for (int v = 0; v < numVariants; ++v)
        {
            auto c = programCase (base, std::string ("quick-") + variantNames[v], rates[v % 3], sizes[(v + 1) % 5]);
            applyVariant (c, (Variant) v);
            c.quick = true;
            cases.push_back (c);
        }

        // Every wave of the wave-table oscillator (0 is noise), line B a few waves further,
        // the table read alone and with the other oscillators.
        for (int w = 0; w < 11; ++w)
        {
            auto c = programCase (base, "wave-" + std::to_string (w), rates[w % 3], sizes[w % 5]);
            force (c.values, bothLinesHeard);
            set (c.values, "Line A saw Osc Waveform", (float) w);
            set (c.values, "Line B saw Osc Waveform", (float) ((w + 6) % 11));
            set (c.values, "Line A Saw Osc Level", 8.0f);
            set (c.values, "Line B Saw Osc Level", 6.0f);
            if (w % 2 == 0)
            {
                set (c.values, "Line A PWM Osc Level", 0.0f);
                set (c.values, "Line A sine Osc Level", 0.0f);
            }
            c.quick = true;
            cases.push_back (c);
        }

        // Every LFO shape with every destination on line A (the shape equal to the
        // destination's number in the quick set, so that each is checked once), line B in
        // other pairs, through each route; sample-and-hold on alternate cases of line B.
        for (int shape = 0; shape < 7; ++shape)
        {
            for (int destination = 0; destination < 7; ++destination)
            {
                auto c = programCase (base, "lfo-" + std::to_string (shape) + "-" + std::to_string (destination),
                                      rates[(shape + destination) % 3], sizes[(shape + 2 * destination) % 5]);
                auto& v = c.values;
                force (v, bothLinesHeard);
                set (v, "Line A LFO Waveform", (float) shape);
                set (v, "Line A LFO Mod Destination", (float) destination);
                set (v, "Line A LFO or Sample and Hold", 0.0f);
                set (v, "Line A LFO Mod Route", 0.0f);
                set (v, "Line A LFO Mod Amount", 7.0f);
                set (v, "Line A LFO Rate", 1.5f);
                set (v, "Line B LFO Waveform", (float) ((shape + 3) % 7));
                set (v, "Line B LFO Mod Destination", (float) ((destination + 2) % 7));
                set (v, "Line B LFO or Sample and Hold", (float) ((shape + destination) % 2));
                set (v, "Line B LFO Mod Route", (float) ((shape + destination) % 3));
                set (v, "Line B LFO Mod Amount", 6.0f);
                set (v, "Line B LFO Rate", -1.0f);
                set (v, "Line B SampleHold Lo Range", 2.0f);
                set (v, "Line B SampleHold Hi Range", 5.0f);
                c.quick = shape == destination;
                cases.push_back (c);
            }
        }

        return cases;
    }

    //==============================================================================
    /** The phrase, as (seconds, bytes): chords past eight voices, legato and fall-back for
        mono, controllers, an all-sound-off, a long hold and a silent tail. */
    juce::MidiBuffer phrase (double rate)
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

    /** The moves of a script, per parameter, with every start value known. */
    class Automation
    {
    public:
        Automation (const Script& script, const Values& values)
        {
            for (size_t m = 0; m < script.count; ++m)
            {
                const int k = paramIndex (script.moves[m].name);
                auto lane = std::find_if (lanes.begin(), lanes.end(), [k] (const Lane& l) { return l.param == k; });
                if (lane == lanes.end())
                    lane = lanes.insert (lanes.end(), { k, {}, values[(size_t) k] });

                auto move = script.moves[m];
                if (std::isnan (move.from))
                    move.from = lane->moves.empty() ? values[(size_t) k] : lane->moves.back().to;
                lane->moves.push_back (move);
            }
        }

        /** Sets the moving parameters as a host's automation does, at the start of a block. */
        void apply (OrvProcessor& processor, double time)
        {
            for (auto& lane : lanes)
            {
                float value = lane.moves.front().from;
                for (const auto& move : lane.moves)
                    if (time >= move.start)
                        value = time >= move.end ? move.to
                                                 : move.from + (move.to - move.from) * (float) ((time - move.start) / (move.end - move.start));

                if (value != lane.last)
                {
                    OrvTest::setPlain (processor, lane.param, value);
                    lane.last = value;
                }
            }
        }

    private:
        struct Lane
        {
            int param;
            std::vector<Move> moves;
            float last;
        };

        std::vector<Lane> lanes;
    };

    /** Renders one case; the output samples go to sink (left, right of each sample in turn
        within a block: left block then right block). */
    template <typename Sink>
    void render (const Case& c, Sink&& sink)
    {
        OrvProcessor processor;
        const double rate = c.rate;
        processor.setRateAndBufferSizeDetails (rate, c.block);
        processor.prepareToPlay (rate, c.block);

        std::int64_t n = 0;
        for (auto& line : processor.lines)
            for (auto& voice : line.voices)
                voice.random.setSeed (0x5eed + 7919 * ++n);

        for (int k = 0; k < Orv::numParams; ++k)
            OrvTest::setPlain (processor, k, c.values[(size_t) k]);
        processor.patchTrim.store (c.trim);

        Automation automation (scripts[c.script], c.values);
        const auto all = phrase (rate);
        const int total = (int) (seconds * rate);
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += c.block)
        {
            const int length = std::min (c.block, total - start);
            automation.apply (processor, start / rate);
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

    //==============================================================================
    // The list: one case a line,
    //   name rate block script quick|full hash energy trim value0 ... value187
    // the floats in their shortest form that reads back exactly.

    std::string hex (std::uint64_t v)
    {
        char text[17];
        std::snprintf (text, sizeof (text), "%016llx", (unsigned long long) v);
        return text;
    }

    std::string exactText (float v)
    {
        char text[32];
        const auto end = std::to_chars (text, text + sizeof (text), v).ptr;
        return std::string (text, end);
    }

    std::string lineOf (const Case& c, const Result& r)
    {
        char energy[32];
        std::snprintf (energy, sizeof (energy), "%.6g", r.energy);
        std::string line = c.name + " " + std::to_string (c.rate) + " " + std::to_string (c.block) + " "
                         + scripts[c.script].name + " " + (c.quick ? "quick" : "full") + " "
                         + hex (r.hash) + " " + energy + " " + exactText (c.trim);
        for (float v : c.values)
            line += " " + exactText (v);
        return line;
    }

    bool readFloat (const std::string& text, float& v)
    {
        const auto result = std::from_chars (text.data(), text.data() + text.size(), v);
        return result.ec == std::errc() && result.ptr == text.data() + text.size();
    }

    /** A listed case and the hash it had; false for a line that is no case. */
    bool parseLine (const std::string& line, Case& c, std::string& hash)
    {
        std::istringstream fields (line);
        std::string script, set, energy, number;
        if (! (fields >> c.name >> c.rate >> c.block >> script >> set >> hash >> energy >> number)
            || ! readFloat (number, c.trim))
            return false;

        c.quick = set == "quick";
        c.script = -1;
        for (int s = 0; s < (int) std::size (scripts); ++s)
            if (script == scripts[s].name)
                c.script = s;

        for (auto& v : c.values)
            if (! (fields >> number) || ! readFloat (number, v))
                return false;

        return c.script >= 0 && c.rate > 0 && c.block > 0 && ! (fields >> number);
    }

    bool readList (const std::string& file, std::vector<Case>& cases, std::vector<std::string>& hashes)
    {
        std::ifstream in (file);
        std::string line;
        int number = 0;
        while (std::getline (in, line))
        {
            ++number;
            Case c;
            std::string hash;
            if (! parseLine (line, c, hash))
            {
                std::fprintf (stderr, "%s:%d: not a case\n", file.c_str(), number);
                return false;
            }
            cases.push_back (std::move (c));
            hashes.push_back (hash);
        }
        if (cases.empty())
            std::fprintf (stderr, "%s: no cases\n", file.c_str());
        return ! cases.empty();
    }

    int usage()
    {
        std::fprintf (stderr, "usage: render_compare write FILE\n"
                              "       render_compare check FILE [--quick] [--four-lanes]\n"
                              "       render_compare dump FILE NAME OUT\n");
        return 2;
    }

    int write (const std::string& file)
    {
        const auto cases = allCases();
        const auto results = renderAll (cases);
        std::ofstream out (file);
        int silent = 0;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            out << lineOf (cases[i], results[i]) << "\n";
            silent += results[i].energy == 0.0 ? 1 : 0;
        }
        std::printf ("%zu renders written to %s (%d silent)\n", cases.size(), file.c_str(), silent);
        return out.good() ? 0 : 1;
    }

    int check (const std::string& file, bool quick)
    {
        std::vector<Case> listed;
        std::vector<std::string> hashes;
        if (! readList (file, listed, hashes))
            return 1;

        std::vector<Case> cases;
        std::vector<std::string> expected;
        for (size_t i = 0; i < listed.size(); ++i)
        {
            if (quick && ! listed[i].quick)
                continue;
            cases.push_back (listed[i]);
            expected.push_back (hashes[i]);
        }

        const auto results = renderAll (cases);
        int differing = 0;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            if (hex (results[i].hash) != expected[i])
            {
                ++differing;
                std::printf ("differs: %s\n", cases[i].name.c_str());
            }
        }

        std::printf ("%zu renders (%s path): %zu identical, %d differ\n", cases.size(),
                     Orv::Voice::wideVectors ? "AVX2" : "4-lane", cases.size() - (size_t) differing, differing);
        return differing == 0 ? 0 : 1;
    }

    int dump (const std::string& file, const std::string& name, const std::string& outFile)
    {
        std::vector<Case> listed;
        std::vector<std::string> hashes;
        if (! readList (file, listed, hashes))
            return 1;

        for (const auto& c : listed)
        {
            if (c.name != name)
                continue;

            std::ofstream out (outFile, std::ios::binary);
            std::vector<float> frames;
            const juce::ScopedNoDenormals noDenormals;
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
            return out.good() ? 0 : 1;
        }

        std::fprintf (stderr, "no case named %s in %s\n", name.c_str(), file.c_str());
        return 1;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::string> args (argv + 1, argv + argc);

    const auto option = [&args] (const char* name)
    {
        const auto found = std::find (args.begin(), args.end(), name);
        if (found == args.end())
            return false;
        args.erase (found);
        return true;
    };

    const bool quick = option ("--quick");
    if (option ("--four-lanes"))
    {
        Orv::Voice::wideVectors = false;
        Orv::Reverb::wideVectors = false;
    }

    if (args.size() == 2 && args[0] == "write")
        return write (args[1]);
    if (args.size() == 2 && args[0] == "check")
        return check (args[1], quick);
    if (args.size() == 4 && args[0] == "dump")
        return dump (args[1], args[2], args[3]);
    return usage();
}
