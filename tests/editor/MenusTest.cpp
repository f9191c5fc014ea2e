/*
 * Drives the panel's popup menus and their completion handlers against a processor holding a
 * generated bank. The patch, copy and bank menus are read back item by item, and the matching
 * Finished callbacks are fed answers both in and out of range. Each test gets a fresh processor
 * with a 128-program bank from makeBank, a panel bound to it, and a HostEvents recorder whose
 * notice counts are cleared before each step. Further tests count which changes of saved state
 * notify the host, and check that proposed file names cannot leave the documents folder.
 */
#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "files/BankFile.h"
#include "files/BankFileActions.h"
#include "files/PatchFile.h"
#include "support/EditorTestSupport.h"

using namespace OrvTest;

namespace
{
    // A flat copy of one PopupMenu item's fields, so that tests can compare plain values.
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked, header, separator, breakAfter;
    };

    // Walks the menu with MenuItemIterator without descending into submenus (its default),
    // collecting the items in menu order.
    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& i = it.getItem();
            items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.isSeparator, i.shouldBreakAfter });
        }
        return items;
    }

    // Returns the IDs of the items that have a column break after them.
    std::vector<int> breaksAfter (const std::vector<Item>& items)
    {
        std::vector<int> ids;
        for (auto& i : items)
            if (i.breakAfter)
                ids.push_back (i.id);
        return ids;
    }

    // This base class holds the processor, so it is built and given a 128-program bank before the
    // panel and host members of Menus are built. Those members take the processor by reference.
    struct WithBank
    {
        OrvProcessor processor;
        WithBank() { installBank (processor, makeBank (128)); }
    };

    struct Menus : ::testing::Test, WithBank
    {
        OrvPanel panel { processor };
        HostEvents host { processor };
    };
}

TEST_F (Menus, PatchMenuListsProgramsInColumnsOf32)
{
    struct Case { int programs; std::vector<int> breaks; };
    // Column breaks follow every 32nd item except the last. With 33 programs the break falls after
    // item 32, exactly 32 programs give no break, 128 programs break after 32, 64 and 96, and 0
    // programs give an empty menu.
    for (const auto& c : { Case { 33, { 32 } }, Case { 32, {} }, Case { 128, { 32, 64, 96 } }, Case { 0, {} } })
    {
        // The current program is moved only where the bank has more than four programs. Otherwise
        // the tick check reads whichever program installBank left current.
        installBank (processor, makeBank (c.programs));
        if (c.programs > 4)
            processor.setCurrentProgram (4);

        const auto items = itemsOf (panel.buildPatchMenu());
        ASSERT_EQ ((int) items.size(), c.programs);
        EXPECT_EQ (breaksAfter (items), c.breaks);
        for (int i = 0; i < c.programs; ++i)
        {
            // Item IDs are the program index plus 1, because a result of 0 means the menu was
            // dismissed.
            EXPECT_EQ (items[(size_t) i].id, i + 1);
            EXPECT_EQ (items[(size_t) i].text, "Patch " + juce::String (i));
            EXPECT_TRUE (items[(size_t) i].enabled);
            EXPECT_EQ (items[(size_t) i].ticked, i == processor.getCurrentProgram());
        }
    }

    installBank (processor, makeBank (40));
    // Answer 12 selects program 11. The answers 0 (dismissed), -3 and 41 (past the 40-program
    // bank) leave both the program and the programChanged flag untouched.
    panel.patchMenuFinished (12);
    EXPECT_EQ (processor.getCurrentProgram(), 11);
    for (int r : { 0, -3, 41 })
    {
        processor.programChanged = false;
        panel.patchMenuFinished (r);
        EXPECT_EQ (processor.getCurrentProgram(), 11);
        EXPECT_FALSE (processor.programChanged.load());
    }
}

