/*
 * Builds the whole panel description from the control table in fixed stages. It places one control
 * per table row and fits a dark plate to each. It merges touching display windows, derives five
 * section rectangles and the logo area from where the controls sit, and then hands the result to a
 * LabelPlacer. The placer runs in a set order: section-name margins are reserved first, then
 * control labels (stacked lists as one unit), then captions, and group titles last. Every text
 * that finds no room adds a line to problems instead of stopping the build.
 */
#include "PanelLayout.h"

#include "LabelPlacer.h"

#include "editor/ControlDefs.h"

#include <algorithm>

namespace Art
{

namespace
{
    // One titled group. A per-line group matches members by the stem of their name, so a single
    // definition serves both line sections; other groups match full names.
    struct GroupDef
    {
        const char* title;
        bool perLine;                      // a group in each line section
        std::initializer_list<const char*> stems;
    };

    // Titled groups, by the display names (without line prefix) of their members.
    const GroupDef groupDefs[] = {
        { "GLIDE", true, { "Glide Type", "Glide Amount" } },
        { "OSCILLATORS", true, { "PWM Osc Rate", "PWM Osc PWM", "PWM Osc Width", "PWM Osc Level",
                                 "Saw Osc Level", "saw Osc Waveform" } },
        { "LOW-PASS", true, { "LPF Freq", "LPF Resonance", "LPF Attack", "LPF Decay", "LPF Sustain",
                              "LPF Release", "LPF Env Mod", "LPF HPF Mix", "LPF KeyTrack" } },
        { "HIGH-PASS", true, { "HPF Freq", "HPF Resonance", "HPF Attack", "HPF Decay", "HPF Sustain",
                               "HPF Release", "HPF Env Mod" } },
        { "DELAY", true, { "Line2GateDelay" } },
        { "SINE / SUB", true, { "SineSub", "sine Osc Level" } },
        { "AMPLIFIER", true, { "Filter to Amp Level", "Amp Attack", "Amp Decay", "Amp Sustain",
                               "Amp Release", "Amp Level" } },
        { "FILTER MOD", true, { "LPF Velocity", "HPF Velocity", "LPF Aftertouch", "HPF Aftertouch" } },
        { "ARPEGGIATOR", true, { "Arp Keys Selector", "Clock Divide", "Arp Clock Divide", "Arp Mode",
                                 "Arp Oct Range", "Arp Hold", "Arp Velocity Mode" } },
        { "LFO", true, { "LFO Rate", "Host or Manual", "LFO Clock Ratio", "LFO Sync", "LFO Waveform",
                         "LFO or Sample and Hold", "LFO Mod Route", "LFO Attack", "LFO Release",
                         "SampleHold Lo Range", "SampleHold Hi Range", "LFO Mod Amount",
                         "LFO Mod Destination", "Vibrato Rate", "Vibrato Amount" } },
        { "ECHO", true, { "Echo Clock Mode", "Echo Repeat", "Echo Mix" } },

        { "BEND", false, { "Line A Bend Range", "Line B Bend Range" } },
        { "TUNE", false, { "Line A Note Tune", "Line B Fine Tune", "Line B Pitch Hi Lo Range",
                           "Line A Octave", "Line B Octave" } },
        { "ARP GATES", false, { "Line A Arp Gate", "Line B Arp Gate",
                                "Line A Arp Gate Step 1", "Line A Arp Gate Step 2", "Line A Arp Gate Step 3",
                                "Line A Arp Gate Step 4", "Line A Arp Gate Step 5", "Line A Arp Gate Step 6",
                                "Line A Arp Gate Step 7", "Line A Arp Gate Step 8",
                                "Line B Arp Gate Step 1", "Line B Arp Gate Step 2", "Line B Arp Gate Step 3",
                                "Line B Arp Gate Step 4", "Line B Arp Gate Step 5", "Line B Arp Gate Step 6",
                                "Line B Arp Gate Step 7", "Line B Arp Gate Step 8" } },
        { "RING MODULATOR", false, { "Ring Mod Input Line A B Mix", "Ring Mod Volume Envelope Mod",
                                     "Ring Mod Pitch", "Ring Mod Attack", "Ring Mod Decay",
                                     "Ring Mod Pitch Envelope Mod", "Ring Mod Velocity" } },
        { "CHORUS", false, { "ChorusRate", "ChorusOnOff", "ChorusDepth" } },
        { "MIXER", false, { "Line A Mixer Pan", "Line B Mixer Pan", "Ring Mod Mixer Pan", "Bit Crush Mixer Pan",
                            "Line A Mixer Volume", "Line B Mxer Volume", "Ring Mod Mixer Volume",
                            "Bit Crush Mixer Volume", "Line A Mono Mode", "Line B Mono Mode" } },
        { "BIT CRUSHER", false, { "Bit Crush Tone", "Bit Crush Input" } },
        { "REVERB", false, { "Reverb Size", "Reverb Width", "Reverb Damp", "Reverb Mix" } },
    };

