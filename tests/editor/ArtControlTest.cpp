/*
 * Tests ArtControl through the Controls fixture, which owns an OrvProcessor and a HostEvents
 * recorder of gesture begins, gesture ends and value changes. Controls are built from rows of
 * Orv::controlDefs or from a kind, parameter index and rectangle, then driven with synthetic
 * presses, drags, releases, wheel moves and double clicks while the tests read the parameter back
 * and count host gestures. Sections cover layout by kind, choice pairs of list boxes, frame
 * selection, painting against images drawn by hand, and input handling.
 */
#include <gtest/gtest.h>

#include "editor/ArtControl.h"
#include "editor/Assets.h"
#include "editor/ControlDefs.h"
#include "editor/EditorLook.h"
#include "support/EditorTestSupport.h"

#include <set>

using namespace OrvTest;

namespace
{
    // paramDefs indices; each name says which parameter the tests take that index to be.
    constexpr int keySplitOnOff = 110;
    constexpr int keySplit = 43;
    constexpr int volume = 33;
    constexpr int lfoWaveformA = 50;
    constexpr int clockDivideA = 47;
    constexpr int gateStep1A = 184;
    constexpr int hiLoRange = 80;
    constexpr int bendRangeA = 102;
    constexpr int glideAmountA = 149;
    constexpr int glideAmountB = 41;
    constexpr int knobParam = 118;
    constexpr int echoMixA = 37;

    // Each test gets a fresh fixture, so parameter values and host records never carry over
    // between tests.
    struct Controls : ::testing::Test
    {
        OrvProcessor processor;
        // Declared after processor so it is constructed from a processor that already exists.
        HostEvents host { processor };

        std::unique_ptr<ArtControl> make (const char* kind, int index, juce::Rectangle<int> r, const char* csv = nullptr)
        {
            auto c = std::make_unique<ArtControl> (processor, kind, index, r, csv);
            c->setVisible (true);
            return c;
        }

        std::unique_ptr<ArtControl> makeRow (int row)
        {
            const auto& def = Orv::controlDefs[row];
            return make (def.kind, def.paramIndex, { def.x, def.y, def.w, def.h }, def.choicesCsv);
        }

        static void press (ArtControl& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            c.mouseDown (mouseAt (c, p, mods));
        }

        static void drag (ArtControl& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // Each drag event carries the press point along with the current point, so a test
            // gives the whole movement since the press in one call.
            c.mouseDrag (mouseAt (c, to, mods, from));
        }

        static void release (ArtControl& c, juce::Point<float> from, juce::Point<float> to)
        {
            // A release carries no modifier keys, as the button is up.
            c.mouseUp (mouseAt (c, to, {}, from));
        }

        static void wheel (ArtControl& c, float deltaY)
        {
            juce::MouseWheelDetails details {};
            // With no vertical movement the event would be empty; the horizontal part keeps it a
            // wheel move, which the deltaY 0 case shows stepping down.
            details.deltaX = deltaY == 0.0f ? 0.5f : 0.0f;
            details.deltaY = deltaY;
            c.mouseWheelMove (mouseAt (c, { 1, 1 }), details);
        }

        // Returns what the parameter holds after the set, which can differ from n where it
        // quantises; the frame tests rely on that held value.
        float setNormalised (int index, float n)
        {
            param (processor, index).setValueNotifyingHost (n);
            return param (processor, index).getValue();
        }
    };
}

