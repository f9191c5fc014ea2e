/*
 * Tests the parameter catalogue: the fixed paramDefs records with their ids, names, ranges and
 * choice texts, the choices() list parsed from those texts, conversion between bank values, choice
 * positions and parameter values, lookup by name, the slot tables and the rounding used for
 * choices. Several tests pin records by index, so reordering paramDefs breaks them even when no
 * record changes.
 */
#include <gtest/gtest.h>

#include "catalogue/Params.h"

#include <set>

using namespace Orv;

namespace
{
    // Folds a name as the FindParam cases expect: lower case, outer blanks trimmed, and blank runs
    // shortened by two halving passes, so four blanks become one but five become two (5 to 3 to
    // 2). Used to show names stay distinct under that folding.
    juce::String normalised (const char* name)
    {
        return juce::String (name).toLowerCase().replace ("  ", " ").replace ("  ", " ").trim();
    }
}

TEST (Catalogue, IdentifiersAreWellFormedAndUnique)
{
    std::set<juce::String> ids, names;
    int choiceRecords = 0;
    std::set<juce::String> choiceTexts;

    for (int i = 0; i < numParams; ++i)
    {
        const juce::String id (paramDefs[i].id);
        // Every id is "p" followed by eight upper-case hexadecimal digits, nine characters in all.
        ASSERT_EQ (id.length(), 9) << i;
        EXPECT_EQ (id[0], 'p');
        EXPECT_TRUE (id.substring (1).containsOnly ("0123456789ABCDEF")) << id;
        ids.insert (id);
        names.insert (normalised (paramDefs[i].name));
        if (paramDefs[i].choiceText != nullptr)
        {
            ++choiceRecords;
            choiceTexts.insert (paramDefs[i].choiceText);
        }
    }

    EXPECT_EQ (ids.size(), (size_t) numParams);
    EXPECT_EQ (names.size(), (size_t) numParams);
    // 46 records carry choice text but only 25 distinct texts exist, so many parameters share one
    // text.
    EXPECT_EQ (choiceRecords, 46);
    EXPECT_EQ (choiceTexts.size(), 25u);
    EXPECT_STREQ (paramDefs[102].id, "p00000000");
    EXPECT_STREQ (paramDefs[102].name, "Line A Bend Range");
}

TEST (Catalogue, RecordsKeepTheirExactNamesAndRanges)
{
    // Names and choice texts must match exactly as stored, spelling, blanks and commas included.
    EXPECT_STREQ (paramDefs[48].name, "LIne A Arp Oct Range");
    EXPECT_STREQ (paramDefs[122].name, "Line B Mxer Volume");
    EXPECT_STREQ (paramDefs[157].name, "Line2GateDelay");
    EXPECT_STREQ (paramDefs[85].choiceText, "Manual ,Host");
    EXPECT_STREQ (paramDefs[154].choiceText, " 4b, 2b, 1b, 2/1, 1/1, 1/2, 1/4, 1/8, 1/12, 1/16");

    EXPECT_EQ (paramDefs[157].maxValue, 500.0f);
    EXPECT_EQ (paramDefs[157].defaultValue, 1.0f);
    EXPECT_EQ (paramDefs[121].maxValue, 50.0f);
    EXPECT_EQ (paramDefs[167].minValue, -10.0f);
    EXPECT_EQ (paramDefs[167].maxValue, -4.0f);
    EXPECT_EQ (paramDefs[0].defaultValue, 3.248634f);
    EXPECT_EQ (paramDefs[48].defaultValue, 36.0f);
    EXPECT_EQ (paramDefs[34].choiceText, nullptr);
}

TEST (Choices, ParsesLabelsAndNumbers)
{
    // choices() has one entry per parameter, indexed like paramDefs.
    const auto& list = choices();

    EXPECT_EQ (list[23].labels, juce::StringArray ({ "On", "Off" }));
    EXPECT_EQ (list[23].values, juce::Array<float> ({ 1.0f, 0.0f }));
    EXPECT_EQ (list[48].values, juce::Array<float> ({ 0.0f, 12.0f, 24.0f, 36.0f }));
    EXPECT_EQ (list[85].labels, juce::StringArray ({ "Manual", "Host" }));
    EXPECT_EQ (list[7].labels[2], "Hold: Rel");
    EXPECT_EQ (list[154].labels[0], "4b");
    EXPECT_EQ (list[154].labels[9], "1/16");
    // An item without a number of its own carries its position: ".125" is the tenth item and
    // carries 9, not 0.125.
    EXPECT_EQ (list[29].labels[9], ".125");
    EXPECT_EQ (list[29].values[9], 9.0f);

    ASSERT_EQ (list[47].labels.size(), 26);
    EXPECT_EQ (list[47].labels[0], "x32");
    EXPECT_EQ (list[47].values[0], -32.0f);
    EXPECT_EQ (list[47].values[25], 64.0f);

    for (int i = 0; i < numParams; ++i)
    {
        if (paramDefs[i].choiceText == nullptr)
        {
            EXPECT_TRUE (list[(size_t) i].labels.isEmpty() && list[(size_t) i].values.isEmpty()) << i;
        }
    }
}

TEST (Choices, OddItemsFollowTheParsingRule)
{
    // Item by item: "a=" gives label a and 0; "=b" keeps its leading '=' and takes position 1; the
    // empty item stays an empty label at position 2; "c=2.5x" reads 2.5, stopping at the x; " d =
    // 7 " is trimmed on both sides to d and 7.
    const auto c = parseChoice ("a=,=b,,c=2.5x, d = 7 ");
    EXPECT_EQ (c.labels, juce::StringArray ({ "a", "=b", "", "c", "d" }));
    EXPECT_EQ (c.values, juce::Array<float> ({ 0.0f, 1.0f, 2.0f, 2.5f, 7.0f }));
}

