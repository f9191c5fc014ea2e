#pragma once

#include "editor/ArtControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class OrvProcessor;

/** The editor's fixed 885 x 514 panel: the controls built from the control table, the patch
    and bank buttons, the patch name, the tune displays, the in-tune lamp and the ribbon.
    Everything is in design pixels; the editor scales the panel as a whole. */
class OrvPanel : public juce::Component,
                 public juce::Timer
{
public:
    explicit OrvPanel (OrvProcessor& processor);
    ~OrvPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void timerCallback() override;

    /** Selects the program delta places from the current one, wrapping at both ends. */
    void step (int delta);

    void patchMenu();
    void renamePatch();
    void copyMenu();
    void bankMenu();

    // The menus as shown, and what their answers do (r: the chosen item, 0 when dismissed).
    juce::PopupMenu buildPatchMenu();
    juce::PopupMenu buildCopyMenu();
    juce::PopupMenu buildBankMenu();
    void patchMenuFinished (int r);
    void copyMenuFinished (int r);
    void bankMenuFinished (int r);
    void renameFinished (int result, const juce::String& text);

    // The file choosers of the patch area, and the files they propose.
    void startLoadPatchChooser();
    void startSavePatchChooser();
    void startBankChooser (const juce::String& title, const juce::File& initial);
    juce::File proposedPatchFile() const;
    juce::File proposedBankFile() const;

    static constexpr int numButtons = 8;

    juce::OwnedArray<ArtControl> controls;
    OrvProcessor& processor;
    juce::Image background;
    juce::Image inTuneImage;
    juce::Image patchBackground;
    std::array<juce::Image, numButtons> buttonImages;
    std::array<juce::Rectangle<int>, numButtons> buttonRects;
    int pressedButton = -1;
    juce::Rectangle<int> ribbonArea;
    juce::Rectangle<int> patchNameArea;
    std::array<juce::Rectangle<int>, 2> tuneDisplayAreas;
    juce::Rectangle<int> inTuneArea;
    bool ribbonDragging = false;
    juce::String shownPatchName;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::AlertWindow> renameDialog;   // open rename dialog, if any
    juce::TooltipWindow tooltipWindow { this, 600 };

private:
    void buildFromTable();
    void runButton (int index);
    void ribbonTo (int x);
    juce::RangedAudioParameter* ribbonPosition() const;
    float rawValue (int catalogueIndex) const;
    void showMenu (juce::PopupMenu menu, juce::Rectangle<int> area, void (OrvPanel::*finished) (int));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvPanel)
};

/** Keeps a window between half and twice the panel's design size, and in the panel's aspect
    ratio while the user drags the window's resizer corner. Sizes a host sets are only kept
    within the limits: the editor fits the panel into whatever shape it is given. */
class OrvSizeLimits : public juce::ComponentBoundsConstrainer
{
public:
    OrvSizeLimits();

    void resizeStart() override;
    void resizeEnd() override;
};

/** The plug-in's editor window: holds the panel and scales it uniformly to fit the window,
    centred, with black around it where the window's shape differs from the panel's. */
class OrvEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvEditor (OrvProcessor& processor);
    ~OrvEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    OrvSizeLimits sizeLimits;
    OrvPanel panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvEditor)
};
