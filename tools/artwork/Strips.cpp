/*
 * Renders the film-strip images of the controls. Each function hands a drawing lambda to strip(),
 * which runs it once per frame with the clip and origin moved onto that frame's cell, so every
 * lambda draws in local coordinates from 0 to its cell's width and height. The frame index k
 * chooses the control's state: the knob's pointer angle, the fader or slider cap position, the
 * highlighted key, the number shown, or lit against unlit. onCircle and drawCentredText hold the
 * shared geometry and text fitting. No state is kept between calls, and each call returns a new
 * image.
 */
#include "Strips.h"

#include "ArtFonts.h"
#include "Palette.h"

namespace Art::Strips
{

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    /** Draws every frame of a strip with the given function, each frame clipped to its cell. */
    template <typename DrawFrame>
    juce::Image strip (int frames, int w, int h, DrawFrame&& draw)
    {
        // The final true clears the image, so whatever a frame leaves unpainted stays transparent;
        // the knob's image, for example, is 35 wide and 35 × 101 = 3535 rows tall.
        juce::Image image (juce::Image::ARGB, w, h * frames, true);
        juce::Graphics g (image);
        for (int k = 0; k < frames; ++k)
        {
            // Restoring the state after each frame is needed because both calls below are
            // cumulative: without it the second frame's clip would be intersected with the first
            // frame's and come out empty, and the origins would add up.
            juce::Graphics::ScopedSaveState state (g);
            // The clip is set while the origin is still at the image's top, so it is given in
            // image rows; only then is the origin moved to the same cell.
            g.reduceClipRegion (0, k * h, w, h);
            g.setOrigin (0, k * h);
            draw (g, k);
        }
        return image;
    }

    // With y growing downwards, angle 0 gives (centre.x, centre.y − radius), directly above the
    // centre, and angle π/2 gives (centre.x + radius, centre.y), to its right.
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        // Angle 0 points up, positive turns clockwise.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          const juce::Font& font, juce::Colour colour, float maxWidth)
    {
        // The font is copied so that squeezing the text never changes the caller's font.
        auto f = font;
        // Text wider than maxWidth is narrowed to fit: 20 px of text with maxWidth 17 gets a
        // horizontal scale of 0.85, and narrower text keeps its normal shape.
        const float width = Fonts::widthOf (f, text);
        if (width > maxWidth)
            f.setHorizontalScale (maxWidth / width);
        g.setFont (f);
        g.setColour (colour);
        // Passing false turns off ellipses, so an over-wide text is never shortened to "...".
        g.drawText (text, area, juce::Justification::centred, false);
    }
}

juce::Image knob()
{
    const juce::Point<float> c { 17.5f, 24.0f };
    const float body = 7.6f;
    // Together the two sides give a 270 degree arc, from −135 to +135 degrees.
    const float sweep = 0.75f * pi;   // 135 degrees either side of straight up

    return strip (101, 35, 35, [&] (juce::Graphics& g, int k)
    {
        // Scale: eleven ticks, the ends and the centre longer.
        for (int t = 0; t <= 10; ++t)
        {
            // The eleven ticks are 27 degrees apart: t = 0 lies at −135, t = 5 straight up and t =
            // 10 at +135.
            const float a = -sweep + 2.0f * sweep * (float) t / 10.0f;
            const bool major = (t == 0 || t == 5 || t == 10);
            g.setColour (Palette::scale.withAlpha (major ? 1.0f : 0.75f));
            g.drawLine ({ onCircle (c, 9.0f, a), onCircle (c, major ? 11.0f : 10.4f, a) }, major ? 1.1f : 0.8f);
        }

        // Shadow, body with a soft top light, rim.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // The shadow is the body's circle moved 0.3 right and 1.2 down, and the body drawn next
        // covers most of it.
        g.fillEllipse (c.x - body + 0.3f, c.y - body + 1.2f, 2.0f * body, 2.0f * body);

        // The gradient runs from above and left of the centre to below and right of it, so the
        // lighter edge ends up at the upper left.
        juce::ColourGradient shade (Palette::knobRim.brighter (0.25f), c.x - 3.0f, c.y - body,
                                    Palette::knobBody, c.x + 2.0f, c.y + body, false);
        g.setGradientFill (shade);
        g.fillEllipse (c.x - body, c.y - body, 2.0f * body, 2.0f * body);

        g.setColour (Palette::knobBody);
        // The inner disc, inset by 1.6 on each side, covers all but a 1.6 px ring of the gradient,
        // and that ring reads as the rim.
        g.fillEllipse (c.x - body + 1.6f, c.y - body + 1.6f, 2.0f * body - 3.2f, 2.0f * body - 3.2f);

        g.setColour (juce::Colours::black);
        g.drawEllipse (c.x - body, c.y - body, 2.0f * body, 2.0f * body, 0.7f);

        // Pointer.
        const float a = -sweep + 2.0f * sweep * (float) k / 100.0f;
        // Each frame turns the pointer by 2.7 degrees: k = 0 points to −135, k = 50 straight up
        // and k = 100 to +135. The line runs from 1.8 out to body − 0.6 = 7.0 from the centre.
        g.setColour (Palette::pointer);
        g.drawLine ({ onCircle (c, 1.8f, a), onCircle (c, body - 0.6f, a) }, 1.6f);
    });
}

