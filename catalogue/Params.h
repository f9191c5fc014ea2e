#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Orv
{

/** One host parameter: identifier, display name, range and default in bank units,
    and for a choice parameter its comma-separated choice text. */
struct ParamDef
{
    const char* id;
    const char* name;
    float minValue;
    float maxValue;
    float defaultValue;
    const char* choiceText;
};

constexpr int numParams = 188;

/** The parameter catalogue, in the processor's parameter order. */
extern const ParamDef paramDefs[numParams];

/** The parsed labels of one choice parameter and the number each label carries. */
struct Choice
{
    juce::StringArray labels;
    juce::Array<float> values;

    /** Each label's text read as a number (0 for a label that is no number), for the lists
        whose labels are numbers the sound uses, such as octave shifts and echo clock
        divisions: read once here, never in a block. */
    juce::Array<float> labelNumbers;

    /** The number of the label at `index`, 0 outside the list. */
    float labelNumber (int index) const noexcept
    {
        return (unsigned) index < (unsigned) labelNumbers.size() ? labelNumbers.getUnchecked (index) : 0.0f;
    }
};

using ChoiceList = std::array<Choice, numParams>;

/** One parsed choice list per catalogue record (empty for float parameters), built once. */
const ChoiceList& choices();

/** Parses one choice text into labels and numbers. */
Choice parseChoice (const juce::String& choiceText);

/** Upper bound of the host range of a float parameter. */
float paramMax (int index);

/** Bank value to host value: clamped plain value, or the position of the nearest label. */
float bankToParam (int index, float bankValue);

/** The bank value (choice number) of a label position; 0 for a float parameter. */
float choiceNumber (int index, int choiceIndex);

/** Index of the record whose display name matches, ignoring case, doubled blanks and
    surrounding whitespace; -1 when none does. */
int findParam (const juce::String& displayName);

constexpr int numLineSlots = 77;
constexpr int numSharedSlots = 29;

using LineParamIds = std::array<int, numLineSlots>;
using SharedParamIds = std::array<int, numSharedSlots>;

/** Catalogue indexes of the 77 settings of line 0 (A) or line 1 (B); -1 for none. */
const LineParamIds& lineIds (int line);

/** Catalogue indexes of the 29 shared settings. */
const SharedParamIds& sharedIds();

/** Slot numbers of the line tables. */
namespace LineSlot
{
    enum : int
    {
        pwmRate, pwmDepth, pwmWidth, pwmLevel, waveform, waveLevel, sineSub, sineLevel,
        glideType, glideAmount,
        lpfFreq, lpfResonance, lpfAttack, lpfDecay, lpfSustain, lpfRelease, lpfEnvMod,
        lpfKeyTrack, lpfVelocity, lpfAftertouch,
        hpfFreq, hpfResonance, hpfAttack, hpfDecay, hpfSustain, hpfRelease, hpfEnvMod,
        hpfVelocity, hpfAftertouch,
        filterMix, filterToAmp,
        ampAttack, ampDecay, ampSustain, ampRelease, ampLevel,
        lfoRate, lfoWaveform, lfoSampleHold, lfoSync, hostOrManual, lfoClockRatio, lfoModRoute,
        lfoAttack, lfoRelease, sampleHoldLo, sampleHoldHi, lfoModAmount, lfoModDestination,
        vibratoRate, vibratoAmount,
        echoClockMode, echoRepeat, echoMix,
        arpKeysSelector, arpClockDivide, arpMode, arpOctRange, arpHold, arpVelocityMode, arpGate,
        arpGateStep1, arpGateStep2, arpGateStep3, arpGateStep4,
        arpGateStep5, arpGateStep6, arpGateStep7, arpGateStep8,
        monoMode, bendRange, octave, tune, mixerVolume, mixerPan,
        gateDelay, pitchRange
    };
}

/** Slot numbers of the shared table. */
namespace SharedSlot
{
    enum : int
    {
        ringInputMix, ringVolumeEnvMod, ringPitch, ringAttack, ringDecay, ringPitchEnvMod,
        ringVelocity, ringMixerVolume, ringMixerPan,
        crushInput, crushTone, crushMixerVolume, crushMixerPan,
        chorusOnOff, chorusRate, chorusDepth,
        reverbSize, reverbWidth, reverbDamp, reverbMix,
        volume, keySplit, keySplitOnOff,
        ribbonDestination, ribbonPosition, ribbonMode, ribbonMinLevel, ribbonMaxLevel, ribbonReleasePos
    };
}

static_assert (LineSlot::pitchRange == numLineSlots - 1, "line slot list out of step");
static_assert (SharedSlot::ribbonReleasePos == numSharedSlots - 1, "shared slot list out of step");

/** Nearest integer of a raw choice value, halves to the even neighbour. */
inline int roundChoice (double value) noexcept
{
    const double shifted = value + 6755399441055744.0;
    std::int64_t bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    return (int) (std::int32_t) (std::uint32_t) (bits & 0xffffffff);
}

} // namespace Orv
