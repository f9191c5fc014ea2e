#include "processor/XmlTree.h"

#include <expat.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Orv
{

namespace
{
    bool allowedInXml (std::uint32_t c) noexcept
    {
        return c == 0x9 || c == 0xA || c == 0xD
            || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }

    // Rewrites "&#N;" and "&#xN;" references to characters XML does not allow as "&#xFFFD;".
    std::string withAllowedReferences (std::string_view text)
    {
        std::string out;
        out.reserve (text.size());
        size_t i = 0;
        while (i < text.size())
        {
            if (text[i] == '&' && i + 2 < text.size() && text[i + 1] == '#')
            {
                size_t j = i + 2;
                const bool hex = text[j] == 'x';
                if (hex)
                    ++j;
                std::uint64_t value = 0;
                const size_t digitsStart = j;
                for (; j < text.size() && j - digitsStart < 12; ++j)
                {
                    const char c = text[j];
                    int digit = -1;
                    if (c >= '0' && c <= '9') digit = c - '0';
                    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                    if (digit < 0)
                        break;
                    value = value * (hex ? 16u : 10u) + (std::uint64_t) digit;
                }

                if (j > digitsStart && j < text.size() && text[j] == ';'
                    && (value > 0x10FFFF || ! allowedInXml ((std::uint32_t) value)))
                {
                    out += "&#xFFFD;";
                    i = j + 1;
                    continue;
                }
            }
            out += text[i++];
        }
        return out;
    }

    // Builds the trees as the parser meets the elements. Each element is attached to its
    // parent when it starts, before it has children, so attaching never walks a subtree, and
    // appending to a tree's child array costs the same at any length (unlike the framework's
    // XML elements, whose children and attributes are linked lists walked on every append).
    // Property sets search their names one by one; the bound on attributes per element keeps
    // that cheap, and the parser itself refuses a name given twice. Every name also enters the
    // framework's process-wide pool of identifiers, a sorted array that grows by insertion:
    // the bound on attributes in the whole text keeps the count of new names small.
    struct Builder
    {
        XML_Parser parser = nullptr;
        juce::ValueTree root;
        std::vector<juce::ValueTree> open;
        int elements = 0;
        int attributes = 0;
        bool failed = false;
        bool complete = false;

        void fail()
        {
            failed = true;
            XML_StopParser (parser, XML_FALSE);
        }

        static void XMLCALL start (void* context, const XML_Char* name, const XML_Char** attributes)
        {
            auto& b = *static_cast<Builder*> (context);
            if (b.failed)
                return;
            if ((int) b.open.size() >= XmlBounds::maxDepth || ++b.elements > XmlBounds::maxElements)
                return b.fail();

            int count = 0;
            for (auto** a = attributes; a[0] != nullptr; a += 2)
                ++count;
            b.attributes += count;
            if (count > XmlBounds::maxAttributesPerElement || b.attributes > XmlBounds::maxAttributes)
                return b.fail();

            juce::ValueTree element { juce::Identifier (juce::String::fromUTF8 (name)) };
            for (auto** a = attributes; a[0] != nullptr; a += 2)
                element.setProperty (juce::Identifier (juce::String::fromUTF8 (a[0])),
                                     juce::String::fromUTF8 (a[1]), nullptr);

            if (b.open.empty())
                b.root = element;
            else
                b.open.back().appendChild (element, nullptr);
            b.open.push_back (std::move (element));
        }

        static void XMLCALL end (void* context, const XML_Char*)
        {
            auto& b = *static_cast<Builder*> (context);
            if (b.failed)
                return;
            b.open.pop_back();
            if (b.open.empty())
            {
                // The outermost element is complete: whatever follows it is not read.
                b.complete = true;
                XML_StopParser (b.parser, XML_FALSE);
            }
        }

        // A document type with entity declarations is no chunk or patch file of ours; refusing
        // it keeps entity expansion out of the picture altogether.
        static void XMLCALL entityDeclaration (void* context, const XML_Char*, int, const XML_Char*, int,
                                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            static_cast<Builder*> (context)->fail();
        }
    };

    bool isBlank (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }
}

juce::ValueTree readXmlTree (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};
    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes))
        return {};

    // Blanks before the declaration are tolerated, as they always were.
    std::string_view text (utf8, numBytes);
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    const auto document = withAllowedReferences (text);

    Builder builder;
    builder.parser = XML_ParserCreate ("UTF-8");   // the text is UTF-8, whatever it declares
    if (builder.parser == nullptr)
        return {};

    XML_SetUserData (builder.parser, &builder);
    XML_SetElementHandler (builder.parser, &Builder::start, &Builder::end);
    XML_SetEntityDeclHandler (builder.parser, &Builder::entityDeclaration);
    XML_SetParamEntityParsing (builder.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // One call with the whole text: fed in pieces, the parser would scan a long attribute
    // (a bank's text) again for every piece. The parse ends in an error also when the end
    // of the outermost element stops it; what counts is whether that element was completed.
    XML_Parse (builder.parser, document.data(), (int) document.size(), XML_TRUE);
    XML_ParserFree (builder.parser);

    if (builder.failed || ! builder.complete)
        return {};
    return builder.root;
}

} // namespace Orv
