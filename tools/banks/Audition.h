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

/** Sets the processor's 188 parameters to a patch's bank values the way selecting a program
    does: host value by bankToParam, set with host notification. */
void applyPatch (OrvProcessor& processor, const float* bankValues);

/** Plays the phrase on a processor whose parameters hold the patch: prepares it afresh (no
    tails of an earlier patch), sets a tiny trim so the soft clipper is linear, renders offline
    and measures y. */
Audition audition (OrvProcessor& processor, const Phrase& phrase);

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
