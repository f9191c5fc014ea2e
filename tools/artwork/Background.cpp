/*
 * Renders the fixed-size panel background from a PanelLayout. The layers are brushed metal,
 * section panels with accent strips and side titles, the patch inset, the logo, group titles and
 * labels, inset plates and display windows, ribbon tracks, and four corner screws. drawBackground
 * paints them in that order onto one RGB image, so later layers cover earlier ones where they
 * overlap. All text comes from fonts(), which must be loaded first.
 */
#include "Background.h"

#include "ArtFonts.h"
#include "Palette.h"

namespace Art
{

namespace
{
    // The size of the image; the metal, the masks and the screw positions use it.
    constexpr int panelWidth = 885, panelHeight = 514;

    void drawMetal (juce::Graphics& g)
    {
        juce::ColourGradient base (Palette::panelTop, 0.0f, 0.0f, Palette::panelBottom, 0.0f, (float) panelHeight, false);
        g.setGradientFill (base);
        g.fillAll();

        // Fine horizontal brushing, the same on every run.
        juce::Random random (0x0e5e11);
        for (int y = 0; y < panelHeight; ++y)
        {
            const float shade = random.nextFloat();
            // Shades above 0.5 lighten and those below darken, with alpha growing from 0.018 to
            // 0.028 with distance from 0.5: a shade of 0.9 gives white at 0.026.
            g.setColour ((shade > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.018f + 0.02f * std::abs (shade - 0.5f)));
            g.fillRect (0, y, panelWidth, 1);
        }
    }

    /** Fills a set of rectangles as one shape with an inset edge: dark above and left, light below and right. */
    void drawInset (juce::Graphics& g, const std::vector<Plate>& plates, juce::Colour fill)
    {
        // All rectangles go into one single-channel mask, so overlapping plates merge into a
        // single shape with one outline.
        juce::Image mask (juce::Image::SingleChannel, panelWidth, panelHeight, true);
        {
            juce::Graphics m (mask);
            m.setColour (juce::Colours::white);
            for (auto& p : plates)
                m.fillRoundedRectangle (p.area, p.corner);
        }
        g.setColour (Palette::plateEdgeLight);
        // The mask is filled three times: light shifted down and right, dark shifted up and left,
        // then the fill at the origin, which leaves only one-pixel fringes of each edge colour.
        g.drawImageAt (mask, 1, 1, true);
        g.setColour (Palette::plateEdgeDark);
        g.drawImageAt (mask, -1, -1, true);
        g.setColour (fill);
        g.drawImageAt (mask, 0, 0, true);
    }

    void drawSection (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent)
    {
        const auto r = area.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // A shadow one pixel below the section.
        g.fillRoundedRectangle (r.translated (0.0f, 1.0f), 4.0f);

        juce::ColourGradient fill (Palette::sectionFill.brighter (0.06f), 0.0f, r.getY(),
                                   Palette::sectionFill.darker (0.12f), 0.0f, r.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (r, 4.0f);

        g.setColour (Palette::bevelLight);
        g.drawLine (r.getX() + 4.0f, r.getY() + 0.5f, r.getRight() - 4.0f, r.getY() + 0.5f, 1.0f);
        g.setColour (Palette::sectionEdge);
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 0.8f);

        // The top section is passed transparentBlack, so it gets no accent strip.
        if (accent.isOpaque())
        {
            g.setColour (accent);
            g.fillRect (r.getX() + 1.0f, r.getY() + 6.0f, 2.0f, r.getHeight() - 12.0f);
        }
    }

    void drawSideTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& big,
                        const juce::String& small, juce::Colour accent)
    {
        // A large letter and a vertical word in the section's left margin.
        const float x = (float) area.getX() + 3.0f, w = 17.0f;
        g.setColour (accent);
        g.setFont (fonts().bold (21.0f));
        // The output section passes an empty letter, so nothing is drawn here.
        g.drawText (big, juce::Rectangle<float> (x, (float) area.getY() + 5.0f, w, 22.0f), juce::Justification::centred, false);

        juce::Graphics::ScopedSaveState state (g);
        const float cx = x + w * 0.5f, cy = (float) area.getCentreY() + 10.0f;
        // Rotating a quarter turn back around (cx, cy) makes the word read upward; the 120 by 12
        // box is centred on that point.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
        g.setColour (accent.withAlpha (0.85f));
        auto f = fonts().bold (11.0f);
        f.setExtraKerningFactor (0.25f);
        g.setFont (f);
        g.drawText (small, juce::Rectangle<float> (cx - 60.0f, cy - 6.0f, 120.0f, 12.0f), juce::Justification::centred, false);
    }

