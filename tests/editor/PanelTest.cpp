/*
 * Tests the panel component built from controlDefs and the editor that scales it. It covers the
 * construction of controls, buttons and areas, and the painting of background, button states,
 * patch name, tune texts, in-tune lamp and ribbon marker. It also covers the timer that follows
 * the program name and the mouse handling of the ribbon and buttons. Most drawing tests compare
 * snapshots taken with and without one area, emptying that area's rectangle, so only the pixels
 * the area adds are counted. Mouse tests call mouseDown, mouseDrag and mouseUp directly with
 * events that mouseAt makes in panel coordinates.
 */
#include <gtest/gtest.h>

#include "editor/Assets.h"
#include "editor/ControlDefs.h"
#include "editor/EditorLook.h"
#include "editor/PluginEditor.h"
#include "support/EditorTestSupport.h"

using namespace OrvTest;

namespace
{
    // Parameter indices are looked up once through the line and shared slot tables, with
    // lineIds(0) for Line A and lineIds(1) for Line B.
    const int tuneA = Orv::lineIds (0)[Orv::LineSlot::tune];
    const int tuneB = Orv::lineIds (1)[Orv::LineSlot::tune];
    const int rangeB = Orv::lineIds (1)[Orv::LineSlot::pitchRange];
    const int octaveA = Orv::lineIds (0)[Orv::LineSlot::octave];
    const int octaveB = Orv::lineIds (1)[Orv::LineSlot::octave];
    const int ribbonPosition = Orv::sharedIds()[Orv::SharedSlot::ribbonPosition];
    const int ribbonMode = Orv::sharedIds()[Orv::SharedSlot::ribbonMode];
    const int releasePos = Orv::sharedIds()[Orv::SharedSlot::ribbonReleasePos];

    // Rows of these kinds become areas or buttons in the panel, not controls.
    bool isAreaOrButton (const juce::String& kind)
    {
        return kind == "ribbon" || kind == "patchName" || kind == "tuneDisplay" || kind == "inTune"
            || kind.endsWith ("Patch") || kind.endsWith ("Bank");
    }

    // This base holds the processor and its 128-program bank, so both exist before the panel
    // member is built.
    struct WithBank
    {
        OrvProcessor processor;
        WithBank() { installBank (processor, makeBank (128)); }
    };

    struct Panel : ::testing::Test, WithBank
    {
        OrvPanel panel { processor };

        // The panel is made visible because a hidden component finds nothing in getComponentAt.
        Panel() { panel.setVisible (true); }

        // panel.controls holds only the control rows, in table order. The index is therefore the
        // row minus the area and button rows before it.
        ArtControl* controlOfRow (int row)
        {
            int index = 0;
            for (int r = 0; r < row; ++r)
                index += isAreaOrButton (Orv::controlDefs[r].kind) ? 0 : 1;
            return panel.controls[index];
        }

        // Presses with no modifiers unless given. The event position is in panel coordinates.
        void press (juce::Point<int> p, juce::ModifierKeys mods = {})
        {
            panel.mouseDown (mouseAt (panel, p.toFloat(), mods));
        }

        // A drag carries the left-button flag and passes the press point as the gesture's start.
        void drag (juce::Point<int> p, juce::Point<int> from)
        {
            panel.mouseDrag (mouseAt (panel, p.toFloat(), juce::ModifierKeys::leftButtonModifier, from.toFloat()));
        }

        void release (juce::Point<int> p, juce::Point<int> from)
        {
            panel.mouseUp (mouseAt (panel, p.toFloat(), {}, from.toFloat()));
        }

        void click (juce::Point<int> p) { press (p); release (p, p); }

        // The centre of button i's hit rectangle. Index 0 is the first button row, 182
        // (prevPatch), and 1 is nextPatch.
        juce::Point<int> buttonCentre (int i) { return panel.buttonRects[(size_t) i].getCentre(); }