//==============================================================================
TEST_F (Controls, KindsGiveStripsBoundsAndOffsets)
{
    struct Case
    {
        int row;                       // a row of this kind in the control table
        int frames, frameW, frameH;
        juce::Rectangle<int> bounds;   // relative to the row's x and y
        int offsetX, offsetY;
    };
    // Each case gives a kind's frame count and frame size and the bounds and offsets the control
    // takes from its row. The 28-wide faderBlue row grows to its 30-pixel frame and moves 1 left,
    // while the 48- and 56-high fader rows grow to 60 and draw their frame 10 below the top.
    const Case cases[] = {
        { 9,   61,  30,  50,  { 0, 0, 32, 60 },  1, 10 },   // faderYellow 32 x 48
        { 12,  61,  30,  50,  { -1, 0, 30, 60 }, 0, 10 },   // faderBlue 28 x 56
        { 13,  61,  30,  50,  { -3, 0, 30, 73 }, 0, 10 },   // faderGreen 23 x 73
        { 29,  61,  30,  50,  { 0, 0, 30, 50 },  0, 0 },    // faderRed
        { 30,  61,  30,  50,  { 0, 0, 30, 50 },  0, 0 },    // faderWhite
        { 5,   101, 35,  35,  { 0, 0, 35, 45 },  0, 10 },   // knob 16 x 32
        { 2,   101, 88,  20,  { 0, 0, 88, 20 },  0, 0 },    // hslider
        { 1,   128, 309, 20,  { 0, 0, 309, 20 }, 0, 0 },    // keystrip
        { 3,   13,  20,  10,  { 0, 0, 20, 10 },  0, 0 },    // bendRange
        { 135, 2,   21,  12,  { 0, 0, 21, 12 },  0, 0 },    // hiLo
        { 142, 2,   23,  12,  { 0, 0, 24, 28 },  0, 4 },    // gate
        { 0,   1,   0,   0,   { 0, 0, 31, 21 },  0, 0 },    // list
    };

    for (const auto& c : cases)
    {
        const auto& def = Orv::controlDefs[c.row];
        auto control = makeRow (c.row);
        EXPECT_EQ (control->frames, c.frames) << def.kind;
        EXPECT_EQ (control->frameWidth, c.frameW) << def.kind;
        EXPECT_EQ (control->frameHeight, c.frameH) << def.kind;
        // A strip is loaded only for kinds with more than one frame; the list kind has a single
        // empty frame and no image.
        EXPECT_EQ (control->strip.isValid(), c.frames > 1) << def.kind;
        EXPECT_EQ (control->getBounds(), c.bounds.translated (def.x, def.y)) << def.kind;
        EXPECT_EQ (control->offsetX, c.offsetX) << def.kind;
        EXPECT_EQ (control->offsetY, c.offsetY) << def.kind;
    }

    // A kind outside the table has no strip and keeps the row's rectangle; an empty
    // rectangle takes the frame's.
    auto unknown = make ("slider", volume, { 10, 20, 40, 30 });
    EXPECT_FALSE (unknown->strip.isValid());
    EXPECT_EQ (unknown->frames, 1);
    EXPECT_EQ (unknown->getBounds(), juce::Rectangle<int> (10, 20, 40, 30));

    auto empty = make ("knob", knobParam, { 10, 20, 0, 0 });
    // With an empty rectangle the knob takes its 35 by 35 frame 10 below the row's y and draws at
    // offset 0.
    EXPECT_EQ (empty->getBounds(), juce::Rectangle<int> (10, 30, 35, 35));
    EXPECT_EQ (empty->offsetX, 0);
    EXPECT_EQ (empty->offsetY, 0);
}

