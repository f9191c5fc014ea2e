#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Orv
{

/** Decodes count UTF-16 code units, unit i given by unitAt (i), and hands each character to
    emit: a high surrogate followed by a low one makes one character above U+FFFF, and a
    surrogate without its partner becomes U+FFFD. A zero unit ends the text. No unit past
    count is asked for. */
template <typename UnitAt, typename Emit>
void decodeUtf16 (UnitAt&& unitAt, std::int64_t count, Emit&& emit)
{
    for (std::int64_t i = 0; i < count; ++i)
    {
        const std::uint32_t u = unitAt (i);
        if (u == 0)
            return;

        if (u >= 0xd800 && u < 0xdc00 && i + 1 < count)
        {
            const std::uint32_t low = unitAt (i + 1);
            if (low >= 0xdc00 && low < 0xe000)
            {
                emit ((juce::juce_wchar) (0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00)));
                ++i;
                continue;
            }
        }

        emit (u >= 0xd800 && u < 0xe000 ? (juce::juce_wchar) 0xfffd : (juce::juce_wchar) u);
    }
}

} // namespace Orv
