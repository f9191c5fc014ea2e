// The editor window with its scaling, and the panel's construction from the control table.

#include "editor/PluginEditor.h"

#include "editor/Assets.h"
#include "editor/ControlDefs.h"
#include "processor/PluginProcessor.h"

namespace
{
    // Design size of the panel; every area in the control table and every offset drawn is in these
    // pixels.
    constexpr int designWidth = 885;
    constexpr int designHeight = 514;

    struct ButtonRow
    {
        const char* kind;
        const char* image;
    };

    // The order of the rows gives the button indices that runButton switches on, and that the copy
    // and bank menus use for their anchors (3 and 4).
    constexpr ButtonRow buttonRows[OrvPanel::numButtons] = {
        { "prevPatch", "prev_patch_png" },
        { "nextPatch", "next_patch_png" },
        { "editPatch", "edit_name_png" },
        { "copyPatch", "copy_patch_png" },
        { "loadBank",  "load_bank_png" },
        { "loadPatch", "load_patch_png" },
        { "savePatch", "save_patch_png" },
        { "saveBank",  "save_bank_png" },
    };

    // The panel's transform in a window of the given size.
    juce::AffineTransform panelTransform (int width, int height)
    {
        // Scaled to the width, as long as the height takes the panel to within a pixel (which a
        // window in the panel's proportion always does); otherwise to the height. What is left over
        // in the other direction is shared on both sides, in whole pixels.
        float scale = (float) width / (float) designWidth;
        // In a 1005 × 514 window, the width scale 1.1356 would need a height of 584, so the height
        // sets a scale of 1.0, and (1005 − 885) / 2 = 60 pixels go on each side.
        if ((float) designHeight * scale > (float) height + 1.0f)
            scale = (float) height / (float) designHeight;

        const auto margin = [scale] (int size, int design)
        {
            return (float) juce::jmax (0, juce::roundToInt (((float) size - (float) design * scale) * 0.5f));
        };
        return juce::AffineTransform::scale (scale).translated (margin (width, designWidth), margin (height, designHeight));
    }
}

//==============================================================================
OrvSizeLimits::OrvSizeLimits()
{
    // Half and twice the design size: 885 / 2 rounds down to 442, and 514 / 2 is 257.
    setSizeLimits (442, 257, 1770, 1028);
}

void OrvSizeLimits::resizeStart()
{
    // The ratio holds only while the user drags; resizeEnd clears it, so sizes set by a host are
    // just clamped to the limits.
    setFixedAspectRatio ((double) designWidth / (double) designHeight);
}

void OrvSizeLimits::resizeEnd()
{
    setFixedAspectRatio (0.0);
}

//==============================================================================
OrvEditor::OrvEditor (OrvProcessor& p)
    : juce::AudioProcessorEditor (p), panel (p)
{
    addAndMakeVisible (panel);
    setResizable (true, true);
    setConstrainer (&sizeLimits);
    setSize (designWidth, designHeight);
}

OrvEditor::~OrvEditor() = default;

void OrvEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void OrvEditor::resized()
{
    // The panel keeps its design size and only its transform changes, so its mouse coordinates and
    // drawing stay in design pixels.
    panel.setBounds (0, 0, panel.getWidth(), panel.getHeight());
    panel.setTransform (panelTransform (getWidth(), getHeight()));
}

//==============================================================================
OrvPanel::OrvPanel (OrvProcessor& p)
    : processor (p)
{
    setSize (designWidth, designHeight);

    background = Orv::asset ("background_png");
    inTuneImage = Orv::asset ("in_tune_png");
    patchBackground = Orv::asset ("patch_bg_png");

    buildFromTable();

    shownPatchName = processor.getProgramName (processor.getCurrentProgram());
    // About 15 refreshes a second of the name, tune displays, lamp and ribbon.
    startTimer (66);
}

OrvPanel::~OrvPanel()
{
    // The timer stops first, so no refresh runs while the panel is being torn down.
    stopTimer();

    // A rename dialog open for this panel closes with it, answering nothing.
    if (renameDialog != nullptr)
        renameDialog->exitModalState (0);
}

void OrvPanel::buildFromTable()
{
    for (const auto& row : Orv::controlDefs)
    {
        const juce::String kind (row.kind);
        const juce::Rectangle<int> rect (row.x, row.y, row.w, row.h);

        // A row of a button kind takes that button's image, with its height set to 12, one half of
        // the two-state image; the Patch and Bank suffix check below then skips it, so no control
        // is made for it.
        for (int i = 0; i < numButtons; ++i)
        {
            if (kind == buttonRows[i].kind)
            {
                buttonImages[(size_t) i] = Orv::asset (buttonRows[i].image);
                buttonRects[(size_t) i] = { row.x, row.y, row.w, 12 };
            }
        }

        if (kind == "ribbon")      { ribbonArea = rect; continue; }
        if (kind == "patchName")   { patchNameArea = rect; continue; }
        if (kind == "inTune")      { inTuneArea = rect; continue; }
        if (kind == "tuneDisplay")
        {
            // The first tune display row fills slot 0 and any later one fills slot 1.
            tuneDisplayAreas[tuneDisplayAreas[0].isEmpty() ? 0 : 1] = rect;
            continue;
        }

        if (kind.endsWith ("Patch") || kind.endsWith ("Bank"))
            continue;

        // A row with no parameter makes a control only if it is a list, which is bound to the
        // shared ribbon mode parameter; any other such row is skipped.
        int index = row.paramIndex;
        if (index < 0)
        {
            if (kind != "list")
                continue;
            index = Orv::sharedIds()[Orv::SharedSlot::ribbonMode];
            if (index < 0)
                continue;
        }

        // The OwnedArray owns each control, so the controls are deleted with the panel.
        auto* control = controls.add (new ArtControl (processor, kind, index, rect, row.choicesCsv));
        addAndMakeVisible (control);
    }
}
