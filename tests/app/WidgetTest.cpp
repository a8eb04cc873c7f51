/*
 * Exercises the widget tree, hit testing, redraw marking and the text and number drawing of
 * widgets. The tree tests make recording widgets, put them into the manager of a TestApp, and then
 * compare child order, dirty flags or the shared log with fixed expectations. Widgets write their
 * callbacks to that log in call order, so a test clears it just before the step it measures. The
 * fixture owns the widgets it makes and detaches them from the manager before they are freed. The
 * later tests need no tree and call a bare widget directly, with a logging font or images in
 * memory to show the result.
 */
#include "TestApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gvtest::RecWidget;
using gvtest::TestApp;

// Joins the names in child-list order, which runs from back to front. The cast is unchecked, so
// this may be called only where every child is a RecWidget.
std::string Names(const Fw::WidgetContainer& c)
{
    std::string out;
    for (Fw::Widget* w : c.children)
        out += (out.empty() ? "" : " ") + static_cast<RecWidget*>(w)->name;
    return out;
}

// Member order matters: mgr is bound from app, so app must be declared above it, and owned comes
// last so that the widgets are destroyed while the log they point to still exists.
struct TreeFixture : ::testing::Test {
    TestApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    std::vector<std::string> log;
    // Holding pointers keeps the addresses handed out by Make valid when the vector grows.
    std::vector<std::unique_ptr<RecWidget>> owned;

    TreeFixture() { mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480)); }

    // Builds a widget but does not add it to the tree; some tests need one that stays outside. The
    // z value has to be set before AddChild, which picks the place in the list by it.
    RecWidget* Make(const std::string& name, int z = 0, float x = 0, float y = 0, int w = 10, int h = 10)
    {
        owned.push_back(std::make_unique<RecWidget>(name, &log, x, y, w, h));
        owned.back()->zOrder = z;
        return owned.back().get();
    }
    void TearDown() override { mgr.RemoveAllWidgets(false, true); }
};

TEST_F(TreeFixture, ZOrderDecidesPlaceOnInsertAndReorder)
{
    RecWidget* w1 = Make("W1", 0);
    RecWidget* w2 = Make("W2", 0);
    RecWidget* w3 = Make("W3", 1);
    RecWidget* w4 = Make("W4", 0);
    for (RecWidget* w : {w1, w2, w3, w4})
        mgr.AddChild(w);
    // W4 is added last but lands before W3, which has the higher z.
    EXPECT_EQ(Names(mgr), "W1 W2 W4 W3");
    mgr.SendToBack(w4);
    EXPECT_EQ(Names(mgr), "W4 W1 W2 W3");
    mgr.BringToFront(w4);
    mgr.BringToFront(w1);
    // Front means the front of the widget's own z value: from "W1 W2 W4 W3", W1 moves past W2 and
    // W4 but not past W3.
    EXPECT_EQ(Names(mgr), "W2 W4 W1 W3");
}

struct MoveBehindCase {
    int zOfW;
    const char* expected;
};

class MoveBehindZ : public TreeFixture, public ::testing::WithParamInterface<MoveBehindCase> {};

TEST_P(MoveBehindZ, ZOrderWinsOverTheRequestedPlace)
{
    RecWidget* r = Make("R", 0);
    RecWidget* a = Make("A", 1);
    RecWidget* b = Make("B", 1);
    RecWidget* w = Make("W", GetParam().zOfW);
    for (RecWidget* c : {r, a, b, w})
        mgr.AddChild(c);
    // The request alone would put W first, but a child of higher z may not stand before one of
    // lower z. With z 1, W goes back as far as the start of its own group, giving "R W A B"; with
    // z 2 it has to stay after A and B.
    mgr.MoveBehind(w, r);
    EXPECT_EQ(Names(mgr), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveBehindZ, ::testing::Values(MoveBehindCase{1, "R W A B"}, MoveBehindCase{2, "R A B W"}));

TEST_F(TreeFixture, PutInFrontOfAWidgetThatIsNotAChildStartsAtTheEnd)
{
    RecWidget* a = Make("A");
    RecWidget* b = Make("B");
    RecWidget* stranger = Make("S");
    mgr.AddChild(a);
    mgr.AddChild(b);
    // S was never added, so it gives no place in the list and A goes to the end.
    mgr.PutInFront(a, stranger);
    EXPECT_EQ(Names(mgr), "B A");
    mgr.PutInFront(b, a);
    EXPECT_EQ(Names(mgr), "A B");
}

// B is gone from the list when its own callback returns. A walk that simply stepped an index on
// would then pass over C.
TEST_F(TreeFixture, AChildRemovingItselfDuringUpdateDoesNotSkipItsSibling)
{
    RecWidget* a = Make("A");
    RecWidget* b = Make("B");
    RecWidget* c = Make("C");
    for (RecWidget* w : {a, b, c})
        mgr.AddChild(w);
    b->onUpdate = [](RecWidget* self) { self->parent->RemoveChild(self); };
    log.clear();
    mgr.UpdateFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"A:update", "B:update", "C:update"}));
    EXPECT_EQ(Names(mgr), "A C");
}

