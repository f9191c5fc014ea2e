#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Orv
{

/** Turns the keys routed to a line's arpeggiator into timed note events: each step plays the
    next note of the sorted pattern, spread over octaves and ordered by the mode, unless its
    gate step is off, and switches it off after a fixed part of the step.

    The lists a step builds (sorted copy, octave list, reversed list) live in storage reserved
    at construction, so stepping allocates nothing in ordinary use. */
class Arpeggiator
{
public:
    /** One held or patterned key. */
    struct Key
    {
        int note;
        float velocity;
    };

    /** Per-block settings of one line's arpeggiator. */
    struct Settings
    {
        int mode = 0;               // 0 OFF, 1 Up, 2 Down, 3 Up+Down, 4 Down+Up, 5 Up+Down:2, 6 Down+Up:2
        int octaves = 1;            // 1..4
        double stepBeats = 0.25;    // beats per step
        bool hold = false;
        bool hostPlaying = false;
        bool constantVelocity = false;
        bool stepGate = false;
        std::array<bool, 8> steps {};
    };

    /** A note event made by advance(); offset is the sample index within that call's span. */
    struct Event
    {
        int offset;
        int note;
        float velocity;
        bool on;
    };

    /** Room reserved for held keys and the pattern; the step lists get eight times as much
        (four octaves, doubled by the back-and-forth modes). */
    static constexpr std::size_t reservedKeys = 128 * 4 * 2;

    Arpeggiator();

    /** A key routed to the arpeggiator went down. */
    void noteOn (int note, float velocity);

    /** A key went up (every note-off of either line comes here). */
    void noteOff (int note);

    /** Runs numSamples samples and appends the events of that span to out, in time order. */
    void advance (int numSamples, double sampleRate, double bpm, const Settings& settings, std::vector<Event>& out);

    /** Forgets held keys and the pattern and stops the gate timer; the other fields stay. */
    void clearKeys() noexcept;

    /** Back to the state of a newly built arpeggiator: no keys, no note, step and gate
        counters at the start. The reserved storage stays. */
    void reset() noexcept;

    std::vector<Key> held;
    std::vector<Key> pattern;
    double stepCountdown = 0.0;
    int stepIndex = 0;
    int gateIndex = 0;
    int currentNote = -1;
    double gateCountdown = -1.0;
    bool allReleased = true;

private:
    void buildStepList (const Settings& settings);

    std::vector<Key> sorted;
    std::vector<Key> stepList;
};

} // namespace Orv
