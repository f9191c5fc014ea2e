// Single-patch files: the parameter tree as XML, its root "Orvell2" carrying the patch name.

#include "files/PatchFile.h"
#include "files/Utf16.h"

#include "processor/PluginProcessor.h"
#include "processor/XmlTree.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>

namespace Orv
{

namespace
{
    const juce::Identifier nameId ("name");
    const juce::Identifier idId ("id");
    const juce::Identifier valueId ("value");

    // A patch file is some kilobytes; a file of this size is none, and is not read at all.
    constexpr juce::int64 maxPatchFileBytes = 64 * 1024 * 1024;

    // The decimal number a value text begins with (after blanks), 0 when it begins with none
    // or is no number at all. Independent of the host's locale, and safe for any exponent:
    // beyond the double range a number is infinite, or 0 when it is too small.
    double leadingNumber (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        const char* p = utf8.data();
        const char* const end = p + utf8.size();
        while (p < end && juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        if (p < end && *p == '+')
            ++p;

        double value = 0.0;
        const auto [stop, error] = std::from_chars (p, end, value, std::chars_format::general);
        if (error == std::errc::result_out_of_range)
        {
            const std::string_view number (p, (size_t) (stop - p));
            const auto e = number.find_first_of ("eE");
            if (e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-')
                return 0.0;
            return number.front() == '-' ? -std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::infinity();
        }
        if (error != std::errc() || std::isnan (value))
            return 0.0;
        return value;
    }

    // The file's text. A file that starts with a UTF-16 byte order mark is decoded here, its
    // surrogate pairs into the characters above U+FFFF that they make; any other file is read
    // as the framework reads text (UTF-8, or else Windows-1252).
    juce::String documentText (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
        const auto size = (std::int64_t) data.getSize();
        const bool little = size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
        const bool big = size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff;
        if (! little && ! big)
            return juce::String::createStringFromData (bytes, (int) size);

        const auto* units = bytes + 2;
        const auto unitAt = [units, little] (std::int64_t i) -> std::uint32_t
        {
            const std::uint32_t first = units[2 * i], second = units[2 * i + 1];
            return little ? first | second << 8 : first << 8 | second;
        };

        return stringFromUtf16 (unitAt, (size - 2) / 2);
    }
}

void savePatchFile (OrvProcessor& processor, const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto target = chosen.withFileExtension ("orv2patch");

    auto state = processor.parameters.copyState();
    state.setProperty (nameId, processor.getProgramName (processor.currentProgram.load()), nullptr);
    const auto xml = state.createXml();
    if (xml == nullptr)
        return;

    juce::TemporaryFile temp (target);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (out.openedOk())
        {
            xml->writeTo (out);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (written)
        temp.overwriteTargetFileWithTemporary();
}

void loadPatchFile (OrvProcessor& processor, const juce::File& chosen)
{
    if (! chosen.existsAsFile() || chosen.getSize() > maxPatchFileBytes)
        return;

    juce::MemoryBlock data;
    if (! chosen.loadFileAsData (data))
        return;

    const auto text = documentText (data);
    const auto tree = readXmlTree (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (OrvProcessor::stateType))
        return;

    // The first child, of any tag, that carries each identifier.
    std::map<juce::String, juce::ValueTree> firstWithId;
    for (const auto& child : tree)
        if (child.hasProperty (idId))
            firstWithId.emplace (child[idId].toString(), child);

    for (int i = 0; i < numParams; ++i)
    {
        const juce::String id (paramDefs[i].id);
        auto* param = processor.parameters.getParameter (id);
        const auto found = firstWithId.find (id);
        if (param == nullptr || found == firstWithId.end())
            continue;

        const auto value = (float) leadingNumber (found->second[valueId].toString());
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    const auto name = tree.hasProperty (nameId) ? tree[nameId].toString()
                                                : chosen.getFileNameWithoutExtension();
    processor.changeProgramName (processor.currentProgram.load(), name);
}

} // namespace Orv
