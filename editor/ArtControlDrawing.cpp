// How a control draws its parameter: a choice box's text, or one frame of its strip.

#include "editor/ArtControl.h"

#include "editor/Assets.h"
#include "editor/EditorLook.h"

namespace
{
    // The box behind narrow choice controls, shared by all controls of the process.
    const juce::Image& box()
    {
        // Built on the first call and then shared. It is a null image when the resource is
        // missing, so each caller checks isValid.
        static const juce::Image image = Orv::asset ("porta_bg_png");
        return image;
    }
}

juce::Rectangle<int> ArtControl::textBox() const
{
    const int width = getWidth();
    const int height = getHeight();
    const auto& boxImage = box();
    // Narrow controls centre the text on the box image. A 71-wide control takes the margin box
    // instead: {2, 1, 67, height - 2}.
    if (width <= 44 && boxImage.isValid())
        return { (width - boxImage.getWidth()) / 2, (height - boxImage.getHeight()) / 2,
                 boxImage.getWidth(), boxImage.getHeight() };
    return { 2, 1, juce::jmax (0, width - 4), juce::jmax (0, height - 2) };
}

void ArtControl::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    if (kind == "list")
    {
        if (param == nullptr)
            return;

        const auto& boxImage = box();
        // Uses the same test as textBox, so the box image and the text share one rectangle.
        if (width <= 44 && boxImage.isValid())
            g.drawImageAt (boxImage, (width - boxImage.getWidth()) / 2, (height - boxImage.getHeight()) / 2);

        g.setColour (Orv::listText);
        // Controls under 19 px tall start at 9.5; drawFittedLine shrinks the text further if it
        // still does not fit.
        Orv::drawFittedLine (g, listLabel(), textBox(), Orv::editorFont (height < 19 ? 9.5f : 10.5f));
        return;
    }

    if (! strip.isValid())
        return;

    // Frame k is the k-th band of frameHeight rows down the strip. A gate stretches it across the
    // control, less 1 px at each side; other kinds draw it at its own size at the offset.
    const int k = frameIndex();
    if (kind == "gate")
        g.drawImage (strip, 1, offsetY, width - 2, height - 2 * offsetY,
                     0, k * frameHeight, frameWidth, frameHeight);
    else
        g.drawImage (strip, offsetX, offsetY, frameWidth, frameHeight,
                     0, k * frameHeight, frameWidth, frameHeight);
}
