// A window that holds the game, as the player meets it in the first scene: the tutorial's
// window up leaves the pause menu and the options looking as they do without it, and clicks
// beside the options over an open close-up change nothing of the game under them.
#include "game/ui/TutorialWindow.h"
#include "tests/playthrough/HoldingWindowCheck.h"
#include "tests/scenes/SceneTest.h"

#include "app/Screenshot.h"

#include <string>
#include <vector>

namespace gvtest {
namespace {

class HoldingWindow : public SceneTest {
public:
    // The pixels of the union of the shown widgets' boxes of a loaded layout, its edge aside,
    // row by row.
    std::vector<uint32_t> LayoutPixels(const std::string& layout)
    {
        hxManager* m = hxManager::Get();
        hxWidgetSet* set = m->GetLayout(layout);
        std::vector<uint32_t> out;
        if (!set)
            return out;
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (hxWidget* w : *set) {
            Fw::Widget* fw = w->GetFwWidget();
            // A full-screen field draws nothing: the window is its pictures and controls.
            if (!fw || !fw->visible || fw->width <= 0 || fw->width >= 1024)
                continue;
            float ax = 0, ay = 0;
            for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent)
                ax += c->x, ay += c->y;
            x0 = std::min(x0, int(ax)), y0 = std::min(y0, int(ay));
            x1 = std::max(x1, int(ax) + fw->width), y1 = std::max(y1, int(ay) + fw->height);
        }
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        app->widgetManager->InvalidateAll();
        app->DrawFrame();
        if (!Fw::ReadFramePixels(*app, pixels, width, height))
            return out;
        // The outermost pixels blend with what lies under the window's edge.
        for (int y = std::max(0, y0 + 1); y < std::min(height, y1 - 1); ++y)
            for (int x = std::max(0, x0 + 1); x < std::min(width, x1 - 1); ++x)
                out.push_back(pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu);
        return out;
    }

    // The first scene after its opening cut-scene, the tutorial's question answered.
    void FirstScene(bool tutorial)
    {
        NewGame();
        SwitchTo(STATE_SCREEN_01);
        Seconds(7);
        ASSERT_TRUE(Click(tutorial ? "YN_Yes" : "YN_No"));
        Seconds(1.5);
    }

    void OpenPauseMenu()
    {
        ASSERT_TRUE(Click("GAMEMENU_L_MENU_button"));
        Seconds(0.6);
    }
};

TEST_F(HoldingWindow, TheTutorialsWindowLeavesThePauseMenuAndTheOptionsAsTheyAreWithoutIt)
{
    // Without the tutorial: the pictures to compare with.
    FirstScene(false);
    OpenPauseMenu();
    const std::vector<uint32_t> menu = LayoutPixels("screen\\FastMenu\\layout.xml");
    ASSERT_FALSE(menu.empty());
    ASSERT_TRUE(Click("FASTMENU_options"));
    Seconds(0.6);
    const std::vector<uint32_t> options = LayoutPixels("screen\\Options\\layout.xml");
    ASSERT_FALSE(options.empty());

    // A new game with the tutorial: its first window up, its arrow on the lens.
    FirstScene(true);
    ASSERT_TRUE(Visible("tut_text") && !Prop("tut_text", "Text").empty());
    OpenPauseMenu();
    EXPECT_TRUE(LayoutPixels("screen\\FastMenu\\layout.xml") == menu) << "the pause menu looks other with the tutorial up";
    EXPECT_EQ(playthrough::CheckHoldingCover(*app), "");
    ASSERT_TRUE(Click("FASTMENU_options"));
    Seconds(0.6);
    EXPECT_TRUE(LayoutPixels("screen\\Options\\layout.xml") == options) << "the options look other with the tutorial up";
    EXPECT_EQ(playthrough::CheckHoldingCover(*app), "");
    // OK leaves, back into the game with the tutorial still up.
    ASSERT_TRUE(Click("options_ok"));
    Seconds(0.6);
    EXPECT_EQ(hxManager::Get()->GetLayout("screen\\Options\\layout.xml"), nullptr);
    EXPECT_EQ(hxManager::Get()->HoldingLayout(), "");
    EXPECT_FALSE(hxGameClock::IsPaused());
}

TEST_F(HoldingWindow, ClicksBesideTheOptionsOverAnOpenCloseUpChangeNothing)
{
    FirstScene(false);
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(1);
    ASSERT_TRUE(Visible("global_zoom_frame2"));
    OpenPauseMenu();
    ASSERT_TRUE(Click("FASTMENU_options"));
    Seconds(0.6);
    hxManager* m = hxManager::Get();
    // The scene beside the options (the close field around the close-up lies there) and the
    // HUD's book.
    Fw::Widget* book = Widget("GAMEMENU_L_book")->GetFwWidget();
    float bx = 0, by = 0;
    for (Fw::WidgetContainer* c = book; c && c != app->widgetManager; c = c->parent)
        bx += c->x, by += c->y;
    const std::vector<std::pair<int, int>> beside = {
        {60, 200}, {int(bx) + book->width / 2 - m->GetScreenMarginX(), int(by) + book->height / 2}};
    for (const auto& point : beside) {
        EXPECT_EQ(playthrough::CheckHoldingClick(*app, point.first + m->GetScreenMarginX(), point.second), "");
        ClickAtLayout(point);
        Seconds(0.5);
    }
    EXPECT_FALSE(app->InGameMenu().IsJournalOpen()) << "the book beside the options opened the journal";
    ASSERT_TRUE(Click("options_ok"));
    Seconds(0.8);
    EXPECT_TRUE(Visible("global_zoom_frame2")) << "a click beside the options closed the close-up";
    EXPECT_FALSE(app->InGameMenu().IsJournalOpen());
    EXPECT_EQ(app->State(), STATE_SCREEN_01);
}

} // namespace
} // namespace gvtest
