#pragma once

#include <juce_core/juce_core.h>

class OrvProcessor;

namespace Orv
{

/** Writes the live parameter values, named after the current program, as a patch file at
    the chosen place with the extension "orv2patch". The file is replaced only once the
    whole document was written; nothing is reported. */
void savePatchFile (OrvProcessor& processor, const juce::File& chosen);

/** Sets the parameters from a patch file and gives the current program the patch's name.
    A choice that names no file, or a file that is no patch, changes nothing. */
void loadPatchFile (OrvProcessor& processor, const juce::File& chosen);

} // namespace Orv
