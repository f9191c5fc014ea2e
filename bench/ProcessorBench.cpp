// The whole plug-in's cost: CPU time per second of audio at 48 kHz in blocks of 256 (and of
// 32, where the fixed cost of a block weighs most), with sixteen sounding voices (eight per
// line) and echo, chorus and reverb on, with no notes at all, and with a built-in program's
// key or chord held. Reported as the counter "ms_cpu_per_s_audio".

#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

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

BENCHMARK (SixteenVoicesAllEffects)->Unit (benchmark::kMicrosecond)->MinTime (2.0)->Arg (256)->Arg (32);
BENCHMARK (Idle)->Unit (benchmark::kMicrosecond)->MinTime (2.0)->Arg (256)->Arg (32);
BENCHMARK (SoftHorns)->Unit (benchmark::kMicrosecond)->MinTime (5.0)->Arg (1)->Arg (8);
BENCHMARK_MAIN();