TEST_F (Menus, CopyMenuStoresTheLiveSoundOverAnotherSlot)
{
    processor.setCurrentProgram (5);
    processor.changeProgramName (5, "Soft Pad");
    {
        const juce::ScopedLock lock (processor.bankLock);
        // bankCustom is cleared under bankLock so that the copy can be seen to set it again.
        processor.bankCustom = false;
    }

    const auto items = itemsOf (panel.buildCopyMenu());
    // The menu holds one header plus 128 slots. Because slot IDs are 1-based, items[6] has ID 6
    // and stands for program 5, the current one, which is shown disabled and under its new name.
    ASSERT_EQ (items.size(), 129u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Copy this patch over...");
    EXPECT_EQ (items[6].id, 6);
    // Labels are the 1-based slot number, two spaces and the program name.
    EXPECT_EQ (items[6].text, "6  Soft Pad");
    EXPECT_FALSE (items[6].enabled);
    EXPECT_EQ (items[7].text, "7  Patch 6");
    for (size_t i = 1; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].enabled, i != 6) << i;
        EXPECT_FALSE (items[i].ticked);
    }
    EXPECT_EQ (breaksAfter (items), (std::vector<int> { 32, 64, 96 }));

    // A knob moved but not stored anywhere yet.
    const float edited = setPlain (processor, 33, 1.25f);
    // Parameter 33 changes only in the live state, not in slot 5. The copy must carry this edited
    // value, and slot 5 must keep its stored values.
    const auto slot5 = processor.bank.patches[5];
    host.clear();

    // Answer 10 writes to program 9. The current name and live values go there while program 5
    // stays current, and the host receives one program-change notice and no parameter changes.
    panel.copyMenuFinished (10);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (processor.getProgramName (9), "Soft Pad");
    EXPECT_TRUE (processor.bankCustom);
    EXPECT_EQ (host.programChangedNotices, 1);
    EXPECT_TRUE (host.valueChanges.empty());
    EXPECT_EQ (processor.bank.patches[5].values, slot5.values);
    // The copy leaves slot 9's trim as in a freshly generated bank.
    EXPECT_FLOAT_EQ (processor.bank.patches[9].trim, makeBank (128).patches[9].trim);

    processor.setCurrentProgram (9);
    // Selecting program 9 applies its stored values, which now hold the value that setPlain
    // reported.
    EXPECT_FLOAT_EQ (plain (processor, 33), edited);

    // Answers outside the bank do nothing.
    const auto before = processor.bank.patches;
    host.clear();
    // 0, -1 and IDs past the 128 slots are all ignored.
    for (int r : { 0, -1, 129, 1000 })
        panel.copyMenuFinished (r);
    EXPECT_EQ (host.programChangedNotices, 0);
    for (int j = 0; j < 128; ++j)
        EXPECT_EQ (processor.bank.patches[j].values, before[j].values);

    // An empty bank: only the header.
    installBank (processor, {});
    // With an empty bank the menu holds only the header.
    EXPECT_EQ (itemsOf (panel.buildCopyMenu()).size(), 1u);
}

TEST_F (Menus, BankMenuChoosesBuiltInBanks)
{
    const auto& banks = Orv::factoryBanks();
    // The seven built-in banks are listed with IDs 1 to 7, followed by a separator and the file
    // item with ID 100, all in one column.
    ASSERT_EQ (banks.size(), 7u);

    {
        const juce::ScopedLock lock (processor.bankLock);
        // bankIndex is the 0-based index of the built-in bank in use, and item bankIndex + 1 is
        // ticked. A value of -1 ticks nothing.
        processor.bankIndex = 2;
    }
    auto items = itemsOf (panel.buildBankMenu());
    ASSERT_EQ (items.size(), 9u);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (items[(size_t) i].id, i + 1);
        EXPECT_EQ (items[(size_t) i].text, banks[(size_t) i].name);
        EXPECT_EQ (items[(size_t) i].ticked, i == 2);
    }
    EXPECT_TRUE (items[7].separator);
    EXPECT_EQ (items[8].id, 100);
    EXPECT_EQ (items[8].text, "Load bank file (.fxb)...");
    EXPECT_TRUE (breaksAfter (items).empty());

    {
        const juce::ScopedLock lock (processor.bankLock);
        processor.bankIndex = -1;
    }
    for (auto& item : itemsOf (panel.buildBankMenu()))
        EXPECT_FALSE (item.ticked);

    // Choosing a bank replaces renames and copies and selects its first program.
    for (int r : { 4, 4 })
    {
        // The same answer runs twice, each time after a rename and a program change. So choosing
        // the bank already in use still reloads it, discards the rename and returns to program 0.
        processor.changeProgramName (0, "Renamed");
        processor.setCurrentProgram (3);
        host.clear();
        panel.bankMenuFinished (r);
        const auto& chosen = banks[(size_t) (r - 1)];
        EXPECT_EQ (processor.bank.name, chosen.name);
        EXPECT_EQ (processor.getNumPrograms(), chosen.patches.size());
        // A built-in bank without patches is only checked for its name, count and flags.
        if (! chosen.patches.isEmpty())
        {
            EXPECT_EQ (processor.getProgramName (0), chosen.patches[0].name);
            EXPECT_EQ (processor.getCurrentProgram(), 0);
        }
        EXPECT_EQ (processor.bankIndex, r - 1);
        EXPECT_FALSE (processor.bankCustom);
        EXPECT_EQ (host.programChangedNotices, 1);
    }

    installBank (processor, makeBank (5, "Mine"));
    host.clear();
    // 0, 8 (past the seven banks), 99, 101 and -1 match no bank item, so the "Mine" bank stays and
    // no notice is sent.
    for (int r : { 0, 8, 99, 101, -1 })
        panel.bankMenuFinished (r);
    EXPECT_EQ (processor.bank.name, "Mine");
    EXPECT_EQ (host.programChangedNotices, 0);
}

