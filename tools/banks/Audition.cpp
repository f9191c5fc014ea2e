/*
 * Plays patches offline on a processor and measures what they produce. applyPatch loads bank
 * values into the parameters, and seedVoices and scramble put the voices into a repeatable but
 * varied state. render plays a phrase block by block and undoes the output stage's tanh and gain
 * to get back y. audition measures y's loudness, while playForOutput keeps y so that checkOutput
 * can apply the stage again at any trim and measure the result. trimFor and loudnessWithTrim
 * convert between trim and loudness, treating the stage as a plain gain.
 */
#include "tools/banks/Audition.h"

#include "tools/banks/Loudness.h"
#include "tools/banks/TruePeak.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

namespace Orv::Design
{

namespace
{
    // This trim is small enough that tanh acts as a plain gain on the stage's input.
    constexpr float probeTrim = 1.0e-4f;
    constexpr double stageGain = 0.14;

    // The lookup runs once, on the first call, and its result is kept in a function-local static.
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
        // Any definition whose id does not resolve to a ranged parameter is skipped, and its value
        // is never set.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.parameters.getParameter (paramDefs[k].id));
        if (param == nullptr)
            continue;
        const float host = bankToParam (k, bankValues[k]);
        // bankToParam gives the value in host units, and convertTo0to1 turns it into the
        // normalised value that setValueNotifyingHost expects.
        param->setValueNotifyingHost (param->convertTo0to1 (host));
    }
}

void seedVoices (OrvProcessor& processor, std::uint64_t seed)
{
    // n is incremented before use, so the i-th voice counted from zero gets seed + constant × (i +
    // 1), computed in unsigned 64-bit arithmetic with wrap-around.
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
    // seed % 7 moves this bank value in steps of 0.29, from −1.0 up to 0.74. The next line moves
    // its value in steps of 0.23, from 1.0 down to −0.84.
    values[(size_t) findParam ("Line B Fine Tune")] = -1.0f + 0.29f * (float) (seed % 7);
    values[(size_t) findParam ("Line A Note Tune")] = 1.0f - 0.23f * (float) (seed % 9);
    applyPatch (processor, values.data());

    Phrase mess;
    // All eight notes start at 0 and last one second. With seed 0 they are notes 48, 51 and so on
    // up to 69.
    for (int i = 0; i < 8; ++i)
        mess.notes.push_back ({ 0.0, 1.0, 48 + 3 * i + seed % 5, 100 });
    // The phrase lasts between 0.05 and 0.44 s, so the note-offs at 1 s fall past the last
    // rendered sample and are never sent.
    mess.seconds = 0.05 + 0.013 * (double) (seed % 31);
    audition (processor, mess);
}

namespace
{
    /** Renders the phrase and returns y, the output stage's signal before its gain and the
        soft clipper; fills in the volume, the peak of y and whether y stayed finite. */
    juce::AudioBuffer<float> render (OrvProcessor& processor, const Phrase& phrase, Audition& result)
    {
        // Volume is read in host units before anything else, because the inverse gain below
        // depends on it.
        result.volume = (double) processor.rawParams[(size_t) volumeIndex()]->load();

        processor.setRateAndBufferSizeDetails (auditionRate, auditionBlock);
        processor.prepareToPlay (auditionRate, auditionBlock);
        // The trim is stored after prepareToPlay so that the render uses probeTrim.
        processor.patchTrim.store (probeTrim);

        // For example, 2.5 s gives 120000 samples: 234 full blocks and a last block of 192.
        const int total = (int) std::lround (phrase.seconds * auditionRate);
        juce::AudioBuffer<float> y (2, total);
        juce::AudioBuffer<float> block (2, auditionBlock);
        juce::MidiBuffer midi;

        struct Event { int sample; int note; int velocity; };
        std::vector<Event> events;
        for (const auto& n : phrase.notes)
        {
            events.push_back ({ (int) std::lround (n.start * auditionRate), n.note, n.velocity });
            // A velocity of 0 marks a note-off. Events at or past total fall outside every block
            // and are dropped.
            events.push_back ({ (int) std::lround ((n.start + n.length) * auditionRate), n.note, 0 });
        }

        for (int start = 0; start < total; start += auditionBlock)
        {
            const int n = std::min (auditionBlock, total - start);
            // The last argument lets setSize reuse the memory already allocated for 512 samples
            // when the last block is shorter.
            block.setSize (2, n, false, false, true);
            block.clear();
            midi.clear();

            // Each block checks every event, and each event is placed at its offset from the
            // block's first sample.
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    midi.addEvent (e.velocity > 0 ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity)
                                                  : juce::MidiMessage::noteOff (1, e.note),
                                   e.sample - start);

            processor.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                y.copyFrom (ch, start, block, ch, 0, n);
        }

