#include <gtest/gtest.h>

#include "files/BankFile.h"
#include "files/BankFileActions.h"
#include "files/PatchFile.h"
#include "processor/PluginProcessor.h"
#include "processor/ParameterHelpers.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wextra-semi",
                                     "-Wold-style-cast", "-Wsign-conversion", "-Wcast-align")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    struct Programs : ::testing::Test
    {
        OrvProcessor processor;

        float plain (int index) const { return processor.rawParams[(size_t) index]->load(); }

        void setPlain (int index, float value) { OrvTest::setPlain (processor, index, value); }
    };
}

TEST_F (Programs, ConstructionSelectsTheFirstBuiltInPatch)
{
    const auto& first = Orv::factoryBanks()[0].patches[0];
    EXPECT_EQ (processor.getNumPrograms(), 128);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.bankIndex, 0);
    EXPECT_FALSE (processor.bankCustom);
    EXPECT_TRUE (processor.programChanged.load());
    EXPECT_EQ (processor.patchTrim.load(), first.trim);
    EXPECT_EQ (processor.getProgramName (0), first.name);

    for (int k = 0; k < Orv::numParams; ++k)
        EXPECT_NEAR (plain (k), Orv::bankToParam (k, first.values[k]), 1.0e-4f) << k;
}

TEST_F (Programs, SelectionOutsideTheBankChangesNothing)
{
    processor.programChanged = false;
    processor.patchTrim = 3.0f;
    setPlain (33, 1.0f);

    for (int index : { -1, processor.getNumPrograms(), 1 << 30 })
    {
        processor.setCurrentProgram (index);
        EXPECT_FALSE (processor.programChanged.load());
        EXPECT_EQ (processor.patchTrim.load(), 3.0f);
        EXPECT_EQ (plain (33), 1.0f);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }
}

TEST_F (Programs, SelectingPushesValuesAgainAndRaisesTheFlag)
{
    const auto& patch = Orv::factoryBanks()[0].patches[5];
    processor.programChanged = false;
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_TRUE (processor.programChanged.load());
    EXPECT_EQ (processor.patchTrim.load(), patch.trim);

    setPlain (33, 0.0f);
    processor.programChanged = false;
    processor.setCurrentProgram (5);
    EXPECT_TRUE (processor.programChanged.load());
    EXPECT_NEAR (plain (33), Orv::bankToParam (33, patch.values[33]), 1.0e-5f);
}

TEST_F (Programs, RenamingCutsToThirtyTwoCharacters)
{
    struct Case { juce::String name; juce::String expected; };
    const juce::String umlauts = juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc");
    const Case cases[] = {
        { juce::String::repeatedString ("abcd", 10), juce::String::repeatedString ("abcd", 8) },
        { "Warm Pad", "Warm Pad" },
        { juce::String::repeatedString (umlauts, 3), (juce::String::repeatedString (umlauts, 3)).substring (0, 32) },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        processor.changeProgramName (3, c.name);
        EXPECT_EQ (processor.getProgramName (3), c.expected);
        EXPECT_EQ (processor.getProgramName (3).length(), juce::jmin (32, c.name.length()));
    }
    EXPECT_TRUE (processor.bankCustom);
}

TEST_F (Programs, RenamingOutsideTheBankChangesNothing)
{
    processor.changeProgramName (-1, "x");
    processor.changeProgramName (128, "x");
    EXPECT_FALSE (processor.bankCustom);
}