        // The pixels of area in two images that differ.
        static int differing (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
        {
            // Counts the pixels in area that differ between the two images at the same
            // coordinates.
            int n = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
            return n;
        }
    };
}

TEST_F (Panel, BuildsControlsButtonsAndAreasFromTheTable)
{
    EXPECT_EQ (panel.getWidth(), 885);
    EXPECT_EQ (panel.getHeight(), 514);
    // 177 controls: 190 rows less the 13 areas and buttons.
    ASSERT_EQ (panel.controls.size(), 177);
    EXPECT_TRUE (panel.background.isValid());
    EXPECT_TRUE (panel.inTuneImage.isValid());
    EXPECT_TRUE (panel.patchBackground.isValid());

    for (int i = 0; i < OrvPanel::numButtons; ++i)
    {
        const auto& row = Orv::controlDefs[182 + i];
        EXPECT_TRUE (panel.buttonImages[(size_t) i].isValid()) << i;
        // Hit rectangles take the table position with height 12, one state of the button image,
        // whatever the image's own height.
        EXPECT_EQ (panel.buttonRects[(size_t) i], juce::Rectangle<int> (row.x, row.y, row.w, 12)) << i;
    }

    EXPECT_EQ (panel.ribbonArea, juce::Rectangle<int> (183, 448, 259, 24));
    EXPECT_EQ (panel.patchNameArea, juce::Rectangle<int> (71, 474, 130, 19));
    EXPECT_EQ (panel.tuneDisplayAreas[0], juce::Rectangle<int> (37, 437, 44, 21));
    EXPECT_EQ (panel.tuneDisplayAreas[1], juce::Rectangle<int> (71, 437, 44, 21));
    EXPECT_EQ (panel.inTuneArea, juce::Rectangle<int> (71, 452, 16, 20));

    // Every other row became a control in table order, bound to its own parameter; the list
    // without one is bound to "Ribbon Mode".
    for (int row = 0; row < Orv::numControlDefs; ++row)
    {
        const auto& def = Orv::controlDefs[row];
        if (isAreaOrButton (def.kind))
            continue;
        auto* control = controlOfRow (row);
        EXPECT_EQ (control->kind, juce::String (def.kind)) << row;
        // Row 176 has no parameter in the table, so the panel binds it to Ribbon Mode instead.
        EXPECT_EQ (control->paramIndex, row == 176 ? ribbonMode : def.paramIndex) << row;
        EXPECT_NE (control->param, nullptr) << row;
        EXPECT_EQ (control->getParentComponent(), &panel);
        EXPECT_TRUE (control->isVisible());
    }

    auto* ribbonModeBox = controlOfRow (176);
    EXPECT_EQ (juce::String (Orv::paramDefs[ribbonModeBox->paramIndex].name), "Ribbon Mode");
    ASSERT_EQ (ribbonModeBox->choices.size(), 4);
    EXPECT_EQ (ribbonModeBox->choices[2].label, "Hold: Rel");

    // The later row lies above: the hi/lo switch over the top of Line B's tune fader.
    EXPECT_EQ (panel.getComponentAt (90, 390), controlOfRow (135));
    EXPECT_EQ (panel.getComponentAt (90, 420), controlOfRow (134));

    EXPECT_EQ (panel.shownPatchName, "Patch 0");
    EXPECT_TRUE (panel.isTimerRunning());
    // The timer is checked at a 66 ms interval.
    EXPECT_EQ (panel.getTimerInterval(), 66);
}

TEST_F (Panel, EditorScalesThePanelToFitItsWindowWithinLimits)
{
    OrvEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 885);
    EXPECT_EQ (editor.getHeight(), 514);
    EXPECT_TRUE (editor.panel.isVisible());

