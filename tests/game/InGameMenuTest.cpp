// The in-game menu: HUD set-up and update, journal, chapter map, strategy guide, fast menu.
#include "GameFixture.h"

#include "game/ui/InGameMenu.h"
#include "game/ui/ZoomScreenFrame.h"
#include "platform/Log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

using namespace gvtest;

namespace {

// A layout of text labels with the given "Left", "Top", "Width", "Height".
struct W {
    std::string name;
    // The defaults let a test give bare names where position and size do not matter.
    float left = 0, top = 0;
    int width = 10, height = 10;
};

// Text starts out empty, so any text read back later was written by the menu. Names go into the
// XML unescaped and must not hold markup characters.
std::string Layout(const std::vector<W>& widgets)
{
    std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n";
    for (const W& w : widgets)
        xml += "  <Widget class=\"TextLabel\" name=\"" + w.name + "\"><Left value=\"" + std::to_string(w.left) +
               "\" /><Top value=\"" + std::to_string(w.top) + "\" /><Width value=\"" + std::to_string(w.width) +
               "\" /><Height value=\"" + std::to_string(w.height) + "\" /><Text value=\"\" /></Widget>\n";
    return xml + "</WidgetLayout>\n";
}

// Scenes of the map: what each location reaches and whether work is left there.
std::vector<int> gReachable;
// Read with operator[], which adds a false entry for a number not set, so an unset location has no
// work left.
std::map<int, bool> gPending; // by location number

// One object acts as game, screen and menu listener, so a test can see what the menu asks of each
// role. Scenes are built by the catalogue's functions when the state changes, which leaves no way
// to hand them test data; that is why the map answers come from the two globals above. exits and
// changes count the menu's requests.
class TMapScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    explicit TMapScene(int nn) : m_nn(nn) {}
    void Init() override {}
    void Enter() override {}
    void Update() override {}
    void FlushState() override {}
    void SaveState() override {}
    THiddenObjectGame* GetGame() override { return this; }
    void OnExitToMenu() override { ++exits; }
    // Overwrites the caller's keys instead of adding to them. A key is 100 plus the location
    // number, so 115 is location 15.
    void CollectScreens(std::vector<int>& keys) override { keys = gReachable; }
    bool HasPendingActions(std::vector<int>& keys) override
    {
        // keys doubles as the list of visited locations. A location already in it answers false,
        // which stops the search from going round in circles, so the key must be pushed before the
        // linked scene is asked. With only 38 pending, asking 29 pushes 129, finds nothing of its
        // own, moves on to 38, pushes 138 and answers true.
        const int key = 100 + m_nn;
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return false;
        keys.push_back(key);
        if (gPending[m_nn])
            return true;
        // Location 29 leads on to 38, location 6 to 37.
        const int linked = m_nn == 29 ? 38 : m_nn == 6 ? 37 : 0;
        THiddenObjectGame* next = linked ? MapTargetScene(linked) : nullptr;
        return next && next->HasPendingActions(keys);
    }
    std::string GetClueKey() override { return clue; }
    // Counts the request and then passes it to the base, so the real fade and travel still take
    // place.
    void ChangeScreen(THiddenObjectGame* scene, ThxFunctorBase* completion, const std::string& zoom,
                      bool force) override
    {
        ++changes;
        THiddenObjectGame::ChangeScreen(scene, completion, zoom, force);
    }

    int m_nn;
    int exits = 0;
    int changes = 0;
    std::string clue;
};

// The catalogue holds plain functions without arguments, so the location number has to be a
// template parameter, giving one function per location.
template <int NN>
THiddenObjectGame* MakeMapScene()
{
    return new TMapScene(NN);
}

class InGameMenuTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The globals outlive a test, so leftovers from the one before would change the map's
        // answers.
        gReachable.clear();
        gPending.clear();
        // Entries are keyed by state, not by location number: location 7 is state 22. The
        // catalogue must be set before Enter switches to one of these states.
        SetSceneCatalogue({{MapTargetState(1), &MakeMapScene<1>},
                           {MapTargetState(2), &MakeMapScene<2>},
                           {MapTargetState(6), &MakeMapScene<6>},
                           {MapTargetState(7), &MakeMapScene<7>},
                           {MapTargetState(15), &MakeMapScene<15>},
                           {MapTargetState(29), &MakeMapScene<29>},
                           {MapTargetState(37), &MakeMapScene<37>},
                           {MapTargetState(38), &MakeMapScene<38>}});
        PutStartFiles();
        StartApp();
        menu = &app->InGameMenu();
    }

    // Gives null when the state's screen is not a TMapScene.
    TMapScene* Enter(int nn)
    {
        app->SwitchState(MapTargetState(nn), false);
        return dynamic_cast<TMapScene*>(app->CurrentScreen());
    }

    hxWidget* Find(const std::string& name) { return hxManager::Get()->FindWidget(name); }
    // A string result lets a missing widget fail the comparison with a readable word instead of
    // being dereferenced.
    std::string Visible(const std::string& name)
    {
        hxWidget* w = Find(name);
        return w ? std::to_string(w->GetPropertyIntByName("Visible")) : "missing";
    }
    bool Loaded(const std::string& layout) { return hxManager::Get()->GetLayout(layout) != nullptr; }

    TInGameMenu* menu = nullptr;
};

} // namespace

