/*
 * Sweeps every note from 0 to 163, five pitch offsets from -2 to +2 octaves and four extreme
 * modulation settings, starting a fresh voice for each and rendering 384 samples one at a time.
 * After every sample it checks that the output is finite, that all three oscillator phases stay in
 * 0..1, that the wave increment stays below one cycle per sample and that the voice's table
 * pointer sits at the start of a level of its wave. Across all runs the largest output must stay
 * under 20.
 */
#include <gtest/gtest.h>

#include "engine/WaveBank.h"
#include "EngineTestHelpers.h"

#include <cmath>

using Orv::LineState;
using Orv::Voice;
using Orv::WaveBank;

namespace
{
    bool inCycle (float phase) { return phase >= 0.0f && phase < 1.0f; }

    bool pointsAtALevel (const Voice& v, int wave)
    {
        const float* first = WaveBank::get().level (wave, 0);
        // True only when mipTable lies inside the wave's table, counted from its level 0, a whole
        // number of levels in, so it never points part-way into a level.
        const auto offset = v.mipTable - first;
        return offset >= 0 && offset < WaveBank::tableLength && offset % WaveBank::levelLength == 0;
    }

    // A named change applied after the common settings, so each modulation is tried on the same
    // base for every note and octave.
    struct Modulation
    {
        const char* name;
        void (*apply) (LineState&);
    };

    // Every way the pitch can be pushed furthest: sample-and-hold up to +2 octaves on all
    // oscillators, a fast full-depth LFO, and the largest tune, bend and ribbon offsets.
    const Modulation modulations[] = {
        { "sample-and-hold", [] (LineState& s)
            {
                s.sampleHold = true;
                s.shLow = 10.0f;
                s.shSpan = 10.0f;
                s.lfoRate = 3000.0f;
                s.lfoAmount = 1.0f;
                s.lfoDestination = 2;
            } },
        { "fast saw LFO", [] (LineState& s)
            {
                s.lfoWave = 1;
                s.lfoRate = 440.0f;
                s.lfoAmount = 1.0f;
                s.lfoDestination = 2;
                s.vibratoDepth = 0.2f;
                s.vibratoRate = 440.0f;
            } },
        { "offsets up", [] (LineState& s) { s.pitchOffset += 4.0f; s.lfoAmount = 0.0f; } },
        { "offsets down", [] (LineState& s) { s.pitchOffset -= 4.0f; s.lfoAmount = 0.0f; } },
    };
}

TEST (VoiceProperty, EveryNoteOctaveAndModulationStaysInItsTableAndBounded)
{
    float loudest = 0.0f;

    for (const auto& modulation : modulations)
    {
        for (int octave = -2; octave <= 2; ++octave)
        {
            // Notes run 36 past 127, three octaves above the keyboard.
            for (int note = 0; note <= 127 + 36; ++note)
            {
                auto s = OrvTest::typicalState();
                // The waveform cycles through 1..10 with the note.
                s.waveIndex = 1 + note % 10;
                s.pulseLevel = 1.0f;
                s.waveLevel = 1.0f;
                s.sineLevel = 1.0f;
                // Q 10.32 for both filters, a high resonance.
                s.lpfQ = 9.0f * 9.0f * 0.12f + 0.6f;
                s.hpfQ = s.lpfQ;
                s.pwmDepth = 0.45f;
                s.pwmRate = 800.0f;
                s.pitchOffset = (float) octave;
                modulation.apply (s);

                auto v = OrvTest::seededVoice (note * 7 + octave);
                v.start (note, 1.0f, s, -100.0f, false);

                // 384 samples, 24 spans of 16.
                for (int i = 0; i < 16 * 24; ++i)
                {
                    float out = 0.0f;
                    v.render (&out, 0, 1, s);

                    ASSERT_TRUE (std::isfinite (out)) << modulation.name << " note " << note << " octave " << octave;
                    loudest = std::max (loudest, std::abs (out));
                    ASSERT_TRUE (inCycle (v.wavePhase) && inCycle (v.pulsePhase) && inCycle (v.sinePhase))
                        << modulation.name << " note " << note << " octave " << octave << " sample " << i;
                    // Below one cycle per sample, one wrap subtraction is enough to keep the phase
                    // in 0..1.
                    ASSERT_LT (v.waveIncrement, 1.0f);
                    ASSERT_TRUE (pointsAtALevel (v, s.waveIndex)) << modulation.name << " note " << note;
                }
            }
        }
    }

    EXPECT_LT (loudest, 20.0f);
}
