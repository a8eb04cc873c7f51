// An open zoom's picture covers the scene under it: a click anywhere on it reaches the zoom's
// own widgets, its frame or the interface, never a hot spot of the scene below (the framework
// alone would give the click to that hot spot, which lies above the zoom's background). A
// table over every zoom of every scene of the catalogue, on the running game.
#include "game/ui/ZoomScreenFrame.h"
#include "game/ui/Trailer.h"
#include "scenes/common/ChapterScene.h"
#include "scenes/lodge/Screen_15.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <functional>
#include <set>

namespace gvtest {
namespace {

class ZoomPictureClicks : public SceneTest {
protected:
    // The widgets of the scene's object lists: what a click may act on.
    static std::set<std::string> HotSpots(TChapterScene& s)
    {
        std::set<std::string> out;
        for (const auto& t : s.Targets())
            out.insert(t.widgetName);
        for (const auto& p : s.Pickables())
            out.insert(p.widgetName);
        for (const auto& u : s.Usables())
            out.insert(u.widgetName);
        for (const auto& t : s.Tasks())
            out.insert(t.widgetName);
        for (const auto& e : s.HiddenObjects())
            for (const auto& sub : e.sub)
                out.insert(sub.widgetName);
        return out;
    }
    // The lodge street, entered; (x, y) is the point of the church door's opener (zoom 2) that
    // zoom 3's picture covers, on top of it for the framework.
    TScreen_15& EnterLodgeStreet(int& x, int& y)
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_15);
        Seconds(1.2);
        hxManager* m = hxManager::Get();
        x = 240 + (m ? m->GetScreenMarginX() : 0);
        y = 300;
        return Scene<TScreen_15>(STATE_SCREEN_15);
    }
    // Clicks on a grid of `step` over [x0, x1) x [y0, y1) of the layout: each widget it reaches
    // that `wrong` refuses (its name, or "" for nothing) is a failure, at most three a call.
    void ProbeClicks(int x0, int y0, int x1, int y1, int step, const std::string& where,
                     const std::function<bool(const std::string&)>& wrong, const std::string& expected)
    {
        const int margin = hxManager::Get() ? hxManager::Get()->GetScreenMarginX() : 0;
        int failures = 0;
        for (int y = y0; y < y1 && failures < 3; y += step)
            for (int x = x0; x < x1 && failures < 3; x += step) {
                Fw::Widget* hit = app->GetWidgetAt(x + margin, y, nullptr, nullptr);
                const std::string name = hit ? hit->GetName() : std::string();
                if (wrong(name)) {
                    ++failures;
                    ADD_FAILURE() << where << ": a click at (" << x << ", " << y << ") reaches "
                                  << (name.empty() ? "nothing" : "\"" + name + "\"") << expected;
                }
            }
    }
    static std::set<std::string> LayoutWidgets(const std::string& layout)
    {
        std::set<std::string> out;
        hxManager* m = hxManager::Get();
        if (hxWidgetSet* set = m ? m->GetLayout(layout) : nullptr)
            for (hxWidget* w : *set)
                out.insert(w->GetName());
        return out;
    }
};

TEST_F(ZoomPictureClicks, NoPointOfAnOpenZoomsPictureReachesAHotSpotOfTheSceneUnderIt)
{
    NewGame(1);
    hxManager* m = hxManager::Get();
    ASSERT_NE(m, nullptr);
    int zoomsChecked = 0;
    for (const TSceneEntry& entry : GetSceneCatalogue()) {
        auto* scene = dynamic_cast<TChapterScene*>(app->GetScene(entry.state));
        if (!scene || scene->ZoomCount() == 0)
            continue;
        SwitchTo(entry.state);
        if (app->State() != entry.state)
            continue;
        for (int k = 1; k <= scene->ZoomCount(); ++k) {
            scene->ShowZoom(k, true, false);
            if (!scene->IsZoomOpen(k))
                continue; // a zoom the scene defines no flag for
            Frames(1);
            ++zoomsChecked;
            const std::set<std::string> own = LayoutWidgets(scene->ZoomLayout(k));
            const std::set<std::string> spots = HotSpots(*scene);
            const bool mini = Visible("global_minizoom_frame");
            const Fw::Rect r = (mini ? app->MiniZoomFrame() : app->ZoomFrame())->OpenRect();
            // Inside by the near-miss tolerance: a hot spot beside the picture may take a
            // click that falls just short of it.
            ProbeClicks(r.x + 10, r.y + 10, r.x + r.width - 10, r.y + r.height - 10, 20,
                        "state " + std::to_string(entry.state) + " zoom " + std::to_string(k),
                        [&](const std::string& name) { return spots.count(name) && !own.count(name); },
                        ", a hot spot of the scene");
            scene->ShowZoom(k, false, false);
        }
    }
    EXPECT_GT(zoomsChecked, 50);
}