TEST(InGameMenuCallbacks, RegistersFortyNineNamesAndReleasesThem)
{
    auto& map = hxRegisterCallback::GetCallbackMap();
    // Compared as a difference, since other objects may already have names registered in this
    // shared map.
    const size_t before = map.size();
    {
        // The inner scope ends the menu's life before the last check, so its destructor has to
        // take all 49 names out again.
        TInGameMenu menu;
        EXPECT_EQ(map.size() - before, 49u);
        EXPECT_TRUE(hxRegisterCallback::IsRegistered("game_menu_map_click"));
        EXPECT_TRUE(hxRegisterCallback::IsRegistered("GUIDE_CHAPTER_13"));
        EXPECT_TRUE(hxRegisterCallback::IsRegistered("GUIDECLOSE_ZOOM3"));
    }
    EXPECT_EQ(map.size(), before);
}

TEST(InGameMenuNames, JournalPagesAndGuideLayouts)
{
    // The part suffix _p1 or _p2 is dropped, so both parts name one page. The folder then loses
    // the task_ prefix too, and guide page numbers are padded to three digits.
    EXPECT_EQ(JournalPageOfTask("task_loc_01_start_p1"), "task_loc_01_start");
    EXPECT_EQ(JournalPageOfTask("task_loc_01_start_p2"), "task_loc_01_start");
    EXPECT_EQ(JournalPageOfTask("task_loc_01_start"), "task_loc_01_start");
    EXPECT_EQ(JournalPageFolder("task_loc_01_start"), "screen\\Journal\\loc_01_start\\");
    EXPECT_EQ(GuidePageLayout(59), "screen\\guide\\page_059\\layout.xml");
    EXPECT_EQ(GuideZoomLayout(7, 2), "screen\\guide\\page_007\\zoom_2\\layout.xml");
    EXPECT_EQ(MapTargetState(7), 22);
    EXPECT_EQ(MapTargetState(38), 69);
    // 0 is the answer for a number without a state, on either side of 1 to 38.
    EXPECT_EQ(MapTargetState(0), 0);
    EXPECT_EQ(MapTargetState(39), 0);
}

