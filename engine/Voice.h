#pragma once

#include "engine/ControlMath.h"
#include "engine/LineState.h"
#include "engine/VoiceChunk.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace Orv
{

/*  Design note: how a voice renders.

    Work is split between a control tick, run every 16 samples of the voice's own life
    (glide, LFO, vibrato, pitch, oscillator increments, wave-table level, pulse width,
    filter coefficients, start delay) and a per-sample path that only reads what the tick
    left: a polynomial band-limited pulse, one interpolated wave-table read (or white
    noise), one sine, two TPT state-variable filters crossfaded, four envelope steps and
    the output gain. Everything that needs exp2, exp or tan stays at the control rate.

    Rendering goes in chunks of up to 128 samples, each in passes over a VoiceChunk. Each pass
    has a file of its own in engine/voice/, named in brackets:
      - control (ControlPass.cpp): ticks and envelope steps run by run (a run ends where the
        next tick is due), capturing what each run's samples read; the white-noise draws are
        made here too, so the voice's random sequence is the same as sample-by-sample
        rendering would give. Envelopes move on their own but where a tick ends a start delay,
        so where several voices (of the lines that render together) have envelopes that only
        decay, those decays are stepped for the whole chunk first, eight envelopes of any
        voices and kinds side by side (EnvelopeLanes.cpp), and the control pass reads their
        values. The envelopes' times and the settled envelope, which steps leave as it is, are
        in Envelopes.h. Where four voices of a line or more draw no random numbers and wait
        for no start delay, their ticks, which change nothing their runs read, are left until
        after the runs and run side by side, a voice to a lane, where AVX2 is found
        (ControlLanes.cpp);
      - tuning (TuningPass.cpp): the part of every tick that no later tick needs (oscillator
        increments, table level, filter coefficients: the exp2, tan and divisions), for the
        ticks of all voices of a line together, their pitches and cutoffs four to a vector
        (two with the four-lane path), so that their long chains overlap; a filter's
        coefficients only where its cutoff, k or the filter range are not bit for bit those the
        voice last worked them out from (a held note whose filter envelopes have settled keeps
        its coefficients), and a pulse pitch only where it differs from the wave pitch;
      - oscillators: the three phases side by side in one vector, one sample after another
        (OscillatorPass.cpp), then the table read, the pulse, the filter input and the sine
        four samples at a time, eight with AVX2 (OscillatorLanes.cpp), leaving out the
        oscillators at level 0 (that changes at most the sign of a zero, never a sample of
        the output);
      - filters (FilterPass.cpp): the low-pass and high-pass filters run side by side in two
        lanes of a vector (a line runs the voices of a chunk's full length together: two or
        four in one or two 128-bit vectors, or where AVX2 is found up to sixteen in 256-bit
        vectors, the voices of both lines when they render together);
      - output (OutputMix.cpp): the output sum, vectorised.
    The vector types and helpers several passes share are in VoiceVectors.h; Voice.cpp starts,
    releases and stops a voice, and its render() runs the passes one after another.

    Every sample is computed with the same operations in the same order as the per-sample
    description, so the result does not depend on how the caller cuts its buffer. The
    departures: the sine (per sample, and of LFO, vibrato and pulse-width modulation at the
    tick) comes from a polynomial (sineOfCycle) more accurate than the library sine of the
    rounded argument; frequencies and filter coefficients come from exp2 and tan in double
    precision rounded once (ControlMath.h), within a fraction of an ulp of their exact values
    where the single-precision chain of library calls loses one or several; and the filter
    step forms 2 bp and 2 lp directly (exact but for values in the subnormal range).

    Phases stay within [0, 1) through a single subtraction per sample. That holds because
    every phase increment is limited, at the tick, to the largest float below 1: pitches
    at or above the sample rate (note 127 two octaves up, plus offsets and modulation)
    sound at that limit instead of running the phase out of its cycle, so a table read
    always stays inside its level (indexes 0..2048). */

/** Envelope stage; stored as an int, any other number behaves like Idle. */
enum class EnvStage : int
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4
};

/** One attack-decay-sustain-release envelope of a voice (linear attack, exponential
    decay towards sustain and exponential release). */
struct VoiceEnvelope
{
    EnvStage stage = EnvStage::Idle;
    float value = 0.0f;
    float attackIncrement = 1.0f;
    float decayCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float sustain = 1.0f;

    /** Advances the envelope by one sample. */
    void step() noexcept
    {
        switch (stage)
        {
            case EnvStage::Attack:
                value += attackIncrement;
                if (value >= 1.0f)
                {
                    value = 1.0f;
                    stage = EnvStage::Decay;
                }
                break;

            case EnvStage::Decay:
                value = sustain + (value - sustain) * decayCoefficient;
                if (std::abs (value - sustain) < 0.0005f)
                {
                    value = sustain;
                    stage = EnvStage::Sustain;
                }
                break;

            case EnvStage::Sustain:
                value = sustain;
                break;

            case EnvStage::Release:
                value *= releaseCoefficient;
                if (value < 0.0002f)
                {
                    value = 0.0f;
                    stage = EnvStage::Idle;
                }
                break;

            case EnvStage::Idle:
            default:
                break;
        }
    }

