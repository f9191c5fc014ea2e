/*
 * Tests reading and writing bank files through readBankData, writeBankData, saveBankFile and
 * loadBankFile. Bytes crafts a file piece by piece: a 160-byte header, then the chunk start with
 * the identifiers and program count, then one marked name per program and one record per
 * identifier, each record ending in a trailer. read copies the bytes into a buffer of exactly
 * their size before parsing. The BankFiles fixture gives each test a processor, a counter of host
 * notices and a scratch folder, so loadBankFile can be checked for what it installs, or for
 * leaving the processor as it was when a file is damaged.
 */
#include <gtest/gtest.h>

#include "files/BankFile.h"
#include "files/BankFileActions.h"
#include "support/EditorTestSupport.h"

#include <algorithm>
#include <random>

using namespace OrvTest;
namespace Message = Orv::BankFileMessage;

namespace
{
    constexpr int catalogueSize = Orv::numParams;

    // Drops the first character of a parameter id and reads the rest as hex, so "p0E4BE265" gives
    // 0x0E4BE265.
    std::uint32_t idOf (int index)
    {
        return (std::uint32_t) juce::String (Orv::paramDefs[index].id).substring (1).getHexValue64();
    }

    int indexOfName (const char* name)
    {
        return Orv::findParam (name);
    }

    /** Bank file bytes put together piece by piece. */
    struct Bytes
    {
        juce::MemoryOutputStream out;

        // The header is a 4-byte magic, a size field left at 0, a 4-byte kind, a big-endian 2 and
        // a 4-byte plug-in id, followed by 140 zeros to make 160 bytes. The defaults match what
        // the round trip below finds in a written file.
        Bytes& header (const char* a = "CcnK", const char* b = "FBCh", const char* id = "ORVL")
        {
            out.write (a, 4);
            out.writeIntBigEndian (0);
            out.write (b, 4);
            out.writeIntBigEndian (2);
            out.write (id, 4);
            out.writeRepeatedByte (0, 160 - 20);
            return *this;
        }

        // Chunk tag, n, the identifiers and P.
        Bytes& start (const std::vector<std::uint32_t>& ids, int programs, int n = -1)
        {
            // writeInt is little-endian, so 852174, which is 0x000D00CE, is written as ce 00 0d
            // 00. A non-negative n overrides the count, so a file can claim more identifiers than
            // it lists.
            out.writeInt (852174);
            out.writeInt (n < 0 ? (int) ids.size() : n);
            for (auto id : ids)
                out.writeInt ((int) id);
            out.writeInt (programs);
            return *this;
        }

        // A name is a marker, then either a length byte or 255 followed by a 16-bit length, then
        // that many little-endian UTF-16 units. A short-form length therefore tops out at 254.
        Bytes& name (const std::vector<std::uint16_t>& units, bool longForm = false)
        {
            marker();
            if (longForm)
            {
                out.writeByte ((char) 255);
                out.writeShort ((short) units.size());
            }
            else
                out.writeByte ((char) units.size());
            for (auto u : units)
                out.writeShort ((short) u);
            return *this;
        }

        Bytes& name (const juce::String& text)
        {
            std::vector<std::uint16_t> units;
            for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
                units.push_back ((std::uint16_t) *p.getAddress());
            // Texts over 254 units take the long form, because a length byte of 255 would read as
            // the long-form escape.
            return name (units, units.size() > 254);
        }

        Bytes& marker()
        {
            out.writeByte ((char) 0xff);
            out.writeByte ((char) 0xfe);
            out.writeByte ((char) 0xff);
            return *this;
        }

        // A record is a type (6 for floats, 0 for ints), a count, the values and a trailer.
        Bytes& floats (const std::vector<float>& values, int trailerLength = 0)
        {
            out.writeInt (6);
            out.writeInt ((int) values.size());
            for (float v : values)
                out.writeFloat (v);
            return trailer (trailerLength);
        }