TEST_F(InGameMenuTest, FourToThreeScreensShiftTheHudSides)
{
    static const char* const right[] = {
        "GAMEMENU_R_HINTSKIP_button", "GAMEMENU_R_HINT_ani", "GAMEMENU_R_HINT_progress_bar",
        "GAMEMENU_R_HINT_progress_bar_ugol", "GAMEMENU_R_HINT_text", "GAMEMENU_R_HINT_text_glow",
        "GAMEMENU_R_SKIP_ani", "GAMEMENU_R_SKIP_text", "GAMEMENU_R_SKIP_text_glow", "GAMEMENU_R_b_up_hint",
        "GAMEMENU_R_back", "GAMEMENU_R_back_up", "GAMEMENU_R_MAP_button", "GAMEMENU_R_MAP_button_img",
        "GAMEMENU_R_RESET_button", "GAMEMENU_R_RESET_text", "GAMEMENU_R_RESET_text_glow"};
    static const char* const left[] = {
        "GAMEMENU_L_MENU_button", "GAMEMENU_L_MENU_text", "GAMEMENU_L_MENU_text_glow", "GAMEMENU_L_SS_ani",
        "GAMEMENU_L_SS_button", "GAMEMENU_L_SS_glow_ani", "GAMEMENU_L_back_up", "GAMEMENU_L_book",
        "GAMEMENU_L_book_highlight", "GAMEMENU_L_GUIDE_button", "GAMEMENU_L_GUIDE_text",
        "GAMEMENU_L_GUIDE_text_glow"};
    std::vector<W> widgets;
    for (const char* n : right)
        widgets.push_back({n, 500});
    for (const char* n : left)
        widgets.push_back({n, 500});
    widgets.push_back({"GAMEMENU_R_HINT_ani2", 500}); // not shifted
    Put(kHudLayout, Layout(widgets));
    ASSERT_TRUE(hxManager::Get()->LoadLayout(kHudLayout, false));

    struct Case {
        int width, height, moved;
    };
    // The limit lies between 1060/768 = 1.380, which still shifts, and 1068/768 = 1.391, which
    // does not. A shift moves 29 widgets: the 17 on the right and the 12 on the left.
    for (const Case& c : {Case{1024, 768, 29}, Case{1060, 768, 29} /* 1.380 */, Case{1068, 768, 0} /* 1.391 */,
                          Case{1280, 768, 0}, Case{1360, 768, 0}})
        EXPECT_EQ(TInGameMenu::ShiftHudForScreen(c.width, c.height), c.moved) << c.width;
    // Two 4:3 shifts ran above.
    EXPECT_FLOAT_EQ(Find("GAMEMENU_R_back")->GetPropertyFloatByName("Left"), 500 - 256);
    // Shifts add up, because each call moves the widgets from where they stand: twice 128 is 256,
    // so the right side ends at 244 and the left at 756. Calling it again on a loaded HUD would
    // move everything once more.
    EXPECT_FLOAT_EQ(Find("GAMEMENU_L_book")->GetPropertyFloatByName("Left"), 500 + 256);
    // Names are matched whole: GAMEMENU_R_HINT_ani is shifted, but this longer name that begins
    // with it is not.
    EXPECT_FLOAT_EQ(Find("GAMEMENU_R_HINT_ani2")->GetPropertyFloatByName("Left"), 500);
}

TEST_F(InGameMenuTest, InventoryBackgroundFollowsTheActionAndTheFindLists)
{
    Put(kHudLayout, Layout({{"GAMEMENU_coulisse"}, {"GAMEMENU_coulisse2"}, {"GAMEMENU_LArrow"},
                            {"GAMEMENU_RArrow"}, {"GAMEMENU_coulisse_clear"}, {"GAMEMENU_R_HINT_text"},
                            {"GameMenuAction"}}));
    // Reads the file put above, so it has to come after it.
    TInGameMenu::LoadLayout();
    // Joins five flags in this order: coulisse, coulisse2, left arrow, right arrow, clear. 00001
    // therefore means that only the clear background shows.
    auto look = [&] {
        return Visible("GAMEMENU_coulisse") + Visible("GAMEMENU_coulisse2") + Visible("GAMEMENU_LArrow") +
               Visible("GAMEMENU_RArrow") + Visible("GAMEMENU_coulisse_clear");
    };
    menu->SetFinalAction("Turn the wheels");
    menu->Update();
    EXPECT_EQ(look(), "00001");
    EXPECT_EQ(WidgetText("GameMenuAction", "Text"), "Turn the wheels");

    // The action text has to go first, as it leaves only the clear background whatever the lists
    // hold. With an entry in the find-list, everything but the first coulisse shows.
    menu->SetFinalAction("");
    app->ObjectsList().Clear();
    app->ObjectsList().AddItem("key", 0, 1, false);
    menu->Update();
    EXPECT_EQ(look(), "01111");

    // With neither an action nor a find-list, the clear background goes and the other four show.
    app->ObjectsList().Clear();
    menu->Update();
    EXPECT_EQ(look(), "11110");

    // An open guide overrides the state above: all five go, and the hint text with them.
    menu->m_bGuideOpen = true;
    menu->Update();
    EXPECT_EQ(look(), "00000");
    EXPECT_EQ(Visible("GAMEMENU_R_HINT_text"), "0");
}

TEST_F(InGameMenuTest, MapFadesInOverThreeTenthsOfASecond)
{
    Put("screen\\map\\map_01\\layout.xml", Layout({{"map_back"}}));
    Enter(1);
    menu->OpenMap();
    ASSERT_TRUE(menu->IsMapOpen());
    // The colour is lower-cased so the comparison does not depend on how the hex digits are
    // written.
    auto color = [&] {
        std::string c = WidgetText("map_back", "AnimColor");
        for (char& ch : c)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return c;
    };
    menu->Update();
    EXPECT_EQ(color(), "0x00ffffff");
    // Half of the 300 ms gives half the alpha: 0.5 * 255 = 127.5, cut to 127, which is 7f.
    clock.Advance(150);
    menu->Update();
    EXPECT_EQ(color(), "0x7fffffff");
    // 301 ms in all, just past the end. The alpha is full and the open time goes back to 0, which
    // marks the fade as finished.
    clock.Advance(151);
    menu->Update();
    EXPECT_EQ(color(), "0xffffffff");
    EXPECT_EQ(menu->m_fMapOpenTime, 0.0f);
}

