/*
 * Checks the editor's bitmap resources against a table of expected files: each PNG must load, have
 * the listed size and colour type, and split into equal frames that differ from their neighbours.
 * When the build defines ORV_ARTWORK_TOOL, two more tests run that tool as a child process. One
 * regenerates every image into a temporary folder and compares each with the committed file, byte
 * for byte or else pixel for pixel. The other renders a panel preview from the committed images
 * and compares it with the picture in the docs folder. All three tests share the images table and
 * the samePixels helper.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

namespace
{
    // One expected resource: a file name under the resources folder, the full pixel size of the
    // PNG, how many equal-height frames are stacked vertically in it, and whether it must be
    // stored as RGBA rather than RGB.
    struct ImageSpec
    {
        const char* file;
        int width, height;
        int frames;   // frames of a strip or states of a button; 1 for a plain image
        bool alpha;
    };

    // Each frame count must divide its height exactly, which the first test asserts. The fader
    // strips are 3050 / 61 = 50 pixels a frame, knob.png is 3535 / 101 = 35, and the two-state
    // buttons are 24 / 2 = 12.
    const ImageSpec images[] = {
        { "background.png",   885, 514,  1,   false },
        { "bend_digits.png",  20,  130,  13,  true },
        { "copy_patch.png",   25,  24,   2,   true },
        { "edit_name.png",    48,  24,   2,   true },
        { "fader_blue.png",   30,  3050, 61,  true },
        { "fader_green.png",  30,  3050, 61,  true },
        { "fader_red.png",    30,  3050, 61,  true },
        { "fader_white.png",  30,  3050, 61,  true },
        { "fader_yellow.png", 30,  3050, 61,  true },
        { "gate_button.png",  23,  24,   2,   true },
        { "hi_lo.png",        21,  24,   2,   true },
        { "hslider.png",      88,  2020, 101, true },
        { "in_tune.png",      12,  10,   1,   true },
        { "keystrip.png",     309, 2560, 128, true },
        { "knob.png",         35,  3535, 101, true },
        { "load_bank.png",    48,  24,   2,   true },
        { "load_patch.png",   48,  24,   2,   true },
        { "next_patch.png",   26,  24,   2,   true },
        { "patch_bg.png",     123, 12,   1,   true },
        { "porta_bg.png",     24,  12,   1,   true },
        { "prev_patch.png",   26,  24,   2,   true },
        { "save_bank.png",    48,  24,   2,   true },
        { "save_patch.png",   48,  24,   2,   true },
    };

    // ORV_RESOURCES_DIR is a macro holding the folder path, and every test reads the committed
    // images from there.
    juce::File resources() { return juce::File (ORV_RESOURCES_DIR); }

    /** The colour type byte of a PNG's header: 2 for RGB, 6 for RGBA. */
    int pngColourType (const juce::MemoryBlock& data)
    {
        static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        // The result is -1 unless the data starts with the eight-byte PNG signature and the first
        // chunk type is IHDR. 33 bytes is the smallest size that holds the signature, the chunk
        // length and type, the 13-byte IHDR body and its CRC.
        if (data.getSize() < 33 || std::memcmp (data.getData(), signature, sizeof signature) != 0
            || std::memcmp (static_cast<const char*> (data.getData()) + 12, "IHDR", 4) != 0)
            return -1;
        // Offset 25 = 8 signature + 4 length + 4 type + 4 width + 4 height + 1 bit depth, so this
        // byte is the colour type.
        return static_cast<const unsigned char*> (data.getData())[25];
    }

    // Compares two rectangles pixel by pixel as ARGB words, reading ra in a and rb in b. The size
    // comes from ra alone, so rb must be at least as large. An empty ra gives true.
    bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> ra, juce::Rectangle<int> rb)
    {
        for (int y = 0; y < ra.getHeight(); ++y)
            for (int x = 0; x < ra.getWidth(); ++x)
                if (a.getPixelAt (ra.getX() + x, ra.getY() + y).getARGB() != b.getPixelAt (rb.getX() + x, rb.getY() + y).getARGB())
                    return false;
        return true;
    }
}

