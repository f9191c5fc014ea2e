/*
 * Tests the patch-file writer and reader against an OrvProcessor that holds an eight-patch bank
 * with program 2 current. Each test writes files into a temporary folder and calls
 * Orv::savePatchFile or Orv::loadPatchFile. It then checks program 2's name, the plain parameter
 * values and the processor's flags. The cases cover round trips, how written files are named,
 * clamping of read values, inputs that must change nothing, UTF-16 decoding and size limits. The
 * fixture removes the folder and its contents after each test.
 */
#include <gtest/gtest.h>

#include "files/PatchFile.h"
#include "support/EditorTestSupport.h"

using namespace OrvTest;

namespace
{
    // Indices are looked up by name once, before any test runs. The cases below use a float range
    // with a non-zero minimum, a plain float and choice parameters.
    const int hiLoRange = Orv::findParam ("Line B Pitch Hi Lo Range");   // float, 1 to 24
    const int volume = Orv::findParam ("Volume");
    const int octave = Orv::findParam ("Line A Octave");                 // five choices
    const int waveform = Orv::findParam ("Line A saw Osc Waveform");

    // Every test starts from a fresh processor with bankCustom cleared, so a test can see a load
    // set it again.
    struct PatchFiles : ::testing::Test
    {
        OrvProcessor processor;
        juce::TemporaryFile folder;

        PatchFiles()
        {
            // A TemporaryFile only names a path. Creating it as a directory gives the tests
            // somewhere to write.
            folder.getFile().createDirectory();
            installBank (processor, makeBank (8));
            processor.setCurrentProgram (2);
            // bankCustom is cleared after setCurrentProgram and under bankLock, so each test
            // starts from an unmodified bank.
            const juce::ScopedLock lock (processor.bankLock);
            processor.bankCustom = false;
        }

        ~PatchFiles() override { folder.getFile().deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

        juce::File writeText (const juce::String& name, const juce::String& text) const
        {
            auto f = file (name);
            f.replaceWithText (text);
            return f;
        }

        // The value text is inserted verbatim, so callers can pass malformed or out-of-range
        // numbers.
        static juce::String param (int index, const juce::String& value)
        {
            return "<PARAM id=\"" + juce::String (Orv::paramDefs[index].id) + "\" value=\"" + value + "\"/>";
        }
    };
}

TEST_F (PatchFiles, SavedPatchLoadsBackWithItsName)
{
    processor.changeProgramName (2, "A Patch Name That Is Rather Long!!");   // kept as 32 characters
    std::vector<float> saved;
    // Every parameter moves away from its default: choices take index 1, and the others take 37%
    // of their maximum. The value setPlain returns becomes the expectation for the reload.
    for (int k = 0; k < Orv::numParams; ++k)
        saved.push_back (setPlain (processor, k, Orv::paramDefs[k].choiceText != nullptr ? 1.0f : Orv::paramMax (k) * 0.37f));
    // These are captured to show that loading a patch file leaves the trim and the stored bank
    // patch alone, and only changes the live parameters and the name.
    const auto trim = processor.patchTrim.load();
    const auto stored = processor.bank.patches[2].values;

    // Given "pad.txt", the writer swaps the extension for .orv2patch, so no .txt file appears.
    Orv::savePatchFile (processor, file ("pad.txt"));
    const auto written = file ("pad.orv2patch");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (file ("pad.txt").exists());

    const auto text = written.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Orvell2 name=\"A Patch Name That Is Rather Long\">\r\n  <PARAM id=\""));
    EXPECT_TRUE (text.endsWith ("</Orvell2>\r\n"));
    // Three lines come from the declaration, the blank line and the opening tag, plus one line per
    // parameter. Then come the closing tag and the empty string that fromLines yields after the
    // final CRLF.
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 3 + Orv::numParams + 2);

    // Each changed value, name and flag can now only return to its saved state through the load.
    for (int k = 0; k < Orv::numParams; ++k)
        setPlain (processor, k, Orv::paramDefs[k].minValue);
    processor.changeProgramName (2, "Other");
    {
        const juce::ScopedLock lock (processor.bankLock);
        processor.bankCustom = false;
    }
    processor.programChanged = false;

    Orv::loadPatchFile (processor, written);
    for (int k = 0; k < Orv::numParams; ++k)
        EXPECT_NEAR (plain (processor, k), saved[(size_t) k], std::abs (saved[(size_t) k]) * 1.0e-6f + 1.0e-6f) << k;
    EXPECT_EQ (processor.getProgramName (2), "A Patch Name That Is Rather Long");
    EXPECT_TRUE (processor.bankCustom);
    EXPECT_FALSE (processor.programChanged.load());
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (processor.patchTrim.load(), trim);
    EXPECT_EQ (processor.bank.patches[2].values, stored);
}