TEST_F(InGameMenuTest, MapShowsExactlyTheReachableTargetsAndTheirSigns)
{
    std::vector<W> widgets;
    char name[40];
    for (int nn = 1; nn <= 54; ++nn)
        for (const char* f : {"MAP_Target_Screen_%02d", "MAP_img_Screen_%02d", "MAP_info_Screen_%02d"}) {
            std::snprintf(name, sizeof name, f, nn);
            // The name is copied into a std::string, so the buffer can be reused for the next one.
            widgets.push_back({name});
        }
    Put("screen\\map\\map_01\\layout.xml", Layout(widgets));
    // Set before the map opens, since opening is what decides which targets and signs show. The
    // keys stand for locations 1, 2 and 15.
    gReachable = {101, 102, 115};
    gPending[2] = true;
    Enter(1);
    menu->OpenMap();
    for (int nn = 1; nn <= 54; ++nn) {
        const bool reachable = nn == 1 || nn == 2 || nn == 15;
        std::snprintf(name, sizeof name, "MAP_Target_Screen_%02d", nn);
        EXPECT_EQ(Visible(name), reachable ? "1" : "0") << nn;
        std::snprintf(name, sizeof name, "MAP_img_Screen_%02d", nn);
        EXPECT_EQ(Visible(name), reachable ? "1" : "0") << nn;
        std::snprintf(name, sizeof name, "MAP_info_Screen_%02d", nn);
        // 1 and 15 can be reached but have no work left, so only 2 carries a sign.
        EXPECT_EQ(Visible(name), nn == 2 ? "1" : "0") << nn;
    }
}

TEST_F(InGameMenuTest, SharedNeighboursLightTheSignsOf29And6)
{
    Enter(1);
    // The work is at 38, which 29 leads to and 6 does not.
    gPending[38] = true;
    EXPECT_TRUE(MapTargetHasPendingActions(29));
    EXPECT_FALSE(MapTargetHasPendingActions(6));
    EXPECT_TRUE(MapTargetHasPendingActions(38));
    gPending.clear();
    gPending[37] = true;
    EXPECT_TRUE(MapTargetHasPendingActions(6));
    EXPECT_FALSE(MapTargetHasPendingActions(29));
    // 55 has no state and so no scene to ask; the answer is false, not a failure.
    EXPECT_FALSE(MapTargetHasPendingActions(55));
}

TEST_F(InGameMenuTest, MapTargetClicksTravelOnlyElsewhere)
{
    Put("screen\\map\\map_01\\layout.xml", Layout({{"MAP_Target_Screen_07"}, {"MAP_Target_Screen_"}}));
    TMapScene* at7 = Enter(7);
    ASSERT_NE(at7, nullptr);
    menu->OpenMap();
    hxCallbackArgs args;
    // The handler takes the location number from the end of the sender's name, so the sender must
    // be set before the callback runs.
    args.sender = Find("MAP_Target_Screen_07");
    hxRegisterCallback::Run("OnMenuMapGotoButtonClick", &args);
    EXPECT_FALSE(menu->IsMapOpen());
    // Location 7 is where the player already stands: the click only closes the map.
    EXPECT_EQ(at7->changes, 0);
    EXPECT_EQ(app->State(), 22);

    TMapScene* at1 = Enter(1);
    menu->OpenMap();
    args.sender = Find("MAP_Target_Screen_07");
    hxRegisterCallback::Run("OnMenuMapGotoButtonClick", &args);
    // The request is made at once, but the state does not change until the fade-out is over.
    EXPECT_EQ(menu->m_iMapTarget, 7);
    EXPECT_EQ(at1->changes, 1);
    // The travel happens when the scene's fade-out ends.
    Frames(15);
    EXPECT_EQ(app->State(), 22);

    // A name of exactly the prefix has no number: the map closes and nothing travels.
    TMapScene* again = Enter(1);
    const int changes = again->changes;
    menu->OpenMap();
    args.sender = Find("MAP_Target_Screen_");
    hxRegisterCallback::Run("OnMenuMapGotoButtonClick", &args);
    EXPECT_EQ(menu->m_iMapTarget, 0);
    EXPECT_FALSE(menu->IsMapOpen());
    EXPECT_EQ(again->changes, changes);
    EXPECT_EQ(app->State(), MapTargetState(1));
}

