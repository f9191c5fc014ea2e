// Single-patch files: the parameter tree as XML, its root "Orvell2" carrying the patch name.

#include "files/PatchFile.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <map>

namespace Orv
{

namespace
{
    const juce::Identifier nameId ("name");
    const juce::Identifier idId ("id");
    const juce::Identifier valueId ("value");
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
    if (! chosen.existsAsFile())
        return;

    // Parsed from its text alone, so that the document cannot pull in other files through
    // external entities.
    const auto xml = juce::XmlDocument::parse (chosen.loadFileAsString());
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (processor.parameters.state.getType().toString()))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);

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

        auto value = (float) found->second[valueId].toString().getDoubleValue();
        // Text such as "nan" reads as no number.
        if (std::isnan (value))
            value = 0.0f;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    const auto name = xml->hasAttribute ("name") ? xml->getStringAttribute ("name")
                                                 : chosen.getFileNameWithoutExtension();
    processor.changeProgramName (processor.currentProgram.load(), name);
}

} // namespace Orv
