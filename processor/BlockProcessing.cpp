// Block processing. Each block: flush denormals, read tempo and transport, release every
// voice after a program change, build both line snapshots, then render in chunks of at most
// 32 samples. Before each chunk the MIDI events that fall in it are applied (at the chunk
// start), each line's arpeggiator is driven and its events played, and each line renders
// into its own scratch channel (chunks with nothing to apply render together: a voice gives
// the same samples however its span is cut). The echoes and the shared output stage follow.

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    constexpr int chunkSize = 32;

    float plain (const std::atomic<float>* raw) noexcept { return raw->load (std::memory_order_relaxed); }

    int byte (const juce::uint8* data, int numBytes, int index) noexcept
    {
        return index < numBytes ? (int) data[index] : 0;
    }
}

int OrvProcessor::choiceIndex (int catalogueIndex) const noexcept
{
    return catalogueIndex < 0 ? 0 : Orv::roundChoice ((double) plain (rawParams[(size_t) catalogueIndex]));
}

float OrvProcessor::plainValue (int catalogueIndex) const noexcept
{
    return catalogueIndex < 0 ? 0.0f : plain (rawParams[(size_t) catalogueIndex]);
}

bool OrvProcessor::isMono (int line) const noexcept
{
    const int index = Orv::lineIds (line)[Orv::LineSlot::monoMode];
    return Orv::choiceNumber (index, choiceIndex (index)) > 0.5f;
}

Orv::Arpeggiator::Settings OrvProcessor::arpeggiatorSettings (int line, bool hostPlaying) const noexcept
{
    using namespace Orv::LineSlot;
    const auto& ids = Orv::lineIds (line);

    Orv::Arpeggiator::Settings s;
    s.mode = choiceIndex (ids[arpMode]);

    const float octaveNumber = Orv::choiceNumber (ids[arpOctRange], choiceIndex (ids[arpOctRange]));
    s.octaves = Orv::roundChoice ((double) (octaveNumber / 12.0f)) + 1;

    const float divide = Orv::choiceNumber (ids[arpClockDivide], choiceIndex (ids[arpClockDivide]));
    s.stepBeats = divide > 0.0f ? 1.0 / (double) divide : (double) std::abs (divide);

    s.hold = choiceIndex (ids[arpHold]) == 1;
    s.hostPlaying = hostPlaying;
    s.constantVelocity = choiceIndex (ids[arpVelocityMode]) == 1;
    s.stepGate = choiceIndex (ids[arpGate]) == 1;
    for (int i = 0; i < 8; ++i)
        s.steps[(size_t) i] = plainValue (ids[(size_t) (arpGateStep1 + i)]) > 5.0f;
    return s;
}

void OrvProcessor::keyNoteOn (int note, float velocity)
{
    const auto& shared = Orv::sharedIds();
    const bool split = choiceIndex (shared[Orv::SharedSlot::keySplitOnOff]) == 1;
    const int splitPoint = Orv::roundChoice ((double) (plainValue (shared[Orv::SharedSlot::keySplit]) / 10.0f * 127.0f));

    for (int line = 0; line < 2; ++line)
    {
        const bool receives = ! split || (line == 0 ? note >= splitPoint : note < splitPoint);
        if (! receives)
            continue;

        const auto& ids = Orv::lineIds (line);
        const int router = choiceIndex (ids[Orv::LineSlot::arpKeysSelector]);
        const bool arpOn = choiceIndex (ids[Orv::LineSlot::arpMode]) != 0;

        const bool toArpeggiator = arpOn && (router == 1 || router == 2);
        const bool toLine = ! arpOn || router == 0 || router == 2;

        if (toArpeggiator)
            lines[(size_t) line].arpeggiator.noteOn (note, velocity);
        if (toLine)
            lines[(size_t) line].noteOn (note, velocity, lineStates[(size_t) line], isMono (line));
    }

    // Every key restarts the ring modulator's envelope, whatever the routing did.
    ringModulator.envStage = 1;
    ringModulator.velocity = velocity;
}

void OrvProcessor::applyMidi (const juce::uint8* data, int numBytes)
{
    const int status = byte (data, numBytes, 0);
    const int d1 = byte (data, numBytes, 1);
    const int d2 = byte (data, numBytes, 2);

    switch (status & 0xf0)
    {
        case 0x90:
            if (d2 > 0)
            {
                keyNoteOn (d1, (float) d2 * (1.0f / 127.0f));
                break;
            }
            [[fallthrough]];
        case 0x80:
            for (int line = 0; line < 2; ++line)
            {
                lines[(size_t) line].arpeggiator.noteOff (d1);
                lines[(size_t) line].noteOff (d1, lineStates[(size_t) line]);
            }
            break;

        case 0xb0:
            if (d1 == 1)
                modWheel = (float) d2 / 127.0f;
            else if (d1 == 120 || d1 == 123)
                for (auto& line : lines)
                    line.hardSilence();
            break;

        case 0xa0: aftertouch = (float) d2 / 127.0f; break;
        case 0xd0: aftertouch = (float) d1 / 127.0f; break;
        case 0xe0: pitchBend = (float) (((d2 << 7) | d1) - 8192) * 0.0001220703125f; break;
        default: break;
    }
}