        Bytes& ints (const std::vector<int>& values)
        {
            out.writeInt (0);
            out.writeInt ((int) values.size());
            for (int v : values)
                out.writeInt (v);
            return trailer (0);
        }

        // A trailer is -1, a marker and a length byte, followed by that many units filled with
        // 0x41 bytes. A length of 0 makes the trailer 8 bytes long.
        Bytes& trailer (int length)
        {
            out.writeInt (-1);
            marker();
            out.writeByte ((char) length);
            out.writeRepeatedByte (0x41, (size_t) (2 * length));
            return *this;
        }

        Bytes& raw (std::initializer_list<int> bytes)
        {
            for (int b : bytes)
                out.writeByte ((char) b);
            return *this;
        }

        Bytes& zeros (size_t n)
        {
            out.writeRepeatedByte (0, n);
            return *this;
        }

        juce::MemoryBlock block() const { return out.getMemoryBlock(); }
    };

    Orv::BankFileContents read (const juce::MemoryBlock& data, const juce::String& name = "Crafted")
    {
        // A heap block of exactly the file's size, so that a read past it is caught.
        std::vector<std::uint8_t> exact (static_cast<const std::uint8_t*> (data.getData()),
                                         static_cast<const std::uint8_t*> (data.getData()) + data.getSize());
        return Orv::readBankData (exact.empty() ? nullptr : exact.data(), exact.size(), name);
    }

    Orv::Bank namedBank (int programs)
    {
        auto bank = makeBank (programs);
        // Names run Name0000, Name0001 and so on, 8 units each.
        for (int j = 0; j < programs; ++j)
            bank.patches.getReference (j).name = "Name" + juce::String (j).paddedLeft ('0', 4);
        return bank;
    }

    struct BankFiles : ::testing::Test
    {
        OrvProcessor processor;
        HostEvents host { processor };
        // The temporary file's path is used as a folder, created in the constructor and removed
        // with all its contents in the destructor.
        juce::TemporaryFile folder;

        BankFiles() { folder.getFile().createDirectory(); }
        ~BankFiles() override { folder.getFile().deleteRecursively(); }

        juce::File write (const juce::MemoryBlock& data, const juce::String& name = "Crafted.fxb")
        {
            auto file = folder.getFile().getChildFile (name);
            file.replaceWithData (data.getData(), data.getSize());
            return file;
        }
    };
}

//==============================================================================
TEST_F (BankFiles, RoundTripHasTheExactLayoutAndSize)
{
    const auto bank = namedBank (128);
    const auto data = Orv::writeBankData (bank, 17);
    const auto* bytes = static_cast<const std::uint8_t*> (data.getData());

    // Header 160, chunk start 12, and 188 identifiers × 4 = 752. Each of the 128 names takes
    // marker 3 + length 1 + 8 units × 2 = 20 bytes. Each of the 188 records takes type 4 + count 4
    // + 128 floats × 4 + trailer 8 = 528 bytes.
    const size_t expectedSize = 160 + 12 + 752 + 128 * 20 + 188 * 528;
    ASSERT_EQ (data.getSize(), expectedSize);

    EXPECT_EQ (std::memcmp (bytes, "CcnK", 4), 0);
    // Offset 4 holds the size after the first 8 bytes, and offset 156 holds the chunk size after
    // the 160-byte header.
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 4), expectedSize - 8);
    EXPECT_EQ (std::memcmp (bytes + 8, "FBCh", 4), 0);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 12), 2u);
    EXPECT_EQ (std::memcmp (bytes + 16, "ORVL", 4), 0);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 20), 1u);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 24), 128u);
    // Offset 28 carries the second argument of writeBankData.
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 28), 17u);
    for (int i = 32; i < 156; ++i)
        ASSERT_EQ (bytes[i], 0) << i;
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 156), expectedSize - 160);
    const std::uint8_t start[] = { 0xce, 0x00, 0x0d, 0x00, 188, 0, 0, 0, 0x65, 0xe2, 0x4b, 0x0e };   // tag, n, "p0E4BE265"
    EXPECT_EQ (std::memcmp (bytes + 160, start, sizeof start), 0);

    // The bank name comes from the name passed to readBankData, not from the bytes.
    const auto back = read (data, "Pads");
    ASSERT_TRUE (back.error.isEmpty()) << back.error;
    EXPECT_EQ (back.bank.name, "Pads");
    ASSERT_EQ (back.bank.patches.size(), 128);
    for (int j = 0; j < 128; ++j)
    {
        const auto& a = bank.patches.getReference (j);
        const auto& b = back.bank.patches.getReference (j);
        EXPECT_EQ (b.name, a.name);
        EXPECT_EQ (b.trim, 1.0f);
        ASSERT_EQ (b.values.size(), catalogueSize);
        for (int k = 0; k < catalogueSize; ++k)
        {
            // Parameters with choice text come back rounded by roundChoice, and all others come
            // back bit for bit.
            const float expected = Orv::paramDefs[k].choiceText != nullptr ? (float) Orv::roundChoice (a.values[k]) : a.values[k];
            ASSERT_EQ (b.values[k], expected) << j << " " << k;
        }
    }
}

