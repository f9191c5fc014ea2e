/*
 * Carries out the host's program calls over the current bank. Reads and renames hold bankLock for
 * their whole work, while applyProgram copies one patch out under the lock and then pushes its
 * values to the parameters outside it. selectProgram, installBank and chooseBuiltInPreset all end
 * in applyProgram. Changes of names or of the whole bank tell the host with namesChanged set.
 */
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
    if (wrapperType == wrapperType_LV2)
        chooseBuiltInPreset (index);
    else
        selectProgram (index);
}

void OrvProcessor::selectProgram (int index)
{
    if (applyProgram (index))
        notifyHostOfStateChange (false);
}

bool OrvProcessor::applyProgram (int index)
{
    Orv::Patch patch;
    {
        const juce::ScopedLock lock (bankLock);
        // The unsigned comparison rejects negative indices along with those past the end: -1 turns
        // into a huge value and fails.
        if ((unsigned) index >= (unsigned) bank.patches.size())
            return false;
        // The patch is copied, so the parameter updates below run without holding bankLock.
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

        // Bank values are first turned into the parameter's own range, then normalised, because
        // setValueNotifyingHost takes values from 0 to 1.
        const float hostValue = Orv::bankToParam (k, patch.values[k]);
        param->setValueNotifyingHost (param->convertTo0to1 (hostValue));
    }
    return true;
}

void OrvProcessor::chooseBuiltInPreset (int index)
{
    const auto& builtIn = Orv::factoryBanks()[0];
    if ((unsigned) index >= (unsigned) builtIn.patches.size())
        return;

    // The preset's name is that of the built-in patch: the program plays in place only when
    // the current bank still holds that very patch there; otherwise the built-in bank comes
    // back (as the bank menu would bring it) and the program is chosen in it.
    const auto& wanted = builtIn.patches.getReference (index);
    bool inPlace;
    {
        const juce::ScopedLock lock (bankLock);
        // index is already known to be non-negative from the check above. A current bank that is
        // shorter, or that holds a renamed or edited patch at this index, fails here, and the
        // built-in bank is installed instead.
        inPlace = index < bank.patches.size()
               && bank.patches.getReference (index).name == wanted.name
               && bank.patches.getReference (index).values == wanted.values;
    }

    if (inPlace)
    {
        selectProgram (index);
        return;
    }

    // Built-in index 0 leaves the bank unmarked as custom and sends the program-list notice, since
    // every name may differ.
    installBank (builtIn, 0, index);
}

void OrvProcessor::installBank (Orv::Bank newBank, int builtInIndex, int program)
{
    {
        const juce::ScopedLock lock (bankLock);
        bank = std::move (newBank);
        bankIndex = builtInIndex;
        bankCustom = builtInIndex < 0;
    }
    applyProgram (program);
    notifyHostOfStateChange (true);
}

void OrvProcessor::notifyHostOfStateChange (bool namesChanged)
{
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                           .withNonParameterStateChanged (true)
                           .withProgramChanged (namesChanged));
    // Only name or bank changes refresh a VST3 host's program list; a plain selection just updates
    // the host display.
    if (namesChanged)
        programListNotice.send();
}

void OrvProcessor::EditNotice::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    processor.notifyHostOfStateChange (false);
}

void OrvProcessor::setIComponentHandler (Steinberg::FUnknown* handler)
{
    programListNotice.setComponentHandler (handler);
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
        // A renamed program marks the bank custom, so it no longer counts as the built-in bank it
        // came from.
        bank.patches.getReference (index).name = Orv::userProgramName (newName);
        bankCustom = true;
    }

    notifyHostOfStateChange (true);
}

void OrvProcessor::captureCurrent (Orv::Patch& patch) const
{
    patch.values.resize (Orv::numParams);

    for (int k = 0; k < Orv::numParams; ++k)
    {
        const float raw = rawParams[(size_t) k]->load();
        // Choice parameters store their raw value rounded to an index and then turned into the
        // bank's choice number; float parameters store the raw value as it is.
        patch.values.set (k, Orv::paramDefs[k].choiceText != nullptr
                                 ? Orv::choiceNumber (k, Orv::roundChoice ((double) raw))
                                 : raw);
    }
}
