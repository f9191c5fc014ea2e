#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Steinberg
{
    class FUnknown;
}

/** Tells a VST3 host that the program list changed (names, or the whole bank), so that the
    names it lists are those of the programs that play. The framework's VST3 client reports a
    changed list on its own only through a program parameter it builds once; the host's
    handler, which the client hands over, takes the notice. In other formats no handler is
    given and nothing is sent.

    VST3 wants the notice on the host's UI thread. Every change of the list happens on it:
    the host restores a state or chooses a program there, and the window's menus run there.
    So the notice goes out at once, from the call that changed the list. It is never posted
    to the framework's message thread: on Linux, until a window opens, that is a thread of
    the plug-in's own, and a notice from it would have the host read the list while its UI
    thread uses it. */
class ProgramListNotice
{
public:
    ProgramListNotice() = default;

    /** The host's component handler, or null; the client gives it once, when the controller
        and the processor are connected. */
    void setComponentHandler (Steinberg::FUnknown* handler);

    /** Sends the notice now, from the host's UI thread. Not for the audio thread. */
    void send();

private:
    std::atomic<Steinberg::FUnknown*> componentHandler { nullptr };

    JUCE_DECLARE_NON_COPYABLE (ProgramListNotice)
};
