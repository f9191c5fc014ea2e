#pragma once

namespace Orv::Design
{

/** Integrated loudness of a stereo signal in LUFS, after ITU-R BS.1770: K-weighting, 400 ms
    blocks every 100 ms, an absolute gate at -70 and a relative gate 10 below the ungated
    mean. Returns -200 when nothing passes the gates. */
double integratedLoudness (const float* left, const float* right, int numSamples, double sampleRate);

} // namespace Orv::Design
