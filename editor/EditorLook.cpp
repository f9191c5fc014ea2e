#include "editor/EditorLook.h"

#include <cmath>

namespace Orv
{

const juce::Colour listText { 0xffe6d200 };

juce::Font editorFont (float height)
{
    return juce::Font ("Arial", height, juce::Font::bold);
}

namespace
{
    // The outline bounds of a line of text set with its baseline at y = 0.
    juce::Rectangle<float> inkOf (const juce::GlyphArrangement& arrangement)
    {
        juce::Path glyphs;
        arrangement.createPath (glyphs);
        return glyphs.getBounds();
    }
}

void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, const juce::Font& font)
{
    const auto area = box.toFloat().reduced (1.0f, 0.0f);
    const auto line = text.trim();
    if (area.isEmpty() || line.isEmpty())
        return;

    // The largest height at which the line fits.
    auto fitted = font;
    for (;;)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (fitted, line, 0.0f, 0.0f);
        const auto ink = inkOf (arrangement);
        const bool fits = ink.getWidth() * minimumSqueeze <= area.getWidth() && ink.getHeight() <= area.getHeight();
        if (fits || fitted.getHeight() <= minimumTextHeight)
        {
            if (ink.getWidth() > area.getWidth())
                fitted.setHorizontalScale (fitted.getHorizontalScale() * area.getWidth() / ink.getWidth());
            break;
        }
        fitted.setHeight (juce::jmax (minimumTextHeight, fitted.getHeight() - 0.25f));
    }

    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (fitted, line, 0.0f, 0.0f);
    const auto ink = inkOf (arrangement);
    if (ink.isEmpty())
        return;

    // Centred, on whole pixels: the baseline where centring the font's height puts it, moved
    // as far as the ink needs to stay inside (ink taller than the box is centred).
    const float x = std::round (area.getCentreX() - ink.getCentreX());
    float baseline = std::round (area.getCentreY() + (fitted.getAscent() - fitted.getDescent()) * 0.5f);
    const float highest = std::ceil (area.getY() - ink.getY());
    const float lowest = std::floor (area.getBottom() - ink.getBottom());
    baseline = highest <= lowest ? juce::jlimit (highest, lowest, baseline) : area.getCentreY() - ink.getCentreY();

    arrangement.moveRangeOfGlyphs (0, -1, x, baseline);
    arrangement.draw (g);
}

} // namespace Orv
