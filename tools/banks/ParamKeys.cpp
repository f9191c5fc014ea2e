/*
 * Resolves recipe keys and values against the parameter catalogue: names compare in a normalized
 * form, line keys match by slot in each line's table of indexes, and value text is checked against
 * choice labels or the host range.
 */
#include "tools/banks/ParamKeys.h"

#include "catalogue/Params.h"

namespace Orv::Design
{

namespace
{
    // Lower-cases, trims and collapses runs of blanks, so "Line  B   Fine Tune " compares equal to
    // "line b fine tune".
    juce::String comparable (const juce::String& text)
    {
        auto s = text.toLowerCase().trim();
        while (s.contains ("  "))
            s = s.replace ("  ", " ");
        return s;
    }

    /** The setting name of a line record: its display name without "Line A " / "LIne A ". */
    juce::String settingName (int index)
    {
        const juce::String name (paramDefs[index].name);
        // The first seven characters, trimmed, must read "line a" or "line b"; what follows them
        // is the setting name.
        if (comparable (name.substring (0, 7)) == "line a" || comparable (name.substring (0, 7)) == "line b")
            return comparable (name.substring (7));
        return comparable (name);
    }

    int slotOnLine (int line, const juce::String& wanted)
    {
        const auto& ids = lineIds (line);
        // Slots where the line has no record hold a negative id and are skipped; the first
        // matching slot wins.
        for (int slot = 0; slot < numLineSlots; ++slot)
            if (ids[(size_t) slot] >= 0 && settingName (ids[(size_t) slot]) == wanted)
                return slot;
        return -1;
    }
}

int lineSlotOf (const juce::String& name)
{
    const auto wanted = comparable (name);
    const int a = slotOnLine (0, wanted);
    return a >= 0 ? a : slotOnLine (1, wanted);
}

std::vector<int> resolveKey (const juce::String& key)
{
    const auto trimmed = key.trim();
    const int dot = trimmed.indexOfChar ('.');

    // A dot at position 0, no dot at all, or an unknown prefix falls through to a search by full
    // display name.
    if (dot > 0)
    {
        const auto prefix = trimmed.substring (0, dot).trim().toUpperCase();
        std::vector<int> lines;
        if (prefix == "A")       lines = { 0 };
        else if (prefix == "B")  lines = { 1 };
        else if (prefix == "AB") lines = { 0, 1 };

        if (! lines.empty())
        {
            const auto wanted = comparable (trimmed.substring (dot + 1));
            std::vector<int> result;

            for (int line : lines)
            {
                int slot = slotOnLine (line, wanted);
                // Both lines share slot numbers, so a name worded as on the other line still picks
                // this line's record at that slot.
                if (slot < 0)
                    slot = slotOnLine (1 - line, wanted);
                // If either line of an "AB." key lacks the setting, the whole key resolves to
                // nothing rather than to one line.
                if (slot < 0 || lineIds (line)[(size_t) slot] < 0)
                    return {};
                result.push_back (lineIds (line)[(size_t) slot]);
            }

            return result;
        }
    }

    const int index = findParam (trimmed);
    if (index < 0)
        return {};
    return { index };
}

bool withinRange (int index, double bankValue)
{
    return bankValue >= (double) paramDefs[index].minValue - 1.0e-9
        && bankValue <= (double) paramMax (index) + 1.0e-9;
}

bool parseValue (int index, const juce::String& text, double& bankValue, juce::String& error)
{
    const auto value = text.trim();
    const auto& choice = choices()[(size_t) index];

    if (paramDefs[index].choiceText != nullptr)
    {
        // An exact label match is tried before a case-insensitive one, so labels that differ only
        // in case each stay reachable.
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < choice.labels.size(); ++k)
                if (pass == 0 ? choice.labels[k] == value : choice.labels[k].equalsIgnoreCase (value))
                {
                    bankValue = (double) choice.values[k];
                    return true;
                }

        // Only then is the text read as a number, accepted only when it equals one of the choice's
        // stored values exactly.
        if (value.containsOnly ("-+.0123456789") && value.isNotEmpty())
        {
            const double number = value.getDoubleValue();
            for (float v : choice.values)
                if ((double) v == number)
                {
                    bankValue = number;
                    return true;
                }
        }

        error = "\"" + value + "\" is no choice of \"" + paramDefs[index].name + "\"";
        return false;
    }

    if (value.isEmpty() || ! value.containsOnly ("-+.0123456789eE"))
    {
        error = "\"" + value + "\" is not a number for \"" + paramDefs[index].name + "\"";
        return false;
    }

    bankValue = value.getDoubleValue();
    if (! withinRange (index, bankValue))
    {
        error = "\"" + value + "\" lies outside the range of \"" + paramDefs[index].name + "\"";
        return false;
    }
    return true;
}

} // namespace Orv::Design
