#include <gtest/gtest.h>

#include "files/PatchFile.h"
#include "processor/PluginProcessor.h"
#include "processor/ChunkBytes.h"
#include "processor/XmlTree.h"
#include "processor/ParameterHelpers.h"
#include "processor/StructuredChunks.h"
#include "processor/TextsAtTheBounds.h"

using OrvTest::chunkOf;
using OrvTest::textsAtTheBounds;
using OrvTest::unknownAttributes;

namespace
{
    struct Snapshot
    {
        std::array<float, Orv::numParams> values;
        juce::String bankName;
        juce::StringArray names;
        int patches, program, bankIndex;
        bool custom;
        float trim;

        bool operator== (const Snapshot& o) const
        {
            return values == o.values && bankName == o.bankName && names == o.names && patches == o.patches
                && program == o.program && bankIndex == o.bankIndex && custom == o.custom && trim == o.trim;
        }
    };

    Snapshot snapshotOf (const OrvProcessor& p)
    {
        Snapshot s;
        for (int k = 0; k < Orv::numParams; ++k)
            s.values[(size_t) k] = p.rawParams[(size_t) k]->load();
        s.bankName = p.bank.name;
        for (const auto& patch : p.bank.patches)
            s.names.add (patch.name);
        s.patches = p.bank.patches.size();
        s.program = p.currentProgram.load();
        s.bankIndex = p.bankIndex;
        s.custom = p.bankCustom;
        s.trim = p.patchTrim.load();
        return s;
    }

    struct StateChunk : ::testing::Test
    {
        OrvProcessor processor;

        Snapshot snapshot() const { return snapshotOf (processor); }

        // What a fresh instance holds after restoring the chunk this one saves next.
        Snapshot savedAndRestored()
        {
            const auto saved = save();
            OrvProcessor fresh;
            fresh.setStateInformation (saved.getData(), (int) saved.getSize());
            return snapshotOf (fresh);
        }

        static juce::String textOf (const juce::MemoryBlock& chunk)
        {
            return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
        }

        void setPlain (OrvProcessor& p, int index, float value) { OrvTest::setPlain (p, index, value); }

        juce::MemoryBlock save() { juce::MemoryBlock block; processor.getStateInformation (block); return block; }

        void restore (const juce::MemoryBlock& block) { processor.setStateInformation (block.getData(), (int) block.getSize()); }

        juce::MemoryBlock saveOf (OrvProcessor& p) { juce::MemoryBlock block; p.getStateInformation (block); return block; }

        // A saved chunk with its root attributes replaced by the given ones.
        juce::MemoryBlock withAttributes (const juce::StringPairArray& attributes)
        {
            const auto saved = save();
            auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            for (auto* name : { "program", "bank", "trim", "bankName", "bankData" })
                xml->removeAttribute (name);
            for (auto& key : attributes.getAllKeys())
                xml->setAttribute (key, attributes[key]);
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
            return block;
        }
    };
}

TEST_F (StateChunk, HeaderAndSingleLineXml)
{
    const auto block = save();
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56); EXPECT_EQ (bytes[1], 0x43); EXPECT_EQ (bytes[2], 0x32); EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Orvell2 "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("program=\"0\" bank=\"0\" trim=\""));
    EXPECT_FALSE (text.contains ("bankData"));
    EXPECT_EQ (text.length(), (int) block.getSize() - 9);
}

