#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Orv
{

/** Parses the outermost element of an XML text (a state chunk or a patch file) with expat,
    a parser hardened against hostile input. Anything after the outermost element is
    ignored; text content is dropped, since only elements and attributes carry settings.
    Returns null for text that is not well-formed up to the end of that element, nests
    deeper than a patch or chunk ever does, or declares external entities. Character
    references to control characters that XML forbids (which JUCE's writer produces for
    such characters in names) read as U+FFFD rather than failing the whole document. */
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);

} // namespace Orv
