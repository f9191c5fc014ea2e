#include "files/XmlText.h"

#include <expat.h>

#include <limits>
#include <string>
#include <vector>

namespace Orv
{

namespace
{
    constexpr int maxDepth = 16;

    bool allowedInXml (std::uint32_t c) noexcept
    {
        return c == 0x9 || c == 0xA || c == 0xD
            || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }

    // Rewrites "&#N;" and "&#xN;" references to characters XML does not allow as "&#xFFFD;".
    std::string withAllowedReferences (std::string text)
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

    struct Builder
    {
        XML_Parser parser = nullptr;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<juce::XmlElement*> open;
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
            if ((int) b.open.size() >= maxDepth)
                return b.fail();

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            for (auto** a = attributes; a[0] != nullptr; a += 2)
                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));

            auto* raw = element.get();
            if (b.open.empty())
                b.root = std::move (element);
            else
                b.open.back()->addChildElement (element.release());
            b.open.push_back (raw);
        }

        static void XMLCALL end (void* context, const XML_Char*)
        {
            auto& b = *static_cast<Builder*> (context);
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
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    // Blanks before the declaration are tolerated, as they always were.
    const auto utf8 = withAllowedReferences (text.trimStart().toStdString());

    Builder builder;
    builder.parser = XML_ParserCreate ("UTF-8");   // the text is UTF-8, whatever it declares
    if (builder.parser == nullptr)
        return {};

    XML_SetUserData (builder.parser, &builder);
    XML_SetElementHandler (builder.parser, &Builder::start, &Builder::end);
    XML_SetEntityDeclHandler (builder.parser, &Builder::entityDeclaration);
    XML_SetParamEntityParsing (builder.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // The parse ends in an error also when the end of the outermost element stops it; what
    // counts is whether that element was completed.
    XML_Parse (builder.parser, utf8.data(), (int) juce::jmin (utf8.size(), (size_t) std::numeric_limits<int>::max()), XML_TRUE);
    XML_ParserFree (builder.parser);

    if (builder.failed || ! builder.complete)
        return {};
    return std::move (builder.root);
}

} // namespace Orv
