#pragma once

#include "processor/PluginProcessor.h"
#include "tools/banks/Phrases.h"

namespace Orv::Design
{

/** The common loudness every built-in patch is trimmed to: the loudness (LUFS) of the signal
    the soft clipper receives, y × 0.14 × Volume × trim, while the patch plays its category's
    reference phrase. */
constexpr double targetLoudness = -17.0;

/** The sample rate and block size patches are auditioned at. */
constexpr double auditionRate = 48000.0;
constexpr int auditionBlock = 512;

/** What one audition heard, measured on y, the output stage's signal before its gain
    0.14 × Volume × trim and the soft clipper. */
struct Audition
{
    double loudness = -200.0;   // LUFS of y
    double peak = 0.0;          // largest |y|
    double volume = 0.0;        // the patch's "Volume" (host value)
    bool finite = true;
};

/** What the output heard while a patch played a phrase with its trim, after the soft clipper. */
struct OutputCheck
{
    double loudness = -200.0;          // LUFS of the output
    double truePeak = -200.0;          // dBTP of the output
    double clipperReduction = 0.0;     // the soft clipper's largest gain reduction, dB
    double centroid = 0.0;             // spectral centroid of the output, Hz
    bool finite = true;
};

/** The limits every patch keeps on the common phrase (a patch marked as a distortion sound
    may exceed the last two). */
constexpr double loudnessBand = 4.0;           // LU around its bank's median
constexpr double truePeakCeiling = -1.0;       // dBTP
constexpr double clipperReductionCeiling = 3.0;  // dB

/** How far the trim may move from the one that sets the loudness on the category phrase, to
    keep a patch within those limits on the common phrase. */
constexpr double maxTrimShift = 3.0;  // dB

/** Sets the processor's 188 parameters to a patch's bank values the way selecting a program
    does: host value by bankToParam, set with host notification. */
void applyPatch (OrvProcessor& processor, const float* bankValues);

/** Plays the phrase on a processor whose parameters hold the patch: prepares it afresh (no
    tails of an earlier patch), sets a tiny trim so the soft clipper is linear, renders offline
    and measures y. */
Audition audition (OrvProcessor& processor, const Phrase& phrase);

/** One play of a phrase, kept to be heard at any trim: y, the output stage's signal before its
    gain and the soft clipper, and the patch's "Volume". */
struct PlayedOutput
{
    juce::AudioBuffer<float> y;
    double volume = 0.0;
    bool finite = true;
};

/** Plays the phrase as audition() does and keeps y. */
PlayedOutput playForOutput (OrvProcessor& processor, const Phrase& phrase);

/** The output the host would receive from a play with the given trim: the soft clipper's
    input y × 0.14 × Volume × trim and its output, their loudness, true peak, the clipper's
    gain reduction and the spectral centroid of the first two seconds. */
OutputCheck checkOutput (const PlayedOutput& played, double trim);

/** Seeds the random generators of every voice of both lines (detune, noise, sample-and-
    hold), which otherwise start from the clock: with a fresh processor, what follows is then
    the same on every run. */
void seedVoices (OrvProcessor& processor, std::uint64_t seed);

/** Plays an unrelated sound (every oscillator on, the lines tuned apart) for a time chosen by
    seed. The oscillators run freely from note to note, so this leaves every voice's
    oscillators at new phase relations: played after it, a patch sounds as it may after any
    other patch. */
void scramble (OrvProcessor& processor, int seed);

/** The trim that brings a patch heard as a to the target loudness (not rounded or limited). */
double trimFor (const Audition& a);

/** The loudness before the soft clipper of a patch heard as a when played with a trim. */
double loudnessWithTrim (const Audition& a, double trim);

} // namespace Orv::Design
