/*
 * Parses recipe text into fragments and patch blocks, then builds patches from them. parse splits
 * text into blocks, reading each block's first line with parseHeader and its other lines with
 * parseSettings, which turns items into ops; fragments go into a map by lower-cased name, other
 * blocks into a list. build starts every named patch from catalogue defaults and applies the
 * "init" fragment, the block's header fragments and its own ops through applyFragment and
 * applyOps, which recurse into used fragments and can mirror line settings onto the other line.
 * Every file must be parsed before build, since fragments are looked up only when applied.
 */
#include "tools/banks/Recipes.h"

#include "tools/banks/ParamKeys.h"
#include "tools/banks/SeededRandom.h"

#include <cmath>

namespace Orv::Design
{

namespace
{
    // Fragment names are compared trimmed and lower-cased, so "Init" and "init " name the same
    // fragment.
    juce::String fragmentKey (const juce::String& name) { return name.trim().toLowerCase(); }

    bool startsWithWord (const juce::String& line, const char* word, juce::String& rest)
    {
        const juce::String w (word);
        // The word must stand alone or be followed by a space, so "usefully" is not read as "use";
        // rest is what follows, trimmed.
        if (line.startsWithIgnoreCase (w + " ") || line.equalsIgnoreCase (w))
        {
            rest = line.substring (w.length()).trim();
            return true;
        }
        return false;
    }
}

//==============================================================================
bool RecipeBook::parseHeader (const juce::String& rest, Block& block, HeaderKind kind, const juce::String& where)
{
    juce::StringArray parts;
    // Parts are split on "|"; a missing part reads as an empty string, which fails the name or
    // category check.
    parts.addTokens (rest, "|", "");
    parts.trim();

    const bool withCategory = kind == HeaderKind::patch;
    int next = 0;
    if (kind == HeaderKind::family)
    {
        // "family <category> | fragments"
        if (! parseCategory (parts[0], block.category))
        {
            problems.add (where + ": unknown category \"" + parts[0] + "\"");
            return false;
        }
        next = 1;
    }
    else
    {
        // "patch <name> | <category> | fragments" or "define <name> | fragments"
        if (parts[0].isEmpty())
        {
            problems.add (where + ": a name is missing");
            return false;
        }
        block.names.add (parts[0]);
        next = 1;

        if (withCategory)
        {
            if (! parseCategory (parts[1], block.category))
            {
                problems.add (where + ": unknown category \"" + parts[1] + "\"");
                return false;
            }
            next = 2;
        }
    }

    // Every part after the name and category is a space-separated list of fragment names, so
    // "patch Deep | bass | warm | wide" gets the uses warm and wide.
    for (int i = next; i < parts.size(); ++i)
    {
        juce::StringArray uses;
        uses.addTokens (parts[i], " ", "");
        uses.removeEmptyStrings();
        block.uses.addArray (uses);
    }
    return true;
}

bool RecipeBook::parseSettings (const juce::String& line, Block& block, const juce::String& where)
{
    juce::StringArray items;
    // Items on one line are separated by ";" and handled in order, each becoming one op.
    items.addTokens (line, ";", "");
    items.trim();
    items.removeEmptyStrings();

    for (const auto& item : items)
    {
        juce::String rest;
        if (startsWithWord (item, "use", rest))
        {
            Op op;
            op.uses.addTokens (rest, " ", "");
            op.uses.removeEmptyStrings();
            op.where = where;
            block.ops.push_back (op);
            continue;
        }

        if (startsWithWord (item, "copy", rest))
        {
            const auto from = rest.upToFirstOccurrenceOf (">", false, false).trim().toUpperCase();
            const auto to = rest.fromFirstOccurrenceOf (">", false, false).trim().toUpperCase();
            if (! ((from == "A" && to == "B") || (from == "B" && to == "A")))
            {
                problems.add (where + ": copy needs \"A > B\" or \"B > A\"");
                return false;
            }
            Op op;
            op.copy = true;
            op.fromLine = from == "A" ? 0 : 1;
            op.toLine = 1 - op.fromLine;
            op.where = where;
            block.ops.push_back (op);
            continue;
        }

        const int equals = item.indexOfChar ('=');
        // An item with no "=" or an empty key is rejected; the line's remaining items are then
        // dropped, while ops already added stay.
        if (equals <= 0)
        {
            problems.add (where + ": expected \"key = value\" in \"" + item + "\"");
            return false;
        }

        const auto key = item.substring (0, equals).trim();
        const auto valueText = item.substring (equals + 1).trim();

        Op op;
        op.where = where;
        op.indices = resolveKey (key);
        if (op.indices.empty())
        {
            problems.add (where + ": no parameter is called \"" + key + "\"");
            return false;
        }

        juce::StringArray options;
        options.addTokens (valueText, "|", "");
        options.trim();

        // Each resolved record gets its own alternatives parsed in its own units, kept in the same
        // order as indices, so an "AB." key holds one list per line.
        for (int index : op.indices)
        {
            std::vector<Alternative> alternatives;
            for (const auto& option : options)
            {
                Alternative alt;
                juce::String error;
                const int tilde = option.indexOfChar ('~');

                // A "~" makes a range only for float records; for a choice record the whole
                // option, tilde included, is read as a label.
                if (tilde > 0 && paramDefs[index].choiceText == nullptr)
                {
                    alt.range = true;
                    if (! parseValue (index, option.substring (0, tilde), alt.low, error)
                        || ! parseValue (index, option.substring (tilde + 1), alt.high, error))
                    {
                        problems.add (where + ": " + error);
                        return false;
                    }
                }
                else if (! parseValue (index, option, alt.low, error))
                {
                    problems.add (where + ": " + error);
                    return false;
                }
                alternatives.push_back (alt);
            }
            op.alternatives.push_back (alternatives);
        }

        block.ops.push_back (op);
    }

    return true;
}

void RecipeBook::parse (const juce::String& text, const juce::String& sourceName)
{
    juce::StringArray lines;
    lines.addLines (text);

    Block* current = nullptr;
    bool currentIsFragment = false;
    juce::String fragmentName;

    auto finish = [&]
    {
        if (current == nullptr)
            return;
        if (currentIsFragment)
            fragments[fragmentName] = *current;
        else if (current->names.isEmpty())
            problems.add (current->where + ": a family without names");
        else
            blocks.push_back (*current);
    };

    Block working;

    for (int n = 0; n < lines.size(); ++n)
    {
        const auto where = sourceName + ":" + juce::String (n + 1);
        // Everything after "#" is a comment; where holds the source name and the one-based line
        // number for messages.
        auto line = lines[n].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        juce::String rest;
        if (startsWithWord (line, "define", rest) || startsWithWord (line, "patch", rest)
            || startsWithWord (line, "family", rest))
        {
            // A new header closes the block before it; finish copies that block out, so working
            // can be reused.
            finish();
            working = Block();
            working.where = where;
            current = &working;

            if (line.startsWithIgnoreCase ("define"))
            {
                currentIsFragment = true;
                working.isFragment = true;
                // The define name becomes the fragment's key and is then cleared so that the
                // fragment carries no patch names.
                parseHeader (rest, working, HeaderKind::define, where);
                fragmentName = fragmentKey (working.names[0]);
                working.names.clear();
                // The count is taken before finish stores this fragment, so it sees only earlier
                // definitions.
                if (fragments.count (fragmentName) != 0)
                    problems.add (where + ": the fragment \"" + working.names[0] + "\" is defined twice");
            }
            else
            {
                currentIsFragment = false;
                parseHeader (rest, working,
                             line.startsWithIgnoreCase ("family") ? HeaderKind::family : HeaderKind::patch, where);
            }
            continue;
        }

        if (current == nullptr)
        {
            problems.add (where + ": settings outside a block");
            continue;
        }

        if (startsWithWord (line, "names", rest))
        {
            if (currentIsFragment)
            {
                problems.add (where + ": names belong to a family");
                continue;
            }
            juce::StringArray names;
            // A names line adds comma-separated names to the block; build makes one patch per
            // name.
            names.addTokens (rest, ",", "");
            names.trim();
            names.removeEmptyStrings();
            working.names.addArray (names);
            continue;
        }

        if (startsWithWord (line, "distortion", rest))
        {
            if (currentIsFragment)
                problems.add (where + ": only patches and families are marked as distortion sounds");
            else if (rest.isEmpty())
                problems.add (where + ": say why the patch is a distortion sound");
            working.distortion = rest;
            continue;
        }

        parseSettings (line, working, where);
    }

    finish();
}

//==============================================================================
namespace
{
    /** The same setting on the other line, for records of a line table; others unchanged. */
    int otherLine (int index)
    {
        // Built once: every index maps to itself except line records whose slot exists on both
        // lines, which map to each other.
        static const auto table = []
        {
            std::array<int, numParams> map {};
            for (int i = 0; i < numParams; ++i)
                map[(size_t) i] = i;
            for (int slot = 0; slot < numLineSlots; ++slot)
            {
                const int a = lineIds (0)[(size_t) slot], b = lineIds (1)[(size_t) slot];
                if (a >= 0 && b >= 0)
                {
                    map[(size_t) a] = b;
                    map[(size_t) b] = a;
                }
            }
            return map;
        }();
        return table[(size_t) index];
    }
}

void RecipeBook::applyOps (const std::vector<Op>& ops, DesignedPatch& patch, SeededRandom& random,
                           int depth, bool swapLines)
{
    for (const auto& op : ops)
    {
        if (! op.uses.isEmpty())
        {
            for (const auto& use : op.uses)
                applyFragment (use, patch, random, depth + 1, swapLines, op.where);
            continue;
        }

        if (op.copy)
        {
            // With swapLines the copy runs the other way, so "copy A > B" in a fragment used as
            // "@B" copies B to A.
            const int fromLine = swapLines ? op.toLine : op.fromLine;
            const auto& from = lineIds (fromLine);
            const auto& to = lineIds (1 - fromLine);
            for (int slot = 0; slot < numLineSlots; ++slot)
                if (from[(size_t) slot] >= 0 && to[(size_t) slot] >= 0)
                    patch.values[(size_t) to[(size_t) slot]] = patch.values[(size_t) from[(size_t) slot]];
            continue;
        }

        // All indices share one pick and one fraction, so an "AB." key gives both lines the same
        // alternative and the same point in a range.
        const int count = (int) op.alternatives.front().size();
        const int pick = count > 1 ? random.below (count) : 0;
        // A fraction is drawn for every value op, ranged or not, so turning a single value into a
        // range leaves the draws of later ops unchanged.
        const double fraction = random.unit();

        for (size_t i = 0; i < op.indices.size(); ++i)
        {
            const auto& alt = op.alternatives[i][(size_t) pick];
            double value = alt.low;
            if (alt.range)
                value = std::round ((alt.low + fraction * (alt.high - alt.low)) * 100.0) / 100.0;
            const int index = swapLines ? otherLine (op.indices[i]) : op.indices[i];
            patch.values[(size_t) index] = value;
        }
    }
}

void RecipeBook::applyFragment (const juce::String& nameWithLine, DesignedPatch& patch, SeededRandom& random,
                                int depth, bool swapLines, const juce::String& where)
{
    auto name = nameWithLine;
    // "@B" toggles rather than sets the swap, so a "@B" use inside a fragment already applied as
    // "@B" lands back on line A; "@A" keeps the current direction.
    if (name.endsWithIgnoreCase ("@B"))
    {
        name = name.dropLastCharacters (2);
        swapLines = ! swapLines;
    }
    else if (name.endsWithIgnoreCase ("@A"))
    {
        name = name.dropLastCharacters (2);
    }

    const auto found = fragments.find (fragmentKey (name));
    if (found == fragments.end())
    {
        problems.add (where + ": no fragment is called \"" + name + "\"");
        return;
    }
    // Nesting deeper than 16 is taken to be a cycle and stops that branch.
    if (depth > 16)
    {
        problems.add (where + ": fragments use each other in a circle at \"" + name + "\"");
        return;
    }

    // A fragment's header uses are applied before its own ops, so its ops override what they set.
    for (const auto& use : found->second.uses)
        applyFragment (use, patch, random, depth + 1, swapLines, found->second.where);
    applyOps (found->second.ops, patch, random, depth, swapLines);
}

std::vector<DesignedPatch> RecipeBook::build (const juce::String& seedKey)
{
    std::vector<DesignedPatch> patches;

    for (const auto& block : blocks)
    {
        for (const auto& name : block.names)
        {
            DesignedPatch patch;
            patch.name = name;
            patch.category = block.category;
            patch.distortion = block.distortion;
            for (int i = 0; i < numParams; ++i)
                patch.values[(size_t) i] = (double) paramDefs[i].defaultValue;

            // The seed depends only on seedKey and the patch name, so a patch's random choices do
            // not change when other patches are added or reordered.
            SeededRandom random (hashText (seedKey + "/" + name));

            // Order sets precedence: init first, then the header's fragments, then the block's own
            // ops, each able to override earlier values.
            if (fragments.count ("init") != 0)
                applyFragment ("init", patch, random, 0, false, block.where);
            for (const auto& use : block.uses)
                applyFragment (use, patch, random, 0, false, block.where);
            applyOps (block.ops, patch, random, 0, false);

            patches.push_back (patch);
        }
    }

    return patches;
}

} // namespace Orv::Design
