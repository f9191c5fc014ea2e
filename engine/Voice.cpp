/*
 * Starts, releases, silences and resets one voice, and renders it. The snapshot-only render keeps
 * the tick settings from its last call and rebuilds them only when the values they come from
 * change. Each chunk then passes through control, tuning, oscillators, filters and output in that
 * order, each pass reading what the one before left in the shared VoiceChunk.
 */
#include "engine/Voice.h"

#include "engine/CpuFeatures.h"
#include "engine/voice/Envelopes.h"

#include <algorithm>
#include <cmath>

namespace Orv
{

float Voice::nextUniform() noexcept
{
    // A 32-bit value this close to 2^32 rounds to 2^32 in float, which would give exactly 1.0, so
    // the draw is clamped to the largest float below 1.
    const float u = (float) (std::uint32_t) random.nextInt() / 4294967296.0f;
    return std::min (u, 1.0f - 0x1p-23f);
}

void Voice::start (int newNote, float newVelocity, const LineState& state, float glideFrom, bool legato)
{
    note = newNote;
    velocity = newVelocity;
    targetPitch = pitchOfNote (newNote);
    // A value at or below -50 for glideFrom means no glide. A glide time of 0 also starts straight
    // on the target pitch.
    pitch = (state.glideTime > 0.0f && glideFrom > -50.0f) ? glideFrom : targetPitch;
    active = true;
    gate = true;
    sampleCount = 0;
    // This forces the next tick to work out the filter coefficients afresh instead of reusing
    // those of the previous note.
    filterSource.valid = false;

    if (legato)
        return;

    if (state.lfoKeySync)
        lfoPhase = 0.0f;

    // Since nextUniform lies in [0, 1), detune lies in [-0.002, 0.002) octaves.
    detune = (nextUniform() - 0.5f) * 0.004f;

    const float sr = (float) state.sampleRate;
    setTimes (ampEnv, state.ampEnv, sr);
    setTimes (lpfEnv, state.lpfEnv, sr);
    setTimes (hpfEnv, state.hpfEnv, sr);

    lfoEnv.attackIncrement = attackIncrementFor (state.lfoAttack, sr);
    // The decay time constant is fixed at 0.0308 s. At 48000 Hz this is exp(-1 / 1478.4), about
    // 0.99932.
    lfoEnv.decayCoefficient = std::exp (-1.0f / (0.0308f * sr));
    lfoEnv.releaseCoefficient = coefficientFor (state.lfoRelease, 0.01f, sr);
    lfoEnv.sustain = 1.0f;

    delayRemaining = state.startDelay;
    delayPending = state.startDelay > 0;

    // With a start delay, the envelopes are not put into Attack here; the tick that ends the delay
    // does it.
    if (state.startDelay <= 0)
        for (auto* env : { &ampEnv, &lpfEnv, &hpfEnv, &lfoEnv })
            env->stage = EnvStage::Attack;
}

void Voice::release() noexcept
{
    gate = false;
    // Cancelling the delay means envelopes that never started stay idle, since release() leaves
    // idle envelopes as they are.
    delayPending = false;

    for (auto* env : { &ampEnv, &lpfEnv, &hpfEnv, &lfoEnv })
        env->release();
}

void Voice::silence() noexcept
{
    active = false;
    ampEnv.stage = EnvStage::Idle;
    ampEnv.value = 0.0f;
}

void Voice::reset()
{
    // Assigning a fresh Voice would replace the generator too, so it is copied out first and put
    // back afterwards.
    const auto generator = random;
    *this = Voice();
    random = generator;
}

Voice::SettingsSource::SettingsSource (const LineState& state) noexcept
    : sampleRate (state.sampleRate), glideTime (state.glideTime), lfoRate (state.lfoRate),
      vibratoRate (state.vibratoRate), pwmRate (state.pwmRate), lpfQ (state.lpfQ), hpfQ (state.hpfQ),
      subOctave (state.subOctave)
{
}

bool Voice::SettingsSource::operator== (const SettingsSource& other) const noexcept
{
    return sampleRate == other.sampleRate && glideTime == other.glideTime && lfoRate == other.lfoRate
        && vibratoRate == other.vibratoRate && pwmRate == other.pwmRate && lpfQ == other.lpfQ
        && hpfQ == other.hpfQ && subOctave == other.subOctave;
}

void Voice::render (float* buffer, int start, int numSamples, const LineState& state)
{
    if (! active || numSamples < 1)
        return;

    const SettingsSource source (state);

    if (! (source == cachedSource))
    {
        cachedSource = source;
        cachedSettings = TickSettings (state);
    }

    render (buffer, start, numSamples, state, cachedSettings);
}

void Voice::render (float* buffer, int start, int numSamples, const LineState& state, const TickSettings& settings)
{
    VoiceChunk chunk;
    int done = 0;

    // controlChunk returns fewer samples when the voice ends, and the loop stops once it is
    // inactive.
    while (done < numSamples && active)
    {
        const int length = controlChunk (chunk, numSamples - done, state, settings);
        tuneChunk (chunk, state, settings);
        oscillateChunk (chunk, state);
        filterChunk (chunk);
        endChunk (chunk, buffer + start + done, state);
        done += length;
    }
}

bool Voice::wideVectors = cpuHasAvx2();

} // namespace Orv
