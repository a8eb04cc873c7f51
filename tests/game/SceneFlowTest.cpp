// A whole find-list round on a fixture scene: the game enters the scene, the player clicks
// every object through the window system, the objects fly to the list and the scene's
// completion runs once.
#include "SceneFixture.h"

#include "app/WidgetManager.h"

#include <cmath>

using namespace gvtest;

namespace {

// Counted in a global because the scene is built by a plain factory function and the test holds no
// TFixtureScene pointer. SetUp zeroes it for each test.
int gCompletions = 0;

class TFixtureScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    void Init() override {}
    void Enter() override
    {
        GameApp* app = GetGameApp();
        hxManager::Get()->LoadLayout("screen\\fixture\\layout.xml", false);
        SetHiddenObjectsList(&app->ObjectsList());
        SetInventory(&app->Inventory());
        SetCursor(&app->GameCursor());
        SetHintManager(&app->HintManager());
        // Cleared before the three AddHiddenObject calls, so FillObjectsList works from what this
        // entry added.
        ClearObjects(true, true, true, false);
        app->ObjectsList().SetBigItemMode(true);
        AddHiddenObject("Cup", "fx_cup", 1, "", true, true, false, false);
        // The two coins share the list name "Coin" and a count of 2, so they take one entry that
        // reads "Coin(0/2)". The cup, with a count of 1, shows its bare name.
        AddHiddenObject("Coin", "fx_coin1", 2, "", true, true, false, false);
        AddHiddenObject("Coin", "fx_coin2", 2, "", true, true, false, false);
        FillObjectsList();
    }
    void Update() override { THiddenObjectGame::Update(); }
    void FlushState() override {}
    void SaveState() override {}
    bool OnMouseDown(int x, int y, int button, int clicks) override { return RegisterMissClick(x, y); }
    THiddenObjectGame* GetGame() override { return this; }
    int GetStateId() override { return STATE_SCREEN_01; }
    void OnExitToMenu() override {}
    void OnAllHiddenObjectsFound() override
    {
        ++gCompletions;
        HideHiddenObjectWidgets();
    }
};

THiddenObjectGame* MakeFixtureScene() { return new TFixtureScene(); }

class SceneFlowTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        gCompletions = 0;
        // The catalogue and the layout file are in place before StartApp, since SwitchState builds
        // on both: the factory gives the scene and its Enter loads the layout.
        SetSceneCatalogue({{STATE_SCREEN_01, &MakeFixtureScene}});
        std::vector<TestWidget> widgets = ListWidgets();
        widgets.push_back(Bitmap("fx_cup", 200, 200, 60, 50));
        widgets.push_back(Bitmap("fx_coin1", 400, 300, 40, 40));
        widgets.push_back(Bitmap("fx_coin2", 600, 250, 40, 40));
        Put("screen\\fixture\\layout.xml", SceneLayoutXml(widgets));
        PutStartFiles(true, 3000);
        StartApp();
        app->SwitchState(STATE_SCREEN_01, true);
        Frames(2);
    }

    // A player's click at the centre of a widget, through the window system's queue.
    void ClickWidget(const std::string& name)
    {
        hxWidget* w = W(name);
        // A failed assertion returns from this helper alone: no click is sent and the calling test
        // runs on.
        ASSERT_NE(w, nullptr) << name;
        const int lx = int(w->GetLeft()) + w->GetWidth() / 2 + hxManager::Get()->GetScreenMarginX();
        const int ly = int(w->GetTop()) + w->GetHeight() / 2;
        Fw::WidgetManager* wm = app->widgetManager;
        const Fw::Rect& s = wm->mouseSourceRect;
        const Fw::Rect& d = wm->mouseDestRect;
        platform::Point p{lx, ly};
        // Maps the point from mouseDestRect to mouseSourceRect. With a source 1600 wide, a
        // destination 800 wide and both origins at 0, x 230 becomes 460. Multiplying before
        // dividing keeps integer precision, and an empty rectangle skips the step, which would
        // divide by zero.
        if (s.width && s.height && d.width && d.height) {
            p.x = (lx - d.x) * s.width / d.width + s.x;
            p.y = (ly - d.y) * s.height / d.height + s.y;
        }
        ws->OnMouseMove(Main(), p);
        Click(p.x, p.y);
        Frames(1);
    }
    THiddenObjectGame* Scene() { return app->GetScene(STATE_SCREEN_01); }
};

TEST_F(SceneFlowTest, FindEveryObjectThenTheCompletionRunsOnce)
{
    ASSERT_EQ(app->State(), STATE_SCREEN_01);
    EXPECT_EQ(Prop("HOList_BItem1", "Text"), "Cup");
    EXPECT_EQ(Prop("HOList_BItem2", "Text"), "Coin(0/2)");

    ClickWidget("fx_cup");
    ASSERT_TRUE(Scene()->IsAnyHiddenObjectFlying());
    // The cup is still in flight here, so this covers two objects under way at once. The 90 frames
    // let both land.
    ClickWidget("fx_coin1");
    Frames(90);
    EXPECT_FALSE(Scene()->IsAnyHiddenObjectFlying());
    EXPECT_EQ(Prop("HOList_BItem1", "StrikeOut"), "1");
    EXPECT_EQ(Prop("HOList_BItem2", "Text"), "Coin(1/2)");
    EXPECT_EQ(gCompletions, 0);

    ClickWidget("fx_coin2");
    Frames(90);
    EXPECT_EQ(Prop("HOList_BItem2", "Text"), "Coin(2/2)");
    EXPECT_EQ(Prop("HOList_BItem2", "StrikeOut"), "1");
    EXPECT_EQ(gCompletions, 1);
    EXPECT_EQ(Prop("fx_cup", "Visible"), "0");
    // Further frames with nothing left to find must not run the completion again.
    Frames(10);
    EXPECT_EQ(gCompletions, 1);
}

} // namespace