TEST_F(TreeFixture, AChildRemovingItsNextSiblingMidWalkIsNotConfused)
{
    RecWidget* a = Make("A");
    RecWidget* b = Make("B");
    RecWidget* c = Make("C");
    for (RecWidget* w : {a, b, c})
        mgr.AddChild(w);
    // Static, because a lambda without captures cannot use an ordinary local variable. The value
    // is assigned separately, since a static initialiser runs only once even if the test is
    // repeated in one process.
    static RecWidget* victim;
    victim = b;
    a->onUpdate = [](RecWidget* self) { self->parent->RemoveChild(victim); };
    log.clear();
    mgr.UpdateFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"A:update", "C:update"}));
}

TEST_F(TreeFixture, BroughtToFrontDuringTheWalkIsReachedAgainButUpdatesOncePerTick)
{
    RecWidget* a = Make("A");
    RecWidget* b = Make("B");
    mgr.AddChild(a);
    mgr.AddChild(b);
    a->onUpdate = [](RecWidget* self) { self->parent->BringToFront(self); };
    log.clear();
    mgr.UpdateFrame();
    // A moves itself to the end, so the walk meets it again after B. That second visit logs
    // nothing because A has already had this tick.
    EXPECT_EQ(log, (std::vector<std::string>{"A:update", "B:update"}));
    EXPECT_EQ(Names(mgr), "B A");

    // The fractional walk has no tick check: a widget moved to the front runs again.
    a->onUpdate = nullptr;
    struct FracFront : RecWidget {
        using RecWidget::RecWidget;
        void UpdateFrac(float f) override
        {
            RecWidget::UpdateFrac(f);
            // The flag ends the repetition; without it each visit would ask for another move to
            // the front.
            if (!moved) {
                moved = true;
                parent->BringToFront(this);
            }
        }
        bool moved = false;
    };
    FracFront first("F", &log);
    // The list is "B A" at this point. Sending A back gives "A B", and F is added at the end and
    // then sent back, giving "F A B". F runs, moves to the end and is met again after B.
    mgr.SendToBack(a);
    mgr.AddChild(&first);
    mgr.SendToBack(&first);
    log.clear();
    mgr.UpdatePartialStep(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"F:frac", "A:frac", "B:frac", "F:frac"}));
    // This widget is a local and not in owned, so it must leave the manager before the test body
    // ends; TearDown runs only after it has been destroyed.
    mgr.RemoveChild(&first);
}

TEST_F(TreeFixture, InvisibleWidgetsAreUpdatedButNotHit)
{
    RecWidget* a = Make("A", 0, 0, 0, 20, 20);
    mgr.AddChild(a);
    a->SetVisible(false);
    log.clear();
    mgr.UpdateFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"A:update"}));
    EXPECT_EQ(mgr.GetWidgetAt(5, 5, nullptr, nullptr), nullptr);
}

TEST_F(TreeFixture, HidingInvalidatesTheAreaBelowShowingOnlyTheWidget)
{
    RecWidget* back = Make("Back", 0, 0, 0, 100, 100);
    RecWidget* top = Make("Top", 0, 10, 10, 20, 20);
    mgr.AddChild(back);
    mgr.AddChild(top);
    // Flags left over from an earlier step would decide the checks, so they are cleared before
    // each measured one.
    auto clean = [&] {
        mgr.dirty = back->dirty = top->dirty = false;
    };
    clean();
    top->SetVisible(false);
    EXPECT_TRUE(top->dirty);
    EXPECT_TRUE(back->dirty) << "the area it covered is redrawn";
    clean();
    top->SetVisible(true);
    EXPECT_TRUE(top->dirty);
    EXPECT_FALSE(back->dirty);
}

