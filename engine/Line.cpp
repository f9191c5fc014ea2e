#include "engine/Line.h"

#include <algorithm>

namespace Orv
{

namespace
{
    // Room for every note a key or an arpeggiator octave can produce: notes are unique in the
    // stack, a key's note is a data byte (0 to 255 in a damaged stream) and the arpeggiator
    // adds up to three octaves.
    constexpr size_t reservedStackNotes = 256 + 36;

    bool removeAll (std::vector<int>& notes, int note)
    {
        const auto end = std::remove (notes.begin(), notes.end(), note);
        const bool found = end != notes.end();
        notes.erase (end, notes.end());
        return found;
    }
}

Line::Line()
{
    noteStack.reserve (reservedStackNotes);
}

int Line::voiceToStart() const noexcept
{
    for (int i = 0; i < numVoices; ++i)
        if (! voices[(size_t) i].active)
            return i;

    // Steal: a released voice before a held one, among those the oldest, then the lowest number.
    int candidate = 0;

    for (int i = 1; i < numVoices; ++i)
    {
        const auto& v = voices[(size_t) i];
        const auto& c = voices[(size_t) candidate];

        if ((! v.gate && c.gate) || (v.gate == c.gate && v.age < c.age))
            candidate = i;
    }

    return candidate;
}

void Line::noteOn (int note, float velocity, const LineState& state, bool mono)
{
    if (! mono)
    {
        auto& voice = voices[(size_t) voiceToStart()];
        voice.start (note, velocity, state, lastPitch, false);
        voice.age = ++ageCounter;
        lastPitch = Voice::pitchOfNote (note);
        return;
    }

    auto& voice = voices[0];
    const bool legato = ! noteStack.empty() && voice.active && voice.gate;

    removeAll (noteStack, note);
    noteStack.push_back (note);
    lastVelocity = velocity;

    const float glideFrom = voice.active ? voice.pitch : lastPitch;
    voice.start (note, velocity, state, glideFrom, legato);
    voice.age = ++ageCounter;
    lastPitch = Voice::pitchOfNote (note);
}

void Line::noteOff (int note, const LineState& state)
{
    const bool wasStacked = removeAll (noteStack, note);
    auto& mono = voices[0];

    if (wasStacked && mono.active && mono.gate && mono.note == note && ! noteStack.empty())
    {
        // Fall back to the newest stacked note without a new attack.
        const int next = noteStack.back();
        mono.note = next;
        mono.velocity = lastVelocity;
        mono.targetPitch = Voice::pitchOfNote (next);

        if (! (state.glideTime > 0.0f && mono.pitch > -50.0f))
            mono.pitch = mono.targetPitch;

        mono.active = true;
        mono.gate = true;
        mono.sampleCount = 0;
        return;
    }

    for (auto& voice : voices)
        if (voice.active && voice.gate && voice.note == note)
            voice.release();
}

void Line::releaseAll()
{
    for (auto& voice : voices)
        if (voice.active)
            voice.release();

    noteStack.clear();
    arpeggiator.clearKeys();
}

void Line::render (float* buffer, int start, int numSamples, const LineState& state)
{
    Line* const self = this;
    const LineState* const states = &state;
    renderTogether (&self, &buffer, &states, 1, start, numSamples);
}

void Line::renderTogether (Line* const* lines, float* const* buffers, const LineState* const* states, int count,
                           int start, int numSamples)
{
    // Each voice adds the same samples as its own render() would, and a line's voices are
    // added in the order 0 to 7 at every sample. The passes are interleaved across voices: the
    // decays of the voices of all lines side by side first; then for each line the control
    // passes of all its voices, the tuning of their ticks, the oscillators of the voices that
    // run the whole chunk together; then the filters of those voices of all lines together,
    // and the output sums in voice order. Lines share nothing, so the order between them
    // changes no sample. A line with no voice sounding adds nothing; a line with no buffer
    // goes no further than the control passes.
    jassert (count <= maxTogether);
    int sounding[maxTogether];      // the lines' indexes
    int numSounding = 0;

    for (int i = 0; i < count && i < maxTogether; ++i)
        if (lines[i]->beginRender (*states[i], buffers[i] != nullptr))
            sounding[numSounding++] = i;

    // Every voice of the sounding lines, for the envelopes stepped ahead.
    Voice* voices[maxTogether * numVoices];
    VoiceChunk* voiceChunks[maxTogether * numVoices];
    int numVoicesTogether = 0;

    for (int l = 0; l < numSounding; ++l)
    {
        Line& line = *lines[sounding[l]];

        for (int v = 0; v < numVoices; ++v, ++numVoicesTogether)
        {
            voices[numVoicesTogether] = &line.voices[(size_t) v];
            voiceChunks[numVoicesTogether] = &line.chunks[(size_t) v];
        }
    }

    for (int done = 0; done < numSamples && numSounding > 0; )
    {
        const int length = std::min (numSamples - done, VoiceChunk::maxLength);
        Voice* group[maxTogether * numVoices];
        VoiceChunk* groupChunks[maxTogether * numVoices];
        int grouped = 0;
        Voice::stepEnvelopesAhead (voices, voiceChunks, numVoicesTogether, length);

        for (int l = 0; l < numSounding; ++l)
        {
            const int i = sounding[l];

            if (buffers[i] != nullptr)
                grouped += lines[i]->beginChunk (length, *states[i], group + grouped, groupChunks + grouped);
            else
                lines[i]->keepTimeChunk (length, *states[i]);
        }

        Voice::filterChunks (group, groupChunks, grouped);

        for (int l = 0; l < numSounding; ++l)
        {
            const int i = sounding[l];

            if (buffers[i] != nullptr)
                lines[i]->endChunk (buffers[i] + start + done, *states[i]);
        }

        done += length;
    }
}

bool Line::beginRender (const LineState& state, bool heard) noexcept
{
    if (std::none_of (voices.begin(), voices.end(), [] (const Voice& v) { return v.active; }))
    {
        if (heard)
        {
            keptTime = false;
            untuned.fill (false);
        }

        return false;
    }

    const Voice::SettingsSource source (state);

    if (! (source == settingsSource))
    {
        settingsSource = source;
        settings = Voice::TickSettings (state);
    }

    if (! heard)
    {
        keptTime = true;
        return true;
    }

    if (keptTime)
    {
        // Heard again: each voice takes what its last tick works out, as the runs that go on
        // from it read that, and its filters start from rest.
        Voice* tuned[numVoices];
        VoiceChunk* tunedChunks[numVoices];
        int numTuned = 0;

        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = voices[(size_t) v];

            if (! voice.active)
                continue;

            voice.lpf.rest();
            voice.hpf.rest();

            if (untuned[(size_t) v])
            {
                auto& chunk = chunks[(size_t) v];
                chunk.segments[0] = untunedTicks[(size_t) v];
                chunk.numSegments = 1;
                tuned[numTuned] = &voice;
                tunedChunks[numTuned++] = &chunk;
            }
        }

        Voice::tuneChunks (tuned, tunedChunks, numTuned, state, settings);
        untuned.fill (false);
        keptTime = false;
    }

