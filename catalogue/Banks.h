#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Orv
{

/** A stored sound: a name, one bank value per catalogue record and an output trim. */
struct Patch
{
    juce::String name;
    juce::Array<float> values;
    float trim = 1.0f;
};

/** A named list of patches. */
struct Bank
{
    juce::String name;
    juce::Array<Patch> patches;
};

/** A program name as it can be stored and shown alike: commas and line breaks (which the
    bank text of a state chunk cannot hold), the other control characters, and U+FFFE,
    U+FFFF and surrogates (which XML cannot carry) each become one blank. Every place where
    a name enters a bank applies it, so the name shown is the name that comes back. */
juce::String storableName (const juce::String& name);

/** A bank's name as it can be stored and shown alike: as storableName, but commas stay,
    since a bank's name is no field of a line. */
juce::String storableBankName (const juce::String& name);

/** A name given by the user: storable, and at most 32 characters long. */
juce::String userProgramName (const juce::String& name);

/** The most programs a bank may hold. The built-in banks hold 128, and a bank of 20,000
    programs is still a bank; a bank text or bank file announcing more is refused, since every
    program costs its 188 values in memory and in every state saved after it. */
inline constexpr int maxPrograms = 32768;

/** The highest patch trim there is. Trims are measured when the built-in banks are made and
    kept within 0.1 to 12 there; a trim above this bound, negative or not finite is none that
    any bank holds. */
inline constexpr float maxTrim = 16.0f;

/** One line of bank text: the name up to the first comma, then the bank values of catalogue
    records 0 to 187 (a missing field takes the record's default, text that is no number reads 0,
    further fields are ignored); the trim is 1.0. */
Patch patchFromLine (const juce::String& line);

/** Reads a bank from bank text (one patch per line: a name and comma-separated bank values),
    taking trims by patch number from the embedded trims list named trimsName. */
Bank fromCsv (const juce::String& bankName, const char* data, int size, const char* trimsName);

/** The seven built-in banks, built once from the embedded bank texts. */
const std::vector<Bank>& factoryBanks();

} // namespace Orv
