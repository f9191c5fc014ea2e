/*
 * Reads the output mixer's parameters into one OutputRouting per block and decides from it whether
 * a line can be heard.
 */
#include "processor/OutputRouting.h"
#include "processor/PluginProcessor.h"

#include <cmath>

OutputRouting::PanGains OutputRouting::PanGains::of (float volume, float pan) noexcept
{
    const float g = 0.1f * volume;
    // Pan -5..5 maps to a 0..pi/2 angle: -5 sends everything left, 0 gives each side cos(pi/4),
    // about 0.707 g.
    const float theta = juce::jlimit (0.0f, 1.0f, (pan + 5.0f) / 10.0f) * juce::MathConstants<float>::halfPi;
    return { g * std::cos (theta), g * std::sin (theta) };
}

bool OutputRouting::hears (int line) const noexcept
{
    if (! lineGains[line == 0 ? 0 : 1].silent())
        return true;

    // The ring takes A at weight 1 - m and B at m, so with m 1 line A feeds nothing.
    const float ringWeight = line == 0 ? 1.0f - ringInputMix : ringInputMix;
    if (! ringGains.silent() && ringWeight != 0.0f)
        return true;

    // Crusher input 0 takes only A, 1 only B, and any other value takes both.
    const bool feedsCrusher = line == 0 ? crushInput != 1 : crushInput != 0;
    return ! crushGains.silent() && feedsCrusher;
}

OutputRouting OrvProcessor::readRouting() const noexcept
{
    using namespace Orv::SharedSlot;
    const auto& shared = Orv::sharedIds();
    const auto sv = [&] (int slot) { return plainValue (shared[(size_t) slot]); };

    OutputRouting r;

    for (int line = 0; line < 2; ++line)
    {
        const auto& ids = Orv::lineIds (line);
        r.lineGains[line] = OutputRouting::PanGains::of (plainValue (ids[Orv::LineSlot::mixerVolume]),
                                                         plainValue (ids[Orv::LineSlot::mixerPan]));
    }

    r.ringGains = OutputRouting::PanGains::of (sv (ringMixerVolume), sv (ringMixerPan));
    r.crushGains = OutputRouting::PanGains::of (sv (crushMixerVolume), sv (crushMixerPan));
    r.ringInputMix = 0.1f * sv (ringInputMix);
    // The crusher input is the raw choice index, not a scaled value.
    r.crushInput = choiceIndex (shared[crushInput]);
    return r;
}
