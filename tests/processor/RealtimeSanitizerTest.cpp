// Block processing under clang's RealtimeSanitizer: every processBlock runs inside a
// nonblocking call, so any allocation, lock or blocking call it makes is reported and
// aborts the program.

#include "RealtimeScenarios.h"

#include <cstdio>

void callNonblocking (void (*function) (void*), void* context);

namespace
{
    struct Block
    {
        OrvProcessor& processor;
        juce::AudioBuffer<float>& buffer;
        juce::MidiBuffer& midi;
    };

    void render (void* context)
    {
        auto* block = static_cast<Block*> (context);
        block->processor.processBlock (block->buffer, block->midi);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    long blocks = 0;
    OrvTest::playRealtimeScenarios ([&] (OrvProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        Block block { processor, buffer, midi };
        callNonblocking (render, &block);
        ++blocks;
    });
    std::printf ("%ld blocks processed without a real-time violation\n", blocks);
    return blocks > 0 ? 0 : 1;
}
