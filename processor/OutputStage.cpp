// The shared output stage, run once per block after the chunks: the lines' tempo echoes,
// ring modulator, bit crusher, four-source constant-power mixer, chorus, reverb, and per
// channel a DC blocker feeding the tanh soft clipper with volume and patch trim.

#if defined (__GNUC__)   // clang too
 // 256-bit vectors appear only in inlined code (the tanh), never in a call between functions
 // built for different processors, so their calling convention is moot.
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "processor/PluginProcessor.h"
#include "engine/DelayTap.h"
#include "engine/Silence.h"
#include "engine/SineCycle.h"
#include "processor/OutputStageTanh.h"

#include <cstring>

namespace
{
    bool isPositiveZero (float x) noexcept { return Orv::allPositiveZero (&x, 1); }

    /** The DC blockers of both channels and the soft clipper after them, worked in groups of
        samples: each group's blocker steps (both channels' chains side by side, writing y G),
        then the group's tanh, so that the blockers' long chain overlaps the clipper's work. */
    struct BlockAndClip
    {
        float lx1, ly1, rx1, ry1;
        float lc, rc, gain;

        [[gnu::always_inline]] inline void run (float* left, float* right, int n) noexcept
        {
            // The state in locals: the stores to the channels could otherwise alias it, and the
            // chains would pass through memory every sample.
            float xl = lx1, yl = ly1, xr = rx1, yr = ry1;
            const float cl = lc, cr = rc, g = gain;

            const auto block = [&] (int from, int to)
            {
                for (int i = from; i < to; ++i)
                {
                    const float l = cl * yl + (left[i] - xl);
                    xl = left[i];
                    yl = l;
                    left[i] = l * g;

                    const float r = cr * yr + (right[i] - xr);
                    xr = right[i];
                    yr = r;
                    right[i] = r * g;
                }
            };

            int i = 0;

            for (; i + OrvTanh::lanes <= n; i += OrvTanh::lanes)
            {
                block (i, i + OrvTanh::lanes);
                OrvTanh::applyToLanes (left + i);
                OrvTanh::applyToLanes (right + i);
            }

            block (i, n);

            for (; i < n; ++i)
            {
                OrvTanh::applyToOne (left[i]);
                OrvTanh::applyToOne (right[i]);
            }

            lx1 = xl;
            ly1 = yl;
            rx1 = xr;
            ry1 = yr;
        }
    };

    void blockAndClipDefault (BlockAndClip& stage, float* left, float* right, int n) noexcept { stage.run (left, right, n); }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __attribute__ ((target ("avx2"))) void blockAndClipWide (BlockAndClip& stage, float* left, float* right, int n) noexcept
    {
        stage.run (left, right, n);
    }
   #endif

    /** The blockers and the clipper, with the vectors of processors that have AVX2 where they do. */
    void blockAndClip (BlockAndClip& stage, float* left, float* right, int n) noexcept
    {
       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        if (Orv::Voice::wideVectors)
        {
            blockAndClipWide (stage, left, right, n);
            return;
        }
       #endif
        blockAndClipDefault (stage, left, right, n);
    }

    float pitchToHz (float pitch) noexcept { return 440.0f * std::exp2 (pitch - 5.0f); }
}

