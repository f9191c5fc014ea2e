#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace Steinberg
{
    class FUnknown;
}

/** Tells a VST3 host that the program list changed (names, or the whole bank), so that the
    names it lists are those of the programs that play. The framework's VST3 client reports a
    changed list on its own only through a program parameter it builds once; the host's
    handler, which the client hands over, takes the notice. The notice goes out from the
    message thread, as VST3 wants it, after the call that changed the list has returned.
    In other formats no handler is given and nothing is sent. */
class ProgramListNotice : private juce::AsyncUpdater
{
public:
    ProgramListNotice() = default;
    ~ProgramListNotice() override;

    /** The host's component handler, or null; the client gives it once, when the controller
        and the processor are connected. */
    void setComponentHandler (Steinberg::FUnknown* handler);

    /** Sends the notice soon. Not for the audio thread. */
    void send();

private:
    void handleAsyncUpdate() override;

    std::atomic<Steinberg::FUnknown*> componentHandler { nullptr };

    JUCE_DECLARE_NON_COPYABLE (ProgramListNotice)
};