TEST_F(TreeFixture, FullInvalidationStopsAtTheFirstOpaqueWidgetCoveringTheArea)
{
    RecWidget* bottom = Make("Bottom", 0, 0, 0, 100, 100);
    RecWidget* cover = Make("Cover", 0, 0, 0, 50, 50);
    RecWidget* top = Make("Top", 0, 10, 10, 20, 20);
    for (RecWidget* w : {bottom, cover, top})
        mgr.AddChild(w);
    bottom->dirty = cover->dirty = top->dirty = false;
    // Top spans 10 to 30 on both axes, inside Cover's 0 to 50. Nothing under the opaque Cover can
    // show there, so the search downwards ends with it.
    top->InvalidateFull();
    EXPECT_TRUE(top->dirty);
    EXPECT_TRUE(cover->dirty);
    EXPECT_FALSE(bottom->dirty);

    bottom->dirty = cover->dirty = top->dirty = false;
    cover->hasTransparencies = true; // see-through: the one below shows as well
    top->InvalidateFull();
    EXPECT_TRUE(bottom->dirty);
}

TEST_F(TreeFixture, InvalidatingAWidgetRedrawsTheOverlappingWidgetsAbove)
{
    RecWidget* a = Make("A", 0, 0, 0, 30, 30);
    RecWidget* overlapping = Make("B", 0, 20, 20, 30, 30);
    RecWidget* touching = Make("C", 0, 30, 0, 10, 10); // shares only an edge
    for (RecWidget* w : {a, overlapping, touching})
        mgr.AddChild(w);
    // A ends at 30. B starts at 20,20 and shares the square from 20 to 30 with it, while C starts
    // at x = 30 and shares no pixel, as the far edge does not belong to the widget.
    a->dirty = overlapping->dirty = touching->dirty = false;
    a->Invalidate();
    EXPECT_TRUE(overlapping->dirty);
    EXPECT_FALSE(touching->dirty);
}

TEST_F(TreeFixture, ResizeWithUnchangedValuesDoesNothing)
{
    RecWidget* a = Make("A", 0, 5, 5, 10, 10);
    mgr.AddChild(a);
    a->dirty = false;
    mgr.dirty = false;
    a->Resize(5, 5, 10, 10);
    EXPECT_FALSE(a->dirty);
    EXPECT_FALSE(mgr.dirty);
    a->Resize(6, 5, 10, 10);
    EXPECT_TRUE(a->dirty);
    EXPECT_TRUE(mgr.dirty);
}

TEST_F(TreeFixture, HitSearchPrefersChildrenHonoursFlagsAndInsets)
{
    RecWidget* panel = Make("Panel", 0, 100, 100, 50, 50);
    RecWidget* child = Make("Child", 0, 10, 10, 10, 10);
    RecWidget* disabledTop = Make("Disabled", 5, 0, 0, 40, 40);
    mgr.AddChild(panel);
    panel->AddChild(child);
    mgr.AddChild(disabledTop);
    disabledTop->SetDisabled(true);

    int lx = -1;
    int ly = -1;
    // Child sits at 10,10 inside Panel at 100,100, so it starts at 110,110 for the manager. The
    // point 115,112 is therefore 5,2 in Child's own coordinates, which is what lx and ly receive.
    EXPECT_EQ(mgr.GetWidgetAt(115, 112, &lx, &ly), child);
    EXPECT_EQ(RecWidget::Pt(lx, ly), "5,2");
    EXPECT_EQ(mgr.GetWidgetAt(101, 101, &lx, &ly), panel);
    // A disabled widget on top still hides what is below it.
    RecWidget* below = Make("Below", 0, 0, 0, 40, 40);
    mgr.AddChild(below);
    // Below is added later but has z 0 against 5, so Disabled stays above it and ends the search
    // with null.
    EXPECT_EQ(mgr.GetWidgetAt(5, 5, nullptr, nullptr), nullptr);

    panel->mouseVisible = false; // its children still take the mouse
    EXPECT_EQ(mgr.GetWidgetAt(101, 101, nullptr, nullptr), nullptr);
    EXPECT_EQ(mgr.GetWidgetAt(115, 112, nullptr, nullptr), child);

    panel->mouseVisible = true;
    panel->mouseInsetLeft = 5;
    // The point is 3 pixels into Panel, within the inset of 5.
    EXPECT_EQ(mgr.GetWidgetAt(103, 101, nullptr, nullptr), nullptr);
    panel->flagsMod.removeFlags = Fw::kWidgetFlagMouse; // the subtree leaves hit testing
    EXPECT_EQ(mgr.GetWidgetAt(115, 112, nullptr, nullptr), nullptr);
}

