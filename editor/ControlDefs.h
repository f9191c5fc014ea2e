#pragma once

namespace Orv
{

/** One row of the editor's control table: a control, area or button of the panel.
    The rectangle is in design pixels of the 885 x 514 panel. */
struct ControlDef
{
    const char* kind;        // kind name, compared case-sensitively
    int x, y, w, h;          // the row's rectangle
    int paramIndex;          // index into paramDefs, -1 for none
    const char* choicesCsv;  // display labels of a "list" row, null for every other row
};

constexpr int numControlDefs = 190;

/** The panel's rows, in the order the panel walks them. */
extern const ControlDef controlDefs[numControlDefs];

} // namespace Orv
