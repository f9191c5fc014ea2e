#pragma once

#include "processor/PluginProcessor.h"
#include "processor/TextsAtTheBounds.h"
#include "processor/XmlTree.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace OrvTest
{

/** State texts put together near every bound of the reader: root attributes up to and past
    the most one element may have, elements and attributes up to and past the most a text may
    hold, nesting up to and past the deepest. Parameter children carry values between the
    steps a setting can hold, beyond its range and beyond the float range, extra attributes
    and nested content; unknown elements carry nested content of their own. Each text comes
    with what it asks of the parameters and whether the reader's bounds let it in. Random
    mutation of saved chunks seldom builds such texts, so they are built on purpose. */
class StructuredChunks
{
public:
    struct Chunk
    {
        std::string text;
        bool withinBounds = true;
        /** For each parameter the text names, its last child's value text (none: no value). */
        std::map<int, std::optional<std::string>> values;
    };

    StructuredChunks (const OrvProcessor& processor, juce::int64 seed) : random (seed)
    {
        for (int k = 0; k < Orv::numParams; ++k)
            ranges[(size_t) k] = processor.parameters.getParameter (Orv::paramDefs[k].id)->getNormalisableRange();
    }

    Chunk next()
    {
        using namespace Orv::XmlBounds;
        Chunk chunk;
        elements = 1;
        attributes = 0;
        deepest = 1;

        // Targets at, just below and just past the bounds, and far below them; nesting
        // shallow, or now and then as deep as allowed or one deeper.
        const int elementTargets[] = { 40, 400, 3900, maxElements - 1, maxElements, maxElements, maxElements + 1 };
        const int attributeTargets[] = { 600, 3000, maxAttributes - 20, maxAttributes - 1, maxAttributes, maxAttributes,
                                         maxAttributes + 1 };
        const int elementTarget = pick (elementTargets);
        const int attributeTarget = pick (attributeTargets);
        const int depths[] = { 0, 0, 0, 0, maxDepth, maxDepth, maxDepth + 1 };
        deepTo = pick (depths);

        std::string root = random.nextInt (8) == 0 ? "<ORVELL2" : "<Orvell2";
        int rootAttributes = 0;
        const auto rootAttribute = [&] (const std::string& name, const std::string& value)
        {
            root += " " + name + "=\"" + value + "\"";
            ++rootAttributes;
        };
        if (random.nextBool())
            rootAttribute ("program", pick ({ "0", "5", "127", "-3", "99999999999", "abc" }));
        if (random.nextBool())
            rootAttribute ("bank", pick ({ "0", "3", "6", "7", "-1" }));
        if (random.nextBool())
            rootAttribute ("trim", pick ({ "1", "0.5", "2.07673216", "16.5", "1e999", "-1" }));
        if (random.nextInt (3) == 0)
        {
            rootAttribute ("bankName", "Built");
            rootAttribute ("bankData", "One,0.3,2.07673216&#10;Two,4.5,-77&#10;");
        }
        const int rootCounts[] = { 0, 0, 3, 3, maxAttributesPerElement - 6, maxAttributesPerElement - 5,
                                   maxAttributesPerElement - 1, maxAttributesPerElement, maxAttributesPerElement + 1 };
        const int unknownRoot = juce::jmax (0, pick (rootCounts) - rootAttributes);
        root += unknownAttributes (unknownRoot);
        rootAttributes += unknownRoot;
        attributes += rootAttributes;
        bool tooManyOnOne = rootAttributes > maxAttributesPerElement;

        std::string children;
        bool oneTooMany = random.nextInt (10) == 0;
        int parameterChildren = pick ({ 3, 40, Orv::numParams, 2 * Orv::numParams });
        while (elements < elementTarget && attributes < attributeTarget)
        {
            const int roomElements = elementTarget - elements;
            const int roomAttributes = attributeTarget - attributes;

            if (parameterChildren > 0 && random.nextInt (8) != 0)
            {
                --parameterChildren;
                // A parameter's child, sometimes one named before, with or without a value,
                // extra attributes and nested content.
                const int k = random.nextInt (Orv::numParams);
                std::string child = "<PARAM id=\"" + std::string (Orv::paramDefs[k].id) + "\"";
                int own = 1;
                std::optional<std::string> value;
                if (random.nextInt (16) != 0 && roomAttributes >= 2)
                {
                    value = valueText (k);
                    child += " value=\"" + *value + "\"";
                    ++own;
                }
                if (random.nextInt (12) == 0)
                {
                    // As many as one element may have, and in some chunks one more, once.
                    const int most = maxAttributesPerElement - own + (oneTooMany ? 1 : 0);
                    oneTooMany = false;
                    const int extra = juce::jmin (roomAttributes - own, pick ({ 1, 5, most }));
                    child += unknownAttributes (juce::jmax (0, extra));
                    own += juce::jmax (0, extra);
                }
                tooManyOnOne = tooManyOnOne || own > maxAttributesPerElement;
                ++elements;
                attributes += own;
                chunk.values[k] = value;

                if (random.nextInt (8) == 0 && roomElements > 1)
                    child += ">" + nested (share (roomElements - 1, parameterChildren), share (roomAttributes - own, parameterChildren), 2) + "</PARAM>";
                else
                    child += "/>";
                children += child;
            }
            else
            {
                // An element no writer here knows, holding nested content.
                ++elements;
                children += "<U>" + nested (share (roomElements - 1, parameterChildren), share (roomAttributes, parameterChildren), 2) + "</U>";
            }
        }

        chunk.text = root + ">" + children + (root[1] == 'O' && root[2] == 'R' ? "</ORVELL2>" : "</Orvell2>");
        chunk.withinBounds = elements <= maxElements && attributes <= maxAttributes && deepest <= maxDepth && ! tooManyOnOne;
        return chunk;
    }

private:
    juce::Random random;
    std::array<juce::NormalisableRange<float>, Orv::numParams> ranges;
    int elements = 0, attributes = 0, deepest = 0, deepTo = 0;

    template <typename T, size_t n>
    T pick (const T (&items)[n]) { return items[(size_t) random.nextInt ((int) n)]; }

    template <typename T>
    T pick (std::initializer_list<T> items) { return *(items.begin() + random.nextInt ((int) items.size())); }

    // Of the room left, what nested content may take while parameters' children are still to
    // come: a small share, so that they come, and all of it after them.
    static int share (int room, int childrenToCome)
    {
        return juce::jmax (1, childrenToCome > 0 ? room / 64 : room);
    }

    static std::string number (double value, int digits)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*g", digits, value);
        return text;
    }

    // A value text for parameter k: within its range at any precision, between the steps of
    // a choice, between two floats, beyond the range, beyond the float range, or no number.
    std::string valueText (int k)
    {
        const auto& range = ranges[(size_t) k];
        const double low = range.start, high = range.end;
        const double inside = low + (high - low) * random.nextDouble();
        switch (random.nextInt (8))
        {
            case 0: return number (inside, 6);
            case 1: return number (inside, 17);
            case 2: return number (std::floor (inside) + pick ({ 0.3, 0.5, 0.7 }), 9);      // between steps
            case 3:
            {
                const float f = (float) inside;                                            // between two floats
                return number (0.5 * ((double) f + (double) std::nextafter (f, 1e30f)), 17);
            }
            case 4: return number (pick ({ low - 77.0, high + 0.001, -77.0, high * 1000.0 }), 9);
            case 5: return pick ({ "1e39", "-3.5e38", "3.4028235e38", "1e400", "-1e400", "inf", "-inf" });
            case 6: return pick ({ "nan", "abc", "", " 1.5", "2.07673216" });
            default: return juce::String ((float) inside).toStdString();
        }
    }

    // Up to the given number of elements (at least one) nested under an open element at the
    // given depth (the root's is 1), about within the given attributes: a chain a few levels
    // deep, or down to the chunk's chosen depth, then siblings inside its last element.
    std::string nested (int most, int attributeRoom, int depth)
    {
        using namespace Orv::XmlBounds;
        const int count = juce::jmax (1, pick ({ 1, 3, 12, most / 8, most / 2, most }));
        const int levels = deepTo > 0 && random.nextInt (3) == 0 ? deepTo - depth : pick ({ 1, 2, 3 });
        const int chain = juce::jlimit (1, count, count > levels ? levels - 1 : levels);
        const int each = juce::jlimit (0, maxAttributesPerElement, attributeRoom / count);

        std::string text;
        for (int i = 0; i < chain; ++i)
            text += "<N" + unknownAttributes (each) + ">";
        text += unknownChildren (count - chain, each);
        for (int i = 0; i < chain; ++i)
            text += "</N>";

        elements += count;
        attributes += count * each;
        deepest = juce::jmax (deepest, depth + chain + (count > chain ? 1 : 0));
        return text;
    }
};

} // namespace OrvTest
