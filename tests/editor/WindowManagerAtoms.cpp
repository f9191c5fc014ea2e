// Kept apart from the tests: Xlib's macros clash with the framework's names.

#include "editor/WindowManagerAtoms.h"

#include <X11/Xlib.h>

bool createWindowManagerAtoms()
{
    static ::Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
    for (auto* name : names)
        XInternAtom (display, name, False);
    XSync (display, False);
    return true;
}