    void drawPrinted (juce::Graphics& g, const PrintedText& t)
    {
        const auto font = t.bold ? fonts().bold (t.height) : fonts().regular (t.height);
        g.setFont (font);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // A dark copy offset by half a pixel or so serves as a shadow under the coloured text.
        g.drawText (t.text, t.area.translated (0.5f, 0.7f), juce::Justification::centred, false);
        g.setColour (t.colour);
        g.drawText (t.text, t.area, juce::Justification::centred, false);
    }

    void drawScrew (juce::Graphics& g, float cx, float cy)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (cx - 3.2f, cy - 2.8f, 6.4f, 6.4f);
        juce::ColourGradient head (Palette::screw.brighter (0.4f), cx - 2.0f, cy - 2.0f, Palette::screw.darker (0.6f), cx + 2.0f, cy + 2.5f, false);
        g.setGradientFill (head);
        g.fillEllipse (cx - 2.8f, cy - 2.8f, 5.6f, 5.6f);
        g.setColour (juce::Colour (0xff303236));
        g.drawLine (cx - 2.0f, cy + 1.2f, cx + 2.0f, cy - 1.2f, 0.9f);
    }

    void drawLogo (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto r = area.toFloat().reduced (4.0f, 2.0f).withTrimmedRight (12.0f);
        auto name = fonts().bold (30.0f);
        name.setExtraKerningFactor (-0.02f);
        // The name is measured as "Orvell" plus "2" so that x right-aligns the whole name 6 pixels
        // inside the right edge.
        const float nameWidth = Fonts::widthOf (name, "Orvell") + Fonts::widthOf (name, "2");
        const float x = r.getRight() - nameWidth - 6.0f;
        const float baseY = r.getY() + 1.0f;

        g.setFont (name);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawText ("Orvell", juce::Rectangle<float> (x + 1.0f, baseY + 1.2f, nameWidth, 32.0f), juce::Justification::centredLeft, false);
        g.setColour (Palette::logo);
        g.drawText ("Orvell", juce::Rectangle<float> (x, baseY, nameWidth, 32.0f), juce::Justification::centredLeft, false);
        // The "2" starts where the measured "Orvell" ends, in the Line A colour.
        const float twoX = x + Fonts::widthOf (name, "Orvell");
        g.setColour (Palette::lineA);
        g.drawText ("2", juce::Rectangle<float> (twoX, baseY, 30.0f, 32.0f), juce::Justification::centredLeft, false);

        auto sub = fonts().bold (8.0f);
        sub.setExtraKerningFactor (0.3f);
        g.setFont (sub);
        g.setColour (Palette::labelDim);
        // The subtitle fills the space left of the name, right-justified with an 8-pixel gap.
        g.drawText ("TWO-LINE SYNTHESIZER", juce::Rectangle<float> (r.getX(), baseY + 6.0f, x - r.getX() - 8.0f, 10.0f),
                    juce::Justification::centredRight, false);
        g.setColour (Palette::lineA);
        // Two rules in the two line colours, 3 pixels apart, span the same width under the
        // subtitle.
        g.fillRect (r.getX() + 10.0f, baseY + 19.0f, x - r.getX() - 18.0f, 1.5f);
        g.setColour (Palette::lineB);
        g.fillRect (r.getX() + 10.0f, baseY + 22.0f, x - r.getX() - 18.0f, 1.5f);
    }

    void drawRibbon (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto r = area.toFloat();
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (r, 3.0f);
        juce::ColourGradient fill (juce::Colour (0xff1d1f22), 0.0f, r.getY(), juce::Colour (0xff0f1012), 0.0f, r.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (r.reduced (1.0f), 2.5f);
        g.setColour (Palette::plateEdgeLight);
        g.drawRoundedRectangle (r.expanded (0.5f), 3.0f, 0.8f);

        // The marker's path: centre line and positions 0 to 10.
        const float left = r.getX() + 8.0f, right = r.getRight() - 8.0f, cy = r.getY() + 3.0f + (r.getHeight() - 6.0f) * 0.5f;
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawLine (left, cy, right, cy, 1.0f);
        for (int t = 0; t <= 10; ++t)
        {
            // Eleven ticks split the track into tenths, and ticks 0, 5 and 10 are longer and
            // brighter: a track 116 pixels wide spans 100 between its insets, so ticks fall 10
            // pixels apart.
            const float x = left + (right - left) * (float) t / 10.0f;
            g.setColour (Palette::scale.withAlpha (t % 5 == 0 ? 0.9f : 0.5f));
            g.fillRect (juce::Rectangle<float> (x - 0.4f, r.getY() + 2.0f, 0.8f, t % 5 == 0 ? 4.0f : 2.5f));
            g.fillRect (juce::Rectangle<float> (x - 0.4f, r.getBottom() - (t % 5 == 0 ? 6.0f : 4.5f), 0.8f, t % 5 == 0 ? 4.0f : 2.5f));
        }
    }
}

