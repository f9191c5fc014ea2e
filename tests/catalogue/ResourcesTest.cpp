/*
 * Checks the embedded asset table: its 37 names in table order, each name's original file name,
 * and that each block matches the file of that name under ORV_RESOURCES_DIR byte for byte, then
 * that lookups of any other name return nothing.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "OrvAssets.h"

namespace
{
    // Listed in the exact order namedResourceList must hold.
    const char* const expectedNames[] = {
        "background_png",
        "bank0_csv", "bank1_csv", "bank2_csv", "bank3_csv", "bank4_csv", "bank5_csv", "factory_csv",
        "trims_bank0_txt", "trims_bank1_txt", "trims_bank2_txt", "trims_bank3_txt", "trims_bank4_txt",
        "trims_bank5_txt", "trims_factory_txt",
        "bend_digits_png", "copy_patch_png", "edit_name_png",
        "fader_blue_png", "fader_green_png", "fader_red_png", "fader_white_png", "fader_yellow_png",
        "gate_button_png", "hi_lo_png", "hslider_png", "in_tune_png", "keystrip_png", "knob_png",
        "load_bank_png", "load_patch_png", "next_patch_png", "patch_bg_png", "porta_bg_png",
        "prev_patch_png", "save_bank_png", "save_patch_png",
    };
}

TEST (Resources, ThirtySevenInTheirOrderWithTheirFiles)
{
    ASSERT_EQ ((size_t) OrvAssets::namedResourceListSize, std::size (expectedNames));

    const juce::File folder (ORV_RESOURCES_DIR);
    for (size_t i = 0; i < std::size (expectedNames); ++i)
    {
        const char* name = expectedNames[i];
        EXPECT_STREQ (OrvAssets::namedResourceList[i], name);

        const juce::String fileName (OrvAssets::getNamedResourceOriginalFilename (name));
        // The original file name is the resource name with its _png, _csv or _txt suffix turned
        // into an extension, so save_patch_png becomes save_patch.png.
        EXPECT_EQ (fileName, juce::String (name).replace ("_png", ".png").replace ("_csv", ".csv").replace ("_txt", ".txt"));

        int size = -1;
        const char* data = OrvAssets::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto file = folder.getChildFile (fileName);
        EXPECT_EQ ((juce::int64) size, file.getSize()) << name;
        // data[size] is read one past the block, relying on the terminating zero that follows it.
        EXPECT_EQ (data[size], 0) << name;   // a zero byte follows every block

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (file.loadFileAsData (onDisk));
        EXPECT_EQ (std::memcmp (onDisk.getData(), data, (size_t) size), 0) << name;
    }
}

TEST (Resources, LookupsOfUnknownNamesGiveNothing)
{
    for (const char* name : { "knob.png", "", "KNOB_PNG", "Knob_png", "knob_pn", "knob_pngx" })
    {
        // size starts at 123 to show that a failed lookup sets it to 0. Names must match exactly
        // and in case; a dot, changed case, a missing or an extra letter all fail.
        int size = 123;
        EXPECT_EQ (OrvAssets::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
        EXPECT_EQ (OrvAssets::getNamedResourceOriginalFilename (name), nullptr) << name;
    }

    int size = 123;
    // A null name behaves like an unknown one.
    EXPECT_EQ (OrvAssets::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_STREQ (OrvAssets::getNamedResourceOriginalFilename ("save_patch_png"), "save_patch.png");
}
