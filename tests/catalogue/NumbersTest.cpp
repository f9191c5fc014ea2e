/*
 * Checks Orv::readNumber against juce::String::getDoubleValue on ordinary text, then pins its own
 * results for text holding no number, for infinities and for exponents too large or too small for
 * a double.
 */
#include <gtest/gtest.h>

#include "catalogue/Numbers.h"

TEST (Numbers, ReadsLikeTheFrameworkForOrdinaryText)
{
    // The list mixes leading blanks, signs, missing integer or fraction digits, trailing junk and
    // incomplete exponents, so any input where the two readers disagree fails and is reported with
    // its text.
    for (const char* text : { "0", "1.5", "-12.25000", "  3.5", "+2", "-2", ".75", ".125", "7.", "1e1", "2.5E-3",
                              "3.5abc", "1e", "1e+", "12,5", "0.10000", "-0.00001", "4b", "1/16", "120.00000" })
        EXPECT_EQ (Orv::readNumber (text), juce::String (text).getDoubleValue()) << text;
}

TEST (Numbers, TextThatIsNoNumberReadsZeroAndHugeExponentsSaturate)
{
    struct Case { const char* text; double expected; };
    // "nan" in any case reads zero while "inf" keeps its sign as an infinity; 1e-999 underflows to
    // zero and a leading non-digit character makes the whole text zero.
    const Case cases[] = {
        { "", 0.0 }, { "abc", 0.0 }, { "-", 0.0 }, { ".", 0.0 }, { "e5", 0.0 }, { "nan", 0.0 }, { "-NaN", 0.0 },
        { "inf", std::numeric_limits<double>::infinity() }, { "-Inf", -std::numeric_limits<double>::infinity() },
        { "1e999", std::numeric_limits<double>::infinity() }, { "-1e999", -std::numeric_limits<double>::infinity() },
        { "1e-999", 0.0 }, { "1e99999999999999999999", std::numeric_limits<double>::infinity() },
        { "\xc3\xa4" "5", 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Orv::readNumber (juce::String::fromUTF8 (c.text)), c.expected) << c.text;

    // A 2000-digit run must still read as a very large value, and 2000 leading zeros must not
    // disturb the 12.5 after them.
    const juce::String longDigits = juce::String::repeatedString ("9", 2000);
    EXPECT_GT (Orv::readNumber (longDigits), 1.0e300);
    EXPECT_EQ (Orv::readNumber (juce::String::repeatedString ("0", 2000) + "12.5"), 12.5);
}
