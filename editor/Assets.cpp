/*
 * Looks up an embedded resource by name and decodes it through the image cache.
 */
#include "editor/Assets.h"

#include "OrvAssets.h"

namespace Orv
{

juce::Image asset (const char* name)
{
    int size = 0;
    const char* data = OrvAssets::getNamedResource (name, size);
    if (data == nullptr)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

} // namespace Orv
