// Behaviour that needs real windows: pop-up menus, the rename dialog and the file choosers.
// Runs under a virtual X server.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "editor/WindowManagerAtoms.h"
#include "support/EditorTestSupport.h"

namespace juce
{
    // The message loop's own step (Linux): dispatches one pending message, if any.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace OrvTest;

namespace
{
    void pump (int milliseconds = 100)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }

    int modalCount()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    juce::AlertWindow* topAlert()
    {
        for (int i = 0; i < modalCount(); ++i)
            if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (i)))
                return w;
        return nullptr;
    }

    struct WithBank
    {
        OrvProcessor processor;
        WithBank() { installBank (processor, makeBank (40)); }
    };

    struct Windows : ::testing::Test, WithBank
    {
        // Without a window manager the server lacks the atoms that the framework only looks
        // up; one connection kept open for the run creates them.
        static void SetUpTestSuite() { ASSERT_TRUE (createWindowManagerAtoms()); }

        std::unique_ptr<OrvEditor> editor = std::make_unique<OrvEditor> (processor);
        OrvPanel& panel = editor->panel;

        Windows()
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            pump (50);
        }

        ~Windows() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            editor.reset();
            pump (50);
        }
    };
}

TEST_F (Windows, PatchNamePressOpensTheMenuAtOnce)
{
    const auto at = panel.patchNameArea.getCentre().toFloat();
    panel.mouseDown (mouseAt (panel, at));
    EXPECT_EQ (panel.pressedButton, -1);

    panel.mouseUp (mouseAt (panel, at));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pump();
    EXPECT_EQ (processor.getCurrentProgram(), 0);   // dismissed: nothing chosen
}

TEST_F (Windows, PopupClickOnAListOpensItsMenu)
{
    ArtControl* list = panel.controls[0];   // "KeySplitOnOff"
    ASSERT_EQ (list->kind, "list");
    const float before = list->param->getValue();
    list->mouseDown (mouseAt (*list, { 3, 3 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pump();
    EXPECT_EQ (list->param->getValue(), before);
}

TEST_F (Windows, RenameDialogAcceptsWithReturnAndCancelsWithEscape)
{
    processor.setCurrentProgram (6);
    panel.timerCallback();

    for (auto [key, expected] : { std::pair { juce::KeyPress::escapeKey, "Patch 6" }, { juce::KeyPress::returnKey, "Renamed Here" } })
    {
        panel.renamePatch();
        pump();
        auto* dialog = topAlert();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Edit name");
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "Patch 6");
        dialog->getTextEditor ("name")->setText ("Renamed Here");
        static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (key));
        pump (200);
        EXPECT_EQ (topAlert(), nullptr);
        EXPECT_EQ (processor.getProgramName (6), expected);
    }
}

TEST_F (Windows, RenameDialogTakesTheKeyboard)
{
    processor.setCurrentProgram (6);
    panel.timerCallback();
    panel.renamePatch();
    pump();

    auto* dialog = topAlert();
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, juce::String ("Patch 6").length()));

    // Keys as the window system hands them to the dialog's window: typing replaces the
    // selected name, and Return accepts what was typed.
    auto* peer = dialog->getPeer();
    ASSERT_NE (peer, nullptr);
    for (auto c : juce::String ("Fat Bass"))
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pump (200);

    EXPECT_EQ (topAlert(), nullptr);
    EXPECT_EQ (processor.getProgramName (6), "Fat Bass");
}

TEST_F (Windows, PanelFitsTheWindowTheHostGivesCentred)
{
    for (auto [w, h] : { std::pair { 1600, 700 }, { 1300, 800 }, { 885, 514 }, { 1770, 1028 }, { 442, 900 } })
    {
        // As a plug-in wrapper passes on the size its host gave the view.
        editor->setBoundsConstrained ({ 0, 0, w, h });
        pump (50);
        ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, w, h));
        const auto size = std::to_string (w) + " x " + std::to_string (h);

        // Every design pixel lands in the window; the panel fills it in one direction and
        // leaves equal margins in the other.
        const auto shown = juce::Rectangle<float> (0.0f, 0.0f, 885.0f, 514.0f).transformedBy (panel.getTransform());
        EXPECT_GE (shown.getX(), 0.0f) << size;
        EXPECT_GE (shown.getY(), 0.0f) << size;
        EXPECT_LE (shown.getRight(), (float) w + 0.01f) << size;
        EXPECT_LE (shown.getBottom(), (float) h + 0.01f) << size;
        EXPECT_NEAR (shown.getX(), (float) w - shown.getRight(), 1.0f) << size;
        EXPECT_NEAR (shown.getY(), (float) h - shown.getBottom(), 1.0f) << size;
        EXPECT_TRUE (shown.getWidth() >= (float) w - 1.0f || shown.getHeight() >= (float) h - 1.0f) << size;
        EXPECT_NEAR (shown.getWidth() / shown.getHeight(), 885.0f / 514.0f, 0.001f) << size;

        // The window shows the panel there and black around it (but for the resizer corner).
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto panelArea = shown.getSmallestIntegerContainer();
        const auto corner = editor->resizableCorner != nullptr ? editor->resizableCorner->getBounds() : juce::Rectangle<int>();
        int strayOutside = 0, darkInside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const bool black = (pixel.getARGB() & 0xffffff) == 0;
                if (panelArea.contains (x, y))
                    darkInside += black ? 1 : 0;
                else if (! corner.contains (x, y))
                    strayOutside += black ? 0 : 1;
            }
        EXPECT_EQ (strayOutside, 0) << size;
        EXPECT_LT (darkInside, panelArea.getWidth() * panelArea.getHeight() / 10) << size;
    }
}

TEST_F (Windows, DialogsClosedWithTheEditorReachNothing)
{
    panel.renamePatch();
    pump();
    ASSERT_NE (topAlert(), nullptr);
    editor.reset();
    pump (200);
    EXPECT_EQ (topAlert(), nullptr);
    EXPECT_EQ (processor.getProgramName (0), "Patch 0");
}

TEST_F (Windows, ChoosersReplaceEachOtherAndDieWithThePanel)
{
    panel.startBankChooser ("Save bank", panel.proposedBankFile());
    pump();
    ASSERT_NE (panel.chooser, nullptr);
    EXPECT_EQ (modalCount(), 1);

    // Each new chooser replaces the one in flight, and its dialog with it.
    panel.bankMenuFinished (100);   // "Load bank file (.fxb)..."
    pump();
    EXPECT_EQ (modalCount(), 1);

    panel.startLoadPatchChooser();
    pump();
    EXPECT_EQ (modalCount(), 1);

    editor.reset();
    pump (200);
    EXPECT_EQ (modalCount(), 0);

}