    // In the panel's proportion the scale follows the width, with the panel at the top left.
    const std::pair<int, float> widths[] = { { 1770, 2.0f }, { 885, 1.0f }, { 442, 442.0f / 885.0f }, { 1000, 1000.0f / 885.0f } };
    // Heights are tried both truncated and rounded. For 442 wide, 442 x 514 / 885 = 256.7 gives
    // 256 and 257, and both must give the width's scale, so a one-pixel rounding of height does
    // not switch to height scaling.
    for (auto [width, scale] : widths)
    {
        for (int height : { (int) (width * 514.0 / 885.0), juce::roundToInt (width * 514.0 / 885.0) })
        {
            editor.setSize (width, height);
            EXPECT_EQ (editor.panel.getTransform(), juce::AffineTransform::scale (scale)) << width << " x " << height;
            // The panel keeps its 885 x 514 bounds; only the transform changes.
            EXPECT_EQ (editor.panel.getBounds(), juce::Rectangle<int> (0, 0, 885, 514));
        }
    }
    EXPECT_NEAR (442.0f / 885.0f, 0.49944f, 1.0e-5f);

    // Any other shape: the scale of the tighter side, the rest shared on both sides.
    struct Shape { int w, h; float scale, x, y; };
    // In the 885 x 1028 case the width is tighter, so the scale stays 1. The 514 spare rows are
    // split as (1028 - 514) / 2 = 257 above.
    const Shape shapes[] = {
        { 1600, 700, 700.0f / 514.0f, 197.0f, 0.0f },    // (1600 - 1205.3) / 2
        { 1300, 800, 1300.0f / 885.0f, 0.0f, 22.0f },    // (800 - 755.0) / 2
        { 885, 1028, 1.0f, 0.0f, 257.0f },
    };
    for (const auto& c : shapes)
    {
        editor.setSize (c.w, c.h);
        EXPECT_EQ (editor.panel.getTransform(), juce::AffineTransform::scale (c.scale).translated (c.x, c.y)) << c.w << " x " << c.h;
    }

    auto* constrainer = editor.getConstrainer();
    ASSERT_EQ (constrainer, &editor.sizeLimits);
    // The limits are half and twice the panel size: 885 / 2 = 442.5 becomes 442 and 514 / 2 = 257,
    // up to 1770 x 1028.
    EXPECT_EQ (constrainer->getMinimumWidth(), 442);
    EXPECT_EQ (constrainer->getMinimumHeight(), 257);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1770);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1028);

    // A size the host sets is kept as it is within the limits, and brought inside them.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> requests[] = {
        { { 0, 0, 1600, 700 }, { 0, 0, 1600, 700 } },
        { { 0, 0, 1300, 800 }, { 0, 0, 1300, 800 } },
        { { 0, 0, 100, 60 }, { 0, 0, 442, 257 } },
        { { 0, 0, 4000, 3000 }, { 0, 0, 1770, 1028 } },
    };
    // setBoundsConstrained clamps each side on its own, so host sizes such as 1600 x 700 keep
    // their shape rather than being forced to the panel's proportion.
    for (auto [request, result] : requests)
    {
        editor.setBoundsConstrained (request);
        EXPECT_EQ (editor.getBounds(), result) << request.toString();
    }

    // Dragging the window's own resizer corner keeps the panel's proportion, within the limits.
    for (auto request : { juce::Rectangle<int> (0, 0, 1200, 900), juce::Rectangle<int> (0, 0, 100, 60),
                          juce::Rectangle<int> (0, 0, 4000, 3000) })
    {
        // With the bottom and right edges flagged as stretching, the result must stay within 1% of
        // 885 / 514 while getFixedAspectRatio stays 0. So the host-set sizes above are not forced
        // into the ratio.
        constrainer->resizeStart();
        constrainer->setBoundsForComponent (&editor, request, false, false, true, true);
        constrainer->resizeEnd();
        EXPECT_GE (editor.getWidth(), 442);
        EXPECT_LE (editor.getWidth(), 1770);
        EXPECT_GE (editor.getHeight(), 257);
        EXPECT_LE (editor.getHeight(), 1028);
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 885.0 / 514.0, 0.01) << request.toString();
    }
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.0);

    // The processor makes this editor.
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    EXPECT_NE (dynamic_cast<OrvEditor*> (made.get()), nullptr);
}