TEST_F (Menus, RenameGivesTheCurrentProgramTheText)
{
    processor.setCurrentProgram (3);
    // A result of 0 drops the text and leaves the name unchanged.
    panel.renameFinished (0, "Ignored");
    EXPECT_EQ (processor.getProgramName (3), "Patch 3");

    panel.renameFinished (1, "Bright Lead");
    EXPECT_EQ (processor.getProgramName (3), "Bright Lead");
    EXPECT_TRUE (processor.bankCustom);

    panel.renameFinished (1, juce::String::repeatedString ("abcd", 10));
    // Names are cut to 32 characters: 40 characters of input keep the first 32.
    EXPECT_EQ (processor.getProgramName (3), juce::String::repeatedString ("abcd", 8));

    // An empty name is stored as it is.
    panel.renameFinished (1, {});
    EXPECT_EQ (processor.getProgramName (3), "");
}

// The host saves the program, the bank and the names only when it knows they changed: every
// such change made in the plug-in tells it (a host marks its project modified only for a
// change of state that is not a parameter value), with a program-change notice where the
// names may have changed; so does a finished edit in the window, which an LV2 host would
// not count as one. A restore is no edit and tells it nothing.
TEST_F (Menus, EveryChangeOfTheSavedStateTellsTheHost)
{
    // The inputs are prepared once before the cases: a saved patch file, a three-program bank
    // file, a target for saving, and a state chunk for the restore case.
    juce::TemporaryFile patchFile (".orv2patch"), bankFile (".fxb"), savedBank (".fxb");
    Orv::savePatchFile (processor, patchFile.getFile());
    const auto bankData = Orv::writeBankData (makeBank (3, "Other"), 0);
    ASSERT_TRUE (bankFile.getFile().replaceWithData (bankData.getData(), bankData.getSize()));
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    // Each case lists the state notices and program-change notices it must produce exactly once or
    // not at all.
    struct Case { const char* what; std::function<void()> change; int stateNotices, programNotices; };
    const Case cases[] = {
        { "patch menu",      [&] { panel.patchMenuFinished (4); },            1, 0 },
        { "next button",     [&] { panel.step (+1); },                         1, 0 },
        { "host's choice",   [&] { processor.setCurrentProgram (6); },         1, 0 },
        { "knob turned",     [&] { auto& volume = param (processor, 33);
                                   // A complete begin, set and end gesture, as a knob drag makes,
                                   // must produce one state notice on top of the parameter change.
                                   volume.beginChangeGesture();
                                   volume.setValueNotifyingHost (0.3f);
                                   volume.endChangeGesture(); },               1, 0 },
        { "rename",          [&] { panel.renameFinished (1, "Bright Lead"); }, 1, 1 },
        { "copy",            [&] { panel.copyMenuFinished (10); },             1, 1 },
        { "built-in bank",   [&] { panel.bankMenuFinished (3); },              1, 1 },
        { "patch file",      [&] { Orv::loadPatchFile (processor, patchFile.getFile()); }, 1, 1 },
        { "bank file",       [&] { Orv::loadBankFile (processor, bankFile.getFile()); },   1, 1 },
        { "bank saved",      [&] { Orv::saveBankFile (processor, savedBank.getFile()); },  1, 0 },
        { "restore",         [&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh 128-program bank, so changes made by earlier cases do not
        // carry over.
        installBank (processor, makeBank (128));
        host.clear();
        c.change();
        EXPECT_EQ (host.stateChangedNotices, c.stateNotices) << c.what;
        EXPECT_EQ (host.programChangedNotices, c.programNotices) << c.what;
    }
}

TEST_F (Menus, ChoosersProposeFilesInTheDocumentsFolder)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    panel.shownPatchName = "Warm Pad";
    // The proposed file is the shown patch name, or the bank name, plus the extension, in the
    // user's documents folder.
    EXPECT_EQ (panel.proposedPatchFile(), documents.getChildFile ("Warm Pad.orv2patch"));

    installBank (processor, makeBank (2, "Strings"));
    EXPECT_EQ (panel.proposedBankFile(), documents.getChildFile ("Strings.fxb"));

    // Names from files and projects stay names: no separator, "~" or ".." leads elsewhere.
    for (auto name : { "../../.config/evil", "~/x", "/etc/passwd", "a\\b" })
    {
        panel.shownPatchName = name;
        // Each hostile name must still give a file directly inside documents, and the bank file
        // keeps its .fxb extension.
        EXPECT_EQ (panel.proposedPatchFile().getParentDirectory(), documents) << name;
        installBank (processor, makeBank (1, name));
        EXPECT_EQ (panel.proposedBankFile().getParentDirectory(), documents) << name;
        EXPECT_TRUE (panel.proposedBankFile().getFileName().endsWith (".fxb"));
    }
}
