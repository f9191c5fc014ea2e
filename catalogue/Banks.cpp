/*
 * Builds the built-in banks once from embedded bank texts and trims lists, and cleans names so
 * they survive a save and restore unchanged. factoryBanks runs load on its first call; load reads
 * each builtIns entry through fromCsv, which splits the text into lines, turns each non-blank line
 * into a patch with patchFromLine and takes that patch's trim from the matching trims line.
 * storableName and storableBankName share withBlanks and differ only in whether a comma counts as
 * a character to blank out.
 */
#include "catalogue/Banks.h"
#include "catalogue/Numbers.h"
#include "catalogue/Params.h"

#include "OrvAssets.h"

namespace Orv
{

namespace
{
    juce::StringArray linesOf (const char* data, int size)
    {
        // A missing resource or a non-positive size gives no lines, so fromCsv then returns a bank
        // with no patches.
        if (data == nullptr || size <= 0)
            return {};
        return juce::StringArray::fromLines (juce::String::createStringFromData (data, size));
    }

    juce::StringArray trimsLines (const char* trimsName)
    {
        int size = 0;
        // A missing trims resource gives an empty list, so every patch keeps its trim of 1.0.
        const char* data = OrvAssets::getNamedResource (trimsName, size);
        return linesOf (data, size);
    }

    struct BuiltIn
    {
        const char* name;
        const char* resource;
        const char* trims;
    };

    // The order here is the order of factoryBanks(), so a bank's index there is its position in
    // this table.
    constexpr BuiltIn builtIns[] = {
        { "Orvell 2 (built in)", "factory_csv", "trims_factory_txt" },
        { "Velmaro Orvell 2",    "bank0_csv",   "trims_bank0_txt" },
        { "Default",             "bank1_csv",   "trims_bank1_txt" },
        { "Factory Re-tuned",    "bank2_csv",   "trims_bank2_txt" },
        { "Velmaro II",          "bank3_csv",   "trims_bank3_txt" },
        { "Velmaro III",         "bank4_csv",   "trims_bank4_txt" },
        { "Velmaro IV",          "bank5_csv",   "trims_bank5_txt" },
    };

    std::vector<Bank> load()
    {
        std::vector<Bank> banks;
        banks.reserve (std::size (builtIns));
        for (const auto& builtIn : builtIns)
        {
            int size = 0;
            const char* data = OrvAssets::getNamedResource (builtIn.resource, size);
            banks.push_back (fromCsv (builtIn.name, data, size, builtIn.trims));
        }
        return banks;
    }

    // Characters that XML cannot carry (so a saved state would give them back as another
    // character), and control characters, which no name shows.
    bool unstorable (juce::juce_wchar c) noexcept
    {
        // Covers the C0 controls (line breaks included), 0x7f to 0x9f, U+FFFE, U+FFFF, surrogates
        // and anything beyond U+10FFFF.
        return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xfffe || c == 0xffff
            || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
    }

    template <typename NeedsBlank>
    juce::String withBlanks (const juce::String& name, NeedsBlank needsBlank)
    {
        auto p = name.getCharPointer();
        bool clean = true;
        // A first pass returns the name as given when no character needs a blank, and skips
        // building a new string.
        for (auto q = p; ! q.isEmpty(); ++q)
            clean = clean && ! needsBlank (*q);
        if (clean)
            return name;

        juce::String result;
        result.preallocateBytes (name.getNumBytesAsUTF8());
        for (; ! p.isEmpty(); ++p)
            result += needsBlank (*p) ? (juce::juce_wchar) ' ' : *p;
        return result;
    }
}

juce::String storableName (const juce::String& name)
{
    return withBlanks (name, [] (juce::juce_wchar c) { return c == ',' || unstorable (c); });
}

juce::String storableBankName (const juce::String& name)
{
    return withBlanks (name, unstorable);
}

juce::String userProgramName (const juce::String& name)
{
    // Cutting to 32 characters before cleaning is safe because cleaning keeps the length in
    // characters.
    return storableName (name.substring (0, 32));
}

Patch patchFromLine (const juce::String& line)
{
    juce::StringArray fields;
    // Fields are split on every comma, with no quoting. "Pad,0.5" gives the name "Pad", 0.5 for
    // record 0 and the defaults for records 1 to 187.
    fields.addTokens (line, ",", "");

    Patch patch;
    patch.name = storableName (fields[0]);
    patch.values.ensureStorageAllocated (numParams);
    // Field k holds the value of record k - 1, because field 0 is the name.
    for (int k = 1; k <= numParams; ++k)
        patch.values.add (fields.size() > k ? (float) readNumber (fields[k])
                                            : paramDefs[k - 1].defaultValue);
    return patch;
}

Bank fromCsv (const juce::String& bankName, const char* data, int size, const char* trimsName)
{
    Bank bank;
    bank.name = bankName;

    const auto trims = trimsLines (trimsName);
    for (const auto& line : linesOf (data, size))
    {
        // A skipped blank line takes no trim index, so trims line n belongs to the nth non-blank
        // bank line.
        if (! line.containsNonWhitespaceChars())
            continue;

        auto patch = patchFromLine (line);

        const int n = bank.patches.size();
        if (trims.size() > n && trims[n].isNotEmpty())
            patch.trim = (float) readNumber (trims[n]);

        bank.patches.add (std::move (patch));
    }

    return bank;
}

const std::vector<Bank>& factoryBanks()
{
    // A function-local static is built on the first call only, and the reference stays valid for
    // the rest of the run.
    static const std::vector<Bank> banks = load();
    return banks;
}

} // namespace Orv
