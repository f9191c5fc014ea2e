/*
 * Adds one voice's finished chunk into the output buffer. For each sample it adds gain times the
 * amplitude, times the sum of the low- and high-pass mix scaled by the filter level and the sine
 * scaled by the sine level. endChunk derives the gain and mix from the velocity and the line
 * state. It then runs the same loop either through a copy built for AVX2, when wideVectors is set,
 * or through the default build.
 */
#include "engine/Voice.h"

namespace Orv
{

namespace
{
    /** The output sum of a chunk (a loop the compiler vectorises). */
    struct OutputMix
    {
        float gain, lowMix, highMix, filterLevel, sineLevel;

        [[gnu::always_inline]] inline void addTo (float* out, const VoiceChunk& chunk) const noexcept
        {
            // A sine at level 0 is not written (see oscillateLanes in OscillatorLanes.cpp); zeros
            // stand in for it.
            alignas (32) static const float noSine[VoiceChunk::maxLength] {};
            add (out, chunk.amp, chunk.lows, chunk.highs, sineLevel != 0.0f ? chunk.sines : noSine, chunk.length);
        }

        [[gnu::always_inline]] inline void add (float* __restrict out, const float* __restrict amp, const float* __restrict lows,
                                                const float* __restrict highs, const float* __restrict sines, int n) const noexcept
        {
            for (int i = 0; i < n; ++i)
                out[i] += gain * amp[i] * ((lows[i] * lowMix + highs[i] * highMix) * filterLevel + sines[i] * sineLevel);
        }
    };

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    // Because addTo and add are always inlined, this copy compiles the sum for 256-bit vectors;
    // endChunk calls it only when wideVectors is set.
    __attribute__ ((target ("avx2"))) void addEightLanes (const OutputMix& mix, float* out, const VoiceChunk& chunk) noexcept
    {
        mix.addTo (out, chunk);
    }
   #endif
}

void Voice::endChunk (const VoiceChunk& chunk, float* out, const LineState& state) const noexcept
{
    // Velocity 0 gives 0.55 and velocity 1 gives 1.0; for example, 0.5 gives 0.775.
    const float velGain = 0.55f + 0.45f * velocity;
    const float highMix = state.filterMix;
    // The low and high weights always sum to 1: a filterMix of 0.25 weights the low-pass by 0.75
    // and the high-pass by 0.25.
    const OutputMix mix { 0.22f * velGain * state.ampLevel, 1.0f - highMix, highMix, state.filterLevel, state.sineLevel };

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    if (wideVectors)
    {
        addEightLanes (mix, out, chunk);
        return;
    }
   #endif

    mix.addTo (out, chunk);
}

} // namespace Orv
