// The panel's own mouse handling: the ribbon, the patch name and the eight buttons.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

// The ribbon parameter is found by the id of its catalogue entry; null when the shared id table
// has no ribbon position slot.
juce::RangedAudioParameter* OrvPanel::ribbonPosition() const
{
    const int index = Orv::sharedIds()[Orv::SharedSlot::ribbonPosition];
    if (index < 0)
        return nullptr;
    return processor.parameters.getParameter (Orv::paramDefs[index].id);
}

void OrvPanel::ribbonTo (int x)
{
    // The 8 pixels kept at each end match the knob's drawn travel; on a ribbon at x 100 and 116
    // wide, the span is 100 and a press at x 158 gives 50 / 100 = 0.5.
    const int span = ribbonArea.getWidth() - 16;
    const int offset = x - (ribbonArea.getX() + 8);
    // A ribbon no wider than its knob has no travel: it is at one end or the other.
    const float value = span > 0 ? juce::jlimit (0.0f, 1.0f, (float) offset / (float) span)
                                 : (offset > 0 ? 1.0f : 0.0f);
    if (auto* param = ribbonPosition())
        param->setValueNotifyingHost (value);
    repaint (ribbonArea);
}

void OrvPanel::mouseDown (const juce::MouseEvent& e)
{
    // The ribbon is tested first, then the patch name, then the buttons; a button press only marks
    // the button pressed, and its action waits for the release.
    if (ribbonArea.contains (e.x, e.y))
    {
        ribbonDragging = true;
        // The gesture starts before the first value is sent, so the host treats the whole drag as
        // one change; mouseUp ends it.
        if (auto* param = ribbonPosition())
            param->beginChangeGesture();
        ribbonTo (e.x);
        return;
    }

    if (patchNameArea.contains (e.x, e.y))
    {
        patchMenu();
        return;
    }

    for (int i = 0; i < numButtons; ++i)
    {
        if (buttonRects[(size_t) i].contains (e.x, e.y))
        {
            pressedButton = i;
            repaint();
            return;
        }
    }
}

void OrvPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (ribbonDragging)
        ribbonTo (e.x);
}

void OrvPanel::mouseUp (const juce::MouseEvent& e)
{
    if (ribbonDragging)
    {
        ribbonDragging = false;
        const auto& shared = Orv::sharedIds();
        // Ribbon modes 1 and 3 put the position back to the release position when the mouse is let
        // go; that raw value is converted into the parameter's 0 to 1 range first.
        const int mode = juce::roundToInt (rawValue (shared[Orv::SharedSlot::ribbonMode]));
        if (auto* param = ribbonPosition())
        {
            if (mode == 1 || mode == 3)
                param->setValueNotifyingHost (param->convertTo0to1 (rawValue (shared[Orv::SharedSlot::ribbonReleasePos])));
            param->endChangeGesture();
        }
        repaint (ribbonArea);
        return;
    }

    // The action runs only if the release is still inside the pressed button, so sliding off a
    // button cancels it.
    const int i = pressedButton;
    pressedButton = -1;
    repaint();

    if (i >= 0 && buttonRects[(size_t) i].contains (e.x, e.y))
        runButton (i);
}

void OrvPanel::runButton (int index)
{
    switch (index)
    {
        case 0: step (-1); break;
        case 1: step (+1); break;
        case 2: renamePatch(); break;
        case 3: copyMenu(); break;
        case 4: bankMenu(); break;
        case 5: startLoadPatchChooser(); break;
        case 6: startSavePatchChooser(); break;
        case 7: startBankChooser ("Save bank", proposedBankFile()); break;
        default: break;
    }
}

// Wraps at both ends: with 32 programs, stepping back from 0 gives ((−1) % 32 + 32) % 32 = 31; the
// 64-bit sum keeps an extreme delta from overflowing.
void OrvPanel::step (int delta)
{
    const int n = processor.getNumPrograms();
    if (n <= 0)
        return;

    const int c = processor.getCurrentProgram();
    const auto next = (((std::int64_t) c + delta) % n + n) % n;
    processor.selectProgram ((int) next);
}
