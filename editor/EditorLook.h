#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Orv
{

/** The colour of every text the editor draws itself: choice boxes, patch name, tune displays. */
extern const juce::Colour listText;

/** The editor's own typeface, "Arial" in bold, at the given height. */
juce::Font editorFont (float height);

/** The narrowest horizontal squeeze a fitted text gets before it is made smaller, and the
    smallest height it is made. */
constexpr float minimumSqueeze = 0.7f;
constexpr float minimumTextHeight = 6.0f;

/** Draws one line of text centred in box, in font, so that none of it leaves the box and it keeps
    a pixel clear of the box's left and right edges. A text too wide is squeezed horizontally;
    one that would need more than minimumSqueeze, or that is too tall, is drawn smaller, down to
    minimumTextHeight, and squeezed as far as it takes below that. The measure is the outline of
    the glyphs themselves, so a typeface whose glyphs overhang its own metrics stays in the box. */
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, const juce::Font& font);

} // namespace Orv
