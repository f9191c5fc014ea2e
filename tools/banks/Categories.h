#pragma once

#include <juce_core/juce_core.h>

namespace Orv::Design
{

/** What a patch is for: decides its reference phrase and groups the bank listings. */
enum class Category
{
    bass, lead, pad, strings, brass, keys, bell, pluck, arp, split, layer, perc, fx
};

constexpr int numCategories = 13;

/** The category's recipe word ("bass", "lead", ...). */
const char* categoryName (Category category);

/** Parses a recipe word; false when it names no category. */
bool parseCategory (const juce::String& word, Category& result);

} // namespace Orv::Design