TEST_F (StateChunk, RejectedChunksChangeNothing)
{
    processor.setCurrentProgram (9);
    setPlain (processor, 33, 2.0f);
    const auto before = snapshot();
    const auto good = save();

    auto withLength = [&] (int length)
    {
        auto copy = good;
        juce::ByteOrder::littleEndianInt (copy.getData());
        std::memcpy (static_cast<char*> (copy.getData()) + 4, &length, 4);
        return copy;
    };
    auto withByte = [&] (size_t offset, char value)
    {
        auto copy = good;
        static_cast<char*> (copy.getData())[offset] = value;
        return copy;
    };

    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock (good.getData(), 8),
        withByte (0, 0x57),
        withLength (0),
        withLength (-5),
        withByte (8, 0),
        chunkOf ("<Orvell2 program=\"3\"><PARAM"),
        chunkOf ("<Other program=\"3\"/>"),
        chunkOf ("not xml at all"),
        chunkOf ("<O><P/<?x?>\"/></O>"),                                  // hung the old reader
        chunkOf ("<Orvell2><PARAM id=\"p24D80FF2\" value=\"10\" value=\"8\"/></Orvell2>"),
    };

    OrvProcessor other;
    for (const auto& chunk : cases)
    {
        setPlain (other, 33, 9.0f);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_TRUE (snapshot() == before);
    }
    processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (snapshot() == before);
}

TEST_F (StateChunk, RoundTripIntoAFreshInstance)
{
    processor.setCurrentProgram (17);
    setPlain (processor, 33, 3.25f);
    setPlain (processor, 23, 0.0f);
    processor.patchTrim = 0.75f;
    const auto chunk = save();

    OrvProcessor fresh;
    fresh.programChanged = false;
    fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
    for (int k = 0; k < Orv::numParams; ++k)
        EXPECT_EQ (fresh.rawParams[(size_t) k]->load(), processor.rawParams[(size_t) k]->load()) << k;
    EXPECT_EQ (fresh.getCurrentProgram(), 17);
    EXPECT_EQ (fresh.patchTrim.load(), 0.75f);
    EXPECT_EQ (fresh.bankIndex, 0);
    EXPECT_FALSE (fresh.bankCustom);
    EXPECT_FALSE (fresh.programChanged.load());   // a restore selects no program
}

TEST_F (StateChunk, CustomBankRoundTrip)
{
    processor.changeProgramName (2, "Pad, wide\nand warm");
    auto& patch = processor.bank.patches.getReference (4);
    patch.values.set (33, 0.123456f);
    patch.values.set (0, -12.25f);
    processor.bank.name = "My Bank";
    processor.currentProgram = 4;
    const auto chunk = save();

    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (chunk.getData()) + 8));
    EXPECT_TRUE (text.contains ("bankName=\"My Bank\""));
    EXPECT_TRUE (text.contains (",-12.25000,"));

    OrvProcessor fresh;
    fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (fresh.bankCustom);
    EXPECT_EQ (fresh.bankIndex, 0);
    EXPECT_EQ (fresh.bank.name, "My Bank");
    ASSERT_EQ (fresh.getNumPrograms(), 128);
    EXPECT_EQ (fresh.getProgramName (2), "Pad  wide and warm");
    EXPECT_EQ (fresh.getCurrentProgram(), 4);

    const auto& restored = fresh.bank.patches.getReference (4);
    EXPECT_EQ (restored.values[33], 0.12346f);
    EXPECT_EQ (restored.values[0], -12.25f);
    EXPECT_EQ (restored.values.size(), Orv::numParams);
    for (const auto& p : fresh.bank.patches)
        EXPECT_EQ (p.trim, 1.0f);
}

