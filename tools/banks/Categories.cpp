/*
 * Maps each category to its recipe word and back, by position in one name table.
 */
#include "tools/banks/Categories.h"

namespace Orv::Design
{

namespace
{
    // Must follow the enum's order, since a category is used directly as an index here.
    const char* const names[numCategories] = {
        "bass", "lead", "pad", "strings", "brass", "keys", "bell",
        "pluck", "arp", "split", "layer", "perc", "fx"
    };
}

const char* categoryName (Category category)
{
    return names[(int) category];
}

bool parseCategory (const juce::String& word, Category& result)
{
    const auto wanted = word.trim().toLowerCase();

    for (int i = 0; i < numCategories; ++i)
    {
        if (wanted == names[i])
        {
            result = (Category) i;
            return true;
        }
    }

    return false;
}

} // namespace Orv::Design
