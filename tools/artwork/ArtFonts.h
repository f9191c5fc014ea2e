#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Art
{

/** The typefaces of the artwork, loaded from the TTF files themselves so that the drawing
    does not depend on the machine's font configuration. */
class Fonts
{
public:
    /** Loads both files; false when either cannot be read or parsed. */
    bool load (const juce::File& regularFile, const juce::File& boldFile);

    /** Releases the typefaces (before JUCE shuts down). */
    void release();

    juce::Font regular (float height) const;
    juce::Font bold (float height) const;

    /** Width in pixels of a text in the given font. */
    static float widthOf (const juce::Font& font, const juce::String& text);

private:
    juce::Typeface::Ptr regularFace, boldFace;
};

/** The loaded fonts; valid between a successful load() and release(). */
Fonts& fonts();

} // namespace Art
