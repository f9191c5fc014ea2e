/*
 * Checks the editor's control table controlDefs. The tests cover how many rows of each kind it
 * holds, where the eight buttons sit, which rows carry choice lists, and that every row lies
 * inside the 885 x 514 panel. They also check that each parameter is bound by at most one row. A
 * sample of rows is matched by name against paramDefs, so a shifted index or swapped row shows up.
 */
#include <gtest/gtest.h>

#include "catalogue/Params.h"
#include "editor/ControlDefs.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <set>

using namespace Orv;

namespace
{
    // Counts the rows whose kind equals the given kind, compared as text rather than by pointer.
    int countKind (const char* kind)
    {
        int n = 0;
        for (auto& row : controlDefs)
            n += juce::String (row.kind) == kind ? 1 : 0;
        return n;
    }
}

TEST (ControlTable, HasTheRowsOfEachKind)
{
    // Lists each kind with its expected row count. The counts sum to 190, which must equal
    // numControlDefs, so a kind left out of this map shows up as a total mismatch.
    const std::map<std::string, int> expected {
        { "list", 45 }, { "faderYellow", 39 }, { "knob", 24 }, { "gate", 16 }, { "faderGreen", 13 },
        { "faderBlue", 12 }, { "faderWhite", 12 }, { "faderRed", 7 }, { "hslider", 5 }, { "bendRange", 2 },
        { "keystrip", 1 }, { "hiLo", 1 },
        { "ribbon", 1 }, { "patchName", 1 }, { "tuneDisplay", 2 }, { "inTune", 1 },
        { "prevPatch", 1 }, { "nextPatch", 1 }, { "editPatch", 1 }, { "copyPatch", 1 },
        { "loadBank", 1 }, { "loadPatch", 1 }, { "savePatch", 1 }, { "saveBank", 1 } };

    int total = 0;
    for (auto& [kind, count] : expected)
    {
        EXPECT_EQ (countKind (kind.c_str()), count) << kind;
        total += count;
    }
    EXPECT_EQ (total, numControlDefs);

    // The eight buttons close the table, in button order.
    const char* buttons[] = { "prevPatch", "nextPatch", "editPatch", "copyPatch", "loadBank", "loadPatch", "savePatch", "saveBank" };
    // With 190 rows the buttons fill rows 182 to 189. Each row is 12 pixels high, which is one
    // state of a 24-pixel two-state button image.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_STREQ (controlDefs[182 + i].kind, buttons[i]);
        EXPECT_EQ (controlDefs[182 + i].h, 12);
    }
}

TEST (ControlTable, BindsEachParameterOnceAndLabelsEveryList)
{
    std::set<int> bound;
    int withoutParameter = 0;
    for (int i = 0; i < numControlDefs; ++i)
    {
        const auto& row = controlDefs[i];
        const juce::String kind (row.kind);
        const bool isList = kind == "list";
        // The endsWith tests catch all eight buttons, including editPatch and copyPatch; patchName
        // is matched separately because it ends in "Name".
        const bool isAreaOrButton = kind == "ribbon" || kind == "patchName" || kind == "tuneDisplay" || kind == "inTune"
                                    || kind.endsWith ("Patch") || kind.endsWith ("Bank");

        // choicesCsv is set exactly on the list rows, and each list needs at least two
        // comma-separated labels.
        EXPECT_EQ (row.choicesCsv != nullptr, isList) << "row " << i;
        if (isList)
        {
            EXPECT_TRUE (juce::String (row.choicesCsv).contains (",")) << "row " << i;
        }

        EXPECT_GT (row.w, 0) << "row " << i;
        EXPECT_GT (row.h, 0) << "row " << i;
        // Every rectangle must fit inside the 885 x 514 background.
        EXPECT_TRUE (row.x >= 0 && row.y >= 0 && row.x + row.w <= 885 && row.y + row.h <= 514) << "row " << i;

        // Areas and buttons take no parameter. Any other row with a negative index must be a list,
        // and those rows are counted in withoutParameter.
        if (isAreaOrButton)
        {
            EXPECT_EQ (row.paramIndex, -1) << "row " << i;
        }
        else if (row.paramIndex < 0)
        {
            EXPECT_TRUE (isList) << "row " << i;
            ++withoutParameter;
        }
        else
        {
            EXPECT_LT (row.paramIndex, numParams) << "row " << i;
            // set::insert returns false in .second for an index already present, which flags a
            // parameter bound by two rows.
            EXPECT_TRUE (bound.insert (row.paramIndex).second) << "parameter bound twice at row " << i;
        }
    }

    // 176 rows name their parameter; the one list without reaches "Ribbon Mode" through the shared table.
    EXPECT_EQ (bound.size(), 176u);
    // 176 bound rows plus one unbound list make 177 controls. The other 13 rows are 1 ribbon, 1
    // patch name, 2 tune displays, 1 in-tune lamp and 8 buttons.
    EXPECT_EQ (withoutParameter, 1);
    EXPECT_EQ (controlDefs[176].paramIndex, -1);
    // The unbound row is identified by its four labels, which must be kept exactly, including the
    // spaces after two of the colons.
    EXPECT_STREQ (controlDefs[176].choicesCsv, "Hold:Direct,Touch:Direct,Hold: Rel,Touch: Rel");
}

TEST (ControlTable, RowsPointAtTheirParameters)
{
    // A sample across the table: a shifted index or a swapped row shows here.
    const std::pair<int, const char*> rows[] = {
        { 0, "KeySplitOnOff" }, { 3, "Line B Bend Range" }, { 4, "Line A Bend Range" },
        { 30, "Line A Glide Amount" }, { 54, "LIne A Arp Oct Range" }, { 84, "Line2GateDelay" },
        { 91, "Line B Glide Amount" }, { 106, "Line B Arp Clock Divide" }, { 135, "Line B Pitch Hi Lo Range" },
        { 152, "Line B Mxer Volume" }, { 162, "Line B Arp Gate Step 8" }, { 180, "Bit Crush Input" } };

    // Each sampled row must carry a parameter before its name is looked up. Names are compared
    // exactly as paramDefs spells them.
    for (auto& [row, name] : rows)
    {
        ASSERT_GE (controlDefs[row].paramIndex, 0) << row;
        EXPECT_STREQ (paramDefs[controlDefs[row].paramIndex].name, name) << "row " << row;
    }

    const auto& hiLo = controlDefs[135];
    // Row 135 is the hi/lo switch at 21 x 12, the size of one state of hi_lo.png (21 x 24, two
    // states).
    EXPECT_EQ (juce::Rectangle<int> (hiLo.x, hiLo.y, hiLo.w, hiLo.h), juce::Rectangle<int> (82, 384, 21, 12));

    // Labels are kept exactly, blanks included.
    EXPECT_STREQ (controlDefs[50].choicesCsv, " /16,/ 8,/ 4,/ 3, / 2, X 1,X 2,X 3,X 4,X 8");
    EXPECT_STREQ (controlDefs[6].choicesCsv, "SAW,RP1,RP2,SQR,PEK,OCT,DG1,DG2,WN");
}