void OrvProcessor::driveArpeggiator (int line, const Orv::Arpeggiator::Settings& settings,
                                     int numSamples, double sampleRate, double bpm)
{
    auto& arp = lines[(size_t) line].arpeggiator;

    if (settings.mode == 0)
    {
        if (arp.currentNote >= 0)
            arpEvents.push_back ({ 0, arp.currentNote, 0.0f, false });
        arp.currentNote = -1;
        arp.gateCountdown = -1.0;
        arp.pattern.clear();
        arp.stepCountdown = 0.0;
        arp.stepIndex = 0;
        return;
    }

    arp.advance (numSamples, sampleRate, bpm, settings, arpEvents);
}

void OrvProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A host that renders before it prepares gets silence: the delay lines have no length
    // yet. Nothing moves, and the block's MIDI goes as that of any block not rendered.
    if (! prepared.load (std::memory_order_acquire))
    {
        buffer.clear();
        midi.clear();
        return;
    }

    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // The first block after a restore reports every value to the host, after anything still
    // on its way (see setStateInformation). Like an automated change that the plug-in client
    // hands over, each report takes the processor's listener lock, once.
    if (reportValuesToHost.exchange (false))
        for (auto* param : getParameters())
            param->setValueNotifyingHost (param->getValue());

    if (n > lineBuffer.getNumSamples())
    {
        lineBuffer.setSize (2, n, false, false, true);
        fxBuffer.setSize (4, n, false, false, true);
    }

    double bpm = 120.0;
    bool playing = false;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // A tempo that is no finite number counts as no tempo: it would make the
            // synced LFO's phase NaN for good.
            if (const auto hostBpm = position->getBpm(); hostBpm && std::isfinite (*hostBpm))
                bpm = *hostBpm;
            playing = position->getIsPlaying();
        }
    }

    if (programChanged.exchange (false))
        for (auto& line : lines)
            line.releaseAll();

    renderBlock (buffer, midi, bpm, playing, false);
}

void OrvProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double bpm, bool playing,
                                bool everyLine)
{
    const int n = buffer.getNumSamples();

    buildState (0, lineStates[0], bpm);
    buildState (1, lineStates[1], bpm);

    // A line the output stage cannot hear in this block makes no sound: it gets no buffer, and
    // its own stays silent, which changes no output sample. Its voices still take every note
    // event and keep time, so that when the line is heard again its notes sound at the stage
    // they reached.
    const auto routing = readRouting();
    const bool heard[2] = { everyLine || routing.hears (0), everyLine || routing.hears (1) };

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (lineBuffer.getWritePointer (ch), n);

    Orv::Line* const both[2] = { &lines[0], &lines[1] };
    float* const buffers[2] = { heard[0] ? lineBuffer.getWritePointer (0) : nullptr,
                                heard[1] ? lineBuffer.getWritePointer (1) : nullptr };
    const Orv::LineState* const states[2] = { &lineStates[0], &lineStates[1] };

    const Orv::Arpeggiator::Settings settings[2] = { arpeggiatorSettings (0, playing), arpeggiatorSettings (1, playing) };
    const double sampleRate = runningRate();

    auto event = midi.cbegin();
    const auto end = midi.cend();

    // With both arpeggiators off, a chunk in which no MIDI event falls changes nothing before
    // it renders: it renders along with the chunks before it, in one call of the lines.
    const bool arpeggiatorsOff = settings[0].mode == 0 && settings[1].mode == 0;

    for (int start = 0, length = 0; start < n; start += length)
    {
        length = juce::jmin (chunkSize, n - start);

        for (; event != end; ++event)
        {
            const auto meta = *event;
            if (meta.samplePosition >= start + length)
                break;
            applyMidi (meta.data, meta.numBytes);
        }

        for (int line = 0; line < 2; ++line)
        {
            auto& target = lines[(size_t) line];
            const auto& state = lineStates[(size_t) line];

            arpEvents.clear();
            driveArpeggiator (line, settings[line], length, sampleRate, bpm);

            const bool mono = isMono (line);
            for (const auto& e : arpEvents)
            {
                if (e.on)
                    target.noteOn (e.note, e.velocity, state, mono);
                else
                    target.noteOff (e.note, state);
            }
        }

        // Off, an arpeggiator has sent its last note's end by now and plays nothing more.
        if (arpeggiatorsOff)
            while (start + length < n
                   && (event == end || (*event).samplePosition >= start + length + juce::jmin (chunkSize, n - start - length)))
                length += juce::jmin (chunkSize, n - start - length);

        // The lines share nothing, so both render after both took their notes; together, their
        // voices' filters run side by side.
        Orv::Line::renderTogether (both, buffers, states, 2, start, length);
    }

    midi.clear();

    const auto beatLength = (float) (60.0 / bpm);
    renderOutputStage (buffer, n, beatLength, routing);
}
