#pragma once

#include "ControlPlacement.h"

#include <vector>

namespace Art
{

/** A dark slot or box of the background. */
struct Plate
{
    juce::Rectangle<float> area;
    float corner;
};

/** A printed text on the panel. */
struct PrintedText
{
    juce::String text;
    juce::Rectangle<float> area;
    float height = 8.0f;
    bool bold = false;
    juce::Colour colour;
    int row = -1;                    // the control it names, -1 for titles
};

/** A titled group of controls. */
struct Group
{
    juce::String title;
    Section section = Section::top;
    juce::Rectangle<int> area;       // the members' bounds and labels, with a margin
    PrintedText titleText;
    std::vector<juce::Range<float>> rules;   // horizontal rules left and right of the title
    bool placed = false;
};

/** The whole panel derived from the control table. */
struct PanelLayout
{
    std::vector<PlacedControl> controls;          // all 190 rows, in table order
    std::vector<Plate> plates;                    // dark slots and boxes behind the controls
    std::vector<juce::Rectangle<int>> displays;   // display windows (choice lists, tune displays)
    std::vector<PrintedText> labels;
    std::vector<Group> groups;
    juce::Rectangle<int> sectionArea[5];
    juce::Rectangle<int> logoArea;
    juce::StringArray problems;                   // labels that could not be placed cleanly
};

/** Builds the layout from Orv::controlDefs and the parameter catalogue. Needs the fonts. */
PanelLayout buildLayout();

} // namespace Art
