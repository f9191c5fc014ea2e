#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace Orv
{

/** Bounds of the XML that state chunks and patch files are read from. A chunk or patch file
    holds a root with a handful of attributes and one two-attribute child per parameter, about
    190 elements two levels deep; even a custom bank of tens of thousands of programs is one
    attribute. The bounds lie far above that and keep every cost of a hostile text, on reading
    and on every later save, in proportion to its size. What a save adds to a restored tree is
    part of them too: a restore keeps of other writers' content only what leaves room for it
    (StateChunk.cpp), so that every saved chunk and patch file is read back. */
namespace XmlBounds
{
    inline constexpr int maxDepth = 16;
    inline constexpr int maxElements = 4096;
    inline constexpr int maxAttributesPerElement = 64;
    inline constexpr int maxAttributes = 8192;   // in the whole text
}

/** Reads the outermost element of UTF-8 XML text into a value tree: every element becomes a
    tree of its tag, every attribute a property holding exactly the attribute's text, and
    nested elements become child trees in document order. Text content, comments and
    processing instructions are dropped, since only elements and attributes carry settings;
    anything after the outermost element is not read.

    Returns an invalid tree for text that is not valid UTF-8 or not well-formed up to the end
    of the outermost element, that declares entities, or that goes beyond XmlBounds. Character
    references to control characters that XML forbids (which JUCE's writer produces for such
    characters in names) read as U+FFFD rather than failing the whole document. Nothing is
    thrown. */
juce::ValueTree readXmlTree (const char* utf8, size_t numBytes);

} // namespace Orv
