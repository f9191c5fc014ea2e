// A host may create and destroy the processor on any thread while JUCE's message thread
// runs. Nothing of the processor may run on the message thread by itself, or it could be
// inside the processor while another thread destroys it.

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }

    struct TreeWatcher : juce::ValueTree::Listener
    {
        int changes = 0;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++changes; }
    };
}

TEST (Teardown, TheMessageThreadLeavesTheParameterTreeAlone)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    OrvProcessor processor;
    TreeWatcher watcher;
    processor.parameters.state.addListener (&watcher);

    // Host-side changes from another thread, then time for any timer to fire.
    std::thread host ([&]
    {
        for (int i = 0; i < 20; ++i)
            OrvTest::setPlain (processor, "Line A LPF Freq", 1.0f + 0.1f * (float) i);
    });
    host.join();
    pumpMessages (400);

    EXPECT_EQ (watcher.changes, 0);
    processor.parameters.state.removeListener (&watcher);

    // Saving still sees the latest value.
    const auto saved = processor.parameters.copyState();
    const auto child = saved.getChildWithProperty ("id", Orv::paramDefs[Orv::findParam ("Line A LPF Freq")].id);
    EXPECT_NEAR ((double) child.getProperty ("value"), 2.9, 1e-6);
}

// Instances made, played with and destroyed on a host thread while the message thread runs.
TEST (Teardown, InstancesComeAndGoOnAnotherThread)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        juce::Random random (7);
        for (int cycle = 0; cycle < 12; ++cycle)
        {
            auto processor = std::make_unique<OrvProcessor>();
            processor->setRateAndBufferSizeDetails (48000.0, 256);
            processor->prepareToPlay (48000.0, 256);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            const auto end = juce::Time::getMillisecondCounter() + 100u + (juce::uint32) random.nextInt (80);
            while (juce::Time::getMillisecondCounter() < end)
            {
                OrvTest::setPlain (*processor, "Reverb Mix", random.nextFloat());
                processor->processBlock (buffer, midi);
                juce::Thread::sleep (1);
            }
            processor.reset();
        }
        done = true;
    });

    while (! done)
        pumpMessages (10);
    host.join();
    SUCCEED();
}
