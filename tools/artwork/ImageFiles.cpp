/*
 * Lists the editor's image files with their sizes, frame counts, opacity and a deferred drawing
 * function for each, and writes an image out as PNG. Nothing is drawn until a caller invokes an
 * entry's draw, and the background entry builds a fresh layout each time it is drawn.
 */
#include "ImageFiles.h"

#include "Background.h"
#include "Palette.h"
#include "SmallImages.h"
#include "Strips.h"

namespace Art
{

std::vector<ImageFile> imageFiles()
{
    using Face = SmallImages::Face;
    // Captures width, face and text by value, so each returned closure draws its own button when
    // called.
    auto button = [] (int width, Face face, const char* text)
    {
        return [=] { return SmallImages::button (width, face, text); };
    };

    // Heights of multi-frame strips equal frames × frame height of the matching StripKind, and
    // two-state buttons stack two 12 high states into 24.
    return {
        { "background.png",    885, 514,  1,   true,  [] { return drawBackground (buildLayout()); } },
        { "bend_digits.png",   20,  130,  13,  false, Strips::bendDigits },
        { "copy_patch.png",    25,  24,   2,   false, button (25, Face::text, "Copy") },
        { "edit_name.png",     48,  24,   2,   false, button (48, Face::text, "Edit Name") },
        { "fader_blue.png",    30,  3050, 61,  false, [] { return Strips::fader (Palette::faderBlue); } },
        { "fader_green.png",   30,  3050, 61,  false, [] { return Strips::fader (Palette::faderGreen); } },
        { "fader_red.png",     30,  3050, 61,  false, [] { return Strips::fader (Palette::faderRed); } },
        { "fader_white.png",   30,  3050, 61,  false, [] { return Strips::fader (Palette::faderWhite); } },
        { "fader_yellow.png",  30,  3050, 61,  false, [] { return Strips::fader (Palette::faderYellow); } },
        { "gate_button.png",   23,  24,   2,   false, Strips::gateButton },
        { "hi_lo.png",         21,  24,   2,   false, Strips::hiLo },
        { "hslider.png",       88,  2020, 101, false, Strips::horizontalSlider },
        { "in_tune.png",       12,  10,   1,   false, SmallImages::inTuneLamp },
        { "keystrip.png",      309, 2560, 128, false, Strips::keyStrip },
        { "knob.png",          35,  3535, 101, false, Strips::knob },
        { "load_bank.png",     48,  24,   2,   false, button (48, Face::text, "Load Bank") },
        { "load_patch.png",    48,  24,   2,   false, button (48, Face::text, "Load Patch") },
        { "next_patch.png",    26,  24,   2,   false, button (26, Face::next, {}) },
        { "patch_bg.png",      123, 12,   1,   false, SmallImages::patchField },
        { "porta_bg.png",      24,  12,   1,   false, SmallImages::choiceBox },
        { "prev_patch.png",    26,  24,   2,   false, button (26, Face::previous, {}) },
        { "save_bank.png",     48,  24,   2,   false, button (48, Face::text, "Save Bank") },
        { "save_patch.png",    48,  24,   2,   false, button (48, Face::text, "Save Patch") },
    };
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first;
    // otherwise its bytes would stay ahead of the new image.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // The comma operator flushes before the status is read, so a write that fails on flush is
    // reported; if encoding fails, false is returned without the explicit flush.
    return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

} // namespace Art
