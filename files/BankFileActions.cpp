#include "files/BankFileActions.h"

#include "files/BankFile.h"
#include "processor/PluginProcessor.h"

namespace Orv
{

void saveBankFile (OrvProcessor& processor, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto target = chosen.withFileExtension ("fxb");
    const int current = processor.getCurrentProgram();

    Bank bank;
    bool captured = false;
    {
        const juce::ScopedLock lock (processor.bankLock);
        if ((unsigned) current < (unsigned) processor.bank.patches.size())
        {
            processor.captureCurrent (processor.bank.patches.getReference (current));
            captured = true;
        }
        bank = processor.bank;
    }

    // The current program now holds the live sound: what the host saves changed. No name
    // did, so the host's program list needs no refresh.
    if (captured)
        processor.notifyHostOfStateChange (false);

    const auto data = writeBankData (bank, current);
    target.replaceWithData (data.getData(), data.getSize());
}

juce::String loadBankFile (OrvProcessor& processor, const juce::File& chosen)
{
    if (! chosen.existsAsFile())
        return {};

    auto contents = readBankFile (chosen);
    if (contents.error.isNotEmpty())
        return contents.error;

    // The bank takes the file's name, which may hold any character a file name can.
    contents.bank.name = storableBankName (contents.bank.name);
    for (auto& patch : contents.bank.patches)
        patch.name = storableName (patch.name);

    processor.installBank (std::move (contents.bank), -1);
    return {};
}

} // namespace Orv