TEST_F (PatchFiles, SavingNamesTheFileAndNeverLeavesItHalfWritten)
{
    // A target with no extension gets .orv2patch appended.
    Orv::savePatchFile (processor, file ("pad"));
    EXPECT_TRUE (file ("pad.orv2patch").existsAsFile());

    // An empty File writes nothing, so the folder still holds only pad.orv2patch.
    Orv::savePatchFile (processor, {});
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);

    // A target that cannot be written or replaced leaves what is there.
    Orv::savePatchFile (processor, file ("missing/pad"));
    // The missing parent folder is not created for the save.
    EXPECT_FALSE (file ("missing").exists());
    const auto blocked = file ("blocked.orv2patch");
    // Making blocked.orv2patch a directory with a file inside means the save cannot replace it.
    // The count of plain files therefore stays at 1.
    blocked.getChildFile ("inside").create();
    Orv::savePatchFile (processor, blocked);
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Outside the bank the name is empty.
    installBank (processor, {});
    // With an empty bank, program 2 does not exist, yet the name attribute is still written,
    // empty.
    Orv::savePatchFile (processor, file ("empty"));
    const auto xml = juce::parseXML (file ("empty.orv2patch"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("name"));
    EXPECT_EQ (xml->getStringAttribute ("name"), "");
}

TEST_F (PatchFiles, ReaderTakesTheFirstMatchingChildOfAnyTag)
{
    setPlain (processor, volume, 5.0f);
    // The root tag matches regardless of case. The first child whose id matches wins, whatever its
    // tag, so 2.5 from Other beats the PARAM's 9. An id differing only in case and an unknown id
    // are both skipped.
    const auto f = writeText ("any.orv2patch",
        "<orVELL2 name=\"Loaded\">"
        "<Other id=\"" + juce::String (Orv::paramDefs[volume].id) + "\" value=\"2.5\"/>"
        + param (volume, "9") +
        "<PARAM id=\"" + juce::String (Orv::paramDefs[hiLoRange].id).toLowerCase() + "\" value=\"20\"/>"
        "<PARAM id=\"unknown\" value=\"3\"/>"
        "</orVELL2>");

    const float range = plain (processor, hiLoRange);
    Orv::loadPatchFile (processor, f);
    EXPECT_FLOAT_EQ (plain (processor, volume), 2.5f);
    EXPECT_FLOAT_EQ (plain (processor, hiLoRange), range);
    EXPECT_EQ (processor.getProgramName (2), "Loaded");
}

TEST_F (PatchFiles, ValuesAreBroughtIntoTheParametersRange)
{
    struct Case { int index; const char* value; float expected; };
    // Worked cases: a missing value reads 0 and clamps up to the range's minimum of 1. Octave
    // "2.6" rounds to 3, "-4" clamps to 0 and "17" clamps to the last choice, 4. Text that is not
    // a number reads 0. " +2.5e0 dB" yields its leading 2.5. An overflowing exponent clamps to
    // either end of the range, and an underflowing one reads 0.
    const Case cases[] = {
        { hiLoRange, nullptr, 1.0f },     // no value reads 0: the range's minimum
        { octave, nullptr, 0.0f },        // the first choice
        { octave, "2.6", 3.0f },
        { octave, "-4", 0.0f },
        { octave, "17", 4.0f },
        { volume, "1e9", Orv::paramMax (volume) },
        { volume, "loud", 0.0f },
        { volume, "nan", 0.0f },
        { volume, " +2.5e0 dB", 2.5f },
        { volume, "1e99999999999", Orv::paramMax (volume) },
        { volume, "-1e99999999999", 0.0f },
        { volume, "1e-99999999999", 0.0f },
        { waveform, "10", 10.0f },
    };

    for (const auto& c : cases)
    {
        // Each parameter is moved off its expected result first, so a load that skipped it would
        // fail.
        setPlain (processor, c.index, Orv::paramDefs[c.index].choiceText != nullptr ? 1.0f : 3.0f);
        // Without a value attribute the child carries only its id.
        const auto child = c.value != nullptr ? param (c.index, c.value)
                                              : "<PARAM id=\"" + juce::String (Orv::paramDefs[c.index].id) + "\"/>";
        Orv::loadPatchFile (processor, writeText ("v.orv2patch", "<Orvell2>" + child + "</Orvell2>"));
        EXPECT_FLOAT_EQ (plain (processor, c.index), c.expected) << Orv::paramDefs[c.index].name << " " << (c.value ? c.value : "none");
        // A NaN must never reach a parameter, even from the text "nan".
        EXPECT_FALSE (std::isnan (plain (processor, c.index)));
    }
}

