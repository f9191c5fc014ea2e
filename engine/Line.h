#pragma once

#include "engine/Arpeggiator.h"
#include "engine/LineState.h"
#include "engine/Voice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Orv
{

/** One line of the synthesizer: eight voices with poly allocation and stealing, the mono note
    stack with legato and fall-back on voice 0, and the line's arpeggiator. The caller says at
    each note-on whether the line plays mono; the line keeps no mode of its own. */
class Line
{
public:
    static constexpr int numVoices = 8;

    Line();

    /** Starts a note: a free or stolen voice in poly mode, voice 0 from the note stack in mono mode. */
    void noteOn (int note, float velocity, const LineState& state, bool mono);

    /** Ends a note in either mode; in mono mode voice 0 may fall back to a stacked note. */
    void noteOff (int note, const LineState& state);

    /** Releases every sounding voice and forgets held notes (also the arpeggiator's keys). */
    void releaseAll();

    /** Adds every voice into buffer[start .. start + numSamples - 1]. With no buffer the line
        only keeps time (see renderTogether). */
    void render (float* buffer, int start, int numSamples, const LineState& state);

    /** Renders up to maxTogether lines over the same samples, each as its render() would
        (line i into buffers[i] with states[i]), with the filters of all their voices run side
        by side.

        A line given no buffer (nullptr) is one nobody hears: its voices keep time without
        sound. Ticks, envelopes, glide, LFOs, start delays and the noise draws run as they
        would, so notes start, move on and end (releases too) on time; the oscillators, the
        filters and the output sum are left out. The ticks' tuning waits: the last tick of each
        voice is tuned when the line is heard again, and its oscillators then go on from the
        phases where they stopped and its filters start from rest. */
    static constexpr int maxTogether = 2;
    static void renderTogether (Line* const* lines, float* const* buffers, const LineState* const* states, int count,
                                int start, int numSamples);

    /** Stops every voice at once, empties the note stack and the arpeggiator's keys. */
    void hardSilence() noexcept;

    /** Back to the state of a newly built line: every voice, the note stack, the arpeggiator
        and the counters; the next note does not glide. The reserved storage stays. */
    void reset();

    Arpeggiator arpeggiator;
    std::array<Voice, numVoices> voices;
    std::vector<int> noteStack;
    float lastPitch = -100.0f;
    float lastVelocity = 1.0f;
    std::uint32_t ageCounter = 0;

private:
    int voiceToStart() const noexcept;

    /** A chunk's passes up to the filters: control (envelopes too, unless stepped ahead) and
        tuning of every voice, then the oscillators, and for a voice that ends in the chunk its
        filters too. Puts the voices that run the whole chunk, whose filters are still to run,
        into group and returns how many. */
    int beginChunk (int length, const LineState& state, Voice** group, VoiceChunk** groupChunks);

    /** Adds the voices' output of a chunk whose filters ran into out, in voice order. */
    void endChunk (float* out, const LineState& state) noexcept;

    /** Whether a voice sounds; if so, brings the tick settings up to the state, and for a line
        heard again after keeping time, tunes its voices' last ticks and clears their filters. */
    bool beginRender (const LineState& state, bool heard) noexcept;

    /** The control pass of a chunk for every voice (those whose ticks may wait together). */
    void controlChunks (int length, const LineState& state);

    /** A chunk of a line nobody hears: the control pass of every voice, keeping each voice's
        last tick for the tuning that waits. */
    void keepTimeChunk (int length, const LineState& state);

    std::array<VoiceChunk, numVoices> chunks;     // render scratch, one per voice

    // While the line keeps time unheard: the last tick of each voice, still to be tuned.
    std::array<VoiceChunk::Segment, numVoices> untunedTicks {};
    std::array<bool, numVoices> untuned {};
    bool keptTime = false;

    // The tick settings of the last snapshot rendered, and their source: a block renders in
    // several calls with the same snapshot.
    Voice::SettingsSource settingsSource { LineState {} };
    Voice::TickSettings settings { LineState {} };
};

} // namespace Orv
