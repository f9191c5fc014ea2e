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

    /** Adds every voice into buffer[start .. start + numSamples - 1]. */
    void render (float* buffer, int start, int numSamples, const LineState& state);

    /** Stops every voice at once, empties the note stack and the arpeggiator's keys. */
    void hardSilence() noexcept;

    /** Preparation: hard silence, and the next note does not glide. */
    void prepare() noexcept;

    Arpeggiator arpeggiator;
    std::array<Voice, numVoices> voices;
    std::vector<int> noteStack;
    float lastPitch = -100.0f;
    float lastVelocity = 1.0f;
    std::uint32_t ageCounter = 0;

private:
    int voiceToStart() const noexcept;

    std::array<VoiceChunk, numVoices> chunks;     // render scratch, one per voice

    // The tick settings of the last snapshot rendered, and their source: a block renders in
    // several calls with the same snapshot.
    Voice::SettingsSource settingsSource { LineState {} };
    Voice::TickSettings settings { LineState {} };
};

} // namespace Orv
