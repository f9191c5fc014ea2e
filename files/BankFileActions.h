#pragma once

#include <juce_core/juce_core.h>

class OrvProcessor;

namespace Orv
{

/** Stores the live sound into the current program, telling the host, and writes the
    processor's bank to the chosen file, its extension made "fxb". An empty choice writes
    nothing; a failed write is not reported. */
void saveBankFile (OrvProcessor& processor, const juce::File& chosen);

/** Reads the chosen bank file and, when it is sound, installs it as the current bank (named
    after the file, custom, no built-in bank) and selects its first program. Returns the
    message to show when the file cannot be loaded, or an empty text (also when the choice
    names no file). */
juce::String loadBankFile (OrvProcessor& processor, const juce::File& chosen);

} // namespace Orv
