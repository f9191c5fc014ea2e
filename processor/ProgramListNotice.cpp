/*
 * Delivers the program-list notice: send reads the handler that setComponentHandler stored, asks
 * it for the unit-handler interface and, if the host offers one, reports every program of the list
 * as changed, then releases the interface it was given.
 */
#include "processor/ProgramListNotice.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wold-style-cast", "-Wsign-conversion", "-Wcast-align")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
    // The framework's VST3 client gives its program list the identifier of its program
    // parameter, 'prst'.
    constexpr Steinberg::Vst::ProgramListID programListId = 0x70727374;
}

void ProgramListNotice::setComponentHandler (Steinberg::FUnknown* handler)
{
    componentHandler.store (handler);
}

void ProgramListNotice::send()
{
    auto* handler = componentHandler.load();
    if (handler == nullptr)
        return;

    Steinberg::Vst::IUnitHandler* unitHandler = nullptr;
    // A host without the unit-handler interface gets no notice; a successful query hands back a
    // reference, which the release below returns.
    if (handler->queryInterface (Steinberg::Vst::IUnitHandler_iid, reinterpret_cast<void**> (&unitHandler)) != Steinberg::kResultOk
        || unitHandler == nullptr)
        return;

    unitHandler->notifyProgramListChange (programListId, Steinberg::Vst::kAllProgramInvalid);
    unitHandler->release();
}
