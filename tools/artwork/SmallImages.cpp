/*
 * Draws the small images for buttons, the in-tune lamp, the patch name field and the choice box,
 * each into a transparent ARGB image. A button image holds two 12 px states stacked vertically:
 * unpressed on top, pressed below. The pressed state has a reversed, darker gradient, content
 * shifted slightly down and right, and the list text colour. The two field images share one
 * routine, which paints the dark fill, the top shadow line and the edge.
 */
#include "SmallImages.h"

#include "ArtFonts.h"
#include "Palette.h"

namespace Art::SmallImages
{

namespace
{
    void drawDoubleArrow (juce::Graphics& g, juce::Rectangle<float> area, bool pointsLeft)
    {
        // Two triangles, each 4.6 px wide and 6 px high, sit side by side; the first starts one
        // width left of centre, so the pair spans 9.2 px centred on the area.
        const float h = 6.0f, w = 4.6f;
        const float cy = area.getCentreY();
        const float x0 = area.getCentreX() - w;
        for (int i = 0; i < 2; ++i)
        {
            const float x = x0 + (float) i * w;
            juce::Path p;
            if (pointsLeft)
                p.addTriangle (x, cy, x + w, cy - h * 0.5f, x + w, cy + h * 0.5f);
            else
                p.addTriangle (x + w, cy, x, cy - h * 0.5f, x, cy + h * 0.5f);
            g.fillPath (p);
        }
    }

    void drawField (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (Palette::lcd);
        g.fillRoundedRectangle (r, 1.5f);
        g.setColour (juce::Colours::black);
        // A black line one pixel inside the top edge darkens the field's upper rim.
        g.drawLine (r.getX() + 1.0f, r.getY() + 0.5f, r.getRight() - 1.0f, r.getY() + 0.5f, 1.0f);
        g.setColour (Palette::lcdEdge);
        g.drawRoundedRectangle (r, 1.5f, 0.7f);
    }
}

juce::Image button (int width, Face face, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, width, 24, true);
    juce::Graphics g (image);

    for (int state = 0; state < 2; ++state)
    {
        const bool down = (state == 1);
        // State 0 occupies rows 0.5 to 11.5 and state 1 rows 12.5 to 23.5, inside a 24 px tall
        // image.
        const juce::Rectangle<float> r (0.5f, 12.0f * (float) state + 0.5f, (float) width - 1.0f, 11.0f);

        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.fillRoundedRectangle (r, 2.0f);

        const auto body = r.reduced (0.8f);
        const juce::Colour top = down ? juce::Colour (0xff2b2d31) : juce::Colour (0xff62666d);
        const juce::Colour bottom = down ? juce::Colour (0xff3e4147) : juce::Colour (0xff34373c);
        juce::ColourGradient fill (top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (body, 1.6f);
        if (! down)
        {
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.drawLine (body.getX() + 1.5f, body.getY() + 0.4f, body.getRight() - 1.5f, body.getY() + 0.4f, 0.7f);
        }

        // The pressed state shifts its content 0.4 px right and 0.8 px down.
        const auto content = body.translated (down ? 0.4f : 0.0f, down ? 0.8f : 0.0f);
        const auto ink = down ? Palette::listText : Palette::label;
        g.setColour (ink);
        if (face == Face::previous || face == Face::next)
        {
            drawDoubleArrow (g, content, face == Face::previous);
        }
        else
        {
            auto font = fonts().bold (8.5f);
            const float maxWidth = content.getWidth() - 3.0f;
            const float w = Fonts::widthOf (font, text);
            // Text wider than the content less 3 px is squeezed horizontally: 40 px of text in a
            // 30 px limit gets scale 0.75.
            if (w > maxWidth)
                font.setHorizontalScale (maxWidth / w);
            g.setFont (font);
            g.drawText (text, content.withTrimmedTop (0.5f), juce::Justification::centred, false);
        }
    }
    return image;
}

juce::Image inTuneLamp()
{
    // Kept in the left eight columns, clear of the choice box to its right.
    juce::Image image (juce::Image::ARGB, 12, 10, true);
    juce::Graphics g (image);

    juce::Path arrow;
    arrow.startNewSubPath (0.5f, 5.0f);
    arrow.lineTo (5.0f, 0.8f);
    arrow.lineTo (5.0f, 3.2f);
    arrow.lineTo (8.3f, 3.2f);
    arrow.lineTo (8.3f, 6.8f);
    arrow.lineTo (5.0f, 6.8f);
    arrow.lineTo (5.0f, 9.2f);
    arrow.closeSubPath();

    g.setColour (juce::Colour (0xff7dff9c));
    g.fillPath (arrow);
    g.setColour (juce::Colour (0xff0b4a1c));
    g.strokePath (arrow, juce::PathStrokeType (0.6f));
    return image;
}

juce::Image patchField()
{
    juce::Image image (juce::Image::ARGB, 123, 12, true);
    juce::Graphics g (image);
    // The 122 by 11 field sits half a pixel inside the 123 by 12 image; choiceBox below uses the
    // same inset at 24 by 12.
    drawField (g, { 0.5f, 0.5f, 122.0f, 11.0f });
    return image;
}

juce::Image choiceBox()
{
    juce::Image image (juce::Image::ARGB, 24, 12, true);
    juce::Graphics g (image);
    drawField (g, { 0.5f, 0.5f, 23.0f, 11.0f });
    return image;
}

} // namespace Art::SmallImages