TEST_F (Controls, ChoicePairsFollowTheirRules)
{
    using Pairs = std::vector<std::pair<juce::String, int>>;
    // Flattens a control's choices into label and index pairs so a whole list compares in one
    // expectation.
    auto pairsOf = [] (const ArtControl& c)
    {
        Pairs result;
        for (auto& p : c.choices)
            result.emplace_back (p.label, p.index);
        return result;
    };

    // Waveform: by the number each position stands for, whatever the labels say.
    EXPECT_EQ (pairsOf (*makeRow (6)), (Pairs { { "SAW", 1 }, { "RP1", 3 }, { "RP2", 4 }, { "SQR", 5 }, { "PEK", 7 },
                                               { "OCT", 8 }, { "DG1", 9 }, { "DG2", 10 }, { "WN", 0 } }));
    EXPECT_EQ (pairsOf (*makeRow (67)), pairsOf (*makeRow (6)));

    // Tempo: "x n" pairs with the choice numbered n, "/ n" with -n.
    for (int row : { 46, 106 })
    {
        const auto pairs = pairsOf (*makeRow (row));
        ASSERT_EQ (pairs.size(), 15u) << row;
        // The 15 labels run from choice 18 down to choice 4, "Tempo x 1" on 11 and "Tempo / 2"
        // just below it on 10.
        EXPECT_EQ (pairs.front(), (std::pair<juce::String, int> { "Tempo x 8", 18 }));
        EXPECT_EQ (pairs[7], (std::pair<juce::String, int> { "Tempo x 1", 11 }));
        EXPECT_EQ (pairs[8], (std::pair<juce::String, int> { "Tempo / 2", 10 }));
        EXPECT_EQ (pairs.back(), (std::pair<juce::String, int> { "Tempo / 8", 4 }));
    }

    // Plain: by position, surplus choices without a pair, labels trimmed.
    EXPECT_EQ (pairsOf (*makeRow (48)), (Pairs { { "Sine", 0 }, { "Saw", 1 }, { "Ramp", 2 }, { "Triangle", 3 }, { "Square", 4 } }));
    EXPECT_EQ (pairsOf (*makeRow (45)), (Pairs { { "Keyboard", 0 }, { "Arpeggiator", 1 }, { "Both", 2 } }));
    // Trimming removes only outer blanks; "/ 2" keeps its inner one.
    EXPECT_EQ (makeRow (50)->choices[0].label, "/16");
    EXPECT_EQ (makeRow (50)->choices[4].label, "/ 2");

    // Without labels of its own a box shows the parameter's; surplus items are dropped.
    const auto& labels = Orv::choices()[(size_t) lfoWaveformA].labels;
    const auto own = pairsOf (*make ("list", lfoWaveformA, { 0, 0, 71, 18 }));
    // A box without its own csv takes one pair per parameter label, indexed by position.
    ASSERT_EQ ((int) own.size(), labels.size());
    EXPECT_EQ (own[3], (std::pair<juce::String, int> { labels[3], 3 }));
    // Four labels on the two-choice parameter 110 leave only two pairs.
    EXPECT_EQ (pairsOf (*make ("list", keySplitOnOff, { 0, 0, 31, 21 }, "A,B,C,D,")).size(), 2u);
    // An empty csv gives no choices at all instead of falling back to the parameter's labels.
    EXPECT_TRUE (make ("list", keySplitOnOff, { 0, 0, 31, 21 }, "")->choices.isEmpty());

    // Every box of the table offers distinct choices.
    for (int row = 0; row < Orv::numControlDefs; ++row)
    {
        // Only bound list rows are checked, as an unbound row has no parameter to pair with.
        if (juce::String (Orv::controlDefs[row].kind) != "list" || Orv::controlDefs[row].paramIndex < 0)
            continue;
        std::set<int> seen;
        const auto box = makeRow (row);
        for (auto& p : box->choices)
            EXPECT_TRUE (seen.insert (p.index).second) << "row " << row;
    }
}

TEST_F (Controls, OnlyTheGlideFadersAreInvertedAndTooltipsFollowTheParameter)
{
    for (int row = 0; row < Orv::numControlDefs; ++row)
    {
        const auto& def = Orv::controlDefs[row];
        if (def.paramIndex < 0)
            continue;
        // Inversion goes by parameter, so exactly the two glide faders are inverted among bound
        // rows.
        EXPECT_EQ (makeRow (row)->inverted, def.paramIndex == glideAmountA || def.paramIndex == glideAmountB) << row;
    }

    auto box = makeRow (0);
    setPlain (processor, keySplitOnOff, 0.0f);
    // The tooltip is the parameter name, a colon and its current value text, and it follows the
    // value without the control being rebuilt.
    EXPECT_EQ (box->getTooltip(), "KeySplitOnOff: " + param (processor, keySplitOnOff).getCurrentValueAsText());
    EXPECT_EQ (box->getTooltip(), "KeySplitOnOff: Off");
    setPlain (processor, keySplitOnOff, 1.0f);
    EXPECT_EQ (box->getTooltip(), "KeySplitOnOff: " + param (processor, keySplitOnOff).getCurrentValueAsText());

    auto fader = makeRow (2);
    setPlain (processor, volume, 2.5f);
    EXPECT_EQ (fader->getTooltip(), "Volume: " + param (processor, volume).getCurrentValueAsText());
}