TEST_F (StateChunk, AttributePaths)
{
    struct Case
    {
        const char* program; const char* bank; const char* trim; const char* bankName; const char* bankData;
        int expectPatches; int expectProgram; int expectIndex; bool expectCustom; float expectTrim; const char* expectName;
    };
    const Case cases[] = {
        // no bankData, no bank: built-in bank 0, not custom
        { "5", nullptr, "0.5", nullptr, nullptr, 128, 5, 0, false, 0.5f, "Orvell 2 (built in)" },
        // built-in bank by index
        { "2", "3", nullptr, nullptr, nullptr, 128, 2, 3, false, 1.0f, "Factory Re-tuned" },
        // bank out of range: bank stays (the custom one installed beforehand)
        { "999", "7", "2", nullptr, nullptr, 1, 0, 9, true, 2.0f, "Before" },
        { "-4", "-1", nullptr, nullptr, nullptr, 1, 0, 9, true, 1.0f, "Before" },
        // custom bank, bank absent: index -1
        { "1", nullptr, nullptr, "Mine", "One\nTwo,1,2\n", 2, 1, -1, true, 1.0f, "Mine" },
        // bankData of line breaks only: bank stays, index from "bank" or -1
        { nullptr, nullptr, nullptr, "Mine", "\n\r\n\n", 1, 0, -1, true, 1.0f, "Before" },
        // a non-finite trim reads as the default
        { nullptr, "2", "1e999", nullptr, nullptr, 128, 0, 2, false, 1.0f, "Default" },
        // a trim no bank holds (not finite, negative, or far above every measured one)
        // reads as the default; one with no leading number still reads 0
        { nullptr, "2", "3.4e38", nullptr, nullptr, 128, 0, 2, false, 1.0f, "Default" },
        { nullptr, "2", "1e30", nullptr, nullptr, 128, 0, 2, false, 1.0f, "Default" },
        { nullptr, "2", "-0.5", nullptr, nullptr, 128, 0, 2, false, 1.0f, "Default" },
        { nullptr, "2", "16.5", nullptr, nullptr, 128, 0, 2, false, 1.0f, "Default" },
        { nullptr, "2", "12", nullptr, nullptr, 128, 0, 2, false, 12.0f, "Default" },
        { nullptr, "2", "loud", nullptr, nullptr, 128, 0, 2, false, 0.0f, "Default" },
        // absurd numbers saturate instead of overflowing
        { "-2147483648", "99999999999999999999", nullptr, nullptr, nullptr, 1, 0, 9, true, 1.0f, "Before" },
    };

    for (const auto& c : cases)
    {
        processor.bank.name = "Before";
        processor.bank.patches.clear();
        processor.bank.patches.add ({ "Only", {}, 1.0f });
        processor.bankIndex = 9;
        processor.bankCustom = true;

        juce::StringPairArray attributes;
        if (c.program)  attributes.set ("program", c.program);
        if (c.bank)     attributes.set ("bank", c.bank);
        if (c.trim)     attributes.set ("trim", c.trim);
        if (c.bankName) attributes.set ("bankName", c.bankName);
        if (c.bankData) attributes.set ("bankData", c.bankData);
        restore (withAttributes (attributes));

        SCOPED_TRACE (juce::String (c.program) + " " + juce::String (c.bank) + " " + juce::String (c.bankData));
        EXPECT_EQ (processor.bank.patches.size(), c.expectPatches);
        EXPECT_EQ (processor.getCurrentProgram(), c.expectProgram);
        EXPECT_EQ (processor.bankIndex, c.expectIndex);
        EXPECT_EQ (processor.bankCustom, c.expectCustom);
        EXPECT_EQ (processor.patchTrim.load(), c.expectTrim);
        EXPECT_EQ (processor.bank.name, c.expectName);
    }
}

// A bank text of line breaks alone changes no bank; a built-in bank in place keeps its index,
// so that the next saved chunk restores the bank that plays.
TEST_F (StateChunk, ABankTextWithoutPatchesLeavesABuiltInBankWhole)
{
    restore (withAttributes ({}));
    juce::StringPairArray attributes;
    attributes.set ("bank", "3");
    restore (withAttributes (attributes));
    ASSERT_EQ (processor.bankIndex, 3);

    for (const char* bank : std::initializer_list<const char*> { "5", "-1", nullptr })
    {
        attributes.clear();
        attributes.set ("bankData", "\n\r\n");
        if (bank != nullptr)
            attributes.set ("bank", bank);
        restore (withAttributes (attributes));

        EXPECT_EQ (processor.bankIndex, 3);
        EXPECT_FALSE (processor.bankCustom);
        EXPECT_EQ (processor.bank.name, "Factory Re-tuned");
        EXPECT_TRUE (savedAndRestored() == snapshot());
    }
}

