/*
 * Checks how the widget manager sends mouse, keyboard and focus events, stacks modal layers, maps
 * window positions and draws the tree. Recording widgets share one log, and a test empties it
 * after a step to compare exactly what that step sent and in which order. The input rules rest on
 * state the manager keeps between calls: the hovered, capturing and focused widgets, the held
 * buttons and keys, and the modal stack. The drawing tests at the end use a memory image as the
 * screen and log the translation each widget was drawn with.
 */
#include "TestApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gvtest::RecWidget;
using gvtest::TestApp;
using Events = std::vector<std::string>;

// Stands in for an application that can take mouse buttons before the widgets do: a hook that
// returns true consumes the event.
class HookApp : public TestApp {
public:
    bool OnMouseDown(int, int, int, int) override
    {
        ++downHooks;
        return consumeDown;
    }
    bool OnMouseUp(int, int, int, int) override { return consumeUp; }
    int downHooks = 0;
    bool consumeDown = false;
    bool consumeUp = false;
};

struct ManagerFixture : ::testing::Test {
    HookApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    // Declared before the widgets, which keep its address.
    Events log;
    // A at (0,0) 100x100, B at (200,0) 100x100, both top-level.
    RecWidget a{"A", &log, 0, 0, 100, 100};
    RecWidget b{"B", &log, 200, 0, 100, 100};

    ManagerFixture()
    {
        // Equal rectangles make window and widget coordinates the same, so the points in the tests
        // can be read directly.
        mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480));
        mgr.AddChild(&a);
        mgr.AddChild(&b);
    }
    // The widgets are members and are destroyed before app, so the manager must drop its pointers
    // to them first.
    ~ManagerFixture() override { mgr.RemoveAllWidgets(false, false); }
    Events Take()
    {
        Events out;
        out.swap(log);
        return out;
    }
};

TEST_F(ManagerFixture, HoverChangeSendsLeaveThenEnterThenMoveAndNothingForTheSamePoint)
{
    mgr.MouseMove(10, 20);
    EXPECT_EQ(Take(), (Events{"A:enter", "A:move 10,20"}));
    // The pointer has not moved, so nothing is sent, not even a move.
    mgr.MouseMove(10, 20);
    EXPECT_EQ(Take(), Events{});
    mgr.MouseMove(210, 30);
    // The old widget is told before the new one. B starts at x 200, so 210 becomes 10.
    EXPECT_EQ(Take(), (Events{"A:leave", "B:enter", "B:move 10,30"}));
    mgr.MouseExit();
    EXPECT_EQ(Take(), (Events{"B:leave"}));
}

TEST_F(ManagerFixture, AllButtonsGoToTheWidgetThatTookTheFirstOne)
{
    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    // A took the first button and keeps the capture, so B gets nothing while any button is held.
    mgr.MouseMove(250, 40); // a drag onto B
    Take();
    mgr.MouseDown(250, 40, -1); // right button over B
    EXPECT_EQ(Take(), (Events{"A:down 250,40 -1"})) << "in A's coordinates";
    mgr.MouseUp(250, 40, 1);
    EXPECT_EQ(Take(), (Events{"A:up 250,40 1"}));
    // The left button is up but the right one is still down, so the capture stays.
    EXPECT_EQ(mgr.captureWidget, &a);
    mgr.MouseUp(250, 40, -1);
    // The last release ends the capture, and the manager then looks again at what lies under the
    // pointer: B is entered at 250 - 200 = 50.
    EXPECT_EQ(Take(), (Events{"A:up 250,40 -1", "B:enter", "B:move 50,40"}));
    EXPECT_EQ(mgr.captureWidget, nullptr);
    EXPECT_EQ(mgr.heldButtons, 0);
}

TEST_F(ManagerFixture, DraggingOffTheCaptureWidgetLeavesItAndComingBackReentersIt)
{
    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    Take();
    mgr.MouseMove(250, 10);
    // The drag comes before the leave, and A goes on getting drags while the pointer is outside
    // it.
    EXPECT_EQ(Take(), (Events{"A:drag 250,10", "A:leave"}));
    EXPECT_EQ(mgr.overWidget, nullptr) << "no other widget becomes hovered during a drag";
    mgr.MouseMove(20, 10);
    EXPECT_EQ(Take(), (Events{"A:drag 20,10", "A:enter"}));
    EXPECT_EQ(mgr.overWidget, &a);
}

