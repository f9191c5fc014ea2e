#include "tools/banks/Audition.h"

#include "tools/banks/Loudness.h"

#include <array>
#include <cmath>

namespace Orv::Design
{

namespace
{
    constexpr float probeTrim = 1.0e-4f;
    constexpr double stageGain = 0.14;

    int volumeIndex()
    {
        static const int index = findParam ("Volume");
        return index;
    }
}

void applyPatch (OrvProcessor& processor, const float* bankValues)
{
    for (int k = 0; k < numParams; ++k)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (paramDefs[k].id));
        if (param == nullptr)
            continue;
        const float host = bankToParam (k, bankValues[k]);
        param->setValueNotifyingHost (param->convertTo0to1 (host));
    }
}

void seedVoices (OrvProcessor& processor, std::uint64_t seed)
{
    std::int64_t n = 0;
    for (auto& line : processor.lines)
        for (auto& voice : line.voices)
            voice.random.setSeed ((juce::int64) (seed + 0x9e3779b97f4a7c15ULL * (std::uint64_t) ++n));
}

void scramble (OrvProcessor& processor, int seed)
{
    std::array<float, numParams> values {};
    for (int k = 0; k < numParams; ++k)
        values[(size_t) k] = paramDefs[k].defaultValue;
    values[(size_t) findParam ("Line B Fine Tune")] = -1.0f + 0.29f * (float) (seed % 7);
    values[(size_t) findParam ("Line A Note Tune")] = 1.0f - 0.23f * (float) (seed % 9);
    applyPatch (processor, values.data());

    Phrase mess;
    for (int i = 0; i < 8; ++i)
        mess.notes.push_back ({ 0.0, 1.0, 48 + 3 * i + seed % 5, 100 });
    mess.seconds = 0.05 + 0.013 * (double) (seed % 31);
    audition (processor, mess);
}

Audition audition (OrvProcessor& processor, const Phrase& phrase)
{
    Audition result;
    result.volume = (double) processor.rawParams[(size_t) volumeIndex()]->load();

    processor.setRateAndBufferSizeDetails (auditionRate, auditionBlock);
    processor.prepareToPlay (auditionRate, auditionBlock);
    processor.patchTrim.store (probeTrim);

    const int total = (int) std::lround (phrase.seconds * auditionRate);
    juce::AudioBuffer<float> y (2, total);
    juce::AudioBuffer<float> block (2, auditionBlock);
    juce::MidiBuffer midi;

    struct Event { int sample; int note; int velocity; };
    std::vector<Event> events;
    for (const auto& n : phrase.notes)
    {
        events.push_back ({ (int) std::lround (n.start * auditionRate), n.note, n.velocity });
        events.push_back ({ (int) std::lround ((n.start + n.length) * auditionRate), n.note, 0 });
    }

    for (int start = 0; start < total; start += auditionBlock)
    {
        const int n = std::min (auditionBlock, total - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        midi.clear();

        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.velocity > 0 ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity)
                                              : juce::MidiMessage::noteOff (1, e.note),
                               e.sample - start);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            y.copyFrom (ch, start, block, ch, 0, n);
    }

    const double scale = stageGain * result.volume * (double) probeTrim;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = y.getWritePointer (ch);
        for (int i = 0; i < total; ++i)
        {
            // tanh is linear at this level; undo it exactly anyway.
            const double v = std::atanh ((double) data[i]) / (scale > 0.0 ? scale : 1.0);
            if (! std::isfinite (v))
                result.finite = false;
            data[i] = (float) v;
            result.peak = std::max (result.peak, std::abs (v));
        }
    }

    result.loudness = integratedLoudness (y.getReadPointer (0), y.getReadPointer (1), total, auditionRate);
    return result;
}

double trimFor (const Audition& a)
{
    return std::pow (10.0, (targetLoudness - a.loudness) / 20.0) / (stageGain * a.volume);
}

double loudnessWithTrim (const Audition& a, double trim)
{
    return a.loudness + 20.0 * std::log10 (stageGain * a.volume * trim);
}

} // namespace Orv::Design
