/*
 * Holds the parameter catalogue and the lookups built on it: it parses each choice text into
 * labels and numbers, turns bank values into host values, and maps the slots of each line and of
 * the shared settings to catalogue indexes by display name. choices(), lineIds() and sharedIds()
 * each build their table on first use and then return it. bankToParam and choiceNumber read the
 * parsed choice lists, and the slot tables get their indexes from findParam, which compares
 * normalised names.
 */
#include "catalogue/Params.h"
#include "catalogue/Numbers.h"

namespace Orv
{

namespace
{
#include "catalogue/ChoiceTexts.inc"
}

const ParamDef paramDefs[numParams] = {
#include "catalogue/ParamTable.inc"
};

//==============================================================================
Choice parseChoice (const juce::String& choiceText)
{
    Choice choice;
    juce::StringArray items;
    // An item "label=number" carries that number, and an item without '=' carries its position.
    // "Off,On" gives 0 and 1, and "Slow=0.5,Fast=2" gives 0.5 and 2.
    items.addTokens (choiceText, ",", "");

    for (int position = 0; position < items.size(); ++position)
    {
        const auto item = items[position].trim();
        const int equals = item.indexOfChar ('=');

        // An '=' in the first position does not split the item: "=3" becomes a label with its
        // position as its number.
        if (equals > 0)
        {
            choice.labels.add (item.substring (0, equals).trim());
            choice.values.add ((float) readNumber (item.substring (equals + 1)));
        }
        else
        {
            choice.labels.add (item);
            choice.values.add ((float) position);
        }
    }

    // "-1" reads as -1 and "Off" reads as 0, since readNumber gives 0 for text that is no number.
    for (const auto& label : choice.labels)
        choice.labelNumbers.add ((float) readNumber (label));

    return choice;
}

const ChoiceList& choices()
{
    static const ChoiceList list = []
    {
        ChoiceList built;
        // A float parameter, which has no choice text, keeps an empty Choice at its index.
        for (int i = 0; i < numParams; ++i)
            if (paramDefs[i].choiceText != nullptr)
                built[(size_t) i] = parseChoice (paramDefs[i].choiceText);
        return built;
    }();
    return list;
}

float paramMax (int index)
{
    const auto& def = paramDefs[index];
    const juce::String name (def.name);

    // These two records get an upper bound of 10, whatever their table range says.
    if (name == "Ring Mod Mixer Volume" || name == "Bit Crush Mixer Volume")
        return 10.0f;

    if (def.minValue < def.maxValue)
        return def.maxValue;

    // A range where min is not below max gets min + 1, so it never collapses to nothing: min = max
    // = 0 gives 1.
    return def.minValue + 1.0f;
}

float bankToParam (int index, float bankValue)
{
    const auto& def = paramDefs[index];

    if (def.choiceText == nullptr)
    {
        // A float value is clamped to the range from minValue to paramMax.
        if (bankValue < def.minValue)
            return def.minValue;
        const float upper = paramMax (index);
        if (upper < bankValue)
            return upper;
        return bankValue;
    }

    const auto& values = choices()[(size_t) index].values;
    int best = 0;
    // The strict comparison keeps the earlier label on a tie. With numbers 0, 2 and 4, bank value
    // 3 is 1 away from both 2 and 4, so position 1 is returned.
    for (int k = 1; k < values.size(); ++k)
        if (std::abs (values[best] - bankValue) > std::abs (values[k] - bankValue))
            best = k;
    return (float) best;
}

float choiceNumber (int index, int choiceIndex)
{
    const auto& values = choices()[(size_t) index].values;
    if (values.isEmpty())
        return 0.0f;
    // An out-of-range position is clamped to the first or the last label.
    return values[juce::jlimit (0, values.size() - 1, choiceIndex)];
}

//==============================================================================
namespace
{
    juce::String normalise (const juce::String& text)
    {
        auto result = text.toLowerCase();
        // Each pass roughly halves every run of blanks, so two passes bring a run of up to four
        // blanks down to one; a run of five ends as two.
        result = result.replace ("  ", " ");
        result = result.replace ("  ", " ");
        return result.trim();
    }
}

int findParam (const juce::String& displayName)
{
    const auto wanted = normalise (displayName);
    // A linear search that normalises every record on each call, with the first match winning.
    // lineIds and sharedIds keep its results, so it runs once per slot.
    for (int i = 0; i < numParams; ++i)
        if (normalise (paramDefs[i].name) == wanted)
            return i;
    return -1;
}

namespace
{
    // Names in LineSlot order for slots 0 to 74. A null entry is a slot named differently on each
    // line, which lineSlotName resolves, and a name that matches no record leaves -1.
    const char* const lineSlotNames[75] = {
        "PWM Osc Rate", "PWM Osc PWM", "PWM Osc Width", "PWM Osc Level",
        "saw Osc Waveform", "Saw Osc Level", "SineSub", "Sine Osc Level",
        "Glide Type", "Glide Amount",
        "LPF Freq", "LPF Resonance", "LPF Attack", "LPF Decay", "LPF Sustain", "LPF Release",
        "LPF Env Mod", "LPF KeyTrack", "LPF Velocity", "LPF Aftertouch",
        "HPF Freq", "HPF Resonance", "HPF Attack", "HPF Decay", "HPF Sustain", "HPF Release",
        "HPF Env Mod", "HPF Velocity", "HPF Aftertouch",
        "LPF HPF Mix", "Filter to Amp Level",
        "Amp Attack", "Amp Decay", "Amp Sustain", "Amp Release", "Amp Level",
        "LFO Rate", "LFO Waveform", "LFO or Sample and Hold", "LFO Sync", "Host or Manual",
        "LFO Clock Ratio", "LFO Mod Route", "LFO Attack", "LFO Release",
        "SampleHold Lo Range", "SampleHold Hi Range", "LFO Mod Amount", "LFO Mod Destination",
        "Vibrato Rate", "Vibrato Amount",
        "Echo Clock Mode", "Echo Repeat", "Echo Mix",
        "Arp Keys Selector", nullptr /* clock divide: named per line */, "Arp Mode", "Arp Oct Range",
        "Arp Hold", "Arp Velocity Mode", "Arp Gate",
        "Arp Gate Step 1", "Arp Gate Step 2", "Arp Gate Step 3", "Arp Gate Step 4",
        "Arp Gate Step 5", "Arp Gate Step 6", "Arp Gate Step 7", "Arp Gate Step 8",
        "Mono Mode", "Bend Range", "Octave",
        nullptr /* tune: named per line */, nullptr /* mixer volume: named per line */, "Mixer Pan"
    };

