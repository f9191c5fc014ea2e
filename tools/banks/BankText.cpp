/*
 * Turns designed bank data into text: formatValue gives each value its shortest form,
 * writeBankText writes one comma-separated line per patch through it, writeTrimsText lists trims,
 * and isValidPatchName checks names before they are written.
 */
#include "tools/banks/BankText.h"

#include <cmath>

namespace Orv::Design
{

juce::String formatValue (double value)
{
    // Rounds to five decimals before printing, so 3.0 goes "3.00000", then "3.", then "3".
    auto text = juce::String (std::round (value * 100000.0) / 100000.0, 5);
    if (text.containsChar ('.'))
    {
        text = text.trimCharactersAtEnd ("0");
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }
    if (text == "-0")
        text = "0";
    return text;
}

juce::String writeBankText (const std::vector<BankLine>& lines)
{
    juce::String text;
    text.preallocateBytes ((size_t) lines.size() * 1200);

    for (const auto& line : lines)
    {
        text << line.name;
        for (double v : line.values)
            text << "," << formatValue (v);
        text << "\n";
    }
    return text;
}

juce::String writeTrimsText (const std::vector<double>& trims)
{
    juce::StringArray numbers;
    for (double t : trims)
        numbers.add (juce::String (t, 3));
    return numbers.joinIntoString ("\r\n");
}

bool isValidPatchName (const juce::String& name)
{
    if (name.isEmpty() || name.length() > 26 || name.trim() != name)
        return false;

    for (auto c : name)
        if (c < 0x20 || c > 0x7e || c == ',' || c == '"' || c == '\\')
            return false;

    return true;
}

} // namespace Orv::Design