//==============================================================================
TEST_F (Controls, FrameIndexForValues)
{
    auto gate = makeRow (142);
    auto hiLo = makeRow (135);
    auto bend = makeRow (4);
    auto fader = makeRow (2);   // hslider, 101 frames

    struct Case { ArtControl* control; int index; float value; int frame; };
    // Gate and hiLo show frame 1 up to 5 and 12 and frame 0 just above, with 0 also on frame 1.
    // The bend switch shows value times 1.2, so 4.166667 gives frame 5 and 10 its last frame 12;
    // the 101-frame volume fader puts 5 and 10 on frames 50 and 100.
    const Case cases[] = {
        { gate.get(), gateStep1A, 5.0f, 1 },
        { gate.get(), gateStep1A, 5.001f, 0 },
        { gate.get(), gateStep1A, 0.0f, 1 },
        { hiLo.get(), hiLoRange, 12.0f, 1 },
        { hiLo.get(), hiLoRange, 12.01f, 0 },
        { bend.get(), bendRangeA, 4.166667f, 5 },
        { bend.get(), bendRangeA, 10.0f, 12 },
        { bend.get(), bendRangeA, 0.0f, 0 },
        { fader.get(), volume, 5.0f, 50 },
        { fader.get(), volume, 10.0f, 100 },
    };
    for (const auto& c : cases)
    {
        setPlain (processor, c.index, c.value);
        EXPECT_EQ (c.control->frameIndex(), c.frame) << c.control->kind << " " << c.value;
    }

    // A 61-frame fader: halfway shows frame 30, and exact halves between frames go to the
    // even one. Find normalised values the parameter holds exactly.
    auto green = makeRow (13);
    const int index = green->paramIndex;
    // The comma expression sets the value first and then reads the frame.
    EXPECT_EQ ((setNormalised (index, 0.5f), green->frameIndex()), 30);
    for (auto [half, frame] : { std::pair { 0.5f, 0 }, { 1.5f, 2 } })
    {
        bool found = false;
        // Steps float by float through a narrow band around half / 60 and keeps only a value the
        // parameter holds exactly, so that 60 times it is the exact half; if none exists, found
        // stays false and the test fails.
        for (float n = half / 60.0f * 0.999f; n < half / 60.0f * 1.001f && ! found; n = std::nextafter (n, 1.0f))
        {
            if (60.0f * setNormalised (index, n) == half)
            {
                found = true;
                EXPECT_EQ (green->frameIndex(), frame) << half;
            }
        }
        EXPECT_TRUE (found) << half;
    }

    // The inverted glide fader at its maximum (0) shows its bottom frame.
    auto glide = makeRow (30);
    // On its -6 to 0 range the inverted fader puts 0 on frame 0 and -6 on frame 60.
    setPlain (processor, glideAmountA, 0.0f);
    EXPECT_EQ (glide->frameIndex(), 0);
    setPlain (processor, glideAmountA, -6.0f);
    EXPECT_EQ (glide->frameIndex(), 60);

    // Unbound controls.
    EXPECT_EQ (make ("gate", -1, { 0, 0, 24, 28 })->frameIndex(), 1);
    EXPECT_EQ (make ("hiLo", -1, { 0, 0, 21, 12 })->frameIndex(), 1);
    EXPECT_EQ (make ("knob", -1, { 0, 0, 16, 32 })->frameIndex(), 0);
}

TEST_F (Controls, DrawsItsFrameAtItsOffsets)
{
    struct Case { int row; float value; };
    for (auto c : { Case { 9, 3.3f }, Case { 13, 7.0f }, Case { 142, 0.0f }, Case { 5, 0.7f } })
    {
        auto control = makeRow (c.row);
        setPlain (processor, control->paramIndex, c.value);
        // Frame k starts k frame heights down the strip.
        const int k = control->frameIndex();

        // The expected image is drawn with the same juce calls, so a wrong offset, stretch or
        // frame shows as differing pixels.
        juce::Image expected (juce::Image::ARGB, control->getWidth(), control->getHeight(), true);
        {
            juce::Graphics g (expected);
            if (control->kind == "gate")   // stretched to the control less a 1-pixel and 4-pixel margin
                g.drawImage (control->strip, 1, 4, control->getWidth() - 2, control->getHeight() - 8,
                             0, k * control->frameHeight, control->frameWidth, control->frameHeight);
            else
                g.drawImage (control->strip, control->offsetX, control->offsetY, control->frameWidth, control->frameHeight,
                             0, k * control->frameHeight, control->frameWidth, control->frameHeight);
        }
        const auto shown = snapshot (*control);
        int differing = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "row " << c.row;
    }

    // An unbound list and a control without strip draw nothing.
    std::unique_ptr<ArtControl> blank[] = { make ("list", -1, { 0, 0, 31, 21 }, "A,B"), make ("slider", volume, { 0, 0, 20, 20 }) };
    for (auto& control : blank)
        EXPECT_EQ (countColour (snapshot (*control), control->getLocalBounds(), juce::Colours::transparentBlack, 255), 0);
}

