// The HUD across changes of screen: a cut-scene that hid it and was broken off by a loaded
// game or the menu leaves it shown in the next screen, while a scene that plays a cut-scene
// of its own on entry still hides it.
#include "game/GameAnim.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_02.h"
#include "tests/scenes/SceneTest.h"

#include <cstdio>
#include <string>

namespace gvtest {
namespace {

class HudAcrossScenes : public SceneTest {
protected:
    // The HUD is on screen: not hidden, and its layout not moved away.
    void ExpectHudShown()
    {
        EXPECT_FALSE(app->Inventory().IsHudHidden());
        const std::string offset = Prop("GAMEMENU_L_MENU_button", "OffsetTop");
        ASSERT_FALSE(offset.empty()) << "the HUD is not loaded";
        EXPECT_EQ(std::stof(offset), 0.0f);
    }

    // A game saved in the corridor after its first cut-scene, kept beside the player's file
    // (a new game overwrites that one when it leaves the running game).
    std::string SaveInTheQuietCorridor()
    {
        NewGame();
        Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer1Shown = true;
        SwitchTo(STATE_SCREEN_02);
        Seconds(1);
        const std::string path = SavePath() + ".corridor.xml";
        EXPECT_TRUE(app->SaveGame(path));
        return path;
    }

    // A new game in the first compartment, whose opening cut-scene hides the HUD.
    void NewGameInTheCompartment(double seconds)
    {
        NewGame();
        SwitchTo(STATE_SCREEN_01);
        Seconds(seconds);
        ASSERT_TRUE(app->Inventory().IsHudHidden());
    }
};

TEST_F(HudAcrossScenes, AGameLoadedOverTheOpeningCutSceneShowsTheHud)
{
    const std::string corridor = SaveInTheQuietCorridor();
    // On entry (the hide still fading), at the end of the fade-in (hidden again), and while
    // the cut-scene runs.
    for (double at : {0.0, 0.6, 2.0}) {
        SCOPED_TRACE(at);
        NewGameInTheCompartment(at);
        ASSERT_TRUE(app->LoadGame(corridor));
        Frames(1);
        ASSERT_EQ(app->State(), STATE_SCREEN_02);
        ExpectHudShown();
        Seconds(3);
        ExpectHudShown();
    }
}

TEST_F(HudAcrossScenes, TheMenuOverTheOpeningCutSceneLeavesNoHiddenHudBehind)
{
    NewGameInTheCompartment(2.0);
    SwitchTo(STATE_MAIN_MENU);
    EXPECT_FALSE(app->Inventory().IsHudHidden());

    Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer1Shown = true;
    SwitchTo(STATE_SCREEN_02);
    Seconds(2);
    ExpectHudShown();
}

TEST_F(HudAcrossScenes, AScenePlayingItsOwnCutSceneOnEntryStillHidesTheHud)
{
    // From a shown HUD in the corridor into the compartment before its opening cut-scene.
    NewGame();
    Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer1Shown = true;
    SwitchTo(STATE_SCREEN_02);
    Seconds(1);
    ExpectHudShown();
    SwitchTo(STATE_SCREEN_01);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    Seconds(1);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    EXPECT_EQ(std::stof(Prop("GAMEMENU_L_MENU_button", "OffsetTop")), 2000.0f);

    // And through a loaded game saved before that cut-scene had run.
    const std::string path = SavePath() + ".compartment.xml";
    NewGame();
    SwitchTo(STATE_SCREEN_01);
    ASSERT_TRUE(app->SaveGame(path));
    NewGameInTheCompartment(2.0);
    ASSERT_TRUE(app->LoadGame(path));
    Frames(1);
    ASSERT_EQ(app->State(), STATE_SCREEN_01);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    Seconds(1);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
}

// Quitting the game saves it when the HUD is on screen with its menu button, and not
// while a cut-scene keeps the HUD hidden.
TEST_F(HudAcrossScenes, QuittingSavesOnlyWithTheHudOnScreen)
{
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        NewGame();
        Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer1Shown = true;
        SwitchTo(STATE_SCREEN_02);
        Seconds(1);
        ASSERT_FALSE(app->Inventory().IsHudHidden());
        std::remove(SavePath().c_str());
        Scene<TScreen_02>(STATE_SCREEN_02).m_bWindowMessageShown = true;
        if (hidden)
            app->Inventory().HideHud();
        app->OnShutdown();
        TiXmlDocument doc;
        ASSERT_EQ(doc.LoadFile(SavePath()), !hidden);
        if (hidden)
            continue;
        const TiXmlElement* outer = doc.RootElement()->FirstChildElement("Screen_02State");
        const TiXmlElement* inner = outer ? outer->FirstChildElement("Screen_02State") : nullptr;
        ASSERT_NE(inner, nullptr);
        EXPECT_STREQ(inner->Attribute("m_bWindowMessageShown"), "1");
    }
}

} // namespace
} // namespace gvtest
