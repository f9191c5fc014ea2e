#include "PanelLayout.h"

#include "ArtFonts.h"
#include "Palette.h"

#include "catalogue/Params.h"
#include "editor/ControlDefs.h"

#include <optional>

namespace Art
{

namespace
{
    const StripKind stripKinds[] = {
        { "faderBlue",   "fader_blue.png",   61,  30, 50, true,  10, { 5, 3, 20, 44 } },
        { "faderGreen",  "fader_green.png",  61,  30, 50, true,  10, { 5, 3, 20, 44 } },
        { "faderYellow", "fader_yellow.png", 61,  30, 50, true,  10, { 5, 3, 20, 44 } },
        { "faderRed",    "fader_red.png",    61,  30, 50, false, 0,  { 5, 3, 20, 44 } },
        { "faderWhite",  "fader_white.png",  61,  30, 50, false, 0,  { 5, 3, 20, 44 } },
        { "knob",        "knob.png",         101, 35, 35, false, 10, { 6, 13, 23, 22 } },
        { "hslider",     "hslider.png",      101, 88, 20, false, 0,  { 2, 3, 84, 14 } },
        { "keystrip",    "keystrip.png",     128, 309, 20, false, 0, { 0, 0, 309, 20 } },
        { "bendRange",   "bend_digits.png",  13,  20, 10, false, 0,  { 0, 0, 20, 10 } },
        { "hiLo",        "hi_lo.png",        2,   21, 12, false, 0,  { 0, 0, 21, 12 } },
        { "gate",        "gate_button.png",  2,   23, 12, false, 4,  { 0, 0, 23, 12 } },
    };

    constexpr int labelGap = 1;

    Section sectionOfRow (int row)
    {
        if (row <= 4)   return Section::top;
        if (row <= 64)  return Section::lineA;
        if (row <= 125) return Section::lineB;
        if (row <= 180) return Section::shared;
        return Section::patch;
    }

    bool isButtonKind (const juce::String& kind)
    {
        return kind.endsWith ("Patch") || kind.endsWith ("Bank");
    }

    /** The display name without its line prefix ("Line A ", "LIne A ", "Line B "). */
    juce::String stem (const juce::String& name)
    {
        for (auto prefix : { "Line A ", "Line B " })
            if (name.startsWithIgnoreCase (prefix))
                return name.substring (juce::String (prefix).length());
        return name;
    }

    PlacedControl place (int row)
    {
        const auto& def = Orv::controlDefs[row];
        PlacedControl c;
        c.row = row;
        c.kind = def.kind;
        c.paramIndex = def.paramIndex;
        c.section = sectionOfRow (row);
        c.rowRect = { def.x, def.y, def.w, def.h };

        if (def.paramIndex >= 0)
            c.name = Orv::paramDefs[def.paramIndex].name;
        else if (c.kind == "list")
            c.name = Orv::paramDefs[Orv::sharedIds()[Orv::SharedSlot::ribbonMode]].name;

        c.bounds = c.rowRect;
        c.painted = c.rowRect;

        if (auto* s = stripKind (c.kind))
        {
            const int offsetX = s->centredOnRow ? (def.w - s->frameWidth) / 2 : 0;
            c.frame = { def.x + offsetX, def.y + s->offsetY, s->frameWidth, s->frameHeight };

            if (c.kind == "gate")
            {
                c.bounds = c.rowRect;
                c.painted = { def.x + 1, def.y + s->offsetY, def.w - 2, def.h - 2 * s->offsetY };
            }
            else
            {
                c.bounds = c.rowRect.isEmpty() ? c.frame : c.rowRect.getUnion (c.frame);
                c.painted = s->painted + c.frame.getPosition();
            }
        }
        else if (c.kind == "list")
        {
            c.painted = { def.x + 2, def.y + 1, juce::jmax (0, def.w - 4), juce::jmax (0, def.h - 2) };
            if (def.w <= 44)
                c.painted = c.painted.getUnion ({ def.x + (def.w - 24) / 2, def.y + (def.h - 12) / 2, 24, 12 });
        }
        else if (isButtonKind (c.kind))
        {
            c.bounds = c.painted = { def.x, def.y, def.w, 12 };
        }
        else if (c.kind == "patchName")
        {
            c.painted = { def.x + 3, def.y + 4, 123, 12 };
        }
        else if (c.kind == "inTune")
        {
            c.painted = { def.x + def.w / 2 - 6, def.y + def.h / 2 - 5, 12, 10 };
        }
        return c;
    }