TEST_F (Controls, ListBoxesDrawTheirChoiceText)
{
    const auto box = Orv::asset ("porta_bg_png");
    // This is the 24 by 12 box painted behind narrow lists.
    ASSERT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 24, 12));

    struct Case { int row; float value; const char* text; int boxX; float height; };
    // boxX centres the box, rounding down: (31 - 24) / 2 gives 3 and (43 - 24) / 2 gives 9, while
    // the 71-wide rows draw no box.
    const Case cases[] = {
        { 0,   1.0f, "ON", 3, 10.5f },               // 31 x 21
        { 170, 0.0f, "+2", 4, 10.5f },               // 33 x 20
        { 178, 1.0f, "Poly", 9, 10.5f },             // 43 x 21
        { 6,   0.0f, "WN", 3, 9.5f },                // 31 x 17
        { 45,  2.0f, "Both", -1, 10.5f },            // 71 x 19: no box
        { 47,  1.0f, "Host", -1, 9.5f },             // 71 x 18
        { 48,  5.0f, nullptr, -1, 9.5f },            // a choice without a pair: the value text
    };

    for (const auto& c : cases)
    {
        auto control = makeRow (c.row);
        setPlain (processor, control->paramIndex, c.value);
        // A null text expects the value text, which listLabel must then return too.
        const juce::String text = c.text != nullptr ? juce::String (c.text)
                                                    : param (processor, control->paramIndex).getCurrentValueAsText();
        EXPECT_EQ (control->listLabel(), text) << c.row;

        const int w = control->getWidth(), h = control->getHeight();
        juce::Image expected (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (expected);
            if (c.boxX >= 0)
                g.drawImageAt (box, c.boxX, (h - 12) / 2);
            // The text in the box behind a narrow control, or in a wide control less a margin.
            const juce::Rectangle<int> textBox = c.boxX >= 0 ? juce::Rectangle<int> (c.boxX, (h - 12) / 2, 24, 12)
                                                              : juce::Rectangle<int> (2, 1, w - 4, h - 2);
            g.setColour (Orv::listText);
            Orv::drawFittedLine (g, text, textBox, Orv::editorFont (c.height));
        }
        const auto shown = snapshot (*control);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "row " << c.row;
        // The colour count keeps an empty control from passing against an empty expected image.
        EXPECT_GT (countColour (shown, shown.getBounds(), Orv::listText, 40), 0) << "row " << c.row;
    }
}

TEST_F (Controls, ListTextStaysInsideItsBox)
{
    // Every choice of every list of the panel, paired or shown as its value text ("Triangle"
    // on a waveform box has no pair): painted with a margin around the control, no pixel lands
    // outside the dark box behind a narrow control, or outside a wide control less its margin.
    constexpr int margin = 12;
    const int ribbonMode = Orv::sharedIds()[Orv::SharedSlot::ribbonMode];
    int texts = 0;

    for (int row = 0; row < Orv::numControlDefs; ++row)
    {
        const auto& def = Orv::controlDefs[row];
        if (juce::String (def.kind) != "list")
            continue;

        // Unbound list rows are bound here to the shared ribbon mode parameter so they have text
        // to draw.
        const int index = def.paramIndex >= 0 ? def.paramIndex : ribbonMode;
        auto control = make ("list", index, { def.x, def.y, def.w, def.h }, def.choicesCsv);
        const int w = control->getWidth(), h = control->getHeight();
        // Controls up to 44 wide use the centred 24 by 12 box; wider ones use their bounds less 2
        // pixels at the sides and 1 at top and bottom.
        const auto box = w <= 44 ? juce::Rectangle<int> ((w - 24) / 2, (h - 12) / 2, 24, 12)
                                 : juce::Rectangle<int> (2, 1, w - 4, h - 2);

        const int count = Orv::choices()[(size_t) index].labels.size();
        for (int choice = 0; choice < count; ++choice)
        {
            setPlain (processor, index, (float) choice);
            const auto text = control->listLabel();

            juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true);
            {
                juce::Graphics g (image);
                // Shifting the origin lets paint reach margin pixels past every side of the
                // control and still land in the image.
                g.setOrigin ({ margin, margin });
                control->paint (g);
            }

            int outside = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() != 0 && ! box.contains (x - margin, y - margin))
                        ++outside;
            EXPECT_EQ (outside, 0) << "row " << row << " \"" << text << "\"";
            EXPECT_GT (countColour (image, box.translated (margin, margin), Orv::listText, 40), 0) << "row " << row << " \"" << text << "\"";
            ++texts;
        }
    }
    // More than 200 texts ensure the loop really found the panel's lists.
    EXPECT_GT (texts, 200);
}

