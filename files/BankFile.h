#pragma once

#include "catalogue/Banks.h"

#include <juce_core/juce_core.h>

namespace Orv
{

/** The messages of a bank file that cannot be loaded. */
namespace BankFileMessage
{
    inline constexpr const char* couldNotRead = "Could not read the file.";
    inline constexpr const char* notOrvellBank = "This is not an Orvell bank.";
    inline constexpr const char* parameterListDamaged = "The bank's parameter list is damaged.";
    inline constexpr const char* programNamesDamaged = "The bank's program names are damaged.";
    inline constexpr const char* endsEarly = "The bank ends early.";
    inline constexpr const char* tooManyPrograms = "The bank holds more programs than Orvell 2 can load.";
}

/** A bank read from a bank file, or the reason it could not be read. */
struct BankFileContents
{
    juce::String error;   // empty when the bank was read
    Bank bank;
};

/** A bank as a bank file (the VST 2 bank layout with an opaque chunk, plug-in "ORVL"):
    every patch's name and its catalogue values. Each patch must hold one value per
    catalogue record. */
juce::MemoryBlock writeBankData (const Bank& bank, int currentProgram);

/** Reads the bytes of a bank file into a bank named bankName whose every patch holds one
    value per catalogue record (the catalogue default where the file has none) and the
    trim 1.0. Nothing outside the given bytes is read. */
BankFileContents readBankData (const void* data, size_t size, const juce::String& bankName);

/** Reads a whole bank file into a bank named after the file. */
BankFileContents readBankFile (const juce::File& file);

} // namespace Orv
