#pragma once

#include "catalogue/Params.h"

#include <juce_core/juce_core.h>

namespace Orv
{

/** One entry of a choice box: the label shown and the choice index it selects
    (-1 for a label that matches no choice). */
struct ChoicePair
{
    juce::String label;
    int index = -1;
};

/** The pairs a choice box offers for a parameter with choice list `list`, from the box's
    comma-separated labels (null: the list's own labels). Nine labels on an eleven-choice
    list pair with the waveform numbers; labels starting "Tempo" pair by the number they
    carry (negative after a "/"); any other labels pair by position. */
juce::Array<ChoicePair> choicePairs (const Choice& list, const char* choicesCsv);

} // namespace Orv