// The frame's close field is the area around the picture, and the close button, where a hint
// to close a zoom flies, lies on it; the scene's hot spots lie there too (the curtain of 47,
// the knife's spot of 44). Opened as a player opens it, every zoom of every scene takes a
// click anywhere around its picture on its close field (the interface above it keeps its
// own, and the bar's band is the bar's), and a click on the hint's point closes it with its
// flag cleared.
TEST_F(ZoomPictureClicks, EveryOpenZoomsCloseFieldLiesOnTopAndAClickOnTheHintsPointClosesIt)
{
    NewGame(1);
    hxManager* m = hxManager::Get();
    ASSERT_NE(m, nullptr);
    int zoomsChecked = 0;
    for (const TSceneEntry& entry : GetSceneCatalogue()) {
        auto* scene = dynamic_cast<TChapterScene*>(app->GetScene(entry.state));
        if (!scene || scene->ZoomCount() == 0)
            continue;
        SwitchTo(entry.state);
        Seconds(1.2);
        // A cut-scene takes every click: the entry's, or one a zoom starts, is clicked through.
        const auto playCutScenesOut = [&] {
            const auto running = [scene] {
                return std::any_of(scene->Trailers().begin(), scene->Trailers().end(),
                                   [](const auto& t) { return t->IsRunning(); });
            };
            for (int i = 0; i < 100 && running(); ++i) {
                ClickAtLayout({512, 400});
                Seconds(0.5);
            }
            return !running() && app->State() == entry.state;
        };
        if (!playCutScenesOut())
            continue;
        // A window that holds the game keeps the zooms' fields from their clicks until it is
        // answered: the first scene's tutorial question, a found window.
        for (const char* answer : {"YN_No", "sof_ok"})
            if (Visible(answer)) {
                ASSERT_TRUE(Click(answer)) << answer;
                Seconds(0.5);
            }
        for (int k = 1; k <= scene->ZoomCount(); ++k) {
            scene->ShowZoom(k, true, true);
            if (!scene->IsZoomOpen(k))
                continue; // a zoom the scene defines no flag for
            Seconds(0.5);
            if (!playCutScenesOut())
                break;
            ASSERT_TRUE(scene->IsZoomOpen(k)) << "state " << entry.state << " zoom " << k;
            ++zoomsChecked;
            const bool mini = Visible("global_minizoom_frame");
            const std::string field = mini ? "global_minizoom_close_field" : "global_zoom_frame_close_field2";
            hxWidget* w = Widget(field);
            ASSERT_NE(w, nullptr) << field;
            Fw::Widget* fieldWidget = w->GetFwWidget();
            ASSERT_NE(fieldWidget, nullptr);
            const Fw::Rect r = (mini ? app->MiniZoomFrame() : app->ZoomFrame())->OpenRect();
            const int margin = m->GetScreenMarginX();
            const int left = int(w->GetLeft()), top = int(w->GetTop());
            int around = 0, failures = 0;
            // Over the layout's 1024 x 768, which every screen shows.
            for (int y = std::max(top, 0) + 4; y < std::min(top + w->GetHeight(), 768) && failures < 3; y += 24)
                for (int x = std::max(left, 0) + 4; x < std::min(left + w->GetWidth(), 1024) && failures < 3; x += 24) {
                    const bool inPicture = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                    const bool inBar = x >= 200 && x < 816 && y >= 660; // where the bar rises
                    if (!fieldWidget->HitTest(x - left, y - top)) {
                        EXPECT_TRUE(inPicture || inBar)
                            << "the field leaves (" << x << ", " << y << ") out, beside the picture";
                        continue;
                    }
                    EXPECT_FALSE(inPicture) << "the field takes (" << x << ", " << y << ") on the picture";
                    Fw::Widget* hit = app->GetWidgetAt(x + margin, y, nullptr, nullptr);
                    if (hit == fieldWidget) {
                        ++around;
                        continue;
                    }
                    const std::string button = mini ? "global_minizoom_close_button" : "global_zoom_frame_close_button2";
                    if (hit && (hit->zOrder > 100 || hit->GetName() == button))
                        continue; // the close button on the field, or the interface: the HUD, the bar
                    ++failures;
                    ADD_FAILURE() << "state " << entry.state << " zoom " << k << ": a click at (" << x << ", " << y
                                  << ") beside the picture reaches "
                                  << (hit ? "\"" + hit->GetName() + "\"" : std::string("nothing"))
                                  << ", not the close field";
                }
            EXPECT_GT(around, 200) << "state " << entry.state << " zoom " << k;
            ClickAtLayout({TChapterScene::kZoomCloseX, TChapterScene::kZoomCloseY});
            Seconds(0.6);
            EXPECT_FALSE(scene->IsZoomOpen(k)) << "state " << entry.state << " zoom " << k
                                               << ": a click on the hint's point left it open";
            if (app->State() != entry.state)
                break;
            scene->ShowZoom(k, false, false);
        }
    }
    EXPECT_GT(zoomsChecked, 50);
}

