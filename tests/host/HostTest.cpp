// Loads the built VST3 and LV2 bundles through JUCE's plug-in hosting and checks what a
// host sees: identity, parameters, buses, MIDI, tail, and that blocks process.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include "catalogue/Banks.h"
#include "catalogue/Params.h"

#include <numeric>
#include <thread>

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
        {
            if (f->getName() != format.name)
                continue;

            if (juce::String (format.name) == "LV2")
            {
                // JUCE's LV2 host reads the standard folders, not LV2_PATH; the test runs with a
                // HOME of its own, so that only the bundle built here carries the plug-in's URI.
                f->searchPathsForPlugins (juce::FileSearchPath (juce::File (format.bundle).getParentDirectory().getFullPathName()), true, false);
                f->findAllTypesForFile (found, ORV_LV2_URI);
            }
            else
            {
                f->findAllTypesForFile (found, format.bundle);
            }
        }
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    struct HostTest : ::testing::TestWithParam<Format> {};

    // The host's parameters that carry our catalogue records, by catalogue index.
    std::vector<juce::AudioProcessorParameter*> catalogueParameters (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::AudioProcessorParameter*> byIndex (Orv::numParams, nullptr);
        for (auto* param : plugin.getParameters())
            for (int i = 0; i < Orv::numParams; ++i)
                if (param->getName (100) == Orv::paramDefs[i].name)
                    byIndex[(size_t) i] = param;
        return byIndex;
    }

    // The plug-in's own state chunk, dug out of the host's wrapping of it: JUCE's VST3 host
    // keeps the component state in binary XML, its LV2 host keeps a Turtle text in which the
    // LV2 client stores the chunk as a JUCE base-64 string.
    juce::MemoryBlock pluginChunkBytes (juce::AudioPluginInstance& plugin, bool isLv2)
    {
        juce::MemoryBlock hostState, inner;
        plugin.getStateInformation (hostState);

        if (isLv2)
        {
            const auto text = hostState.toString();
            const int key = text.indexOf (":StateString");
            const int open = text.indexOfChar (key, '"');
            const int close = text.indexOfChar (open + 1, '"');
            if (key < 0 || open < 0 || close < 0 || ! inner.fromBase64Encoding (text.substring (open + 1, close)))
                return {};
        }
        else
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
            if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText()))
                return {};
        }
        return inner;
    }

    std::unique_ptr<juce::XmlElement> pluginChunk (juce::AudioPluginInstance& plugin, bool isLv2)
    {
        const auto inner = pluginChunkBytes (plugin, isLv2);
        return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    }

    // The host's state with the plug-in's own chunk replaced by chunk.
    juce::MemoryBlock withChunk (const juce::MemoryBlock& hostState, const juce::XmlElement& chunk, bool isLv2)
    {
        juce::MemoryBlock inner;
        juce::AudioProcessor::copyXmlToBinary (chunk, inner);
        const auto encoded = inner.toBase64Encoding();

        if (isLv2)
        {
            const auto text = hostState.toString();
            const int key = text.indexOf (":StateString");
            const int open = text.indexOfChar (key, '"');
            const int close = text.indexOfChar (open + 1, '"');
            const auto replaced = text.substring (0, open + 1) + encoded + text.substring (close);
            return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
        }

        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            return {};
        component->deleteAllTextElements();
        component->addTextElement (encoded);
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    // Runs the message loop until done() holds, for at most three seconds (VST3 clients
    // send their notices from the message thread).
    template <typename Done>
    bool waitFor (Done done)
    {
        for (int i = 0; i < 300 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done();
    }

    // Counts what the hosted instance tells its host of changes beyond parameter values: the
    // changes for which a host marks its project modified.
    struct StateNotices : juce::AudioProcessorListener
    {
        explicit StateNotices (juce::AudioProcessor& p) : plugin (p) { plugin.addListener (this); }
        ~StateNotices() override { plugin.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++count;
        }

        juce::AudioProcessor& plugin;
        std::atomic<int> count { 0 };
    };

    float chunkValue (const juce::XmlElement& chunk, int k)
    {
        for (auto* param : chunk.getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == Orv::paramDefs[k].id)
                return (float) param->getDoubleAttribute ("value");
        return std::numeric_limits<float>::quiet_NaN();
    }

    // Lets parameter changes made inside the plug-in reach the host's view of them.
    void settle (juce::AudioPluginInstance& plugin)
    {
        plugin.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        plugin.releaseResources();
    }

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

TEST_P (HostTest, ChordsSoundAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int blockSize : { 1, 32, 33, 512, 4096 })
        {
            // A fresh instance each time: JUCE 7.0.5's LV2 host misbehaves on re-preparation.
            auto plugin = load (GetParam(), rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            plugin->setPlayConfigDetails (0, 2, rate, blockSize);
            plugin->prepareToPlay (rate, blockSize);

            // Half a second of a chord, then its release and ten seconds of tail, then silence.
            const int chordSamples = (int) (rate * 0.5);
            const int totalSamples = (int) (rate * 12.0);
            const int quietFrom = (int) (rate * 11.0);
            juce::AudioBuffer<float> buffer (2, blockSize);
            float loudest = 0.0f, lastPeak = 0.0f;

            for (int position = 0; position < totalSamples; position += blockSize)
            {
                juce::MidiBuffer midi;
                for (int note : { 48, 55, 60, 64, 67 })
                {
                    if (position == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                    if (position <= chordSamples && chordSamples < position + blockSize)
                        midi.addEvent (juce::MidiMessage::noteOff (1, note), chordSamples - position);
                }

                buffer.clear();
                plugin->processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float x = buffer.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (x)) << rate << " " << blockSize;
                        ASSERT_LE (std::abs (x), 1.0f);
                        loudest = std::max (loudest, std::abs (x));
                        if (position + i >= quietFrom)
                            lastPeak = std::max (lastPeak, std::abs (x));
                    }
            }

            EXPECT_GT (loudest, 1.0e-3f) << rate << " " << blockSize;
            EXPECT_LT (lastPeak, 1.0e-5f) << "silence in gives silence out after the tail, " << rate << " " << blockSize;
            plugin->releaseResources();
        }
    }
}

