#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Orv::Design
{

/** Finds the catalogue records a recipe key names.

    A key is either a full display name ("Reverb Mix", "Line B Fine Tune") or a line key:
    "A.", "B." or "AB." followed by the setting's name without its line prefix
    ("A.LPF Freq", "AB.Amp Release"). Line keys accept either line's wording of a setting
    ("B.Clock Divide" finds "Line B Arp Clock Divide"). Case and doubled blanks are ignored.
    Returns the catalogue indexes, or an empty list when the key names nothing. */
std::vector<int> resolveKey (const juce::String& key);

/** The line slot a line key's setting name refers to, or -1. */
int lineSlotOf (const juce::String& settingName);

/** Reads a value written in a recipe for catalogue record index, in bank units.
    For a choice record the text is first taken as a label ("On", "x2", "-1", ".5"), and only
    when no label matches as the number a label carries. A float value must lie within the
    host range. Returns false with a message when the text is not a valid value. */
bool parseValue (int index, const juce::String& text, double& bankValue, juce::String& error);

/** Whether a float bank value lies within the host range of record index. */
bool withinRange (int index, double bankValue);

} // namespace Orv::Design