    return true;
}

void Line::controlChunks (int length, const LineState& state)
{
    // Voices whose ticks may wait for their runs go through the control pass together.
    Voice* waiting[numVoices];
    VoiceChunk* waitingChunks[numVoices];
    int numWaiting = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];

        if (voice.ticksMayWait (state))
        {
            waiting[numWaiting] = &voice;
            waitingChunks[numWaiting] = &chunks[(size_t) v];
            ++numWaiting;
        }
        else
        {
            voice.controlChunk (chunks[(size_t) v], length, state, settings);
        }
    }

    Voice::controlChunks (waiting, waitingChunks, numWaiting, length, state, settings);
}

void Line::keepTimeChunk (int length, const LineState& state)
{
    controlChunks (length, state);

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& chunk = chunks[(size_t) v];

        if (chunk.length == 0)
            continue;

        for (int s = chunk.numSegments; --s >= 0;)
        {
            if (chunk.segments[s].ticked)
            {
                untunedTicks[(size_t) v] = chunk.segments[s];
                untuned[(size_t) v] = true;
                break;
            }
        }
    }
}

int Line::beginChunk (int length, const LineState& state, Voice** group, VoiceChunk** groupChunks)
{
    controlChunks (length, state);

    Voice* tuned[numVoices];
    VoiceChunk* tunedChunks[numVoices];
    int numTuned = 0;

    for (int v = 0; v < numVoices; ++v)
        if (chunks[(size_t) v].length > 0)
        {
            tuned[numTuned] = &voices[(size_t) v];
            tunedChunks[numTuned++] = &chunks[(size_t) v];
        }

    Voice::tuneChunks (tuned, tunedChunks, numTuned, state, settings);

    // Voices that run the chunk's full length go through the oscillators together, and are
    // left for the filters; one that ends in it goes alone.
    int grouped = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& chunk = chunks[(size_t) v];

        if (chunk.length == length)
        {
            group[grouped] = &voices[(size_t) v];
            groupChunks[grouped] = &chunk;
            ++grouped;
        }
        else if (chunk.length > 0)
        {
            voices[(size_t) v].oscillateChunk (chunk, state);
            voices[(size_t) v].filterChunk (chunk);
        }
    }

    Voice::oscillateChunks (group, groupChunks, grouped, state);
    return grouped;
}

void Line::endChunk (float* out, const LineState& state) noexcept
{
    for (int v = 0; v < numVoices; ++v)
        if (chunks[(size_t) v].length > 0)
            voices[(size_t) v].endChunk (chunks[(size_t) v], out, state);
}

void Line::hardSilence() noexcept
{
    for (auto& voice : voices)
        voice.silence();

    noteStack.clear();
    arpeggiator.clearKeys();
}

void Line::reset()
{
    for (auto& voice : voices)
        voice.reset();

    noteStack.clear();
    arpeggiator.reset();
    lastPitch = -100.0f;
    lastVelocity = 1.0f;
    ageCounter = 0;
    settingsSource = Voice::SettingsSource { LineState {} };
    settings = Voice::TickSettings { LineState {} };
    untuned.fill (false);
    keptTime = false;
}

} // namespace Orv
