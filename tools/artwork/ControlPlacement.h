#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Art
{

/** The drawn geometry of one film strip kind: frame count and size, where the frame sits
    relative to the row, and which part of a frame the artwork paints. */
struct StripKind
{
    const char* kind;
    const char* file;
    int frames;
    int frameWidth, frameHeight;
    bool centredOnRow;              // offsetX = (row width - frame width) / 2
    int offsetY;
    juce::Rectangle<int> painted;   // painted part of a frame, in frame coordinates
};

/** The strip kind of a control kind name, or null. */
const StripKind* stripKind (const juce::String& kind);

/** Sections of the panel. */
enum class Section { top, lineA, lineB, shared, patch };

/** One row of the control table with the geometry the editor gives it. */
struct PlacedControl
{
    int row = 0;
    juce::String kind;
    int paramIndex = -1;
    juce::String name;               // the parameter's display name ("Ribbon Mode" for the list without one)
    Section section = Section::top;
    juce::Rectangle<int> rowRect;    // the row's rectangle
    juce::Rectangle<int> frame;      // where a strip frame is drawn on the panel (empty when none)
    juce::Rectangle<int> bounds;     // the control's bounds: the area it takes the mouse in
    juce::Rectangle<int> painted;    // what its image or text paints on the panel
    juce::Rectangle<float> plate;    // the dark slot the background gives it (empty for none)
    float plateCorner = 0.0f;
};

/** Row `row` of Orv::controlDefs with the geometry the editor gives it (strip frame, bounds,
    what it paints); its plate is left to the layout. */
PlacedControl placeControl (int row);

/** A display name without its line prefix ("Line A ", "LIne A ", "Line B "). */
juce::String stem (const juce::String& name);

/** The print colour of a section's titles. */
juce::Colour accentOf (Section section);

/** The printed name of a control: a long and a short form (empty: named by a caption), and the
    sides to try, in order: "B"elow, "T"op, "L"eft, "R"ight. */
struct LabelChoice
{
    juce::String longText, shortText;
    juce::String sides = "BTLR";
};

LabelChoice labelFor (const PlacedControl& control);

} // namespace Art
