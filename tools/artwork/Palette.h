/*
 * Fixed ARGB colours shared by the artwork drawing code, grouped by where they appear: panel
 * surfaces, printed text, display windows and controls. Each value reads as 0xAARRGGBB, so the
 * leading byte is the alpha and most entries are fully opaque. Other files read these constants
 * directly; none of them is computed or changed at run time.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours of the artwork. */
namespace Art::Palette
{
    // Panel
    const juce::Colour panelTop      { 0xff34373c };
    const juce::Colour panelBottom   { 0xff27292d };
    const juce::Colour sectionFill   { 0xff2e3135 };
    const juce::Colour sectionEdge   { 0xff4a4e55 };
    // The two bevel colours are translucent overlays rather than solid fills: 0x30 alpha is about
    // 19 % white and 0x90 is about 56 % black, so they shade whatever surface lies beneath them.
    const juce::Colour bevelLight    { 0x30ffffff };
    const juce::Colour bevelDark     { 0x90000000 };
    const juce::Colour plate         { 0xff17181b };
    const juce::Colour plateEdgeDark { 0xff0a0a0c };
    const juce::Colour plateEdgeLight{ 0xff4b4f56 };
    const juce::Colour screw         { 0xff8a8d92 };

    // Print
    const juce::Colour label         { 0xffe4e1d6 };
    const juce::Colour labelDim      { 0xffa9aaa6 };
    const juce::Colour lineA         { 0xffef8a2d };   // Line A accent (amber)
    const juce::Colour lineB         { 0xff36b6c9 };   // Line B accent (teal)
    const juce::Colour shared        { 0xffcfd4da };   // shared section accent
    const juce::Colour logo          { 0xfff2efe6 };

    // Displays
    const juce::Colour lcd           { 0xff0c0d0e };
    const juce::Colour lcdEdge       { 0xff3a3d42 };
    // The preview writes choice texts, the patch name and the tune display in this colour, and a
    // pressed button draws its text in it too.
    const juce::Colour listText      { 0xffe6d200 };   // the editor's own text colour

    // Controls
    const juce::Colour slot          { 0xff050506 };
    const juce::Colour scale         { 0xffb8b9b4 };
    const juce::Colour knobBody      { 0xff141517 };
    const juce::Colour knobRim       { 0xff3c3f44 };
    const juce::Colour pointer       { 0xfff4f1e8 };
    const juce::Colour ledOn         { 0xffff5a28 };
    const juce::Colour ledOff        { 0xff3a1c14 };
    const juce::Colour marker        { 0xffff6a1a };

    const juce::Colour faderBlue     { 0xff3f7fd6 };
    const juce::Colour faderGreen    { 0xff46a457 };
    const juce::Colour faderRed      { 0xffd23b32 };
    const juce::Colour faderWhite    { 0xffe9e7e0 };
    const juce::Colour faderYellow   { 0xffe8c22c };
}
