// The whole plug-in's cost: CPU time per second of audio at 48 kHz in blocks of 256 (and of
// 32, where the fixed cost of a block weighs most), with sixteen sounding voices (eight per
// line) and echo, chorus and reverb on, with no notes at all, and with a built-in program's
// key or chord held; a program with a line nobody hears; and the first block of a fresh
// instance. Reported as the counter "ms_cpu_per_s_audio". Last, note-ons that never get their
// note-off, with and without the arpeggiators taking the keys: the worst and mean block.

#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    void set (OrvProcessor& p, const char* name, float plain) { OrvTest::setPlain (p, name, plain); }

    void setBoth (OrvProcessor& p, const char* suffix, float plain)
    {
        set (p, (juce::String ("Line A ") + suffix).toRawUTF8(), plain);
        set (p, (juce::String ("Line B ") + suffix).toRawUTF8(), plain);
    }

    // A typical two-line patch: pulse, wave and sine on both lines, both filters, LFO and
    // vibrato moving, long sustain so that all sixteen voices keep sounding.
    void typicalPatch (OrvProcessor& p, bool effects)
    {
        set (p, "KeySplitOnOff", 0.0f);
        setBoth (p, "Mono Mode", 1.0f);
        setBoth (p, "Arp Mode", 0.0f);
        setBoth (p, "PWM Osc Level", 6.0f);
        setBoth (p, "Saw Osc Level", 6.0f);
        setBoth (p, "saw Osc Waveform", 1.0f);
        set (p, "Line A sine Osc Level", 4.0f);
        set (p, "Line B Sine Osc Level", 4.0f);
        setBoth (p, "LPF HPF Mix", 3.0f);
        setBoth (p, "LFO Mod Amount", 3.0f);
        setBoth (p, "LFO Mod Destination", 3.0f);
        setBoth (p, "Vibrato Amount", 0.02f);
        setBoth (p, "Amp Sustain", 8.0f);
        setBoth (p, "Amp Level", 7.0f);
        set (p, "Line A Mixer Volume", 7.0f);
        set (p, "Line B Mxer Volume", 7.0f);
        set (p, "Line2GateDelay", 0.0f);
        set (p, "ChorusOnOff", effects ? 1.0f : 0.0f);
        set (p, "Reverb Mix", effects ? 0.0f : -5.0f);
        setBoth (p, "Echo Mix", effects ? 5.0f : 0.0f);
        setBoth (p, "Echo Repeat", effects ? 4.0f : 0.0f);
    }

    void run (benchmark::State& state, int notes)
    {
        const int blockSize = (int) state.range (0);
        OrvProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        typicalPatch (processor, true);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);       // takes the program change of construction
        for (int i = 0; i < notes; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * (i % 8) + (i / 8), (juce::uint8) 100), 0);

        long blocks = 0;
        processor.processBlock (buffer, midi);       // the notes start together
        midi.clear();

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            ++blocks;
        }

        int sounding = 0;
        for (const auto& line : processor.lines)
            for (const auto& voice : line.voices)
                sounding += voice.active ? 1 : 0;

        state.counters["voices"] = sounding;
        // CPU ms per second of audio = seconds per block / block duration * 1000
        state.counters["ms_cpu_per_s_audio"] = benchmark::Counter ((double) blocks * blockSize / rate / 1000.0,
                                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.SetItemsProcessed ((int64_t) blocks * blockSize);
    }

    void SixteenVoicesAllEffects (benchmark::State& state) { run (state, 16); }
    void Idle (benchmark::State& state) { run (state, 0); }

    // A built-in program as it stands: "Soft Horns", both lines polyphonic, one key or a chord
    // of eight held and struck again every five seconds, in blocks of 256. The cost of a held
    // note is the difference of the two over 7.
    void SoftHorns (benchmark::State& state)
    {
        const int notes = (int) state.range (0);
        constexpr int blockSize = 256;
        OrvProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        for (int program = 0; program < processor.getNumPrograms(); ++program)
            if (processor.getProgramName (program) == "Soft Horns")
                processor.setCurrentProgram (program);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int strikeEvery = (int) (5.0 * rate) / blockSize;
        long blocks = 0;

        for (auto _ : state)
        {
            if (blocks % strikeEvery == 0)
            {
                for (int i = 0; i < notes; ++i)
                {
                    const int key = 48 + 3 * i;
                    midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 1);
                }
            }

            processor.processBlock (buffer, midi);
            midi.clear();
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            ++blocks;
        }

        state.counters["ms_cpu_per_s_audio"] = benchmark::Counter ((double) blocks * blockSize / rate / 1000.0,
                                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

namespace
{
    // The first built-in program of bank 0 with a line at mixer level 0 that feeds neither the
    // ring modulator nor the crusher, both lines playing every key polyphonically.
    int programWithUnheardLine (OrvProcessor& processor)
    {
        const auto& patches = Orv::factoryBanks()[0].patches;
        const auto plain = [&] (int index) { return processor.rawParams[(size_t) index]->load(); };
        const auto& shared = Orv::sharedIds();

        for (int program = 0; program < patches.size(); ++program)
        {
            const auto& patch = patches.getReference (program);
            for (int k = 0; k < Orv::numParams; ++k)
                OrvTest::setPlain (processor, k, Orv::bankToParam (k, patch.values[k]));

            bool polyphonic = plain (shared[Orv::SharedSlot::keySplitOnOff]) < 0.5f;
            for (int line = 0; line < 2; ++line)
            {
                const auto& ids = Orv::lineIds (line);
                const int mono = ids[Orv::LineSlot::monoMode];
                polyphonic = polyphonic && Orv::choiceNumber (mono, (int) plain (mono)) < 0.5f
                          && plain (ids[Orv::LineSlot::arpMode]) < 0.5f;
            }

            const auto routing = processor.readRouting();
            if (polyphonic && (! routing.hears (0) || ! routing.hears (1)))
                return program;
        }

        return 0;
    }

    void addChord (juce::MidiBuffer& midi, int offset)
    {
        for (int i = 0; i < 8; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), offset);
    }

    // Bank 0's first program with a line nobody hears, an eight-note chord held, blocks of 256.
    void UnheardLineChord (benchmark::State& state)
    {
        constexpr int blockSize = 256;
        OrvProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        const int program = programWithUnheardLine (processor);
        processor.setCurrentProgram (program);
        state.SetLabel (std::to_string (program) + " " + processor.getProgramName (program).toStdString());

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        addChord (midi, 0);
        processor.processBlock (buffer, midi);
        midi.clear();
        long blocks = 0;

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            ++blocks;
        }

        state.counters["ms_cpu_per_s_audio"] = benchmark::Counter ((double) blocks * blockSize / rate / 1000.0,
                                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // The first block of a fresh, prepared instance of "Soft Horns" with an eight-note chord
    // struck in it, against the same instance's steady blocks with the chord held: the time of
    // the first block is the benchmark's, and "steady_blocks" says how many steady blocks it
    // costs (each steady block the median of 32). With a cold cache (argument 1), 64 MB of
    // other memory is written before the first block, as other programs would while a host
    // runs the instance silent: what the block reads first comes from memory.
    void FirstBlockWithChord (benchmark::State& state)
    {
        constexpr int blockSize = 256;
        using Clock = std::chrono::steady_clock;
        std::vector<double> ratios;
        std::vector<char> elsewhere (state.range (0) != 0 ? (size_t) 64 << 20 : 0);

        for (auto _ : state)
        {
            auto processor = std::make_unique<OrvProcessor>();
            processor->setRateAndBufferSizeDetails (rate, blockSize);
            processor->prepareToPlay (rate, blockSize);

            for (int program = 0; program < processor->getNumPrograms(); ++program)
                if (processor->getProgramName (program) == "Soft Horns")
                    processor->setCurrentProgram (program);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            addChord (midi, 0);

            for (size_t i = 0; i < elsewhere.size(); i += 64)
                elsewhere[i] = (char) (elsewhere[i] + 1);
            benchmark::ClobberMemory();

            const auto t0 = Clock::now();
            processor->processBlock (buffer, midi);
            const double first = std::chrono::duration<double> (Clock::now() - t0).count();
            state.SetIterationTime (first);
            midi.clear();

            std::vector<double> steady;
            for (int i = 0; i < 32; ++i)
            {
                const auto t = Clock::now();
                processor->processBlock (buffer, midi);
                steady.push_back (std::chrono::duration<double> (Clock::now() - t).count());
            }

            std::nth_element (steady.begin(), steady.begin() + 16, steady.end());
            ratios.push_back (first / steady[16]);
        }

        std::nth_element (ratios.begin(), ratios.begin() + (long) ratios.size() / 2, ratios.end());
        state.counters["steady_blocks"] = ratios[ratios.size() / 2];
    }
}

namespace
{
    // Note-ons with no note-off, as a stuck controller, a pad that sends only note-ons or a
    // damaged MIDI file deliver them: keys struck again and again, repeats and distinct notes.
    // Argument: 0 arpeggiators off, 1 keys routed to the arpeggiators only ("B"), 2 to the
    // arpeggiators and the lines ("A+B"); the arpeggiators run Up+Down over four octaves.
    // Blocks of 256 at 48 kHz; each block is timed on its own.
    int strayNote (long i) { return 36 + (int) ((i * 7) % 61); }

    std::unique_ptr<OrvProcessor> strayNoteProcessor (int routing)
    {
        constexpr int blockSize = 256;
        auto processor = std::make_unique<OrvProcessor>();
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        typicalPatch (*processor, true);

        if (routing > 0)
        {
            setBoth (*processor, "Arp Mode", 3.0f);                    // "Up+Down"
            setBoth (*processor, "Arp Oct Range", 3.0f);               // four octaves
            setBoth (*processor, "Arp Keys Selector", (float) routing);
            set (*processor, "Line A Clock Divide", 22.0f);             // "16"
            set (*processor, "Line B Arp Clock Divide", 22.0f);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);      // takes the program change of construction
        return processor;
    }

    struct BlockTimes
    {
        double worst = 0.0, total = 0.0;
        long count = 0;

        // Processes one block, timed on its own.
        void run (benchmark::State& state, OrvProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
        {
            const auto t0 = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            state.SetIterationTime (seconds);
            worst = std::max (worst, seconds);
            total += seconds;
            ++count;
        }

        void report (benchmark::State& state) const
        {
            state.counters["worst_ms"] = worst * 1000.0;
            state.counters["mean_ms"] = count > 0 ? total / (double) count * 1000.0 : 0.0;
        }
    };

    // 100,000 note-ons spread over one block, the same instance taking one such block per
    // iteration: lists that grow with every key make each block slower than the one before.
    void StrayNotesInOneBlock (benchmark::State& state)
    {
        constexpr long notes = 100000;
        auto processor = strayNoteProcessor ((int) state.range (0));
        juce::AudioBuffer<float> buffer (2, 256);

        // Filled from the last position back, so that each event finds its place at once.
        juce::MidiBuffer flood, midi;
        for (int position = 255; position >= 0; --position)
            for (long i = position; i < notes; i += 256)
                flood.addEvent (juce::MidiMessage::noteOn (1, strayNote (i), (juce::uint8) 100), position);

        BlockTimes times;
        for (auto _ : state)
        {
            midi = flood;
            times.run (state, *processor, buffer, midi);
        }

        times.report (state);
    }

    // One note-on in every block, 100,000 blocks (about nine minutes of audio).
    void StrayNoteEveryBlock (benchmark::State& state)
    {
        auto processor = strayNoteProcessor ((int) state.range (0));
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        BlockTimes times;

        for (auto _ : state)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, strayNote (times.count), (juce::uint8) 100), (int) (times.count % 256));
            times.run (state, *processor, buffer, midi);
        }

        times.report (state);
    }
}

BENCHMARK (SixteenVoicesAllEffects)->Unit (benchmark::kMicrosecond)->MinTime (2.0)->Arg (256)->Arg (32);
BENCHMARK (Idle)->Unit (benchmark::kMicrosecond)->MinTime (2.0)->Arg (256)->Arg (32);
BENCHMARK (SoftHorns)->Unit (benchmark::kMicrosecond)->MinTime (5.0)->Arg (1)->Arg (8);
BENCHMARK (UnheardLineChord)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (FirstBlockWithChord)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (200)->Arg (0)->Arg (1);
BENCHMARK (StrayNotesInOneBlock)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (StrayNoteEveryBlock)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (100000)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK_MAIN();