// For each image, the colour type is read from the raw header before decoding, because a decoded
// image would not show whether the file had an alpha channel.
TEST (Artwork, EveryImageHasItsSizeFormatAndDistinctFrames)
{
    for (auto& spec : images)
    {
        // SCOPED_TRACE adds the file name to every failure reported in this iteration.
        SCOPED_TRACE (spec.file);
        const auto file = resources().getChildFile (spec.file);
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));

        // Expects 6 for RGBA and 2 for RGB, so an image saved without alpha where the table wants
        // it fails here even though it still decodes.
        EXPECT_EQ (pngColourType (data), spec.alpha ? 6 : 2);

        const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), spec.width);
        EXPECT_EQ (image.getHeight(), spec.height);
        // This is an ASSERT rather than an EXPECT because the frame height below is only
        // meaningful when the division is exact.
        ASSERT_EQ (spec.height % spec.frames, 0);

        // Each frame (or button state) differs from the next one.
        const int h = spec.height / spec.frames;
        // Only neighbouring frames are compared, so a two-state button checks k = 0 alone. A strip
        // whose first and last frames match still passes.
        for (int k = 0; k + 1 < spec.frames; ++k)
            EXPECT_FALSE (samePixels (image, image, { 0, k * h, spec.width, h }, { 0, (k + 1) * h, spec.width, h }))
                << "frames " << k << " and " << k + 1 << " are alike";
    }
}

#ifdef ORV_ARTWORK_TOOL
// Runs the generator with an output folder as its argument and requires exit code 0 within 120
// seconds. The tool's output is printed if it fails.
TEST (Artwork, GeneratorReproducesTheCommittedFiles)
{
    // The TemporaryFile only supplies a unique path; a directory is created at that path and
    // removed at the end.
    juce::TemporaryFile folder;
    const auto out = folder.getFile();
    ASSERT_TRUE (out.createDirectory());

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { ORV_ARTWORK_TOOL, out.getFullPathName() }));
    // The collected output is kept so the assertion below can show it when the exit code is not 0.
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (120000));
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    for (auto& spec : images)
    {
        SCOPED_TRACE (spec.file);
        juce::MemoryBlock made, committed;
        ASSERT_TRUE (out.getChildFile (spec.file).loadFileAsData (made));
        ASSERT_TRUE (resources().getChildFile (spec.file).loadFileAsData (committed));
        // Byte-identical files pass at once, and only files that differ are decoded and compared.
        if (made == committed)
            continue;

        // Another zlib may pack the same pixels differently: then the pixels must agree.
        const auto a = juce::ImageFileFormat::loadFrom (made.getData(), made.getSize());
        const auto b = juce::ImageFileFormat::loadFrom (committed.getData(), committed.getSize());
        ASSERT_TRUE (a.isValid() && b.isValid());
        // Bounds must agree first, since samePixels takes its size from the first rectangle only.
        ASSERT_EQ (a.getBounds(), b.getBounds());
        EXPECT_TRUE (samePixels (a, b, a.getBounds(), b.getBounds()));
    }
    out.deleteRecursively();
}

// Runs the tool in preview mode on the committed images and requires the resulting PNG to match
// the panel picture in the docs folder pixel for pixel.
TEST (Artwork, PanelPictureIsComposedFromTheCommittedImages)
{
    juce::TemporaryFile made (".png");
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { ORV_ARTWORK_TOOL, "--preview", made.getFile().getFullPathName(),
                                                 "--images", resources().getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (120000));
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const auto a = juce::ImageFileFormat::loadFrom (made.getFile());
    const auto b = juce::ImageFileFormat::loadFrom (juce::File (ORV_DOCS_DIR).getChildFile ("panel.png"));
    ASSERT_TRUE (a.isValid() && b.isValid());
    // The docs picture is pinned to the 885 x 514 panel size first, so a preview and a picture
    // that are both wrongly sized cannot pass by matching each other.
    ASSERT_EQ (b.getBounds(), juce::Rectangle<int> (0, 0, 885, 514));
    ASSERT_EQ (a.getBounds(), b.getBounds());
    EXPECT_TRUE (samePixels (a, b, a.getBounds(), b.getBounds()));
}
#endif
