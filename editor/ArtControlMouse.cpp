// How a control turns presses, drags, releases, double clicks and wheel steps into changes
// of its parameter, each through the attachment so the host sees a change gesture.

#include "editor/ArtControl.h"

namespace
{
    bool isPopupClick (const juce::MouseEvent& e)
    {
        // Right button or Ctrl counts as the alternate click: a menu for lists, and a step
        // backwards for bend range.
        return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    }

    // Kinds that act once per press instead of following a drag.
    bool isSwitchKind (const juce::String& kind)
    {
        return kind == "list" || kind == "gate" || kind == "hiLo" || kind == "bendRange";
    }
}

void ArtControl::mouseDown (const juce::MouseEvent& e)
{
    if (param == nullptr)
        return;

    const float v = plainValue();

    if (kind == "list")
    {
        if (choices.isEmpty())
            return;

        // A plain click steps to the next pair and wraps: with three pairs, position 2 goes to 0.
        const int m = choicePosition (juce::roundToInt (v));
        if (isPopupClick (e))
            showChoiceMenu (m);
        else
            attachment->setValueAsCompleteGesture ((float) choices.getReference ((m + 1) % choices.size()).index);
        return;
    }

    if (kind == "gate")
    {
        // Toggles between 0 and 10, and anything above 5 counts as on.
        attachment->setValueAsCompleteGesture (v > 5.0f ? 0.0f : 10.0f);
        return;
    }

    if (kind == "hiLo")
    {
        attachment->setValueAsCompleteGesture (v > 12.0f ? 1.0f : 24.0f);
        return;
    }

    if (kind == "bendRange")
    {
        // The value times 1.2 gives a position from 0 to 12. Adding 12 is a step back modulo 13.
        // For example, v = 5 gives r = 6, a plain click makes it 7, and the value becomes 7 / 1.2
        // ≈ 5.83.
        const int r = juce::roundToInt (1.2f * v);
        const int position = (r + (isPopupClick (e) ? 12 : 1)) % 13;
        attachment->setValueAsCompleteGesture ((float) position / 1.2f);
        return;
    }

    // Only continuous kinds open a gesture, and mouseUp closes it. The drag is measured from
    // dragStartValue, which is a position from 0 to 1.
    attachment->beginGesture();
    dragging = true;
    dragStartValue = displayPosition();

    if (kind == "keystrip")
    {
        // The key strip jumps at once to the pointer's horizontal fraction.
        const float t = juce::jlimit (0.0f, 1.0f, e.position.x / (float) getWidth());
        attachment->setValueAsPartOfGesture (plainOfPosition (t));
    }
}

void ArtControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Holding Shift moves at a fifth of the speed.
    const float f = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const float dx = (float) e.getDistanceFromDragStartX();
    const float dy = (float) e.getDistanceFromDragStartY();

    float p;
    // Full range takes 80 px to the right on an hslider, 120 px up on faders and knobs, and 150 px
    // up otherwise. Dragging up raises the value because y grows downward.
    if (kind == "keystrip")
        p = e.position.x / (float) getWidth();
    else if (kind == "hslider")
        p = dragStartValue + (dx / 80.0f) * f;
    else if (kind.startsWith ("fader") || kind == "knob")
        p = dragStartValue - (dy / 120.0f) * f;
    else
        p = dragStartValue - (dy / 150.0f) * f;

    attachment->setValueAsPartOfGesture (plainOfPosition (juce::jlimit (0.0f, 1.0f, p)));
}

void ArtControl::mouseUp (const juce::MouseEvent&)
{
    // Switch kinds never set dragging, so they never send an unmatched endGesture.
    if (! dragging)
        return;

    attachment->endGesture();
    dragging = false;
}

void ArtControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (param == nullptr || isSwitchKind (kind))
        return;

    // The default is normalised, so it is converted to a plain value before it goes to the
    // attachment.
    attachment->setValueAsCompleteGesture (param->convertFrom0to1 (param->getDefaultValue()));
}

void ArtControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (param == nullptr || kind == "list" || kind == "gate")
        return;

    // Each wheel step moves 1/max(frames, 20) of the range: 0.01 for a 100-frame strip and 0.05
    // for a 5-frame one. A deltaY of zero counts as down.
    const float s = wheel.deltaY > 0.0f ? 1.0f : -1.0f;
    const float p = juce::jlimit (0.0f, 1.0f, displayPosition() + s / (float) juce::jmax (frames, 20));
    attachment->setValueAsCompleteGesture (plainOfPosition (p));
}

void ArtControl::showChoiceMenu (int ticked)
{
    juce::PopupMenu menu;
    for (int k = 0; k < choices.size(); ++k)
        menu.addItem (k + 1, choices.getReference (k).label, true, k == ticked);

    // The callback runs later, and the SafePointer turns null if the control is deleted first.
    juce::Component::SafePointer<ArtControl> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [self] (int result) { choiceMenuFinished (self, result); });
}

void ArtControl::choiceMenuFinished (juce::Component::SafePointer<ArtControl> control, int result)
{
    if (control == nullptr || result < 1 || control->attachment == nullptr)
        return;

    const auto& pairs = control->choices;
    if (result > pairs.size())
        return;

    control->attachment->setValueAsCompleteGesture ((float) pairs.getReference (result - 1).index);
}