TEST_F (StateChunk, ForeignAttributesAndChildrenSurviveAndRootCaseIsIgnored)
{
    auto chunk = chunkOf ("<?xml version=\"1.0\"?><ORVELL2 program=\"3\" colour=\"blue\">"
                          "<PARAM id=\"p24D80FF2\" value=\"1.5\"/><PARAM id=\"pFFFFFFFF\" value=\"7\"/></ORVELL2>");
    restore (chunk);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.rawParams[33]->load(), 1.5f);

    const auto saved = save();
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (saved.getData()) + 8));
    EXPECT_TRUE (text.contains ("colour=\"blue\""));
    EXPECT_TRUE (text.contains ("pFFFFFFFF"));
}

TEST_F (StateChunk, LengthFieldLongerThanTheBlock)
{
    auto chunk = chunkOf ("<Orvell2 program=\"6\"/>");
    const int tooLong = 100000;
    std::memcpy (static_cast<char*> (chunk.getData()) + 4, &tooLong, 4);
    restore (chunk);
    EXPECT_EQ (processor.getCurrentProgram(), 6);
}

TEST_F (StateChunk, InvalidUtf8IsRejected)
{
    // Found by the state fuzzer: a broken multi-byte sequence inside the bank text made the
    // string splitter read outside its buffer.
    processor.setCurrentProgram (9);
    const auto before = snapshot();
    for (const char* text : { "<Orvell2 program=\"2\" bankData=\"A\xf0,1\nB\xc3\"/>",
                              "<Orvell2 program=\"2\" bankName=\"\xff\xfe\"/>",
                              "<Orvell2 program=\"2\" trim=\"0.5\xe2\x82\"/>" })
    {
        restore (chunkOf (text));
        EXPECT_TRUE (snapshot() == before) << text;
    }
}

TEST_F (StateChunk, ParameterValuesThatAreNoNumberReadZero)
{
    restore (chunkOf ("<Orvell2><PARAM id=\"p24D80FF2\" value=\"nan\"/><PARAM id=\"p5FD3C8E9\" value=\"1e99999999999\"/>"
                      "<PARAM id=\"p598B3246\" value=\"abc\"/><OTHER id=\"x\" value=\"nan\"/></Orvell2>"));
    EXPECT_EQ (processor.rawParams[33]->load(), 0.0f);     // "Volume"
    EXPECT_EQ (processor.rawParams[9]->load(), 9.0f);      // "Line A LPF Resonance": its maximum
    EXPECT_EQ (processor.rawParams[8]->load(), 0.0f);      // "Line B LFO Rate"
    for (auto* raw : processor.rawParams)
        EXPECT_TRUE (std::isfinite (raw->load()));

    const auto saved = save();
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (saved.getData()) + 8));
    EXPECT_TRUE (text.contains ("<OTHER id=\"x\" value=\"nan\"/>"));
}

// A value text between two floats sets the parameter to one of them; the next save must name
// that float, not a text that reads as its neighbour.
TEST_F (StateChunk, AValueBetweenTwoFloatsComesBackAsTheFloatItSet)
{
    const int ringMod = Orv::findParam ("Ring Mod Mixer Volume");   // 0 to 4
    restore (chunkOf ("<Orvell2><PARAM id=\"" + std::string (Orv::paramDefs[ringMod].id)
                      + "\" value=\"0.19518584758043292\"/></Orvell2>"));
    EXPECT_EQ (processor.rawParams[(size_t) ringMod]->load(), 0.1951858550310135f);
    EXPECT_TRUE (savedAndRestored() == snapshot());
}

// A chunk that names only some parameters leaves the others as they are, and whatever a
// restore accepts is what the next save writes.
TEST_F (StateChunk, ParametersNoChildNamesKeepTheirValues)
{
    processor.setCurrentProgram (5);
    setPlain (processor, 9, 7.25f);                         // "Line A LPF Resonance"
    const auto before = snapshot();

    restore (chunkOf ("<Orvell2 program=\"5\"><PARAM id=\"p24D80FF2\" value=\"1.5\"/>"
                      "<PARAM id=\"p598B3246\"/></Orvell2>"));
    auto expected = before.values;
    expected[33] = 1.5f;                                    // "Volume", named with a value
    expected[8] = Orv::bankToParam (8, Orv::paramDefs[8].defaultValue);   // named, no value: its default
    EXPECT_TRUE (snapshot().values == expected);

    const auto saved = save();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    int params = 0;
    for (auto* child : xml->getChildIterator())
    {
        ++params;
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
    }
    EXPECT_EQ (params, Orv::numParams);

    OrvProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    for (int k = 0; k < Orv::numParams; ++k)
        EXPECT_EQ (fresh.rawParams[(size_t) k]->load(), expected[(size_t) k]) << Orv::paramDefs[k].name;
}

