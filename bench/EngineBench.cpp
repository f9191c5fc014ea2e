// Cost of the voice render path: one typical voice, and a full line of eight voices (also
// with envelopes that keep moving, and held with its filter envelopes settled).
// Reported as ns per voice-sample (the "ns/voice-sample" counter).

#include <benchmark/benchmark.h>

#include "engine/EngineTestHelpers.h"
#include "engine/Line.h"
#include "engine/VoiceChunk.h"
#include "engine/WaveBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 32;

    // Pulse + saw + sine through both filters, LFO on the low-pass cutoff, vibrato and PWM on:
    // the tests' typical line with key tracking, an LFO envelope and glide added.
    Orv::LineState typicalState()
    {
        auto s = OrvTest::typicalState (sampleRate);
        s.lpfCutoff = 6.5f;
        s.lpfKeyTrack = 0.5f;
        s.ampLevel = 0.8f;
        s.ampEnv[3] = 4.0f;
        s.hpfEnv[0] = 0.5f;
        s.lfoRoute = 1;
        s.lfoAttack = 2.0f;
        s.glideTime = 0.05f;
        return s;
    }

    // Long decays towards middling sustain levels: the decays come to rest a little short of
    // their sustain levels, so all four envelopes stay in their decay stages while the key is
    // held.
    Orv::LineState stallingState()
    {
        auto s = typicalState();
        s.ampEnv[1] = 6.0f; s.ampEnv[2] = 5.0f;
        s.lpfEnv[1] = 7.0f; s.lpfEnv[2] = 4.0f;
        s.hpfEnv[1] = 8.0f; s.hpfEnv[2] = 5.0f;
        return s;
    }

    void setCounters (benchmark::State& state, int voices)
    {
        const double voiceSamples = (double) state.iterations() * blockSize * voices;
        state.counters["ns/voice-sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // One voice playing A3 with these settings, first rendered for `preRollSeconds`.
    void renderVoice (benchmark::State& state, const Orv::LineState& s, double preRollSeconds)
    {
        juce::ScopedNoDenormals noDenormals;
        Orv::WaveBank::get();
        Orv::Voice voice;
        voice.start (57, 0.8f, s, -100.0f, false);
        std::vector<float> buffer (blockSize, 0.0f);
        for (int i = 0; i < (int) (preRollSeconds * sampleRate) / blockSize; ++i)
            voice.render (buffer.data(), 0, blockSize, s);

        for (auto _ : state)
        {
            voice.render (buffer.data(), 0, blockSize, s);
            benchmark::DoNotOptimize (buffer.data());
            benchmark::ClobberMemory();
        }

        if (! voice.active)
            state.SkipWithError ("the voice ended");
        if (preRollSeconds > 0.0 && (voice.ampEnv.stage != Orv::EnvStage::Decay || voice.lpfEnv.stage != Orv::EnvStage::Decay
                                     || voice.hpfEnv.stage != Orv::EnvStage::Decay))
            state.SkipWithError ("the envelopes reached their sustain stages");
        setCounters (state, 1);
    }

    void VoiceRender (benchmark::State& state)
    {
        renderVoice (state, typicalState(), 0.0);
    }

    // Ten seconds in, every decay has come to rest short of its sustain level.
    void StalledVoiceRender (benchmark::State& state)
    {
        renderVoice (state, stallingState(), 10.0);
    }

    // A line of eight voices; with restrikeSeconds > 0 its notes are struck again that often.
    // With preRollSeconds > 0 it is first rendered that long, until every filter envelope
    // holds its sustain level.
    void renderLine (benchmark::State& state, const Orv::LineState& s, double restrikeSeconds, double preRollSeconds = 0.0)
    {
        juce::ScopedNoDenormals noDenormals;
        Orv::WaveBank::get();
        Orv::Line line;
        const int notes[] = { 48, 52, 55, 59, 60, 64, 67, 71 };
        for (int note : notes)
            line.noteOn (note, 0.8f, s, false);
        std::vector<float> buffer (blockSize, 0.0f);
        for (int i = 0; i < (int) (preRollSeconds * sampleRate) / blockSize; ++i)
            line.render (buffer.data(), 0, blockSize, s);

        if (preRollSeconds > 0.0)
            for (const auto& v : line.voices)
                if (v.lpfEnv.stage != Orv::EnvStage::Sustain || v.hpfEnv.stage != Orv::EnvStage::Sustain)
                    state.SkipWithError ("a filter envelope has not settled");
        const long restrikeBlocks = (long) (restrikeSeconds * sampleRate) / blockSize;
        long blocks = 0;

        for (auto _ : state)
        {
            if (restrikeBlocks > 0 && ++blocks % restrikeBlocks == 0)
                for (int note : notes)
                    line.noteOn (note, 0.8f, s, false);

            line.render (buffer.data(), 0, blockSize, s);
            benchmark::DoNotOptimize (buffer.data());
            benchmark::ClobberMemory();
        }

        for (const auto& v : line.voices)
            if (! v.active)
                state.SkipWithError ("a voice ended");
        setCounters (state, Orv::Line::numVoices);
    }

    void LineRender (benchmark::State& state)
    {
        renderLine (state, typicalState(), 0.0);
    }

    // Envelopes that keep moving: slow decays towards silence, the chord struck again every
    // two seconds (before any decay ends).
    void DecayingLineRender (benchmark::State& state)
    {
        auto s = typicalState();
        s.ampEnv[1] = 9.0f; s.ampEnv[2] = 0.0f;
        s.lpfEnv[1] = 8.0f; s.lpfEnv[2] = 0.0f;
        renderLine (state, s, 2.0);
    }

    // A chord held past its filter envelopes' settling, the LFO off: the cutoffs stand still
    // while vibrato moves the pitches at every tick.
    void HeldLineRender (benchmark::State& state)
    {
        auto s = typicalState();
        s.lfoAmount = 0.0f;
        renderLine (state, s, 0.0, 5.0);
    }
}

namespace
{
    // Two lines rendered together with a few voices between them (the first line takes the
    // odd one), in blocks of 256, struck again every two seconds: the amplifiers' long decays
    // towards silence while the other envelopes have come to rest, as a held key of a two-line
    // program has them, or, released a tenth of a second after each strike, their releases. The
    // voices of the last strike stop at the next.
    enum class Envelopes { decay, release };

    template <Envelopes envelopes>
    void TwoLines (benchmark::State& state)
    {
        juce::ScopedNoDenormals noDenormals;
        Orv::WaveBank::get();
        constexpr int block = 256;
        auto s = typicalState();
        s.ampEnv[1] = 9.0f; s.ampEnv[2] = 0.0f; s.ampEnv[3] = 9.0f;
        s.hpfEnv[0] = 0.0f; s.lfoRoute = 0; s.lfoAttack = 0.0f;
        const int voices = (int) state.range (0);
        Orv::Line lines[2];
        Orv::Line* const together[] = { &lines[0], &lines[1] };
        const Orv::LineState* const states[] = { &s, &s };
        std::vector<float> buffers[2] { std::vector<float> (block), std::vector<float> (block) };
        float* const outs[] = { buffers[0].data(), buffers[1].data() };
        const long restrikeBlocks = (long) (2.0 * sampleRate) / block;
        const long releaseBlocks = (long) (0.1 * sampleRate) / block;
        long blocks = 0;

        for (auto _ : state)
        {
            const long phase = blocks++ % restrikeBlocks;

            if (phase == 0)
                for (auto& line : lines)
                    line.hardSilence();

            if (phase == 0 || (envelopes == Envelopes::release && phase == releaseBlocks))
                for (int v = 0; v < voices; ++v)
                {
                    auto& line = lines[v % 2];
                    if (phase == 0)
                        line.noteOn (48 + 4 * v, 0.8f, s, false);
                    else
                        line.noteOff (48 + 4 * v, s);
                }

            Orv::Line::renderTogether (together, outs, states, 2, 0, block);
            benchmark::DoNotOptimize (buffers[0].data());
            benchmark::DoNotOptimize (buffers[1].data());
            benchmark::ClobberMemory();
        }

        const double voiceSamples = (double) state.iterations() * block * voices;
        state.counters["ns/voice-sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

namespace
{
    // The passes of one voice's chunk on their own (32 samples, as in VoiceRender), to see where
    // the time of a render goes. Each repeats its pass on the same chunk; the voice keeps playing.
    enum class Pass { control, tune, oscillate, filter, output };

    template <Pass pass>
    void VoicePass (benchmark::State& state)
    {
        juce::ScopedNoDenormals noDenormals;
        Orv::WaveBank::get();
        const auto s = typicalState();
        const Orv::Voice::TickSettings settings (s);
        Orv::Voice voice;
        voice.start (57, 0.8f, s, -100.0f, false);
        std::vector<float> buffer (blockSize, 0.0f);
        Orv::VoiceChunk chunk;

        for (int i = 0; i < 1000; ++i)
            voice.render (buffer.data(), 0, blockSize, s);

        voice.controlChunk (chunk, blockSize, s, settings);
        voice.tuneChunk (chunk, s, settings);
        voice.oscillateChunk (chunk, s);
        voice.filterChunk (chunk);

        for (auto _ : state)
        {
            switch (pass)
            {
                case Pass::control:   voice.controlChunk (chunk, blockSize, s, settings); break;
                case Pass::tune:      voice.tuneChunk (chunk, s, settings); break;
                case Pass::oscillate: voice.oscillateChunk (chunk, s); break;
                case Pass::filter:    voice.filterChunk (chunk); break;
                case Pass::output:    voice.endChunk (chunk, buffer.data(), s); break;
            }

            benchmark::DoNotOptimize (chunk);
            benchmark::DoNotOptimize (buffer.data());
            benchmark::ClobberMemory();
        }

        setCounters (state, 1);
    }
}

namespace
{
    // The control passes of n held voices of a line over chunks of 64 samples, their ticks one
    // voice after another (as without AVX2) or, from as many voices as that pays, side by side.
    template <bool sideBySide>
    void ControlPasses (benchmark::State& state)
    {
        juce::ScopedNoDenormals noDenormals;
        Orv::WaveBank::get();
        constexpr int length = Orv::VoiceChunk::maxLength;
        const int count = (int) state.range (0);
        const auto s = typicalState();
        const Orv::Voice::TickSettings settings (s);
        Orv::Line line;
        Orv::Voice* voices[Orv::Line::numVoices];
        std::vector<Orv::VoiceChunk> chunkStore ((size_t) count);
        Orv::VoiceChunk* chunks[Orv::Line::numVoices];
        std::vector<float> buffer (length, 0.0f);

        for (int v = 0; v < count; ++v)
        {
            line.noteOn (48 + 4 * v, 0.8f, s, false);
            line.render (buffer.data(), 0, 5 * v + 1, s);   // ticks at different samples
        }

        // Held until every envelope has settled, as the keys of a sustained chord.
        for (int i = 0; i < (int) (3.0 * sampleRate) / length; ++i)
            line.render (buffer.data(), 0, length, s);

        for (int v = 0; v < count; ++v)
        {
            voices[v] = &line.voices[(size_t) v];
            chunks[v] = &chunkStore[(size_t) v];
        }

        const bool wide = Orv::Voice::wideVectors;
        Orv::Voice::wideVectors = wide && sideBySide;

        for (auto _ : state)
        {
            Orv::Voice::controlChunks (voices, chunks, count, length, s, settings);
            benchmark::DoNotOptimize (chunks[0]->segments);
            benchmark::ClobberMemory();
        }

        Orv::Voice::wideVectors = wide;
        const double voiceSamples = (double) state.iterations() * length * count;
        state.counters["ns/voice-sample"] = benchmark::Counter (voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (VoiceRender);
BENCHMARK (StalledVoiceRender);
BENCHMARK (LineRender);
BENCHMARK (DecayingLineRender);
BENCHMARK (HeldLineRender);
BENCHMARK_TEMPLATE (TwoLines, Envelopes::decay)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (16);
BENCHMARK_TEMPLATE (TwoLines, Envelopes::release)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (16);
BENCHMARK_TEMPLATE (VoicePass, Pass::control);
BENCHMARK_TEMPLATE (VoicePass, Pass::tune);
BENCHMARK_TEMPLATE (VoicePass, Pass::oscillate);
BENCHMARK_TEMPLATE (VoicePass, Pass::filter);
BENCHMARK_TEMPLATE (VoicePass, Pass::output);
BENCHMARK_TEMPLATE (ControlPasses, false)->Arg (1)->Arg (2)->Arg (4)->Arg (8);
BENCHMARK_TEMPLATE (ControlPasses, true)->Arg (1)->Arg (2)->Arg (4)->Arg (8);
BENCHMARK_MAIN();