    /** Moves a running envelope to its release, keeping its value; an idle one stays idle. */
    void release() noexcept
    {
        if (stage != EnvStage::Idle)
            stage = EnvStage::Release;
    }
};

/** The trapezoidal (topology-preserving) state-variable filter of a voice. */
struct VoiceFilter
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

    /** Filters one sample, leaving all three outputs in low, band and high. */
    void process (float x) noexcept
    {
        const float e = x - ic2eq;
        const float bp = a1 * ic1eq + a2 * e;
        const float lp = ic2eq + a2 * ic1eq + a3 * e;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        low = lp;
        band = bp;
        high = x - k * bp - lp;
    }

    /** Clears what the filter holds of past samples; its coefficients stay. */
    void rest() noexcept
    {
        ic1eq = ic2eq = low = band = high = 0.0f;
    }
};

/** One note of a line: pulse, wave-table (or noise) and sine/sub oscillators, low-pass and
    high-pass filters crossfaded, four envelopes, LFO with sample-and-hold, vibrato and
    glide. All settings come from the line's snapshot, passed to every call. */
class Voice
{
public:
    /** Starts or retargets the voice. glideFrom is the pitch to glide from, or a value at or
        below -50 for none; a legato start keeps envelopes, detune, LFO phase and delay. */
    void start (int newNote, float newVelocity, const LineState& state, float glideFrom, bool legato);

    /** The snapshot's settings in the form the control tick uses, worked out once per render
        call; a line works them out once for all its voices. */
    struct TickSettings
    {
        explicit TickSettings (const LineState& state) noexcept;

        float sampleRate;
        float glideFactor;      // exp(-16 / (glideTime sr)), when glideTime > 0
        float lfoStep;          // phase steps per tick
        float vibratoStep;
        float pwmStep;
        float subDivisor;       // 2^subOctave
        float lpfK;             // 1 / Q
        float hpfK;
        FilterRange filterRange;
    };

    /** Adds the voice into buffer[start .. start + numSamples - 1]; stops early when the
        voice ends. Does nothing for an inactive voice. The tick settings are worked out anew
        only when the snapshot's values they come from change. */
    void render (float* buffer, int start, int numSamples, const LineState& state);

    /** The same, with the tick settings of this snapshot already worked out. */
    void render (float* buffer, int start, int numSamples, const LineState& state, const TickSettings& settings);

    /** Key released: gate off, pending start delay cancelled, running envelopes release. */
    void release() noexcept;

    /** Stops the voice at once: inactive, amplifier envelope idle at 0; nothing else changes. */
    void silence() noexcept;

    /** Back to the state of a newly built voice: phases, filters, envelopes, LFO, glide,
        sample-and-hold and cached settings, so that nothing a past rate or note left (a NaN
        among them) reaches the next note. The random generator runs on: a new voice's seed
        is random too. */
    void reset();

    /** The voice's float draw: next 32-bit output / 2^32, at most 1 - 2^-23. */
    float nextUniform() noexcept;

    /** Pitch of a MIDI note in pitch units (octaves, 5.0 = 440 Hz). */
    static float pitchOfNote (int note) noexcept { return (float) (note - 69) / 12.0f + 5.0f; }

    bool active = false;
    bool gate = false;
    int note = -1;
    std::uint32_t age = 0;
    float pitch = 5.0f;
    float targetPitch = 5.0f;
    float velocity = 1.0f;
    float pulsePhase = 0.0f;
    float pwmPhase = 0.0f;
    float wavePhase = 0.0f;
    float sinePhase = 0.0f;
    float lfoPhase = 0.0f;
    float vibratoPhase = 0.0f;
    float lfoValue = 0.0f;
    float sampleHoldValue = 0.0f;
    float pinkState = 0.0f;
    float pulseIncrement = 0.0f;
    float waveIncrement = 0.0f;
    float sineIncrement = 0.0f;
    float pulseWidth = 0.5f;
    float detune = 0.0f;
    const float* mipTable = nullptr;
    std::uint32_t sampleCount = 0;
    int delayRemaining = 0;
    bool delayPending = false;
    VoiceEnvelope ampEnv;
    VoiceEnvelope lpfEnv;
    VoiceEnvelope hpfEnv;
    VoiceEnvelope lfoEnv;
    VoiceFilter lpf;
    VoiceFilter hpf;
    juce::Random random;

    /** What the coefficients in lpf and hpf were worked out from, kept so that a tick whose
        inputs are bit for bit the same takes them again: the two cutoffs, k of each filter and
        the filter range. None after a start or reset. */
    struct FilterSource
    {
        float cutoffs[2] {};
        float k[2] {};
        double range[3] {};   // the FilterRange's pitchOffset, lowest and highest
        bool valid = false;
    };