void OrvProcessor::renderOutputStage (juce::AudioBuffer<float>& buffer, int n, float beatLength,
                                      const OutputRouting& routing)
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
        const float division = clock < 0 ? 0.0f : Orv::choices()[(size_t) clock].labelNumber (choiceIndex (clock));
        float delay = beatLength / juce::jmax (division, 0.05f);
        delay = juce::jmax (juce::jmin (delay, 2.5f), 0.02f);
        const float feedback = plainValue (ids[Orv::LineSlot::echoRepeat]) / 7.0f * 0.85f;
        const float mix = 0.1f * plainValue (ids[Orv::LineSlot::echoMix]);
        echoes[(size_t) line].process (line == 0 ? a : b, n, delay, feedback, mix);
    }

    // Ring modulator: the line mix modulates a sine carrier whose pitch and level follow an
    // attack-decay envelope restarted by every key. Bit crusher: sample-and-hold at a
    // fractional period, quantised to L levels.
    //
    // First the ring's envelope and phase and the crusher's counter, one sample after another
    // in one loop, so that their chains run side by side (the envelope values go to a spare
    // channel), then the ring's output in a loop the compiler can vectorise. Where the ring's
    // frequency cannot change in the block (no pitch modulation, or an envelope that stays
    // where it is) its phase step is worked out once: the same division of the same numbers.
    float* ring = fxBuffer.getWritePointer (0);
    float* envelope = fxBuffer.getWritePointer (1);
    float* crushed = fxBuffer.getWritePointer (2);
    {
        float p = sv (ringPitch);
        if (choiceIndex (shared[ribbonDestination]) == 3)
            p += (sv (ribbonPosition) - sv (ribbonReleasePos)) * (sv (ribbonMaxLevel) - sv (ribbonMinLevel)) * 0.01f;

        const float carrier = pitchToHz (p);
        const float m = routing.ringInputMix;
        const float q = 0.1f * sv (ringVolumeEnvMod);
        const float k = sv (ringPitchEnvMod);
        const float u = sv (ringVelocity);
        const float r = (float) ringModulator.sampleRate;
        const float attackTime = sv (ringAttack);
        const float decayTime = sv (ringDecay);
        const float attackIncrement = 1.0f / juce::jmax (1.0f, (attackTime * attackTime * attackTime / 200.0f + 0.002f) * r);
        const float decayFactor = std::exp (-1.0f / (juce::jmax (0.002f, decayTime * decayTime * decayTime / 300.0f + 0.01f) * r));

        const float velocityOctaves = ringModulator.velocity * u;
        const float fixedFrequency = carrier * std::exp2 (velocityOctaves);

        auto& rm = ringModulator;
        const bool envelopeStill = (rm.envStage != 1 && rm.envStage != 2) || (rm.envStage == 2 && rm.envValue == 0.0f);
        const bool fixedStep = k == 0.0f || envelopeStill;
        const float fixedIncrement = (k == 0.0f ? fixedFrequency : carrier * std::exp2 (rm.envValue * k + velocityOctaves)) / r;

        const int input = routing.crushInput;
        const float t = sv (crushTone);
        const float levels = std::exp2 (3.0f * t + 2.0f);
        const float period = (4.0f - t) * 3.0f + 1.0f;
        auto& bc = bitCrusher;

        // The state in locals: the stores to the channels could otherwise alias it, and the
        // chains would pass through memory every sample.
        float envValue = rm.envValue, phase = rm.phase;
        int envStage = rm.envStage;
        float counter = bc.counter, held = bc.held;

        for (int i = 0; i < n; ++i)
        {
            if (envStage == 2)
            {
                envValue *= decayFactor;
            }
            else if (envStage == 1)
            {
                envValue += attackIncrement;
                if (envValue >= 1.0f)
                {
                    envValue = 1.0f;
                    envStage = 2;
                }
            }

            const float increment = fixedStep ? fixedIncrement
                                              : carrier * std::exp2 (envValue * k + velocityOctaves) / r;
            phase += increment;
            if (phase >= 1.0f)
                phase -= std::floor (phase);

            envelope[i] = envValue;
            ring[i] = phase;

            counter += 1.0f;
            if (counter >= period)
            {
                counter -= period;
                const float x = input == 0 ? 2.0f * a[i] : input == 1 ? 2.0f * b[i] : a[i] + b[i];
                held = std::round (juce::jlimit (-1.0f, 1.0f, x) * levels) / levels;
            }
            crushed[i] = held;
        }

        rm.envValue = envValue;
        rm.phase = phase;
        rm.envStage = envStage;
        bc.counter = counter;
        bc.held = held;

        // A ring modulator the mixer does not hear only keeps its phase and envelope going.
        if (! routing.ringGains.silent())
            for (int i = 0; i < n; ++i)
                ring[i] = (a[i] * (1.0f - m) + b[i] * m) * (envelope[i] * q + 1.0f - q) * Orv::sineOfCycle (ring[i]);
        else
            std::fill (ring, ring + n, 0.0f);
    }

    // Mixer into the output channels.
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    {
        const OutputRouting::PanGains g[4] = { routing.lineGains[0], routing.lineGains[1], routing.ringGains,
                                               routing.crushGains };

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

        // The taps read between 8 and 8 + depth ms behind the write position (three samples'
        // margin for rounding and the sine's last place).
        const long firstRead = (long) ch.writeIndex - (long) ((depth + 8.0f) * 0.001f * r) - 3;
        const long lastRead = (long) ch.writeIndex + n - (long) (8.0f * 0.001f * r) + 3;

        if (length == rightLength && Orv::allPositiveZero (left, n) && Orv::allPositiveZero (right, n)
            && Orv::zerosBetween (ch.left.data(), length, firstRead, lastRead)
            && Orv::zerosBetween (ch.right.data(), length, firstRead, lastRead))
        {
            // Silence into stretches of zeros: every tap reads zeros (written earlier in the
            // block, a +0), so 0.7 x + 0.6 tap is the +0 that came in, and the lines take +0
            // at the write positions.
            Orv::writeZeros (ch.right.data(), length, ch.writeIndex, n);
            ch.writeIndex = Orv::writeZeros (ch.left.data(), length, ch.writeIndex, n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float p = delayLeft[i];
                const float ahead = p + 0.25f;
                delayLeft[i] = ((0.5f + 0.5f * Orv::sineOfCycle (p)) * depth + 8.0f) * 0.001f * r;
                delayRight[i] = ((0.5f + 0.5f * Orv::sineOfCycle (ahead >= 1.0f ? ahead - 1.0f : ahead)) * depth + 8.0f) * 0.001f * r;
            }

            // Every tap reads more than the shortest delay of the block less 2 samples back:
            // within a stretch that long no tap touches a sample written earlier in the same
            // stretch. Each stretch reads all its taps (into the delay arrays), then writes
            // the lines and the output.
            float shortest = (float) length;
            for (int i = 0; i < n; ++i)
                shortest = std::min (shortest, std::min (delayLeft[i], delayRight[i]));

            const int stretch = std::max (1, (int) shortest - 2);
            float* const lineLeft = ch.left.data();
            float* const lineRight = ch.right.data();
            int w = ch.writeIndex;

            for (int start = 0; start < n; start += stretch)
            {
                const int m = std::min (stretch, n - start);

                for (int i = start, at = w; i < start + m; ++i)
                {
                    delayLeft[i] = Orv::delayTap (lineLeft, length, at, delayLeft[i]);
                    delayRight[i] = Orv::delayTap (lineRight, rightLength, at, delayRight[i]);
                    at = at + 1 >= length ? 0 : at + 1;
                }

                for (int done = start; done < start + m; )
                {
                    const int run = std::min (start + m - done, length - w);
                    float* const l = left + done;
                    float* const rr = right + done;
                    const float* const tl = delayLeft + done;
                    const float* const tr = delayRight + done;
                    float* const wl = lineLeft + w;
                    float* const wr = lineRight + w;

                    for (int i = 0; i < run; ++i)
                    {
                        const float x = l[i];
                        wl[i] = x;
                        l[i] = 0.7f * x + 0.6f * tl[i];

                        const float y = rr[i];
                        wr[i] = y;
                        rr[i] = 0.7f * y + 0.6f * tr[i];
                    }

                    w = w + run >= length ? 0 : w + run;
                    done += run;
                }
            }
            ch.writeIndex = w;
        }
    }

    // Reverb.
    {
        Orv::Reverb::Parameters params;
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
    auto& dl = dcBlockers[0];
    auto& dr = dcBlockers[1];

    if (Orv::allPositiveZero (left, n) && Orv::allPositiveZero (right, n) && isPositiveZero (dl.x1) && isPositiveZero (dl.y1)
        && isPositiveZero (dr.x1) && isPositiveZero (dr.y1))
    {
        // Silence into settled blockers: every y is +0 and stays so; the output is tanh (+0 G).
        const float driven = 0.0f * gain;
        if (! isPositiveZero (driven))
        {
            const float out = driven == 0.0f ? driven : std::tanh (driven);
            std::fill (left, left + n, out);
            std::fill (right, right + n, out);
        }
        return;
    }

    BlockAndClip stage { dl.x1, dl.y1, dr.x1, dr.y1, dl.coefficient, dr.coefficient, gain };
    blockAndClip (stage, left, right, n);
    dl.x1 = stage.lx1;
    dl.y1 = stage.ly1;
    dr.x1 = stage.rx1;
    dr.y1 = stage.ry1;
}