juce::Image fader (juce::Colour capColour)
{
    // Frame 0 puts the cap at the bottom (y = 42) and frame 60 at the top (y = 8), so each frame
    // moves it 34 / 60 ≈ 0.57 px.
    const float top = 8.0f, bottom = 42.0f;   // travel of the cap's centre
    const float cx = 15.0f;

    return strip (61, 30, 50, [&] (juce::Graphics& g, int k)
    {
        // Scale marks on both sides of the slot.
        for (int t = 0; t <= 10; ++t)
        {
            // t = 0 is the bottom mark, level with frame 0's cap.
            const float y = bottom - (bottom - top) * (float) t / 10.0f;
            const bool major = (t == 0 || t == 5 || t == 10);
            const float len = major ? 4.0f : 2.5f;
            g.setColour (Palette::scale.withAlpha (major ? 1.0f : 0.7f));
            // The left marks end at x = 9.5 and the right ones begin at 20.5, which leaves an 11
            // px gap centred on the slot at x = 15.
            g.fillRect (juce::Rectangle<float> (9.5f - len, y - 0.4f, len, 0.8f));
            g.fillRect (juce::Rectangle<float> (20.5f, y - 0.4f, len, 0.8f));
        }

        // Slot.
        g.setColour (Palette::slot);
        // The slot reaches 3 px past both ends of the cap's travel.
        g.fillRoundedRectangle (cx - 1.6f, top - 3.0f, 3.2f, bottom - top + 6.0f, 1.4f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawLine (cx + 1.6f, top - 2.0f, cx + 1.6f, bottom + 3.0f, 0.6f);

        // Cap.
        const float y = bottom - (bottom - top) * (float) k / 60.0f;
        // The cap is 16 × 8, centred on (cx, y), so its index line at y lines up with the marks.
        const juce::Rectangle<float> cap (cx - 8.0f, y - 4.0f, 16.0f, 8.0f);

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (cap.translated (0.5f, 1.0f), 1.5f);

        juce::ColourGradient body (capColour.brighter (0.35f), cap.getX(), cap.getY(),
                                   capColour.darker (0.45f), cap.getX(), cap.getBottom(), false);
        // The shading goes from a brightened cap colour at the top, through the plain cap colour
        // at mid height, to a darkened one at the bottom.
        body.addColour (0.5, capColour);
        g.setGradientFill (body);
        g.fillRoundedRectangle (cap, 1.5f);

        g.setColour (capColour.darker (0.8f));
        g.drawRoundedRectangle (cap.reduced (0.25f), 1.5f, 0.5f);

        // Grip lines and the index line across the middle.
        g.setColour (capColour.darker (0.5f).withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (cap.getX() + 1.5f, y - 2.6f, 13.0f, 0.6f));
        g.fillRect (juce::Rectangle<float> (cap.getX() + 1.5f, y + 2.0f, 13.0f, 0.6f));
        // The index line takes whichever of black and white stands out: black on caps whose
        // perceived brightness is above 0.6, white on the rest.
        const bool lightCap = capColour.getPerceivedBrightness() > 0.6f;
        g.setColour (lightCap ? juce::Colours::black.withAlpha (0.85f) : juce::Colours::white.withAlpha (0.95f));
        g.fillRect (juce::Rectangle<float> (cap.getX() + 0.8f, y - 0.5f, 14.4f, 1.0f));
    });
}

juce::Image horizontalSlider()
{
    // The 72 px of travel spread over 100 steps give 0.72 px per frame, with frame 0 at the left.
    const float left = 8.0f, right = 80.0f;   // travel of the knob's centre
    const float cy = 10.0f;

    return strip (101, 88, 20, [&] (juce::Graphics& g, int k)
    {
        for (int t = 0; t <= 10; ++t)
        {
            const float x = left + (right - left) * (float) t / 10.0f;
            const bool major = (t == 0 || t == 5 || t == 10);
            g.setColour (Palette::scale.withAlpha (major ? 1.0f : 0.7f));
            // Above the slot, major ticks run from y 3 to 6 and minor ones from 4 to 6, so all of
            // them end at 6; below the slot, every tick starts at y 14.
            g.fillRect (juce::Rectangle<float> (x - 0.4f, major ? 3.0f : 4.0f, 0.8f, major ? 3.0f : 2.0f));
            g.fillRect (juce::Rectangle<float> (x - 0.4f, 14.0f, 0.8f, major ? 3.0f : 2.0f));
        }

        g.setColour (Palette::slot);
        g.fillRoundedRectangle (left - 3.0f, cy - 1.5f, right - left + 6.0f, 3.0f, 1.3f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawLine (left - 2.0f, cy + 1.6f, right + 2.0f, cy + 1.6f, 0.6f);

        // The knob's centre moves across the same range the tick marks cover, from x 8 to x 80.
        const float x = left + (right - left) * (float) k / 100.0f;
        const juce::Rectangle<float> cap (x - 4.5f, cy - 7.0f, 9.0f, 14.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (cap.translated (0.8f, 0.8f), 1.5f);

        juce::ColourGradient body (juce::Colour (0xffd9dad6), cap.getX(), 0.0f,
                                   juce::Colour (0xff6d7074), cap.getRight(), 0.0f, false);
        body.addColour (0.45, juce::Colour (0xffb9bbb8));
        g.setGradientFill (body);
        g.fillRoundedRectangle (cap, 1.5f);
        g.setColour (juce::Colour (0xff25272a));
        g.drawRoundedRectangle (cap.reduced (0.25f), 1.5f, 0.5f);
        // A 1 px line down the middle of the knob, in the outline's colour, marks the exact
        // position.
        g.fillRect (juce::Rectangle<float> (x - 0.5f, cap.getY() + 1.0f, 1.0f, 12.0f));
    });
}

juce::Image keyStrip()
{
    constexpr int keys = 128;
    // Each table is read by n % 12, with index 0 as C, so the black keys fall on 1, 3, 6, 8 and
    // 10.
    constexpr bool black[12] = { false, true, false, true, false, false, true, false, true, false, true, false };
    // For a white key this is its place among the octave's seven white keys. For a black key it is
    // the place of the white key to its right, so the black key is centred on the boundary between
    // two white keys.
    constexpr int whiteBefore[12] = { 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6 };
    // Black keys sit slightly off the white-key boundaries, as on a real keyboard.
    constexpr float blackShift[12] = { 0, -0.15f, 0, 0.15f, 0, 0, -0.2f, 0, 0, 0, 0.2f, 0 };

    // Ten full octaves give 70 white keys, and notes 120 to 127 add five more, so whiteCount is
    // 75.
    int whiteCount = 0;
    for (int n = 0; n < keys; ++n)
        if (! black[n % 12])
            ++whiteCount;

    const float width = 309.0f, height = 20.0f;
    // One pixel is kept free on each side: 307 / 75 ≈ 4.09 px per white key, which makes a black
    // key about 2.54 px wide.
    const float ww = (width - 2.0f) / (float) whiteCount;
    const float blackWidth = ww * 0.62f, blackHeight = 12.0f;
    const float y0 = 1.0f;

    auto whiteRect = [&] (int n)
    {
        // For n = 60 the index is 5 × 7 + 0 = 35, which puts the key at x ≈ 1 + 35 × 4.09 ≈ 144.3.
        const int index = (n / 12) * 7 + whiteBefore[n % 12];
        return juce::Rectangle<float> (1.0f + ww * (float) index, y0, ww, height - 2.0f);
    };
    auto blackRect = [&] (int n)
    {
        const int index = (n / 12) * 7 + whiteBefore[n % 12];
        // The boundary is moved by blackShift white-key widths, and then half the black key's
        // width is taken off so the key is centred on the result.
        const float x = 1.0f + ww * (float) index + ww * blackShift[n % 12] - blackWidth * 0.5f;
        return juce::Rectangle<float> (x, y0, blackWidth, blackHeight);
    };

    return strip (keys, (int) width, (int) height, [&] (juce::Graphics& g, int k)
    {
        g.setColour (juce::Colour (0xff0b0b0c));
        // This dark fill shows through the 0.45 px trimmed off each white key and so draws the
        // seams between them.
        g.fillRect (0.0f, 0.0f, width, height);

        for (int n = 0; n < keys; ++n)
        {
            if (black[n % 12])
                continue;
            auto r = whiteRect (n);
            juce::ColourGradient face (juce::Colour (0xffc9c7c0), 0.0f, y0, juce::Colour (0xfff1efe8), 0.0f, height - 4.0f, false);
            g.setGradientFill (face);
            g.fillRect (r.withTrimmedRight (0.45f));
            // Only the chosen key is painted over with the marker colour. Every other frame shows
            // the plain keyboard.
            if (n == k)
            {
                g.setColour (Palette::marker);
                g.fillRect (r.withTrimmedRight (0.45f));
            }
            if (n % 12 == 0)
            {
                // A small dot under each C helps to find the octaves.
                g.setColour (n == k ? juce::Colours::white : juce::Colour (0xff7d7b76));
                g.fillEllipse (r.getCentreX() - 0.9f, height - 4.6f, 1.8f, 1.8f);
            }
        }

        // The black keys are drawn in a second pass so they lie over the white keys they overlap.
        for (int n = 0; n < keys; ++n)
        {
            if (! black[n % 12])
                continue;
            auto r = blackRect (n);
            g.setColour (n == k ? Palette::marker : juce::Colour (0xff141415));
            g.fillRect (r);
            // A chosen black key is left as a flat block of marker colour, without the light edge
            // near its bottom.
            if (n != k)
            {
                g.setColour (juce::Colour (0xff4a4b4e));
                g.fillRect (r.getX() + 0.4f, r.getBottom() - 2.0f, r.getWidth() - 0.8f, 1.2f);
            }
        }

        // A marker above the chosen key, so the split point also shows on a black key.
        auto r = black[k % 12] ? blackRect (k) : whiteRect (k);
        // This is a 3 × 1.2 px bar at the top edge, centred on the chosen key's rectangle.
        g.setColour (Palette::marker);
        g.fillRect (r.getCentreX() - 1.5f, 0.0f, 3.0f, 1.2f);
    });
}

juce::Image bendDigits()
{
    // Frame k shows the number k, from 0 to 12.
    return strip (13, 20, 10, [] (juce::Graphics& g, int k)
    {
        g.setColour (Palette::lcd);
        g.fillRoundedRectangle (0.5f, 0.5f, 19.0f, 9.0f, 1.5f);
        g.setColour (Palette::lcdEdge);
        g.drawRoundedRectangle (0.5f, 0.5f, 19.0f, 9.0f, 1.5f, 0.8f);
        // Two-digit numbers are squeezed whenever they would be wider than 17 px.
        drawCentredText (g, juce::String (k), { 0.0f, 0.0f, 20.0f, 10.5f }, fonts().bold (10.0f),
                         Palette::listText, 17.0f);
    });
}

juce::Image hiLo()
{
    // Frame 0 reads HIGH and frame 1 reads LOW.
    return strip (2, 21, 12, [] (juce::Graphics& g, int k)
    {
        const juce::Rectangle<float> face (0.5f, 0.5f, 20.0f, 11.0f);
        juce::ColourGradient body (juce::Colour (0xff4c5057), 0.0f, 0.0f, juce::Colour (0xff2a2c30), 0.0f, 12.0f, false);
        g.setGradientFill (body);
        g.fillRoundedRectangle (face, 2.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (face, 2.0f, 0.8f);
        drawCentredText (g, k == 0 ? "HIGH" : "LOW", face.translated (0.0f, 0.3f), fonts().bold (8.5f),
                         Palette::listText, 18.0f);
    });
}

juce::Image gateButton()
{
    // Drawn at 23 x 12 and shown stretched to 22 x 20: keep the shapes simple.
    return strip (2, 23, 12, [] (juce::Graphics& g, int k)
    {
        // Frame 0 is the lit state and frame 1 the unlit one.
        const bool lit = (k == 0);
        const juce::Rectangle<float> pad (1.5f, 1.0f, 20.0f, 10.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (pad.translated (0.0f, 0.6f), 2.0f);

        const auto base = lit ? Palette::ledOn : Palette::ledOff;
        // A lit pad gets a stronger highlight at the top and a lighter darkening at the bottom
        // than an unlit one.
        juce::ColourGradient body (base.brighter (lit ? 0.45f : 0.3f), 0.0f, pad.getY(),
                                   base.darker (lit ? 0.1f : 0.3f), 0.0f, pad.getBottom(), false);
        g.setGradientFill (body);
        g.fillRoundedRectangle (pad, 2.0f);

        if (lit)
        {
            g.setColour (juce::Colour (0xffffd9b0).withAlpha (0.85f));
            // Only the lit pad gets this glow, a 10 × 3 rectangle inset 5 and 3.5 from the pad's
            // edges.
            g.fillRoundedRectangle (pad.reduced (5.0f, 3.5f), 1.0f);
        }
        g.setColour (juce::Colours::black.withAlpha (0.9f));
        g.drawRoundedRectangle (pad, 2.0f, 0.7f);
    });
}

} // namespace Art::Strips