TEST_F(ManagerFixture, ADisabledWidgetIsNeverHoveredNorClickedButTheHookStillRuns)
{
    a.SetDisabled(true);
    Take();
    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    EXPECT_EQ(Take(), Events{});
    // The application's hook is called even though no widget can take the press.
    EXPECT_EQ(app.downHooks, 1);
    // Without this release a button would still count as held when A is enabled below.
    mgr.MouseUp(10, 10, 1);
    // Enabling it under the pointer makes it hovered at once.
    a.SetDisabled(false);
    // No mouse call is made here: enabling makes the manager look again at the last known
    // position, 10,10.
    EXPECT_EQ(Take(), (Events{"A:enter", "A:move 10,10"}));
}

TEST_F(ManagerFixture, AConsumedReleaseLeavesTheButtonHeldSoMovesStayDrags)
{
    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    app.consumeUp = true;
    mgr.MouseUp(10, 10, 1);
    // The hook consumed the release before the manager cleared its button bits, so the next move
    // is still a drag.
    EXPECT_EQ(mgr.heldButtons, int(Fw::WidgetManager::kLeftButton));
    EXPECT_EQ(mgr.buttonsDown, int(Fw::WidgetManager::kLeftButton));
    Take();
    mgr.MouseMove(30, 10);
    EXPECT_EQ(Take(), (Events{"A:drag 30,10"}));
}

TEST_F(ManagerFixture, MouseDownGivesFocusOnlyToWidgetsThatWantIt)
{
    b.wantsFocus = true;
    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    mgr.MouseUp(10, 10, 1);
    // A does not want the focus, so clicking it leaves the focus empty.
    EXPECT_EQ(mgr.focusWidget, nullptr);
    mgr.MouseMove(210, 10);
    mgr.MouseDown(210, 10, 1);
    EXPECT_EQ(mgr.focusWidget, &b);
    EXPECT_TRUE(b.hasFocus);
}

TEST_F(ManagerFixture, TabMovesFocusButCtrlTabNeverReachesTheFocusWidget)
{
    a.tabNext = &b;
    b.tabPrev = &a;
    // Never added to the tree; the manager reaches it only through ctrlTabWidget.
    RecWidget ctrlTab("CT", &log);
    mgr.ctrlTabWidget = &ctrlTab;
    mgr.SetFocus(&a);
    Take();
    mgr.KeyDown(9);
    // A gets the key first and the focus moves afterwards, so the release of the same key goes to
    // B.
    EXPECT_EQ(Take(), (Events{"A:keydown 9", "A:lostfocus", "B:gotfocus"}));
    mgr.KeyUp(9);
    EXPECT_EQ(Take(), (Events{"B:keyup 9"}));
    mgr.KeyDown(16); // Shift+Tab goes back
    mgr.KeyDown(9);
    EXPECT_EQ(mgr.focusWidget, &a);
    mgr.KeyUp(16);
    Take();
    mgr.KeyDown(17);
    mgr.KeyChar(9);
    mgr.KeyUp(9);
    // While Ctrl (17) is held, the Tab character goes to the Ctrl+Tab widget and the Tab release
    // reaches nobody.
    EXPECT_EQ(Take(), (Events{"A:keydown 17", "CT:char 9"}));
    // Ctrl is still down, yet an ordinary character goes to the focus widget: only Tab is
    // diverted.
    mgr.KeyChar('x');
    EXPECT_EQ(Take(), (Events{"A:char 120"}));
}

TEST_F(ManagerFixture, DeactivationReleasesHeldKeysThenTakesFocusAndKeepsTheFocusWidget)
{
    mgr.SetFocus(&a);
    mgr.KeyDown(65);
    mgr.KeyDown(17);
    mgr.KeyDown(9);
    Take();
    mgr.LostFocus();
    // Tab is skipped while Ctrl is still down; Ctrl itself comes later in the loop.
    EXPECT_EQ(Take(), (Events{"A:keyup 17", "A:keyup 65", "A:lostfocus"}));
    // Tab is cleared too, although its release was never sent.
    for (bool down : mgr.keyDown)
        EXPECT_FALSE(down);
    // The widget is told that it lost the focus, but the manager remembers it.
    EXPECT_EQ(mgr.focusWidget, &a);
    mgr.LostFocus();
    EXPECT_EQ(Take(), Events{});
}