TEST_F (BankFiles, NamesKeep254CodeUnitsAndCharactersBeyondTheBasicPlane)
{
    auto bank = namedBank (4);
    const juce::String emoji = juce::String::fromUTF8 ("Pad \xf0\x9f\x8e\xb9 \xc3\xa4");
    bank.patches.getReference (0).name = juce::String::repeatedString ("x", 300);
    bank.patches.getReference (1).name = emoji;
    // 253 units plus a two-unit pair make 255, one past the limit, so the whole pair is dropped.
    bank.patches.getReference (2).name = juce::String::repeatedString ("y", 253) + juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9");
    bank.patches.getReference (3).name = {};

    const auto back = read (Orv::writeBankData (bank, 0));
    ASSERT_TRUE (back.error.isEmpty());
    EXPECT_EQ (back.bank.patches[0].name, juce::String::repeatedString ("x", 254));
    EXPECT_EQ (back.bank.patches[1].name, emoji);
    EXPECT_EQ (back.bank.patches[2].name, juce::String::repeatedString ("y", 253));   // a pair is never split
    EXPECT_EQ (back.bank.patches[3].name, "");
}

TEST_F (BankFiles, SavingStoresTheLiveSoundAndLoadingInstallsACustomBank)
{
    installBank (processor, namedBank (6));
    processor.setCurrentProgram (4);
    const float live = setPlain (processor, 33, 1.75f);

    // Saving under Pads.txt writes Pads.fxb. The live edit of program 4 is stored into the bank,
    // and the bank is not marked custom.
    Orv::saveBankFile (processor, folder.getFile().getChildFile ("Pads.txt"));
    const auto file = folder.getFile().getChildFile ("Pads.fxb");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (folder.getFile().getChildFile ("Pads.txt").exists());
    EXPECT_FLOAT_EQ (processor.bank.patches[4].values[33], live);
    EXPECT_FALSE (processor.bankCustom);

    Orv::saveBankFile (processor, {});   // cancelled
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);

    installBank (processor, makeBank (3));
    processor.setCurrentProgram (2);
    host.clear();

    // Loading installs the file as a custom bank named after the file, outside the bank list
    // (index -1). It selects program 0 and notifies the host.
    EXPECT_EQ (Orv::loadBankFile (processor, file), "");
    EXPECT_EQ (processor.bank.name, "Pads");
    EXPECT_EQ (processor.getNumPrograms(), 6);
    EXPECT_EQ (processor.bankIndex, -1);
    EXPECT_TRUE (processor.bankCustom);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (4), "Name0004");
    EXPECT_FLOAT_EQ (processor.bank.patches[4].values[33], live);
    EXPECT_GE (host.programChangedNotices, 1);

    // A choice that names no file does nothing.
    EXPECT_EQ (Orv::loadBankFile (processor, {}), "");
    EXPECT_EQ (Orv::loadBankFile (processor, folder.getFile().getChildFile ("missing.fxb")), "");
    // A folder is not a file either, so it also returns no message.
    EXPECT_EQ (Orv::loadBankFile (processor, folder.getFile()), "");
    EXPECT_EQ (processor.bank.name, "Pads");
}

