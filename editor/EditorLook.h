#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Orv
{

/** The colour of every text the editor draws itself: choice boxes, patch name, tune displays. */
extern const juce::Colour listText;

/** The editor's own typeface, "Arial" in bold, at the given height. */
juce::Font editorFont (float height);

} // namespace Orv