TEST_F(ManagerFixture, ModalLayerShutsOutTheWidgetsBelowAndPopGivesTheFocusBack)
{
    RecWidget dialog("D", &log, 400, 0, 100, 100);
    a.wantsFocus = true;
    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    // Both buttons are held now, so the push has to end a press for each of them.
    mgr.MouseDown(10, 10, -1);
    ASSERT_EQ(mgr.focusWidget, &a);
    mgr.AddChild(&dialog);
    Take();
    mgr.PushModalLayer(&dialog, mgr.defaultBelowModalMod);
    // Opening the layer winds up everything A had going: the hover, one release for each held
    // button at the last position, then the focus.
    EXPECT_EQ(Take(), (Events{"A:leave", "A:up 10,10 1", "A:up 10,10 -1", "A:lostfocus"}));
    EXPECT_EQ(mgr.GetWidgetAt(10, 10, nullptr, nullptr), nullptr) << "below the modal widget: no mouse";
    EXPECT_EQ(mgr.GetWidgetAt(410, 10, nullptr, nullptr), &dialog);

    RecWidget other("O", &log);
    mgr.PopModalLayer(&other); // not the innermost layer: ignored
    EXPECT_EQ(mgr.baseModalWidget, &dialog);
    mgr.PopModalLayer(&dialog);
    // The layer remembered that A had the focus before it opened, and closing it returns the
    // focus.
    EXPECT_EQ(Take(), (Events{"A:gotfocus"}));
    EXPECT_EQ(mgr.focusWidget, &a);
    EXPECT_EQ(mgr.baseModalWidget, nullptr);
    EXPECT_EQ(mgr.GetWidgetAt(10, 10, nullptr, nullptr), &a);
    // The dialog is a local and dies before the fixture's destructor runs, so it must leave the
    // tree here.
    mgr.RemoveChild(&dialog);
}

TEST_F(ManagerFixture, ALayerWhoseWidgetLeftTheTreeIsUnwoundWithTheOneBelow)
{
    RecWidget first("D1", &log, 400, 0, 50, 50);
    RecWidget second("D2", &log, 450, 0, 50, 50);
    mgr.AddChild(&first);
    mgr.PushModalLayer(&first, mgr.defaultBelowModalMod);
    mgr.AddChild(&second);
    mgr.PushModalLayer(&second, mgr.defaultBelowModalMod);
    mgr.RemoveChild(&first); // the second record's previous base modal widget becomes null
    // The layer underneath has lost its widget and cannot take the hold back, so neither layer is
    // left after this call.
    mgr.PopModalLayer(&second);
    EXPECT_TRUE(mgr.modalLayers.empty());
    EXPECT_EQ(mgr.baseModalWidget, nullptr);
    mgr.RemoveChild(&second);
}