// A name given with control characters keeps them as blanks from the moment it enters, so
// the name shown is the one that comes back. A chunk of an earlier version, which stored such
// characters as references that XML itself forbids, still restores.
TEST_F (StateChunk, NamesWithControlCharactersStillRestore)
{
    processor.changeProgramName (4, juce::String ("Tab\tand") + juce::String::charToString ((juce::juce_wchar) 1) + "one");
    EXPECT_EQ (processor.getProgramName (4), "Tab and one");
    setPlain (processor, 33, 3.5f);
    const auto saved = save();

    OrvProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (fresh.rawParams[33]->load(), 3.5f);
    EXPECT_TRUE (fresh.bankCustom);
    EXPECT_EQ (fresh.getProgramName (4), processor.getProgramName (4));

    restore (chunkOf ("<Orvell2 bankName=\"Old\" bankData=\"Bell&#1;Tone,1&#10;\"/>"));
    EXPECT_TRUE (processor.bankCustom);
    EXPECT_EQ (processor.getNumPrograms(), 1);
}

// Neither format has binary attributes. The framework's tree reader decodes any attribute
// named "base64:NAME" as binary data: a size of -1 threw out of the host call, a large one
// allocated gigabytes, and one beside a plain "bankData" gave the tree two of them.
TEST_F (StateChunk, AttributesHoldOnlyTheirText)
{
    const char* const cases[] = {
        "<Orvell2 program=\"3\" bank=\"2\" base64:x=\"-1.\"/>",
        "<Orvell2 program=\"3\" bank=\"2\" bankData=\"\" base64:bankData=\"3.AAAA\"/>",
        "<Orvell2 program=\"3\" bank=\"2\" base64:bankData=\"3.AAAA\"/>",
    };

    for (const char* text : cases)
    {
        processor.changeProgramName (0, "Mine");
        EXPECT_NO_THROW (restore (chunkOf (text))) << text;

        const auto live = snapshot();
        EXPECT_EQ (live.program, 3) << text;
        EXPECT_EQ (live.bankIndex, 2) << text;
        EXPECT_FALSE (live.custom) << text;

        const auto saved = save();
        const auto base64 = juce::String (text).fromFirstOccurrenceOf ("base64:", true, false).upToFirstOccurrenceOf ("/>", false, false);
        EXPECT_TRUE (textOf (saved).contains (base64)) << text;
        EXPECT_TRUE (savedAndRestored() == live) << text;
    }
}

// A restore keeps what other writers put into the tree, and a save adds the bank, the trim
// and a child for every parameter. Whatever a restore accepts, the chunk saved next must be
// accepted too and restore the same state, byte for byte; and so must the patch file saved
// next.
TEST_F (StateChunk, WhatARestoreKeepsIsSavedWithinTheReadersBounds)
{
    for (const auto& c : textsAtTheBounds())
    {
        processor.setCurrentProgram (0);
        restore (chunkOf (c.text));
        ASSERT_EQ (processor.getCurrentProgram(), 1) << c.what;      // accepted

        const auto saved = save();
        OrvProcessor fresh;
        fresh.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (snapshotOf (fresh) == snapshot()) << c.what;
        EXPECT_TRUE (saveOf (fresh) == saved) << c.what;

        setPlain (processor, 33, 2.5f);
        const juce::TemporaryFile patch (".orv2patch");
        Orv::savePatchFile (processor, patch.getFile());
        OrvProcessor other;
        Orv::loadPatchFile (other, patch.getFile());
        EXPECT_EQ (other.rawParams[33]->load(), 2.5f) << c.what;
        EXPECT_EQ (other.getProgramName (0), processor.getProgramName (1)) << c.what;
    }
}

