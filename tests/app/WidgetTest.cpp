#include "TestApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gvtest::RecWidget;
using gvtest::TestApp;

std::string Names(const Fw::WidgetContainer& c)
{
    std::string out;
    for (Fw::Widget* w : c.children)
        out += (out.empty() ? "" : " ") + static_cast<RecWidget*>(w)->name;
    return out;
}

struct TreeFixture : ::testing::Test {
    TestApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<RecWidget>> owned;

    TreeFixture() { mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480)); }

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
    EXPECT_EQ(Names(mgr), "W1 W2 W4 W3");
    mgr.SendToBack(w4);
    EXPECT_EQ(Names(mgr), "W4 W1 W2 W3");
    mgr.BringToFront(w4);
    mgr.BringToFront(w1);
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
    mgr.PutInFront(a, stranger);
    EXPECT_EQ(Names(mgr), "B A");
    mgr.PutInFront(b, a);
    EXPECT_EQ(Names(mgr), "A B");
}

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
    EXPECT_EQ(log, (std::vector<std::string>{"A:update", "B:update"}));
    EXPECT_EQ(Names(mgr), "B A");

    // The fractional walk has no tick check: a widget moved to the front runs again.
    a->onUpdate = nullptr;
    struct FracFront : RecWidget {
        using RecWidget::RecWidget;
        void UpdateFrac(float f) override
        {
            RecWidget::UpdateFrac(f);
            if (!moved) {
                moved = true;
                parent->BringToFront(this);
            }
        }
        bool moved = false;
    };
    FracFront first("F", &log);
    mgr.SendToBack(a);
    mgr.AddChild(&first);
    mgr.SendToBack(&first);
    log.clear();
    mgr.UpdatePartialStep(1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"F:frac", "A:frac", "B:frac", "F:frac"}));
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
    EXPECT_EQ(mgr.GetWidgetAt(115, 112, &lx, &ly), child);
    EXPECT_EQ(RecWidget::Pt(lx, ly), "5,2");
    EXPECT_EQ(mgr.GetWidgetAt(101, 101, &lx, &ly), panel);
    // A disabled widget on top still hides what is below it.
    RecWidget* below = Make("Below", 0, 0, 0, 40, 40);
    mgr.AddChild(below);
    EXPECT_EQ(mgr.GetWidgetAt(5, 5, nullptr, nullptr), nullptr);

    panel->mouseVisible = false; // its children still take the mouse
    EXPECT_EQ(mgr.GetWidgetAt(101, 101, nullptr, nullptr), nullptr);
    EXPECT_EQ(mgr.GetWidgetAt(115, 112, nullptr, nullptr), child);

    panel->mouseVisible = true;
    panel->mouseInsetLeft = 5;
    EXPECT_EQ(mgr.GetWidgetAt(103, 101, nullptr, nullptr), nullptr);
    panel->flagsMod.removeFlags = Fw::kWidgetFlagMouse; // the subtree leaves hit testing
    EXPECT_EQ(mgr.GetWidgetAt(115, 112, nullptr, nullptr), nullptr);
}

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
    ASSERT_EQ(mgr.focusWidget, button);
    ASSERT_EQ(mgr.captureWidget, button);
    log.clear();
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
    w->SetColor(2, Fw::Color(1, 2, 3, 4));
    ASSERT_EQ(w->colors.size(), 3u);
    EXPECT_EQ(w->colors[0], Fw::Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColor(7), Fw::Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColorOr(7, Fw::Color(9, 9, 9, 9)), Fw::Color(9, 9, 9, 9));
    const int rgb[2][3] = {{10, 20, 30}, {40, 50, 60}};
    w->SetColorTableRGB(rgb, 2);
    ASSERT_EQ(w->colors.size(), 2u);
    EXPECT_EQ(w->colors[1], Fw::Color(40, 50, 60, 255));
}

TEST(WidgetDigits, CountsDecimalDigitsOfNonNegativeNumbers)
{
    Fw::Widget w;
    const std::pair<int, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {-5, 1}, {120, 3}, {2147483647, 10}};
    for (auto [n, digits] : cases)
        EXPECT_EQ(w.GetNumDigits(n), digits) << n;
}

TEST(WidgetClicks, SignedClickCountsDecodeToButtonAndClicks)
{
    struct Case {
        int n, button, clicks;
    };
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