// Layout windows and framework dialogs share the one stack: each layer keeps its place in
// the order the layers opened, whatever its owner does to its own base, and closing any of
// them gives the hold to the one opened before the topmost that is left.
TEST_F(ManagerFixture, LayersOfEveryOwnerStackInOpeningOrderAndAnyClosesBackToTheOneBelow)
{
    RecWidget window("W", &log, 300, 0, 50, 50);
    RecWidget windowLower("W0", &log, 300, 100, 50, 50);
    RecWidget dialog("D", &log, 400, 0, 50, 50);
    RecWidget later("L", &log, 500, 0, 50, 50);
    mgr.AddChild(&windowLower);
    mgr.AddChild(&window);
    mgr.AddChild(&dialog);
    mgr.AddChild(&later);
    // Only the address matters, as an identity to compare; the value 0 is not used.
    const int token = 0; // a layout window's layer is named by its owner, not by its widget
    mgr.PushModalLayer(&window, mgr.defaultBelowModalMod, &token);
    EXPECT_EQ(mgr.GetWidgetAt(10, 10, nullptr, nullptr), nullptr);
    mgr.PushModalLayer(&dialog, mgr.defaultBelowModalMod);
    // Pushed without an owner, a layer is named by its own widget.
    EXPECT_EQ(mgr.TopModalOwner(), &dialog);
    // The window's owner gives it a lower base: the dialog opened after it still holds.
    mgr.SetModalLayerBase(&token, &windowLower);
    // The new base belongs to the layer underneath, so the hold does not move.
    EXPECT_EQ(mgr.baseModalWidget, &dialog);
    EXPECT_EQ(mgr.GetWidgetAt(310, 10, nullptr, nullptr), nullptr) << "the window under the dialog took a click";
    // The window opened again goes on top of the dialog.
    mgr.PushModalLayer(&windowLower, mgr.defaultBelowModalMod, &token);
    EXPECT_EQ(mgr.TopModalOwner(), &token);
    // Pushing again with the same token moves the existing layer to the top and does not add a
    // third.
    EXPECT_EQ(mgr.modalLayers.size(), 2u);
    mgr.PushModalLayer(&later, mgr.defaultBelowModalMod);
    // The window, in the middle, closes: the dialog below the topmost keeps its place.
    mgr.PopModalLayer(&token);
    // From bottom to top the stack was dialog, token, later. Taking out the middle leaves the
    // topmost layer in charge, and closing that one then uncovers the dialog.
    EXPECT_EQ(mgr.baseModalWidget, &later);
    mgr.PopModalLayer(&later);
    EXPECT_EQ(mgr.baseModalWidget, &dialog);
    // A dialog's layer goes with its widget; a window's waits for a new base from its owner.
    mgr.PushModalLayer(&window, mgr.defaultBelowModalMod, &token);
    mgr.RemoveChild(&window);
    // The layer outlives its widget because the token names it. Until the owner supplies a new
    // base, the base modal widget is null.
    EXPECT_TRUE(mgr.HasModalLayer(&token));
    EXPECT_EQ(mgr.baseModalWidget, nullptr);
    mgr.SetModalLayerBase(&token, &windowLower);
    EXPECT_EQ(mgr.baseModalWidget, &windowLower);
    mgr.PopModalLayer(&token);
    EXPECT_EQ(mgr.baseModalWidget, &dialog);
    // This layer is named by its widget, so removing the widget is enough and no pop is needed.
    mgr.RemoveChild(&dialog);
    EXPECT_TRUE(mgr.modalLayers.empty());
    EXPECT_EQ(mgr.baseModalWidget, nullptr);
    mgr.RemoveChild(&later);
    mgr.RemoveChild(&windowLower);
}

TEST_F(ManagerFixture, UpdateWalkUsesTheBelowModalWordForWidgetsUnderTheModalWidget)
{
    RecWidget dialog("D", &log, 400, 0, 100, 100);
    mgr.AddChild(&dialog);
    // Adds no flags and takes the update flag away from the widgets below the dialog, so only the
    // dialog is updated.
    mgr.PushModalLayer(&dialog, Fw::WidgetFlagsMod{0, Fw::kWidgetFlagUpdate});
    Take();
    mgr.UpdateFrame();
    EXPECT_EQ(Take(), (Events{"D:update"}));
    mgr.PopModalLayer(&dialog);
    mgr.UpdateFrame();
    // With the layer gone, the walk reaches all three in the order they were added.
    EXPECT_EQ(Take(), (Events{"A:update", "B:update", "D:update"}));
    mgr.RemoveChild(&dialog);
}

TEST_F(ManagerFixture, APopupIsRemovedWhenAButtonGoesDownOutsideIt)
{
    RecWidget popup("P", &log, 400, 400, 50, 50);
    mgr.AddChild(&popup);
    mgr.popupWidget = &popup;
    // The popup covers 400..449 in both directions, so a press at 410,410 is inside and leaves it
    // in place.
    mgr.MouseDown(410, 410, 1);
    mgr.MouseUp(410, 410, 1);
    EXPECT_TRUE(mgr.HasWidget(&popup));
    mgr.MouseDown(10, 10, 1);
    // The press outside both takes the popup out of the tree and clears the manager's pointer to
    // it.
    EXPECT_FALSE(mgr.HasWidget(&popup));
    EXPECT_EQ(mgr.popupWidget, nullptr);
}

