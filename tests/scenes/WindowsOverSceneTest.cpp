// Every window a player opens over a scene, taken through every way out of the scene and back:
// afterwards the window is either on screen with its close control or closed with its flag
// cleared, and an item is taken from the bar and used. A window whose layout cannot be loaded
// does not open; a saved guide page out of the guide's range opens the contents page.
#include "game/ui/InGameMenu.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_06.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <string>

namespace gvtest {
namespace {

struct WindowCase {
    const char* name;
    // Opens the window as the player does.
    void (*open)(SceneTest& test, GameApp& app);
    // The game's own word that the window is open.
    bool (*isOpen)(GameApp& app);
    const char* layout;        // its layout while on screen ("" for a scene's zoom)
    const char* closeCallback; // the callback of its close control ("" for a scene's zoom)
};

bool Loaded(const std::string& layout)
{
    hxManager* m = hxManager::Get();
    return m && m->GetLayout(layout);
}

TScreen_02& Corridor(GameApp& app) { return dynamic_cast<TScreen_02&>(*app.GetScene(STATE_SCREEN_02)); }

const WindowCase kWindows[] = {
    {"guide", [](SceneTest&, GameApp&) { hxRegisterCallback::Run("GAMEMENU_L_GUIDE_button_CLICK", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsGuideOpen(); }, "screen\\guide\\page_001\\layout.xml",
     "OnMenuGuideButtonCloseClick"},
    {"journal", [](SceneTest&, GameApp&) { hxRegisterCallback::Run("OnMenuBookButtonClick", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsJournalOpen(); }, "", "OnMenuBookButtonCloseClick"},
    {"map", [](SceneTest&, GameApp&) { hxRegisterCallback::Run("OnMenuMapButtonClick", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsMapOpen(); }, "", "OnMenuMapButtonCloseClick"},
    {"found window", [](SceneTest&, GameApp& app) { app.FoundWindow().Show({{"inventory_glass", "Glass"}}, nullptr); },
     [](GameApp& app) { return app.FoundWindow().IsOpen(); }, "screen\\SceneryObjectsFound\\layout.xml", "SOF_OK"},
    {"zoom", [](SceneTest&, GameApp& app) { Corridor(app).ShowZoom(1, true, false); },
     [](GameApp& app) { return Corridor(app).OpenZoom() != 0; }, "", ""},
    {"pause menu", [](SceneTest&, GameApp&) { hxRegisterCallback::Run("OnExitToMenuButtonClick", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsFastMenuOpen() || app.InGameMenu().m_bFastMenuShown; },
     "screen\\FastMenu\\layout.xml", "FastMenuResume"},
    {"message box", [](SceneTest&, GameApp& app) { app.OkBox().Show("Note", nullptr); },
     [](GameApp&) { return Loaded("screen\\OK\\layout.xml"); }, "screen\\OK\\layout.xml", "OK_button"},
    {"question box", [](SceneTest&, GameApp& app) { app.YesNoBox().Show(3, "Sure?", nullptr, nullptr); },
     [](GameApp&) { return Loaded("screen\\YesNo\\layout.xml"); }, "screen\\YesNo\\layout.xml", "YN_No"},
};

class WindowsOverScene : public SceneTest {
protected:
    TScreen_02& S() { return Scene<TScreen_02>(STATE_SCREEN_02); }

    // The corridor at rest with the broom in the bar and its spot waiting for it.
    void QuietCorridorWithTheBroom()
    {
        NewGame();
        S().m_bTrailer1Shown = S().m_bTrailer2Shown = true;
        Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer2Shown = true;
        S().m_bWindowMessageShown = true;
        app->SetHasMap(true);
        app->SetGuidePage(1);
        SwitchTo(STATE_SCREEN_02);
        Seconds(1);
        GiveItem("inventory_broom", "Broom");
        Frames(2);
    }

    // A widget whose click runs the callback and that a click at its centre reaches, "" when
    // none is on screen.
    std::string ControlOf(const std::string& callback) const
    {
        for (const auto& [name, w] : hxManager::Get()->GetWidgets()) {
            std::string on;
            w->GetPropertyTextByName("OnClickCallback", on);
            Fw::Widget* fw = w->GetFwWidget();
            if (on != callback || !fw)
                continue;
            float ax = 0, ay = 0;
            bool shown = true;
            for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent) {
                if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible)
                    shown = false;
                ax += c->x;
                ay += c->y;
            }
            if (shown && app->widgetManager->GetWidgetAt(int(ax) + fw->width / 2, int(ay) + fw->height / 2, nullptr,
                                                         nullptr) == fw)
                return name;
        }
        return "";
    }

    // Back in the corridor: the window shows with its close, or is closed; either way it
    // ends closed by its own control.
    void ExpectOnScreenWithItsCloseOrClosed(const WindowCase& w)
    {
        if (!w.isOpen(*app)) {
            if (*w.layout) {
                EXPECT_FALSE(Loaded(w.layout)) << "closed, yet its layout stayed";
            }
            return;
        }
        if (std::string(w.name) == "zoom") {
            const int k = S().OpenZoom();
            const std::string close = ControlOf(S().ZoomCloseCallback(k));
            ASSERT_FALSE(close.empty()) << "the zoom is open with no close control";
            ASSERT_TRUE(Click(close));
            Seconds(1);
            EXPECT_EQ(S().OpenZoom(), 0);
            return;
        }
        if (*w.layout) {
            EXPECT_TRUE(Loaded(w.layout)) << "open, yet its layout is gone";
        }
        const std::string close = ControlOf(w.closeCallback);
        ASSERT_FALSE(close.empty()) << "open with no close control on screen";
        ASSERT_TRUE(Click(close));
        Seconds(1);
        EXPECT_FALSE(w.isOpen(*app));
    }

    // The broom is taken from the bar and swept where it is wanted.
    void UseTheBroomFromTheBar()
    {
        ASSERT_EQ(app->State(), STATE_SCREEN_02);
        ASSERT_TRUE(app->Inventory().HasItem("inventory_broom"));
        if (!app->Inventory().IsPanelShown()) {
            ASSERT_TRUE(Click("GAMEMENU_TARGETINVOPEN"));
            Seconds(0.5);
        }
        ASSERT_TRUE(app->Inventory().IsPanelShown()) << "the bar does not come up";
        ASSERT_TRUE(Click("inventory_broom"));
        ASSERT_EQ(Carried(), "inventory_broom");
        ASSERT_TRUE(Click("Target_use_broom"));
        EXPECT_TRUE(S().m_bBroomUsed);
    }

public:
    // ---- the ways out of the corridor and back into it ----
    void ChangeOfScene()
    {
        SwitchTo(STATE_SCREEN_06);
        Seconds(1);
        SwitchTo(STATE_SCREEN_02);
    }
    void Load() { ASSERT_TRUE(SaveGame() && LoadGame()); }
    void RestartTheProgram() { ASSERT_TRUE(Restart()); }
    void PauseMenuToMainMenuAndPlay()
    {
        if (!app->InGameMenu().IsFastMenuOpen())
            hxRegisterCallback::Run("OnExitToMenuButtonClick", nullptr);
        Seconds(1);
        if (!app->InGameMenu().IsFastMenuOpen())
            return; // the window in front keeps the pause menu away: nothing to leave by
        hxRegisterCallback::Run("FastMenuExit", nullptr);
        Seconds(2);
        ASSERT_EQ(app->State(), STATE_MAIN_MENU);
        app->Menu()->StartAfterFadeOut(); // Play, past the chapter choice
        Frames(1);
    }
    void StoryEnd()
    {
        // The story's last scene goes straight to the main menu; Play comes back.
        SwitchTo(STATE_MAIN_MENU);
        Seconds(1);
        app->Menu()->StartAfterFadeOut();
        Frames(1);
    }
};

TEST_F(WindowsOverScene, EveryWayOutLeavesEachWindowClosableOrClosedAndTheBarUsable)
{
    const std::pair<const char*, void (WindowsOverScene::*)()> ways[] = {
        {"change of scene", &WindowsOverScene::ChangeOfScene},
        {"load", &WindowsOverScene::Load},
        {"restart", &WindowsOverScene::RestartTheProgram},
        {"pause menu, main menu, Play", &WindowsOverScene::PauseMenuToMainMenuAndPlay},
        {"story's end", &WindowsOverScene::StoryEnd},
    };
    for (const WindowCase& w : kWindows)
        for (const auto& [wayName, leave] : ways) {
            SCOPED_TRACE(std::string(w.name) + " / " + wayName);
            QuietCorridorWithTheBroom();
            w.open(*this, *app);
            Seconds(1);
            ASSERT_TRUE(w.isOpen(*app)) << "the window did not open";
            (this->*leave)();
            Seconds(1);
            ASSERT_EQ(app->State(), STATE_SCREEN_02);
            ExpectOnScreenWithItsCloseOrClosed(w);
            UseTheBroomFromTheBar();
            if (HasFatalFailure())
                return;
        }
}

TEST_F(WindowsOverScene, AMapTheDataLackStaysClosedSaysSoAndLeavesTheBarUsable)
{
    QuietCorridorWithTheBroom();
    SetMapLayoutPathProvider([] { return std::string("screen\\map\\map_99\\layout.xml"); });
    hxRegisterCallback::Run("OnMenuMapButtonClick", nullptr);
    SetMapLayoutPathProvider(nullptr);
    EXPECT_FALSE(app->InGameMenu().IsMapOpen());
    EXPECT_NE(log.find("map_99"), std::string::npos);
    UseTheBroomFromTheBar();
}

TEST_F(WindowsOverScene, ASavedGuidePageOutOfRangeOpensTheContentsPage)
{
    for (const char* saved : {"-1", "71", "2147483647", "70"}) {
        SCOPED_TRACE(saved);
        QuietCorridorWithTheBroom();
        ASSERT_TRUE(SaveGame());
        {
            TiXmlDocument doc;
            ASSERT_TRUE(doc.LoadFile(SavePath()));
            doc.RootElement()->SetAttribute("m_iCurrentGuidePage", saved);
            ASSERT_TRUE(doc.SaveFile(SavePath()));
        }
        ASSERT_TRUE(LoadGame());
        const int expected = std::string(saved) == "70" ? 70 : 0;
        EXPECT_EQ(app->GuidePage(), expected);
        hxRegisterCallback::Run("GAMEMENU_L_GUIDE_button_CLICK", nullptr);
        EXPECT_TRUE(app->InGameMenu().IsGuideOpen());
        EXPECT_TRUE(Loaded(GuidePageLayout(expected)));
        ASSERT_TRUE(Click("guide_close"));
        EXPECT_FALSE(app->InGameMenu().IsGuideOpen());
    }
}

} // namespace
} // namespace gvtest
