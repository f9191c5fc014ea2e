// Construction of a control: choice pairs, strip and frame geometry, bounds, the binding to
// its parameter and the tooltip that follows the parameter.

#include "editor/ArtControl.h"

#include "editor/Assets.h"
#include "processor/PluginProcessor.h"

namespace
{
    struct StripKind
    {
        // A strip holds its frames stacked vertically, so one frame's height is the image height
        // divided by frames.
        const char* kind;
        const char* resource;
        int frames;
        bool centredFader;   // offsetX (w - 30) / 2, offsetY 10
        int offsetY;
    };

    // A kind not listed here, such as "list", gets no strip and a frame size of 0.
    constexpr StripKind stripKinds[] = {
        { "faderBlue",   "fader_blue_png",   61,  true,  10 },
        { "faderGreen",  "fader_green_png",  61,  true,  10 },
        { "faderYellow", "fader_yellow_png", 61,  true,  10 },
        { "faderRed",    "fader_red_png",    61,  false, 0 },
        { "faderWhite",  "fader_white_png",  61,  false, 0 },
        { "knob",        "knob_png",         101, false, 10 },
        { "hslider",     "hslider_png",      101, false, 0 },
        { "keystrip",    "keystrip_png",     128, false, 0 },
        { "bendRange",   "bend_digits_png",  13,  false, 0 },
        { "hiLo",        "hi_lo_png",        2,   false, 0 },
        { "gate",        "gate_button_png",  2,   false, 4 },
    };

    const StripKind* findStripKind (const juce::String& kind)
    {
        for (const auto& entry : stripKinds)
            if (kind == entry.kind)
                return &entry;
        return nullptr;
    }
}

ArtControl::ArtControl (OrvProcessor& p, const juce::String& kindName, int index,
                        juce::Rectangle<int> bounds, const char* choicesCsv)
    : kind (kindName), paramIndex (index), processor (p)
{
    // Only a list control gets choice pairs, and only for a valid catalogue index.
    if (kind == "list" && paramIndex >= 0 && paramIndex < Orv::numParams)
        choices = Orv::choicePairs (Orv::choices()[(size_t) paramIndex], choicesCsv);

    if (const auto* entry = findStripKind (kind))
    {
        strip = Orv::asset (entry->resource);
        frames = entry->frames;
        frameWidth = strip.getWidth();
        // An image that fails to load gives a frame height of 0, so the frame area below is empty
        // and the bounds stay as given.
        frameHeight = strip.isValid() ? strip.getHeight() / frames : 0;
        offsetX = entry->centredFader ? (bounds.getWidth() - 30) / 2 : 0;
        offsetY = entry->offsetY;
    }

    const juce::Rectangle<int> frameArea (bounds.getX() + offsetX, bounds.getY() + offsetY, frameWidth, frameHeight);
    auto area = bounds;
    // The control grows to cover both the given bounds and the frame, except a gate, which keeps
    // its bounds. Bounds (100,50,20,20) with a frame at (100,60,30,40) give (100,50,30,50).
    if (kind != "gate" && strip.isValid() && ! frameArea.isEmpty())
        area = bounds.isEmpty() ? frameArea : bounds.getUnion (frameArea);

    // Rebases the offsets onto the grown area. A centred fader 20 wide has offsetX -5, the area
    // starts 5 to the left, and offsetX becomes 0.
    offsetX += bounds.getX() - area.getX();
    offsetY += bounds.getY() - area.getY();
    setBounds (area);

    if (paramIndex >= 0 && paramIndex < Orv::numParams)
    {
        // Glide amount on either line is drawn reversed: the shown position is 1 minus the
        // normalised value.
        inverted = paramIndex == Orv::lineIds (0)[Orv::LineSlot::glideAmount]
                || paramIndex == Orv::lineIds (1)[Orv::LineSlot::glideAmount];

        param = processor.parameters.getParameter (Orv::paramDefs[paramIndex].id);
        // With no parameter under that id there is no attachment, and the methods that read param
        // check for null first.
        if (param != nullptr)
        {
            attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float) { parameterChanged(); }, nullptr);
            // Runs the callback once at once, so the tooltip is set before any change arrives.
            attachment->sendInitialUpdate();
        }
    }
}

ArtControl::~ArtControl()
{
    strip = {};
    attachment.reset();
}

void ArtControl::parameterChanged()
{
    // The parameter's name is cut to 64 characters.
    setTooltip (param->getName (64) + ": " + param->getCurrentValueAsText());
    repaint();
}

//==============================================================================
// The parameter's value as the control sees it.

float ArtControl::normalised() const
{
    return param->getValue();
}

float ArtControl::displayPosition() const
{
    const float n = normalised();
    return inverted ? 1.0f - n : n;
}

float ArtControl::plainValue() const
{
    return param->convertFrom0to1 (normalised());
}

float ArtControl::plainOfPosition (float position) const
{
    // Undoes the reversal of displayPosition, so a position taken from the screen maps back to the
    // parameter's own value.
    return param->convertFrom0to1 (inverted ? 1.0f - position : position);
}

int ArtControl::choicePosition (int index) const
{
    for (int k = 0; k < choices.size(); ++k)
        if (choices.getReference (k).index == index)
            return k;
    // -1 when no list entry carries that index.
    return -1;
}

int ArtControl::frameIndex() const
{
    if (param == nullptr)
        return kind == "gate" || kind == "hiLo" ? 1 : 0;

    const float v = plainValue();
    if (kind == "gate")
        return v <= 5.0f ? 1 : 0;
    if (kind == "hiLo")
        return v <= 12.0f ? 1 : 0;
    // Plain 5 gives frame 6, and 10 or more gives the last frame, 12.
    if (kind == "bendRange")
        return juce::jlimit (0, 12, juce::roundToInt (1.2f * v));
    // A 101-frame knob at position 0.5 shows frame 50.
    return juce::jlimit (0, frames - 1, juce::roundToInt ((float) (frames - 1) * displayPosition()));
}

juce::String ArtControl::listLabel() const
{
    if (param == nullptr)
        return {};
    const int m = choicePosition (juce::roundToInt (plainValue()));
    // A rounded value that no list entry carries falls back to the parameter's own text.
    return m >= 0 ? choices.getReference (m).label : param->getCurrentValueAsText();
}