TEST(WidgetManagerMapping, WindowPositionsMapOntoTheContentArea)
{
    TestApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    // The content area starts at x 128 and is 1024 x 768, while the window is 800 x 600, a scale
    // of 1.28. The width of 1280 is the content plus 128 on either side.
    mgr.Resize(Fw::Rect(128, 0, 1024, 768), Fw::Rect(0, 0, 800, 600));
    EXPECT_EQ(mgr.width, 1280);
    EXPECT_EQ(mgr.height, 768);
    struct Case {
        int x, y, mx, my;
    };
    // The scaled value is cut toward zero before the offset is added: 799 x 1.28 = 1022.72 gives
    // 1022 + 128 = 1150, and -8 x 1.28 = -10.24 gives -10 + 128 = 118. Positions outside the
    // window are mapped, not clamped.
    const Case cases[] = {{400, 300, 640, 384}, {0, 0, 128, 0}, {799, 599, 1150, 766}, {-8, -8, 118, -10}};
    for (const Case& c : cases) {
        int px = c.x;
        int py = c.y;
        mgr.TranslateMousePosition(&px, &py);
        EXPECT_EQ(RecWidget::Pt(px, py), RecWidget::Pt(c.mx, c.my)) << c.x << "," << c.y;
    }
}

TEST(WidgetManagerMapping, InputBeforeTheFirstResizeIsLeftAlone)
{
    TestApp app;
    int px = 37;
    int py = 12;
    // No Resize has given the manager any sizes to scale by, so the point must come back
    // unchanged.
    app.widgetManager->TranslateMousePosition(&px, &py);
    EXPECT_EQ(RecWidget::Pt(px, py), "37,12");
}

} // namespace

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace {

// Records its draws (with the context's translation and clip) and queues overlays.
class DrawWidget : public RecWidget {
public:
    using RecWidget::RecWidget;
    void Draw(Fw::Graphics& g) override
    {
        Record("draw " + Pt(int(g.translateX), int(g.translateY)));
        lastClip = g.clipRect;
        g.color = Fw::Color(1, 2, 3, 4); // must not reach the children
        // Overlays are queued during the draw, so the manager can fit them between the widgets
        // still to come.
        for (auto [w, p] : overlays)
            manager->QueueOverlayDraw(w, p);
    }
    void DrawOverlay(Fw::Graphics& g) override { Record("overlay " + Pt(int(g.translateX), int(g.translateY))); }
    std::vector<std::pair<Fw::Widget*, int>> overlays;
    Fw::Rect lastClip;
};

class ColorProbe : public DrawWidget {
public:
    using DrawWidget::DrawWidget;
    void Draw(Fw::Graphics& g) override
    {
        // The colour must be read before the base Draw, which overwrites it.
        sawColor = g.color;
        DrawWidget::Draw(g);
    }
    Fw::Color sawColor;
};

struct DrawFixture : ::testing::Test {
    TestApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    Fw::MemoryImage screen{&app};
    Events log;

    DrawFixture()
    {
        // A blank 640 x 480 picture, the same size as the area the manager is given below.
        std::vector<uint32_t> pixels(640 * 480, 0);
        screen.SetPixels(pixels.data(), 640, 480, false);
        mgr.screenImage = &screen;
        mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480));
    }
    // The widgets are locals of the tests: they leave the tree before they go.
    struct Detach {
        Fw::WidgetManager& mgr;
        // Locals are destroyed in reverse order, so a test must declare its Detach after its
        // widgets.
        ~Detach() { mgr.RemoveAllWidgets(false, true); }
    };
    Events Take()
    {
        Events out;
        out.swap(log);
        return out;
    }
};

