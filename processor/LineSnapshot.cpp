/*
 * Fills one line's LineState from the raw parameter values: per-line slots come through lineIds,
 * shared slots through sharedIds, and each is scaled into the units the state holds. A slot the
 * line lacks reads as 0. The LFO rate follows the host tempo when synced, and the line's pitch
 * offset in octaves sums tune, bend, octave switch and ribbon.
 */
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    // LFO period in beats for each "LFO Clock Ratio" label, in label order.
    constexpr double lfoBeats[10] = { 4.0, 2.0, 1.0, 0.5, 1.0, 0.5, 0.25, 0.125, 1.0 / 12.0, 1.0 / 16.0 };

    // Pitch 5 gives 440 Hz and each unit is an octave, so pitch 6 gives 880 Hz.
    float pitchToHz (float pitch) noexcept { return 440.0f * std::exp2 (pitch - 5.0f); }

    // Nearest integer, halves to the even neighbour (the default rounding mode).
    int r (float v) noexcept { return Orv::roundChoice ((double) v); }
}

void OrvProcessor::buildState (int line, Orv::LineState& out, double bpm) const
{
    using namespace Orv::LineSlot;
    const auto& ids = Orv::lineIds (line);
    const auto& shared = Orv::sharedIds();

    // A negative index marks a slot this line has no parameter for, and that slot reads as 0.
    const auto read = [this] (int index) -> float
    {
        return index < 0 ? 0.0f : rawParams[(size_t) index]->load();
    };
    const auto v = [&] (int slot) { return read (ids[(size_t) slot]); };
    const auto sv = [&] (int slot) { return read (shared[(size_t) slot]); };

    out.sampleRate = runningRate();
    out.bpm = bpm;

    out.pwmRate = pitchToHz (v (pwmRate));
    out.pwmDepth = 0.045f * v (pwmDepth);
    // The width runs the other way from the value: 0 gives 0.5, 9 gives 0.05 and -9 gives 0.95.
    out.pulseWidth = (v (pwmWidth) / -9.0f) * 0.45f + 0.5f;
    out.pulseLevel = 0.1f * v (pwmLevel);
    // The rounded index is clamped to 0..10, so an out-of-range value cannot select past the last
    // waveform.
    out.waveIndex = juce::jlimit (0, 10, r (v (waveform)));
    out.waveLevel = 0.1f * v (waveLevel);
    out.subOctave = juce::jlimit (0, 2, r (v (sineSub)));
    out.sineLevel = 0.1f * v (sineLevel);
    out.glissando = r (v (glideType)) == 1;
    const float glide = v (glideAmount);
    // Squared, so glide 5 gives 1.0 and glide 10 gives 4.0.
    out.glideTime = glide * glide * 0.04f;

    const float lpfRes = v (lpfResonance);
    out.lpfCutoff = v (lpfFreq);
    // Resonance 0 gives Q 0.6 and resonance 5 gives 3.6.
    out.lpfQ = lpfRes * lpfRes * 0.12f + 0.6f;
    out.lpfEnvAmount = v (lpfEnvMod);
    out.lpfKeyTrack = 0.25f * v (lpfKeyTrack);
    out.lpfVelocity = 0.4f * v (lpfVelocity);
    out.lpfAftertouch = 0.4f * v (lpfAftertouch);

    const float hpfRes = v (hpfResonance);
    out.hpfCutoff = v (hpfFreq);
    out.hpfQ = hpfRes * hpfRes * 0.12f + 0.6f;
    out.hpfEnvAmount = v (hpfEnvMod);
    out.hpfVelocity = 0.4f * v (hpfVelocity);
    out.hpfAftertouch = 0.4f * v (hpfAftertouch);
    out.filterMix = 0.1f * v (filterMix);

    // Each envelope's four stages sit in consecutive slots starting at its attack slot.
    for (int i = 0; i < 4; ++i)
    {
        out.lpfEnv[i] = v (lpfAttack + i);
        out.hpfEnv[i] = v (hpfAttack + i);
        out.ampEnv[i] = v (ampAttack + i);
    }

    out.filterLevel = 0.1f * v (filterToAmp);
    out.ampLevel = 0.1f * v (ampLevel);

    if (r (v (hostOrManual)) == 1)
    {
        // The clamp to 0..9 keeps the index inside lfoBeats; at 120 bpm, index 0 (4 beats) gives
        // 0.5 Hz and index 3 (half a beat) gives 4 Hz.
        const int ratio = juce::jlimit (0, 9, r (v (lfoClockRatio)));
        out.lfoRate = (float) ((bpm / 60.0) / lfoBeats[ratio]);
    }
    else
    {
        out.lfoRate = pitchToHz (v (lfoRate));
    }

    out.lfoWave = r (v (lfoWaveform));
    out.sampleHold = r (v (lfoSampleHold)) == 1;
    out.lfoKeySync = r (v (lfoSync)) == 1;
    out.lfoRoute = r (v (lfoModRoute));
    out.lfoAttack = v (lfoAttack);
    out.lfoRelease = v (lfoRelease);
    out.shLow = v (sampleHoldLo);
    out.shSpan = v (sampleHoldHi);
    out.lfoAmount = 0.1f * v (lfoModAmount);
    out.lfoDestination = r (v (lfoModDestination));
    out.vibratoRate = pitchToHz (v (vibratoRate));
    out.vibratoDepth = v (vibratoAmount);

    // Pitch offset in octaves: tune and bend in semitones, octave switch, ribbon.
    const float tune = v (Orv::LineSlot::tune) * (line == 1 ? v (pitchRange) : 1.0f);
    const float bend = std::round (1.2f * v (bendRange)) * pitchBend;

    float octaveShift = 0.0f;
    // A line without an octave slot keeps a shift of 0; otherwise the chosen label's number is the
    // shift in octaves.
    if (const int octaveIndex = ids[(size_t) octave]; octaveIndex >= 0)
        octaveShift = Orv::choices()[(size_t) octaveIndex].labelNumber (r (v (octave)));

    float ribbon = 0.0f;
    const int destination = r (sv (Orv::SharedSlot::ribbonDestination));
    // Destination 2 passes the test for both lines, so the ribbon then moves both.
    if (destination == line || destination == 2)
        ribbon = (sv (Orv::SharedSlot::ribbonPosition) - sv (Orv::SharedSlot::ribbonReleasePos))
               * (sv (Orv::SharedSlot::ribbonMaxLevel) - sv (Orv::SharedSlot::ribbonMinLevel)) * 0.01f;

    // Semitones divided by 12 become octaves, so a tune of 12 adds one octave.
    out.pitchOffset = (tune + bend) / 12.0f + octaveShift + ribbon;
    out.modWheel = modWheel;
    out.aftertouch = aftertouch;
    out.startDelay = line == 1 ? (int) ((double) v (gateDelay) * 0.001 * out.sampleRate) : 0;
}