TEST_F(InGameMenuTest, JournalOpensOnTheClueOrTheLastPage)
{
    for (const char* page : {"loc_01_start", "loc_01_start_newspaper", "loc_02_Conductor"})
        Put(std::string("screen\\Journal\\") + page + "\\layout.xml",
            Layout({{"journal_left"}, {"journal_right"}, {"journal_pagenumber"}}));
    app->SetJournalTasks({"task_loc_01_start", "task_loc_01_start_newspaper", "task_loc_02_Conductor"});
    TMapScene* scene = Enter(1);
    hxRegisterCallback::Run("OnMenuBookButtonClick", nullptr);
    EXPECT_TRUE(menu->IsJournalOpen());
    // The page index counts from 0 and the printed number from 1. Without a clue the journal opens
    // on the last of the three tasks, index 2, shown as 3, with no arrow to the right.
    EXPECT_EQ(menu->m_iJournalPage, 2);
    EXPECT_EQ(WidgetText("journal_pagenumber", "Text"), "3");
    EXPECT_EQ(Visible("journal_right"), "0");
    EXPECT_EQ(Visible("journal_left"), "1");

    // Without a close animation the journal closes at once.
    hxRegisterCallback::Run("OnMenuBookButtonClick", nullptr);
    EXPECT_FALSE(menu->IsJournalOpen());
    EXPECT_FALSE(Loaded("screen\\Journal\\loc_02_Conductor\\layout.xml"));

    // A clue key that matches a task wins over the last page.
    scene->clue = "task_loc_01_start";
    menu->OpenJournal();
    EXPECT_EQ(menu->m_iJournalPage, 0);
    EXPECT_EQ(Visible("journal_left"), "0");
    EXPECT_EQ(Visible("journal_right"), "1");
    menu->PrevJournalPage(); // nothing on the first page
    EXPECT_EQ(menu->m_iJournalPage, 0);
    hxRegisterCallback::Run("JOURNAL_RIGHT", nullptr);
    EXPECT_EQ(menu->m_iJournalPage, 1);
    EXPECT_TRUE(Loaded("screen\\Journal\\loc_01_start_newspaper\\layout.xml"));
    // Turning unloads the page left behind, so two pages never lie on top of each other.
    EXPECT_FALSE(Loaded("screen\\Journal\\loc_01_start\\layout.xml"));
    EXPECT_EQ(WidgetText("journal_pagenumber", "Text"), "2");
}

TEST_F(InGameMenuTest, JournalPartsShowWithTheirTasks)
{
    Put("screen\\Journal\\loc_03_key\\layout.xml",
        Layout({{"journal_key_p1"}, {"journal_key_p2"}, {"journal_other"}}));
    Enter(1);
    app->SetJournalTasks({"task_loc_03_key_p1"});
    menu->OpenJournal();
    EXPECT_EQ(menu->m_strJournalPage, "task_loc_03_key");
    // A widget ending in _p1 or _p2 shows only while the task with the same ending is in the
    // journal; one without such an ending shows with the page.
    EXPECT_EQ(Visible("journal_key_p1"), "1");
    EXPECT_EQ(Visible("journal_key_p2"), "0");
    EXPECT_EQ(Visible("journal_other"), "1");
    // Called directly to finish the close, so the next OpenJournal builds the page afresh from the
    // new tasks.
    menu->OnJournalCloseDone();

    app->SetJournalTasks({"task_loc_03_key_p1", "task_loc_03_key_p2"});
    menu->OpenJournal();
    EXPECT_EQ(Visible("journal_key_p1"), "1");
    EXPECT_EQ(Visible("journal_key_p2"), "1");
    menu->OnJournalCloseDone();

    app->SetJournalTasks({"task_loc_03_key_p2"}); // the second part alone is no visible page
    menu->OpenJournal();
    EXPECT_FALSE(Loaded("screen\\Journal\\loc_03_key\\layout.xml"));
}

