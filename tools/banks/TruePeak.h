#pragma once

namespace Orv::Design
{

/** The true peak of a stereo signal in dBTP after ITU-R BS.1770: each channel oversampled
    four times through a 48-tap interpolating low-pass (four phases of twelve taps), the
    largest magnitude of the original and the interpolated samples. Returns -200 for silence. */
double truePeak (const float* left, const float* right, int numSamples);

} // namespace Orv::Design
