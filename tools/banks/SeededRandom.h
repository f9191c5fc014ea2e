#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Orv::Design
{

/** A small deterministic generator (SplitMix64): the same seed gives the same patches on
    every machine and with every library version. */
class SeededRandom
{
public:
    explicit SeededRandom (std::uint64_t seed) noexcept : state (seed) {}

    std::uint64_t next() noexcept
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1). */
    double unit() noexcept { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform integer in [0, count). */
    int below (int count) noexcept { return (int) (next() % (std::uint64_t) count); }

private:
    std::uint64_t state;
};

/** FNV-1a hash of a text's UTF-8 bytes, used to seed a patch from its bank and name. */
inline std::uint64_t hashText (const juce::String& text) noexcept
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        h ^= (std::uint8_t) *p;
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace Orv::Design