    struct LabelText { const char* stem; const char* longForm; const char* shortForm; const char* sides = "BTLR"; };

    // Printed names of the controls, by display name without the line prefix.
    const LabelText labelTexts[] = {
        { "KeySplitOnOff", "Split", "Split" },
        { "KeySplit", "Split Point", "Split", "B" },
        { "Volume", "Volume", "Vol" },
        { "Bend Range", "%", "%" },
        { "LPF HPF Mix", "LP/HP", "Mix" },
        { "LPF KeyTrack", "Key", "Key" },
        { "saw Osc Waveform", "Wave", "Wave", "LRBT" },
        { "SineSub", "Type", "Type", "LRBT" },
        { "Glide Type", "Type", "Type", "LRBT" },
        { "Glide Amount", "Time", "Time" },
        { "PWM Osc Rate", "Rate", "Rate" },
        { "PWM Osc PWM", "PWM", "PWM" },
        { "PWM Osc Width", "Width", "Wid" },
        { "PWM Osc Level", "Pulse", "Pulse" },
        { "Saw Osc Level", "Wave", "Wave" },
        { "sine Osc Level", "Level", "Lvl" },
        { "LPF Freq", "Cutoff", "Cut" },
        { "LPF Resonance", "Reso", "Res" },
        { "LPF Attack", "Att", "A" },
        { "LPF Decay", "Dec", "D" },
        { "LPF Sustain", "Sus", "S" },
        { "LPF Release", "Rel", "R" },
        { "LPF Env Mod", "Env", "Env" },
        { "HPF Freq", "Cutoff", "Cut" },
        { "HPF Resonance", "Reso", "Res" },
        { "HPF Attack", "Att", "A" },
        { "HPF Decay", "Dec", "D" },
        { "HPF Sustain", "Sus", "S" },
        { "HPF Release", "Rel", "R" },
        { "HPF Env Mod", "Env", "Env" },
        { "Filter to Amp Level", "Filter", "Flt" },
        { "Amp Attack", "Att", "A" },
        { "Amp Decay", "Dec", "D" },
        { "Amp Sustain", "Sus", "S" },
        { "Amp Release", "Rel", "R" },
        { "Amp Level", "Level", "Lvl" },
        { "LPF Velocity", "LP", "LP", "T" },
        { "HPF Velocity", "HP", "HP", "T" },
        { "LPF Aftertouch", "-", "-" },
        { "HPF Aftertouch", "-", "-" },
        { "LFO Rate", "Rate", "Rate" },
        { "Vibrato Rate", "Vib Rate", "Vib" },
        { "LFO Attack", "Att", "A" },
        { "LFO Release", "Rel", "R" },
        { "SampleHold Lo Range", "S/H Lo", "Lo" },
        { "SampleHold Hi Range", "S/H Hi", "Hi" },
        { "LFO Mod Amount", "Amount", "Amt" },
        { "Vibrato Amount", "Vibrato", "Vib" },
        { "Arp Keys Selector", "Keys", "Keys" },
        { "Clock Divide", "Clock", "Clock" },
        { "Arp Clock Divide", "Clock", "Clock" },
        { "Host or Manual", "Tempo", "Tempo" },
        { "LFO Waveform", "Wave", "Wave" },
        { "LFO Mod Destination", "Dest", "Dest" },
        { "Echo Clock Mode", "Time", "Time" },
        { "Arp Mode", "Mode", "Mode" },
        { "Arp Oct Range", "Range", "Range" },
        { "LFO Clock Ratio", "Ratio", "Ratio" },
        { "LFO or Sample and Hold", "Source", "Src" },
        { "Echo Repeat", "Repeat", "Rpt" },
        { "Arp Hold", "Hold", "Hold" },
        { "Arp Velocity Mode", "Velocity", "Vel" },
        { "LFO Mod Route", "Route", "Route" },
        { "LFO Sync", "Sync", "Sync", "LRBT" },
        { "Echo Mix", "Mix", "Mix" },
        { "Line2GateDelay", "Delay", "Dly" },
        { "Mixer Pan", "-", "-" },
        { "Ring Mod Mixer Pan", "-", "-" },
        { "Bit Crush Mixer Pan", "-", "-" },
        { "ChorusRate", "Rate", "Rate" },
        { "ChorusDepth", "Depth", "Dep" },
        { "ChorusOnOff", "Mode", "Mode" },
        { "Ring Mod Input Line A B Mix", "A/B Mix", "A/B" },
        { "Note Tune", "%", "%", "L" },
        { "Fine Tune", "%", "%", "R" },
        { "Pitch Hi Lo Range", "Range", "Rng", "RL" },
        { "Ring Mod Volume Envelope Mod", "Vol Env", "Vol" },
        { "Ring Mod Pitch", "Pitch", "Pitch" },
        { "Ring Mod Attack", "Att", "A" },
        { "Ring Mod Decay", "Dec", "D" },
        { "Ring Mod Pitch Envelope Mod", "Pitch Env", "P.Env" },
        { "Ring Mod Velocity", "Velocity", "Vel" },
        { "Arp Gate", "Gate %", "%", "LR" },
        { "Mxer Volume", "-", "-" },
        { "Mixer Volume", "-", "-" },
        { "Ring Mod Mixer Volume", "Ring", "RM", "B" },
        { "Bit Crush Mixer Volume", "Crush", "BC", "B" },
        { "Octave", "-", "-" },
        { "Bit Crush Tone", "Tone", "Tone" },
        { "Reverb Size", "Size", "Size" },
        { "Reverb Width", "Width", "Wid" },
        { "Reverb Damp", "Damp", "Damp" },
        { "Reverb Mix", "Mix", "Mix" },
        { "Ribbon Mode", "Ribbon", "Mode" },
        { "Ribbon Destination", "Dest", "Dest" },
        { "Mono Mode", "%", "%", "B" },
        { "Bit Crush Input", "Input", "In" },
    };
}

juce::Colour accentOf (Section s)
{
    if (s == Section::lineA)
        return Palette::lineA;
    if (s == Section::lineB)
        return Palette::lineB;
    return Palette::shared;
}

const StripKind* stripKind (const juce::String& kind)
{
    for (auto& s : stripKinds)
        if (kind == s.kind)
            return &s;
    return nullptr;
}

LabelChoice labelFor (const PlacedControl& control)
{
    if (control.kind == "gate")
    {
        // The steps are numbered; both lines' rows share the numbers.
        const juce::String step (control.name.getTrailingIntValue());
        return { step, step, "T" };
    }

    const auto s = stem (control.name);
    juce::String longText = s, shortText = s, sides = "BTLR";
    for (auto& t : labelTexts)
        if (s.equalsIgnoreCase (t.stem))
        {
            longText = t.longForm;
            shortText = t.shortForm;
            sides = t.sides;
            break;
        }

    // "%" stands for the line's letter ("Line A ..." or "Line B ...").
    if (s != control.name)
    {
        const auto letter = control.name.substring (5, 6);
        longText = longText.replace ("%", letter);
        shortText = shortText.replace ("%", letter);
    }
    return { longText, shortText, sides };
}

} // namespace Art

