#include "editor/EditorLook.h"

namespace Orv
{

const juce::Colour listText { 0xffe6d200 };

juce::Font editorFont (float height)
{
    return juce::Font ("Arial", height, juce::Font::bold);
}

} // namespace Orv
