#include "tools/banks/BankSet.h"

#include "tools/banks/BankText.h"
#include "tools/banks/ParamKeys.h"

#include <set>

namespace Orv::Design
{

const std::vector<BankInfo>& builtInBankInfo()
{
    static const std::vector<BankInfo> banks = {
        { "factory", "Orvell 2 (built in)", "factory.txt" },
        { "bank0",   "Velmaro Orvell 2",    "velmaro.txt" },
        { "bank1",   "Default",             "default.txt" },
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
    banks.reserve (builtInBankInfo().size());
    const DesignedBank* flagship = nullptr;

    for (const auto& info : builtInBankInfo())
    {
        DesignedBank bank;
        bank.info = info;

        if (info.recipeFile.isNotEmpty())
        {
            auto book = common;
            book.clearPatches();
            const auto file = folder.getChildFile (info.recipeFile);
            if (! file.existsAsFile())
                errors.add (file.getFullPathName() + ": missing");
            book.parse (file.loadFileAsString(), file.getFileName());
            bank.patches = book.build (info.stem);
            errors.addArray (book.errors());
        }
        else if (flagship != nullptr)
        {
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
    errors.removeDuplicates (false);

    for (const auto& bank : banks)
        checkBank (bank, errors);

    return banks;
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
        if (! names.insert (patch.name).second)
            errors.add (where + ": the name \"" + patch.name + "\" is used twice");

        juce::String sound;
        for (int k = 0; k < numParams; ++k)
        {
            const double v = patch.values[(size_t) k];
            juce::String error;
            double parsed = 0.0;
            if (! parseValue (k, formatValue (v), parsed, error))
                errors.add (where + ", " + patch.name + ": " + error);
            sound << formatValue (v) << ",";
        }

        if (patch.values[(size_t) volume] <= 0.0)
            errors.add (where + ", " + patch.name + ": silent at \"Volume\" 0");
        if (! sounds.insert (sound).second)
            errors.add (where + ", " + patch.name + ": the same sound as an earlier patch");
    }
}

} // namespace Orv::Design
