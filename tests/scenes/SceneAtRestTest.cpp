// bench_scene's set-up: a scene entered as a player enters it comes to rest showing the scene,
// not a cover layer; the set-up that stopped every animation after the switch froze the
// fade-in's black cover over it, and the check must see that.
#include "harness/SceneAtRest.h"
#include "studio/hxScreen.h"
#include "platform/ddraw/DDAdapter.h"
#include "tests/scenes/SceneTest.h"

namespace gvtest {
namespace {

class SceneAtRest : public SceneTest {
protected:
    // bench_scene's desktop: the window's client area shows the frame one to one.
    SceneAtRest()
    {
        desktopWidth = 1280;
        desktopHeight = 960;
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        NewGame();
        app->ChangeScreenMode(true, false, true);
    }
    double TopColourShare()
    {
        app->forceRedraw = true;
        app->nextDrawTick = 0;
        EXPECT_TRUE(app->DrawFrame());
        return benchgame::MostCommonColourShare(platform::DDAdapter::Get().LastFrame().pixels);
    }
};

TEST_F(SceneAtRest, ScenesWithAnEntryCutSceneOrQuestionComeToRestShowingTheScene)
{
    // The first compartment opens with a cut-scene and the tutorial question; the others
    // are a hidden-object scene, a puzzle and the bonus hub, entered in one game as the bench
    // walks them.
    for (int state : {STATE_SCREEN_01, STATE_SCREEN_02H1, STATE_SCREEN_35P1, STATE_SCREEN_52}) {
        SCOPED_TRACE(GetStateName(state));
        EXPECT_EQ(benchgame::EnterAtRest(*app, clock, *ws, state, kFrameMs, 1024, 768), "");
        EXPECT_LT(TopColourShare(), 0.9);
    }
}

TEST_F(SceneAtRest, AFadeStoppedOnItsFirstFrameIsNotARestingScene)
{
    app->SwitchState(STATE_SCREEN_02H1, false);
    GameAnim::StopAll();
    Frames(120);
    EXPECT_EQ(benchgame::EntryPending(*app, STATE_SCREEN_02H1), "the fade layer covers the scene");
    EXPECT_GE(TopColourShare(), 0.9);
}

// What covers a scene at rest without changing its colours much (a window of the HUD, a
// uniform dimming) is refused by what is open, not by the frame's colours.
TEST_F(SceneAtRest, AWindowOrAnOverlayColourOverTheSceneIsNotARestingScene)
{
    ASSERT_EQ(benchgame::EnterAtRest(*app, clock, *ws, STATE_SCREEN_01, kFrameMs, 1024, 768), "");

    // The journal, opened as a player opens it: the HUD's book button.
    ASSERT_TRUE(Click("GAMEMENU_L_book"));
    Frames(30);
    ASSERT_TRUE(app->InGameMenu().IsJournalOpen());
    EXPECT_EQ(benchgame::EntryPending(*app, STATE_SCREEN_01), "the journal is open");
    app->InGameMenu().CloseJournal();
    Seconds(2);
    ASSERT_FALSE(app->InGameMenu().IsJournalOpen());
    EXPECT_EQ(benchgame::EntryPending(*app, STATE_SCREEN_01), "");

    // The scene's root dimmed to black at alpha 160.
    auto* root = dynamic_cast<hxScreen*>(hxManager::Get()->FindWidget("Screen")->GetFwWidget());
    ASSERT_NE(root, nullptr);
    root->overlayColor = Fw::Color(0, 0, 0, 160);
    EXPECT_EQ(benchgame::EntryPending(*app, STATE_SCREEN_01),
              "a layout root's overlay colour covers the scene (alpha 160)");
    root->overlayColor = Fw::Color(0, 0, 0, 0);
    EXPECT_EQ(benchgame::EntryPending(*app, STATE_SCREEN_01), "");
}

} // namespace
} // namespace gvtest