//==============================================================================
TEST_F (Controls, SwitchPressesAreCompleteGestures)
{
    auto gate = makeRow (142);
    auto hiLo = makeRow (135);
    auto bend = makeRow (4);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);

    struct Case { ArtControl* control; int index; float before; juce::ModifierKeys mods; float after; };
    // A gate press sets 10 at or below 5 and 0 above it, with either button. hiLo goes from 12 to
    // 24 on the left and from 13 to 1 on the right. The bend switch steps one frame up on the left
    // and wraps 10 to 0, and one down with right or ctrl and wraps 0 to 10: 4.166667 is frame 5,
    // so up gives 6 / 1.2 = 5 and down 4 / 1.2.
    const Case cases[] = {
        { gate.get(), gateStep1A, 5.0f, {}, 10.0f },
        { gate.get(), gateStep1A, 5.001f, {}, 0.0f },
        { gate.get(), gateStep1A, 5.0f, right, 10.0f },
        { hiLo.get(), hiLoRange, 12.0f, {}, 24.0f },
        { hiLo.get(), hiLoRange, 13.0f, right, 1.0f },
        { bend.get(), bendRangeA, 4.166667f, {}, 5.0f },
        { bend.get(), bendRangeA, 4.166667f, right, 4.0f / 1.2f },
        { bend.get(), bendRangeA, 4.166667f, ctrl, 4.0f / 1.2f },
        { bend.get(), bendRangeA, 10.0f, {}, 0.0f },
        { bend.get(), bendRangeA, 10.0f, right, 11.0f / 1.2f },
        { bend.get(), bendRangeA, 0.0f, right, 10.0f },
    };

    for (const auto& c : cases)
    {
        setPlain (processor, c.index, c.before);
        host.clear();
        // The left button is always added, so the right and ctrl cases carry it along with their
        // own flag.
        press (*c.control, { 3, 3 }, c.mods.withFlags (juce::ModifierKeys::leftButtonModifier));
        EXPECT_NEAR (plain (processor, c.index), c.after, 1.0e-5f) << c.control->kind << " " << c.before;
        // A press completes a whole gesture, one begin and one end, and leaves no drag open; the
        // release then adds no second end.
        EXPECT_EQ (host.begins (c.index), 1);
        EXPECT_EQ (host.ends (c.index), 1);
        EXPECT_FALSE (c.control->dragging);
        release (*c.control, { 3, 3 }, { 3, 3 });
        EXPECT_EQ (host.ends (c.index), 1);
    }
}

TEST_F (Controls, DragsFollowThePointerWithinOneGesture)
{
    auto fader = makeRow (13);     // faderGreen
    auto knob = makeRow (5);
    auto slider = makeRow (64);    // hslider "Line A Echo Mix"
    auto glide = makeRow (30);

    struct Case { ArtControl* control; int index; float startN; juce::Point<float> move; bool shift; float endN; };
    // Unshifted, a fader or knob moves 0.5 per 60 pixels (knob down 30 gives -0.25) and the slider
    // 0.5 per 40; shift makes both five times finer, 0.1 per 60 and per 40. A 500-pixel drag
    // clamps at 1.
    const Case cases[] = {
        { fader.get(), 9, 0.25f, { 0, -60 }, false, 0.75f },
        { knob.get(), knobParam, 0.5f, { 0, 30 }, false, 0.25f },
        { knob.get(), knobParam, 0.5f, { 0, -60 }, true, 0.6f },
        { knob.get(), knobParam, 0.5f, { 0, -500 }, false, 1.0f },
        { slider.get(), echoMixA, 0.5f, { 40, 0 }, false, 1.0f },
        { slider.get(), echoMixA, 0.5f, { -40, 0 }, true, 0.4f },
        { glide.get(), glideAmountA, 1.0f, { 0, -60 }, false, 0.5f },   // upward moves toward -6
    };

    for (const auto& c : cases)
    {
        setNormalised (c.control->paramIndex, c.startN);
        host.clear();
        const juce::Point<float> start { 10, 20 };
        press (*c.control, start);
        EXPECT_TRUE (c.control->dragging);
        EXPECT_EQ (host.begins (c.control->paramIndex), 1);
        EXPECT_EQ (host.ends (c.control->paramIndex), 0);

        const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier)
                                  : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        drag (*c.control, start, start + c.move, mods);
        EXPECT_NEAR (param (processor, c.control->paramIndex).getValue(), c.endN, 1.0e-5f) << c.control->kind;

        release (*c.control, start, start + c.move);
        EXPECT_FALSE (c.control->dragging);
        EXPECT_EQ (host.begins (c.control->paramIndex), 1);
        EXPECT_EQ (host.ends (c.control->paramIndex), 1);
    }
    // The glide case ends at normalised 0.5, which on its -6 to 0 range is about -3.
    EXPECT_LT (plain (processor, glideAmountA), -2.9f);

    // A drag or release without a press does nothing.
    host.clear();
    // Without a press no gesture is open, so the drag and release touch neither the value nor the
    // host.
    drag (*knob, { 0, 0 }, { 0, -50 });
    release (*knob, { 0, 0 }, { 0, -50 });
    EXPECT_TRUE (host.valueChanges.empty());
    EXPECT_TRUE (host.gestureEnds.empty());
}

