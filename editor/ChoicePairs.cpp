/*
 * Builds the label-to-choice pairs a choice box offers, from a comma-separated label string
 * checked against a parameter's choice list. The items are split at every comma. They are then
 * paired by one of three rules, picked by the item count and the first label. Tempo items are read
 * as numbers and matched to the list's values within 0.01.
 */
#include "editor/ChoicePairs.h"

#include <cmath>

namespace Orv
{

namespace
{
    // First choice whose number is within 0.01 of the target, in single precision; -1 if none.
    int matchChoice (const Choice& list, float target)
    {
        // The first match wins, so when values repeat, the earlier index is returned.
        for (int k = 0; k < list.values.size(); ++k)
            if (std::abs (list.values[k] - target) < 0.01f)
                return k;
        return -1;
    }

    juce::StringArray splitItems (const char* csv)
    {
        juce::StringArray items;
        const auto text = juce::String::fromUTF8 (csv);
        if (text.isEmpty())
            return items;

        int start = 0;
        for (;;)
        {
            // Items are neither trimmed nor dropped here, so "a,,b" gives three items with an
            // empty one in the middle.
            const int comma = text.indexOfChar (start, ',');
            if (comma < 0)
            {
                items.add (text.substring (start));
                return items;
            }
            items.add (text.substring (start, comma));
            start = comma + 1;
        }
    }

    // The number an item of a tempo list carries: the text after its last blank, negated
    // when the item holds a "/".
    float tempoNumber (const juce::String& item)
    {
        // "Tempo x 8" yields 8, and "Tempo / 2" yields -2.
        const int space = item.lastIndexOfChar (' ');
        const auto tail = space >= 0 ? item.substring (space + 1) : item;
        auto p = tail.getCharPointer();
        double x = juce::CharacterFunctions::readDoubleValue (p);
        if (item.containsChar ('/'))
            x = -x;
        return (float) x;
    }
}

juce::Array<ChoicePair> choicePairs (const Choice& list, const char* choicesCsv)
{
    juce::Array<ChoicePair> pairs;

    if (choicesCsv == nullptr)
    {
        for (int k = 0; k < list.labels.size(); ++k)
            pairs.add ({ list.labels[k], k });
        return pairs;
    }

    const auto items = splitItems (choicesCsv);

    if (list.labels.size() == 11 && items.size() == 9)
    {
        static constexpr float waveNumbers[9] = { 1, 3, 4, 5, 7, 8, 9, 10, 0 };
        // A waveform number with no matching value keeps its label, with index -1.
        for (int i = 0; i < 9; ++i)
            pairs.add ({ items[i].trim(), matchChoice (list, waveNumbers[i]) });
        return pairs;
    }

    if (items.size() > 0 && items[0].startsWith ("Tempo"))
    {
        for (const auto& item : items)
        {
            const int index = matchChoice (list, tempoNumber (item));
            // Tempo items that match no value are left out entirely.
            if (index >= 0)
                pairs.add ({ item.trim(), index });
        }
        return pairs;
    }

    // Pairs by position and stops at whichever of the two lists is shorter.
    for (int i = 0; i < items.size() && i < list.labels.size(); ++i)
        pairs.add ({ items[i].trim(), i });
    return pairs;
}

} // namespace Orv
