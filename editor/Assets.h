#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Orv
{

/** The embedded image of that resource name ("knob_png"), decoded once through the image
    cache; a null image when no resource has that name or it does not decode. */
juce::Image asset (const char* name);

} // namespace Orv