// A VST3 host may set up processing again while the plug-in is active: JUCE's client then
// hands the new rate to the processor without preparing it. A rate no audio device runs at
// must not crash it or put anything but finite sound out.
TEST (HostVst3, ProcessingSetUpWhileActiveWithAnyRate)
{
    using namespace Steinberg;
    auto plugin = load ({ "VST3", ORV_VST3_BUNDLE }, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (0, 2, 48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);

    struct FindComponent : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);

    for (const double rate : { -1.0, 0.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1.0e12, 96000.0 })
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 256, rate };
        EXPECT_EQ (processor->setupProcessing (setup), kResultTrue);

        juce::AudioBuffer<float> buffer (2, 256);
        float loudest = 0.0f;
        bool finite = true;
        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer midi;
            for (int note : { 48, 55, 60, 64, 67 })
            {
                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                else if (block == 39)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            }
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
                    loudest = std::max (loudest, std::abs (buffer.getSample (ch, i)));
                }
        }
        EXPECT_TRUE (finite) << rate;
        EXPECT_GT (loudest, 1.0e-3f) << rate;
    }

    processor->release();
    plugin->releaseResources();
}

TEST_P (HostTest, ProgramsAreTheFlagshipBank)
{
    auto plugin = load (GetParam(), 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto& flagship = Orv::factoryBanks()[0].patches;

    // VST3 lists the programs in bank order; JUCE's LV2 host lists the bundle's presets in
    // its own order, so programs are matched by name there.
    const bool isLv2 = juce::String (GetParam().name) == "LV2";
    ASSERT_EQ (plugin->getNumPrograms(), 128);
    std::vector<int> hostIndexOf (128, -1);
    for (int i = 0; i < 128; ++i)
    {
        const auto name = plugin->getProgramName (i);
        EXPECT_TRUE (name.isNotEmpty()) << i;
        for (int p = 0; p < 128; ++p)
            if (flagship[p].name == name)
                hostIndexOf[(size_t) p] = i;
        if (! isLv2)
            EXPECT_EQ (name, flagship[i].name) << i;
    }
    for (int p = 0; p < 128; ++p)
        EXPECT_GE (hostIndexOf[(size_t) p], 0) << flagship[p].name;

    // A program selected by the host moves the plug-in's parameters, as its saved state shows.
    for (int program : { 5, 0, 77 })
    {
        plugin->setCurrentProgram (hostIndexOf[(size_t) program]);
        settle (*plugin);
        const auto chunk = pluginChunk (*plugin, isLv2);
        ASSERT_NE (chunk, nullptr);
        EXPECT_EQ (chunk->getIntAttribute ("program"), program);
        for (int k = 0; k < Orv::numParams; ++k)
            EXPECT_NEAR (chunkValue (*chunk, k), Orv::bankToParam (k, flagship[program].values[k]), 1.0e-3f)
                << "program " << program << " parameter " << k;
    }
}

TEST_P (HostTest, StateRestoresIntoAFreshInstance)
{
    const bool isLv2 = juce::String (GetParam().name) == "LV2";
    juce::MemoryBlock state;
    std::unique_ptr<juce::XmlElement> saved;
    {
        auto plugin = load (GetParam(), 48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->setCurrentProgram (9);
        settle (*plugin);
        auto params = catalogueParameters (*plugin);
        params[33]->setValueNotifyingHost (0.25f);   // "Volume"
        params[23]->setValueNotifyingHost (0.0f);    // "Line A Mono Mode": "On"
        settle (*plugin);
        plugin->getStateInformation (state);
        saved = pluginChunk (*plugin, isLv2);
        ASSERT_NE (saved, nullptr);
    }
    EXPECT_NEAR (chunkValue (*saved, 33), 2.5f, 1.0e-4f);
    EXPECT_EQ (chunkValue (*saved, 23), 0.0f);

    // Hosts restore a session in their own order: the state alone, the program first (as
    // Ardour does with the VST3's program parameter), or the program again afterwards. (An
    // LV2 host selects a program by loading it as a preset, which a host does afterwards only
    // when the user asks for that preset.)
    for (const char* order : { "state", "program, state", "state, program", "program, state, program" })
    {
        SCOPED_TRACE (order);
        if (isLv2 && juce::String (order).endsWith ("program"))
            continue;
        auto fresh = load (GetParam(), 48000.0, 256);
        ASSERT_NE (fresh, nullptr);
        const juce::String steps (order);
        if (steps.startsWith ("program"))
            fresh->setCurrentProgram (9);
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        if (steps.endsWith ("program"))
            fresh->setCurrentProgram (9);
        settle (*fresh);
        const auto restored = pluginChunk (*fresh, isLv2);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getIntAttribute ("program"), saved->getIntAttribute ("program"));
        int differing = 0;
        for (int k = 0; k < Orv::numParams; ++k)
            if (chunkValue (*restored, k) != chunkValue (*saved, k))
                ++differing;
        EXPECT_EQ (differing, 0);
        EXPECT_NEAR (chunkValue (*restored, 33), 2.5f, 1.0e-4f);
    }
}

// Whatever a restore accepts saves into a chunk that restores the same state in the same bytes,
// as the host keeps it: reopened in a fresh instance, and reopened where it was saved, with
// blocks processed in between. Content nested under a parameter's child near the reader's
// bounds, and values that a setting rounds, clamps or cannot hold exactly.
TEST_P (HostTest, WhatARestoreAcceptsTheHostSavesAsAFixedPoint)
{
    const bool isLv2 = juce::String (GetParam().name) == "LV2";
    const auto id = [] (const char* name) { return juce::String (Orv::paramDefs[Orv::findParam (name)].id); };

    juce::String nested;
    for (int i = 0; i < 4094; ++i)
        nested << "<U/>";
    const juce::String texts[] = {
        "<Orvell2 program=\"5\"><PARAM id=\"" + id ("Volume") + "\" value=\"4\">" + nested + "</PARAM></Orvell2>",
        "<Orvell2 program=\"5\"><PARAM id=\"" + id ("Bit Crush Tone") + "\" value=\"2.07673216\"/>"
            + "<PARAM id=\"" + id ("Ribbon Mode") + "\" value=\"0.3\"/><PARAM id=\"" + id ("Line A LPF Resonance")
            + "\" value=\"inf\"/><PARAM id=\"" + id ("Volume") + "\" value=\"-77\"/></Orvell2>",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 120));
        auto plugin = load (GetParam(), 48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        settle (*plugin);
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);

        const auto hostile = withChunk (hostState, *juce::parseXML (text), isLv2);
        plugin->setStateInformation (hostile.getData(), (int) hostile.getSize());
        settle (*plugin);
        const auto first = pluginChunkBytes (*plugin, isLv2);
        const auto chunk = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
        ASSERT_NE (chunk, nullptr);
        EXPECT_EQ (chunk->getIntAttribute ("program"), 5);

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        settle (*plugin);
        EXPECT_TRUE (pluginChunkBytes (*plugin, isLv2) == first) << "reopened where it was saved";

        auto fresh = load (GetParam(), 48000.0, 256);
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (saved.getData(), (int) saved.getSize());
        settle (*fresh);
        EXPECT_TRUE (pluginChunkBytes (*fresh, isLv2) == first) << "reopened in a fresh instance";
    }
}