TEST_F (BankFiles, DamagedFilesGiveTheirMessageAndChangeNothing)
{
    const std::vector<std::uint32_t> oneId { idOf (0) };

    struct Case { const char* what; juce::MemoryBlock data; const char* message; };
    std::vector<Case> cases;

    // The smallest readable file is 172 bytes: the 160-byte header plus tag, n and P. A file of
    // 171 bytes cannot be read at all.
    cases.push_back ({ "171 bytes", Bytes().header().zeros (11).block(), Message::couldNotRead });
    cases.push_back ({ "no parameters", Bytes().header().start ({}, 0).block(), Message::parameterListDamaged });
    // A wrong plug-in id, a wrong magic or a program-file kind is each rejected as not a bank of
    // this plug-in.
    cases.push_back ({ "another plug-in", Bytes().header ("CcnK", "FBCh", "XYZW").start (oneId, 0).block(), Message::notOrvellBank });
    cases.push_back ({ "another magic", Bytes().header ("CcnQ").start (oneId, 0).block(), Message::notOrvellBank });
    cases.push_back ({ "a program file", Bytes().header ("CcnK", "FxCk").start (oneId, 0).block(), Message::notOrvellBank });
    // More than 1024 identifiers is rejected by the count alone.
    cases.push_back ({ "1025 parameters", Bytes().header().start ({}, 0, 1025).zeros (5000).block(), Message::parameterListDamaged });
    // 1024 identifiers need 160 + 8 + 4096 + 4 = 4268 bytes for the list and P, so 4267 is one
    // byte short. With 4268 bytes the zeros read as identifiers and P = 0, and the missing records
    // then end the file early.
    cases.push_back ({ "1024 parameters in 4267 bytes", Bytes().header().start ({}, 0, 1024).zeros (4267 - 172).block(), Message::parameterListDamaged });
    cases.push_back ({ "1024 parameters in 4268 bytes, P = 0", Bytes().header().start ({}, 0, 1024).zeros (4268 - 172).block(), Message::endsEarly });
    // A broken marker, or a file that stops right after the marker or before a name, gives the
    // damaged-names message. A file that stops after a length byte or inside the text instead ends
    // early.
    cases.push_back ({ "a bad marker", Bytes().header().start (oneId, 1).raw ({ 0xff, 0xfe, 0xfe, 0 }).block(), Message::programNamesDamaged });
    cases.push_back ({ "a short name head", Bytes().header().start (oneId, 1).raw ({ 0xff, 0xfe, 0xff }).block(), Message::programNamesDamaged });
    cases.push_back ({ "a missing name", Bytes().header().start (oneId, 2).name ("A").block(), Message::programNamesDamaged });
    cases.push_back ({ "a missing long length", Bytes().header().start (oneId, 1).marker().raw ({ 255, 4 }).block(), Message::endsEarly });
    cases.push_back ({ "a short name text", Bytes().header().start (oneId, 1).marker().raw ({ 3, 'a', 0, 'b', 0, 'c' }).block(), Message::endsEarly });
    // The long length bytes 44, 1 give 300 units, or 600 bytes, but only 598 follow.
    cases.push_back ({ "a short long text", Bytes().header().start (oneId, 1).marker().raw ({ 255, 44, 1 }).zeros (598).block(), Message::endsEarly });
    cases.push_back ({ "no record", Bytes().header().start (oneId, 1).name ("A").block(), Message::endsEarly });
    cases.push_back ({ "a short record head", Bytes().header().start (oneId, 1).name ("A").raw ({ 6, 0, 0, 0, 1, 0, 0 }).block(), Message::endsEarly });
    // The counts are little-endian: 00 00 00 40 is 2^30, ff ff ff 7f is 2^31 - 1 and ff ff ff ff
    // is -1. With only 64 bytes behind them, all three end early.
    cases.push_back ({ "a count of 2^30", Bytes().header().start (oneId, 1).name ("A").raw ({ 6, 0, 0, 0, 0, 0, 0, 0x40 }).zeros (64).block(), Message::endsEarly });
    cases.push_back ({ "a count of 2^31 - 1", Bytes().header().start (oneId, 1).name ("A").raw ({ 6, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f }).zeros (64).block(), Message::endsEarly });
    cases.push_back ({ "a negative count", Bytes().header().start (oneId, 1).name ("A").raw ({ 6, 0, 0, 0, 0xff, 0xff, 0xff, 0xff }).zeros (64).block(), Message::endsEarly });
    // The 11 bytes hold the float, the -1 and the marker, but not the trailer's length byte.
    cases.push_back ({ "values without trailer", Bytes().header().start (oneId, 1).name ("A").raw ({ 6, 0, 0, 0, 1, 0, 0, 0 }).zeros (11).block(), Message::endsEarly });
    cases.push_back ({ "more programs than a bank holds", Bytes().header().start (oneId, Orv::maxPrograms + 1).block(), Message::tooManyPrograms });
    // The record is count 1, value 1.0 (00 00 80 3f), -1, a marker and length 200. That length
    // needs 400 bytes, but only 300 follow.
    cases.push_back ({ "a trailer name past the end",
                       Bytes().header().start ({ idOf (0), idOf (1) }, 1).name ("A")
                           .raw ({ 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 200 })
                           .zeros (300).block(),
                       Message::endsEarly });

    for (auto& c : cases)
    {
        EXPECT_EQ (read (c.data).error, juce::String (c.message)) << c.what;

        // Each case starts from a fresh three-program bank at program 1, so any change or notice
        // would have to come from the failed load.
        installBank (processor, makeBank (3, "Before"));
        processor.setCurrentProgram (1);
        host.clear();
        EXPECT_EQ (Orv::loadBankFile (processor, write (c.data)), juce::String (c.message)) << c.what;
        EXPECT_EQ (processor.bank.name, "Before");
        EXPECT_EQ (processor.getNumPrograms(), 3);
        EXPECT_EQ (processor.bankIndex, 0);
        EXPECT_FALSE (processor.bankCustom);
        EXPECT_EQ (processor.getCurrentProgram(), 1);
        EXPECT_EQ (host.programChangedNotices, 0);
    }
}

