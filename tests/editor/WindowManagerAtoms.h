#pragma once

// Creates the atoms a window manager would, on a connection kept open for the run.
bool createWindowManagerAtoms();