TEST (ValueConversion, BankToParamTable)
{
    struct Case { int index; float bankValue; float expected; };
    // For a choice parameter bankToParam gives the position of the nearest choice value, ties to
    // the earlier one; otherwise it clamps into the host range. Record 48 holds 0, 12, 24, 36, so
    // bank 18 lies 6 from both 12 and 24 and gives position 1.
    const Case cases[] = {
        { 23, 0.0f, 1.0f },      // "Off" carries 0
        { 23, 0.5f, 0.0f },      // tie goes to the earlier label
        { 48, 18.0f, 1.0f },     // 12 and 24 equally near
        { 47, 0.0f, 11.0f },     // 1 is nearer than -2
        { 47, 6.0f, 16.0f },
        { 29, 4.5f, 4.0f },
        { 10, 7.0f, 7.0f },      // host range runs to 10, not the stored 4
        { 10, 12.0f, 10.0f },
        { 10, -1.0f, 0.0f },
        { 34, 3.0f, 1.0f },      // stored 0..0, host range 0..1
        { 23, std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bankToParam (c.index, c.bankValue), c.expected) << c.index << " " << c.bankValue;

    // NaN gives position 0 on a choice parameter but passes through unchanged on record 33, which
    // has no choices.
    EXPECT_TRUE (std::isnan (bankToParam (33, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (paramMax (166), 10.0f);
    EXPECT_EQ (paramMax (34), 1.0f);
    EXPECT_EQ (paramMax (157), 500.0f);
}

TEST (ValueConversion, ChoiceNumberClampsAndRoundTrips)
{
    // choiceNumber clamps the position into the list: 5 on the two-item list 23 takes the last
    // value, 0, and -3 the first, 1; a parameter without choices gives 0.
    EXPECT_EQ (choiceNumber (23, 5), 0.0f);
    EXPECT_EQ (choiceNumber (23, -3), 1.0f);
    EXPECT_EQ (choiceNumber (33, 2), 0.0f);

    // Every position's value must map back to that position, which also requires that no list
    // holds the same value twice, since a tie would go to the earlier position.
    for (int i = 0; i < numParams; ++i)
        for (int k = 0; k < choices()[(size_t) i].labels.size(); ++k)
            EXPECT_EQ (bankToParam (i, choiceNumber (i, k)), (float) k) << i << " " << k;
}

TEST (FindParam, IgnoresCaseDoubledBlanksAndSurroundingBlanks)
{
    struct Case { const char* name; int expected; };
    const Case cases[] = {
        { "line a lpf freq", 142 },
        { "  Line A  LPF Freq  ", 142 },
        { "LINE B MXER VOLUME", 122 },
        { "Line A    LPF Freq", 142 },     // four blanks become one
        { "Line A     LPF Freq", -1 },     // five become two
        { "Line A\tLPF Freq", -1 },
        { "", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (findParam (c.name), c.expected) << "'" << c.name << "'";
}

TEST (IndexTables, SlotsFindTheirRecords)
{
    const auto& b = lineIds (1);   // first call builds both lines
    const auto& a = lineIds (0);

    // Slot tables map a slot to a paramDefs index, with -1 where a line has no parameter in that
    // slot.
    EXPECT_EQ (a[75], -1);
    EXPECT_EQ (a[76], -1);
    EXPECT_EQ (b[75], 157);
    EXPECT_EQ (b[76], 80);
    EXPECT_EQ (a[57], 48);
    EXPECT_EQ (a[7], 32);
    EXPECT_EQ (a[55], 47);
    EXPECT_EQ (b[55], 30);
    EXPECT_EQ (a[72], 63);
    EXPECT_EQ (b[73], 122);
    EXPECT_EQ (a[0], 160);
    EXPECT_EQ (b[74], 187);
    EXPECT_EQ (sharedIds()[22], 110);
    EXPECT_EQ (sharedIds()[28], 3);
    EXPECT_EQ (sharedIds()[0], 59);

    // Across both lines and the shared table each index may appear only once, 181 in all, and the
    // listed records belong to no slot.
    std::set<int> found;
    for (int line = 0; line < 2; ++line)
    {
        for (int slot = 0; slot < numLineSlots; ++slot)
        {
            if (const int id = lineIds (line)[(size_t) slot]; id >= 0)
            {
                EXPECT_TRUE (found.insert (id).second) << id;
            }
        }
    }
    for (int id : sharedIds())
        EXPECT_TRUE (found.insert (id).second) << id;

    EXPECT_EQ (found.size(), 181u);
    for (int missing : { 0, 4, 6, 28, 34, 42, 97 })
        EXPECT_EQ (found.count (missing), 0u) << missing;
}

TEST (Rounding, ChoiceRoundingGoesToEven)
{
    // Halves go to the even neighbour in both signs, where std::round would give 1 for 0.5 and 3
    // for 2.5.
    EXPECT_EQ (roundChoice (0.5), 0);
    EXPECT_EQ (roundChoice (1.5), 2);
    EXPECT_EQ (roundChoice (2.5), 2);
    EXPECT_EQ (roundChoice (-0.5), 0);
    EXPECT_EQ (roundChoice (-1.5), -2);
    EXPECT_EQ (roundChoice (3.49), 3);
}