TEST_F(InGameMenuTest, NewTasksFillTheEmptyEntryThenAppendAndRenewTheBook)
{
    Put("screen\\GameMenu\\animations\\book_renew.xml", AnimationXml(6));
    Put("screen\\GameMenu\\animations\\book_loop.xml", AnimationXml(30));
    // An empty journal is not an empty vector: it holds this one entry, which the first real task
    // replaces.
    ASSERT_EQ(app->JournalTasks(), std::vector<std::string>{"task_empty"});
    app->AddJournalTask("task_loc_01_start");
    app->AddJournalTask("task_loc_01_start_p2");
    // A task already present is not added twice.
    app->AddJournalTask("task_loc_01_start");
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"task_loc_01_start", "task_loc_01_start_p2"}));
    // The second part is stored but is no page of its own, so the visible list leaves it out.
    EXPECT_EQ(app->GetVisibleJournalTasks(), std::vector<std::string>{"task_loc_01_start"});
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\GameMenu\\animations\\book_renew.xml"));
    Frames(8); // the renew ends and the attention loop takes over until the journal opens
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\GameMenu\\animations\\book_loop.xml"));
}

TEST_F(InGameMenuTest, APageAndItsFirstPartShowOnceWhenTurning)
{
    for (const char* page : {"a", "b"})
        Put(std::string("screen\\Journal\\") + page + "\\layout.xml", Layout({{"journal_pagenumber"}}));
    // The first two tasks share the page task_a, so turning right from index 0 skips index 1 and
    // lands on 2.
    app->SetJournalTasks({"task_a", "task_a_p1", "task_b"});
    TMapScene* scene = Enter(1);
    scene->clue = "task_a";
    menu->OpenJournal();
    EXPECT_EQ(menu->m_iJournalPage, 0);
    menu->NextJournalPage();
    EXPECT_EQ(menu->m_iJournalPage, 2);
    EXPECT_EQ(menu->m_strJournalPage, "task_b");
    menu->PrevJournalPage();
    // Going back stops at the nearest entry of the other page, index 1. It is the _p1 task, but
    // the page shown is still task_a.
    EXPECT_EQ(menu->m_iJournalPage, 1);
    EXPECT_EQ(menu->m_strJournalPage, "task_a");
    menu->NextJournalPage();
    EXPECT_EQ(menu->m_iJournalPage, 2);
    menu->NextJournalPage(); // the last page: nothing
    EXPECT_EQ(menu->m_iJournalPage, 2);
    scene->clue.clear();
}

TEST_F(InGameMenuTest, MapButtonHoverEasesTheAnimationToFrameTenAndBack)
{
    const char* over = "screen\\gamemenu\\animations\\map_button_over.xml";
    Put(over, AnimationXml(10));
    Enter(1);
    hxRegisterCallback::Run("OnMenuMapButtonEnter", nullptr);
    EXPECT_EQ(menu->m_mapButtonSpring.target, 1.0f);
    // Starts below any frame, so the first comparison holds even at frame 0.
    float last = -1.0f;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const float f = GameAnim::CurrentFrame(over);
        // The frame may only rise on the way in, so an overshoot that swings back would fail here;
        // the small margin allows for rounding.
        EXPECT_GE(f, last - 1e-3f) << i;
        last = f;
    }
    EXPECT_NEAR(last, 10.0f, 0.05f);
    hxRegisterCallback::Run("OnMenuMapButtonLeave", nullptr);
    Frames(60);
    EXPECT_NEAR(GameAnim::CurrentFrame(over), 0.0f, 0.05f);
}

TEST_F(InGameMenuTest, GuideTurnsAroundAndJumpsToChapters)
{
    Put(GuidePageLayout(0), Layout({{"g0"}}));
    Put(GuidePageLayout(59), Layout({{"g59"}}));
    Put(GuidePageLayout(70), Layout({{"g70"}}));
    Enter(1);
    // The page number is kept by the app, so it outlasts the guide window and is still 59 after
    // the close below.
    app->SetGuidePage(70);
    hxRegisterCallback::Run("GAMEMENU_L_GUIDE_button_CLICK", nullptr);
    EXPECT_TRUE(menu->IsGuideOpen());
    EXPECT_TRUE(Loaded(GuidePageLayout(70)));
    hxRegisterCallback::Run("GUIDE_RIGHT", nullptr);
    // Pages run from 0 to 70 and wrap at both ends: right of 70 is 0, left of 0 is 70.
    EXPECT_EQ(app->GuidePage(), 0);
    EXPECT_FALSE(Loaded(GuidePageLayout(70)));
    EXPECT_TRUE(Loaded(GuidePageLayout(0)));
    hxRegisterCallback::Run("GUIDE_LEFT", nullptr);
    EXPECT_EQ(app->GuidePage(), 70);
    hxRegisterCallback::Run("GUIDE_CHAPTER_13", nullptr);
    EXPECT_EQ(app->GuidePage(), 59);
    EXPECT_TRUE(Loaded("screen\\guide\\page_059\\layout.xml"));
    // Unlike the arrows, a direct request out of range does not wrap; the page stays.
    menu->ShowGuidePage(71); // past the last page: nothing
    EXPECT_EQ(app->GuidePage(), 59);
    hxRegisterCallback::Run("OnMenuGuideButtonCloseClick", nullptr);
    EXPECT_FALSE(menu->IsGuideOpen());
    EXPECT_FALSE(Loaded(GuidePageLayout(59)));
    EXPECT_EQ(app->GuidePage(), 59);
}

