/*
 * Renders a preview of the whole panel and checks a layout for overlaps. drawPreview gathers the
 * 23 images, either from a folder or drawn afresh, and lays the background down first. On top it
 * draws each control's strip frame chosen from a single position, then the panel's own overlays:
 * buttons, patch name, tune displays, the in-tune lamp and the ribbon marker. All drawing happens
 * in 885 by 514 design coordinates, scaled by one transform. findClashes reports painted overlaps,
 * labels or titles under controls, and the layout's own problems, all as text lines.
 */
#include "Preview.h"

#include "ArtFonts.h"
#include "Background.h"
#include "ImageFiles.h"
#include "Palette.h"

#include "editor/ControlDefs.h"
#include "editor/EditorLook.h"

#include <map>

namespace Art
{

namespace
{
    // All 23 images by file name: read from the folder's PNG files, or drawn when there is none.
    std::map<juce::String, juce::Image> allImages (const PanelLayout& layout, const juce::File& folder)
    {
        std::map<juce::String, juce::Image> images;
        for (auto& f : imageFiles())
        {
            // A default-constructed File means no folder was given. The background is then drawn
            // from this layout rather than by its own draw function.
            if (folder == juce::File())
                images[f.fileName] = f.fileName == "background.png" ? drawBackground (layout) : f.draw();
            else
                images[f.fileName] = juce::ImageFileFormat::loadFrom (folder.getChildFile (f.fileName));
        }
        return images;
    }

    juce::String listItem (const char* csv, float position)
    {
        auto items = juce::StringArray::fromTokens (csv, ",", {});
        if (items.isEmpty())
            return {};
        // Picks the item nearest to the position. For "Off, On, Hold", 0.5 gives index 1 ("On")
        // and 0.8 gives roundToInt(1.6) = 2 ("Hold").
        const int i = juce::roundToInt (position * (float) (items.size() - 1));
        return items[i].trim();
    }

