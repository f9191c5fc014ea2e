/*
 * Checks a freshly built OrvProcessor against fixed expectations: its reported properties and
 * single stereo output bus, which bus layouts it accepts, that every host parameter matches the
 * Orv catalogue entry of the same index, and how prepareToPlay sizes its two scratch buffers. Each
 * test builds its own processor, so no state carries between tests.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
    // Builds a layout with one output bus and no input bus; an empty {} layout has neither.
    juce::AudioProcessor::BusesLayout layoutWithOutput (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    }
}

TEST (Processor, FixedProperties)
{
    OrvProcessor p;
    EXPECT_EQ (p.getName(), "Orvell2");
    EXPECT_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, AcceptsOnlyAStereoMainOutput)
{
    OrvProcessor p;
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWithOutput (juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (p.isBusesLayoutSupported ({}));

    // An extra stereo input bus does not make a stereo-output layout unsupported.
    auto withInput = layoutWithOutput (juce::AudioChannelSet::stereo());
    withInput.inputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.isBusesLayoutSupported (withInput));
}

TEST (Processor, ParametersFollowTheCatalogue)
{
    OrvProcessor p;
    const auto& params = p.getParameters();
    // Asserted rather than expected, so the loop below never indexes past the parameter list.
    ASSERT_EQ (params.size(), Orv::numParams);

    for (int i = 0; i < Orv::numParams; ++i)
    {
        const auto& def = Orv::paramDefs[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), def.id);
        // A length limit of 100 asks for the name without truncation.
        EXPECT_EQ (ranged->getName (100), def.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        ASSERT_NE (p.rawParams[(size_t) i], nullptr);
        // rawParams holds plain values, so the host's normalised value is converted back before
        // comparing; the streamed index names the failing parameter.
        EXPECT_EQ (p.rawParams[(size_t) i]->load(), ranged->convertFrom0to1 (ranged->getValue())) << i;

        // A non-null choiceText marks a choice parameter; every other one must be a linear float
        // (no step, skew 1) from minValue to paramMax.
        if (def.choiceText != nullptr)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (choice, nullptr) << i;
            EXPECT_EQ (choice->choices, Orv::choices()[(size_t) i].labels);
        }
        else
        {
            auto* flt = dynamic_cast<juce::AudioParameterFloat*> (ranged);
            ASSERT_NE (flt, nullptr) << i;
            EXPECT_EQ (flt->range.start, def.minValue);
            EXPECT_EQ (flt->range.end, Orv::paramMax (i));
            EXPECT_EQ (flt->range.interval, 0.0f);
            EXPECT_EQ (flt->range.skew, 1.0f);
        }
    }

    auto* mono = dynamic_cast<juce::AudioParameterChoice*> (params[23]);
    EXPECT_EQ (mono->choices, juce::StringArray ({ "On", "Off" }));
    // getDefaultValue is reached through the base-class pointer; a normalised default that
    // converts to 1 means the second label, "Off", is the default.
    EXPECT_EQ (mono->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (mono)->getDefaultValue()), 1.0f);

    auto* editName = dynamic_cast<juce::AudioParameterFloat*> (params[34]);
    EXPECT_EQ (editName->range.end, 1.0f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (params[10])->range.end, 10.0f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (params[166])->range.end, 10.0f);
}

TEST (Processor, PreparationSizesTheScratchBuffers)
{
    // Block sizes below 32, including zero and negative ones, are raised to 32; larger sizes are
    // kept, so 33 gives 33.
    struct Case { int blockSize; int expected; };
    for (auto c : { Case { 1, 32 }, Case { 0, 32 }, Case { -5, 32 }, Case { 32, 32 }, Case { 33, 33 }, Case { 512, 512 } })
    {
        OrvProcessor p;
        p.setRateAndBufferSizeDetails (44100.0, c.blockSize);
        p.prepareToPlay (44100.0, c.blockSize);
        EXPECT_EQ (p.lineBuffer.getNumChannels(), 2);
        EXPECT_EQ (p.fxBuffer.getNumChannels(), 4);
        EXPECT_EQ (p.lineBuffer.getNumSamples(), c.expected) << c.blockSize;
        EXPECT_EQ (p.fxBuffer.getNumSamples(), c.expected) << c.blockSize;
    }
}
