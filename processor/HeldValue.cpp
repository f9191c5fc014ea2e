#include "processor/HeldValue.h"

#include <cmath>
#include <limits>

namespace Orv
{

HeldValue heldValue (const juce::RangedAudioParameter& parameter, double plain) noexcept
{
    constexpr double floatMax = (double) std::numeric_limits<float>::max();
    const auto wanted = std::isnan (plain) ? 0.0f : (float) juce::jlimit (-floatMax, floatMax, plain);

    // A plain value the parameter keeps through its normalised form and back.
    const auto roundTrip = [&parameter] (float value) { return parameter.convertFrom0to1 (parameter.convertTo0to1 (value)); };
    const auto held = [&parameter] (float value) { return HeldValue { value, parameter.convertTo0to1 (value) }; };

    const float near = roundTrip (wanted);
    if (near == wanted)
        return held (wanted);

    // The value rounded to a choice and clamped to the range lies within a few float steps of
    // one that the round trip keeps; of the nearest such, the one nearer the value wins.
    float up = near, down = near;
    for (int step = 0; step <= 32; ++step)
    {
        const bool upKept = roundTrip (up) == up, downKept = roundTrip (down) == down;
        if (upKept && downKept)
            return held (std::abs (down - wanted) < std::abs (up - wanted) ? down : up);
        if (upKept || downKept)
            return held (upKept ? up : down);
        up = std::nextafter (up, std::numeric_limits<float>::max());
        down = std::nextafter (down, std::numeric_limits<float>::lowest());
    }
    // Never met in the ranges of this catalogue; the range's start always is kept.
    return held (parameter.convertFrom0to1 (0.0f));
}

} // namespace Orv
