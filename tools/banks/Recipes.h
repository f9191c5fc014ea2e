#pragma once

#include "catalogue/Params.h"
#include "tools/banks/Categories.h"

#include <array>
#include <map>
#include <vector>

namespace Orv::Design
{

/** One designed patch: its name, what it is for, its 188 bank values, and, for a sound that
    is meant to drive the soft clipper, why. */
struct DesignedPatch
{
    juce::String name;
    Category category = Category::keys;
    std::array<double, numParams> values {};
    juce::String distortion;
};

/** Recipes: patches written as the settings that differ from a starting patch.

    Recipe text, line by line ("#" starts a comment):

        define <fragment> [| <fragment> ...]      a named set of settings other blocks can use
        patch <name> | <category> [| <fragment> ...]
        family <category> [| <fragment> ...]      one patch per name of its "names" lines
        names <name>, <name>, ...
        distortion <why>                           marks the block's patches as distortion
                                                   sounds, which may drive the soft clipper
        <key> = <value> [; <key> = <value> ...]   settings of the block above
        copy A > B                                 copies every line A setting to line B
        use <fragment> [<fragment> ...]            applies fragments at this point

    A fragment name followed by "@B" applies the fragment with its lines exchanged: what it
    sets on line A goes to line B (and line B's settings to line A), so one line's recipe
    serves both lines ("pluck-env@B").

    Keys are display names or line keys ("A.LPF Freq", "B.Mono Mode", "AB.Amp Release"; see
    resolveKey). Values are bank numbers or choice labels. A value may also be a draw:
    "lo~hi" takes a number in that range (two decimals), "x|y|z" takes one of the
    alternatives; each patch draws from its own generator, seeded by its bank and name, so a
    family gives related but different patches and the same patches on every run.

    Every patch starts from the catalogue defaults, then the fragment "init", then its own
    fragments in order (each fragment's fragments first), then its own settings in order. */
class RecipeBook
{
public:
    /** Reads recipe text; problems are collected in errors(). */
    void parse (const juce::String& text, const juce::String& sourceName);

    /** Builds the patches of every patch and family block, in order. seedKey separates the
        draws of one bank from another's. */
    std::vector<DesignedPatch> build (const juce::String& seedKey);

    /** Forgets the patch and family blocks but keeps the fragments. */
    void clearPatches() { blocks.clear(); }

    const juce::StringArray& errors() const noexcept { return problems; }

private:
    struct Alternative
    {
        double low = 0.0, high = 0.0;
        bool range = false;
    };

    struct Op
    {
        bool copy = false;
        juce::StringArray uses;            // a "use" item: fragments applied at this point
        int fromLine = 0, toLine = 1;
        std::vector<int> indices;
        std::vector<std::vector<Alternative>> alternatives;  // per index, same count each
        juce::String where;
    };

    struct Block
    {
        juce::StringArray names;           // one for a patch, many for a family
        Category category = Category::keys;
        juce::StringArray uses;
        std::vector<Op> ops;
        juce::String where;
        juce::String distortion;
        bool isFragment = false;
    };

    bool parseSettings (const juce::String& line, Block& block, const juce::String& where);
    enum class HeaderKind { define, patch, family };
    bool parseHeader (const juce::String& rest, Block& block, HeaderKind kind, const juce::String& where);
    void applyFragment (const juce::String& name, DesignedPatch& patch, class SeededRandom& random,
                        int depth, bool swapLines, const juce::String& where);
    void applyOps (const std::vector<Op>& ops, DesignedPatch& patch, class SeededRandom& random,
                   int depth, bool swapLines);

    std::map<juce::String, Block> fragments;
    std::vector<Block> blocks;
    juce::StringArray problems;
};

} // namespace Orv::Design
