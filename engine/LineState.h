#pragma once

namespace Orv
{

/** Everything one line needs for one block, already in the units the voices compute
    with. Rebuilt whole every block by the processor; the engine only reads it. */
struct LineState
{
    double sampleRate = 44100.0;
    double bpm = 120.0;

    float pwmRate = 1.0f;       // Hz
    float pwmDepth = 0.0f;
    float pulseWidth = 0.5f;
    float pulseLevel = 0.0f;
    int waveIndex = 1;          // 0 plays white noise
    float waveLevel = 0.0f;
    int subOctave = 0;          // 0..2
    float sineLevel = 0.0f;
    bool glissando = false;
    float glideTime = 0.0f;     // seconds; 0 = no glide

    float lpfCutoff = 0.0f;     // pitch units (5.0 = 440 Hz)
    float lpfQ = 0.7f;
    float lpfEnvAmount = 0.0f;
    float lpfKeyTrack = 0.0f;
    float lpfVelocity = 0.0f;
    float lpfAftertouch = 0.0f;
    float hpfCutoff = 0.0f;
    float hpfQ = 0.7f;
    float hpfEnvAmount = 0.0f;
    float hpfVelocity = 0.0f;
    float hpfAftertouch = 0.0f;
    float filterMix = 0.0f;     // 0 low-pass only .. 1 high-pass only

    float lpfEnv[4] {};         // attack, decay, sustain, release in panel units
    float hpfEnv[4] {};
    float ampEnv[4] {};

    float filterLevel = 0.0f;
    float ampLevel = 0.0f;

    float lfoRate = 1.0f;       // Hz
    int lfoWave = 0;
    bool sampleHold = false;
    bool lfoKeySync = false;
    int lfoRoute = 0;           // 0 direct, 1 LFO envelope, 2 mod wheel
    float lfoAttack = 0.0f;
    float lfoRelease = 0.0f;
    float shLow = 0.0f;
    float shSpan = 10.0f;
    float lfoAmount = 0.0f;
    int lfoDestination = 0;
    float vibratoRate = 5.0f;   // Hz
    float vibratoDepth = 0.0f;  // octaves

    float pitchOffset = 0.0f;   // octaves
    float modWheel = 0.0f;
    float aftertouch = 0.0f;
    int startDelay = 0;         // samples
};

} // namespace Orv
