#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <string>

namespace Orv
{

/** Reads the decimal number at the start of a text, the way the framework's readDoubleValue
    does (leading whitespace skipped, an optional sign, digits with an optional point and
    exponent, 0 when the text starts with no number, "inf" for infinity), independent of the
    host's locale. Text that spells "nan" reads as 0, like any other text that is no number,
    and an exponent too large for a double gives infinity (too small, 0) without overflowing. */
inline double readNumber (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    if ((*p == 'i' || *p == 'I') && (p[1] == 'n' || p[1] == 'N') && (p[2] == 'f' || p[2] == 'F'))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    char digits[512];
    size_t length = 0;
    bool mantissaDigits = false;
    const auto take = [&] (juce::juce_wchar c)
    {
        if (length < sizeof (digits) - 1)
            digits[length++] = (char) c;
    };

    for (; *p == '0'; ++p)            // leading zeros carry nothing and must not crowd the buffer
        mantissaDigits = true;
    for (; isDigit (*p); ++p) { take (*p); mantissaDigits = true; }
    if (length == 0 && mantissaDigits)
        take ('0');
    if (*p == '.')
    {
        take (*p);
        for (++p; isDigit (*p); ++p) { take (*p); mantissaDigits = true; }
    }
    if (! mantissaDigits)
        return 0.0;

    bool exponentPositive = true;
    if ((*p == 'e' || *p == 'E') && (isDigit (p[1]) || ((p[1] == '-' || p[1] == '+') && isDigit (p[2]))))
    {
        take ('e');
        ++p;
        if (*p == '-' || *p == '+')
        {
            exponentPositive = *p == '+';
            take (*p);
            ++p;
        }
        for (; isDigit (*p); ++p)
            take (*p);
    }

    double value = 0.0;
    const auto result = std::from_chars (digits, digits + length, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = exponentPositive ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        value = 0.0;

    return negative ? -value : value;
}

} // namespace Orv