// Of other writers' content a restore keeps root attributes and children in document order
// while its budget lasts, and every parameter's child whatever comes before it. Of several
// children that name one parameter the last gives the value, and only it is saved again.
TEST_F (StateChunk, ForeignContentIsKeptInOrderWithinABudget)
{
    const auto volume = std::string (Orv::paramDefs[Orv::findParam ("Volume")].id);
    std::string text = "<Orvell2" + unknownAttributes (64) + "><PARAM id=\"" + volume + "\" value=\"1\"/>";
    for (int i = 0; i < 4000; ++i)
        text += "<U n=\"" + std::to_string (i) + "\"/>";
    text += "<PARAM id=\"" + volume + "\" value=\"2.5\"/></Orvell2>";
    restore (chunkOf (text));
    EXPECT_EQ (processor.rawParams[33]->load(), 2.5f);

    const auto saved = save();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("u58"));
    EXPECT_FALSE (xml->hasAttribute ("u59"));
    EXPECT_EQ (xml->getNumAttributes(), Orv::XmlBounds::maxAttributesPerElement - 2);   // no bank written

    int unknown = 0, volumes = 0;
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("U"))
        {
            EXPECT_EQ (child->getIntAttribute ("n"), unknown++);
        }
        else if (child->getStringAttribute ("id") == juce::String (volume))
        {
            ++volumes;
            EXPECT_EQ (child->getDoubleAttribute ("value"), 2.5);
        }
    }
    EXPECT_EQ (unknown, Orv::XmlBounds::maxElements - 1 - Orv::numParams);
    EXPECT_EQ (volumes, 1);
}

