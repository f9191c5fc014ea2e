/*
 * Places printed texts on a panel layout by trying candidate rectangles around each control or
 * group until one lies inside the allowed area and clear of every obstacle. The constructor seeds
 * the obstacles with what the controls show, the display windows and the logo. Each text placed is
 * appended to layout.labels or set as a group's title and added to the obstacles, so the order of
 * calls decides which text gets the better spot. findSpot only searches; placeLabel, placeStack,
 * placeCaption and placeTitle commit.
 */
#include "LabelPlacer.h"

#include "ArtFonts.h"
#include "Palette.h"

#include <tuple>

namespace Art
{

// The painted area, joined with the plate when there is one.
juce::Rectangle<float> outline (const PlacedControl& c)
{
    auto v = c.painted.toFloat();
    return c.plate.isEmpty() ? v : v.getUnion (c.plate);
}

LabelPlacer::LabelPlacer (PanelLayout& l) : layout (l)
{
    // Expanding by 1 keeps a one pixel gap between texts and controls.
    for (auto& c : layout.controls)
        obstacles.add (outline (c).expanded (1.0f));
    for (auto& d : layout.displays)
        obstacles.add (d.toFloat().expanded (1.0f));
    obstacles.add (layout.logoArea.toFloat());
}

// A spot must lie wholly inside within and intersect no obstacle.
bool LabelPlacer::isFree (juce::Rectangle<float> r, juce::Rectangle<int> within) const
{
    if (! within.toFloat().contains (r))
        return false;
    for (auto& o : obstacles)
        if (o.intersects (r))
            return false;
    return true;
}

void LabelPlacer::add (const juce::String& text, juce::Rectangle<float> spot, float height, int row)
{
    // Every label uses Palette::label; row -1 marks a text not tied to a control.
    layout.labels.push_back ({ text, spot, height, true, Palette::label, row });
    occupy (spot);
}

std::optional<std::pair<juce::String, juce::Rectangle<float>>>
    LabelPlacer::findSpot (const PlacedControl* c, juce::Rectangle<float> v, const LabelChoice& label,
                           const juce::String& sides, juce::Rectangle<int> within, float& height,
                           float onlySize) const
{
    // Edges get a 1 px gap; with a control, its edge is first lined up with like neighbours, so a
    // row of knobs gets its labels on one line.
    const float below = (c != nullptr ? alignedEdge (*c, v, true) : v.getBottom()) + 1.0f;
    const float above = (c != nullptr ? alignedEdge (*c, v, false) : v.getY()) - 1.0f;

    // Order is side, then size, then text: long then short at 8.5, then long then short at 7.5,
    // before the next side. Empty texts are skipped, and onlySize limits the search to one size.
    for (auto side : sides)
        for (auto h : { labelHeight, smallLabelHeight })
            for (auto& text : { label.longText, label.shortText })
            {
                if (text.isEmpty() || (onlySize > 0.0f && h != onlySize))
                    continue;
                // E.g. a text 19.3 wide gives w = 22; below a control centred on x 100 the spot
                // starts at round(100 - 11) = 89.
                const float w = std::ceil (Fonts::widthOf (fonts().bold (h), text)) + 2.0f;
                const float boxH = std::ceil (h);
                juce::Rectangle<float> spot;
                switch (side)
                {
                    case 'B': spot = { std::round (v.getCentreX() - w * 0.5f), std::ceil (below), w, boxH }; break;
                    case 'T': spot = { std::round (v.getCentreX() - w * 0.5f), std::floor (above - boxH), w, boxH }; break;
                    case 'L': spot = { std::floor (v.getX() - 1.0f - w), std::round (v.getCentreY() - boxH * 0.5f), w, boxH }; break;
                    default:  spot = { std::ceil (v.getRight() + 1.0f), std::round (v.getCentreY() - boxH * 0.5f), w, boxH }; break;
                }
                if (isFree (spot, within))
                {
                    // height is written only on success, so callers set it beforehand.
                    height = h;
                    return std::make_pair (text, spot);
                }
            }
    return std::nullopt;
}

bool LabelPlacer::placeLabel (const PlacedControl& c, const LabelChoice& label, juce::Rectangle<int> within)
{
    // A choice list is labelled outside its display window.
    auto v = outline (c);
    // A control inside a display window is labelled outside it: the last display containing its
    // row takes the place of its outline.
    for (auto& d : layout.displays)
        if (d.contains (c.rowRect))
            v = d.toFloat();

    float height = labelHeight;
    if (auto found = findSpot (&c, v, label, label.sides, within, height))
    {
        add (found->first, found->second, height, c.row);
        return true;
    }
    return false;
}

bool LabelPlacer::placeStack (const std::vector<const PlacedControl*>& stack, juce::Rectangle<float> window,
                              juce::Rectangle<int> within)
{
    // Tries left then right, each at both sizes; a side and size are accepted only if every list
    // in the stack finds a spot, so all the labels share them.
    for (auto side : { 'L', 'R' })
    for (auto size : { labelHeight, smallLabelHeight })
    {
        std::vector<std::tuple<juce::String, juce::Rectangle<float>, float>> spots;
        auto saved = obstacles;
        for (auto* c : stack)
        {
            // Each label is searched beside the window's full width at its own list's height.
            const auto v = juce::Rectangle<float> (window.getX(), (float) c->painted.getY(), window.getWidth(), (float) c->painted.getHeight());
            float height = size;
            auto found = findSpot (nullptr, v, labelFor (*c), juce::String::charToString (side), within, height, size);
            if (! found)
                break;
            spots.emplace_back (found->first, found->second, height);
            // Occupying as it goes keeps the stack's labels off each other; the obstacles are
            // restored whether or not all fit, and add occupies them again on success.
            occupy (found->second);
        }
        obstacles = saved;
        if (spots.size() == stack.size())
        {
            for (size_t i = 0; i < spots.size(); ++i)
                add (std::get<0> (spots[i]), std::get<1> (spots[i]), std::get<2> (spots[i]), stack[i]->row);
            return true;
        }
    }

    // Fallback: one header joining the names with " / ", tried above then below a column as wide
    // as the first list's row and as tall as the window. The stack must not be empty.
    juce::StringArray longNames, shortNames;
    for (auto* c : stack)
    {
        const auto l = labelFor (*c);
        longNames.add (l.longText);
        shortNames.add (l.shortText);
    }
    const auto column = juce::Rectangle<float> ((float) stack.front()->rowRect.getX(), window.getY(),
                                                (float) stack.front()->rowRect.getWidth(), window.getHeight());
    const LabelChoice header { longNames.joinIntoString (" / "), shortNames.joinIntoString (" / "), "TB" };
    float height = labelHeight;
    if (auto found = findSpot (nullptr, column, header, header.sides, within, height))
    {
        add (found->first, found->second, height, stack.front()->row);
        return true;
    }
    return false;
}

bool LabelPlacer::placeCaption (const juce::String& text, juce::Rectangle<float> members, juce::Rectangle<int> within)
{
    float height = labelHeight;
    // The caption serves as both long and short text and is tried only left, then right, of the
    // members.
    if (auto found = findSpot (nullptr, members, { text, text }, "LR", within, height))
    {
        add (found->first, found->second, height, -1);
        return true;
    }
    return false;
}

bool LabelPlacer::placeTitle (Group& g, juce::Rectangle<int> within)
{
    // The title box gets 6 px of padding beyond its text width.
    const float w = std::ceil (Fonts::widthOf (fonts().bold (titleHeight), g.title)) + 6.0f;
    const auto a = g.area.toFloat();

    // Searches upward from just above the group's area, 1 px at a time up to 13, and at each
    // height outward from the centre in 8 px steps up to 96 either way.
    for (float dy = 0.0f; dy < 14.0f; dy += 1.0f)
        for (float step = 0.0f; step <= 96.0f; step += 8.0f)
            for (float dx : { -step, step })
        {
            juce::Rectangle<float> spot (std::round (a.getCentreX() - w * 0.5f + dx), a.getY() - 1.0f - titleHeight - dy, w, titleHeight);
            if (isFree (spot, within))
            {
                g.titleText = { g.title, spot, titleHeight, true, accentOf (g.section), -1 };
                g.placed = true;
                occupy (spot);
                // Rules are added after the title occupies its spot, and they are not made
                // obstacles themselves.
                addRules (g, within);
                return true;
            }
        }
    return false;
}

float LabelPlacer::alignedEdge (const PlacedControl& c, juce::Rectangle<float> v, bool bottom) const
{
    float edge = bottom ? v.getBottom() : v.getY();
    for (auto& d : layout.controls)
    {
        // Like neighbours share the section and the first four letters of the kind, so faderBlue
        // and faderRed count as alike.
        if (d.section != c.section || d.kind.substring (0, 4) != c.kind.substring (0, 4))
            continue;
        const auto o = outline (d);
        const float e = bottom ? o.getBottom() : o.getY();
        // A neighbour whose edge is within 3 px and whose centre is less than 60 px away moves the
        // edge out: the lowest bottom or highest top wins, e.g. bottoms at 120 and 122 both give
        // 122.
        if (std::abs (e - (bottom ? v.getBottom() : v.getY())) <= 3.0f && std::abs (o.getCentreX() - v.getCentreX()) < 60.0f)
            edge = bottom ? juce::jmax (edge, e) : juce::jmin (edge, e);
    }
    return edge;
}

void LabelPlacer::addRules (Group& g, juce::Rectangle<int> within)
{
    const auto t = g.titleText.area;
    const float y = std::round (t.getCentreY());
    // A column is clear when a 1 × 3 strip around the title's centre line is free.
    auto clear = [&] (float x) { return isFree ({ x, y - 1.0f, 1.0f, 3.0f }, within); };

    const float left = t.getX() - 2.0f;
    float x = left;
    // Walks left 1 px at a time while inside the group and clear, keeping the rule only if it
    // reaches 6 px; e.g. left 98 and blocked at 89 stops at x 90, giving the rule 91 to 98.
    while (x - 1.0f >= (float) g.area.getX() && clear (x - 1.0f))
        x -= 1.0f;
    if (left - x >= 6.0f)
        g.rules.push_back ({ x + 1.0f, left });

    const float right = t.getRight() + 2.0f;
    x = right;
    // Rightward the test is at x itself, so the rule ends at x - 1.
    while (x + 1.0f <= (float) g.area.getRight() && clear (x))
        x += 1.0f;
    if (x - right >= 6.0f)
        g.rules.push_back ({ right, x - 1.0f });
}

} // namespace Art