// What a host shows must be what sounds: a fresh instance holds program 0, not the declared
// defaults, and a host that records its view, scrambles the parameters and restores a saved
// state must see its recorded view again (a plug-in validator's state check, run first).
TEST_P (HostTest, HostViewOfAFreshInstanceAndOfARestore)
{
    auto plugin = load (GetParam(), 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    settle (*plugin);
    auto params = catalogueParameters (*plugin);

    const auto& program0 = Orv::factoryBanks()[0].patches.getReference (0);
    for (int k = 0; k < Orv::numParams; ++k)
    {
        const float plain = Orv::bankToParam (k, program0.values[k]);
        const auto& labels = Orv::choices()[(size_t) k].labels;
        const float normalised = labels.isEmpty()
                                     ? (plain - Orv::paramDefs[k].minValue) / (Orv::paramMax (k) - Orv::paramDefs[k].minValue)
                                     : plain / (float) juce::jmax (1, labels.size() - 1);
        ASSERT_NE (params[(size_t) k], nullptr);
        EXPECT_NEAR (params[(size_t) k]->getValue(), normalised, 1.0e-4f) << Orv::paramDefs[k].name;
    }

    std::vector<float> recorded;
    for (auto* param : params)
        recorded.push_back (param->getValue());
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    juce::Random random (3);
    for (auto* param : params)
        param->setValueNotifyingHost (random.nextFloat());
    settle (*plugin);

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    settle (*plugin);
    int differing = 0;
    for (size_t k = 0; k < params.size(); ++k)
        if (std::abs (params[k]->getValue() - recorded[k]) > 1.0e-4f)
            ++differing;
    EXPECT_EQ (differing, 0);
}

// A program chosen changes what the host must save, so the host hears of it (VST3: the
// client's dirty flag; LV2: state:StateChanged) and marks its project modified; a restore
// is no edit and does not.
TEST_P (HostTest, HostHearsOfAProgramChoiceButNotOfARestore)
{
    auto plugin = load (GetParam(), 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    settle (*plugin);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // Prepared once: JUCE's LV2 host makes a new instance at each preparation, and an LV2
    // plug-in tells its host from the block after the change.
    plugin->prepareToPlay (48000.0, 256);
    const auto play = [&plugin]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < 3; ++i)
            plugin->processBlock (buffer, midi);
    };
    StateNotices notices (*plugin);

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    play();
    waitFor ([] { return false; });
    EXPECT_EQ (notices.count.load(), 0);

    plugin->setCurrentProgram (7);
    play();
    EXPECT_TRUE (waitFor ([&] { return notices.count.load() > 0; }));
    plugin->releaseResources();
}