namespace Art
{

namespace
{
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
        const auto s = g.perLine ? stem (c.name) : c.name;
        for (auto m : g.stems)
            if (s.equalsIgnoreCase (m))
                return true;
        return false;
    }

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

    constexpr float labelHeight = 8.5f;
    constexpr float smallLabelHeight = 7.5f;
    constexpr float titleHeight = 9.0f;
    constexpr float sideMargin = 20.0f;   // the section names' band at the left

    /** The dark slot behind a control, fitted to what its image paints. */
    void setPlate (PlacedControl& c)
    {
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
            c.plate = c.painted.toFloat().expanded (c.kind == "gate" ? 2.0f : 1.5f);
            c.plateCorner = 2.5f;
        }
        else if (c.kind == "list" && c.rowRect.getWidth() <= 44)
        {
            const auto& r = c.rowRect;
            c.plate = juce::Rectangle<float> ((float) (r.getX() + (r.getWidth() - 24) / 2), (float) (r.getY() + (r.getHeight() - 12) / 2), 24.0f, 12.0f).expanded (2.0f);
            c.plateCorner = 2.5f;
        }
    }

    /** What a control shows, with its slot. */
    juce::Rectangle<float> outline (const PlacedControl& c)
    {
        auto v = c.painted.toFloat();
        return c.plate.isEmpty() ? v : v.getUnion (c.plate);
    }

    class Placer
    {
    public:
        explicit Placer (PanelLayout& l) : layout (l)
        {
            for (auto& c : layout.controls)
                obstacles.add (outline (c).expanded (1.0f));
            for (auto& d : layout.displays)
                obstacles.add (d.toFloat().expanded (1.0f));
            obstacles.add (layout.logoArea.toFloat());
        }

        bool isFree (juce::Rectangle<float> r, juce::Rectangle<int> within) const
        {
            if (! within.toFloat().contains (r))
                return false;
            for (auto& o : obstacles)
                if (o.intersects (r))
                    return false;
            return true;
        }

        void occupy (juce::Rectangle<float> r) { obstacles.add (r); }

        void add (const juce::String& text, juce::Rectangle<float> spot, float height, int row)
        {
            layout.labels.push_back ({ text, spot, height, true, Palette::label, row });
            occupy (spot);
        }

        /** The first free spot beside the given outline, trying each side in order with the long
            text, then the short, then a smaller size. Rows of like controls share one line. */
        std::optional<std::pair<juce::String, juce::Rectangle<float>>>
            findSpot (const PlacedControl* c, juce::Rectangle<float> v, const LabelChoice& label,
                      const juce::String& sides, juce::Rectangle<int> within, float& height,
                      float onlySize = 0.0f) const
        {
            const float below = (c != nullptr ? alignedEdge (*c, v, true) : v.getBottom()) + 1.0f;
            const float above = (c != nullptr ? alignedEdge (*c, v, false) : v.getY()) - 1.0f;

            for (auto side : sides)
                for (auto h : { labelHeight, smallLabelHeight })
                    for (auto& text : { label.longText, label.shortText })
                    {
                        if (text.isEmpty() || (onlySize > 0.0f && h != onlySize))
                            continue;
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
                            height = h;
                            return std::make_pair (text, spot);
                        }
                    }
            return std::nullopt;
        }

        bool placeLabel (const PlacedControl& c, const LabelChoice& label, juce::Rectangle<int> within)
        {
            // A choice list is labelled outside its display window.
            auto v = outline (c);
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

        /** A stack of choice lists in one window: each gets its label beside its own line, all on
            the same side; when neither side has room, one header names them top to bottom. */
        bool placeStack (const std::vector<const PlacedControl*>& stack, juce::Rectangle<float> window,
                         juce::Rectangle<int> within)
        {
            for (auto side : { 'L', 'R' })
            for (auto size : { labelHeight, smallLabelHeight })
            {
                std::vector<std::tuple<juce::String, juce::Rectangle<float>, float>> spots;
                auto saved = obstacles;
                for (auto* c : stack)
                {
                    const auto v = juce::Rectangle<float> (window.getX(), (float) c->painted.getY(), window.getWidth(), (float) c->painted.getHeight());
                    float height = size;
                    auto found = findSpot (nullptr, v, labelFor (*c), juce::String::charToString (side), within, height, size);
                    if (! found)
                        break;
                    spots.emplace_back (found->first, found->second, height);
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

        bool placeCaption (const juce::String& text, juce::Rectangle<float> members, juce::Rectangle<int> within)
        {
            float height = labelHeight;
            if (auto found = findSpot (nullptr, members, { text, text }, "LR", within, height))
            {
                add (found->first, found->second, height, -1);
                return true;
            }
            return false;
        }

        bool placeTitle (Group& g, juce::Rectangle<int> within)
        {
            const float w = std::ceil (Fonts::widthOf (fonts().bold (titleHeight), g.title)) + 6.0f;
            const auto a = g.area.toFloat();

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
                        addRules (g, within);
                        return true;
                    }
                }
            return false;
        }

    private:
        /** The bottom (or top) edge of a control, lined up with like neighbours in its section. */
        float alignedEdge (const PlacedControl& c, juce::Rectangle<float> v, bool bottom) const
        {
            float edge = bottom ? v.getBottom() : v.getY();
            for (auto& d : layout.controls)
            {
                if (d.section != c.section || d.kind.substring (0, 4) != c.kind.substring (0, 4))
                    continue;
                const auto o = outline (d);
                const float e = bottom ? o.getBottom() : o.getY();
                if (std::abs (e - (bottom ? v.getBottom() : v.getY())) <= 3.0f && std::abs (o.getCentreX() - v.getCentreX()) < 60.0f)
                    edge = bottom ? juce::jmax (edge, e) : juce::jmin (edge, e);
            }
            return edge;
        }

        /** Rules from the title out to the group's edges, stopping short of anything in the way. */
        void addRules (Group& g, juce::Rectangle<int> within)
        {
            const auto t = g.titleText.area;
            const float y = std::round (t.getCentreY());
            auto clear = [&] (float x) { return isFree ({ x, y - 1.0f, 1.0f, 3.0f }, within); };

            const float left = t.getX() - 2.0f;
            float x = left;
            while (x - 1.0f >= (float) g.area.getX() && clear (x - 1.0f))
                x -= 1.0f;
            if (left - x >= 6.0f)
                g.rules.push_back ({ x + 1.0f, left });

            const float right = t.getRight() + 2.0f;
            x = right;
            while (x + 1.0f <= (float) g.area.getRight() && clear (x))
                x += 1.0f;
            if (x - right >= 6.0f)
                g.rules.push_back ({ right, x - 1.0f });
        }

        PanelLayout& layout;
        juce::Array<juce::Rectangle<float>> obstacles;
    };

    /** Rectangles that overlap or touch, merged into their common bounding boxes. */
    std::vector<juce::Rectangle<int>> mergeTouching (std::vector<juce::Rectangle<int>> rects)
    {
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

    bool isWideList (const PlacedControl& c) { return c.kind == "list" && c.rowRect.getWidth() > 44; }
}

PanelLayout buildLayout()
{
    PanelLayout layout;
    for (int row = 0; row < Orv::numControlDefs; ++row)
    {
        auto c = place (row);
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
    const int topSplit = (int) extent[(int) Section::lineA].getY() - (int) titleHeight - 2;
    const int abSplit = (int) extent[(int) Section::lineB].getY() - (int) titleHeight - 2;
    const int bsSplit = (int) extent[(int) Section::shared].getY() - (int) titleHeight - 2;

    layout.sectionArea[(int) Section::top] = { margin, margin, width - 2 * margin, topSplit - margin - 1 };
    layout.sectionArea[(int) Section::lineA] = { margin, topSplit + 1, width - 2 * margin, abSplit - topSplit - 2 };
    layout.sectionArea[(int) Section::lineB] = { margin, abSplit + 1, width - 2 * margin, bsSplit - abSplit - 2 };
    layout.sectionArea[(int) Section::shared] = { margin, bsSplit + 1, width - 2 * margin, height - margin - bsSplit - 1 };
    layout.sectionArea[(int) Section::patch] = extent[(int) Section::patch].getSmallestIntegerContainer().expanded (4, 3);

    // The logo sits right of the key strip, in the top section.
    const auto& top = layout.sectionArea[(int) Section::top];
    const int topRight = (int) extent[(int) Section::top].getRight();
    layout.logoArea = { topRight + 10, top.getY(), top.getRight() - topRight - 10, top.getHeight() };

    Placer placer (layout);
    for (auto s : { Section::lineA, Section::lineB, Section::shared })
    {
        // The section's name in its left margin.
        const auto& a = layout.sectionArea[(int) s];
        placer.occupy (juce::Rectangle<float> ((float) a.getX(), (float) a.getY(), sideMargin, (float) a.getHeight()));
    }

    auto within = [&layout] (Section s)
    {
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
            for (auto& d : layout.controls)
                if (isWideList (d) && d.rowRect.getX() == c.rowRect.getX() && window.contains (d.rowRect.toFloat()))
                    stack.push_back (&d);
            std::sort (stack.begin(), stack.end(), [] (auto* a, auto* b) { return a->rowRect.getY() < b->rowRect.getY(); });
            for (auto* d : stack)
                done[(size_t) d->row] = true;

            if (stack.size() > 1 || window.getWidth() > (float) c.rowRect.getWidth() + 2.0f)
            {
                if (! placer.placeStack (stack, window, within (c.section)))
                    layout.problems.add ("no room for the labels of the lists at row " + juce::String (c.row));
                continue;
            }
        }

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
            layout.groups.push_back (g);
        }
    }

    return layout;
}

} // namespace Art
