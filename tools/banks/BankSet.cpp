/*
 * Builds the built-in banks from recipe text files and checks each of them. designBanks parses
 * common.txt once. Then, for each entry of builtInBankInfo, it either parses that bank's own
 * recipe file on top of a copy of the common book and builds its patches, or, for an entry with no
 * file, copies the factory bank's patches and changes two LFO clock ratio settings. Parse, build
 * and check errors are gathered into one list. checkBank relies on settingsApart and the cached
 * offeredChoices table.
 */
#include "tools/banks/BankSet.h"

#include "tools/banks/BankText.h"
#include "tools/banks/ParamKeys.h"

#include "editor/ChoicePairs.h"
#include "editor/ControlDefs.h"

#include <cmath>
#include <set>

namespace Orv::Design
{

const std::vector<BankInfo>& builtInBankInfo()
{
    // The order matters: the entry with no recipe file copies the factory bank, so the factory
    // entry has to come before it.
    static const std::vector<BankInfo> banks = {
        { "factory", "Orvell 2 (built in)", "factory.txt" },
        { "bank0",   "Velmaro Orvell 2",    "velmaro.txt" },
        { "bank1",   "Default",             "default.txt", true },
        { "bank2",   "Factory Re-tuned",    {} },
        { "bank3",   "Velmaro II",          "velmaro2.txt" },
        { "bank4",   "Velmaro III",         "velmaro3.txt" },
        { "bank5",   "Velmaro IV",          "velmaro4.txt" },
    };
    return banks;
}

std::vector<DesignedBank> designBanks (const juce::File& folder, juce::StringArray& errors)
{
    RecipeBook common;
    const auto commonFile = folder.getChildFile ("common.txt");
    common.parse (commonFile.loadFileAsString(), commonFile.getFileName());

    std::vector<DesignedBank> banks;
    // Reserving room for every bank means push_back never reallocates, so the flagship pointer
    // into banks stays valid.
    banks.reserve (builtInBankInfo().size());
    const DesignedBank* flagship = nullptr;

    for (const auto& info : builtInBankInfo())
    {
        DesignedBank bank;
        bank.info = info;

        if (info.recipeFile.isNotEmpty())
        {
            auto book = common;
            // The copy keeps what the common book defines but drops its patches, so each bank
            // builds only the patches in its own file.
            book.clearPatches();
            const auto file = folder.getChildFile (info.recipeFile);
            // A missing file is reported, and parsing goes ahead anyway on the empty text that
            // loadFileAsString returns for it.
            if (! file.existsAsFile())
                errors.add (file.getFullPathName() + ": missing");
            book.parse (file.loadFileAsString(), file.getFileName());
            bank.patches = book.build (info.stem);
            errors.addArray (book.errors());
        }
        else if (flagship != nullptr)
        {
            // If no factory bank came before, this branch is skipped and the bank has no patches,
            // which checkBank then reports as short of 128.
            bank.patches = flagship->patches;
            const int ratioA = findParam ("Line A LFO Clock Ratio");
            const int ratioB = findParam ("Line B LFO Clock Ratio");
            for (auto& patch : bank.patches)
            {
                patch.values[(size_t) ratioA] = 6.0;
                patch.values[(size_t) ratioB] = 9.0;
            }
        }

        banks.push_back (bank);
        if (info.stem == "factory")
            flagship = &banks.back();
    }

    errors.addArray (common.errors());
    // With false the comparison is case-sensitive, and only one of each repeated message is kept.
    errors.removeDuplicates (false);

    for (const auto& bank : banks)
        checkBank (bank, errors);

    return banks;
}

namespace
{
    /** For each catalogue record shown in a choice box, the choice indexes the box offers;
        empty for every other record. */
    const std::array<std::set<int>, numParams>& offeredChoices()
    {
        // The table is built on the first call and then reused.
        static const auto offered = []
        {
            std::array<std::set<int>, numParams> table;
            for (const auto& def : controlDefs)
                if (juce::String (def.kind) == "list" && def.paramIndex >= 0)
                    for (const auto& pair : choicePairs (choices()[(size_t) def.paramIndex], def.choicesCsv))
                        table[(size_t) def.paramIndex].insert (pair.index);
            return table;
        }();
        return offered;
    }
}

int settingsApart (const DesignedPatch& a, const DesignedPatch& b)
{
    int count = 0;
    for (int k = 0; k < numParams; ++k)
    {
        // Both values are compared in host units. A choice setting counts as different whenever
        // its values differ, and any other setting counts only when the gap is more than 2% of its
        // range, for example more than 0.2 on a 0 to 10 range.
        const double x = bankToParam (k, (float) a.values[(size_t) k]);
        const double y = bankToParam (k, (float) b.values[(size_t) k]);
        if (paramDefs[k].choiceText != nullptr)
            count += x != y ? 1 : 0;
        else
            count += std::abs (x - y) > 0.02 * ((double) paramMax (k) - (double) paramDefs[k].minValue) ? 1 : 0;
    }
    return count;
}

void checkBank (const DesignedBank& bank, juce::StringArray& errors)
{
    const auto where = bank.info.stem + " (" + bank.info.name + ")";

    if (bank.patches.size() != 128)
        errors.add (where + ": " + juce::String ((int) bank.patches.size()) + " patches instead of 128");

    std::set<juce::String> names, sounds;
    const int volume = findParam ("Volume");

    for (const auto& patch : bank.patches)
    {
        if (! isValidPatchName (patch.name))
            errors.add (where + ": the name \"" + patch.name + "\" cannot stand in a bank");
        // insert returns false in .second when the name is already in the set.
        if (! names.insert (patch.name).second)
            errors.add (where + ": the name \"" + patch.name + "\" is used twice");

        juce::String sound;
        for (int k = 0; k < numParams; ++k)
        {
            const double v = patch.values[(size_t) k];
            juce::String error;
            double parsed = 0.0;
            // Each value has to survive a round trip through text: whatever formatValue writes,
            // parseValue must accept.
            if (! parseValue (k, formatValue (v), parsed, error))
                errors.add (where + ", " + patch.name + ": " + error);
            // The sound key is built from the formatted text, so two patches that format the same
            // count as one sound even if their stored values differ slightly.
            sound << formatValue (v) << ",";

            const auto& offered = offeredChoices()[(size_t) k];
            // Only settings shown in a choice box have a non-empty set, so every other setting is
            // skipped.
            if (! offered.empty() && offered.count ((int) bankToParam (k, (float) v)) == 0)
                errors.add (where + ", " + patch.name + ": \"" + paramDefs[k].name + "\" holds \""
                            + choices()[(size_t) k].labels[(int) bankToParam (k, (float) v)]
                            + "\", which its choice box does not offer");
        }

        if (patch.values[(size_t) volume] <= 0.0)
            errors.add (where + ", " + patch.name + ": silent at \"Volume\" 0");
        if (! sounds.insert (sound).second)
            errors.add (where + ", " + patch.name + ": the same sound as an earlier patch");
    }

    // Banks that allow near copies skip the pairwise comparison.
    if (bank.info.nearCopiesAllowed)
        return;

    // Every pair is compared: a full bank of 128 patches gives 8128 pairs.
    for (size_t i = 0; i < bank.patches.size(); ++i)
        for (size_t j = i + 1; j < bank.patches.size(); ++j)
        {
            const int apart = settingsApart (bank.patches[i], bank.patches[j]);
            // Each report gives both patches' positions and names.
            if (apart <= nearCopyLimit)
                errors.add (where + ": " + juce::String ((int) i) + " \"" + bank.patches[i].name + "\" and "
                            + juce::String ((int) j) + " \"" + bank.patches[j].name + "\" differ in only "
                            + juce::String (apart) + " settings");
        }
}

} // namespace Orv::Design