    bool isMember (const GroupDef& g, const PlacedControl& c)
    {
        // The comparison ignores case, so the stem "saw Osc Waveform" in the table above still
        // matches a control whose name is spelled "Saw Osc Waveform".
        const auto s = g.perLine ? stem (c.name) : c.name;
        for (auto m : g.stems)
            if (s.equalsIgnoreCase (m))
                return true;
        return false;
    }

    // A shared name printed once over a row of controls, matched by the same stem-or-full-name
    // rule that groups use.
    struct Caption
    {
        const char* text;
        bool perLine;
        std::initializer_list<const char*> names;   // display names (without line prefix when per line)
    };

    // Names printed once for a row of controls that have no room for their own labels.
    const Caption captions[] = {
        { "Vel", true, { "LPF Velocity", "HPF Velocity" } },
        { "AT", true, { "LPF Aftertouch", "HPF Aftertouch" } },
        { "Pan", false, { "Line A Mixer Pan", "Line B Mixer Pan", "Ring Mod Mixer Pan", "Bit Crush Mixer Pan" } },
        { "Oct", false, { "Line A Octave", "Line B Octave" } },
        { "Level", false, { "Line A Mixer Volume", "Line B Mxer Volume", "Ring Mod Mixer Volume", "Bit Crush Mixer Volume" } },
    };

    bool isCaptioned (const Caption& caption, const PlacedControl& c)
    {
        const auto s = caption.perLine ? stem (c.name) : c.name;
        for (auto n : caption.names)
            if (s.equalsIgnoreCase (n))
                return true;
        return false;
    }

    // Reserved at the left of the lineA, lineB and shared sections before any label is placed.
    constexpr float sideMargin = 20.0f;   // the section names' band at the left

    /** The dark slot behind a control, fitted to what its image paints. */
    void setPlate (PlacedControl& c)
    {
        // A knob's plate is a 25 by 25 circle (corner 12.5, half the side) centred 17.5 right of
        // and 24 below the frame's top-left. A frame at (100, 50) gives centre (117.5, 74) and
        // plate (105, 61.5, 25, 25).
        if (c.kind == "knob")
        {
            const auto centre = c.frame.toFloat().getPosition() + juce::Point<float> (17.5f, 24.0f);
            c.plate = juce::Rectangle<float> (25.0f, 25.0f).withCentre (centre);
            c.plateCorner = 12.5f;
        }
        else if (c.kind.startsWith ("fader"))
        {
            c.plate = c.painted.toFloat().expanded (2.0f, 1.0f);
            c.plateCorner = 3.0f;
        }
        else if (c.kind == "hslider")
        {
            c.plate = c.painted.toFloat().expanded (2.0f, 1.0f);
            c.plateCorner = 3.0f;
        }
        else if (c.kind == "keystrip" || c.kind == "bendRange" || c.kind == "hiLo" || c.kind == "gate")
        {
            // Gates get 2 px of margin on each side and the other small kinds 1.5 px.
            c.plate = c.painted.toFloat().expanded (c.kind == "gate" ? 2.0f : 1.5f);
            c.plateCorner = 2.5f;
        }
        else if (c.kind == "list" && c.rowRect.getWidth() <= 44)
        {
            const auto& r = c.rowRect;
            // The 24 by 12 box sits centred in the row, the same place where the preview draws the
            // choice box image. A row at (200, 10, 40, 20) gives (208, 14, 24, 12), which grows by
            // 2 to (206, 12, 28, 16).
            c.plate = juce::Rectangle<float> ((float) (r.getX() + (r.getWidth() - 24) / 2), (float) (r.getY() + (r.getHeight() - 12) / 2), 24.0f, 12.0f).expanded (2.0f);
            c.plateCorner = 2.5f;
        }
    }