juce::Image drawBackground (const PanelLayout& layout)
{
    // The image has no alpha channel; the metal fill covers every pixel.
    juce::Image image (juce::Image::RGB, panelWidth, panelHeight, true);
    juce::Graphics g (image);

    drawMetal (g);

    for (auto s : { Section::top, Section::lineA, Section::lineB, Section::shared })
        drawSection (g, layout.sectionArea[(int) s], s == Section::top ? juce::Colours::transparentBlack : accentOf (s));

    drawSideTitle (g, layout.sectionArea[(int) Section::lineA], "A", "LINE", Palette::lineA);
    drawSideTitle (g, layout.sectionArea[(int) Section::lineB], "B", "LINE", Palette::lineB);
    drawSideTitle (g, layout.sectionArea[(int) Section::shared], "", "OUTPUT", Palette::shared);

    // The patch area, a darker inset within the bottom section.
    {
        const auto r = layout.sectionArea[(int) Section::patch].toFloat();
        g.setColour (juce::Colour (0xff202225));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (Palette::sectionEdge);
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 0.8f);
    }

    drawLogo (g, layout.logoArea);

    // Group titles with rules either side.
    for (auto& group : layout.groups)
    {
        // Groups the layout did not place get neither rules nor title.
        if (! group.placed)
            continue;
        const auto& t = group.titleText;
        // Rounding and adding 0.5 centres the one-pixel rules on a pixel row, so they stay sharp.
        const float y = std::round (t.area.getCentreY()) + 0.5f;
        g.setColour (t.colour.withAlpha (0.55f));
        for (auto& seg : group.rules)
            g.drawLine (seg.getStart(), y, seg.getEnd(), y, 1.0f);
        drawPrinted (g, t);
    }

    for (auto& label : layout.labels)
        drawPrinted (g, label);

    // Plates and windows are drawn after the labels, so they cover any text they overlap.
    drawInset (g, layout.plates, Palette::plate);
    std::vector<Plate> windows;
    for (auto& d : layout.displays)
        windows.push_back ({ d.toFloat(), 2.0f });
    drawInset (g, windows, Palette::lcd);

    for (auto& c : layout.controls)
        if (c.kind == "ribbon")
            drawRibbon (g, c.rowRect);

    // Screws sit 10 pixels in from each corner.
    for (auto& s : { juce::Point<float> (10.0f, 10.0f), juce::Point<float> ((float) panelWidth - 10.0f, 10.0f),
                     juce::Point<float> (10.0f, (float) panelHeight - 10.0f),
                     juce::Point<float> ((float) panelWidth - 10.0f, (float) panelHeight - 10.0f) })
        drawScrew (g, s.x, s.y);

    return image;
}

} // namespace Art
