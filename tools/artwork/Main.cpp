// Draws the editor's images.
//
//   orv_artwork [folder]                 writes the 23 PNG files (default: the source tree's resources/)
//   orv_artwork --preview file.png [--position P] [--scale S] [--region X,Y,W,H] [--no-lists] [--images folder]
//                                        composes the whole panel with every control at position P (0 to 1),
//                                        from the PNG files in folder or from images drawn afresh
//   orv_artwork --check                  lists overlapping controls and labels that found no room

#include "ArtFonts.h"
#include "ImageFiles.h"
#include "PanelLayout.h"
#include "Preview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    // Creates the folder, draws every image and checks it before writing. Stops at the first
    // failure and returns 1, leaving files already written in place; returns 0 when all images are
    // written.
    int writeAll (const juce::File& folder)
    {
        if (! folder.createDirectory())
        {
            std::cerr << "cannot create " << folder.getFullPathName() << "\n";
            return 1;
        }

        for (auto& f : Art::imageFiles())
        {
            const auto image = f.draw();
            // A strip must have exactly its declared size, and its height must divide evenly into
            // its frames (96 px with 4 frames passes, 97 fails). An opaque image must have no
            // alpha channel, and a non-opaque one must have one.
            if (image.getWidth() != f.width || image.getHeight() != f.height || f.height % f.frames != 0
                || image.hasAlphaChannel() == f.opaque)
            {
                std::cerr << f.fileName << ": drawn at the wrong size or format\n";
                return 1;
            }
            if (! Art::writePng (image, folder.getChildFile (f.fileName)))
            {
                std::cerr << "cannot write " << folder.getChildFile (f.fileName).getFullPathName() << "\n";
                return 1;
            }
        }
        return 0;
    }

    // Fonts come first because layout and drawing need them. --check takes precedence over
    // --preview, which takes precedence over a folder argument. Returns 0 on success, 1 on failure
    // and 2 when --preview lacks a file.
    int run (const juce::StringArray& args)
    {
        if (! Art::fonts().load (juce::File (ORV_SANS_REGULAR_FILE), juce::File (ORV_SANS_BOLD_FILE)))
        {
            std::cerr << "cannot load the fonts " << ORV_SANS_REGULAR_FILE << " and " << ORV_SANS_BOLD_FILE << "\n";
            return 1;
        }

        if (args.contains ("--check"))
        {
            const auto clashes = Art::findClashes (Art::buildLayout());
            for (auto& c : clashes)
                std::cout << c << "\n";
            return 0;
        }

        const int previewAt = args.indexOf ("--preview");
        if (previewAt >= 0)
        {
            if (previewAt + 1 >= args.size())
            {
                std::cerr << "--preview needs a file name\n";
                return 2;
            }
            Art::PreviewOptions options;
            // A flag given last reads an out-of-range StringArray entry, which is an empty string
            // and so the value 0. Values are then clamped: "--position 1.7" becomes 1 and a scale
            // of 0 becomes 0.25.
            if (const int i = args.indexOf ("--position"); i >= 0)
                options.position = juce::jlimit (0.0f, 1.0f, args[i + 1].getFloatValue());
            if (const int i = args.indexOf ("--scale"); i >= 0)
                options.scale = juce::jlimit (0.25f, 4.0f, args[i + 1].getFloatValue());
            options.lists = ! args.contains ("--no-lists");
            // Left unset, the images are drawn afresh instead of read.
            if (const int i = args.indexOf ("--images"); i >= 0)
                options.imageFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);

            auto image = Art::drawPreview (Art::buildLayout(), options);
            if (! image.isValid())
            {
                std::cerr << "cannot read the images in " << options.imageFolder.getFullPathName() << "\n";
                return 1;
            }
            if (const int i = args.indexOf ("--region"); i >= 0)
            {
                // x,y,w,h in design pixels
                auto v = juce::StringArray::fromTokens (args[i + 1], ",", {});
                const juce::Rectangle<float> r (v[0].getFloatValue(), v[1].getFloatValue(), v[2].getFloatValue(), v[3].getFloatValue());
                // The region is in design pixels and is scaled to match the image: with scale 2,
                // region 10,20,30,40 crops 20,40,60,80. createCopy gives a standalone image rather
                // than one sharing the preview's pixels.
                image = image.getClippedImage ((r * options.scale).getSmallestIntegerContainer()).createCopy();
            }
            const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (args[previewAt + 1]));
            return Art::writePng (image, file) ? 0 : 1;
        }

        const auto folder = args.isEmpty() ? juce::File (ORV_DEFAULT_OUTPUT_DIR)
                                           : juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        return writeAll (folder);
    }
}

int main (int argc, char* argv[])
{
    // Kept alive for the whole run; the fonts are released before it is destroyed at the end of
    // main.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // argv[0] is the program's name, so arguments start at 1.
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const int result = run (args);
    Art::fonts().release();
    return result;
}
