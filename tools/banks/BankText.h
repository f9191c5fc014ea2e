#pragma once

#include "catalogue/Params.h"

#include <array>
#include <vector>

namespace Orv::Design
{

/** One line of bank text as written: a name and 188 bank values. */
struct BankLine
{
    juce::String name;
    std::array<double, numParams> values {};
};

/** A bank value as bank text holds it: at most five decimals, no trailing zeros, no "-0". */
juce::String formatValue (double value);

/** Bank text: one line per patch, the name and the 188 values separated by commas, LF after
    every line. */
juce::String writeBankText (const std::vector<BankLine>& lines);

/** A trims list: one number with three decimals per patch, CR LF between lines, none after
    the last. */
juce::String writeTrimsText (const std::vector<double>& trims);

/** Whether a patch name may stand in bank text and in the LV2 program list: 1 to 26
    characters, printable ASCII, no comma, double quote or backslash, no surrounding blanks. */
bool isValidPatchName (const juce::String& name);

/** The lowest and highest trim a trims list may hold. */
constexpr double minTrim = 0.1;
constexpr double maxTrim = 12.0;

} // namespace Orv::Design