TEST_F(InGameMenuTest, GuidePicturesOpenFromTheirPageWidgetCentre)
{
    Put(GuidePageLayout(3), Layout({{"guide_zoom2", 100, 200, 51, 40}}));
    Put(GuideZoomLayout(3, 2), Layout({{"picture"}}));
    Put(GuidePageLayout(4), Layout({{"g4"}}));
    Enter(1);
    app->SetGuidePage(3);
    menu->OpenGuide();
    hxRegisterCallback::Run("GUIDEOPEN_ZOOM2", nullptr);
    TZoomScreenFrame* frame = app->GuideZoomFrame();
    ASSERT_NE(frame, nullptr);
    // The odd width is halved as a whole number: 100 + 51 / 2 = 125. The height gives 200 + 40 / 2
    // = 220.
    EXPECT_EQ(frame->OriginX(), 125);
    EXPECT_EQ(frame->OriginY(), 220);
    EXPECT_EQ(frame->ContentFile(), GuideZoomLayout(3, 2));
    EXPECT_EQ(frame->CloseCallback(), "GUIDECLOSE_ZOOM2");
    EXPECT_EQ(Find("picture")->GetPropertyIntByName("Layer"), 13);
    // Turning the page unloads its pictures too.
    menu->ShowGuidePage(4);
    EXPECT_FALSE(Loaded(GuideZoomLayout(3, 2)));
}

// A window whose layout the data lack does not open (a page turn keeps the page shown), says
// which file it missed, and leaves no open flag to hide the HUD's guide button, bar and hint.
TEST_F(InGameMenuTest, WindowsWithoutTheirLayoutStayClosedAndSaySo)
{
    Put(GuidePageLayout(2), Layout({{"g2"}}));
    Put("screen\\Journal\\a\\layout.xml", Layout({{"journal_pagenumber"}}));
    app->SetJournalTasks({"task_a", "task_b"});
    TMapScene* scene = Enter(1);
    scene->clue = "task_a";
    // act makes the attempt, open tells whether the window counts as open afterwards, and missing
    // is the part of the file name that the log must contain.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool()> open;
        const char* missing;
    };
    const Case cases[] = {
        {"guide on a missing page", [&] { app->SetGuidePage(3), menu->OpenGuide(); },
         [&] { return menu->IsGuideOpen(); }, "page_003"},
        {"map", [&] { menu->OpenMap(); }, [&] { return menu->IsMapOpen(); }, "map_01"},
        {"journal turned to a missing page",
         [&] {
             // An ASSERT inside a lambda leaves only the lambda, so the checks after act() still
             // run.
             menu->OpenJournal();
             ASSERT_TRUE(menu->IsJournalOpen());
             // Page b has no layout. Here the journal ends up closed, while the guide further down
             // keeps its old page.
             menu->NextJournalPage();
         },
         [&] { return menu->IsJournalOpen(); }, "Journal\\b\\layout.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a message from an earlier case cannot satisfy this one.
        platform::ScopedLogCapture capture;
        c.act();
        EXPECT_FALSE(c.open());
        EXPECT_NE(capture.Text().find(c.missing), std::string::npos) << capture.Text();
    }

    // Turning onto a missing page keeps the page shown, its close with it.
    app->SetGuidePage(2);
    menu->OpenGuide();
    ASSERT_TRUE(menu->IsGuideOpen());
    // Page 3 has no layout, so the stored number has to stay at 2 along with the page; otherwise
    // the close would look for the wrong layout.
    menu->NextGuidePage();
    EXPECT_EQ(app->GuidePage(), 2);
    EXPECT_TRUE(Loaded(GuidePageLayout(2)));
    EXPECT_TRUE(menu->IsGuideOpen());
    menu->CloseGuide();
    EXPECT_FALSE(menu->IsGuideOpen());
}