TEST_F(DrawFixture, OnlyDirtyTopLevelWidgetsAreDrawnWithTheirWholeSubtree)
{
    DrawWidget a("A", &log, 10, 20, 100, 100);
    ColorProbe a1("A1", &log, 5, 5, 10, 10);
    DrawWidget hidden("H", &log, 0, 0, 10, 10);
    DrawWidget b("B", &log, 300, 0, 50, 50);
    Detach detach{mgr};
    mgr.AddChild(&a);
    a.AddChild(&a1);
    a.AddChild(&hidden);
    hidden.SetVisible(false);
    mgr.AddChild(&b);
    EXPECT_TRUE(mgr.DrawScreen());
    // Positions add up down the tree: A1 is drawn at 10 + 5, 20 + 5. The hidden child leaves no
    // entry.
    EXPECT_EQ(Take(), (Events{"A:draw 10,20", "A1:draw 15,25", "B:draw 300,0"}));
    EXPECT_EQ(a1.sawColor, Fw::Color(0, 0, 0, 255)) << "the parent's state changes stay with the parent";
    EXPECT_EQ(a1.lastClip, Fw::Rect(15, 25, 10, 10));

    // The first draw left nothing dirty, so the second draws nothing and says so by returning
    // false.
    EXPECT_FALSE(mgr.DrawScreen());
    EXPECT_EQ(Take(), Events{});
    // Invalidating a child marks its top-level widget: A is drawn again with everything in it, and
    // B is left alone.
    a1.Invalidate();
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(Take(), (Events{"A:draw 10,20", "A1:draw 15,25"}));
}

TEST_F(DrawFixture, OverlaysComeOutLowestPriorityFirstAndBeforeHigherWidgets)
{
    DrawWidget queuer("Q", &log, 0, 0, 10, 10);
    DrawWidget o5("O5", &log, 7, 8, 1, 1);
    DrawWidget o10("O10", &log, 0, 0, 1, 1);
    DrawWidget o3("O3", &log, 0, 0, 1, 1);
    DrawWidget late("W", &log, 50, 0, 10, 10);
    late.priority = 10;
    queuer.overlays = {{&o10, 10}, {&o5, 5}, {&o3, 5}};
    Detach detach{mgr};
    mgr.AddChild(&queuer);
    mgr.AddChild(&late);
    mgr.DrawScreen();
    // Both overlays of priority 5 come before W, whose priority is 10, and keep the order they
    // were queued in. O10 has the same priority as W and so comes after it.
    EXPECT_EQ(Take(), (Events{"Q:draw 0,0", "O5:overlay 7,8", "O3:overlay 0,0", "W:draw 50,0", "O10:overlay 0,0"}));
    EXPECT_TRUE(mgr.overlayQueue.empty());
    // INT_MAX stands for an empty queue; a stale lower value would wrongly suggest overlays are
    // waiting.
    EXPECT_EQ(mgr.lowestOverlayPriority, INT_MAX);
}

TEST_F(DrawFixture, ContentAreaOffsetMovesTheDrawing)
{
    DrawWidget a("A", &log, 200, 10, 10, 10);
    DrawWidget overlay("O", &log, 200, 10, 1, 1);
    a.overlays = {{&overlay, 1}};
    Detach detach{mgr};
    mgr.AddChild(&a);
    // The content area starts 128 pixels in, so x 200 is drawn at 200 - 128 = 72, for the widget
    // and its overlay alike.
    mgr.Resize(Fw::Rect(128, 0, 384, 480), Fw::Rect(0, 0, 384, 480));
    mgr.DrawScreen();
    EXPECT_EQ(Take(), (Events{"A:draw 72,10", "O:overlay 72,10"}));
}

TEST_F(DrawFixture, TheDrawBitOfTheWalkDecidesWhetherANodeDraws)
{
    DrawWidget panel("P", &log, 0, 0, 100, 100);
    DrawWidget child("C", &log, 0, 0, 10, 10);
    Detach detach{mgr};
    mgr.AddChild(&panel);
    panel.AddChild(&child);
    panel.flagsMod.removeFlags = Fw::kWidgetFlagDraw; // the node's own Draw is skipped
    child.flagsMod.addFlags = Fw::kWidgetFlagDraw;    // its children are walked either way
    mgr.DrawScreen();
    // P leaves no entry although it is visible and newly added, so a skipped Draw does not end the
    // walk into its children.
    EXPECT_EQ(Take(), (Events{"C:draw 0,0"}));
}

} // namespace