    const char* const sharedSlotNames[numSharedSlots] = {
        "Ring Mod Input Line A B Mix", "Ring Mod Volume Envelope Mod", "Ring Mod Pitch",
        "Ring Mod Attack", "Ring Mod Decay", "Ring Mod Pitch Envelope Mod", "Ring Mod Velocity",
        "Ring Mod Mixer Volume", "Ring Mod Mixer Pan",
        "Bit Crush Input", "Bit Crush Tone", "Bit Crush Mixer Volume", "Bit Crush Mixer Pan",
        "ChorusOnOff", "ChorusRate", "ChorusDepth",
        "Reverb Size", "Reverb Width", "Reverb Damp", "Reverb Mix",
        "Volume", "KeySplit", "KeySplitOnOff",
        "Ribbon Destination", "Ribbon Position", "Ribbon Mode",
        "Min Level (patch mem)", "Max Level (patch mem)", "Release Pos(0-10) (patch store)"
    };

    const char* lineSlotName (int line, int slot)
    {
        switch (slot)
        {
            // Line A looks up "Line A Clock Divide" and line B "Line B Arp Clock Divide".
            case LineSlot::arpClockDivide: return line == 0 ? "Clock Divide" : "Arp Clock Divide";
            case LineSlot::tune:           return line == 0 ? "Note Tune" : "Fine Tune";
            case LineSlot::mixerVolume:    return line == 0 ? "Mixer Volume" : "Mxer Volume";
            default:                       return lineSlotNames[slot];
        }
    }

    LineParamIds buildLine (int line)
    {
        const juce::String prefix (line == 0 ? "Line A " : "Line B ");
        const auto lineParamLookup = [&] (const char* name) { return findParam (prefix + name); };

        // The two extra slots stay -1 on line A. Line B fills them after the loop, and its gate
        // delay is looked up without the line prefix.
        LineParamIds ids {};
        ids[LineSlot::gateDelay] = -1;
        ids[LineSlot::pitchRange] = -1;

        for (int slot = 0; slot < 75; ++slot)
            ids[(size_t) slot] = lineParamLookup (lineSlotName (line, slot));

        if (line == 1)
        {
            ids[LineSlot::gateDelay] = findParam ("Line2GateDelay");
            ids[LineSlot::pitchRange] = lineParamLookup ("Pitch Hi Lo Range");
        }
        return ids;
    }

    SharedParamIds buildShared()
    {
        SharedParamIds ids {};
        for (int slot = 0; slot < numSharedSlots; ++slot)
            ids[(size_t) slot] = findParam (sharedSlotNames[slot]);
        return ids;
    }
}

const LineParamIds& lineIds (int line)
{
    static const std::array<LineParamIds, 2> tables { buildLine (0), buildLine (1) };
    // Any line other than 0 gets line B's table.
    return tables[line == 0 ? 0 : 1];
}

const SharedParamIds& sharedIds()
{
    static const SharedParamIds table = buildShared();
    return table;
}

} // namespace Orv
