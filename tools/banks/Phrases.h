#pragma once

#include "tools/banks/Categories.h"

#include <vector>

namespace Orv::Design
{

/** One played key of a reference phrase: start and length in seconds, key, velocity 1..127. */
struct PhraseNote
{
    double start = 0.0, length = 0.0;
    int note = 60;
    int velocity = 100;
};

/** A short piece of playing that shows off one kind of patch, and how long to render it
    (the notes plus room for their release). */
struct Phrase
{
    std::vector<PhraseNote> notes;
    double seconds = 2.0;
};

/** The reference phrase of a category, at 120 beats per minute: a bass line for basses, a
    chord for pads, held keys for arpeggios, low and high keys at once for split patches... */
const Phrase& referencePhrase (Category category);

/** The phrase every patch plays for the output checks, whatever its category: a four-note
    chord held for two seconds, a single-note line up and down three octaves, then a held C7. */
const Phrase& commonPhrase();

} // namespace Orv::Design
