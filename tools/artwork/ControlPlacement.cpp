/*
 * Turns rows of the editor's control table into placed controls and decides the printed name of
 * each. placeControl reads a row of Orv::controlDefs, names it from Orv::paramDefs and assigns its
 * panel section from the row number. It then works out the strip frame, mouse bounds and painted
 * area from the kind, with stripKind supplying the film strip geometry. labelFor strips the line
 * prefix from the name, looks the rest up in a fixed table of long and short texts, and puts the
 * line letter in place of "%".
 */
#include "ControlPlacement.h"

#include "Palette.h"

#include "catalogue/Params.h"
#include "editor/ControlDefs.h"

namespace Art
{

namespace
{
    // Columns follow StripKind: kind, file, frames, frame width and height, centring, vertical
    // offset, painted part. Frame count times frame height equals the file height given in
    // imageFiles, e.g. 61 × 50 = 3050 for the faders and 101 × 35 = 3535 for the knob, so a change
    // here must be matched there.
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

    // Rows are grouped by index range: up to 4 is the top, 5 to 64 line A, 65 to 125 line B, 126
    // to 180 shared, and anything higher the patch section; a negative row also falls into the
    // top.
    Section sectionOfRow (int row)
    {
        if (row <= 4)   return Section::top;
        if (row <= 64)  return Section::lineA;
        if (row <= 125) return Section::lineB;
        if (row <= 180) return Section::shared;
        return Section::patch;
    }

    // Matches kinds ending in "Patch" or "Bank"; the comparison is case-sensitive.
    bool isButtonKind (const juce::String& kind)
    {
        return kind.endsWith ("Patch") || kind.endsWith ("Bank");
    }

    // sides defaults to "BTLR", so entries that give only three strings try below, top, left,
    // right in that order.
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

// row must be a valid index of Orv::controlDefs, since it is used directly; plate and plateCorner
// are left at their defaults for the layout to fill.
PlacedControl placeControl (int row)
{
    const auto& def = Orv::controlDefs[row];
    PlacedControl c;
    c.row = row;
    c.kind = def.kind;
    c.paramIndex = def.paramIndex;
    c.section = sectionOfRow (row);
    c.rowRect = { def.x, def.y, def.w, def.h };

    // A row without a parameter gets a name only when it is a list, which takes the shared ribbon
    // mode parameter's name; any other such row keeps an empty name.
    if (def.paramIndex >= 0)
        c.name = Orv::paramDefs[def.paramIndex].name;
    else if (c.kind == "list")
        c.name = Orv::paramDefs[Orv::sharedIds()[Orv::SharedSlot::ribbonMode]].name;

    // Both start as the row rectangle, which kinds not handled below keep, and frame stays empty
    // for every kind without a strip.
    c.bounds = c.rowRect;
    c.painted = c.rowRect;

    if (auto* s = stripKind (c.kind))
    {
        // Blue, green and yellow faders centre their frame on the row; e.g. a 40 wide row gives
        // offsetX (40 - 30) / 2 = 5, so the frame is x + 5, y + 10, 30 × 50. Uncentred kinds sit
        // at the row's left edge.
        const int offsetX = s->centredOnRow ? (def.w - s->frameWidth) / 2 : 0;
        c.frame = { def.x + offsetX, def.y + s->offsetY, s->frameWidth, s->frameHeight };

        // The gate keeps the row as its mouse area; its painted part is inset 1 px on each side
        // and by offsetY (4) top and bottom, so a 20 high row paints 12 high.
        if (c.kind == "gate")
        {
            c.bounds = c.rowRect;
            c.painted = { def.x + 1, def.y + s->offsetY, def.w - 2, def.h - 2 * s->offsetY };
        }
        else
        {
            // With an empty row the frame alone gives the bounds. Continuing the fader example,
            // painted is {5, 3, 20, 44} moved to the frame's corner: x + 10, y + 13, 20 × 44.
            c.bounds = c.rowRect.isEmpty() ? c.frame : c.rowRect.getUnion (c.frame);
            c.painted = s->painted + c.frame.getPosition();
        }
    }
    else if (c.kind == "list")
    {
        // Lists paint inside a 2 px side and 1 px top and bottom inset, clamped so a tiny row
        // gives zero size rather than negative. Rows 44 or less wide also cover a centred 24 × 12
        // box, the size of porta_bg.png.
        c.painted = { def.x + 2, def.y + 1, juce::jmax (0, def.w - 4), juce::jmax (0, def.h - 2) };
        if (def.w <= 44)
            c.painted = c.painted.getUnion ({ def.x + (def.w - 24) / 2, def.y + (def.h - 12) / 2, 24, 12 });
    }
    else if (isButtonKind (c.kind))
    {
        // Buttons are cut to 12 high for both mouse and paint, the height of one state in the 24
        // high, two-frame button files.
        c.bounds = c.painted = { def.x, def.y, def.w, 12 };
    }
    else if (c.kind == "patchName")
    {
        // 123 × 12 is the size of patch_bg.png.
        c.painted = { def.x + 3, def.y + 4, 123, 12 };
    }
    else if (c.kind == "inTune")
    {
        // A 12 × 10 area centred on the row, the size of in_tune.png; e.g. a 30 × 20 row at (0, 0)
        // gives (9, 5, 12, 10).
        c.painted = { def.x + def.w / 2 - 6, def.y + def.h / 2 - 5, 12, 10 };
    }
    return c;
}

// The prefix match ignores case; names without either prefix come back unchanged.
juce::String stem (const juce::String& name)
{
    for (auto prefix : { "Line A ", "Line B " })
        if (name.startsWithIgnoreCase (prefix))
            return name.substring (juce::String (prefix).length());
    return name;
}

// The top and patch sections both use the shared colour.
juce::Colour accentOf (Section s)
{
    if (s == Section::lineA)
        return Palette::lineA;
    if (s == Section::lineB)
        return Palette::lineB;
    return Palette::shared;
}

// Linear search with exact, case-sensitive comparison; the result points into the static table, or
// is null for kinds with no strip.
const StripKind* stripKind (const juce::String& kind)
{
    for (auto& s : stripKinds)
        if (kind == s.kind)
            return &s;
    return nullptr;
}

// Gate steps print their trailing number as both texts and are tried only above the control.
LabelChoice labelFor (const PlacedControl& control)
{
    if (control.kind == "gate")
    {
        // The steps are numbered; both lines' rows share the numbers.
        const juce::String step (control.name.getTrailingIntValue());
        return { step, step, "T" };
    }

    // The lookup ignores case and takes the first matching stem; a stem not in the table is
    // printed as itself with the default sides.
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
        // The stem differs from the name only when a prefix was cut, and both prefixes hold the
        // line letter at index 5, e.g. "Line B Note Tune" gives "B" for the stem "Note Tune".
        const auto letter = control.name.substring (5, 6);
        longText = longText.replace ("%", letter);
        shortText = shortText.replace ("%", letter);
    }
    return { longText, shortText, sides };
}

} // namespace Art
