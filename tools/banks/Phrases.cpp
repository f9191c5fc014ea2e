#include "tools/banks/Phrases.h"

#include <array>

namespace Orv::Design
{

namespace
{
    Phrase chord (std::initializer_list<int> keys, double hold, double seconds)
    {
        Phrase p;
        for (int k : keys)
            p.notes.push_back ({ 0.0, hold, k, 100 });
        p.seconds = seconds;
        return p;
    }

    std::array<Phrase, numCategories> makePhrases()
    {
        std::array<Phrase, numCategories> phrases;

        // Eighth notes at 120 bpm around the bass register, the last one held. No key is
        // struck while its previous note still rings, so no two voices share a pitch.
        phrases[(int) Category::bass] = { { { 0.00, 0.20, 36, 110 }, { 0.25, 0.20, 43, 90 },
                                            { 0.50, 0.20, 48, 105 }, { 0.75, 0.20, 46, 95 },
                                            { 1.00, 0.45, 41, 110 } }, 1.8 };

        // A slightly overlapping melody, so mono patches play it legato.
        phrases[(int) Category::lead] = { { { 0.00, 0.42, 67, 100 }, { 0.40, 0.42, 71, 100 },
                                            { 0.80, 0.42, 74, 100 }, { 1.20, 0.45, 72, 100 } }, 2.0 };

        phrases[(int) Category::pad]     = chord ({ 60, 64, 67, 71 }, 1.5, 2.0);
        phrases[(int) Category::strings] = chord ({ 55, 60, 64, 67 }, 1.5, 2.0);
        phrases[(int) Category::brass]   = chord ({ 60, 64, 67 }, 1.1, 1.6);
        phrases[(int) Category::layer]   = chord ({ 60, 64, 67, 71 }, 1.5, 2.0);
        phrases[(int) Category::arp]     = chord ({ 60, 64, 67 }, 1.7, 2.0);
        phrases[(int) Category::fx]      = chord ({ 60 }, 1.5, 2.0);

        // Two chords.
        phrases[(int) Category::keys] = { { { 0.0, 0.6, 60, 100 }, { 0.0, 0.6, 64, 100 }, { 0.0, 0.6, 67, 100 },
                                            { 0.75, 0.6, 62, 100 }, { 0.75, 0.6, 65, 100 }, { 0.75, 0.6, 69, 100 } }, 1.8 };

        // Struck notes left to ring.
        phrases[(int) Category::bell] = { { { 0.0, 0.3, 72, 100 }, { 0.4, 0.3, 79, 100 },
                                            { 0.8, 0.3, 84, 100 } }, 2.0 };

        // A rising broken chord of short notes.
        phrases[(int) Category::pluck] = { { { 0.0, 0.1, 60, 100 }, { 0.2, 0.1, 64, 100 }, { 0.4, 0.1, 67, 100 },
                                             { 0.6, 0.1, 72, 100 }, { 0.8, 0.1, 76, 100 }, { 1.0, 0.1, 79, 100 } }, 1.6 };

        // A low key and a high chord together: both sides of a key split.
        phrases[(int) Category::split] = chord ({ 36, 67, 72, 76 }, 1.5, 2.0);

        // Short hits on a few keys.
        phrases[(int) Category::perc] = { { { 0.0, 0.1, 36, 110 }, { 0.25, 0.1, 42, 90 }, { 0.5, 0.1, 38, 110 },
                                            { 0.75, 0.1, 45, 90 }, { 1.0, 0.1, 48, 100 } }, 1.5 };

        return phrases;
    }
}

const Phrase& referencePhrase (Category category)
{
    static const auto phrases = makePhrases();
    return phrases[(size_t) category];
}

const Phrase& commonPhrase()
{
    static const auto phrase = []
    {
        Phrase p = chord ({ 60, 64, 67, 71 }, 2.0, 0.0);

        // C3 up to C6 and back in broken chords, sixteenth notes at 120 bpm.
        const int line[] = { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 79, 76, 72, 67, 64, 60, 55, 52, 48 };
        double t = 2.25;
        for (int key : line)
        {
            p.notes.push_back ({ t, 0.11, key, 100 });
            t += 0.125;
        }

        p.notes.push_back ({ t + 0.25, 2.0, 96, 100 });
        p.seconds = t + 0.25 + 2.0 + 1.5;
        return p;
    }();
    return phrase;
}

} // namespace Orv::Design
