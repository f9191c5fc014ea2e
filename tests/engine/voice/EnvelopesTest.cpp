/*
 * Checks how Voice::start turns panel values into envelope rates, and how VoiceEnvelope::step
 * moves through its stages. envelopeState puts the same attack, decay, sustain and release into
 * the amplitude, low-pass and high-pass envelope settings and into the LFO attack and release, so
 * one start must give all of them matching coefficients.
 */
#include <gtest/gtest.h>

#include "engine/Voice.h"
#include "engine/EngineTestHelpers.h"

#include <cmath>

using Orv::EnvStage;
using Orv::LineState;
using Orv::VoiceEnvelope;
using namespace OrvTest;

namespace
{
    LineState envelopeState (float a, float d, float sus, float r, double sampleRate = 44100.0)
    {
        LineState s;
        s.sampleRate = sampleRate;
        for (auto* env : { s.ampEnv, s.lpfEnv, s.hpfEnv })
        {
            env[0] = a; env[1] = d; env[2] = sus; env[3] = r;
        }
        s.lfoAttack = a;
        s.lfoRelease = r;
        return s;
    }
}

TEST (VoiceEnvelope, LawsFollowTheirTimeTables)
{
    struct Case { float panel, attack, decay, release; };
    // The rows are seconds per panel value. They fit attack = 0.002 + 5 (p / 10)^3 and release =
    // 0.0108 + 2 (p / 10)^3, with decay always 0.02 longer than release. For example, p = 5 gives
    // 0.002 + 0.625 = 0.627.
    const Case cases[] = {
        { 0.0f, 0.002f, 0.0308f, 0.0108f }, { 1.0f, 0.007f, 0.0328f, 0.0128f }, { 2.0f, 0.042f, 0.0468f, 0.0268f },
        { 5.0f, 0.627f, 0.2808f, 0.2608f }, { 8.0f, 2.562f, 1.0548f, 1.0348f }, { 10.0f, 5.002f, 2.0308f, 2.0108f },
    };
    const double sr = 44100.0;

    for (const auto& c : cases)
    {
        auto v = seededVoice();
        v.start (60, 1.0f, envelopeState (c.panel, c.panel, 5.0f, c.panel), -100.0f, false);

        for (const auto* env : { &v.ampEnv, &v.lpfEnv, &v.hpfEnv })
        {
            // Attack rises linearly by 1 / (seconds × rate) per sample, while decay and release
            // multiply by exp(-1 / (seconds × rate)). Sustain 5 maps to 0.5.
            EXPECT_NEAR (env->attackIncrement, 1.0 / (c.attack * sr), 1.0e-5 / (c.attack * sr)) << c.panel;
            EXPECT_NEAR (env->decayCoefficient, std::exp (-1.0 / (c.decay * sr)), 1.0e-6) << c.panel;
            EXPECT_NEAR (env->releaseCoefficient, std::exp (-1.0 / (c.release * sr)), 1.0e-6) << c.panel;
            EXPECT_FLOAT_EQ (env->sustain, 0.5f);
            EXPECT_EQ (env->stage, EnvStage::Attack);
        }

        // The LFO envelope takes attack and release by the same laws, a fixed decay and sustain 1.
        EXPECT_EQ (v.lfoEnv.attackIncrement, v.ampEnv.attackIncrement);
        EXPECT_EQ (v.lfoEnv.releaseCoefficient, v.ampEnv.releaseCoefficient);
        // 0.0308 is the decay time of panel value 0.
        EXPECT_NEAR (v.lfoEnv.decayCoefficient, std::exp (-1.0 / (0.0308 * sr)), 1.0e-6);
        EXPECT_EQ (v.lfoEnv.sustain, 1.0f);
    }
}

TEST (VoiceEnvelope, AttackStepCountsAndSustainLimits)
{
    auto v = seededVoice();
    // The panel 0 attack is 0.002 s, which is 88.2 samples at 44100 Hz. Sustain 12 is clamped to
    // 1.
    v.start (60, 1.0f, envelopeState (0.0f, 0.0f, 12.0f, 0.0f), -100.0f, false);
    EXPECT_FLOAT_EQ (v.ampEnv.attackIncrement, 1.0f / 88.2f);
    EXPECT_EQ (v.ampEnv.sustain, 1.0f);

    int steps = 0;
    while (v.ampEnv.stage == EnvStage::Attack && steps < 1000)
    {
        v.ampEnv.step();
        ++steps;
    }
    // After 88 steps the value is 88 / 88.2, just under 1. The 89th step passes 1, is clamped to
    // exactly 1 and starts the decay.
    EXPECT_EQ (steps, 89);
    EXPECT_EQ (v.ampEnv.value, 1.0f);
    EXPECT_EQ (v.ampEnv.stage, EnvStage::Decay);

    // Too short for one sample: full scale in one step. Negative panel values count as 0.
    v.start (60, 1.0f, envelopeState (-3.0f, 0.0f, -2.0f, 0.0f, 400.0), -100.0f, false);
    // At 400 Hz, 0.002 s is 0.8 samples, so 1 / 0.8 would exceed 1 and the increment is capped at
    // 1.
    EXPECT_EQ (v.ampEnv.attackIncrement, 1.0f);
    EXPECT_EQ (v.ampEnv.sustain, 0.0f);
}

TEST (VoiceEnvelope, StageTransitions)
{
    VoiceEnvelope decay { EnvStage::Decay, 0.5015f, 1.0f, 0.5f, 0.5f, 0.5f };
    // Each decay step halves the distance to the sustain level 0.5, so 0.0015 above it becomes
    // 0.00075 above it.
    decay.step();
    EXPECT_EQ (decay.stage, EnvStage::Decay);
    EXPECT_FLOAT_EQ (decay.value, 0.50075f);
    decay.step();   // 0.500375: within 0.0005 of the sustain level
    EXPECT_EQ (decay.stage, EnvStage::Sustain);
    EXPECT_EQ (decay.value, 0.5f);

    VoiceEnvelope release { EnvStage::Release, 0.0005f, 1.0f, 0.5f, 0.5f, 0.5f };
    // Release halves the value: 0.0005 becomes 0.00025, still releasing, then 0.000125, where it
    // drops to 0 and goes idle.
    release.step();
    EXPECT_EQ (release.stage, EnvStage::Release);
    release.step();
    EXPECT_EQ (release.stage, EnvStage::Idle);
    EXPECT_EQ (release.value, 0.0f);

    VoiceEnvelope idle;
    // Releasing an idle envelope leaves it idle.
    idle.release();
    EXPECT_EQ (idle.stage, EnvStage::Idle);

    // An out-of-range stage makes step leave the value untouched.
    VoiceEnvelope odd { (EnvStage) 7, 0.25f, 1.0f, 0.5f, 0.5f, 0.5f };
    odd.step();
    EXPECT_EQ (odd.value, 0.25f);
}
