/*
 * Checks the built-in bank and trims texts as raw resource bytes, without the catalogue's parser,
 * so their exact format is fixed: 128 lines each, a name and then one field per parameter, numbers
 * in one style and within each parameter's range. The two arrays name the same seven banks in the
 * same order. bankLines and fields split only on LF and on commas, so a comma inside a name shows
 * up as a wrong field count.
 */
#include <gtest/gtest.h>

#include "catalogue/Params.h"

#include <OrvAssets.h>

#include <set>

using namespace Orv;

namespace
{
    const char* const bankResources[] = { "factory_csv", "bank0_csv", "bank1_csv", "bank2_csv",
                                          "bank3_csv", "bank4_csv", "bank5_csv" };
    const char* const trimsResources[] = { "trims_factory_txt", "trims_bank0_txt", "trims_bank1_txt", "trims_bank2_txt",
                                           "trims_bank3_txt", "trims_bank4_txt", "trims_bank5_txt" };

    // An absent resource gives an empty string, which then fails the line-end, line-count or
    // non-empty checks instead of crashing.
    juce::String resourceText (const char* name)
    {
        int size = 0;
        const char* data = OrvAssets::getNamedResource (name, size);
        return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
    }

    /** The lines of a bank text written with LF after every line, the last included. */
    juce::StringArray bankLines (const char* name)
    {
        const auto text = resourceText (name);
        EXPECT_TRUE (text.endsWithChar ('\n')) << name;
        EXPECT_FALSE (text.containsChar ('\r')) << name;
        juce::StringArray lines;
        // The final LF is dropped first; splitting text that ends in the separator would otherwise
        // add an empty 129th line.
        lines.addTokens (text.dropLastCharacters (1), "\n", "");
        return lines;
    }

    juce::StringArray fields (const juce::String& line)
    {
        juce::StringArray f;
        f.addTokens (line, ",", "");
        return f;
    }

    /** "-12.34567" style: an optional minus, digits, and at most five decimals. */
    bool isBankNumber (const juce::String& s)
    {
        // For example, -0.5 and 12 pass, while .5 (no whole part), 3. (empty decimals), 1.123456
        // (six decimals) and 1e1 fail.
        const auto body = s.startsWithChar ('-') ? s.substring (1) : s;
        const auto whole = body.upToFirstOccurrenceOf (".", false, false);
        const auto decimals = body.fromFirstOccurrenceOf (".", false, false);
        return whole.isNotEmpty() && whole.containsOnly ("0123456789")
            && (! body.containsChar ('.') || (decimals.isNotEmpty() && decimals.length() <= 5
                                              && decimals.containsOnly ("0123456789")));
    }

    /** Whether a bank value is one a patch can hold: a label's number for a choice
        parameter, a number within the host range for a float parameter. */
    bool isValidBankValue (int index, float value)
    {
        // A choice parameter must hold exactly one of its listed values. A float parameter is
        // checked against minValue and paramMax with both ends allowed.
        if (paramDefs[index].choiceText != nullptr)
            return choices()[(size_t) index].values.contains (value);
        return value >= paramDefs[index].minValue && value <= paramMax (index);
    }
}