TEST_F (Controls, KeystripSetsThePointedKeyAndFollowsBeyondItsEnds)
{
    auto strip = makeRow (1);
    setPlain (processor, keySplit, 0.0f);
    host.clear();

    // The point maps linearly across the 309-pixel width onto keySplit's 0 to 10: 154.5 is half
    // way and gives 5, 77.25 a quarter and 2.5, and points beyond either end clamp.
    press (*strip, { 154.5f, 10 });
    EXPECT_FLOAT_EQ (plain (processor, keySplit), 5.0f);
    EXPECT_EQ (host.begins (keySplit), 1);

    drag (*strip, { 154.5f, 10 }, { 400.0f, 10 });
    EXPECT_FLOAT_EQ (plain (processor, keySplit), 10.0f);
    drag (*strip, { 154.5f, 10 }, { -30.0f, 40 });
    EXPECT_FLOAT_EQ (plain (processor, keySplit), 0.0f);
    drag (*strip, { 154.5f, 10 }, { 77.25f, 10 });
    EXPECT_FLOAT_EQ (plain (processor, keySplit), 2.5f);

    release (*strip, { 154.5f, 10 }, { 77.25f, 10 });
    EXPECT_EQ (host.ends (keySplit), 1);
}

TEST_F (Controls, WheelStepsAndDoubleClickDefaults)
{
    auto knob = makeRow (5);
    auto fader = makeRow (2);
    auto bend = makeRow (4);
    auto glide = makeRow (30);

    struct Case { ArtControl* control; float startN; float deltaY; float endN; };
    // One notch moves the knob and hslider by 1/101, the glide fader by 1/61 and the bend switch
    // by 0.05, in the direction of deltaY.
    const Case cases[] = {
        { knob.get(), 0.5f, 1.0f, 0.5f + 1.0f / 101.0f },
        { knob.get(), 0.5f, 0.0f, 0.5f - 1.0f / 101.0f },   // no vertical movement steps down
        { fader.get(), 0.5f, -0.3f, 0.5f - 1.0f / 101.0f },
        { bend.get(), 0.5f, 1.0f, 0.55f },
        { glide.get(), 0.5f, 1.0f, 0.5f - 1.0f / 61.0f },   // inverted: up lowers the value
    };
    for (const auto& c : cases)
    {
        setNormalised (c.control->paramIndex, c.startN);
        host.clear();
        wheel (*c.control, c.deltaY);
        EXPECT_NEAR (param (processor, c.control->paramIndex).getValue(), c.endN, 1.0e-5f) << c.control->kind;
        EXPECT_EQ (host.begins (c.control->paramIndex), 1);
        EXPECT_EQ (host.ends (c.control->paramIndex), 1);
    }

    // At the top a step up changes nothing and tells the host nothing.
    setNormalised (knob->paramIndex, 1.0f);
    host.clear();
    wheel (*knob, 1.0f);
    EXPECT_TRUE (host.valueChanges.empty());
    EXPECT_TRUE (host.gestureBegins.empty());

    // Lists and gates ignore the wheel.
    auto list = makeRow (0);
    auto gate = makeRow (142);
    host.clear();
    wheel (*list, 1.0f);
    wheel (*gate, 1.0f);
    EXPECT_TRUE (host.valueChanges.empty());

    // Double click: a knob returns to its default.
    setNormalised (knob->paramIndex, 0.1f);
    knob->mouseDoubleClick (mouseAt (*knob, { 5, 5 }));
    EXPECT_FLOAT_EQ (plain (processor, knob->paramIndex), Orv::paramDefs[knob->paramIndex].defaultValue);

    // A gate's double click follows two presses and ends where it began.
    setPlain (processor, gateStep1A, 10.0f);
    for (int i = 0; i < 2; ++i)
    {
        press (*gate, { 3, 3 });
        release (*gate, { 3, 3 }, { 3, 3 });
    }
    // The presses go 10 to 0 to 10, and the double click adds no change.
    gate->mouseDoubleClick (mouseAt (*gate, { 3, 3 }));
    EXPECT_FLOAT_EQ (plain (processor, gateStep1A), 10.0f);

    // A list's plain double click advances by two pairs.
    auto mode = makeRow (53);   // "Off,Up,Down,..."
    setPlain (processor, mode->paramIndex, 1.0f);
    for (int i = 0; i < 2; ++i)
    {
        press (*mode, { 3, 3 });
        release (*mode, { 3, 3 }, { 3, 3 });
    }
    mode->mouseDoubleClick (mouseAt (*mode, { 3, 3 }));
    // The two presses step 1 to 2 to 3, and the double click adds no third step.
    EXPECT_FLOAT_EQ (plain (processor, mode->paramIndex), 3.0f);
}

