#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace Orv
{

/** The text of count UTF-16 code units, unit i given by unitAt (i): a high surrogate followed
    by a low one makes one character above U+FFFF, and a surrogate without its partner becomes
    U+FFFD. A zero unit ends the text. No unit past count is asked for. */
template <typename UnitAt>
juce::String stringFromUtf16 (UnitAt&& unitAt, std::int64_t count)
{
    std::vector<juce::juce_wchar> chars;
    chars.reserve ((size_t) count + 1);

    for (std::int64_t i = 0; i < count; ++i)
    {
        const std::uint32_t u = unitAt (i);
        if (u == 0)
            break;

        if (u >= 0xd800 && u < 0xdc00 && i + 1 < count)
        {
            const std::uint32_t low = unitAt (i + 1);
            if (low >= 0xdc00 && low < 0xe000)
            {
                chars.push_back ((juce::juce_wchar) (0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00)));
                ++i;
                continue;
            }
        }

        chars.push_back (u >= 0xd800 && u < 0xe000 ? (juce::juce_wchar) 0xfffd : (juce::juce_wchar) u);
    }

    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

} // namespace Orv
