#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Tells when a block can leave the framework reverb out without changing anything.

    The reverb's comb and all-pass delay lines undenormalise every value they store (a value
    below about 4e-9 becomes exactly 0), so a reverb fed only silence holds nothing but zeros
    after a time bounded by the loudest input since it was last empty and by its feedback.
    Once that time has passed and its parameter smoothing has settled, processing a silent
    block would write zeros and change no state that matters (a rotating delay line of zeros
    sounds the same from any position), so the block is cleared instead. */
class ReverbTail
{
public:
    /** After the reverb was given its rate and cleared: empty, smoothing settled. */
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        const double scale = newSampleRate / 44100.0;
        longestComb = std::ceil ((1617 + 23) * scale) + 1.0;
        longestAllPass = std::ceil ((556 + 23) * scale) + 1.0;
        settleSamples = std::ceil (0.01 * newSampleRate) + 1.0;
        empty = true;
        silentSince = 0.0;
        peak = 0.0f;
        maxRoomSize = 0.0f;
        settled = settleSamples;
        hasLast = false;
    }

    /** Called once per block with the parameters just given to the reverb and its input;
        returns true when the block may skip the reverb (the caller then writes zeros). */
    bool skip (const juce::Reverb::Parameters& params, const float* left, const float* right, int n) noexcept
    {
        if (! hasLast || ! sameParameters (params, last))
        {
            last = params;
            hasLast = true;
            settled = 0.0;
        }

        float loudest = 0.0f;
        for (int i = 0; i < n; ++i)
            loudest = std::max (loudest, std::max (std::abs (left[i]), std::abs (right[i])));
        const bool silent = loudest == 0.0f;   // also false for NaN

        if (empty && silent && settled >= settleSamples)
            return true;

        // The reverb runs this block.
        if (! silent)
        {
            empty = false;
            silentSince = 0.0;
            peak = std::isfinite (loudest) ? std::max (peak, loudest) : std::numeric_limits<float>::infinity();
        }
        else
        {
            silentSince += n;
        }

        maxRoomSize = std::max (maxRoomSize, params.roomSize);
        settled += n;

        if (! empty && silent && silentSince >= samplesToEmpty())
        {
            empty = true;
            peak = 0.0f;
            maxRoomSize = params.roomSize;
        }
        return false;
    }

private:
    static bool sameParameters (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
    {
        return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel
            && a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
    }

    // Silent samples after which no value above the undenormalising threshold can remain.
    double samplesToEmpty() const noexcept
    {
        if (! std::isfinite (peak) || maxRoomSize > 1.0f || ! (maxRoomSize >= 0.0f))
            return std::numeric_limits<double>::infinity();

        constexpr double threshold = 1.0e-9;
        const double feedback = (double) maxRoomSize * 0.28 + 0.7;        // at most 0.98
        const double combLevel = 0.03 * (double) peak / (1.0 - feedback) + threshold;
        const double allPassLevel = combLevel * 8.0 * 81.0 + threshold;    // eight combs, four stages
        const double combLoops = std::ceil (std::log (combLevel / threshold) / -std::log (feedback));
        const double allPassLoops = std::ceil (std::log (allPassLevel / threshold) / std::log (2.0));
        return (combLoops + 2.0) * longestComb + 4.0 * (allPassLoops + 2.0) * longestAllPass;
    }

    double sampleRate = 44100.0;
    double longestComb = 0.0, longestAllPass = 0.0, settleSamples = 0.0;
    bool empty = true;
    double silentSince = 0.0;
    float peak = 0.0f;
    float maxRoomSize = 0.0f;
    double settled = 0.0;
    juce::Reverb::Parameters last;
    bool hasLast = false;
};
