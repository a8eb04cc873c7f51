/*
 * Checks buttons, checkboxes and dialog buttons for the events they send and the way they draw.
 * The click tests go through the widget manager with mouse positions, and a listener notes each
 * call as a line of text. The fade and drawing tests use a widget without a manager: they set its
 * state fields by hand, call Update or Draw, and read back the fade value or the operations
 * recorded by a RecImage or a FixedFont. Listener records pile up until they are taken, so the
 * tests empty them before the step they measure.
 */
#include "StockWidgetKit.h"

#include "app/ButtonListener.h"
#include "app/ButtonWidget.h"
#include "app/Checkbox.h"
#include "app/CheckboxListener.h"
#include "app/DialogButton.h"

#include <gtest/gtest.h>

namespace {

using gvtest::RecImage;
using gvtest::SizedImage;
using Events = std::vector<std::string>;

// Notes events as text, so that a whole sequence can be compared with one vector. Mouse moves are
// left out on purpose; they would add entries that no test expects.
struct RecButtonListener : Fw::ButtonListener {
    void ButtonPressWithCount(int id, int count) override
    {
        log.push_back("press " + std::to_string(id) + " x" + std::to_string(count));
    }
    void ButtonDepress(int id) override { log.push_back("depress " + std::to_string(id)); }
    void ButtonHeldTick(int id) override { log.push_back("held " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { log.push_back("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { log.push_back("leave " + std::to_string(id)); }
    void ButtonMouseMove(int, int, int) override {}
    // Hands over the entries and leaves the log empty, so the next call returns only what happened
    // in between.
    Events Take()
    {
        Events out;
        out.swap(log);
        return out;
    }
    Events log;
};

// The button has id 7 and covers x 100 to 179 and y 100 to 129. The point (120, 110) is therefore
// on it, while (400, 110) and (500, 400) are off it. The app is declared first because the manager
// reference is taken from it.
struct ButtonFixture : ::testing::Test {
    gvtest::WidgetApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    RecButtonListener listener;
    Fw::ButtonWidget button{7, &listener};

    ButtonFixture()
    {
        mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480));
        button.Resize(100, 100, 80, 30);
        mgr.AddChild(&button);
    }
    // The button is a member of the fixture, so the manager must let go of it without deleting it.
    // This has to happen here, since the button is destroyed before the app that holds the
    // manager.
    ~ButtonFixture() override { mgr.RemoveAllWidgets(false, false); }
};

// A press is reported when the mouse goes down, with the click count made positive: -1 arrives as
// x1. The depress is reported on release, and only if the pointer is still over the button and the
// app has the focus.
TEST_F(ButtonFixture, AClickIsAPressAndARelease)
{
    struct Case {
        const char* what;
        int clickCount;       // signed: negative is the right button
        int releaseX;         // where the button goes up
        bool appLosesFocus;   // between press and release
        Events expected;
    };
    const Case cases[] = {
        {"left click", 1, 120, false, {"press 7 x1", "depress 7"}},
        {"right click presses like the left", -1, 120, false, {"press 7 x1", "depress 7"}},
        {"double click carries its count", 2, 120, false, {"press 7 x2", "depress 7"}},
        {"drag off and release: no depress", 1, 400, false, {"press 7 x1"}},
        {"release while inactive: no depress", 1, 120, true, {"press 7 x1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr.MouseMove(120, 110);
        // Drops the enter event of the move above.
        listener.Take();
        app.hasFocus = true;
        mgr.MouseDown(120, 110, c.clickCount);
        if (c.releaseX != 120)
            mgr.MouseMove(c.releaseX, 110);
        if (c.appLosesFocus)
            app.hasFocus = false;
        mgr.MouseUp(c.releaseX, 110, c.clickCount);
        Events got;
        // Keeps presses and depresses and skips enter, leave and held entries. Both prefixes are
        // needed, because "depress" does not begin with "press".
        for (const std::string& e : listener.Take())
            if (e.rfind("press", 0) == 0 || e.rfind("depress", 0) == 0)
                got.push_back(e);
        EXPECT_EQ(got, c.expected);
        // Gives the focus back and moves the pointer off the button, so the next case starts from
        // the same state.
        app.hasFocus = true;
        mgr.MouseMove(500, 400);
    }
}

// One Update gives exactly one tick. After the drag the button is still held, but the pointer is
// elsewhere and the tick stays away.
TEST_F(ButtonFixture, HeldTickOnlyWhileHeldOverTheButton)
{
    mgr.MouseMove(120, 110);
    mgr.MouseDown(120, 110, 1);
    listener.Take();
    button.Update();
    EXPECT_EQ(listener.Take(), Events{"held 7"});
    mgr.MouseMove(400, 110); // dragged off
    listener.Take();
    button.Update();
    EXPECT_EQ(listener.Take(), Events{});
}

TEST(ButtonFade, FadesInWhileOverAndOutFromWhereItWasAfterLeaving)
{
    RecButtonListener listener;
    Fw::ButtonWidget b(1, &listener);
    b.overAlphaFadeInSpeed = 0.1;
    b.overAlphaFadeOutSpeed = 0.25;

    b.MouseEnter();
    // There is no manager to set this flag, so the test does it as the manager would on entry.
    b.isOver = true;
    std::vector<double> in;
    for (int i = 0; i < 12; ++i) {
        b.Update();
        in.push_back(b.overAlpha);
    }
    // Compared with a tolerance because 0.1 has no exact binary form and the error grows with each
    // addition. The later values are compared exactly, as the limit sets them to 1.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(in[size_t(i)], 0.1 * (i + 1), 1e-9) << "update " << i;
    EXPECT_EQ(in[10], 1.0);
    EXPECT_EQ(in[11], 1.0) << "stops at 1";

    // Leave half way in: the fade out starts from the current value.
    b.overAlpha = 0.6;
    b.isOver = false;
    b.MouseLeave();
    std::vector<double> out;
    // From 0.6 in steps of 0.25: 0.35, 0.10, then 0, since -0.15 is cut off, and it stays at 0.
    for (int i = 0; i < 4; ++i) {
        b.Update();
        out.push_back(b.overAlpha);
    }
    EXPECT_NEAR(out[0], 0.35, 1e-9);
    EXPECT_NEAR(out[1], 0.10, 1e-9);
    EXPECT_EQ(out[2], 0.0);
    EXPECT_EQ(out[3], 0.0);

    // Leave from 0 (no fade in happened): the fade out starts from the full over look.
    b.overAlpha = 0.0;
    // With the value at 0 there would be nothing to fade, so leaving first raises it to 1. Steps
    // of 0.25 are exact in binary, which allows the plain comparison below.
    b.MouseLeave();
    EXPECT_EQ(b.overAlpha, 1.0);
    std::vector<double> full;
    for (int i = 0; i < 5; ++i) {
        b.Update();
        full.push_back(b.overAlpha);
    }
    EXPECT_EQ(full, (std::vector<double>{0.75, 0.5, 0.25, 0.0, 0.0}));
}

// Both speeds keep their defaults. Entering, leaving and updating each set a leftover 0.4 straight
// to 0 instead of moving it by a step.
TEST(ButtonFade, WithoutFadeSpeedsTheOverLookSnaps)
{
    RecButtonListener listener;
    Fw::ButtonWidget b(1, &listener);
    b.overAlpha = 0.4;
    b.MouseEnter();
    EXPECT_EQ(b.overAlpha, 0.0);
    b.overAlpha = 0.4;
    b.MouseLeave();
    EXPECT_EQ(b.overAlpha, 0.0);
    b.overAlpha = 0.4;
    b.Update();
    EXPECT_EQ(b.overAlpha, 0.0);
}

// The first fill after the background tells the look: the light bevel (colour 3) at the
// top-left when raised, the dark bevel (colour 2) when sunk.
Fw::Color TopLeftBevel(Fw::ButtonWidget& b)
{
    // A new target for each call, so the fills are those of this one Draw.
    RecImage target(200, 100);
    Fw::Graphics g(&target);
    b.Draw(g);
    const auto fills = target.Of("fill");
    EXPECT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[1].rect, Fw::Rect(0, 0, b.width - 1, 1));
    return fills.size() > 1 ? fills[1].color : Fw::Color();
}

TEST(ButtonDraw, DefaultLookRaisedOrSunkAndInvertedSwapsThem)
{
    RecButtonListener listener;
    Fw::ButtonWidget b(1, &listener);
    b.width = 60;
    b.height = 20;
    const Fw::Color light(255, 255, 255), dark(0, 0, 0);
    struct Case {
        bool down, over, inverted;
        Fw::Color bevel;
    };
    // The button looks sunk when it is both held and under the pointer, and inverted flips that
    // result. Held, over and inverted together therefore look raised again.
    const Case cases[] = {
        {false, false, false, light},
        {true, true, false, dark},
        {true, false, false, light}, // held but dragged off: raised
        {false, false, true, dark},
        {true, true, true, light},
    };
    for (const Case& c : cases) {
        b.isDown = c.down;
        b.isOver = c.over;
        b.inverted = c.inverted;
        EXPECT_EQ(TopLeftBevel(b), c.bevel) << c.down << c.over << c.inverted;
    }
}

// The button is neither held nor under the pointer here; the fade value alone brings in the over
// image. Its alpha is 0.5 * 255 = 127.5, cut to 127, and the colorizing is switched off again
// afterwards.
TEST(ButtonDraw, HalfFadedOverLookIsTheNormalImageThenTheOverImageTintedByTheFade)
{
    RecButtonListener listener;
    Fw::ButtonWidget b(1, &listener);
    SizedImage normal(40, 20), over(40, 20);
    b.buttonImage = &normal;
    b.overImage = &over;
    b.width = 40;
    b.height = 20;
    b.overAlpha = 0.5;
    RecImage target(100, 100);
    Fw::Graphics g(&target);
    b.Draw(g);
    const auto blits = target.Of("blit");
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].source, &normal);
    EXPECT_EQ(blits[0].color, Fw::Color::White);
    EXPECT_EQ(blits[1].source, &over);
    EXPECT_EQ(blits[1].color, Fw::Color(255, 255, 255, 127));
    EXPECT_FALSE(g.colorizeImages);
}

// The sheet is 120 wide and holds three 40 wide looks at x 0, 40 and 80. With no separate over or
// down image, each state is one blit of the same sheet, and only the source rectangle changes.
TEST(ButtonDraw, SheetRectanglesPickTheStateFromTheButtonImage)
{
    RecButtonListener listener;
    Fw::ButtonWidget b(1, &listener);
    SizedImage sheet(120, 20);
    b.buttonImage = &sheet;
    b.normalRect = Fw::Rect(0, 0, 40, 20);
    b.overRect = Fw::Rect(40, 0, 40, 20);
    b.downRect = Fw::Rect(80, 0, 40, 20);
    b.width = 40;
    b.height = 20;
    struct Case {
        bool down, over;
        int sourceX;
    };
    for (const Case& c : {Case{false, false, 0}, Case{false, true, 40}, Case{true, true, 80}}) {
        b.isDown = c.down;
        b.isOver = c.over;
        RecImage target(100, 100);
        Fw::Graphics g(&target);
        b.Draw(g);
        const auto blits = target.Of("blit");
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].source, &sheet);
        EXPECT_EQ(blits[0].sourceRect.x, c.sourceX);
    }
}