TEST_F (Panel, DrawsBackgroundAndButtonHalves)
{
    // rest is taken with no button pressed; pressed is taken with button 3 pressed, to compare
    // each button against both.
    const auto restImage = snapshot (panel);
    EXPECT_EQ (restImage.getPixelAt (5, 5), panel.background.getPixelAt (5, 5));

    panel.pressedButton = 3;
    const auto pressedImage = snapshot (panel);

    for (int i = 0; i < OrvPanel::numButtons; ++i)
    {
        const auto& image = panel.buttonImages[(size_t) i];
        const auto& r = panel.buttonRects[(size_t) i];
        // Each button image stacks two states of half its height: state 0 on top for rest, and
        // state 1 below for pressed.
        const int half = image.getHeight() / 2;

        // What the button looks like over the background in each state.
        for (int state = 0; state < 2; ++state)
        {
            juce::Image expected (juce::Image::ARGB, 885, 514, true);
            {
                juce::Graphics g (expected);
                g.drawImageAt (panel.background, 0, 0);
                g.drawImage (image, r.getX(), r.getY(), image.getWidth(), half, 0, state * half, image.getWidth(), half);
            }
            const auto& shown = (i == 3 ? pressedImage : restImage);
            // Button 3 must match state 1 and every other button state 0. The opposite state must
            // differ, so an image with two identical halves fails.
            const bool shouldMatch = (i == 3) == (state == 1);
            EXPECT_EQ (differing (shown, expected, { r.getX(), r.getY(), image.getWidth(), half }) == 0, shouldMatch)
                << "button " << i << " state " << state;
        }
    }
}

TEST_F (Panel, DrawsPatchNameAndTuneTexts)
{
    // The inside of the patch name field. Text shows as pixels in the listText colour: more than
    // 10 for a name and none for an empty one.
    const juce::Rectangle<int> nameText (75, 478, 121, 12);
    panel.shownPatchName = "Warm Pad";
    EXPECT_GT (countColour (snapshot (panel), nameText, Orv::listText), 10);
    panel.shownPatchName = {};
    EXPECT_EQ (countColour (snapshot (panel), nameText, Orv::listText), 0);

    struct Case { float a, b, r; const char* textA; const char* textB; };
    // Line B's display shows its tune times its pitch range, so 0.25 x 24 = 6.00, while Line A's
    // shows its tune alone.
    const Case cases[] = {
        { -1.0f, 0.5f, 1.0f, "-1.00", "0.50" },
        { 0.5f, 0.25f, 24.0f, "0.50", "6.00" },
    };

    for (const auto& c : cases)
    {
        setPlain (processor, tuneA, c.a);
        setPlain (processor, tuneB, c.b);
        setPlain (processor, rangeB, c.r);
        const auto shown = snapshot (panel);

        // The same panel without its displays, with the expected texts drawn by hand.
        const auto areas = panel.tuneDisplayAreas;
        // Emptying tuneDisplayAreas hides both displays. The expected texts are then drawn in
        // boxes inset 3 pixels from the sides and 4 from the top and bottom of each display, e.g.
        // (40, 441, 38, 13) from (37, 437, 44, 21).
        panel.tuneDisplayAreas = {};
        auto expected = snapshot (panel);
        panel.tuneDisplayAreas = areas;
        {
            juce::Graphics g (expected);
            g.setColour (Orv::listText);
            Orv::drawFittedLine (g, c.textA, { 40, 441, 38, 13 }, Orv::editorFont (10.0f));
            Orv::drawFittedLine (g, c.textB, { 74, 441, 38, 13 }, Orv::editorFont (10.0f));
        }
        EXPECT_EQ (differing (shown, expected, { 37, 437, 78, 21 }), 0) << c.textA << " " << c.textB;
    }
}