// The order is depth first: A, A1, B. A widget outside the tree has no place in it, so the answer
// is false.
TEST_F(TreeFixture, IsBelowFollowsDrawingOrder)
{
    RecWidget* a = Make("A");
    RecWidget* a1 = Make("A1");
    RecWidget* b = Make("B");
    mgr.AddChild(a);
    a->AddChild(a1);
    mgr.AddChild(b);
    EXPECT_TRUE(mgr.IsBelow(a, a1));  // a parent is below its children
    EXPECT_TRUE(mgr.IsBelow(a1, b));  // an earlier subtree is below a later sibling
    EXPECT_FALSE(mgr.IsBelow(b, a1));
    RecWidget* stranger = Make("S");
    EXPECT_FALSE(mgr.IsBelow(stranger, a));
}

TEST_F(TreeFixture, RemovingASubtreeReleasesEveryStateTheManagerHeld)
{
    RecWidget* panel = Make("Panel", 0, 0, 0, 100, 100);
    RecWidget* button = Make("Button", 0, 10, 10, 20, 20);
    button->wantsFocus = true;
    mgr.AddChild(panel);
    panel->AddChild(button);
    mgr.MouseMove(15, 15);
    mgr.MouseDown(15, 15, 1);
    // If focus and capture were not held here, the checks after the removal would prove nothing,
    // so the test stops.
    ASSERT_EQ(mgr.focusWidget, button);
    ASSERT_EQ(mgr.captureWidget, button);
    log.clear();
    // Only Panel is removed, but the states belong to Button inside it. They are given up in the
    // order hover, capture, focus, and the release is sent at 15 - 10 = 5 in Button's coordinates.
    // No pointer into the subtree may stay behind in the manager.
    mgr.RemoveChild(panel);
    EXPECT_EQ(log, (std::vector<std::string>{"Button:leave", "Button:up 5,5 1", "Button:lostfocus"}));
    EXPECT_EQ(mgr.overWidget, nullptr);
    EXPECT_EQ(mgr.captureWidget, nullptr);
    EXPECT_EQ(mgr.focusWidget, nullptr);
    EXPECT_EQ(button->manager, nullptr);
    EXPECT_EQ(panel->parent, nullptr);
    EXPECT_EQ(button->parent, panel) << "the subtree itself stays together";
}

TEST_F(TreeFixture, ColourTableGrowsWithOpaqueBlackAndAnswersPastItsEnd)
{
    RecWidget* w = Make("W");
    // Setting index 2 makes the table three long and fills the skipped entries. Reading past the
    // end does not grow it.
    w->SetColor(2, Fw::Color(1, 2, 3, 4));
    ASSERT_EQ(w->colors.size(), 3u);
    EXPECT_EQ(w->colors[0], Fw::Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColor(7), Fw::Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColorOr(7, Fw::Color(9, 9, 9, 9)), Fw::Color(9, 9, 9, 9));
    const int rgb[2][3] = {{10, 20, 30}, {40, 50, 60}};
    // Replaces the table instead of writing into it, so three entries become two; the triples
    // carry no alpha and get 255.
    w->SetColorTableRGB(rgb, 2);
    ASSERT_EQ(w->colors.size(), 2u);
    EXPECT_EQ(w->colors[1], Fw::Color(40, 50, 60, 255));
}

TEST(WidgetDigits, CountsDecimalDigitsOfNonNegativeNumbers)
{
    Fw::Widget w;
    // Zero and negative numbers count as one digit. The largest int has ten, where a count that
    // multiplied up to the next power of ten in an int would overflow.
    const std::pair<int, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {-5, 1}, {120, 3}, {2147483647, 10}};
    for (auto [n, digits] : cases)
        EXPECT_EQ(w.GetNumDigits(n), digits) << n;
}

