// The output stage's reverb against the framework reverb it replaces, on the same input: noise
// at 48 kHz in blocks of 256, with settings held and with settings that glide every block, and
// the reverb's four-lane path too. Reported as "ms_cpu_per_s_audio" and nanoseconds per stereo
// sample ("ns_per_sample").

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/Reverb.h"

#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    template <typename ReverbType, typename ParametersType>
    void run (benchmark::State& state)
    {
        const bool gliding = state.range (0) != 0;
        const juce::ScopedNoDenormals noDenormals;

        ReverbType reverb;
        reverb.setSampleRate (rate);
        reverb.reset();

        ParametersType params;
        params.roomSize = 0.67f;
        params.damping = 0.366f;
        params.wetLevel = 0.18f;
        params.dryLevel = 0.8f;
        params.width = 0.0f;
        reverb.setParameters (params);

        // A second of noise, played round and round.
        juce::Random random (1);
        std::vector<float> noise ((size_t) rate * 2);
        for (auto& x : noise)
            x = (random.nextFloat() - 0.5f) * 0.5f;

        float left[blockSize], right[blockSize];
        size_t at = 0;
        long blocks = 0;

        for (auto _ : state)
        {
            if (gliding)
            {
                params.roomSize = (blocks & 1) != 0 ? 0.6f : 0.7f;
                reverb.setParameters (params);
            }

            std::copy (noise.begin() + (long) at, noise.begin() + (long) at + blockSize, left);
            std::copy (noise.begin() + (long) at + blockSize, noise.begin() + (long) at + 2 * blockSize, right);
            at = at + 2 * blockSize + 2 * blockSize > noise.size() ? 0 : at + 2 * blockSize;

            reverb.processStereo (left, right, blockSize);
            benchmark::DoNotOptimize (left[0]);
            benchmark::DoNotOptimize (right[0]);
            ++blocks;
        }

        const double samples = (double) blocks * blockSize;
        state.counters["ms_cpu_per_s_audio"] = benchmark::Counter (samples / rate / 1000.0,
                                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void FrameworkReverb (benchmark::State& state) { run<juce::Reverb, juce::Reverb::Parameters> (state); }
    void OwnReverb (benchmark::State& state) { run<Orv::Reverb, Orv::Reverb::Parameters> (state); }

    // The path of processors without AVX2 (and the vector width of arm64).
    void OwnReverbFourLanes (benchmark::State& state)
    {
        const bool wide = Orv::Reverb::wideVectors;
        Orv::Reverb::wideVectors = false;
        run<Orv::Reverb, Orv::Reverb::Parameters> (state);
        Orv::Reverb::wideVectors = wide;
    }
}

BENCHMARK (FrameworkReverb)->Unit (benchmark::kMicrosecond)->MinTime (1.0)->ArgName ("gliding")->Arg (0)->Arg (1);
BENCHMARK (OwnReverb)->Unit (benchmark::kMicrosecond)->MinTime (1.0)->ArgName ("gliding")->Arg (0)->Arg (1);
BENCHMARK (OwnReverbFourLanes)->Unit (benchmark::kMicrosecond)->MinTime (1.0)->ArgName ("gliding")->Arg (0)->Arg (1);
BENCHMARK_MAIN();
