// The state chunk: the parameter tree as single-line XML in JUCE's binary form for plug-in
// state, with the program number, the built-in bank index and the trim as root attributes,
// and, for a bank marked custom, its name and the whole bank as bank text.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include "catalogue/Numbers.h"
#include "processor/HeldValue.h"
#include "processor/XmlTree.h"

namespace
{
    constexpr std::uint32_t chunkMagic = 0x21324356;

    const juce::Identifier programId ("program");
    const juce::Identifier bankId ("bank");
    const juce::Identifier trimId ("trim");
    const juce::Identifier bankNameId ("bankName");
    const juce::Identifier bankDataId ("bankData");

    // A name becomes one field of one line: commas would split it into fields and line
    // breaks into lines, so both turn into blanks.
    juce::String nameField (const juce::String& name)
    {
        return name.replaceCharacters (",\r\n", "   ");
    }

    // Values in fixed notation with five decimals, independent of the host's locale.
    juce::String bankText (const Orv::Bank& bank)
    {
        std::string text;
        text.reserve ((size_t) bank.patches.size() * (size_t) (Orv::numParams * 10 + 32));
        char number[64];

        for (const auto& patch : bank.patches)
        {
            text += nameField (patch.name).toStdString();
            for (float value : patch.values)
            {
                const auto result = std::to_chars (number, number + sizeof (number), (double) value,
                                                   std::chars_format::fixed, 5);
                text += ',';
                text.append (number, result.ptr);
            }
            text += '\n';
        }
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    juce::Array<Orv::Patch> readBankText (const juce::String& text)
    {
        juce::Array<Orv::Patch> patches;

        for (const auto& line : juce::StringArray::fromLines (text))
        {
            if (line.isEmpty())
                continue;

            patches.add (Orv::patchFromLine (line));
        }
        return patches;
    }

    // The leading whole number of an attribute's text (0 when there is none), saturated to
    // the int range so that an absurd number cannot overflow.
    int leadingInt (const juce::var& value)
    {
        const auto text = value.toString();
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative || *p == '+')
            ++p;

        std::int64_t magnitude = 0;
        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
            magnitude = juce::jmin<std::int64_t> (magnitude * 10 + (c - '0'), (std::int64_t) 1 << 32);

        const auto signedValue = negative ? -magnitude : magnitude;
        return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), signedValue);
    }

    // Catalogue index of a parameter identifier, -1 for any other text.
    int parameterIndex (const juce::String& id)
    {
        static const std::map<juce::String, int> indexes = []
        {
            std::map<juce::String, int> all;
            for (int k = 0; k < Orv::numParams; ++k)
                all.emplace (Orv::paramDefs[k].id, k);
            return all;
        }();
        const auto found = indexes.find (id);
        return found != indexes.end() ? found->second : -1;
    }

    // A save writes the tree a restore installed with five root attributes added (a patch
    // file adds one, its name), and with one child of two attributes for every parameter;
    // every save must stay within the bounds the reader accepts. Everything else in the tree
    // is content of other writers, wherever it sits, which a restore keeps within this
    // budget: what a save adds to the most that is kept reaches the bounds exactly.
    namespace Kept
    {
        using namespace Orv::XmlBounds;
        constexpr int writtenRootAttributes = 5;   // program, bank, trim, bankName, bankData
        constexpr int rootAttributes = maxAttributesPerElement - writtenRootAttributes;
        constexpr int parameterChildAttributes = maxAttributesPerElement - 2;   // besides id and value
        constexpr int elements = maxElements - 1 - Orv::numParams;
        constexpr int attributes = maxAttributes - writtenRootAttributes - 2 * Orv::numParams;
        static_assert (rootAttributes > 0 && elements > 0 && attributes > 0);
    }

    struct Allowance
    {
        int elements = Kept::elements;
        int attributes = Kept::attributes;

        bool take (int elementCount, int attributeCount)
        {
            if (elementCount > elements || attributeCount > attributes)
                return false;
            elements -= elementCount;
            attributes -= attributeCount;
            return true;
        }

        // A subtree is kept whole or not at all.
        bool takeSubtree (const juce::ValueTree& tree)
        {
            int elementCount = 0, attributeCount = 0;
            countSubtree (tree, elementCount, attributeCount);
            return take (elementCount, attributeCount);
        }

    private:
        static void countSubtree (const juce::ValueTree& tree, int& elementCount, int& attributeCount)
        {
            ++elementCount;
            attributeCount += tree.getNumProperties();
            for (const auto& child : tree)
                countSubtree (child, elementCount, attributeCount);
        }
    };

    // Of a node's attributes other than those it always keeps, keeps in order the first
    // `most` that the budget still has room for, and drops the rest.
    void keepAttributes (juce::ValueTree& node, int most, Allowance& allowance,
                         std::initializer_list<juce::Identifier> alwaysKept = {})
    {
        juce::Array<juce::Identifier> dropped;
        int kept = 0;
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            if (std::find (alwaysKept.begin(), alwaysKept.end(), name) != alwaysKept.end())
                continue;
            if (kept < most && allowance.take (0, 1))
                ++kept;
            else
                dropped.add (name);
        }
        for (const auto& name : dropped)
            node.removeProperty (name, nullptr);
    }

    // Keeps in order the subtrees under a node, each while the budget has room for it. When
    // some are dropped, all are taken out at once and those kept put back, so that no removal
    // shifts the others.
    void keepSubtrees (juce::ValueTree& node, Allowance& allowance)
    {
        std::vector<juce::ValueTree> kept;
        kept.reserve ((size_t) node.getNumChildren());
        for (const auto& child : node)
            if (allowance.takeSubtree (child))
                kept.push_back (child);
        if ((int) kept.size() == node.getNumChildren())
            return;

        node.removeAllChildren (nullptr);
        for (const auto& child : kept)
            node.appendChild (child, nullptr);
    }

    juce::RangedAudioParameter& parameterOf (const OrvProcessor& processor, int k)
    {
        // The processor's parameters are the catalogue's records, in its order.
        return *static_cast<juce::RangedAudioParameter*> (processor.getParameters()[k]);
    }

    using HeldValues = std::array<Orv::HeldValue, Orv::numParams>;

    // The tree a restore installs, made from the tree a chunk holds (its own five root
    // attributes already taken out): one child for every parameter, holding the value the
    // parameter comes to hold, and as much of the content of other writers as the budget
    // allows, in document order. Returns those values, with the normalised values that set
    // the parameters to them.
    //
    // Root attributes are kept up to their budget. The parameter state connects a parameter
    // to the last child that names it; earlier ones are dropped, so that no later save or
    // patch file shows another value for it. Parameter values are read as numbers like
    // every other number of a chunk: text that is no number ("nan" included, which would
    // otherwise reach the sound as NaN) reads 0, and absurd exponents saturate. Each is
    // written back as the value its parameter comes to hold (rounded to a choice, clamped
    // to the range, moved to a float the parameter holds exactly), so that the tree and the
    // parameter agree and every later save writes the same text. A parameter's child
    // without a value stands for its default, which is written in likewise. Of a
    // parameter's child, the attributes besides its id and value and whatever is nested in
    // it are other writers' content, kept within the budget like the rest; other children
    // are kept whole, with their text, each while the budget has room for it. The parameter
    // state would give a parameter that no child names a fresh child and its default value;
    // a chunk that names only some parameters must leave the others as they are, so each of
    // them gets a child holding its current value.
    HeldValues prepareRestoredTree (juce::ValueTree& tree, const OrvProcessor& processor)
    {
        const juce::Identifier idId ("id"), valueId ("value");
        Allowance allowance;
        HeldValues held;

        const auto hold = [&] (juce::ValueTree& child, int k, double value)
        {
            held[(size_t) k] = Orv::heldValue (parameterOf (processor, k), value);
            child.setProperty (valueId, (double) held[(size_t) k].plain, nullptr);
        };

        keepAttributes (tree, Kept::rootAttributes, allowance);

        std::vector<juce::ValueTree> children (tree.begin(), tree.end());
        std::vector<int> indexes;
        std::array<int, Orv::numParams> lastChild;
        lastChild.fill (-1);
        for (size_t i = 0; i < children.size(); ++i)
        {
            indexes.push_back (parameterIndex (children[i].getProperty (idId).toString()));
            if (indexes.back() >= 0)
                lastChild[(size_t) indexes.back()] = (int) i;
        }

        tree.removeAllChildren (nullptr);
        for (size_t i = 0; i < children.size(); ++i)
        {
            auto& child = children[i];
            const int k = indexes[i];
            if (k >= 0)
            {
                if (lastChild[(size_t) k] != (int) i)
                    continue;

                keepAttributes (child, Kept::parameterChildAttributes, allowance, { idId, valueId });
                keepSubtrees (child, allowance);
                hold (child, k, child.hasProperty (valueId) ? Orv::readNumber (child.getProperty (valueId).toString())
                                                            : (double) Orv::bankToParam (k, Orv::paramDefs[k].defaultValue));
            }
            else if (! allowance.takeSubtree (child))
            {
                continue;
            }
            tree.appendChild (child, nullptr);
        }

        for (int k = 0; k < Orv::numParams; ++k)
        {
            if (lastChild[(size_t) k] >= 0)
                continue;

            juce::ValueTree child ("PARAM");
            child.setProperty (idId, juce::String (Orv::paramDefs[k].id), nullptr);
            hold (child, k, processor.rawParams[(size_t) k]->load());
            tree.appendChild (child, nullptr);
        }
        return held;
    }

    // The XML text of a chunk: its bytes from offset 8, at most the length field long and
    // ending early at a 0 byte.
    std::string_view chunkText (const char* bytes, int sizeInBytes, int lengthField)
    {
        const auto available = (size_t) juce::jmin (lengthField, sizeInBytes - 8);
        const auto* end = static_cast<const char*> (std::memchr (bytes + 8, 0, available));
        return { bytes + 8, end != nullptr ? (size_t) (end - (bytes + 8)) : available };
    }

    // The patches a bank text holds, counted before any is read: its lines that are not empty.
    int patchLineCount (const juce::String& text)
    {
        int count = 0;
        bool lineHasText = false;
        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            if (*p == '\n' || *p == '\r')
            {
                lineHasText = false;
            }
            else if (! lineHasText)
            {
                lineHasText = true;
                ++count;
            }
        }
        return count;
    }

    // A trim no bank holds (an overflowing "1e999", a negative one, or one far above every
    // measured trim) would take the output gain to infinity, NaN from silence, or drive any
    // residue to full scale; it reads as the default instead.
    float trimOrDefault (double trim)
    {
        return trim >= 0.0 && trim <= (double) Orv::maxTrim ? (float) trim : 1.0f;
    }
}

void OrvProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    state.setProperty (programId, currentProgram.load(), nullptr);
    {
        const juce::ScopedLock lock (bankLock);
        state.setProperty (bankId, bankIndex, nullptr);
        state.setProperty (trimId, (double) patchTrim.load(), nullptr);

        if (bankCustom)
        {
            state.setProperty (bankNameId, bank.name, nullptr);
            state.setProperty (bankDataId, bankText (bank), nullptr);
        }
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    if (bytes == nullptr || sizeInBytes < 9)
        return;
    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return;

    const int lengthField = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (lengthField <= 0)
        return;

    const auto text = chunkText (bytes, sizeInBytes, lengthField);
    auto tree = Orv::readXmlTree (text.data(), text.size());
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (stateType))
        return;

    const auto bankData = tree.getProperty (bankDataId).toString();

    // More programs than a bank may hold refuse the chunk, before anything changes.
    if (patchLineCount (bankData) > Orv::maxPrograms)
        return;
    auto patches = readBankText (bankData);

    {
        const juce::ScopedLock lock (bankLock);

        if (bankData.isEmpty())
        {
            const int builtIn = tree.hasProperty (bankId) ? leadingInt (tree.getProperty (bankId)) : 0;
            const auto& banks = Orv::factoryBanks();
            if ((unsigned) builtIn < (unsigned) banks.size())
            {
                bank = banks[(size_t) builtIn];
                bankIndex = builtIn;
                bankCustom = false;
            }
        }
        else
        {
            if (! patches.isEmpty())
            {
                bank.name = tree.getProperty (bankNameId).toString();
                bank.patches = std::move (patches);
                bankCustom = true;
            }

            // A bank text without a patch leaves the bank in place. A built-in bank keeps its
            // index too: the index is all the next save carries of it, and another index would
            // restore another bank than the one that plays.
            if (bankCustom)
                bankIndex = tree.hasProperty (bankId) ? leadingInt (tree.getProperty (bankId)) : -1;
        }

        const int count = juce::jmax (1, bank.patches.size());
        const int program = tree.hasProperty (programId) ? leadingInt (tree.getProperty (programId)) : 0;
        currentProgram.store (program < 0 ? 0 : juce::jmin (program, count - 1));
    }

    patchTrim.store (tree.hasProperty (trimId) ? trimOrDefault (Orv::readNumber (tree.getProperty (trimId).toString())) : 1.0f);

    for (const auto& id : { programId, bankId, bankNameId, bankDataId, trimId })
        tree.removeProperty (id, nullptr);

    const auto held = prepareRestoredTree (tree, *this);

    // Each parameter is set to the value its child holds before the tree is installed, by
    // the normalised value that holds it exactly; the parameter state then finds every
    // parameter at the value of its child and sets none of them again through a round trip
    // of its own, which could move a value by a step.
    for (int k = 0; k < Orv::numParams; ++k)
        if (rawParams[(size_t) k]->load() != held[(size_t) k].plain)
            parameterOf (*this, k).setValueNotifyingHost (held[(size_t) k].normalised);

    parameters.replaceState (tree);

    // The host must end up with the restored values, but it may not hear of them now: the
    // VST3 client ignores changes made during a restore. Worse, values a program selection
    // sent just before may still wait in the client's queue for the host (Ardour selects a
    // VST3 session's program before it restores the session's state), and once handed over
    // the host sets them again, undoing the restore. An LV2 host hears only of the values
    // that change. So the next block reports every value again: that replaces whatever
    // waits in the queue, and the host learns the whole restored state.
    reportValuesToHost.store (true);

    // The restored bank may be another: a VST3 host reads its program names again. (A restore
    // is no edit, so the host is not told that its project changed.)
    programListNotice.send();
}