TEST (BuiltInBankText, EveryBankHas128WellFormedPatches)
{
    for (auto* resource : bankResources)
    {
        SCOPED_TRACE (resource);
        const auto lines = bankLines (resource);
        ASSERT_EQ (lines.size(), 128);

        std::set<juce::String> names;
        for (const auto& line : lines)
        {
            const auto f = fields (line);
            ASSERT_EQ (f.size(), numParams + 1) << line.substring (0, 40);

            const auto& name = f[0];
            // Names are 1 to 26 printable ASCII characters, with no blank at either end and no
            // quote or backslash, and each is unique within its bank; the set starts empty for
            // every resource.
            EXPECT_TRUE (name.isNotEmpty() && name.length() <= 26) << name;
            EXPECT_EQ (name.trim(), name);
            for (auto c : name)
                EXPECT_TRUE (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') << name;
            EXPECT_TRUE (names.insert (name).second) << "twice: " << name;

            for (int k = 0; k < numParams; ++k)
            {
                const auto& v = f[k + 1];
                EXPECT_TRUE (isBankNumber (v)) << name << ", " << paramDefs[k].name << ": " << v;
                EXPECT_TRUE (isValidBankValue (k, v.getFloatValue())) << name << ", " << paramDefs[k].name << ": " << v;
            }
        }
    }
}

TEST (BuiltInBankText, NoTwoPatchesOfABankSoundTheSame)
{
    for (auto* resource : bankResources)
    {
        SCOPED_TRACE (resource);
        // Values are compared after parsing to floats, so 1 and 1.0 count as the same sound. The
        // name field is left out.
        std::set<std::vector<float>> sounds;
        for (const auto& line : bankLines (resource))
        {
            const auto f = fields (line);
            std::vector<float> values;
            for (int k = 1; k < f.size(); ++k)
                values.push_back (f[k].getFloatValue());
            EXPECT_TRUE (sounds.insert (values).second) << "same values as an earlier patch: " << f[0];
        }
    }
}

TEST (BuiltInBankText, FactoryRetunedIsTheFlagshipWithItsOwnLfoClockRatios)
{
    const auto flagship = bankLines ("factory_csv");
    const auto retuned = bankLines ("bank2_csv");
    ASSERT_EQ (flagship.size(), retuned.size());

    const int ratioA = findParam ("Line A LFO Clock Ratio");
    const int ratioB = findParam ("Line B LFO Clock Ratio");
    int changed = 0;

    for (int p = 0; p < flagship.size(); ++p)
    {
        const auto a = fields (flagship[p]);
        const auto b = fields (retuned[p]);
        ASSERT_EQ (a.size(), b.size());
        EXPECT_EQ (a[0], b[0]);
        // Both ratio fields must hold these exact texts in every patch, and the +1 skips the name
        // field. Names and all other fields must match the flagship text for text.
        EXPECT_EQ (b[ratioA + 1], "6") << b[0];
        EXPECT_EQ (b[ratioB + 1], "9") << b[0];
        changed += (a[ratioA + 1] != b[ratioA + 1]) + (a[ratioB + 1] != b[ratioB + 1]);

        for (int k = 0; k < numParams; ++k)
            if (k != ratioA && k != ratioB)
            {
                EXPECT_EQ (a[k + 1], b[k + 1]) << b[0] << ", " << paramDefs[k].name;
            }
    }

    // At least one ratio field must differ, so the re-tuned bank is not a plain copy.
    EXPECT_GT (changed, 0) << "the re-tuned bank should differ from the flagship";
}

TEST (BuiltInBankText, TrimsListsHold128ThreeDecimalNumbersWithinRange)
{
    for (auto* resource : trimsResources)
    {
        SCOPED_TRACE (resource);
        const auto text = resourceText (resource);
        ASSERT_TRUE (text.isNotEmpty());
        // Trims lists use CRLF between lines and have nothing after the last number, so the LF
        // split leaves a CR on every line but the last.
        EXPECT_FALSE (text.endsWithChar ('\n') || text.endsWithChar ('\r'));

        juce::StringArray lines;
        lines.addTokens (text, "\n", "");
        ASSERT_EQ (lines.size(), 128);

        for (int i = 0; i < lines.size(); ++i)
        {
            auto line = lines[i];
            if (i < lines.size() - 1)
            {
                EXPECT_TRUE (line.endsWithChar ('\r')) << "line " << i << " lacks its CR";
                line = line.dropLastCharacters (1);
            }

            const auto decimals = line.fromFirstOccurrenceOf (".", false, false);
            // A line such as 1.250 passes, while 1.25 or 1 fails, since exactly three characters
            // must follow the first dot.
            EXPECT_TRUE (line.containsOnly ("0123456789.") && decimals.length() == 3) << line;
            EXPECT_GE (line.getDoubleValue(), 0.1) << line;
            EXPECT_LE (line.getDoubleValue(), 12.0) << line;
        }
    }
}
