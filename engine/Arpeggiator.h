#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Orv
{

/** Turns the keys routed to a line's arpeggiator into timed note events: each step plays the
    next note of the sorted pattern, spread over octaves and ordered by the mode, unless its
    gate step is off, and switches it off after a fixed part of the step.

    Every list (held keys, pattern, and the sorted copy and step list a step builds) is bounded
    and lives in storage reserved at construction, so nothing here allocates once built,
    whatever arrives. */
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

    /** The most entries `held` and `pattern` keep: one for every MIDI key. Keys struck again
        and again with no release (a stuck controller, a pad that sends only note-ons, a
        damaged file) would otherwise grow them without end; a key that arrives at a full list
        drops the list's oldest entry, so the most recent keys play. In ordinary play the
        bound is never reached: the latched pattern holds each key once, and the held keys
        fill it only when 128 key presses wait for their release. */
    static constexpr std::size_t maxKeys = 128;

    /** The most octaves a step list spans (block processing asks for one to four). */
    static constexpr int maxOctaves = 4;

    /** The longest step list: every key in each octave, doubled by the back-and-forth modes. */
    static constexpr std::size_t maxSteps = maxKeys * maxOctaves * 2;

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