TEST_F (PatchFiles, TheNameComesFromTheRootOrTheFile)
{
    std::vector<float> before;
    for (int k = 0; k < Orv::numParams; ++k)
        before.push_back (plain (processor, k));

    // Without a name attribute, the file's name minus its extension is used. An empty attribute is
    // kept as empty, and 40 characters are cut to 32.
    Orv::loadPatchFile (processor, writeText ("pad.orv2patch", "<Orvell2/>"));
    EXPECT_EQ (processor.getProgramName (2), "pad");
    Orv::loadPatchFile (processor, writeText ("pad.orv2patch", "<Orvell2 name=\"\"/>"));
    EXPECT_EQ (processor.getProgramName (2), "");
    Orv::loadPatchFile (processor, writeText ("pad.orv2patch", "<Orvell2 name=\"" + juce::String::repeatedString ("n", 40) + "\"/>"));
    EXPECT_EQ (processor.getProgramName (2), juce::String::repeatedString ("n", 32));

    // Loads that set only a name leave every parameter exactly as it was.
    for (int k = 0; k < Orv::numParams; ++k)
        EXPECT_EQ (plain (processor, k), before[(size_t) k]);
}

TEST_F (PatchFiles, FilesThatAreNoPatchChangeNothing)
{
    processor.changeProgramName (2, "Kept");
    const float value = setPlain (processor, volume, 4.0f);

    // This file's path is used later as an external entity, to show its text never enters the
    // patch.
    const auto secret = writeText ("secret.txt", "top secret");
    const juce::File cases[] = {
        {},
        file ("missing.orv2patch"),
        folder.getFile(),
        writeText ("junk.orv2patch", "this is no xml"),
        writeText ("other.orv2patch", "<Orvell3 name=\"x\">" + param (volume, "1") + "</Orvell3>"),
        writeText ("hang.orv2patch", "<O><P/<?x?>\"/></O>"),     // hung the old reader
        writeText ("laughs.orv2patch", "<!DOCTYPE Orvell2 [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                       "<Orvell2 name=\"&b;\">" + param (volume, "1") + "</Orvell2>"),
    };
    for (const auto& f : cases)
    {
        Orv::loadPatchFile (processor, f);
        EXPECT_EQ (processor.getProgramName (2), "Kept") << f.getFullPathName();
        EXPECT_EQ (plain (processor, volume), value);
    }

    // Processing instructions and text between the elements are well-formed XML, which
    // the old reader looped on; they are read past.
    Orv::loadPatchFile (processor, writeText ("pi.orv2patch", "<Orvell2 name=\"Read\"><?x?>text" + param (volume, "1") + "</Orvell2>"));
    // A processing instruction and stray text before the PARAM are read past, and the PARAM still
    // applies.
    EXPECT_EQ (processor.getProgramName (2), "Read");
    EXPECT_EQ (plain (processor, volume), 1.0f);

    // The document cannot pull other files into the patch.
    Orv::loadPatchFile (processor, writeText ("entity.orv2patch",
        "<?xml version=\"1.0\"?><!DOCTYPE Orvell2 [<!ENTITY e SYSTEM \"" + secret.getFullPathName() + "\">]>"
        "<Orvell2 name=\"&e;\"/>"));
    // Whatever the SYSTEM entity resolves to, the secret file's text does not appear in the name.
    EXPECT_FALSE (processor.getProgramName (2).contains ("secret"));
}

