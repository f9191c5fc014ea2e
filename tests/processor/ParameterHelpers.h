#pragma once

#include "processor/PluginProcessor.h"

namespace OrvTest
{

/** Sets parameter `index` to a plain value (catalogue units, or a choice index) as the host
    would: through its normalised form, notifying listeners. */
inline void setPlain (OrvProcessor& processor, int index, float plain)
{
    jassert (index >= 0 && index < Orv::numParams);
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

/** The same for the parameter with this display name. */
inline void setPlain (OrvProcessor& processor, const char* name, float plain)
{
    setPlain (processor, Orv::findParam (name), plain);
}

} // namespace OrvTest
