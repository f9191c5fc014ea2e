#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace Art
{

/** One image file of the editor and how to draw it. */
struct ImageFile
{
    juce::String fileName;
    int width, height;          // of the whole file
    int frames;                 // 1 for a plain image, 2 for a button's two states
    bool opaque;                // written without alpha
    std::function<juce::Image()> draw;
};

/** The 23 image files, in the order of the embedded resource list. */
std::vector<ImageFile> imageFiles();

/** Writes a PNG; the image's format decides whether an alpha channel is written. */
bool writePng (const juce::Image& image, const juce::File& file);

} // namespace Art