// addedOutside counts the changed pixels inside and outside box, requires some inside, and returns
// the outside count, which must be 0.
TEST_F (Panel, PatchNameAndTuneTextsStayInsideTheirBoxes)
{
    // What each text adds to the panel, against the panel without it, lies inside its box: the
    // patch name's dark field, and each tune display less its margins.
    auto addedOutside = [] (const juce::Image& with, const juce::Image& without, juce::Rectangle<int> box)
    {
        int outside = 0, inside = 0;
        for (int y = 0; y < with.getHeight(); ++y)
            for (int x = 0; x < with.getWidth(); ++x)
                if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                    (box.contains (x, y) ? inside : outside) += 1;
        EXPECT_GT (inside, 0);
        return outside;
    };

    panel.shownPatchName = {};
    const auto noName = snapshot (panel);
    // A name of 32 wide letters, an ordinary name and a long 32-character name must all stay
    // within the field.
    for (const char* name : { "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "Warm Pad", "Piano and Horns with Choir 32 ch" })
    {
        panel.shownPatchName = name;
        EXPECT_EQ (addedOutside (snapshot (panel), noName, { 74, 478, 123, 12 }), 0) << name;
    }

    // The widest tune texts: "-24.00" on Line B's display, "-1.00" on Line A's.
    setPlain (processor, tuneA, -1.0f);
    // With range 24, Line B shows -1 x 24 = -24.00, its widest text.
    setPlain (processor, tuneB, -1.0f);
    setPlain (processor, rangeB, 24.0f);
    const auto areas = panel.tuneDisplayAreas;
    panel.tuneDisplayAreas = {};
    const auto noDisplays = snapshot (panel);
    for (size_t d = 0; d < 2; ++d)
    {
        // Only one display is shown at a time, so each text is measured against its own box.
        panel.tuneDisplayAreas = {};
        panel.tuneDisplayAreas[d] = areas[d];
        const auto& r = areas[d];
        EXPECT_EQ (addedOutside (snapshot (panel), noDisplays, { r.getX() + 3, r.getY() + 4, r.getWidth() - 6, r.getHeight() - 8 }), 0) << d;
    }
    panel.tuneDisplayAreas = areas;
}

TEST_F (Panel, InTuneLampLightsWhenBothLinesAgree)
{
    const juce::Rectangle<int> lamp (73, 457, 12, 10);
    ASSERT_EQ (panel.inTuneImage.getBounds(), juce::Rectangle<int> (0, 0, 12, 10));

    // The lamp is lit only with equal octaves and tunes less than 0.02 apart, after Line B's tune
    // is multiplied by its range. 0.04 x 24 = 0.96 matches Line A's 0.96, while 0.25 x 24 = 6 lies
    // beyond Line A's values.
    struct Case { float a, b, r; int octA, octB; bool lit; };
    const Case cases[] = {
        { 0.5f, 0.5f, 1.0f, 2, 2, true },
        { 0.5f, 0.5f, 1.0f, 1, 2, false },
        { -1.0f, 0.5f, 1.0f, 2, 2, false },
        { 0.02f, 0.0f, 1.0f, 2, 2, false },   // a difference of exactly 0.02
        { 0.0199f, 0.0f, 1.0f, 3, 3, true },
        { 0.96f, 0.04f, 24.0f, 0, 0, true },  // 0.04 x 24 = 0.96
        { 1.0f, 0.25f, 24.0f, 2, 2, false },  // 6 semitones are out of Line A's reach
    };

    for (const auto& c : cases)
    {
        // Raw values as the panel reads them, without the parameters' own rounding.
        processor.rawParams[(size_t) tuneA]->store (c.a);
        processor.rawParams[(size_t) tuneB]->store (c.b);
        processor.rawParams[(size_t) rangeB]->store (c.r);
        processor.rawParams[(size_t) octaveA]->store ((float) c.octA);
        processor.rawParams[(size_t) octaveB]->store ((float) c.octB);

        const auto shown = snapshot (panel);
        const auto area = panel.inTuneArea;
        panel.inTuneArea = {};
        const auto without = snapshot (panel);
        panel.inTuneArea = area;

        EXPECT_EQ (differing (shown, without, lamp) > 0, c.lit) << c.a << " " << c.b << " " << c.r;
        // The lamp changes nothing in the top 450 rows of the panel.
        EXPECT_EQ (differing (shown, without, panel.getLocalBounds().removeFromTop (450)), 0);
    }
}

TEST_F (Panel, RibbonMarkerFollowsThePosition)
{
    // Pixels within tolerance 6 of the marker colour are averaged. Their centre must be at y 460
    // and at x = 191 + position x 24.3, which gives 191, 312.5 and 434 for positions 0, 5 and 10.
    const juce::Colour marker (0xffe8e000);
    for (auto [position, centre] : { std::pair { 0.0f, 191.0f }, { 5.0f, 312.5f }, { 10.0f, 434.0f } })
    {
        setPlain (processor, ribbonPosition, position);
        const auto image = snapshot (panel);

        double sumX = 0, sumY = 0;
        int n = 0;
        for (int y = 448; y < 472; ++y)
            for (int x = 175; x < 450; ++x)
                if (countColour (image, { x, y, 1, 1 }, marker, 6) == 1)
                {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++n;
                }
        // More than 100 matching pixels are required so that the centroid comes from the marker
        // and not from stray pixels.
        ASSERT_GT (n, 100) << position;
        EXPECT_NEAR (sumX / n, centre, 0.6) << position;
        EXPECT_NEAR (sumY / n, 460.0, 0.6) << position;
    }
}

TEST_F (Panel, TimerFollowsTheCurrentProgramName)
{
    // The shown name changes only on a timer tick, not when the program changes.
    processor.setCurrentProgram (7);
    EXPECT_EQ (panel.shownPatchName, "Patch 0");
    panel.timerCallback();
    EXPECT_EQ (panel.shownPatchName, "Patch 7");

    processor.changeProgramName (7, "Renamed");
    panel.timerCallback();
    EXPECT_EQ (panel.shownPatchName, "Renamed");

    // With an empty bank the shown name becomes empty.
    installBank (processor, {});
    panel.timerCallback();
    EXPECT_EQ (panel.shownPatchName, "");
}

TEST_F (Panel, RibbonGestureSetsAndReturnsThePosition)
{
    HostEvents host (processor);
    const int y = 460;

    struct Case { int mode; int pressX; int dragX; float afterDrag; bool returns; };
    // A press sets the position to (x - 191) / 24.3, clamped to 0..10, and drags clamp the same
    // way while ignoring y. In modes 1 and 3 the release returns to the release position 3.25; in
    // modes 0 and 2 the last position stays.
    const Case cases[] = {
        { 0, 191, 434, 10.0f, false },
        { 1, 434, 191, 0.0f, true },
        { 2, 300, -2000, 0.0f, false },   // far outside the panel
        { 3, 185, 5000, 10.0f, true },
    };

    for (const auto& c : cases)
    {
        setPlain (processor, ribbonMode, (float) c.mode);
        setPlain (processor, releasePos, 3.25f);
        setPlain (processor, ribbonPosition, 5.0f);
        host.clear();

        press ({ c.pressX, y });
        EXPECT_TRUE (panel.ribbonDragging);
        EXPECT_NEAR (plain (processor, ribbonPosition), juce::jlimit (0.0f, 10.0f, (float) (c.pressX - 191) / 24.3f), 1.0e-4f);

        drag ({ c.dragX, y + 300 }, { c.pressX, y });
        EXPECT_NEAR (plain (processor, ribbonPosition), c.afterDrag, 1.0e-5f);

        release ({ c.dragX, y + 300 }, { c.pressX, y });
        EXPECT_FALSE (panel.ribbonDragging);
        EXPECT_NEAR (plain (processor, ribbonPosition), c.returns ? 3.25f : c.afterDrag, 1.0e-5f) << c.mode;
        // Each press, drag and release makes exactly one begin and one end gesture, whatever the
        // mode, and never presses a button.
        EXPECT_EQ (host.begins (ribbonPosition), 1);
        EXPECT_EQ (host.ends (ribbonPosition), 1);
        EXPECT_EQ (panel.pressedButton, -1);
    }
}

TEST_F (Panel, ButtonsActOnReleaseInsideThePressedButton)
{
    processor.setCurrentProgram (5);

    // Next, with the right button too.
    press (buttonCentre (1), juce::ModifierKeys::rightButtonModifier);
    // A right-button press also marks the button. Stepping happens only on release.
    EXPECT_EQ (panel.pressedButton, 1);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    release (buttonCentre (1), buttonCentre (1));
    EXPECT_EQ (panel.pressedButton, -1);
    EXPECT_EQ (processor.getCurrentProgram(), 6);

    click (buttonCentre (0));
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    // Pressed on one button, released on its neighbour: nothing, and the press is cleared.
    press (buttonCentre (0));
    drag (buttonCentre (1), buttonCentre (0));
    EXPECT_EQ (panel.pressedButton, 0);
    release (buttonCentre (1), buttonCentre (0));
    EXPECT_EQ (panel.pressedButton, -1);
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    // A press elsewhere, released on a button: nothing.
    press ({ 5, 505 });
    EXPECT_EQ (panel.pressedButton, -1);
    release (buttonCentre (1), { 5, 505 });
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    // The rectangle ends before its right and bottom edges: height 12 whatever the image.
    const auto r = panel.buttonRects[1];
    // The right edge is outside the rectangle and bottom - 1 is inside, so buttonRects hold the
    // half-open ranges of Rectangle.
    press ({ r.getRight(), r.getY() });
    EXPECT_EQ (panel.pressedButton, -1);
    press ({ r.getX(), r.getBottom() - 1 });
    EXPECT_EQ (panel.pressedButton, 1);
}

TEST_F (Panel, SteppingWrapsAtBothEnds)
{
    struct Case { int programs; int current; int button; int expected; };
    const Case cases[] = {
        { 128, 127, 1, 0 },
        { 128, 0, 0, 127 },
        { 128, 64, 1, 65 },
        { 1, 0, 0, 0 },
        { 1, 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        installBank (processor, makeBank (c.programs));
        processor.setCurrentProgram (c.current);
        // Parameter 33 is set away from its stored value so that re-applying the patch can be
        // seen.
        setPlain (processor, 33, 9.5f);
        processor.programChanged = false;

        click (buttonCentre (c.button));
        EXPECT_EQ (processor.getCurrentProgram(), c.expected);
        // Selecting re-applies the stored patch, also when it is the same program.
        EXPECT_TRUE (processor.programChanged.load());
        // 127 + 1 wraps to 0 and 0 - 1 to 127. With one program both buttons stay on 0, yet the
        // stored value still replaces 9.5 through bankToParam.
        EXPECT_FLOAT_EQ (plain (processor, 33), Orv::bankToParam (33, processor.bank.patches[c.expected].values[33]));
    }

    // An empty bank: neither button does anything.
    installBank (processor, makeBank (3));
    processor.setCurrentProgram (2);
    // Program 2 is current when the bank is emptied. Both buttons must keep it, and programChanged
    // stays false.
    installBank (processor, {});
    processor.programChanged = false;
    for (int button : { 0, 1 })
    {
        click (buttonCentre (button));
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        EXPECT_FALSE (processor.programChanged.load());
    }
}
