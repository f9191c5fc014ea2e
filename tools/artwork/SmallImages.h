#pragma once

#include <juce_graphics/juce_graphics.h>

/** The patch-area buttons, the in-tune lamp and the two small dark fields. */
namespace Art::SmallImages
{
    /** What a patch button shows. */
    enum class Face { previous, next, text };

    /** A button of the given width: at rest in the upper 12 rows, held down in the lower 12. */
    juce::Image button (int width, Face face, const juce::String& text = {});

    juce::Image inTuneLamp();     // 12 x 10, an arrow pointing left
    juce::Image patchField();     // 123 x 12, behind the patch name
    juce::Image choiceBox();      // 24 x 12, behind a narrow choice list
}