TEST(WidgetClicks, SignedClickCountsDecodeToButtonAndClicks)
{
    struct Case {
        int n, button, clicks;
    };
    // A negative count means button 1 with that many clicks, 1 and 2 mean button 0, and 3 is a
    // single click of button 2.
    const Case cases[] = {{1, 0, 1}, {2, 0, 2}, {-1, 1, 1}, {-2, 1, 2}, {3, 2, 1}};
    for (const Case& c : cases) {
        int button = -1;
        int clicks = -1;
        Fw::Widget::DecodeClickCount(c.n, &button, &clicks);
        EXPECT_EQ(button, c.button) << c.n;
        EXPECT_EQ(clicks, c.clicks) << c.n;
    }
}

} // namespace

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace {

// Six pixels per character, ascent 8, height 10; records what it draws.
class LogFont : public Fw::Font {
public:
    int GetAscent() override { return 8; }
    int GetHeight() override { return 10; }
    int MeasureText(const std::string& text) override { return 6 * int(text.size()); }
    // Only the red part of the colour is logged, so the tests choose colours that differ in red.
    // The clip rectangle is ignored.
    void DrawText(Fw::Graphics& g, int x, int y, float, const std::string& text, const Fw::Color& color,
                  const Fw::Rect&) override
    {
        drawn.push_back(text + "@" + RecWidget::Pt(x, y) + " " + std::to_string(color.red));
    }
    // The copy takes along what was drawn so far; later drawing through it does not show in this
    // font's list.
    Fw::Font* Clone() override { return new LogFont(*this); }
    std::vector<std::string> drawn;
};

TEST(WidgetText, CenteredLinesAndTheirShadowsReportTheCoveredRectangle)
{
    LogFont font;
    Fw::Graphics g(nullptr);
    g.font = &font;
    Fw::Widget w;
    w.width = 100;
    // Four characters are 24 wide, so x is (100 - 24) / 2 = 38. The given y is the baseline, and
    // the rectangle starts an ascent above it: 30 - 8 = 22.
    EXPECT_EQ(w.DrawCenteredTextLine(g, 30, "abcd"), Fw::Rect(38, 22, 24, 10));
    EXPECT_EQ(w.DrawCenteredTextLineShadowed(g, 30, "abcd", Fw::Color(200, 0, 0), Fw::Color(1, 1, 1), 2, 3),
              Fw::Rect(38, 22, 26, 13));
    // A shadow up and to the left moves the corner as well, to 36,19, while the size grows by the
    // offsets just as before. The shadow is drawn first so that the text covers it.
    EXPECT_EQ(w.DrawCenteredTextLineShadowed(g, 30, "abcd", Fw::Color(200, 0, 0), Fw::Color(1, 1, 1), -2, -3),
              Fw::Rect(36, 19, 26, 13));
    EXPECT_EQ(font.drawn, (std::vector<std::string>{"abcd@38,30 0", "abcd@40,33 1", "abcd@38,30 200", "abcd@36,27 1",
                                                    "abcd@38,30 200"}));
    EXPECT_EQ(g.color, Fw::Color(200, 0, 0)) << "the context keeps the text colour";
    w.width = 5; // wider text than the widget: centred to the left of it
    // (5 - 18) / 2 is -6, because integer division rounds towards zero.
    EXPECT_EQ(w.DrawCenteredTextLine(g, 0, "abc").x, -6);
}

TEST(WidgetText, NumbersFromAStripShowOneDigitCellEach)
{
    TestApp app;
    // Ten cells of 10 x 1 pixels; cell d is blue (d + 1) x 20 (blending may round by one).
    std::vector<uint32_t> strip(100);
    // Digit 0 gets 20 rather than 0, so that its cell can be told from untouched pixels.
    for (int i = 0; i < 100; ++i)
        strip[size_t(i)] = 0xFF000000u | uint32_t((i / 10 + 1) * 20);
    Fw::MemoryImage stripImage(&app);
    stripImage.SetPixels(strip.data(), 100, 1, true);
    Fw::MemoryImage target(&app);
    std::vector<uint32_t> blank(40, 0);
    target.SetPixels(blank.data(), 40, 1, false);

    Fw::Graphics g(&target);
    Fw::Widget w;
    w.WriteNumberFromStrip(g, 120, 1, 0, &stripImage, 2);
    const uint32_t* out = target.GetPixels();
    std::string digits;
    // Turns blue back into a digit, with 10 added to absorb rounding: 39, 40 and 41 all give 2 - 1
    // = 1.
    for (int x = 0; x < 40; ++x)
        digits += out[x] == 0 ? '.' : char('0' + (int(out[x] & 0xFF) + 10) / 20 - 1);
    // One pixel of offset, three cells of ten with gaps of two, and five pixels left over make up
    // the 40.
    EXPECT_EQ(digits, ".1111111111..2222222222..0000000000.....");
    EXPECT_EQ(g.clipRect, Fw::Rect(0, 0, 40, 1)) << "each cell clips a copy, not the caller's context";
}

} // namespace
