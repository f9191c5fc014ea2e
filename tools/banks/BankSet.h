#pragma once

#include "tools/banks/Recipes.h"

namespace Orv::Design
{

/** One built-in bank: its resource stem ("factory", "bank0" ...), its name, the recipe file
    it is designed in (none for a bank derived from another), and whether its patches may be
    near copies of each other (a bank of starting points that differ in one setting each). */
struct BankInfo
{
    juce::String stem;
    juce::String name;
    juce::String recipeFile;
    bool nearCopiesAllowed = false;
};

/** The seven built-in banks in their built-in order. */
const std::vector<BankInfo>& builtInBankInfo();

struct DesignedBank
{
    BankInfo info;
    std::vector<DesignedPatch> patches;
};

/** Reads the recipes of every bank (each bank file after "common.txt", which holds the
    starting patch and the shared fragments) and builds the seven banks. "Factory Re-tuned" is
    the flagship with both lines' "LFO Clock Ratio" set to "1/4" (line A) and "1/16" (line B).
    Problems in the recipes or in the banks are added to errors. */
std::vector<DesignedBank> designBanks (const juce::File& recipeFolder, juce::StringArray& errors);

/** Checks one bank: 128 patches, valid and unique names, every value a valid bank value and,
    for a setting with a choice box, one of the choices the box offers, a "Volume" above 0, no
    two patches with the same 188 values and, unless the bank allows them, no near copies. */
void checkBank (const DesignedBank& bank, juce::StringArray& errors);

/** How many settings of two patches differ by more than 2 % of their host range (a choice
    setting: by another choice). Patches with 3 or fewer are near copies. */
int settingsApart (const DesignedPatch& a, const DesignedPatch& b);
constexpr int nearCopyLimit = 3;

} // namespace Orv::Design