    FilterSource filterSource;

    /** Whether the oscillator and output passes work eight samples at a time, which x86-64
        processors with AVX2 do (found out at start; elsewhere four). Both give the same
        results; tests switch it off to cover the four-sample path too. */
    static bool wideVectors;

    /** Largest phase increment a tick sets: the largest float below 1. */
    static constexpr float maxIncrement = 0x1.fffffep-1f;

    /** Rendering in passes, as render() does it and a line does it for all its voices:
        controlChunk runs ticks and envelopes for up to VoiceChunk::maxLength samples (fewer
        when the voice ends) and returns that count (0 for an inactive voice); tuneChunk works
        out the increments, table levels and filter coefficients of its ticks, or tuneChunks
        for several voices of a line at once (their ticks packed into the lanes together, the
        filter coefficients only of cutoffs whose inputs changed); oscillateChunk,
        or oscillateChunks for a group of voices with equal counts (their phases two at a
        time), runs the oscillators; filterChunk, or filterChunks for such a group (up to
        sixteen of them side by side, from one line or several), runs the filters; endChunk
        adds the output into out[0 ..]. */
    int controlChunk (VoiceChunk& chunk, int numSamples, const LineState& state, const TickSettings& settings);

    /** The ticks of the control passes of up to eight voices left to be run afterwards, a
        voice to a lane: how many each voice has, the segments they start and the low-pass,
        high-pass and LFO envelope values each reads. A chunk has a tick at most every 16
        samples. */
    struct DeferredTicks
    {
        static constexpr int lanes = 8;
        static constexpr int maxTicks = VoiceChunk::maxLength / 16;

        alignas (32) int count[lanes];
        alignas (32) float lowEnv[maxTicks][lanes];
        alignas (32) float highEnv[maxTicks][lanes];
        alignas (32) float modEnv[maxTicks][lanes];
        int segment[maxTicks][lanes];
    };

    /** Whether the control pass of this snapshot may run the voice's ticks after its runs and
        envelopes: it is sounding, waits for no start delay (which a tick ends) and draws no
        random numbers (sample-and-hold, random LFO waves, white noise). */
    bool ticksMayWait (const LineState& state) const noexcept;

    /** The control pass of several such voices of a line, their ticks side by side in the
        lanes of a vector where AVX2 is found and there are enough of them (otherwise each
        voice's own controlChunk): the same runs, ticks and envelope steps, in the same
        order for each voice. */
    static void controlChunks (Voice* const* voices, VoiceChunk* const* chunks, int count, int numSamples,
                               const LineState& state, const TickSettings& settings);
    void tuneChunk (VoiceChunk& chunk, const LineState& state, const TickSettings& settings) noexcept;
    static void tuneChunks (Voice* const* voices, VoiceChunk* const* chunks, int count, const LineState& state,
                            const TickSettings& settings) noexcept;
    void oscillateChunk (VoiceChunk& chunk, const LineState& state) noexcept;
    static void oscillateChunks (Voice* const* group, VoiceChunk* const* chunks, int count, const LineState& state) noexcept;
    void filterChunk (VoiceChunk& chunk) noexcept;
    static void filterChunks (Voice* const* group, VoiceChunk* const* chunks, int count) noexcept;
    void endChunk (const VoiceChunk& chunk, float* out, const LineState& state) const noexcept;

    /** Before the control passes of a chunk of the lines that render together (voices[i] and
        its chunk chunks[i], of any of the lines): where enough voices have envelopes that move
        by decays alone (and no start delay pending), steps their envelopes for up to
        numSamples samples side by side, leaving the values in their chunks for the control
        pass. The same steps, in the same order, as the control pass would take. */
    static void stepEnvelopesAhead (Voice* const* voices, VoiceChunk* const* chunks, int count, int numSamples) noexcept;

    /** The snapshot values the tick settings come from: equal sources give equal settings. */
    struct SettingsSource
    {
        explicit SettingsSource (const LineState& state) noexcept;
        bool operator== (const SettingsSource& other) const noexcept;

        double sampleRate;
        float glideTime, lfoRate, vibratoRate, pwmRate, lpfQ, hpfQ;
        int subOctave;
    };

private:
    // The settings of the last snapshot render() was given, and their source.
    SettingsSource cachedSource { LineState {} };
    TickSettings cachedSettings { LineState {} };

    template <size_t pairs>
    static void filterGroup (Voice* const* group, VoiceChunk* const* chunks) noexcept;

    void controlTick (const LineState& state, const TickSettings& settings, VoiceChunk::Segment& segment,
                      float lowEnv, float highEnv, float modEnv);

    // controlChunk's runs and envelopes; its ticks run at once, or are left in lane `lane` of
    // deferred.
    int controlRuns (VoiceChunk& chunk, int numSamples, const LineState& state, const TickSettings& settings,
                     DeferredTicks* deferred, int lane);
};

} // namespace Orv
