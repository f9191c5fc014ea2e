#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Orv
{

/** The process-wide set of band-limited single-cycle waveforms read by the wave oscillator.

    Eleven waveforms, each stored at ten band limits ("levels") of 2049 samples: samples
    0..2047 are one cycle and sample 2048 repeats sample 0, so linear interpolation never
    needs to wrap. Level L holds harmonics 1 .. (1023 >> L). Built once, by additive
    synthesis through an inverse FFT, on the first call of get(); read-only afterwards. */
class WaveBank
{
public:
    static constexpr int numWaves = 11;
    static constexpr int numLevels = 10;
    static constexpr int cycleLength = 2048;
    static constexpr int levelLength = cycleLength + 1;
    static constexpr int tableLength = numLevels * levelLength;

    /** The shared bank, built on first use under thread-safe static initialisation. */
    static const WaveBank& get();

    WaveBank();
    ~WaveBank();

    /** First sample of level `level` of waveform `wave`. */
    const float* level (int wave, int level) const noexcept
    {
        return tables[(std::size_t) wave].data() + level * levelLength;
    }

    /** One array of tableLength floats per waveform, levels one after another. */
    std::array<std::vector<float>, numWaves> tables;
};

} // namespace Orv