TEST(ButtonDraw, LabelCentredWithTheButtonsFontAndOffsetWhilePressed)
{
    RecButtonListener listener;
    Fw::ButtonWidget b(1, &listener);
    gvtest::FixedFont font;
    b.SetFont(&font);
    b.label = "OK";
    b.width = 60;
    b.height = 30;
    b.SetColor(0, Fw::Color(1, 2, 3));
    RecImage target(100, 100);
    Fw::Graphics g(&target);
    b.Draw(g);
    // Both flags are needed for the pressed look. The font keeps the first drawing as well, so
    // entry 0 is the raised label and entry 1 the pressed one.
    b.isDown = b.isOver = true;
    b.Draw(g);
    ASSERT_EQ(font.drawn->size(), 2u);
    // x = (60 - 20) / 2; y = (30 + 16 - 16 / 6 - 1) / 2
    EXPECT_EQ((*font.drawn)[0].x, 20);
    EXPECT_EQ((*font.drawn)[0].y, 21);
    EXPECT_EQ((*font.drawn)[0].color, Fw::Color(1, 2, 3));
    EXPECT_EQ((*font.drawn)[1].x, 21);
    EXPECT_EQ((*font.drawn)[1].y, 22);
}

struct RecCheckListener : Fw::CheckboxListener {
    void CheckboxChecked(int id, bool checked) override { calls.push_back({id, checked}); }
    std::vector<std::pair<int, bool>> calls;
};

