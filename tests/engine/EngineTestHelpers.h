#pragma once

#include "engine/LineState.h"
#include "engine/Voice.h"

#include <cmath>
#include <vector>

namespace OrvTest
{

/** An audible line setting: pulse, saw and sine through both filters, quick envelopes. */
inline Orv::LineState typicalState (double sampleRate = 44100.0)
{
    Orv::LineState s;
    s.sampleRate = sampleRate;
    s.pulseLevel = 0.6f;
    s.waveIndex = 1;
    s.waveLevel = 0.7f;
    s.sineLevel = 0.5f;
    s.lpfCutoff = 7.0f;
    s.lpfQ = 2.0f;
    s.lpfEnvAmount = 2.0f;
    s.hpfCutoff = 2.0f;
    s.hpfQ = 1.0f;
    s.filterMix = 0.3f;
    s.filterLevel = 1.0f;
    s.ampLevel = 1.0f;
    s.ampEnv[0] = 1.0f; s.ampEnv[1] = 3.0f; s.ampEnv[2] = 7.0f; s.ampEnv[3] = 2.0f;
    s.lpfEnv[0] = 1.0f; s.lpfEnv[1] = 4.0f; s.lpfEnv[2] = 5.0f; s.lpfEnv[3] = 3.0f;
    s.hpfEnv[0] = 0.0f; s.hpfEnv[1] = 2.0f; s.hpfEnv[2] = 2.0f; s.hpfEnv[3] = 1.0f;
    s.pwmRate = 0.8f;
    s.pwmDepth = 0.2f;
    s.pulseWidth = 0.4f;
    s.lfoRate = 4.0f;
    s.lfoAmount = 0.3f;
    s.lfoDestination = 3;
    s.vibratoRate = 5.5f;
    s.vibratoDepth = 0.01f;
    return s;
}

/** A voice with a fixed random seed, so runs are repeatable. */
inline Orv::Voice seededVoice (juce::int64 seed = 1234)
{
    Orv::Voice v;
    v.random.setSeed (seed);
    return v;
}

/** Renders numSamples into a fresh buffer. */
inline std::vector<float> renderVoice (Orv::Voice& voice, const Orv::LineState& state, int numSamples)
{
    std::vector<float> out ((size_t) numSamples, 0.0f);
    voice.render (out.data(), 0, numSamples, state);
    return out;
}

/** Frequency in Hz that a phase increment stands for. */
inline double hzOfIncrement (float increment, double sampleRate) { return (double) increment * sampleRate; }

/** Pitch units (octaves, 5.0 = 440 Hz) of a frequency. */
inline double pitchOfHz (double hz) { return std::log2 (hz / 440.0) + 5.0; }

} // namespace OrvTest
