// The shared output stage, run once per block after the chunks: the lines' tempo echoes,
// ring modulator, bit crusher, four-source constant-power mixer, chorus, reverb, and per
// channel a DC blocker feeding the tanh soft clipper with volume and patch trim.

#include "processor/PluginProcessor.h"
#include "catalogue/Numbers.h"
#include "engine/SineCycle.h"

namespace
{

    float pitchToHz (float pitch) noexcept { return 440.0f * std::exp2 (pitch - 5.0f); }

    struct PanGains
    {
        float left, right;
    };

    PanGains panGains (float volume, float pan) noexcept
    {
        const float g = 0.1f * volume;
        const float theta = juce::jlimit (0.0f, 1.0f, (pan + 5.0f) / 10.0f) * juce::MathConstants<float>::halfPi;
        return { g * std::cos (theta), g * std::sin (theta) };
    }
}

void OrvProcessor::renderOutputStage (juce::AudioBuffer<float>& buffer, int n, float beatLength)
{
    using namespace Orv::SharedSlot;
    const auto& shared = Orv::sharedIds();
    const auto sv = [&] (int slot) { return plainValue (shared[(size_t) slot]); };

    float* a = lineBuffer.getWritePointer (0);
    float* b = lineBuffer.getWritePointer (1);

    // Echoes: the delay is the beat divided by the clock label's number.
    for (int line = 0; line < 2; ++line)
    {
        const auto& ids = Orv::lineIds (line);
        const int clock = ids[Orv::LineSlot::echoClockMode];
        const float division = clock < 0 ? 0.0f
                                         : (float) Orv::readNumber (Orv::choices()[(size_t) clock].labels[choiceIndex (clock)]);
        float delay = beatLength / juce::jmax (division, 0.05f);
        delay = juce::jmax (juce::jmin (delay, 2.5f), 0.02f);
        const float feedback = plainValue (ids[Orv::LineSlot::echoRepeat]) / 7.0f * 0.85f;
        const float mix = 0.1f * plainValue (ids[Orv::LineSlot::echoMix]);
        echoes[(size_t) line].process (line == 0 ? a : b, n, delay, feedback, mix);
    }

    // Ring modulator: the line mix modulates a sine carrier whose pitch and level follow an
    // attack-decay envelope restarted by every key.
    float* ring = fxBuffer.getWritePointer (0);
    {
        float p = sv (ringPitch);
        if (choiceIndex (shared[ribbonDestination]) == 3)
            p += (sv (ribbonPosition) - sv (ribbonReleasePos)) * (sv (ribbonMaxLevel) - sv (ribbonMinLevel)) * 0.01f;

        const float carrier = pitchToHz (p);
        const float m = 0.1f * sv (ringInputMix);
        const float q = 0.1f * sv (ringVolumeEnvMod);
        const float k = sv (ringPitchEnvMod);
        const float u = sv (ringVelocity);
        const float r = (float) ringModulator.sampleRate;
        const float attackTime = sv (ringAttack);
        const float decayTime = sv (ringDecay);
        const float attackIncrement = 1.0f / juce::jmax (1.0f, (attackTime * attackTime * attackTime / 200.0f + 0.002f) * r);
        const float decayFactor = std::exp (-1.0f / (juce::jmax (0.002f, decayTime * decayTime * decayTime / 300.0f + 0.01f) * r));

        const auto gains = panGains (sv (ringMixerVolume), sv (ringMixerPan));
        const bool heard = gains.left != 0.0f || gains.right != 0.0f;
        const float velocityOctaves = ringModulator.velocity * u;
        const float fixedFrequency = carrier * std::exp2 (velocityOctaves);

        auto& rm = ringModulator;
        for (int i = 0; i < n; ++i)
        {
            if (rm.envStage == 2)
            {
                rm.envValue *= decayFactor;
            }
            else if (rm.envStage == 1)
            {
                rm.envValue += attackIncrement;
                if (rm.envValue >= 1.0f)
                {
                    rm.envValue = 1.0f;
                    rm.envStage = 2;
                }
            }

            // Without pitch modulation by the envelope the carrier's frequency is fixed.
            const float frequency = k == 0.0f ? fixedFrequency
                                              : carrier * std::exp2 (rm.envValue * k + velocityOctaves);
            rm.phase += frequency / r;
            if (rm.phase >= 1.0f)
                rm.phase -= std::floor (rm.phase);

            // A ring modulator the mixer does not hear only keeps its phase and envelope going.
            ring[i] = heard ? (a[i] * (1.0f - m) + b[i] * m) * (rm.envValue * q + 1.0f - q) * Orv::sineOfCycle (rm.phase)
                            : 0.0f;
        }
    }

    // Bit crusher: sample-and-hold at a fractional period, quantised to L levels.
    float* crushIn = fxBuffer.getWritePointer (1);
    float* crushed = fxBuffer.getWritePointer (2);
    {
        const int input = choiceIndex (shared[crushInput]);
        for (int i = 0; i < n; ++i)
            crushIn[i] = input == 0 ? 2.0f * a[i] : input == 1 ? 2.0f * b[i] : a[i] + b[i];

        const float t = sv (crushTone);
        const float levels = std::exp2 (3.0f * t + 2.0f);
        const float period = (4.0f - t) * 3.0f + 1.0f;
        auto& bc = bitCrusher;
        for (int i = 0; i < n; ++i)
        {
            bc.counter += 1.0f;
            if (bc.counter >= period)
            {
                bc.counter -= period;
                bc.held = std::round (juce::jlimit (-1.0f, 1.0f, crushIn[i]) * levels) / levels;
            }
            crushed[i] = bc.held;
        }
    }

    // Mixer into the output channels.
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    {
        const auto& ids0 = Orv::lineIds (0);
        const auto& ids1 = Orv::lineIds (1);
        const PanGains g[4] = {
            panGains (plainValue (ids0[Orv::LineSlot::mixerVolume]), plainValue (ids0[Orv::LineSlot::mixerPan])),
            panGains (plainValue (ids1[Orv::LineSlot::mixerVolume]), plainValue (ids1[Orv::LineSlot::mixerPan])),
            panGains (sv (ringMixerVolume), sv (ringMixerPan)),
            panGains (sv (crushMixerVolume), sv (crushMixerPan)),
        };

        for (int i = 0; i < n; ++i)
        {
            left[i] = a[i] * g[0].left + b[i] * g[1].left + ring[i] * g[2].left + crushed[i] * g[3].left;
            right[i] = a[i] * g[0].right + b[i] * g[1].right + ring[i] * g[2].right + crushed[i] * g[3].right;
        }
    }

    // Chorus: two delay lines swept a quarter cycle apart between 8 and 8 + depth ms.
    if (choiceIndex (shared[chorusOnOff]) == 1 && ! chorus.left.empty())
    {
        auto& ch = chorus;
        const float rate = pitchToHz (sv (chorusRate));
        const float depth = juce::jlimit (0.0f, 20.0f, 0.35f * sv (chorusDepth));
        const float r = (float) ch.sampleRate;
        const float increment = rate / r;
        const int length = (int) ch.left.size();
        const int rightLength = (int) ch.right.size();

        // The delays of both taps first, in passes the compiler can vectorise: the crusher's
        // input channel is spent by now and the spare channel is free.
        float* delayLeft = fxBuffer.getWritePointer (1);
        float* delayRight = fxBuffer.getWritePointer (3);
        float phase = ch.phase;
        for (int i = 0; i < n; ++i)
        {
            phase += increment;
            if (phase >= 1.0f)
                phase -= 1.0f;
            delayLeft[i] = phase;
        }
        ch.phase = phase;

        for (int i = 0; i < n; ++i)
        {
            const float p = delayLeft[i];
            const float ahead = p + 0.25f;
            delayLeft[i] = ((0.5f + 0.5f * Orv::sineOfCycle (p)) * depth + 8.0f) * 0.001f * r;
            delayRight[i] = ((0.5f + 0.5f * Orv::sineOfCycle (ahead >= 1.0f ? ahead - 1.0f : ahead)) * depth + 8.0f) * 0.001f * r;
        }

        const auto tap = [] (const std::vector<float>& line, int size, int w, float delay)
        {
            float position = (float) w - delay;
            while (position < 0.0f)
                position += (float) size;
            // A position just below 0 can round up to the line length itself: that is position 0.
            if (position >= (float) size)
                position -= (float) size;
            const int i = (int) position;
            const float f = position - (float) i;
            const int j = i + 1 >= size ? 0 : i + 1;
            return line[(size_t) i] + (line[(size_t) j] - line[(size_t) i]) * f;
        };

        int w = ch.writeIndex;
        for (int i = 0; i < n; ++i)
        {
            const float x = left[i];
            ch.left[(size_t) w] = x;
            left[i] = 0.7f * x + 0.6f * tap (ch.left, length, w, delayLeft[i]);

            const float y = right[i];
            ch.right[(size_t) w] = y;
            right[i] = 0.7f * y + 0.6f * tap (ch.right, rightLength, w, delayRight[i]);

            w = w + 1 >= length ? 0 : w + 1;
        }
        ch.writeIndex = w;
    }

    // Reverb.
    {
        juce::Reverb::Parameters params;
        params.roomSize = 0.1f * sv (reverbSize);
        params.damping = 0.1f * sv (reverbDamp);
        params.width = 0.1f * sv (reverbWidth);
        params.freezeMode = 0.0f;
        const float mix = juce::jlimit (0.0f, 1.0f, (sv (reverbMix) + 5.0f) / 6.0f);
        params.wetLevel = 0.45f * mix;
        params.dryLevel = 1.0f - 0.5f * mix;
        reverb.setParameters (params);
        if (reverbTail.skip (params, left, right, n))
        {
            juce::FloatVectorOperations::clear (left, n);
            juce::FloatVectorOperations::clear (right, n);
        }
        else
        {
            reverb.processStereo (left, right, n);
            reverbTail.processed (left, right, n);
        }
    }

    // DC blocker and soft clipper.
    const float gain = 0.14f * sv (volume) * patchTrim.load();
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto& dc = dcBlockers[(size_t) c];
        float* x = channels[c];
        for (int i = 0; i < n; ++i)
        {
            const float y = dc.coefficient * dc.y1 + (x[i] - dc.x1);
            dc.x1 = x[i];
            dc.y1 = y;
            const float driven = y * gain;
            x[i] = driven == 0.0f ? driven : std::tanh (driven);   // tanh(+-0) is +-0: silence skips the call
        }
    }
}