// A UTF-16 file, in either byte order, is read whole: also a name with a character above
// U+FFFF, written as a surrogate pair. A surrogate without its partner reads as U+FFFD.
TEST_F (PatchFiles, Utf16FilesAreReadWithTheirSurrogatePairs)
{
    using Units = std::vector<std::uint16_t>;
    // Collects the UTF-16 code units up to the terminator, so the character 0x1F3B9 yields the two
    // units 0xD83C and 0xDFB9.
    const auto unitsOf = [] (const juce::String& text)
    {
        Units units;
        for (auto* u = text.toUTF16().getAddress(); *u != 0; ++u)
            units.push_back ((std::uint16_t) *u);
        return units;
    };

    const auto keyboard = juce::String::charToString ((juce::juce_wchar) 0x1f3b9);
    const auto replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    struct Case { const char* what; Units name; juce::String expected; };
    // Each name is spliced between the same header and tail, so only the surrogate handling
    // differs between cases.
    const Case cases[] = {
        { "a pair",           unitsOf ("Keys " + keyboard + " Pad"), "Keys " + keyboard + " Pad" },
        { "a high half last", Units { 'a', 0xd83c },                 "a" + replacement },
        { "a low half alone", Units { 0xdfb9, 'b' },                 replacement + "b" },
        { "halves reversed",  Units { 0xdfb9, 0xd83c, 'c' },         replacement + replacement + "c" },
    };

    for (const bool bigEndian : { false, true })
        for (const auto& c : cases)
        {
            Units units = unitsOf ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Orvell2 name=\"");
            units.insert (units.end(), c.name.begin(), c.name.end());
            const auto rest = unitsOf ("\">" + param (volume, "3") + "</Orvell2>\r\n");
            units.insert (units.end(), rest.begin(), rest.end());

            juce::MemoryOutputStream bytes;
            // 0xFEFF written big-endian is FE FF. 0xFFFE written big-endian is FF FE, the
            // little-endian mark, so the mark matches the byte order of the units that follow.
            bytes.writeShortBigEndian (bigEndian ? (short) 0xfeff : (short) 0xfffe);
            for (auto u : units)
            {
                // writeShort writes little-endian, so each unit follows the mark's byte order.
                if (bigEndian)
                    bytes.writeShortBigEndian ((short) u);
                else
                    bytes.writeShort ((short) u);
            }

            const auto f = file ("wide.orv2patch");
            ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getDataSize()));
            processor.changeProgramName (2, "Before");
            setPlain (processor, volume, 6.0f);

            Orv::loadPatchFile (processor, f);
            EXPECT_EQ (processor.getProgramName (2), c.expected) << c.what << (bigEndian ? ", big-endian" : "");
            // Volume reaching 3 shows that the text after the name was decoded in step.
            EXPECT_EQ (plain (processor, volume), 3.0f) << c.what;
        }
}

// A patch file has no binary attributes: "base64:" in a name is text like any other, and
// never a size to allocate (a size of -1 threw out of the load).
TEST_F (PatchFiles, AttributesHoldOnlyTheirText)
{
    setPlain (processor, volume, 4.0f);
    const auto id = juce::String (Orv::paramDefs[volume].id);

    // "base64:value" is just another attribute name. With no plain "value" present, the child
    // reads as 0.
    EXPECT_NO_THROW (Orv::loadPatchFile (processor, writeText ("b.orv2patch",
        "<Orvell2 name=\"Plain\" base64:name=\"-1.\"><PARAM id=\"" + id + "\" base64:value=\"-1.\"/></Orvell2>")));
    EXPECT_EQ (processor.getProgramName (2), "Plain");
    EXPECT_EQ (plain (processor, volume), 0.0f);   // the child has no "value"

    setPlain (processor, volume, 4.0f);
    EXPECT_NO_THROW (Orv::loadPatchFile (processor, writeText ("c.orv2patch",
        "<Orvell2 base64:name=\"QUJD\"><PARAM id=\"" + id + "\" value=\"2\" base64:value=\"MQ==\"/></Orvell2>")));
    // The base64:name attribute is ignored, so the name falls back to the file name, "c". The
    // plain value, 2, applies.
    EXPECT_EQ (processor.getProgramName (2), "c");
    EXPECT_EQ (plain (processor, volume), 2.0f);
}

// Sizes far beyond any patch file are refused at once rather than read in time that grows
// with the square of their size.
TEST_F (PatchFiles, OversizedTreesAreRefusedWhole)
{
    processor.changeProgramName (2, "Kept");
    const float value = setPlain (processor, volume, 4.0f);

    // 40000 empty siblings precede the one real PARAM. The next string instead puts 40000
    // attributes on the root.
    std::string siblings = "<Orvell2 name=\"Big\">";
    for (int i = 0; i < 40000; ++i)
        siblings += "<P/>";
    siblings += (param (volume, "1") + "</Orvell2>").toStdString();

    std::string attributes = "<Orvell2 name=\"Big\"";
    for (int i = 0; i < 40000; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    attributes += (">" + param (volume, "1") + "</Orvell2>").toStdString();

    for (const auto& text : { siblings, attributes })
    {
        // The whole file is refused: neither the name "Big" nor the volume of 1 is applied,
        // although both are well formed.
        Orv::loadPatchFile (processor, writeText ("big.orv2patch", juce::String (text)));
        EXPECT_EQ (processor.getProgramName (2), "Kept");
        EXPECT_EQ (plain (processor, volume), value);
    }
}
