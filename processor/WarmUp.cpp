// The first block of a fresh instance would meet everything cold: code never run, the wave
// tables and lookup tables out of the caches, lazily bound library calls. It cost several
// steady blocks. Preparation therefore renders one block with a chord spread over the
// keyboard through the real block processing, and then undoes it: the engine is reset once
// more, and what a reset keeps is put back as it was, so the block leaves no trace.

#include "processor/PluginProcessor.h"

void OrvProcessor::warmUp (double sampleRate, int numSamples)
{
    const juce::ScopedNoDenormals noDenormals;

    // A reset keeps the voices' random generators, and preparation leaves the snapshots alone.
    std::array<std::array<juce::Random, Orv::Line::numVoices>, 2> generators;
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t v = 0; v < generators[l].size(); ++v)
            generators[l][v] = lines[l].voices[v].random;
    const auto keptStates = lineStates;

    juce::AudioBuffer<float> scratch (2, numSamples);
    juce::MidiBuffer chord;
    for (int i = 0; i < 8; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 36 + 7 * i, (juce::uint8) 100), 0);

    renderBlock (scratch, chord, 120.0, false, true);

    resetEngine (sampleRate);
    lineStates = keptStates;
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t v = 0; v < generators[l].size(); ++v)
            lines[l].voices[v].random = generators[l][v];
}