// The lodge street: the church door's opener (zoom 2) lies under zoom 3's picture, on top of
// it for the framework. A click there leaves zoom 3 open, with nothing carried and with an
// item on the cursor.
TEST_F(ZoomPictureClicks, TheLodgeStreetsChurchDoorDoesNotAnswerUnderZoom3)
{
    int x = 0, y = 0;
    auto& s = EnterLodgeStreet(x, y);
    for (bool carrying : {false, true}) {
        SCOPED_TRACE(carrying ? "an item carried" : "nothing carried");
        ASSERT_TRUE(Click("Target_zoom_3"));
        Seconds(0.6);
        ASSERT_TRUE(s.m_bZoom3);
        Fw::Widget* top = app->widgetManager->GetWidgetAt(x, y, nullptr, nullptr);
        ASSERT_EQ(top ? top->GetName() : std::string(), "Target_zoom_2");
        if (carrying)
            Carry("inventory_scissors", "Scissors");
        ClickAtClient(x, y);
        Seconds(0.6);
        EXPECT_TRUE(s.m_bZoom3);
        EXPECT_FALSE(s.m_bZoom2);
        ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
        Seconds(0.6);
        ASSERT_FALSE(s.m_bZoom3);
    }
}

// The pointer follows the click's rule: over the church door's opener the zoom cursor shows
// while zoom 3 is closed, and the arrow while zoom 3's picture covers the opener, where a
// click does nothing.
TEST_F(ZoomPictureClicks, TheLodgeStreetsChurchDoorShowsNoZoomCursorUnderZoom3)
{
    int x = 0, y = 0;
    auto& s = EnterLodgeStreet(x, y);
    auto* win = static_cast<platform::Window*>(app->hwnd);
    const auto kindAt = [&](int px, int py) {
        ws->OnMouseMove(win, ClientPointOf(*app, px, py));
        Frames(2);
        return app->GameCursor().GetKind();
    };
    ASSERT_FALSE(s.m_bZoom3);
    EXPECT_EQ(kindAt(x, y), TChapterScene::kCursorZoom);
    ASSERT_TRUE(Click("Target_zoom_3"));
    Seconds(0.6);
    ASSERT_TRUE(s.m_bZoom3);
    // Onto the point from elsewhere, and resting there while the game runs on.
    kindAt(x + 300, y + 200);
    EXPECT_EQ(kindAt(x, y), 1);
    Seconds(0.3);
    EXPECT_EQ(app->GameCursor().GetKind(), 1);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.6);
    ASSERT_FALSE(s.m_bZoom3);
    EXPECT_EQ(kindAt(x, y), TChapterScene::kCursorZoom);
}

} // namespace
} // namespace gvtest