TEST_F (BankFiles, RecordsFillTheBankAsTheyAre)
{
    const int volume = indexOfName ("Volume");
    const int cutoff = indexOfName ("Line A LPF Freq");
    const int resonance = indexOfName ("Line A LPF Resonance");
    const int keySplit = indexOfName ("KeySplit");
    const int glide = indexOfName ("Line A Glide Amount");
    const int pan = indexOfName ("Line A Mixer Pan");

    // P is 3. The second name holds a zero unit, which ends it, and the third name needs the long
    // form.
    const auto data = Bytes().header()
                          .start ({ idOf (volume), idOf (cutoff), idOf (resonance), 0xdeadbeef, idOf (keySplit), idOf (volume), idOf (glide), idOf (pan) }, 3)
                          .name ("One").name (std::vector<std::uint16_t> { 'T', 'w', 0, 'o' }).name (juce::String::repeatedString ("L", 300))
                          .floats ({ 1.0f, 2.0f, 3.0f })                  // volume, replaced below
                          .floats ({ 4.5f })                              // count 1: every program
                          .floats ({})                                    // count 0: every program 0
                          .floats ({ 9.0f, 9.0f, 9.0f }, 255)             // unknown identifier; its trailer skips 510 bytes
                          .ints ({ 3, -2, 7 })                            // type 0 on a float parameter
                          .floats ({ 6.0f, 7.0f, 8.0f })                  // volume again: this one counts
                          .floats ({ 1.0f, 2.0f, 3.0f, 4.0f })            // count 4 of 3 programs: the last for all
                          .floats ({ std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.5f })
                          .block();

    const auto result = read (data);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.bank.patches.size(), 3);
    EXPECT_EQ (result.bank.patches[0].name, "One");
    EXPECT_EQ (result.bank.patches[1].name, "Tw");
    EXPECT_EQ (result.bank.patches[2].name, juce::String::repeatedString ("L", 300));

    const float keys[] = { 3.0f, -2.0f, 7.0f };
    for (int j = 0; j < 3; ++j)
    {
        const auto& values = result.bank.patches[j].values;
        ASSERT_EQ (values.size(), catalogueSize);
        // The later volume record replaces the earlier one, program by program.
        EXPECT_EQ (values[volume], 6.0f + (float) j);
        EXPECT_EQ (values[cutoff], 4.5f);
        // A count of 0 leaves every program at 0, not at the catalogue default.
        EXPECT_EQ (values[resonance], 0.0f);
        // Type 0 values are stored as their numbers, even on a float parameter.
        EXPECT_EQ (values[keySplit], keys[j]);
        EXPECT_EQ (values[glide], 4.0f);
        EXPECT_EQ (result.bank.patches[j].trim, 1.0f);
        for (int k = 0; k < catalogueSize; ++k)
            if (k != volume && k != cutoff && k != resonance && k != keySplit && k != glide && k != pan)
            {
                ASSERT_EQ (values[k], Orv::paramDefs[k].defaultValue) << k;
            }
    }
    // A value that is no number takes the catalogue default.
    EXPECT_EQ (result.bank.patches[0].values[pan], Orv::paramDefs[pan].defaultValue);
    EXPECT_EQ (result.bank.patches[1].values[pan], 0.25f);

    // A name whose last unit is half a pair, and an unpaired low half.
    const auto halves = read (Bytes().header().start ({ idOf (0) }, 2)
                                  .name (std::vector<std::uint16_t> { 'a', 0xd83c })
                                  .name (std::vector<std::uint16_t> { 0xdfb9, 'b' })
                                  .floats ({}).block());
    ASSERT_TRUE (halves.error.isEmpty());
    // Each lone half becomes U+FFFD, and the rest of the name is kept.
    EXPECT_EQ (halves.bank.patches[0].name, juce::String ("a") + juce::String::charToString (0xfffd));
    EXPECT_EQ (halves.bank.patches[1].name, juce::String::charToString (0xfffd) + "b");
}