TEST_F (Controls, ListClicksStepThroughPairsAndTheMenuSetsAChoice)
{
    auto octave = makeRow (169);   // "+2,+1,0,-1,-2" on five choices
    const int index = octave->paramIndex;

    // Position 4 carries the last pair, so a press wraps to the first pair, position 0.
    setPlain (processor, index, 4.0f);
    press (*octave, { 3, 3 });
    EXPECT_FLOAT_EQ (plain (processor, index), 0.0f);   // the last pair wraps to the first
    press (*octave, { 3, 3 });
    EXPECT_FLOAT_EQ (plain (processor, index), 1.0f);

    // A choice without a pair shows the value text and a click selects the first pair.
    auto lfo = makeRow (48);
    setPlain (processor, lfoWaveformA, 5.0f);
    EXPECT_EQ (lfo->listLabel(), param (processor, lfoWaveformA).getCurrentValueAsText());
    press (*lfo, { 3, 3 });
    EXPECT_FLOAT_EQ (plain (processor, lfoWaveformA), 0.0f);

    // The waveform box steps by its pairs: SAW (1) is followed by RP1 (3).
    auto wave = makeRow (6);
    setPlain (processor, wave->paramIndex, 1.0f);
    press (*wave, { 3, 3 });
    EXPECT_FLOAT_EQ (plain (processor, wave->paramIndex), 3.0f);

    // The menu's answer: an item, a dismissal, an item past the end, a control gone.
    auto tempo = makeRow (46);
    host.clear();
    // The menu result counts pairs from one: 9 picks the ninth pair, "Tempo / 2", which sets
    // choice 10 inside a gesture.
    ArtControl::choiceMenuFinished (tempo.get(), 9);   // "Tempo / 2"
    EXPECT_FLOAT_EQ (plain (processor, clockDivideA), 10.0f);
    EXPECT_EQ (host.begins (clockDivideA), 1);
    // 0 and -1 pick nothing and 16 is past the 15 pairs, so the value stays.
    for (int r : { 0, -1, 16 })
    {
        ArtControl::choiceMenuFinished (tempo.get(), r);
        EXPECT_FLOAT_EQ (plain (processor, clockDivideA), 10.0f);
    }
    // The SafePointer turns null once the control is destroyed, and choiceMenuFinished must then
    // do nothing.
    juce::Component::SafePointer<ArtControl> gone (tempo.get());
    tempo.reset();
    ArtControl::choiceMenuFinished (gone, 1);
    EXPECT_FLOAT_EQ (plain (processor, clockDivideA), 10.0f);

    // An unbound control ignores everything.
    auto unbound = make ("knob", -1, { 0, 0, 16, 32 });
    host.clear();
    press (*unbound, { 3, 3 });
    drag (*unbound, { 3, 3 }, { 3, -50 });
    unbound->mouseDoubleClick (mouseAt (*unbound, { 3, 3 }));
    wheel (*unbound, 1.0f);
    EXPECT_FALSE (unbound->dragging);
    EXPECT_TRUE (host.valueChanges.empty());
}
