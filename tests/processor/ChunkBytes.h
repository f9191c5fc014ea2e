#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace OrvTest
{

/** A state chunk holding the given XML text as it is: the magic, the text's length, the text
    and a 0 byte. */
inline juce::MemoryBlock chunkOf (const std::string& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.size());
    out.write (xmlText.data(), xmlText.size());
    out.writeByte (0);
    out.flush();
    return block;
}

} // namespace OrvTest