    const char* buttonImageOf (const juce::String& kind)
    {
        static const std::pair<const char*, const char*> buttons[] = {
            { "prevPatch", "prev_patch.png" }, { "nextPatch", "next_patch.png" },
            { "editPatch", "edit_name.png" },  { "copyPatch", "copy_patch.png" },
            { "loadBank", "load_bank.png" },   { "loadPatch", "load_patch.png" },
            { "savePatch", "save_patch.png" }, { "saveBank", "save_bank.png" } };
        for (auto& b : buttons)
            if (kind == b.first)
                return b.second;
        // Null marks a kind that is not a button.
        return nullptr;
    }
}

juce::Image drawPreview (const PanelLayout& layout, const PreviewOptions& options)
{
    const auto images = allImages (layout, options.imageFolder);
    // A single unreadable image makes the whole preview null.
    for (auto& [name, image] : images)
        if (! image.isValid())
            return {};
    const auto& background = images.at ("background.png");

    // At scale 1.5 the canvas is 1328 by 771. The transform lets everything below draw in design
    // pixels.
    const int w = juce::roundToInt (885.0f * options.scale), h = juce::roundToInt (514.0f * options.scale);
    juce::Image out (juce::Image::RGB, w, h, true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.addTransform (juce::AffineTransform::scale (options.scale));
    g.drawImageAt (background, 0, 0);

    const float p = options.position;
    auto textFont = [] (float height) { return fonts().bold (height); };

    // The controls, in table order.
    for (auto& c : layout.controls)
    {
        const auto& def = Orv::controlDefs[c.row];
        if (c.kind == "list")
        {
            if (! options.lists)
                continue;
            if (def.w <= 44)
                g.drawImageAt (images.at ("porta_bg.png"), def.x + (def.w - 24) / 2, def.y + (def.h - 12) / 2);
            // The same box as the editor's: the dark box behind a narrow list, else the list
            // less a small margin.
            const auto box = def.w <= 44 ? juce::Rectangle<int> (def.x + (def.w - 24) / 2, def.y + (def.h - 12) / 2, 24, 12)
                                         : juce::Rectangle<int> (def.x + 2, def.y + 1, juce::jmax (0, def.w - 4), juce::jmax (0, def.h - 2));
            g.setColour (Palette::listText);
            // Rows shorter than 19 px use the smaller 9.5 font.
            Orv::drawFittedLine (g, listItem (def.choicesCsv, p), box, textFont (def.h < 19 ? 9.5f : 10.5f));
            continue;
        }

        auto* s = stripKind (c.kind);
        if (s == nullptr)
            continue;
        const auto& strip = images.at (s->file);
        // Picks the frame nearest the position; with 11 frames, 0.5 gives frame 5.
        int k = juce::jlimit (0, s->frames - 1, juce::roundToInt ((float) (s->frames - 1) * p));
        if (c.kind == "gate")
            k = (c.row % 3 == 0) ? 1 : 0;
        else if (c.kind == "hiLo")
            k = p < 0.5f ? 1 : 0;

        if (c.kind == "gate")
            g.drawImage (strip, c.painted.getX(), c.painted.getY(), c.painted.getWidth(), c.painted.getHeight(),
                         0, k * s->frameHeight, s->frameWidth, s->frameHeight);
        else
            g.drawImage (strip, c.frame.getX(), c.frame.getY(), s->frameWidth, s->frameHeight,
                         0, k * s->frameHeight, s->frameWidth, s->frameHeight);
    }

    // What the panel draws over its controls.
    for (auto& c : layout.controls)
    {
        const auto& r = c.rowRect;
        if (auto* file = buttonImageOf (c.kind))
        {
            const auto& img = images.at (file);
            // Button images stack two 12 px states; only the upper half (the unpressed state) is
            // drawn.
            g.drawImage (img, r.getX(), r.getY(), img.getWidth(), img.getHeight() / 2, 0, 0, img.getWidth(), img.getHeight() / 2);
        }
        else if (c.kind == "patchName" && options.lists)
        {
            g.drawImageAt (images.at ("patch_bg.png"), r.getX() + 3, r.getY() + 4);
            g.setColour (Palette::listText);
            // A fixed sample name fills the same 123 by 12 field as the patch field image.
            Orv::drawFittedLine (g, "Warm Strings 2", { r.getX() + 3, r.getY() + 4, 123, 12 }, textFont (9.5f));
        }
        else if (c.kind == "tuneDisplay" && options.lists)
        {
            g.setColour (Palette::listText);
            g.setFont (textFont (10.0f));
            // Shows 2p - 1 with two decimals: position 0 gives "-1.00", 0.5 gives "0.00" and 1
            // gives "1.00".
            g.drawText (juce::String (2.0 * p - 1.0, 2), juce::Rectangle<float> ((float) r.getX() + 3.0f, (float) r.getY() + 4.0f,
                        (float) juce::jmax (0, r.getWidth() - 6), (float) juce::jmax (0, r.getHeight() - 8)),
                        juce::Justification::centred, false);
        }
        else if (c.kind == "inTune")
        {
            const auto& img = images.at ("in_tune.png");
            g.drawImageAt (img, r.getX() + r.getWidth() / 2 - img.getWidth() / 2, r.getY() + r.getHeight() / 2 - img.getHeight() / 2);
        }
        else if (c.kind == "ribbon")
        {
            // The 16 px dot travels across the row less 8 px at each end. For r = (100, 10, 116,
            // 22) at 0.5, cx = 108 + 50 = 158 and cy = 13 + 8 = 21.
            const float cx = (float) (r.getX() + 8) + (float) juce::jmax (0, r.getWidth() - 16) * p;
            const float cy = (float) (r.getY() + 3) + (float) juce::jmax (0, r.getHeight() - 6) * 0.5f;
            g.setColour (juce::Colour (0xffe8e000));
            g.fillEllipse (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);
            g.setColour (juce::Colour (0x80000000));
            g.drawEllipse (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f, 1.0f);
        }
    }
    return out;
}

juce::StringArray findClashes (const PanelLayout& layout)
{
    juce::StringArray clashes;
    const auto& cs = layout.controls;
    // Each pair is tested once, so n controls cost n(n-1)/2 tests.
    for (size_t i = 0; i < cs.size(); ++i)
        for (size_t j = i + 1; j < cs.size(); ++j)
            if (cs[i].painted.intersects (cs[j].painted))
                clashes.add ("painted overlap: row " + juce::String (cs[i].row) + " " + cs[i].kind + " " + cs[i].painted.toString()
                             + " / row " + juce::String (cs[j].row) + " " + cs[j].kind + " " + cs[j].painted.toString());

    // Printed text must stay clear of what the controls draw; inside the transparent rest of a
    // control's bounds it still shows.
    auto drawn = [] (const PlacedControl& c)
    {
        auto r = c.painted.toFloat();
        // What a control draws is its painted area plus its plate, when it has one.
        return c.plate.isEmpty() ? r : r.getUnion (c.plate);
    };
    int insideBounds = 0;
    for (auto& l : layout.labels)
        for (auto& c : cs)
        {
            if (drawn (c).intersects (l.area))
                clashes.add ("label \"" + l.text + "\" under row " + juce::String (c.row));
            else if (c.bounds.toFloat().intersects (l.area))
                ++insideBounds;
        }

    // Titles that were never placed have no area worth checking.
    for (auto& gr : layout.groups)
        if (gr.placed)
            for (auto& c : cs)
                if (drawn (c).intersects (gr.titleText.area))
                    clashes.add ("title " + gr.title + " under row " + juce::String (c.row));

    if (insideBounds > 0)
        clashes.add (juce::String (insideBounds) + " label overlaps with the transparent part of a control's bounds");
    // The layout's own placement failures come last.
    clashes.addArray (layout.problems);
    return clashes;
}

} // namespace Art
