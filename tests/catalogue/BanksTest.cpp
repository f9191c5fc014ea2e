/*
 * Checks the bank catalogue: the seven built-in banks, how fromCsv turns bank text into patches
 * (missing, extra and malformed fields, any line ending, blank lines, trims by patch number) and
 * which characters names lose on storing. Text cases go through read, so each parse uses a bank
 * called Test and, unless a test names one, a trims resource that does not exist.
 */
#include <gtest/gtest.h>

#include "catalogue/Banks.h"
#include "catalogue/Params.h"

using namespace Orv;

namespace
{
    // A trims name that is not a resource leaves every patch at a trim of 1.0, as the last check
    // of TrimsFollowPatchNumbersNotLineNumbers shows.
    Bank read (const std::string& text, const char* trims = "no_such_trims")
    {
        return fromCsv ("Test", text.data(), (int) text.size(), trims);
    }

    std::string valuesLine (const std::string& name, int count, float value)
    {
        std::string line = name;
        for (int i = 0; i < count; ++i)
            line += "," + juce::String (value, 5).toStdString();
        return line;
    }
}

TEST (BuiltInBanks, SevenBanksOf128Patches)
{
    const auto& banks = factoryBanks();
    ASSERT_EQ (banks.size(), 7u);

    const char* names[] = { "Orvell 2 (built in)", "Velmaro Orvell 2", "Default", "Factory Re-tuned",
                            "Velmaro II", "Velmaro III", "Velmaro IV" };
    for (size_t b = 0; b < banks.size(); ++b)
    {
        EXPECT_EQ (banks[b].name, names[b]);
        ASSERT_EQ (banks[b].patches.size(), 128) << b;
        for (const auto& patch : banks[b].patches)
        {
            EXPECT_EQ (patch.values.size(), numParams);
            EXPECT_TRUE (patch.name.isNotEmpty());
            EXPECT_GE (patch.trim, 0.1f);
            EXPECT_LE (patch.trim, 12.0f);
        }
    }
    // A second call returns the same address, so the banks are shared, not rebuilt per call.
    EXPECT_EQ (&factoryBanks(), &banks);
}

TEST (BankText, MissingAndExtraFields)
{
    // Three lines: a name alone, one value too many, and only three values. Fields past the
    // parameter count are dropped, and absent ones take each parameter's default.
    const auto bank = read ("Only a name\n" + valuesLine ("Long", numParams + 1, 2.5f) + "\n"
                            + valuesLine ("Short", 3, 7.0f) + "\n");
    ASSERT_EQ (bank.patches.size(), 3);

    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (bank.patches[0].values[i], paramDefs[i].defaultValue) << i;

    EXPECT_EQ (bank.patches[1].values.size(), numParams);
    for (float v : bank.patches[1].values)
        EXPECT_EQ (v, 2.5f);

    EXPECT_EQ (bank.patches[2].values[2], 7.0f);
    EXPECT_EQ (bank.patches[2].values[3], paramDefs[3].defaultValue);
    EXPECT_EQ (bank.patches[0].trim, 1.0f);
}

TEST (BankText, FieldsReadLikeNumbersAndNamesKeepTheirBlanks)
{
    // Each field is read from its leading number: abc gives 0, the blanks before 3.5 are skipped,
    // -2x stops at the x, and 1e1 gives 10. The empty fifth field reads 0, not the default that a
    // missing field gets.
    const auto bank = read (" Lead,abc,  3.5,-2x,,1e1\n");
    ASSERT_EQ (bank.patches.size(), 1);
    const auto& patch = bank.patches[0];
    EXPECT_EQ (patch.name, " Lead");
    EXPECT_EQ (patch.values[0], 0.0f);
    EXPECT_EQ (patch.values[1], 3.5f);
    EXPECT_EQ (patch.values[2], -2.0f);
    EXPECT_EQ (patch.values[3], 0.0f);
    EXPECT_EQ (patch.values[4], 10.0f);
}

TEST (BankText, LineEndsAndBlankLines)
{
    const std::string lf = valuesLine ("A", numParams, 1.0f) + "\n" + valuesLine ("B", numParams, 2.0f) + "\n";
    std::string crlf, cr;
    for (char c : lf)
    {
        // Every LF becomes CRLF in one copy and a lone CR in the other, and all three texts must
        // give the same names and values.
        crlf += (c == '\n') ? std::string ("\r\n") : std::string (1, c);
        cr += (c == '\n') ? '\r' : c;
    }

    const auto a = read (lf), b = read (crlf), c = read (cr);
    ASSERT_EQ (a.patches.size(), 2);
    for (const auto* other : { &b, &c })
    {
        ASSERT_EQ (other->patches.size(), 2);
        for (int p = 0; p < 2; ++p)
        {
            EXPECT_EQ (other->patches[p].name, a.patches[p].name);
            EXPECT_EQ (other->patches[p].values, a.patches[p].values);
        }
    }

    // Lines of only blanks and tabs make no patch, and neither does empty text.
    EXPECT_EQ (read ("\n  \n\t\n").patches.size(), 0);
    EXPECT_EQ (read ("").patches.size(), 0);
}

TEST (BankText, TrimsFollowPatchNumbersNotLineNumbers)
{
    const auto& reference = factoryBanks()[0].patches;
    // The blank second line makes no patch, so Second is patch 1 and takes the second trim, not
    // the third. The first built-in bank's trims serve as the reference for that list.
    const auto bank = read ("First\n   \nSecond\n", "trims_factory_txt");
    ASSERT_EQ (bank.patches.size(), 2);
    EXPECT_EQ (bank.patches[0].trim, reference[0].trim);
    EXPECT_EQ (bank.patches[1].trim, reference[1].trim);

    EXPECT_EQ (read ("First\n", "no_such_trims").patches[0].trim, 1.0f);
}

TEST (ProgramNames, WhatNoBankTextOrXmlCanHoldBecomesABlank)
{
    struct Case { juce::String name, stored; };
    // Each character that cannot be stored becomes exactly one blank: the comma, C0 and C1
    // controls, DEL, U+FFFE, U+FFFF and a lone surrogate. Letters beyond ASCII and a four-byte
    // emoji pass through unchanged.
    const Case cases[] = {
        { "My Acid, renamed", "My Acid  renamed" },
        { "a\x01" "b\x1f" "c\x7f", "a b c " },
        { "Tab\tCR\rLF\n", "Tab CR LF " },
        { juce::String::charToString (0x85) + juce::String::charToString (0xfffe) + juce::String::charToString (0xffff), "   " },
        { "a" + juce::String::charToString (0xd800) + "b", "a b" },
        { juce::String::fromUTF8 ("S\xc3\xbc\xc3\x9f \xe2\x9c\x93 \xf0\x9f\x8e\xb9"), juce::String::fromUTF8 ("S\xc3\xbc\xc3\x9f \xe2\x9c\x93 \xf0\x9f\x8e\xb9") },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (storableName (c.name), c.stored) << c.name;

    // Twenty "ab," groups make 60 characters. The commas become blanks, and the name is then cut
    // to its first 32.
    EXPECT_EQ (userProgramName (juce::String::repeatedString ("ab,", 20)), juce::String::repeatedString ("ab ", 20).substring (0, 32));
    EXPECT_EQ (patchFromLine ("Bell\x02" "Tone,1").name, "Bell Tone");
    // A bank name keeps its comma; only the control character becomes a blank.
    EXPECT_EQ (storableBankName ("Pads, soft\x01" "A"), "Pads, soft A");
}
