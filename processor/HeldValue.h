#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Orv
{

/** A plain value a parameter can hold, and the normalised value that makes it hold exactly
    that. */
struct HeldValue
{
    float plain;
    float normalised;
};

/** The value a parameter comes to hold for a plain value, and how to set it there.

    The parameter state keeps a parameter's plain value as the parameter's own convertFrom0to1
    of its normalised value, and a parameter set from a plain value (by a restore, or by a
    host echoing the value the plug-in reported) goes through its normalised form and back.
    In floating point that round trip does not keep every value (a range that starts away
    from zero moves some by a float step or two), so a value written into a state could come
    back as another, which the next save writes, and a saved state would never settle.

    This gives the value itself when the round trip keeps it, otherwise the nearest value
    that it keeps: a value beyond the range takes its limit, a choice its nearest index, a
    value that is no number counts as 0, and a value between two that the parameter keeps
    moves to the nearer. Set by the returned normalised value, the parameter holds exactly
    the returned plain value, and so does the parameter state; whatever a state holds after
    one restore it holds after every later one. */
HeldValue heldValue (const juce::RangedAudioParameter& parameter, double plain) noexcept;

} // namespace Orv
