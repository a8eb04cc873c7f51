// Every window a player opens over a scene, taken through every way out of the scene and back:
// afterwards the window is either on screen with its close control or closed with its flag
// cleared, and an item is taken from the bar and used. A window whose layout cannot be loaded
// does not open; a saved guide page out of the guide's range opens the contents page.
#include "game/ui/InGameMenu.h"
#include "game/ui/Menu.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_06.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "tests/scenes/SceneTest.h"

#include <string>

namespace gvtest {
namespace {

class WindowsOverScene;

struct WindowCase {
    const char* name;
    // Opens the window as the player does.
    void (*open)(WindowsOverScene& test, GameApp& app);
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

    // No window left holds the game: its clock runs.
    void ExpectTheClockRunning()
    {
        const double before = GetGameTime();
        Seconds(0.5);
        EXPECT_FALSE(hxGameClock::IsPaused()) << "the game stays paused with no window on screen";
        EXPECT_GT(GetGameTime(), before + 0.25) << "the game clock stands still";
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
    // The pause menu up (its clock stopped), then its Options button.
    void OptionsFromThePauseMenu()
    {
        ASSERT_TRUE(Click("GAMEMENU_L_MENU_button"));
        Seconds(1);
        ASSERT_TRUE(app->InGameMenu().m_bFastMenuShown);
        ASSERT_TRUE(hxGameClock::IsPaused());
        ASSERT_TRUE(Click("FASTMENU_options"));
    }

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
        if (app->Menu()->m_options.m_bShown)
            return; // the options dialog covers the HUD's menu button: nothing to leave by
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

const WindowCase kWindows[] = {
    {"guide", [](WindowsOverScene&, GameApp&) { hxRegisterCallback::Run("GAMEMENU_L_GUIDE_button_CLICK", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsGuideOpen(); }, "screen\\guide\\page_001\\layout.xml",
     "OnMenuGuideButtonCloseClick"},
    {"journal", [](WindowsOverScene&, GameApp&) { hxRegisterCallback::Run("OnMenuBookButtonClick", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsJournalOpen(); }, "", "OnMenuBookButtonCloseClick"},
    {"map", [](WindowsOverScene&, GameApp&) { hxRegisterCallback::Run("OnMenuMapButtonClick", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsMapOpen(); }, "", "OnMenuMapButtonCloseClick"},
    {"found window", [](WindowsOverScene&, GameApp& app) { app.FoundWindow().Show({{"inventory_glass", "Glass"}}, nullptr); },
     [](GameApp& app) { return app.FoundWindow().IsOpen(); }, "screen\\SceneryObjectsFound\\layout.xml", "SOF_OK"},
    {"zoom", [](WindowsOverScene&, GameApp& app) { Corridor(app).ShowZoom(1, true, false); },
     [](GameApp& app) { return Corridor(app).OpenZoom() != 0; }, "", ""},
    {"pause menu", [](WindowsOverScene&, GameApp&) { hxRegisterCallback::Run("OnExitToMenuButtonClick", nullptr); },
     [](GameApp& app) { return app.InGameMenu().IsFastMenuOpen() || app.InGameMenu().m_bFastMenuShown; },
     "screen\\FastMenu\\layout.xml", "FastMenuResume"},
    {"options from the pause menu", [](WindowsOverScene& test, GameApp&) { test.OptionsFromThePauseMenu(); },
     [](GameApp& app) { return app.Menu() && app.Menu()->m_options.m_bShown; }, "screen\\Options\\layout.xml",
     "OptionsOK"},
    {"message box", [](WindowsOverScene&, GameApp& app) { app.OkBox().Show("Note", nullptr); },
     [](GameApp&) { return Loaded("screen\\OK\\layout.xml"); }, "screen\\OK\\layout.xml", "OK_button"},
    {"question box", [](WindowsOverScene&, GameApp& app) { app.YesNoBox().Show(3, "Sure?", nullptr, nullptr); },
     [](GameApp&) { return Loaded("screen\\YesNo\\layout.xml"); }, "screen\\YesNo\\layout.xml", "YN_No"},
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
            ExpectTheClockRunning();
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

// Under the pause menu nothing answers: a click on the HUD's Hint button (and anywhere
// beside the menu) reaches the menu's field, so no hint is used on the stopped clock.
TEST_F(WindowsOverScene, TheHintButtonDoesNothingUnderThePauseMenu)
{
    QuietCorridorWithTheBroom();
    ASSERT_TRUE(app->HintManager().IsHintAvailable());
    Fw::Widget* hint = Widget("GAMEMENU_R_HINTSKIP_button")->GetFwWidget();
    ASSERT_NE(hint, nullptr);
    float ax = 0, ay = 0;
    for (Fw::WidgetContainer* c = hint; c && c != app->widgetManager; c = c->parent) {
        ax += c->x;
        ay += c->y;
    }
    const int hx = int(ax) + hint->width / 2, hy = int(ay) + hint->height / 2;
    ASSERT_EQ(app->widgetManager->GetWidgetAt(hx, hy, nullptr, nullptr), hint) << "the Hint button is not on top";

    ASSERT_TRUE(Click("GAMEMENU_L_MENU_button"));
    Seconds(1);
    ASSERT_TRUE(app->InGameMenu().m_bFastMenuShown);
    const float lastUse = app->HintManager().LastHintUse();
    const std::string line = app->HintWindow().Text();
    ClickAtClient(hx, hy);
    ClickAtClient(200, 300); // on the scene beside the menu
    Seconds(1);
    EXPECT_TRUE(app->HintManager().IsHintAvailable()) << "the hint was used under the pause menu";
    EXPECT_EQ(app->HintManager().LastHintUse(), lastUse);
    EXPECT_EQ(app->HintWindow().Text(), line);
    EXPECT_TRUE(app->InGameMenu().m_bFastMenuShown) << "a click beside the menu closed it";

    ASSERT_TRUE(Click("FASTMENU_resume"));
    Seconds(0.5);
    ASSERT_TRUE(Click("GAMEMENU_R_HINTSKIP_button"));
    Seconds(0.5);
    EXPECT_FALSE(app->HintManager().IsHintAvailable()) << "the Hint button does not answer after the menu";
}

// A line the scene said stays with the scene: leaving by the pause menu for the main menu
// leaves no line drawn there.
TEST_F(WindowsOverScene, LeavingForTheMainMenuLeavesNoSceneLineDrawn)
{
    QuietCorridorWithTheBroom();
    ASSERT_TRUE(Click("GAMEMENU_L_MENU_button"));
    Seconds(1);
    // Said with the pause menu up, so that no click of the way out hides it first: only
    // the main menu's own clearing can.
    app->HintWindow().ShowText("A line of the corridor.", "0xFFFFFFFF");
    Frames(2);
    ASSERT_TRUE(app->HintWindow().IsVisible());
    ASSERT_TRUE(Visible("hint_text"));
    ASSERT_TRUE(Click("FASTMENU_exit"));
    Seconds(2);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    EXPECT_FALSE(app->HintWindow().IsVisible());
    EXPECT_FALSE(Visible("hint_text")) << "the corridor's line is drawn on the main menu: " << Prop("hint_text", "Text");
}

} // namespace
} // namespace gvtest
