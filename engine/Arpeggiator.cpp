/*
 * Collects the keys routed to one line and turns them, sample by sample, into timed note on and
 * off events. noteOn and noteOff update the held keys and the pattern between calls, and each
 * advance copies the held keys into the pattern unless hold is on while the host plays, which
 * keeps the pattern latched. At each step, the pattern is sorted and spread into a step list by
 * the octave count and the mode. The step and gate counters pick the note and the gate step, and a
 * gate countdown schedules the note's off event.
 */
#include "engine/Arpeggiator.h"

#include <algorithm>

namespace Orv
{

namespace
{
    void removeNote (std::vector<Arpeggiator::Key>& keys, int note)
    {
        // Removes every entry for the note, so repeated presses of one key leave together.
        keys.erase (std::remove_if (keys.begin(), keys.end(), [note] (const Arpeggiator::Key& k) { return k.note == note; }),
                    keys.end());
    }

    // Appends a key; at the bound the oldest entry makes room.
    void append (std::vector<Arpeggiator::Key>& keys, Arpeggiator::Key key)
    {
        // Dropping the front entry keeps the newest keys; the storage is reserved, so the erase
        // and push do not allocate.
        if (keys.size() >= Arpeggiator::maxKeys)
            keys.erase (keys.begin());
        keys.push_back (key);
    }

    // Counters run on without bound; they wrap instead of overflowing.
    int nextCount (int count) noexcept { return (int) ((unsigned int) count + 1u); }
}

Arpeggiator::Arpeggiator()
{
    held.reserve (maxKeys);
    pattern.reserve (maxKeys);
    sorted.reserve (maxKeys);
    stepList.reserve (maxSteps);
}

void Arpeggiator::noteOn (int note, float velocity)
{
    // The pattern is cleared only on a fresh press after every key was released, so a latched
    // pattern survives releases and is replaced when a new chord starts.
    if (held.empty() && allReleased)
        pattern.clear();

    allReleased = false;
    append (held, { note, velocity });
    // Taking the note out before appending keeps it once in the pattern, at the end and with its
    // latest velocity.
    removeNote (pattern, note);
    append (pattern, { note, velocity });
}

void Arpeggiator::noteOff (int note)
{
    removeNote (held, note);

    if (held.empty())
        allReleased = true;
}

void Arpeggiator::clearKeys() noexcept
{
    held.clear();
    pattern.clear();
    gateCountdown = -1.0;
}

void Arpeggiator::reset() noexcept
{
    clearKeys();
    sorted.clear();
    stepList.clear();
    stepCountdown = 0.0;
    stepIndex = 0;
    gateIndex = 0;
    currentNote = -1;
    allReleased = true;
}

void Arpeggiator::buildStepList (const Settings& settings)
{
    // Sorted by note, and by velocity where notes are equal, because held keys can repeat a note.
    sorted.assign (pattern.begin(), pattern.end());
    std::sort (sorted.begin(), sorted.end(), [] (const Key& a, const Key& b)
    {
        return a.note != b.note ? a.note < b.note : a.velocity < b.velocity;
    });

    stepList.clear();

    // With keys 60 and 64 and two octaves, the list is 60 64 72 76.
    const int octaves = std::min (settings.octaves, maxOctaves);

    for (int o = 0; o < octaves; ++o)
        for (const auto& key : sorted)
            stepList.push_back ({ key.note + 12 * o, key.velocity });

    const int mode = settings.mode;

    if (mode == 2 || mode == 4 || mode == 6)
        std::reverse (stepList.begin(), stepList.end());

    const size_t n = stepList.size();

    if (mode >= 3 && mode <= 6 && n >= 2)
    {
        // Append the list backwards: without its two ends for modes 3 and 4, whole for 5 and 6.
        const bool whole = mode >= 5;
        // From 60 64 72 76, mode 3 appends entries 2 and 1, giving 60 64 72 76 72 64; mode 5
        // appends all four backwards, repeating both ends.
        const size_t first = whole ? n : n - 1;
        const size_t last = whole ? 0 : 1;

        for (size_t i = first; i > last; --i)
            stepList.push_back (stepList[i - 1]);
    }
}

void Arpeggiator::advance (int numSamples, double sampleRate, double bpm, const Settings& settings, std::vector<Event>& out)
{
    // Unless latched, the pattern mirrors the held keys, so released keys drop out of the next
    // step.
    if (! (settings.hold && settings.hostPlaying))
        pattern.assign (held.begin(), held.end());

    if (numSamples <= 0)
        return;

    // Step length in samples, with the tempo floored at 20 bpm: at 44100 Hz, 120 bpm and a quarter
    // beat, 44100 × 0.125 = 5512.5 samples; it is never under 8.
    double stepLength = sampleRate * (settings.stepBeats * 60.0 / std::max (bpm, 20.0));
    if (stepLength < 8.0)
        stepLength = 8.0;

    for (int i = 0; i < numSamples; ++i)
    {
        if (gateCountdown >= 0.0)
        {
            gateCountdown -= 1.0;

            if (gateCountdown <= 0.0)
            {
                if (currentNote >= 0)
                    out.push_back ({ i, currentNote, 0.0f, false });

                currentNote = -1;
                gateCountdown = -1.0;
            }
        }

        if (pattern.empty())
        {
            // With no keys, the counters go back, so the next key plays step 0 at once.
            stepCountdown = 0.0;
            stepIndex = 0;
            continue;
        }

        if (stepCountdown > 0.0)
        {
            stepCountdown -= 1.0;
            continue;
        }

        // Adding the step length to the countdown keeps the fraction left over, so 5512.5-sample
        // steps alternate between 5512 and 5513 samples instead of drifting.
        stepCountdown += stepLength;
        // Rebuilt at every step, so changes to the keys or the settings take effect from the next
        // step.
        buildStepList (settings);

        const int k = stepIndex;
        stepIndex = nextCount (stepIndex);

        // Gate steps cycle through eight on their own counter, whatever the list's length; the
        // unsigned modulo keeps a wrapped counter in range.
        const bool plays = settings.stepGate ? settings.steps[(unsigned int) gateIndex % 8u] : true;
        gateIndex = nextCount (gateIndex);

        if (currentNote >= 0)
            out.push_back ({ i, currentNote, 0.0f, false });

        currentNote = -1;

        // A list left empty (octaves below 1) plays nothing.
        if (plays && ! stepList.empty())
        {
            // The index wraps over the current list: step 7 of a six-entry list plays entry 1.
            const auto& key = stepList[(unsigned int) k % stepList.size()];
            currentNote = key.note;
            out.push_back ({ i, key.note, settings.constantVelocity ? 0.8f : key.velocity, true });
            // The note sounds for 90% of the step when the gate steps are on and 50% otherwise;
            // for example, 2756.25 samples of a 5512.5-sample step.
            gateCountdown = (settings.stepGate ? 0.9 : 0.5) * stepLength;
        }
    }
}

} // namespace Orv
