// The panel's own drawing over its controls (buttons, patch name, tune displays, in-tune
// lamp, ribbon marker) and the timer that keeps them in step with the processor.

#include "editor/PluginEditor.h"

#include "editor/EditorLook.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// A catalogue index outside the parameter range, including a negative one, reads as 0 instead of
// indexing past the processor's raw value array.
float OrvPanel::rawValue (int catalogueIndex) const
{
    if (catalogueIndex < 0 || catalogueIndex >= Orv::numParams)
        return 0.0f;
    return processor.rawParams[(size_t) catalogueIndex]->load();
}

// The background is drawn at the panel's origin in design pixels; scaling to the window comes from
// the transform the editor sets on the whole panel.
void OrvPanel::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
}

void OrvPanel::paintOverChildren (juce::Graphics& g)
{
    for (int i = 0; i < numButtons; ++i)
    {
        const auto& image = buttonImages[(size_t) i];
        if (! image.isValid())
            continue;

        const int iw = image.getWidth();
        const int half = image.getHeight() / 2;
        const auto& r = buttonRects[(size_t) i];
        // Each button image holds two states stacked vertically, so half its height is one state
        // and the pressed button takes its source rows from the lower half; a 24-pixel image draws
        // rows 12 to 23 while pressed, into a 12-pixel-high button rectangle.
        g.drawImage (image, r.getX(), r.getY(), iw, half, 0, pressedButton == i ? half : 0, iw, half);
    }

    if (! patchNameArea.isEmpty())
    {
        const int x = patchNameArea.getX();
        const int y = patchNameArea.getY();
        if (patchBackground.isValid())
            g.drawImageAt (patchBackground, x + 3, y + 4);
        g.setColour (Orv::listText);
        // The name box sits at the same 3, 4 offset as the patch background image, so the text
        // lands on it.
        Orv::drawFittedLine (g, shownPatchName, { x + 3, y + 4, 123, 12 }, Orv::editorFont (9.5f));
    }

    const auto& line0 = Orv::lineIds (0);
    const auto& line1 = Orv::lineIds (1);
    const auto& shared = Orv::sharedIds();

    const float tuneA = rawValue (line0[Orv::LineSlot::tune]);
    const float tuneB = rawValue (line1[Orv::LineSlot::tune]) * rawValue (line1[Orv::LineSlot::pitchRange]);

    g.setColour (Orv::listText);
    const float shown[2] = { tuneA, tuneB };
    for (int d = 0; d < 2; ++d)
    {
        const auto& r = tuneDisplayAreas[(size_t) d];
        if (r.isEmpty())
            continue;
        // The value shows with two decimals, so 0.5 reads "0.50"; the box is inset 3 pixels at the
        // sides and 4 at top and bottom, clamped at zero for a small area.
        Orv::drawFittedLine (g, juce::String ((double) shown[d], 2),
                             { r.getX() + 3, r.getY() + 4, juce::jmax (0, r.getWidth() - 6), juce::jmax (0, r.getHeight() - 8) },
                             Orv::editorFont (10.0f));
    }

    // The lamp lights when the shown tunes differ by less than 0.02 and both octave values round
    // to the same whole number; 1.00 against 1.015 lights it.
    if (! inTuneArea.isEmpty() && std::abs (tuneA - tuneB) < 0.02f
        && juce::roundToInt (rawValue (line0[Orv::LineSlot::octave])) == juce::roundToInt (rawValue (line1[Orv::LineSlot::octave]))
        && inTuneImage.isValid())
    {
        g.drawImageAt (inTuneImage,
                       inTuneArea.getX() + inTuneArea.getWidth() / 2 - inTuneImage.getWidth() / 2,
                       inTuneArea.getY() + inTuneArea.getHeight() / 2 - inTuneImage.getHeight() / 2);
    }

    if (! ribbonArea.isEmpty())
    {
        const float position = rawValue (shared[Orv::SharedSlot::ribbonPosition]);
        // Position runs 0 to 10 across the ribbon, leaving 8 pixels at each end for the knob's
        // radius; on a ribbon at x 0 and 116 wide, position 5 puts the centre at 8 + 100 × 0.5 =
        // 58.
        const float cx = (float) (ribbonArea.getX() + 8) + (float) juce::jmax (0, ribbonArea.getWidth() - 16) * (position / 10.0f);
        const float cy = (float) (ribbonArea.getY() + 3) + (float) juce::jmax (0, ribbonArea.getHeight() - 6) * 0.5f;
        const juce::Rectangle<float> knob (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);
        g.setColour (juce::Colour (0xffe8e000));
        g.fillEllipse (knob);
        g.setColour (juce::Colour (0x80000000));
        g.drawEllipse (knob, 1.0f);
    }
}

void OrvPanel::timerCallback()
{
    // Runs every 66 ms; the name is re-read from the processor each tick, so renames and program
    // changes from any source show up.
    const auto name = processor.getProgramName (processor.getCurrentProgram());
    if (name != shownPatchName)
        shownPatchName = name;

    repaint (patchNameArea);
    if (! inTuneArea.isEmpty())
        repaint (inTuneArea.expanded (4));
    repaint (tuneDisplayAreas[0]);
    repaint (tuneDisplayAreas[1]);
    // During a drag, each mouse move repaints the ribbon through ribbonTo.
    if (! ribbonDragging)
        repaint (ribbonArea);
}