// A name in the host's list of programs plays the sound of that name, also after the bank
// changed: a VST3 host reads the names again (here, after a session restores another bank);
// an LV2 host's presets are built-in bank 0's programs, and one chosen plays that sound.
TEST_P (HostTest, AProgramTheHostNamesPlaysThatSound)
{
    const bool isLv2 = juce::String (GetParam().name) == "LV2";
    auto plugin = load (GetParam(), 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    settle (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto chunk = pluginChunk (*plugin, isLv2);
    ASSERT_NE (chunk, nullptr);
    chunk->setAttribute ("bank", 4);   // "Velmaro II": other names than bank 0
    state = withChunk (state, *chunk, isLv2);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    // The VST3 host lists the restored bank's names as soon as the restore returns.
    const auto& banks = Orv::factoryBanks();
    if (! isLv2)
        EXPECT_EQ (plugin->getProgramName (0), banks[4].patches[0].name);

    settle (*plugin);

    for (int hostIndex : { 5, 77 })
    {
        const auto shown = plugin->getProgramName (hostIndex);
        plugin->setCurrentProgram (hostIndex);
        settle (*plugin);

        const auto played = pluginChunk (*plugin, isLv2);
        ASSERT_NE (played, nullptr);
        const int b = played->getIntAttribute ("bank"), p = played->getIntAttribute ("program");
        ASSERT_TRUE (b >= 0 && b < (int) banks.size() && p >= 0 && p < banks[(size_t) b].patches.size());
        const auto& patch = banks[(size_t) b].patches.getReference (p);
        EXPECT_EQ (patch.name, shown) << "bank " << b << " program " << p;
        for (int k = 0; k < Orv::numParams; ++k)
            EXPECT_NEAR (chunkValue (*played, k), Orv::bankToParam (k, patch.values[k]), 1.0e-3f) << shown << " " << k;
    }
}

// A host may play an instance and destroy it on a thread of its own, while the plug-in's
// message thread goes on: nothing of the plug-in may be running there at that moment.
TEST_P (HostTest, InstancesDestroyedOffTheMessageThread)
{
    juce::Random random (5);
    for (int cycle = 0; cycle < 15; ++cycle)
    {
        auto plugin = load (GetParam(), 48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 256);
        const int lifetime = 100 + random.nextInt (80);

        std::atomic<bool> destroyed { false };
        std::thread host ([&plugin, &destroyed, lifetime]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) lifetime;
            while (juce::Time::getMillisecondCounter() < end)
            {
                plugin->processBlock (buffer, midi);
                midi.clear();
                juce::Thread::sleep (2);
            }
            plugin->releaseResources();
            plugin.reset();
            destroyed = true;
        });
        while (! destroyed)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        host.join();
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