        // With Volume 0 the scale would be 0, so a divisor of 1 is used instead.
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
        return y;
    }

    /** The centroid of the power spectrum of one channel, from half-overlapping Hann-windowed
        frames. */
    double spectralCentroid (const float* x, int n)
    {
        // An 8192-point FFT whose buffer is twice that size, which the frequency-only transform
        // needs. Frames step by 4096 samples, and a signal shorter than 8192 samples gives no
        // frame at all, so the result is 0.
        constexpr int order = 13, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> frame ((size_t) size * 2);
        double weighted = 0.0, total = 0.0;
        for (int start = 0; start + size <= n; start += size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                frame[(size_t) i] = x[start + i] * (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / size));
            fft.performFrequencyOnlyForwardTransform (frame.data());
            // The bins run from 1 to 4095, leaving out DC. Bin k stands for k × 48000 / 8192 ≈
            // 5.86 k Hz.
            for (int k = 1; k < size / 2; ++k)
            {
                const double power = (double) frame[(size_t) k] * (double) frame[(size_t) k];
                weighted += power * k * auditionRate / size;
                total += power;
            }
        }
        return total > 0.0 ? weighted / total : 0.0;
    }
}

Audition audition (OrvProcessor& processor, const Phrase& phrase)
{
    Audition result;
    const auto y = render (processor, phrase, result);
    result.loudness = integratedLoudness (y.getReadPointer (0), y.getReadPointer (1), y.getNumSamples(), auditionRate);
    return result;
}

PlayedOutput playForOutput (OrvProcessor& processor, const Phrase& phrase)
{
    // heard only gathers volume and finite. Its loudness is never measured.
    Audition heard;
    PlayedOutput played;
    played.y = render (processor, phrase, heard);
    played.volume = heard.volume;
    played.finite = heard.finite;
    return played;
}

OutputCheck checkOutput (const PlayedOutput& played, double trim)
{
    const int total = played.y.getNumSamples();
    juce::AudioBuffer<float> out (2, total);

    // The output stage's arithmetic: a single-precision gain and tanh.
    const float gain = (float) stageGain * (float) played.volume * (float) trim;
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* y = played.y.getReadPointer (ch);
        auto* data = out.getWritePointer (ch);
        for (int i = 0; i < total; ++i)
        {
            const float x = y[i] * gain;
            largest = std::max (largest, std::abs (x));
            data[i] = std::tanh (x);
        }
    }

    OutputCheck check;
    check.finite = played.finite;
    check.loudness = integratedLoudness (out.getReadPointer (0), out.getReadPointer (1), total, auditionRate);
    check.truePeak = truePeak (out.getReadPointer (0), out.getReadPointer (1), total);
    // The reduction is how far tanh falls below its input at the largest input: x = 1 gives tanh =
    // 0.7616, which is 20 log10 (1.313) ≈ 2.37 dB.
    check.clipperReduction = largest > 0.0f ? 20.0 * std::log10 ((double) largest / std::tanh ((double) largest)) : 0.0;
    // Only the first two seconds are used, 96000 samples at the audition rate.
    check.centroid = spectralCentroid (out.getReadPointer (0), std::min (total, (int) (2.0 * auditionRate)));
    return check;
}

double trimFor (const Audition& a)
{
    // The output's loudness is a.loudness + 20 log10 (0.14 × Volume × trim), solved here for trim.
    // With a loudness of −10 and Volume 1, the trim is 10^(−0.35) / 0.14 ≈ 3.19.
    return std::pow (10.0, (targetLoudness - a.loudness) / 20.0) / (stageGain * a.volume);
}

double loudnessWithTrim (const Audition& a, double trim)
{
    // This is the inverse of trimFor: loudnessWithTrim (a, trimFor (a)) gives targetLoudness.
    return a.loudness + 20.0 * std::log10 (stageGain * a.volume * trim);
}

} // namespace Orv::Design
