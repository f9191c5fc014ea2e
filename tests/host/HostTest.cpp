// Loads the built VST3 and LV2 bundles through JUCE's plug-in hosting and checks what a
// host sees: identity, parameters, buses, MIDI, tail, and that blocks process.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "catalogue/Params.h"

#include <numeric>

namespace
{
    struct Format
    {
        const char* name;
        juce::String bundle;
    };

    std::unique_ptr<juce::AudioPluginInstance> load (const Format& format, double sampleRate, int blockSize)
    {
        juce::AudioPluginFormatManager manager;
        manager.addDefaultFormats();

        juce::OwnedArray<juce::PluginDescription> found;
        for (auto* f : manager.getFormats())
            if (f->getName() == format.name)
                f->findAllTypesForFile (found, juce::String (format.name) == "LV2" ? juce::String (ORV_LV2_URI)
                                                                                    : format.bundle);
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    struct HostTest : ::testing::TestWithParam<Format> {};
}

TEST_P (HostTest, HostSeesTheInstrument)
{
    auto plugin = load (GetParam(), 44100.0, 512);
    ASSERT_NE (plugin, nullptr) << "could not load " << GetParam().bundle;

    EXPECT_EQ (plugin->getName(), "Orvell2");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    const bool isLv2 = juce::String (GetParam().name) == "LV2";
    if (! isLv2) // LV2 has no notion of a tail
        EXPECT_NEAR (plugin->getTailLengthSeconds(), 10.0, 1.0e-6);

    // The clients add parameters of their own (VST3: bypass, program and the MIDI controller
    // parameters through which VST3 hosts deliver controllers, bend and pressure; LV2: bypass).
    // VST3 lists ours in catalogue order; JUCE's LV2 host lists them by identifier.
    std::vector<int> seen;
    for (auto* param : plugin->getParameters())
    {
        const auto name = param->getName (100);
        int index = -1;
        for (int i = 0; i < Orv::numParams; ++i)
            if (name == Orv::paramDefs[i].name)
                index = i;

        if (index < 0)
        {
            EXPECT_TRUE (name == "Bypass" || name == "Program" || name.startsWith ("MIDI CC ")) << name;
            continue;
        }

        seen.push_back (index);
        if (Orv::paramDefs[index].choiceText != nullptr)
        {
            const auto& labels = Orv::choices()[(size_t) index].labels;
            EXPECT_EQ (param->getText (0.0f, 100), labels[0]) << index;
            EXPECT_EQ (param->getText (1.0f, 100), labels[labels.size() - 1]) << index;
        }
        else
        {
            EXPECT_NEAR (param->getText (0.0f, 100).getFloatValue(), Orv::paramDefs[index].minValue, 1.0e-3) << index;
            EXPECT_NEAR (param->getText (1.0f, 100).getFloatValue(), Orv::paramMax (index), 1.0e-3) << index;
        }
    }

    std::vector<int> expected (Orv::numParams);
    std::iota (expected.begin(), expected.end(), 0);
    if (isLv2)
        std::sort (expected.begin(), expected.end(), [] (int a, int b)
                   { return std::strcmp (Orv::paramDefs[a].id, Orv::paramDefs[b].id) < 0; });
    EXPECT_EQ (seen, expected);
}

TEST_P (HostTest, ProcessesBlocksAtEveryRateAndSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // A fresh instance per rate: JUCE 7.0.5's LV2 host misbehaves on re-preparation.
        auto plugin = load (GetParam(), rate, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->setPlayConfigDetails (0, 2, rate, 512);
        plugin->prepareToPlay (rate, 512);

        for (int blockSize : { 1, 32, 33, 512 })
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int i = 0; i < 8; ++i)
            {
                buffer.clear();
                plugin->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < blockSize; ++s)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, s)));
            }
        }

        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostTest,
                          ::testing::Values (Format { "VST3", ORV_VST3_BUNDLE }, Format { "LV2", ORV_LV2_BUNDLE }),
                          [] (const auto& info) { return std::string (info.param.name); });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
