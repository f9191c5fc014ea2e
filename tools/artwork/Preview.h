#pragma once

#include "PanelLayout.h"

namespace Art
{

struct PreviewOptions
{
    float position = 0.5f;   // every control at this part of its travel, 0 to 1
    float scale = 1.0f;
    bool lists = true;       // draw the choice texts, patch name and tune displays
    juce::File imageFolder;  // take the images from the PNG files there; draw them when unset
};

/** The whole panel as the editor shows it: background, every control at one position and the
    panel's own drawing over them. Null when an image file of the folder cannot be read. */
juce::Image drawPreview (const PanelLayout& layout, const PreviewOptions& options);

/** Pairs of controls whose painted parts overlap, and labels that sit under a control. */
juce::StringArray findClashes (const PanelLayout& layout);

} // namespace Art