// Sizes far beyond any chunk refuse the whole chunk at once: reading them took time growing
// with the square of their size, and so did every later save.
TEST_F (StateChunk, OversizedTreesAreRefusedWhole)
{
    processor.setCurrentProgram (9);
    const auto before = snapshot();

    std::string siblings = "<Orvell2 program=\"2\">";
    for (int i = 0; i < 40000; ++i)
        siblings += "<P/>";
    siblings += "</Orvell2>";

    std::string attributes = "<Orvell2 program=\"2\"";
    for (int i = 0; i < 40000; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    attributes += "/>";

    for (const auto& text : { siblings, attributes })
    {
        restore (chunkOf (text));
        EXPECT_TRUE (snapshot() == before) << text.substr (0, 40);
    }
}

// A bank text of more programs than any bank holds is refused with its chunk: every later
// save would write and every restore read hundreds of megabytes.
TEST_F (StateChunk, BankTextOfTooManyProgramsIsRefused)
{
    struct Case { int lines; bool accepted; };
    const Case cases[] = { { 20000, true }, { Orv::maxPrograms, true }, { Orv::maxPrograms + 1, false }, { 200000, false } };

    for (const auto& c : cases)
    {
        processor.setCurrentProgram (9);
        const auto before = snapshot();

        std::string lines;
        for (int i = 0; i < c.lines; ++i)
            lines += "n&#10;";
        restore (chunkOf ("<Orvell2 program=\"5\" bank=\"-1\" bankName=\"Big\" bankData=\"" + lines + "\"/>"));

        if (c.accepted)
        {
            EXPECT_EQ (processor.getNumPrograms(), c.lines);
            EXPECT_EQ (processor.getCurrentProgram(), 5);
        }
        else
        {
            EXPECT_TRUE (snapshot() == before) << c.lines;
        }
        restore (chunkOf ("<Orvell2 bank=\"0\"/>"));
    }
}

// A trim no bank holds would drive the output to infinity (NaN from silence) or full scale.
TEST_F (StateChunk, ATrimNoBankHoldsNeverReachesTheOutput)
{
    setPlain (processor, Orv::findParam ("Volume"), 10.0f);
    const auto withTrim = [&] (const char* trim)
    {
        auto chunk = save();
        auto text = textOf (chunk);
        const auto at = text.indexOf ("trim=\"");
        text = text.substring (0, at + 6) + trim + text.substring (text.indexOfChar (at + 6, '"'));
        return chunkOf (text.toStdString());
    };

    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    restore (withTrim ("3.4e38"));

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    for (int block = 0; block < 16; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << block << " " << i;
    }
}

// A value that a setting rounds, clamps or cannot hold exactly is written back as the value the
// setting holds. From the first save on, restoring and saving again gives the same bytes, in a
// fresh instance and in one that saved before; the parameter holds the value its child says.
TEST_F (StateChunk, ValuesASettingRoundsOrClampsAreSavedAsItHoldsThem)
{
    struct Case { const char* name; const char* text; float expected; float tolerance; };
    const float lpfMax = Orv::paramMax (Orv::findParam ("Line A LPF Resonance"));
    const Case cases[] = {
        { "Bit Crush Tone", "2.07673216", 2.07673216f, 1.0e-6f },   // none it holds exactly: the nearest
        { "Ribbon Mode", "0.3", 0.0f, 0.0f },                        // a choice: its nearest index
        { "Ribbon Mode", "2.6", 3.0f, 0.0f },
        { "Ribbon Mode", "-77", 0.0f, 0.0f },
        { "Line A LPF Resonance", "-77", 0.0f, 0.0f },               // beyond the range: its limit
        { "Line A LPF Resonance", "inf", lpfMax, 0.0f },
        { "Line A LPF Resonance", "1e39", lpfMax, 0.0f },            // beyond the float range
        { "Line A LPF Resonance", "-1e400", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const int k = Orv::findParam (c.name);
        const auto chunk = chunkOf ("<Orvell2><PARAM id=\"" + std::string (Orv::paramDefs[k].id) + "\" value=\"" + c.text + "\"/></Orvell2>");

        std::vector<juce::MemoryBlock> saves;
        for (const bool savedBefore : { false, true })
        {
            OrvProcessor instance;
            if (savedBefore)
            {
                setPlain (instance, k, c.expected);
                saveOf (instance);
            }
            instance.setStateInformation (chunk.getData(), (int) chunk.getSize());
            const float held = instance.rawParams[(size_t) k]->load();
            EXPECT_NEAR (held, c.expected, c.tolerance) << c.name << " " << c.text;

            const auto first = saveOf (instance);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ ((float) xml->getChildByAttribute ("id", Orv::paramDefs[k].id)->getDoubleAttribute ("value"), held)
                << c.name << " " << c.text;

            // Several reopenings in the same instance, and one in a fresh instance.
            for (int reopening = 0; reopening < 4; ++reopening)
            {
                instance.setStateInformation (first.getData(), (int) first.getSize());
                EXPECT_TRUE (saveOf (instance) == first) << c.name << " " << c.text << " reopening " << reopening;
            }
            OrvProcessor fresh;
            fresh.setStateInformation (first.getData(), (int) first.getSize());
            EXPECT_EQ (fresh.rawParams[(size_t) k]->load(), held) << c.name << " " << c.text;
            EXPECT_TRUE (saveOf (fresh) == first) << c.name << " " << c.text;
            saves.push_back (first);
        }
        EXPECT_TRUE (saves[0] == saves[1]) << c.name << " " << c.text << ": fresh and saved-before instances differ";
    }
}

// Values set as knobs and hosts set them come back exactly wherever the parameter keeps them
// through its own normalised form. In a range that starts away from zero a few values are not
// kept (a host that sets the value it was told moves them too); those come back within a few
// float steps, once, and the chunk saved then comes back exactly.
TEST_F (StateChunk, ValuesSetThroughTheParametersComeBack)
{
    OrvProcessor other, third;
    juce::Random random (29);
    const int k = Orv::findParam ("Bit Crush Tone");
    auto* parameter = processor.parameters.getParameter (Orv::paramDefs[k].id);
    int exact = 0;
    for (int i = 0; i < 1000; ++i)
    {
        parameter->setValueNotifyingHost (random.nextFloat());
        const float set = processor.rawParams[(size_t) k]->load();
        const auto saved = save();
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        const float back = other.rawParams[(size_t) k]->load();

        if (parameter->convertFrom0to1 (parameter->convertTo0to1 (set)) == set)
        {
            EXPECT_EQ (back, set) << i;
            ++exact;
            continue;
        }
        EXPECT_NEAR (back, set, 8.0f * std::numeric_limits<float>::epsilon() * set) << i;
        const auto again = saveOf (other);
        third.setStateInformation (again.getData(), (int) again.getSize());
        EXPECT_EQ (third.rawParams[(size_t) k]->load(), back) << i;
    }
    EXPECT_GT (exact, 980);
}

// Whatever a restore accepts, the chunk saved next restores the same state in another instance
// and saves there in the same bytes; restored again where it was saved, it saves the same bytes
// too. Chunks are built near every bound of the reader, with values between steps, beyond the
// range and beyond the float range, and content nested under parameters' children and under
// unknown elements; each goes into a fresh instance and into one that restored and saved the
// chunks before it (the fixture's). A parameter takes the value its last child names (its
// default without one), clamped to its range and rounded to a choice; the others keep theirs.
TEST_F (StateChunk, StructuredChunksNearEveryBoundSaveAsAFixedPoint)
{
    OrvTest::StructuredChunks chunks (processor, 2029);
    int accepted = 0, refused = 0;

    for (int i = 0; i < 48; ++i)
    {
        const auto chunk = chunks.next();
        const auto bytes = chunkOf (chunk.text);
        const auto trace = "chunk " + std::to_string (i) + ", " + std::to_string (chunk.text.size()) + " bytes";
        ++(chunk.withinBounds ? accepted : refused);

        OrvProcessor fresh;
        for (auto* each : { &fresh, &processor })
        {
            auto& instance = *each;
            const auto where = trace + (each == &fresh ? ", fresh" : ", saved before");
            const auto before = snapshotOf (instance);
            instance.setStateInformation (bytes.getData(), (int) bytes.getSize());

            if (! chunk.withinBounds)
            {
                EXPECT_TRUE (snapshotOf (instance) == before) << where;
                continue;
            }

            for (int k = 0; k < Orv::numParams; ++k)
            {
                const float held = instance.rawParams[(size_t) k]->load();
                const auto named = chunk.values.find (k);
                if (named == chunk.values.end())
                {
                    EXPECT_EQ (held, before.values[(size_t) k]) << where << ", " << Orv::paramDefs[k].name;
                    continue;
                }

                const auto range = instance.parameters.getParameter (Orv::paramDefs[k].id)->getNormalisableRange();
                double expected = Orv::bankToParam (k, Orv::paramDefs[k].defaultValue);
                if (named->second.has_value())
                {
                    expected = std::strtod (named->second->c_str(), nullptr);
                    expected = std::isnan (expected) ? 0.0 : juce::jlimit ((double) range.start, (double) range.end, expected);
                    if (range.interval > 0.0f)   // a choice: the nearest index, halves to the even one
                        expected = range.start + range.interval * std::nearbyint ((expected - range.start) / range.interval);
                }
                EXPECT_NEAR (held, expected, 1.0e-6 * juce::jmax (1.0, std::abs (expected)))
                    << where << ", " << Orv::paramDefs[k].name << " = \"" << named->second.value_or ("(none)") << "\"";
            }

            const auto first = saveOf (instance);
            OrvProcessor other;
            other.setStateInformation (first.getData(), (int) first.getSize());
            EXPECT_TRUE (snapshotOf (other) == snapshotOf (instance)) << where;
            EXPECT_TRUE (saveOf (other) == first) << where;
            instance.setStateInformation (first.getData(), (int) first.getSize());
            EXPECT_TRUE (saveOf (instance) == first) << where;
        }
    }
    // The chunks reach both sides of the bounds.
    EXPECT_GT (accepted, 12);
    EXPECT_GT (refused, 4);
}
