#pragma once

#include "engine/LineState.h"
#include "engine/VoiceChunk.h"

namespace Orv::VoiceOscillators
{

/*  The oscillator pass in two steps: the phases, one sample after another (OscillatorPass.cpp),
    then the table read, the pulse, the filter input and the sine a vector of samples at a time
    (OscillatorLanes.cpp). */

/** What the oscillator pass hands from its phase loop to its vector loop. */
struct OscillatorSamples
{
    Float4 phases[VoiceChunk::maxLength];   // {pulse, sine, wave, 0} of each sample
    float increments[VoiceChunk::maxLength];
    float widths[VoiceChunk::maxLength];
    int offsets[VoiceChunk::maxLength];     // of each run's table level from the first run's
};

/** The table read (or noise), the band-limited pulse, the filter input and the sine of a
    chunk whose phases are worked out, four or eight samples at a time. */
void oscillateSamples (VoiceChunk& chunk, OscillatorSamples& samples, const LineState& state) noexcept;

} // namespace Orv::VoiceOscillators