// The bound on programs lies far above any real bank; a bank up to it still loads.
TEST_F (BankFiles, ABankOfTheMostProgramsABankHoldsLoads)
{
    const int programs = Orv::maxPrograms;
    Bytes bytes;
    bytes.header().start ({ idOf (0) }, programs);
    for (int j = 0; j < programs; ++j)
        bytes.name (std::vector<std::uint16_t> {});
    // Every program gets an empty name, and the single value of count 1 reaches the last program
    // too.
    bytes.floats ({ 0.25f });

    const auto result = read (bytes.block());
    EXPECT_EQ (result.error, "");
    ASSERT_EQ (result.bank.patches.size(), programs);
    EXPECT_EQ (result.bank.patches.getLast().values[0], 0.25f);
}

TEST_F (BankFiles, ABankWithoutProgramsIsInstalledEmpty)
{
    // A program count of 0 or below installs an empty bank named after the file, and the current
    // program stays where it was.
    for (int programs : { 0, -5 })
    {
        const auto data = Bytes().header().start ({ idOf (0), idOf (1) }, programs).floats ({}).floats ({}).block();
        installBank (processor, makeBank (4));
        processor.setCurrentProgram (3);

        EXPECT_EQ (Orv::loadBankFile (processor, write (data, "Empty.fxb")), "");
        EXPECT_EQ (processor.bank.name, "Empty");
        EXPECT_EQ (processor.getNumPrograms(), 0);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_TRUE (processor.bankCustom);
    }

    // Saving it writes a file without programs that loads again.
    Orv::saveBankFile (processor, folder.getFile().getChildFile ("Again"));
    const auto again = folder.getFile().getChildFile ("Again.fxb");
    // Each record of an empty bank is 16 bytes: type, count 0, -1, marker and length byte. The
    // .fxb extension is added to Again.
    EXPECT_EQ (again.getSize(), 160 + 12 + 752 + 188 * 16);
    EXPECT_EQ (Orv::loadBankFile (processor, again), "");
    EXPECT_EQ (processor.getNumPrograms(), 0);
}

