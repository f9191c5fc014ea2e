#include "processor/PluginProcessor.h"

int OrvProcessor::getNumPrograms()
{
    const juce::ScopedLock lock (bankLock);
    return bank.patches.size();
}

int OrvProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void OrvProcessor::setCurrentProgram (int index)
{
    Orv::Patch patch;
    {
        const juce::ScopedLock lock (bankLock);
        if ((unsigned) index >= (unsigned) bank.patches.size())
            return;
        patch = bank.patches.getReference (index);
    }

    // Raised before the values move, so the next block releases every voice.
    currentProgram.exchange (index);
    programChanged.exchange (true);
    patchTrim.exchange (patch.trim);

    for (int k = 0; k < Orv::numParams; ++k)
    {
        auto* param = parameters.getParameter (Orv::paramDefs[k].id);
        if (param == nullptr)
            continue;

        const float hostValue = Orv::bankToParam (k, patch.values[k]);
        param->setValueNotifyingHost (param->convertTo0to1 (hostValue));
    }
}

const juce::String OrvProcessor::getProgramName (int index)
{
    const juce::ScopedLock lock (bankLock);
    if ((unsigned) index >= (unsigned) bank.patches.size())
        return {};
    return bank.patches.getReference (index).name;
}

void OrvProcessor::changeProgramName (int index, const juce::String& newName)
{
    {
        const juce::ScopedLock lock (bankLock);
        if ((unsigned) index >= (unsigned) bank.patches.size())
            return;
        bank.patches.getReference (index).name = Orv::userProgramName (newName);
        bankCustom = true;
    }

    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void OrvProcessor::captureCurrent (Orv::Patch& patch) const
{
    patch.values.resize (Orv::numParams);

    for (int k = 0; k < Orv::numParams; ++k)
    {
        const float raw = rawParams[(size_t) k]->load();
        patch.values.set (k, Orv::paramDefs[k].choiceText != nullptr
                                 ? Orv::choiceNumber (k, Orv::roundChoice ((double) raw))
                                 : raw);
    }
}
