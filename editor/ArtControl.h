#pragma once

#include "editor/ChoicePairs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class OrvProcessor;

/** The editor's control for one parameter: one frame of a film strip (fader, knob, slider,
    key strip, digits, two-state switch) or, for the kind "list", the current choice's text.
    Positions and sizes are design pixels of the panel. */
class ArtControl : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    ArtControl (OrvProcessor& processor, const juce::String& kind, int paramIndex,
                juce::Rectangle<int> bounds, const char* choicesCsv);
    ~ArtControl() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    /** The strip frame shown for the parameter's current value. */
    int frameIndex() const;

    /** The text a "list" control shows for the parameter's current value. */
    juce::String listLabel() const;

    /** Where a "list" control's text goes: the dark box behind a narrow control, otherwise the
        control less a small margin. */
    juce::Rectangle<int> textBox() const;

    /** Completion of the choice menu: result is the chosen item's identifier, 0 when dismissed. */
    static void choiceMenuFinished (juce::Component::SafePointer<ArtControl> control, int result);

    juce::String kind;
    int paramIndex;
    juce::RangedAudioParameter* param = nullptr;
    juce::Array<Orv::ChoicePair> choices;
    OrvProcessor& processor;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::Image strip;
    int frames = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    float dragStartValue = 0.0f;
    bool dragging = false;
    bool inverted = false;

private:
    void parameterChanged();
    float normalised() const;
    float displayPosition() const;
    float plainValue() const;
    float plainOfPosition (float position) const;
    int choicePosition (int index) const;
    void showChoiceMenu (int ticked);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtControl)
};
