/*
 * Shared helpers for editor and processor tests. A gtest global environment brings up JUCE's GUI
 * subsystem once for the whole run. Free functions build mouse events and banks, install a bank,
 * and set or read parameters in plain units. HostEvents records what an AudioProcessorListener
 * receives. snapshot and countColour let tests check painted pixels. setPlain writes through the
 * host-facing parameter but reads back from processor.rawParams, so it reports the value the
 * processor itself holds.
 */
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace OrvTest
{

namespace
{
    // One JUCE GUI environment (message manager, desktop, image cache) for the whole run.
    struct JuceEnvironment : ::testing::Environment
    {
        void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { juce.reset(); }
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    // Registration runs during static initialisation and gtest takes ownership of the environment;
    // the variable exists only so that the call is made.
    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                          std::optional<juce::Point<float>> down, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // Both the event time and the press time are the same instant; without a press point, the
    // event counts as pressed where it is; c is both the originator and the event component.
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, down.value_or (pos), now, clicks, false };
}

Orv::Bank makeBank (int n, const juce::String& name)
{
    Orv::Bank bank;
    bank.name = name;
    for (int j = 0; j < n; ++j)
    {
        Orv::Patch patch;
        patch.name = "Patch " + juce::String (j);
        for (int k = 0; k < Orv::numParams; ++k)
        {
            const auto& def = Orv::paramDefs[k];
            float value = def.defaultValue;
            // Choice parameters keep their defaults; only ranged ones are varied.
            if (def.choiceText == nullptr)
            {
                const float lo = def.minValue, hi = Orv::paramMax (k);
                // (j * 7 + k) % 11 runs from 0 to 10, landing on one of eleven even points from
                // the minimum to paramMax (k): for j = 1, k = 3 this gives 10 / 10, the top of the
                // range, and for j = 0, k = 0 the minimum.
                value = lo + (hi - lo) * (float) ((j * 7 + k) % 11) / 10.0f;
            }
            patch.values.add (value);
        }
        // Trims also differ per patch: 0.5, 0.51, 0.52 and so on.
        patch.trim = 0.5f + 0.01f * (float) j;
        bank.patches.add (std::move (patch));
    }
    return bank;
}

void installBank (OrvProcessor& processor, Orv::Bank bank)
{
    {
        // The bank, its index and the custom flag change under bankLock together; the program
        // change comes after the lock is released.
        const juce::ScopedLock lock (processor.bankLock);
        processor.bank = std::move (bank);
        processor.bankIndex = 0;
        processor.bankCustom = false;
    }
    processor.setCurrentProgram (0);
}

juce::RangedAudioParameter& param (OrvProcessor& processor, int index)
{
    return *processor.parameters.getParameter (Orv::paramDefs[index].id);
}

float setPlain (OrvProcessor& processor, int index, float value)
{
    auto& p = param (processor, index);
    // The plain value is normalised through the parameter's own range, so listeners are notified
    // as for a host move; returning the stored value shows what the parameter made of the request.
    p.setValueNotifyingHost (p.convertTo0to1 (value));
    return plain (processor, index);
}

float plain (OrvProcessor& processor, int index)
{
    return processor.rawParams[(size_t) index]->load();
}

//==============================================================================
HostEvents::HostEvents (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
HostEvents::~HostEvents() { processor.removeListener (this); }

void HostEvents::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // Every notification is appended in order, so repeated values are counted each time.
    valueChanges.emplace_back (index, value);
}

void HostEvents::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // One notice can set both flags and then counts in both tallies.
    if (details.programChanged)
        ++programChangedNotices;
    if (details.nonParameterStateChanged)
        ++stateChangedNotices;
}

void HostEvents::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) { gestureBegins.push_back (index); }
void HostEvents::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) { gestureEnds.push_back (index); }

int HostEvents::changes (int index) const
{
    return (int) std::count_if (valueChanges.begin(), valueChanges.end(), [index] (auto& c) { return c.first == index; });
}

int HostEvents::begins (int index) const { return (int) std::count (gestureBegins.begin(), gestureBegins.end(), index); }
int HostEvents::ends (int index) const { return (int) std::count (gestureEnds.begin(), gestureEnds.end(), index); }

void HostEvents::clear()
{
    // The counts are reset while the listener stays registered.
    valueChanges.clear();
    gestureBegins.clear();
    gestureEnds.clear();
    programChangedNotices = 0;
    stateChangedNotices = 0;
}

//==============================================================================
juce::Image snapshot (juce::Component& c)
{
    // The image starts cleared to transparent, so unpainted areas have zero alpha.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    // The component is painted with its children, with its own alpha level ignored.
    c.paintEntireComponent (g, true);
    return image;
}

int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int n = 0;
    // Clipping to the image keeps reads inside it; an area wholly outside yields 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = data.getPixelColour (x, y);
            // Each channel must be within tolerance and the alpha above 200, so faint anti-aliased
            // fringes are not counted.
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance
                && p.getAlpha() > 200)
                ++n;
        }
    return n;
}

} // namespace OrvTest
