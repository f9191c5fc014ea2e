#pragma once

#include "catalogue/Banks.h"
#include "catalogue/Params.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace OrvTest
{

/** A synthetic mouse event on component c at pos (its own coordinates), pressed at down. */
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                          std::optional<juce::Point<float>> down = {}, int clicks = 1);

/** A bank of n patches named "Patch 0", "Patch 1", ... holding the catalogue defaults, with
    value v of patch j moved by a step so the patches differ. */
Orv::Bank makeBank (int n, const juce::String& name = "Test Bank");

/** Replaces the processor's bank and selects program 0. */
void installBank (OrvProcessor& processor, Orv::Bank bank);

/** The parameter of catalogue record index. */
juce::RangedAudioParameter& param (OrvProcessor& processor, int index);

/** Sets a parameter to a plain value (host units) and returns it as the parameter holds it. */
float setPlain (OrvProcessor& processor, int index, float value);

/** Plain value of a parameter. */
float plain (OrvProcessor& processor, int index);

/** Records what the host hears: gestures and value changes of each parameter, and
    host-display updates. */
struct HostEvents : juce::AudioProcessorListener
{
    explicit HostEvents (juce::AudioProcessor& p);
    ~HostEvents() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    int changes (int index) const;
    int begins (int index) const;
    int ends (int index) const;
    void clear();

    juce::AudioProcessor& processor;
    std::vector<std::pair<int, float>> valueChanges;
    std::vector<int> gestureBegins, gestureEnds;
    int programChangedNotices = 0;
    int stateChangedNotices = 0;   // changes of the saved state beyond parameter values
};

/** Paints a component and its children into an ARGB image of its own size. */
juce::Image snapshot (juce::Component& c);

/** Number of pixels of the image within a rectangle whose colour is close to colour. */
int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24);

} // namespace OrvTest