TEST_F(InGameMenuTest, ResumingAfterAThirtySecondPauseAddsItToThePauseTime)
{
    Put("screen\\FastMenu\\layout.xml", Layout({{"fm"}}));
    Put("screen\\FastMenu\\begin.xml", AnimationXml(9));
    TMapScene* scene = Enter(1);
    menu->SetListener(scene);
    hxRegisterCallback::Run("OnExitToMenuButtonClick", nullptr);
    // The menu does not count as shown, and the clock keeps running, until the opening animation
    // has ended.
    EXPECT_FALSE(menu->m_bFastMenuShown);
    Frames(12); // the begin animation ends and the clock stops
    EXPECT_TRUE(menu->m_bFastMenuShown);
    EXPECT_TRUE(hxGameClock::IsPaused());
    const double game = GetGameTime();
    const double pauseBefore = hxGameClock::s_accumulatedPause;
    // The clock stopped somewhere within the 12 frames, so part of the pause lies behind already.
    // It is measured here and added to the 30 s expected below.
    const double pausedSoFar = GetClockTime() - hxGameClock::s_pauseStart;
    clock.Advance(30000);
    EXPECT_DOUBLE_EQ(GetGameTime(), game);
    hxRegisterCallback::Run("FastMenuResume", nullptr);
    EXPECT_NEAR(hxGameClock::s_accumulatedPause - pauseBefore, 30.0 + pausedSoFar, 1e-6);
    EXPECT_FALSE(hxGameClock::IsPaused());
    // The pause is taken out of game time, so the game goes on from the moment it stopped, without
    // a jump.
    EXPECT_NEAR(GetGameTime(), game, 1e-6);
    EXPECT_FALSE(Loaded("screen\\FastMenu\\layout.xml"));

    hxRegisterCallback::Run("OnExitToMenuButtonClick", nullptr);
    Frames(12);
    hxRegisterCallback::Run("FastMenuExit", nullptr);
    // The exit reaches the scene through the listener set above, exactly once.
    EXPECT_EQ(scene->exits, 1);
    EXPECT_FALSE(menu->m_bFastMenuShown);
}

TEST_F(InGameMenuTest, AButtonBeforeTheOpeningEndsCancelsThePause)
{
    Put("screen\\FastMenu\\layout.xml", Layout({{"fm"}}));
    Put("screen\\FastMenu\\begin.xml", AnimationXml(9));
    Enter(1);
    menu->OpenFastMenu();
    // One frame into a nine-frame opening, so the button comes before the pause has begun.
    Frames(1);
    hxRegisterCallback::Run("FastMenuOptions", nullptr);
    EXPECT_TRUE(app->Menu()->m_options.m_bShown);
    // Long enough for the opening to have ended, had it not been cancelled; its end must no longer
    // bring up the pause menu.
    Frames(12);
    EXPECT_FALSE(menu->m_bFastMenuShown);
    EXPECT_TRUE(hxGameClock::IsPaused()) << "the options the pause menu opened hold the game";
    hxRegisterCallback::Run("OptionsOK", nullptr);
    Frames(2);
    EXPECT_FALSE(menu->m_bFastMenuShown);
    // Closing the options lets the clock run again, because no pause menu is left to hold it.
    EXPECT_FALSE(hxGameClock::IsPaused());
}

TEST_F(InGameMenuTest, InGameMenuElementSavesAndLoads)
{
    TiXmlElement state("Screen_01State");
    // The text in memory uses one byte per accented letter (e9), the saved attribute uses UTF-8
    // (c3 a9), and loading turns it back. A hex escape takes in every hex digit that follows, so
    // the next character must not be one of 0-9 or a-f.
    menu->SetFinalAction("Find the \xe9t\xe9 key");
    menu->Save(&state);
    TiXmlElement* e = state.FirstChildElement("InGameMenu");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Attribute("version"), "1");
    EXPECT_STREQ(e->Attribute("m_strFinalAction"), "Find the \xc3\xa9t\xc3\xa9 key");

    menu->SetFinalAction("");
    // The journal flag and the list entry are set so that the checks can show Load resetting both.
    menu->m_bJournalOpen = true;
    app->ObjectsList().Clear();
    app->ObjectsList().AddItem("x", 0, 1, false);
    menu->Load(&state);
    EXPECT_EQ(menu->GetFinalAction(), "Find the \xe9t\xe9 key");
    EXPECT_FALSE(menu->IsJournalOpen());
    EXPECT_TRUE(app->ObjectsList().IsEmpty());

    // The action still holds the text from the load before, so this shows that an empty attribute
    // clears it.
    e->SetAttribute("m_strFinalAction", "");
    menu->Load(&state);
    EXPECT_EQ(menu->GetFinalAction(), "");
}
