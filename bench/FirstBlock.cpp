// The first block of a fresh instance in a fresh process, as a host meets it: construct,
// choose "Soft Horns" (as a host restoring its project does before it starts the plug-in; with
// "late", after preparation), prepare at 48 kHz for blocks of 256, strike an eight-note chord in
// the first block, then hold it. Prints the first block's time, the median of the next 64 blocks and
// their ratio (how many steady blocks the first one costs) and the first block's page faults, for each of a few instances made
// one after another in the same process (the first of them is the one a host meets first).
//
//   first_block [early|late [INSTANCES]]

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bool programAfterPreparation = argc > 1 && std::string (argv[1]) == "late";
    const int instances = argc > 2 ? std::max (1, std::atoi (argv[2])) : 3;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    using Clock = std::chrono::steady_clock;
    const auto minorFaults = []
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (long) usage.ru_minflt;
    };
    const auto micros = [] (Clock::time_point from) { return std::chrono::duration<double, std::micro> (Clock::now() - from).count(); };

    for (int instance = 0; instance < instances; ++instance)
    {
        auto processor = std::make_unique<OrvProcessor>();
        const auto chooseProgram = [&]
        {
            for (int program = 0; program < processor->getNumPrograms(); ++program)
                if (processor->getProgramName (program) == "Soft Horns")
                    processor->setCurrentProgram (program);
        };

        if (! programAfterPreparation)
            chooseProgram();

        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);

        if (programAfterPreparation)
            chooseProgram();

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 8; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);

        const long faultsBefore = minorFaults();
        const auto t0 = Clock::now();
        processor->processBlock (buffer, midi);
        const double first = micros (t0);
        const long faults = minorFaults() - faultsBefore;
        midi.clear();

        std::vector<double> steady;
        for (int i = 0; i < 64; ++i)
        {
            const auto t = Clock::now();
            processor->processBlock (buffer, midi);
            steady.push_back (micros (t));
        }

        std::nth_element (steady.begin(), steady.begin() + 32, steady.end());
        std::printf ("instance %d: first block %.1f us, steady block %.1f us, ratio %.2f, %ld page faults\n",
                     instance, first, steady[32], first / steady[32], faults);
    }

    return 0;
}
