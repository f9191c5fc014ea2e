#pragma once

#include "processor/PluginProcessor.h"

#include <functional>

namespace OrvTest
{

/** Renders one block; the real-time tests wrap processBlock in their own checks. */
using BlockRenderer = std::function<void (OrvProcessor&, juce::AudioBuffer<float>&, juce::MidiBuffer&)>;

/** Plays scenarios that reach every path of block processing (poly and mono chords on both
    lines, every arpeggiator mode with gate steps and latch, controllers including 120 and
    123, key split, start delay, program changes between blocks, every effect on). Each
    scenario runs on a new, prepared processor, and every block from its very first goes
    through render. */
void playRealtimeScenarios (const BlockRenderer& render);

} // namespace OrvTest
