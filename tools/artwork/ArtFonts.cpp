/*
 * Holds the artwork's two typefaces, read from font files and kept in a function-local static
 * reached through fonts(). load must succeed before regular or bold are used, and release drops
 * both references.
 */
#include "ArtFonts.h"

namespace Art
{

namespace
{
    juce::Typeface::Ptr loadFace (const juce::File& file)
    {
        juce::MemoryBlock data;
        // An unreadable or empty file gives a null pointer.
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            return {};

        auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        // A face with no positive ascent counts as not loaded.
        if (face == nullptr || face->getAscent() <= 0.0f)
            return {};
        return face;
    }
}

bool Fonts::load (const juce::File& regularFile, const juce::File& boldFile)
{
    regularFace = loadFace (regularFile);
    boldFace = loadFace (boldFile);
    // Both files are tried even when the first fails.
    return regularFace != nullptr && boldFace != nullptr;
}

void Fonts::release()
{
    regularFace = nullptr;
    boldFace = nullptr;
}

juce::Font Fonts::regular (float height) const
{
    return juce::Font (regularFace).withHeight (height);
}

juce::Font Fonts::bold (float height) const
{
    return juce::Font (boldFace).withHeight (height);
}

float Fonts::widthOf (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

Fonts& fonts()
{
    static Fonts instance;
    return instance;
}

} // namespace Art
