#pragma once

#include <juce_graphics/juce_graphics.h>

/** The film strips of the controls: frames stacked top to bottom, each the strip's width. */
namespace Art::Strips
{
    juce::Image knob();                          // 101 frames of 35 x 35
    juce::Image fader (juce::Colour capColour);  // 61 frames of 30 x 50
    juce::Image horizontalSlider();              // 101 frames of 88 x 20
    juce::Image keyStrip();                      // 128 frames of 309 x 20
    juce::Image bendDigits();                    // 13 frames of 20 x 10
    juce::Image hiLo();                          // 2 frames of 21 x 12
    juce::Image gateButton();                    // 2 frames of 23 x 12
}