// The third argument differs between the two presses, yet each one toggles, so the box goes to
// checked and back and the listener hears both.
TEST(Checkbox, ToggleOnAnyButtonTellsTheListenerAndSetCheckedMayStayQuiet)
{
    RecCheckListener listener;
    Fw::Checkbox box(&listener);
    box.id = 4;
    box.MouseDownButton(1, 1, 2, 1);
    box.MouseDownButton(1, 1, 1, 1);
    EXPECT_EQ(listener.calls, (std::vector<std::pair<int, bool>>{{4, true}, {4, false}}));
    // The second argument decides whether the listener is told: here the state changes and the
    // number of calls stays at 2.
    box.SetChecked(true, false);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(listener.calls.size(), 2u);
    box.SetChecked(false, true);
    EXPECT_EQ(listener.calls.back(), std::make_pair(4, false));

    Fw::Checkbox silent(nullptr);
    silent.MouseDownButton(0, 0, 1, 1);
    EXPECT_TRUE(silent.IsChecked()) << "toggles without a listener";
}

TEST(Checkbox, LooksByImagesRectanglesOrColours)
{
    SizedImage on(16, 16), off(32, 16); // off doubles as the sheet of both looks
    struct Case {
        const char* what;
        bool useOn, useOff, rects;
        size_t blits, fills, lines;
    };
    // The box is checked in each case. The unchecked image decides how it is drawn: if it is
    // missing and a checked image is set, nothing appears, and the plain colours are used only
    // when both are missing. With rectangles, the unchecked image serves as the sheet for both
    // looks.
    const Case cases[] = {
        {"two images", true, true, false, 1, 0, 0},
        {"sheet rectangles", false, true, true, 1, 0, 0},
        {"colours", false, false, false, 0, 2, 2},
        {"checked image alone draws nothing", true, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Fw::Checkbox box(nullptr);
        box.width = box.height = 16;
        box.checked = true;
        box.checkedImage = c.useOn ? &on : nullptr;
        box.uncheckedImage = c.useOff ? &off : nullptr;
        if (c.rects) {
            box.checkedRect = Fw::Rect(16, 0, 16, 16);
            box.uncheckedRect = Fw::Rect(0, 0, 16, 16);
        }
        RecImage target(50, 50);
        Fw::Graphics g(&target);
        box.Draw(g);
        EXPECT_EQ(target.Of("blit").size(), c.blits) << c.what;
        EXPECT_EQ(target.Of("fill").size(), c.fills) << c.what;
        EXPECT_EQ(target.Of("line").size(), c.lines) << c.what;
        // The rectangle is looked at only if something was drawn, so a failed count above does not
        // lead to reading an empty list.
        if (c.rects && !target.Of("blit").empty()) {
            EXPECT_EQ(target.Of("blit")[0].sourceRect.x, 16) << "the checked rectangle of the sheet";
        }
    }
}

// The shift comes from moving the graphics origin by one pixel each way while pressed, so it shows
// in the recorded label positions. The origin must be back at 0 after Draw, or whatever is drawn
// next with the same graphics would be shifted too.
TEST(DialogButton, PressedFrameShiftsTheLabelByTheTranslation)
{
    RecButtonListener listener;
    Fw::DialogButton b(1000, &listener);
    SizedImage frame(30, 30);
    gvtest::FixedFont font;
    b.componentImage = &frame;
    b.SetFont(&font);
    b.label = "YES";
    b.width = 90;
    b.height = 30;
    EXPECT_TRUE(b.handCursor);
    RecImage target(200, 100);
    Fw::Graphics g(&target);
    b.Draw(g);
    b.isDown = b.isOver = true;
    b.Draw(g);
    ASSERT_EQ(font.drawn->size(), 2u);
    EXPECT_EQ((*font.drawn)[1].x - (*font.drawn)[0].x, 1);
    EXPECT_EQ((*font.drawn)[1].y - (*font.drawn)[0].y, 1);
    // No colour was set on this button, so white is its default label colour.
    EXPECT_EQ((*font.drawn)[0].color, Fw::Color(255, 255, 255));
    EXPECT_EQ(g.translateX, 0.0f) << "the translation is taken back";
}

} // namespace
