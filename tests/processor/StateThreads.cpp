// The threads that meet on the state, as a host drives them with no editor open: the
// message thread loads patch files and steps programs, a host thread saves and restores
// chunks, the render thread plays notes under the processor's callback lock. Run for a
// while in a ThreadSanitizer build (tools/tsan-state-threads.sh), it shows data races
// between them; in the other builds it checks that they run side by side without a crash
// or a stall.
//
//   state_threads [seconds]

#include "files/PatchFile.h"
#include "processor/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
    juce::MemoryBlock saved (OrvProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Chunks to restore: a built-in bank, another one, and a custom bank.
    std::vector<juce::MemoryBlock> makeChunks()
    {
        OrvProcessor p;
        std::vector<juce::MemoryBlock> chunks { saved (p) };
        {
            const juce::ScopedLock lock (p.bankLock);
            p.bank = Orv::factoryBanks()[3];
            p.bankIndex = 3;
        }
        p.setCurrentProgram (40);
        chunks.push_back (saved (p));
        p.changeProgramName (7, "Renamed");
        chunks.push_back (saved (p));
        return chunks;
    }

    std::vector<juce::File> makePatchFiles (const juce::File& folder)
    {
        OrvProcessor p;
        std::vector<juce::File> files;
        for (int program : { 1, 20, 90 })
        {
            p.setCurrentProgram (program);
            files.push_back (folder.getChildFile ("patch" + juce::String (program) + ".orv2patch"));
            Orv::savePatchFile (p, files.back());
        }
        return files;
    }
}

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 5.0;

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    folder.createDirectory();

    const auto chunks = makeChunks();
    const auto patchFiles = makePatchFiles (folder);

    OrvProcessor processor;
    constexpr int blockSize = 256;
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, restores { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop; ++i)
        {
            midi.clear();
            if (i % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i % 24, (juce::uint8) 100), 0);
            if (i % 8 == 6)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    std::thread host ([&]
    {
        for (size_t i = 0; ! stop; ++i)
        {
            const auto& chunk = chunks[i % chunks.size()];
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            ++restores;
        }
    });

    // The message thread: this one, which initialised the framework.
    long loads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        Orv::loadPatchFile (processor, patchFiles[(size_t) loads % patchFiles.size()]);
        processor.setCurrentProgram ((int) (loads % 16));
        processor.getProgramName (processor.getCurrentProgram());
        ++loads;
    }

    stop = true;
    audio.join();
    host.join();

    std::printf ("%ld patch-file loads and program changes, %ld restores and saves, %ld blocks in %.0f s\n",
                 loads, restores.load(), blocks.load(), seconds);
    return 0;
}
