#pragma once

#include "processor/Reverb.h"

#include <cmath>

/** Tells when a block can leave the reverb out without changing what it plays.

    A reverb that has only ever been fed silence since it was cleared holds nothing but zeros,
    and so does one whose wet output has stayed exactly zero, with silence going in, for
    twice the length of its longest path through comb and all-pass delays: everything its
    delay lines held would have come out in that time. From then on, while silence goes in
    and its parameter smoothing has settled, processing a block would write zeros and change
    no state that matters (a rotating delay line of zeros sounds the same from any position),
    so the block is cleared instead. Anything else runs the reverb as usual. */
class ReverbTail
{
public:
    /** After the reverb was given its rate and cleared: empty, smoothing settled. */
    void prepare (double sampleRate) noexcept
    {
        const double scale = sampleRate / 44100.0;
        const double longestComb = std::ceil ((1617 + 23) * scale) + 1.0;
        const double longestAllPass = std::ceil ((556 + 23) * scale) + 1.0;
        window = 2.0 * (longestComb + 4.0 * longestAllPass);
        settleSamples = std::ceil (0.01 * sampleRate) + 1.0;
        empty = true;
        quietOutput = 0.0;
        settled = settleSamples;
        hasLast = false;
    }

    /** Called once per block, before the reverb would run, with the parameters just given to
        it and its input; returns true when the block may skip it (the caller writes zeros). */
    bool skip (const Orv::Reverb::Parameters& params, const float* left, const float* right, int n) noexcept
    {
        if (! hasLast || ! sameParameters (params, last))
        {
            last = params;
            hasLast = true;
            settled = 0.0;
        }

        inputSilent = isSilent (left, right, n);
        if (empty && inputSilent && settled >= settleSamples)
            return true;

        settled += n;
        if (! inputSilent)
            empty = false;
        return false;
    }

    /** Called after the reverb ran a block, with its output. */
    void processed (const float* left, const float* right, int n) noexcept
    {
        if (empty)
            return;

        if (inputSilent && last.wetLevel > 0.0f && isSilent (left, right, n))
            quietOutput += n;
        else
            quietOutput = 0.0;

        if (quietOutput >= window)
        {
            empty = true;
            quietOutput = 0.0;
        }
    }

private:
    static bool isSilent (const float* left, const float* right, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (left[i] != 0.0f || right[i] != 0.0f)
                return false;
        return true;
    }

    static bool sameParameters (const Orv::Reverb::Parameters& a, const Orv::Reverb::Parameters& b) noexcept
    {
        return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel
            && a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
    }

    double window = 0.0, settleSamples = 0.0;
    bool empty = true, inputSilent = true, hasLast = false;
    double quietOutput = 0.0, settled = 0.0;
    Orv::Reverb::Parameters last;
};