// A loaded bank takes its file's name, which may hold characters that a saved state cannot
// carry: they become blanks as in program names, so the name shown is the one a restore gives
// back, and the state saves again in the same bytes.
TEST_F (BankFiles, ABankNamedByItsFileKeepsTheNameAStateGivesBack)
{
    installBank (processor, namedBank (2));
    Orv::saveBankFile (processor, folder.getFile().getChildFile ("Plain"));
    juce::MemoryBlock bytes;
    folder.getFile().getChildFile ("Plain.fxb").loadFileAsData (bytes);

    const auto c = [] (juce::juce_wchar ch) { return juce::String::charToString (ch); };
    // A control character, U+FFFE and a lone high surrogate each become a blank, while the
    // character beyond the basic plane stays.
    const juce::String name = "Leads, " + c (0x01) + "soft" + c (0xfffe) + c (0xd800) + "x" + c (0x1f3b9);
    EXPECT_EQ (Orv::loadBankFile (processor, write (bytes, name + ".fxb")), "");
    EXPECT_EQ (processor.bank.name, "Leads,  soft  x" + c (0x1f3b9));

    juce::MemoryBlock saved, again;
    processor.getStateInformation (saved);
    OrvProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (fresh.bank.name, processor.bank.name);
    fresh.getStateInformation (again);
    // The restored processor must save the exact bytes it was given.
    EXPECT_TRUE (again == saved);
}

TEST_F (BankFiles, MutatedFilesAreReadWithinTheirBytes)
{
    auto bank = namedBank (3);
    bank.patches.getReference (1).name = juce::String::repeatedString ("z", 254);
    const auto original = Orv::writeBankData (bank, 0);
    const auto* start = static_cast<const std::uint8_t*> (original.getData());

    // A fixed seed makes every run try the same 4000 mutated files.
    std::mt19937 random (20240601);
    int loaded = 0;
    for (int round = 0; round < 4000; ++round)
    {
        std::vector<std::uint8_t> bytes (start, start + original.getSize());
        // Each file gets 1 to 6 edits. An edit overwrites a byte, sets it to 0xff or 0, truncates
        // the file there, or inserts a byte.
        const int edits = 1 + (int) (random() % 6);
        for (int e = 0; e < edits; ++e)
        {
            // Bias the edits toward the chunk's structure: counts, lengths and markers.
            const size_t at = std::min (bytes.size() - 1, random() % 3 == 0 ? 160 + random() % 1100 : random() % bytes.size());
            switch (random() % 4)
            {
                case 0: bytes[at] = (std::uint8_t) random(); break;
                case 1: bytes[at] = (std::uint8_t) (random() % 2 ? 0xff : 0x00); break;
                case 2: bytes.resize (at); break;
                default: bytes.insert (bytes.begin() + (long) at, (std::uint8_t) random()); break;
            }
            // A file cut to nothing takes no more edits and is read with a null pointer and size
            // 0.
            if (bytes.empty())
                break;
        }

        const auto result = Orv::readBankData (bytes.empty() ? nullptr : bytes.data(), bytes.size(), "Fuzz");
        // Any file that loads must still give each patch a value for every catalogue parameter.
        if (result.error.isEmpty())
        {
            ++loaded;
            for (const auto& patch : result.bank.patches)
                ASSERT_EQ (patch.values.size(), catalogueSize);
        }
    }
    // At least one mutated file must load, so the loop checks accepted files as well as rejected
    // ones.
    EXPECT_GT (loaded, 0);
}
