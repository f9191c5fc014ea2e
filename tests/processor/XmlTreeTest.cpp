/*
 * Tests for Orv::readXmlTree, which turns XML text into a juce::ValueTree. Small builders produce
 * texts that sit exactly at, or one past, each bound in Orv::XmlBounds, and every refused text
 * must give an invalid tree, never a partial one. A second test checks what an accepted text
 * becomes: elements turn into child trees, and attributes into string properties with their
 * entities and character references resolved.
 */
#include <gtest/gtest.h>

#include "processor/XmlTree.h"

namespace
{
    // The length is passed explicitly, so the empty string reaches the reader as zero bytes.
    juce::ValueTree read (const std::string& text) { return Orv::readXmlTree (text.data(), text.size()); }

    std::string nested (int depth)
    {
        std::string text;
        // nested (3) gives "<e><e><e></e></e></e>", an element three deep.
        for (int i = 0; i < depth; ++i) text += "<e>";
        for (int i = 0; i < depth; ++i) text += "</e>";
        return text;
    }

    std::string elements (int count)
    {
        std::string text = "<r>";
        // The loop starts at 1 because the root counts as an element: elements (3) gives
        // "<r><c/><c/></r>", three in all.
        for (int i = 1; i < count; ++i) text += "<c/>";
        return text + "</r>";
    }

    std::string attributes (int count)
    {
        std::string text = "<r";
        // attributes (2) gives <r a0="" a1=""/>, with distinct names and empty values.
        for (int i = 0; i < count; ++i) text += " a" + std::to_string (i) + "=\"\"";
        return text + "/>";
    }

    // The given number of attributes, spread over as few children as the bound per element allows.
    std::string attributesInAll (int count)
    {
        std::string text = "<r>";
        for (int i = 0; i < count; i += Orv::XmlBounds::maxAttributesPerElement)
            text += "<c" + attributes (std::min (count - i, Orv::XmlBounds::maxAttributesPerElement)).substr (2);
        return text + "</r>";
    }
}

TEST (XmlTree, BoundsAndMalformedTextRefuseTheWholeText)
{
    using namespace Orv::XmlBounds;
    struct Case { std::string text; bool accepted; };
    // Each bound appears as an accepted case and a refused one-past case; after them come a
    // duplicate attribute, a bad byte in a value, an unclosed element, an entity declared in a
    // DOCTYPE, and empty text.
    const Case cases[] = {
        { nested (maxDepth), true },
        { nested (maxDepth + 1), false },
        { elements (maxElements), true },
        { elements (maxElements + 1), false },
        { attributes (maxAttributesPerElement), true },
        { attributes (maxAttributesPerElement + 1), false },
        { attributesInAll (maxAttributes), true },
        { attributesInAll (maxAttributes + 1), false },
        { "<r a=\"1\" a=\"2\"/>", false },
        { "<r a=\"\xc3\"/>", false },
        { "<r><c></r>", false },
        { "<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"&e;\"/>", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (read (c.text).isValid(), c.accepted) << c.text.substr (0, 60);
}

TEST (XmlTree, ElementsBecomeTreesAndAttributesTheirText)
{
    // The text opens with whitespace and a declaration, and holds text, a comment and a second
    // top-level element after Root; only Root comes back.
    const auto tree = read ("  <?xml version=\"1.0\" encoding=\"UTF-16\"?><Root a=\"1 &amp; &lt;2&gt;\" base64:b=\"-1.\" c=\"&#1;\">"
                            "<C x=\"&#10;y\"><D/></C>text<!-- note --><E/></Root><after/>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "Root");
    ASSERT_EQ (tree.getNumProperties(), 3);
    EXPECT_EQ (tree["a"], juce::var ("1 & <2>"));
    // The prefixed name keeps its colon and its value stays a plain string, with no property named
    // after the bare suffix.
    EXPECT_TRUE (tree["base64:b"].isString());
    EXPECT_EQ (tree["base64:b"].toString(), "-1.");
    EXPECT_FALSE (tree.hasProperty ("b"));
    EXPECT_EQ (tree["c"].toString(), juce::String::charToString (0xfffd));

    // Text and the comment inside Root add no children, so only C and E are counted.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "C");
    EXPECT_EQ (tree.getChild (0)["x"].toString(), "\ny");
    EXPECT_EQ (tree.getChild (0).getChild (0).getType().toString(), "D");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "E");
}