TEST_F (Programs, AnEmptyBankHasNoPrograms)
{
    processor.bank.patches.clear();
    EXPECT_EQ (processor.getNumPrograms(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    processor.programChanged = false;
    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "x");
    EXPECT_FALSE (processor.programChanged.load());
    EXPECT_FALSE (processor.bankCustom);
}

TEST_F (Programs, CaptureGivesBankValues)
{
    Orv::Patch empty, wide;
    wide.values.resize (200);
    processor.captureCurrent (empty);
    processor.captureCurrent (wide);
    EXPECT_EQ (empty.values.size(), Orv::numParams);
    EXPECT_EQ (wide.values.size(), Orv::numParams);

    setPlain (23, 0.0f);                      // "On", number 1
    setPlain (24, 1.0f);                      // "Off", number 0
    Orv::Patch patch;
    processor.captureCurrent (patch);
    EXPECT_EQ (patch.values[23], 1.0f);
    EXPECT_EQ (patch.values[24], 0.0f);

    // A stored value above its range comes back as the upper bound.
    auto& stored = processor.bank.patches.getReference (7);
    stored.values.set (33, 25.0f);
    stored.values.set (48, 18.0f);           // between 12 and 24: the earlier label wins
    processor.setCurrentProgram (7);
    processor.captureCurrent (patch);
    EXPECT_EQ (patch.values[33], 10.0f);
    EXPECT_EQ (patch.values[48], 12.0f);
    EXPECT_EQ (patch.name, juce::String());
}

// A name is kept as it is shown: wherever a name enters (a bank file, the rename field, a
// patch file), what the bank text of the state chunk cannot hold (commas, line breaks) and
// what XML cannot carry (control characters) is made a blank there, so the session brings
// back the names the panel showed. Names from bank files keep their whole length.
TEST_F (Programs, NamesComeBackFromTheSessionAsTheyWereShown)
{
    const juce::String longName = juce::String::repeatedString ("Long, ", 40);
    Orv::Bank fromFile;
    for (const char* name : { "Acid, Line", "Bell\x01" "Tone", "Tab\there", "Two\r\nLines", "Plain" })
    {
        Orv::Patch patch;
        patch.name = name;
        patch.values = Orv::factoryBanks()[0].patches[0].values;
        fromFile.patches.add (patch);
    }
    fromFile.patches.getReference (4).name = longName;

    juce::TemporaryFile bankFile (".fxb"), patchFile (".orv2patch");
    const auto data = Orv::writeBankData (fromFile, 0);
    ASSERT_TRUE (bankFile.getFile().replaceWithData (data.getData(), data.getSize()));
    ASSERT_EQ (Orv::loadBankFile (processor, bankFile.getFile()), "");

    EXPECT_EQ (processor.getProgramName (0), "Acid  Line");
    EXPECT_EQ (processor.getProgramName (1), "Bell Tone");
    EXPECT_EQ (processor.getProgramName (2), "Tab here");
    EXPECT_EQ (processor.getProgramName (3), "Two  Lines");
    EXPECT_EQ (processor.getProgramName (4), longName.replaceCharacter (',', ' '));

    processor.changeProgramName (2, "My Acid, renamed\n");
    EXPECT_EQ (processor.getProgramName (2), "My Acid  renamed ");

    ASSERT_TRUE (patchFile.getFile().replaceWithText ("<?xml version=\"1.0\"?><Orvell2 name=\"Pad,&#9;one&#10;\"/>"));
    processor.setCurrentProgram (3);
    Orv::loadPatchFile (processor, patchFile.getFile());
    EXPECT_EQ (processor.getProgramName (3), "Pad  one ");

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    OrvProcessor reopened;
    reopened.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_EQ (reopened.getNumPrograms(), processor.getNumPrograms());
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        EXPECT_EQ (reopened.getProgramName (i), processor.getProgramName (i)) << i;
}

// An LV2 host lists the presets written into the bundle at build time: the programs of
// built-in bank 0. A preset chosen there plays the built-in sound of that name, whatever bank
// is loaded; it stays in place when the current bank holds that very patch there.
TEST (Lv2Presets, APresetPlaysTheBuiltInSoundOfItsName)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    OrvProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    const auto& banks = Orv::factoryBanks();
    const auto useBank = [&] (int index)
    {
        const juce::ScopedLock lock (processor.bankLock);
        processor.bank = banks[(size_t) index];
        processor.bankIndex = index;
        processor.bankCustom = false;
    };

    useBank (4);
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.bankIndex, 0);
    EXPECT_FALSE (processor.bankCustom);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (processor.getProgramName (5), banks[0].patches[5].name);
    EXPECT_EQ (processor.patchTrim.load(), banks[0].patches[5].trim);
    for (int k = 0; k < Orv::numParams; ++k)
        EXPECT_NEAR (processor.rawParams[(size_t) k]->load(), Orv::bankToParam (k, banks[0].patches[5].values[k]), 1.0e-4f) << k;

    // A rename elsewhere in bank 0 is kept; a slot overwritten by a copy is not that preset.
    processor.changeProgramName (7, "Mine");
    processor.setCurrentProgram (9);
    EXPECT_TRUE (processor.bankCustom);
    EXPECT_EQ (processor.getProgramName (7), "Mine");
    EXPECT_EQ (processor.getCurrentProgram(), 9);

    processor.captureCurrent (processor.bank.patches.getReference (11));
    processor.setCurrentProgram (11);
    EXPECT_FALSE (processor.bankCustom);
    EXPECT_EQ (processor.getProgramName (7), banks[0].patches[7].name);
    EXPECT_EQ (processor.getCurrentProgram(), 11);

    for (int outside : { -1, 128 })
    {
        useBank (2);
        processor.setCurrentProgram (outside);
        EXPECT_EQ (processor.bankIndex, 2);
    }
}

namespace
{
    // A VST3 host's component handler that takes program-list notices, noting each one's thread.
    struct ListNoticeHandler : Steinberg::Vst::IUnitHandler
    {
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
        {
            if (std::memcmp (wanted, Steinberg::Vst::IUnitHandler_iid, sizeof (Steinberg::TUID)) == 0
                || std::memcmp (wanted, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0)
            {
                *obj = this;
                return Steinberg::kResultOk;
            }
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::tresult PLUGIN_API notifyUnitSelection (Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }

        Steinberg::tresult PLUGIN_API notifyProgramListChange (Steinberg::Vst::ProgramListID, Steinberg::int32) override
        {
            threads.push_back (std::this_thread::get_id());
            return Steinberg::kResultOk;
        }

        std::vector<std::thread::id> threads;
    };
}

// VST3 wants the notice on the host's UI thread, the thread that restores a state or renames
// a program. Posted to the framework's message thread instead, on Linux it would come from a
// thread of the plug-in's own while no window is open, and the host would rebuild its list
// while its UI thread reads it (a program it chose then was taken from a half-built list).
TEST_F (Programs, TheHostHearsOfAChangedListAtOnceOnTheCallingThread)
{
    ListNoticeHandler handler;
    processor.setIComponentHandler (&handler);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const std::function<void()> changes[] = {
        [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); },
        [&] { processor.changeProgramName (3, "Renamed"); },
    };

    for (const auto& change : changes)
    {
        handler.threads.clear();
        change();
        ASSERT_EQ (handler.threads.size(), 1u);
        EXPECT_EQ (handler.threads[0], std::this_thread::get_id());
    }

    processor.setIComponentHandler (nullptr);
}