    /** Rectangles that overlap or touch, merged into their common bounding boxes. */
    std::vector<juce::Rectangle<int>> mergeTouching (std::vector<juce::Rectangle<int>> rects)
    {
        // After each merge the scan restarts, because the new union may now touch rectangles
        // already passed. The loop ends after a full pass with no merge.
        for (bool merged = true; merged;)
        {
            merged = false;
            for (size_t i = 0; i < rects.size() && ! merged; ++i)
                for (size_t j = i + 1; j < rects.size() && ! merged; ++j)
                    if (rects[i].expanded (1).intersects (rects[j]))
                    {
                        rects[i] = rects[i].getUnion (rects[j]);
                        rects.erase (rects.begin() + (long) j);
                        merged = true;
                    }
        }
        return rects;
    }

    // Uses the same 44 px threshold as the narrow-list plate in setPlate, so every list is either
    // wide or gets a plate.
    bool isWideList (const PlacedControl& c) { return c.kind == "list" && c.rowRect.getWidth() > 44; }
}

PanelLayout buildLayout()
{
    PanelLayout layout;
    for (int row = 0; row < Orv::numControlDefs; ++row)
    {
        auto c = placeControl (row);
        setPlate (c);
        layout.controls.push_back (c);
    }

    // Display windows: stacked wide choice lists share one; the tune displays share another.
    std::vector<juce::Rectangle<int>> lists, tunes;
    for (auto& c : layout.controls)
    {
        if (isWideList (c))
            lists.push_back (c.rowRect);
        else if (c.kind == "tuneDisplay")
            tunes.push_back (c.rowRect);
    }
    // Lists and tune displays are merged separately, so a list window never swallows a tune
    // display.
    layout.displays = mergeTouching (lists);
    for (auto& t : mergeTouching (tunes))
        layout.displays.push_back (t);

    for (auto& c : layout.controls)
        if (! c.plate.isEmpty())
            layout.plates.push_back ({ c.plate, c.plateCorner });

    // Sections: each spans the panel's width and the rows of what its controls show, leaving
    // a line for titles above.
    juce::Rectangle<float> extent[5];
    for (auto& c : layout.controls)
    {
        auto& e = extent[(int) c.section];
        const auto o = outline (c);
        e = e.isEmpty() ? o : e.getUnion (o);
    }

    const int width = 885, height = 514, margin = 3;
    // Each split line lies titleHeight + 2 above the top of its section's controls, which leaves
    // room for group titles. Section rectangles start one pixel after a split and end one pixel
    // before the next, so the split line itself belongs to no section. With splits 138 and 260,
    // top is (3, 3, 879, 134) and lineA is (3, 139, 879, 120).
    const int topSplit = (int) extent[(int) Section::lineA].getY() - (int) titleHeight - 2;
    const int abSplit = (int) extent[(int) Section::lineB].getY() - (int) titleHeight - 2;
    const int bsSplit = (int) extent[(int) Section::shared].getY() - (int) titleHeight - 2;

    layout.sectionArea[(int) Section::top] = { margin, margin, width - 2 * margin, topSplit - margin - 1 };
    layout.sectionArea[(int) Section::lineA] = { margin, topSplit + 1, width - 2 * margin, abSplit - topSplit - 2 };
    layout.sectionArea[(int) Section::lineB] = { margin, abSplit + 1, width - 2 * margin, bsSplit - abSplit - 2 };
    layout.sectionArea[(int) Section::shared] = { margin, bsSplit + 1, width - 2 * margin, height - margin - bsSplit - 1 };
    // The patch section is not a full-width band but the bounding box of its controls, grown by 4
    // horizontally and 3 vertically.
    layout.sectionArea[(int) Section::patch] = extent[(int) Section::patch].getSmallestIntegerContainer().expanded (4, 3);

    // The logo sits right of the key strip, in the top section.
    const auto& top = layout.sectionArea[(int) Section::top];
    const int topRight = (int) extent[(int) Section::top].getRight();
    // The logo takes everything from 10 px right of the top section's controls to the top
    // section's right edge.
    layout.logoArea = { topRight + 10, top.getY(), top.getRight() - topRight - 10, top.getHeight() };

    LabelPlacer placer (layout);
    for (auto s : { Section::lineA, Section::lineB, Section::shared })
    {
        // The section's name in its left margin.
        const auto& a = layout.sectionArea[(int) s];
        placer.occupy (juce::Rectangle<float> ((float) a.getX(), (float) a.getY(), sideMargin, (float) a.getHeight()));
    }

    auto within = [&layout] (Section s)
    {
        // Patch controls are confined to the shared section's area; every area loses 2 px at its
        // left and right.
        return layout.sectionArea[(int) (s == Section::patch ? Section::shared : s)].reduced (2, 0);
    };

    // The controls' own labels; stacked choice lists are labelled per window column.
    std::vector<bool> done (layout.controls.size(), false);
    for (auto& c : layout.controls)
    {
        if (done[(size_t) c.row])
            continue;

        if (isWideList (c))
        {
            juce::Rectangle<float> window;
            for (auto& d : layout.displays)
                if (d.contains (c.rowRect))
                    window = d.toFloat();

            std::vector<const PlacedControl*> stack;
            // A stack is every wide list in the same window with the same left edge, sorted top to
            // bottom.
            for (auto& d : layout.controls)
                if (isWideList (d) && d.rowRect.getX() == c.rowRect.getX() && window.contains (d.rowRect.toFloat()))
                    stack.push_back (&d);
            std::sort (stack.begin(), stack.end(), [] (auto* a, auto* b) { return a->rowRect.getY() < b->rowRect.getY(); });
            for (auto* d : stack)
                done[(size_t) d->row] = true;

            // A lone list that fills its window falls through and gets an ordinary label. For
            // example, an 80 px list alone in an 80 px window is labelled by itself, while a
            // window wider by more than 2 px is labelled as a stack even with one list.
            if (stack.size() > 1 || window.getWidth() > (float) c.rowRect.getWidth() + 2.0f)
            {
                if (! placer.placeStack (stack, window, within (c.section)))
                    layout.problems.add ("no room for the labels of the lists at row " + juce::String (c.row));
                continue;
            }
        }

        // Rows without a parameter are skipped, except lists.
        if (c.paramIndex < 0 && c.kind != "list")
            continue;
        if (c.kind == "gate" && c.name.startsWith ("Line B"))
            continue;   // the step numbers above Line A's row serve both rows
        const auto label = labelFor (c);
        if (label.longText == "-")
            continue;   // named by a caption
        if (! placer.placeLabel (c, label, within (c.section)))
            layout.problems.add ("no room for the label of row " + juce::String (c.row) + " (" + c.name + ")");
    }

    // A per-line caption is placed once in each line section, over the union of its members there;
    // a section without members gets no caption.
    for (auto& caption : captions)
        for (auto section : { Section::lineA, Section::lineB, Section::shared })
        {
            juce::Rectangle<float> members;
            for (auto& c : layout.controls)
                if (c.section == section && isCaptioned (caption, c))
                    members = members.isEmpty() ? outline (c) : members.getUnion (outline (c));
            if (! members.isEmpty() && ! placer.placeCaption (caption.text, members, within (section)))
                layout.problems.add (juce::String ("no room for the caption ") + caption.text);
        }


    // Group titles last, in the free line above their controls.
    for (auto section : { Section::top, Section::lineA, Section::lineB, Section::shared })
    {
        for (auto& def : groupDefs)
        {
            Group g;
            g.title = def.title;
            g.section = section;
            juce::Rectangle<float> area;
            for (auto& c : layout.controls)
                if (c.section == section && isMember (def, c))
                    area = area.isEmpty() ? outline (c) : area.getUnion (outline (c));
            if (area.isEmpty())
                continue;
            g.area = area.getSmallestIntegerContainer();
            if (! placer.placeTitle (g, within (section)))
                layout.problems.add ("no room for the title " + g.title);
            // Kept even when placeTitle fails, so the group's area still appears in the layout.
            layout.groups.push_back (g);
        }
    }

    return layout;
}

} // namespace Art
