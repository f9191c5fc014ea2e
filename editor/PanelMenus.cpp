// The patch area's menus, rename dialog and file choosers, and what their answers do. Each
// answer arrives later on the message thread and reads the processor's state afresh.

#include "editor/PluginEditor.h"

#include "files/BankFileActions.h"
#include "files/PatchFile.h"
#include "processor/PluginProcessor.h"

namespace
{
    using SafePanel = juce::Component::SafePointer<OrvPanel>;

    // Programs are listed in columns of 32.
    void addColumnBreakBefore (juce::PopupMenu& menu, int i)
    {
        if (i > 0 && i % 32 == 0)
            menu.addColumnBreak();
    }

    // The framework's own file browser (used where the system has no dialog) needs to be
    // told that files can be chosen, also when saving.
    constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::warnAboutOverwriting;
    constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    // A name proposed as a file in the documents folder. Names come from bank files, patch
    // files and host projects, so path separators in them must not lead elsewhere: they
    // become underscores, and the name is joined to the folder as it is (no "~" or ".."
    // is interpreted).
    juce::File proposedFile (const juce::String& name, const char* extension)
    {
        return juce::File (documentsFolder().getFullPathName() + juce::File::getSeparatorString()
                           + name.replaceCharacters ("/\\", "__") + extension);
    }
}

void OrvPanel::showMenu (juce::PopupMenu menu, juce::Rectangle<int> area, void (OrvPanel::*finished) (int))
{
    SafePanel self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (area)),
                        [self, finished] (int r)
                        {
                            if (auto* panel = self.getComponent())
                                (panel->*finished) (r);
                        });
}

//==============================================================================
juce::PopupMenu OrvPanel::buildPatchMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        addColumnBreakBefore (menu, i);
        menu.addItem (i + 1, processor.getProgramName (i), true, i == processor.getCurrentProgram());
    }
    return menu;
}

void OrvPanel::patchMenu()
{
    showMenu (buildPatchMenu(), patchNameArea, &OrvPanel::patchMenuFinished);
}

void OrvPanel::patchMenuFinished (int r)
{
    if (r > 0)
        processor.selectProgram (r - 1);
}

//==============================================================================
juce::PopupMenu OrvPanel::buildCopyMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Copy this patch over...");
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        addColumnBreakBefore (menu, i);
        menu.addItem (i + 1, juce::String (i + 1) + "  " + processor.getProgramName (i),
                      i != processor.getCurrentProgram(), false);
    }
    return menu;
}

void OrvPanel::copyMenu()
{
    showMenu (buildCopyMenu(), buttonRects[3], &OrvPanel::copyMenuFinished);
}

void OrvPanel::copyMenuFinished (int r)
{
    {
        const juce::ScopedLock lock (processor.bankLock);
        const int t = r - 1;
        if (r <= 0 || t >= processor.bank.patches.size())
            return;

        auto& slot = processor.bank.patches.getReference (t);
        processor.captureCurrent (slot);
        slot.name = processor.getProgramName (processor.getCurrentProgram());
        processor.bankCustom = true;
    }
    processor.notifyHostOfStateChange (true);
}

//==============================================================================
juce::PopupMenu OrvPanel::buildBankMenu()
{
    int current;
    {
        const juce::ScopedLock lock (processor.bankLock);
        current = processor.bankIndex;
    }

    juce::PopupMenu menu;
    const auto& banks = Orv::factoryBanks();
    for (int i = 0; i < (int) banks.size(); ++i)
        menu.addItem (i + 1, banks[(size_t) i].name, true, i == current);
    menu.addSeparator();
    menu.addItem (100, "Load bank file (.fxb)...");
    return menu;
}

void OrvPanel::bankMenu()
{
    showMenu (buildBankMenu(), buttonRects[4], &OrvPanel::bankMenuFinished);
}

void OrvPanel::bankMenuFinished (int r)
{
    if (r == 100)
    {
        startBankChooser ("Load bank", documentsFolder());
        return;
    }

    const auto& banks = Orv::factoryBanks();
    if (r < 1 || r > 99 || r - 1 >= (int) banks.size())
        return;

    processor.installBank (banks[(size_t) (r - 1)], r - 1);
}

//==============================================================================
void OrvPanel::renamePatch()
{
    auto* window = new juce::AlertWindow ("Edit name", {}, juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", shownPatchName, {}, false);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    SafePanel self (this);
    juce::Component::SafePointer<juce::AlertWindow> dialog (window);
    renameDialog = window;

    // The name field comes first when the window hands out the keyboard focus (the buttons,
    // also first in order, lie below it), so the focus lands there also when the window
    // system activates the dialog later; its text is selected, so typing replaces it.
    auto* field = window->getTextEditor ("name");
    field->setExplicitFocusOrder (1);

    window->enterModalState (true, juce::ModalCallbackFunction::create ([self, dialog] (int result)
    {
        if (self != nullptr && dialog != nullptr)
            self->renameFinished (result, dialog->getTextEditorContents ("name"));
    }), true);

    field->grabKeyboardFocus();
    field->selectAll();
}

void OrvPanel::renameFinished (int result, const juce::String& text)
{
    if (result == 1)
        processor.changeProgramName (processor.getCurrentProgram(), text);
}

//==============================================================================
juce::File OrvPanel::proposedPatchFile() const
{
    return proposedFile (shownPatchName, ".orv2patch");
}

juce::File OrvPanel::proposedBankFile() const
{
    juce::String name;
    {
        const juce::ScopedLock lock (processor.bankLock);
        name = processor.bank.name;
    }
    return proposedFile (name, ".fxb");
}

void OrvPanel::startLoadPatchChooser()
{
    chooser = std::make_unique<juce::FileChooser> ("Load patch", documentsFolder(), "*.orv2patch", true, false, nullptr);

    SafePanel self (this);
    chooser->launchAsync (openFlags,
                          [self] (const juce::FileChooser& fc)
                          {
                              if (self != nullptr)
                                  Orv::loadPatchFile (self->processor, fc.getResult());
                          });
}

void OrvPanel::startSavePatchChooser()
{
    chooser = std::make_unique<juce::FileChooser> ("Save patch", proposedPatchFile(), "*.orv2patch", true, false, nullptr);

    SafePanel self (this);
    chooser->launchAsync (saveFlags,
                          [self] (const juce::FileChooser& fc)
                          {
                              if (self != nullptr)
                                  Orv::savePatchFile (self->processor, fc.getResult());
                          });
}

void OrvPanel::startBankChooser (const juce::String& title, const juce::File& initial)
{
    const bool saving = title == "Save bank";
    chooser = std::make_unique<juce::FileChooser> (title, initial, "*.fxb", true, false, nullptr);

    SafePanel self (this);
    chooser->launchAsync (saving ? saveFlags : openFlags, [self, saving] (const juce::FileChooser& fc)
    {
        if (self == nullptr)
            return;

        if (saving)
        {
            Orv::saveBankFile (self->processor, fc.getResult());
            return;
        }

        const auto message = Orv::loadBankFile (self->processor, fc.getResult());
        if (message.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Orvell 2", message, {}, nullptr);
    });
}
