#pragma once

#include "PanelLayout.h"

#include <optional>
#include <utility>
#include <vector>

namespace Art
{

/** Sizes of the printed texts. */
constexpr float labelHeight = 8.5f;
constexpr float smallLabelHeight = 7.5f;
constexpr float titleHeight = 9.0f;

/** What a control shows, with its slot. */
juce::Rectangle<float> outline (const PlacedControl& c);

/** Finds free places for the printed texts of a layout (labels, captions, group titles) and
    adds them to it. What the controls show, the display windows and the logo are in the way
    from the start, and every text placed is in the way of the next. */
class LabelPlacer
{
public:
    explicit LabelPlacer (PanelLayout& l);

    bool isFree (juce::Rectangle<float> r, juce::Rectangle<int> within) const;

    void occupy (juce::Rectangle<float> r) { obstacles.add (r); }

    void add (const juce::String& text, juce::Rectangle<float> spot, float height, int row);

    /** The first free spot beside the given outline, trying each side in order with the long
        text, then the short, then a smaller size. Rows of like controls share one line. */
    std::optional<std::pair<juce::String, juce::Rectangle<float>>>
        findSpot (const PlacedControl* c, juce::Rectangle<float> v, const LabelChoice& label,
                  const juce::String& sides, juce::Rectangle<int> within, float& height,
                  float onlySize = 0.0f) const;

    bool placeLabel (const PlacedControl& c, const LabelChoice& label, juce::Rectangle<int> within);

    /** A stack of choice lists in one window: each gets its label beside its own line, all on
        the same side; when neither side has room, one header names them top to bottom. */
    bool placeStack (const std::vector<const PlacedControl*>& stack, juce::Rectangle<float> window,
                     juce::Rectangle<int> within);

    bool placeCaption (const juce::String& text, juce::Rectangle<float> members, juce::Rectangle<int> within);

    bool placeTitle (Group& g, juce::Rectangle<int> within);

private:
    /** The bottom (or top) edge of a control, lined up with like neighbours in its section. */
    float alignedEdge (const PlacedControl& c, juce::Rectangle<float> v, bool bottom) const;

    /** Rules from the title out to the group's edges, stopping short of anything in the way. */
    void addRules (Group& g, juce::Rectangle<int> within);

    PanelLayout& layout;
    juce::Array<juce::Rectangle<float>> obstacles;
};

} // namespace Art
