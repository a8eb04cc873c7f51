// The vestibule hub: the chapter rule and the doors it opens, the city door, the cut-scenes
// and villain catches, the side-door chain, the zooms, the saved record, the hints and the
// pending-work walk.
#include "game/GameAnim.h"
#include "game/GameServices.h"
#include "game/ui/HintManager.h"
#include "scenes/bonus/Screen_40.h"
#include "scenes/castle/Screen_31.h"
#include "scenes/castle/Screen_37.h"
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/firstcity/Screen_07.h"
#include "scenes/firstcity/Screen_12.h"
#include "scenes/lodge/Screen_15.h"
#include "scenes/lodge/Screen_18.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_06P1.h"
#include "scenes/opening/Screen_14.h"
#include "scenes/salon/Screen_26.h"
#include "scenes/salon/Screen_30.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace gvtest {
namespace {

// The animation file paths double as keys: the tests pass them to GameAnim to ask whether an
// animation plays and at which frame it stands.
const char* const kCatchMorvayne = "screen\\screen_06\\2_catch_Morvayne.xml";
const char* const kCatchBlackWidow = "screen\\screen_06\\4_catch_Black_Widow.xml";
const char* const kOpenDoorToCity = "screen\\Screen_06\\open_door_to_city.xml";

// Records where the hub's hints go (the hub hints through the interface it is bound to).
class HubHintLog : public THintInterface {
public:
    void SetHintMaker(THintMakerInterface*) override {}
    void InitWidgets() override {}
    void ShowText(const std::string&) override {}
    void HintToWidgetName(const std::string& name) override { hints.push_back(name); }
    // A null widget is logged as "(none)", so a hint with no widget behind it shows up as a wrong
    // entry in the comparison instead of ending the run on a null pointer.
    void HintToWidget(hxWidget* w) override { hints.push_back(w ? w->GetName() : "(none)"); }
    // A point becomes "x,y" in the same list as the widget names, for example "112,273", so one
    // vector of strings can describe either kind of hint. The third argument is dropped, so no
    // test here can tell hints apart by it.
    void HintToPoint(int x, int y, int) override { hints.push_back(std::to_string(x) + "," + std::to_string(y)); }
    // The prefix keeps a second hint from passing for a first one. Second hints to a widget or to
    // a point are not logged, so a test that needs them must extend the two methods below.
    void SecondHintToWidgetName(const std::string& name) override { hints.push_back("second " + name); }
    void SecondHintToWidget(hxWidget*) override {}
    void SecondHintToPoint(int, int, int) override {}
    void PlayNicelyEffectOnWidgetName(const std::string&) override {}
    void PlayNicelyEffectOnWidget(hxWidget*) override {}
    void PlayNicelyEffectAt(int, int, int) override {}
    void PlayFoundEffectAt(int, int, int) override {}
    void Update() override {}
    void ResetTimer() override {}
    std::vector<std::string> hints;
};

// Scenes behind the hub's doors that answer the pending-work question as a test says, and
// note the order in which they are asked.
std::set<int> gPendingKeys;
// This log and the set above are globals because the scene catalogue creates scenes through plain
// function pointers, which leave no way to hand a test's data to the new object. They outlive a
// single test, so SetUp empties both.
std::vector<int> gAsked;

// Base is the real scene class, so a double keeps the rest of its scene's behaviour and can still
// be used as that type. Only the pending-work answer is replaced. Key is the number the double
// enters in the visited list, such as 137 for TScreen_37.
template <class Base, int Key>
class PendingScene : public Base {
public:
    bool HasPendingActions(std::vector<int>& visited) override
    {
        // A scene that is already listed answers false and leaves no entry in gAsked. That log
        // therefore holds first visits only, and a scene reached by two ways appears there once.
        if (std::find(visited.begin(), visited.end(), Key) != visited.end())
            return false;
        visited.push_back(Key);
        gAsked.push_back(Key);
        return gPendingKeys.count(Key) > 0;
    }
};

// One function per pair of scene and key gives the catalogue a plain function pointer for its
// create field; a lambda that captured the key could not be stored there.
template <class Base, int Key>
THiddenObjectGame* MakePending()
{
    return new PendingScene<Base, Key>();
}

// The hub's own work done as far as a later chapter needs (fan, zoom 2, the old handle,
// the first catch's silhouette).
void Settled(TScreen_06& h)
{
    // These are flags on the live hub only. The side door, the lace and the catches' played flags
    // are left as they are, so a test that needs them sets them itself. The saved record learns of
    // the change only through WriteMembersIntoRecord or a save.
    h.m_bFanTaken = h.m_bBlueBeardSilhoutteTaken = h.m_bIntricateKeyTaken = true;
    h.m_bHandleClicked = h.m_bMorvayneSilhouetteTaken = h.m_bPiperTaken = h.m_bBlackWidowTaken = true;
}

// Tests arrange the story on live scene objects and then enter the hub, which restores itself from
// its saved record on entry. EnterHub bridges the two by copying the members into the record
// first. Hub flags that should steer the entry work must therefore be set before EnterHub, while
// flags set after it act on the running hub alone.
class Screen06 : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        gPendingKeys.clear();
        gAsked.clear();
        NewGame();
    }

    TScreen_06& Hub() { return Scene<TScreen_06>(STATE_SCREEN_06); }
    TScreen_37& Gallery() { return Scene<TScreen_37>(STATE_SCREEN_37); }
    // The chapter rule reads this scene's m_iCurState as the story stage. It is a stage and not a
    // chapter: stage 4 gives chapter 3 before the first catch has played and chapter 4 after it.
    void SetRouteMap(int stage) { app->GetScene(STATE_SCREEN_06P1)->m_iCurState = stage; }

    // Into the hub, through its fade-in (the end of which runs the first-visit work).
    void EnterHub()
    {
        // Members a test set are what the hub restores on entry.
        if (app->State() != STATE_SCREEN_06)
            WriteMembersIntoRecord();
        // When the hub is already the current scene, its members were not copied into the record
        // above. A test that wants changed flags to go through the entry work has to leave first,
        // as ReenterHub does.
        SwitchTo(STATE_SCREEN_06);
        Seconds(1.0);
    }
    // Out to the gallery and back.
    void ReenterHub()
    {
        // Going out makes the hub a scene to be entered again, so that EnterHub writes the members
        // and the first-second work runs anew. Flags changed just before this call are thus seen
        // by the new entry.
        SwitchTo(STATE_SCREEN_37);
        EnterHub();
    }

    // The cursor kind a hot spot is registered with, 0 when it is not registered.
    int TargetKind(const std::string& widget)
    {
        for (const auto& t : Hub().Targets())
            if (t.widgetName == widget)
                return t.cursorKind;
        return 0;
    }

    // Clicks a zoom opener and waits for the frame's appear animation.
    void OpenZoom(int k)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The test is marked
        // as failed but goes on, so later failures in it may merely follow from a zoom that did
        // not open.
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }

    // Puts the doubles of PendingScene in place of the scenes behind the hub's doors.
    void InstallPendingDoubles()
    {
        // The whole catalogue is copied, and only the create function of matching states is
        // exchanged; scenes not named in the table keep their own.
        std::vector<TSceneEntry> catalogue = GetSceneCatalogue();
        // Each row ties a door's state to its double and the double's key. The keys are what the
        // pending-work tests compare, so a changed number here must be changed in their tables
        // too.
        const std::pair<int, THiddenObjectGame* (*)()> doubles[] = {
            {STATE_SCREEN_02, &MakePending<TScreen_02, 102>},   {STATE_SCREEN_14, &MakePending<TScreen_14, 114>},
            {STATE_SCREEN_37, &MakePending<TScreen_37, 137>},   {STATE_SCREEN_06P1, &MakePending<TScreen_06P1, 1061>},
            {STATE_SCREEN_07, &MakePending<TScreen_07, 107>},   {STATE_SCREEN_15, &MakePending<TScreen_15, 115>},
            {STATE_SCREEN_20, &MakePending<TScreen_20, 120>},   {STATE_SCREEN_26, &MakePending<TScreen_26, 126>},
            {STATE_SCREEN_31, &MakePending<TScreen_31, 131>},
        };
        for (TSceneEntry& e : catalogue)
            for (const auto& [state, make] : doubles)
                if (e.state == state)
                    e.create = make;
        // The catalogue has to be in place before NewGame, since scenes that already exist would
        // remain the real ones.
        SetSceneCatalogue(catalogue);
        NewGame();
    }

    // The story set up for a chapter (0 to 10) through the flags the chapter rule reads.
    void SetChapter(int chapter)
    {
        // The stage is the route map's m_iCurState, hubStage the hub's own, and bonus that of
        // STATE_SCREEN_40. The three flags belong to the hub, TScreen_21 and TScreen_30 in that
        // order.
        struct Setup {
            int stage, hubStage;
            bool catchMorvayne, luringPipe, salonTrailer;
            int bonus;
        };
        // The row number is the chapter, so the argument must lie between 0 and 10. Chapter 6, for
        // example, is route map stage 6 with the first catch played and the luring pipe used; the
        // same row without the pipe is chapter 5.
        static const Setup setups[] = {
            {0, 0, false, false, false, 0}, {2, 0, false, false, false, 0}, {2, 2, false, false, false, 0},
            {4, 2, false, false, false, 0}, {4, 2, true, false, false, 0},  {6, 2, true, false, false, 0},
            {6, 2, true, true, false, 0},   {8, 2, true, true, false, 0},   {8, 2, true, true, true, 0},
            {10, 2, true, true, true, 0},   {11, 2, true, true, true, 1},
        };
        const Setup& s = setups[chapter];
        SetRouteMap(s.stage);
        Hub().m_iCurState = s.hubStage;
        // At hub stage 2 an unset flag makes the villain cut-scene run again on entry, so the flag
        // goes along with the stage. The ghost girl's cut-scene is marked as shown for every
        // chapter, which keeps it from starting in tests about something else.
        Hub().m_bTrailer2Shown = s.hubStage >= 2;
        Hub().m_bTrailer3Shown = true;
        // The played flags of the Piper and Black Widow catches are not touched here. After a new
        // game they are unset, so entering the hub at chapter 8 starts both catches.
        Hub().m_b2CatchMorvaynePlayed = s.catchMorvayne;
        Scene<TScreen_21>(STATE_SCREEN_21).m_bLuringPipeUsed = s.luringPipe;
        Scene<TScreen_30>(STATE_SCREEN_30).m_bTrailer1Played = s.salonTrailer;
        app->GetScene(STATE_SCREEN_40)->m_iCurState = s.bonus;
    }

    // Puts the hub's present members into its saved record, when it has one (its object
    // lists stay as saved).
    void WriteMembersIntoRecord()
    {
        // There may be no record yet, for instance in a new game before the hub has been left.
        // There is then nothing saved that could overwrite the members on entry, so nothing needs
        // to be written.
        TiXmlElement* record = SavedRecord("Screen_06State", "Screen_06State");
        if (!record)
            return;
        // The hub's own field list drives the copy, so a new Bool or Int field is covered without
        // a change here. Any other field type is passed over and would come back with its saved
        // value.
        for (const auto& f : Hub().SavedFields()) {
            if (f.type == TChapterScene::TSavedField::Bool)
                record->SetAttribute(f.name.c_str(), *static_cast<const bool*>(f.member) ? "1" : "0");
            else if (f.type == TChapterScene::TSavedField::Int)
                record->SetAttribute(f.name.c_str(), *static_cast<const int*>(f.member));
        }
        // The stage belongs to the base class and is stored in this child element, not among the
        // fields above. Without this step the hub would be entered with its old stage, and
        // SetChapter would have no effect on it.
        if (TiXmlElement* base = record->FirstChildElement("HiddenObjectGame"))
            base->SetAttribute("m_iCurState", Hub().m_iCurState);
    }

    // Writes a scene's record into the save document, as leaving it would.
    void KeepInSave(int state) { SceneScreen(app->GetScene(state))->SaveState(); }

    std::vector<std::string> Hint(HubHintLog& recorder)
    {
        recorder.hints.clear();
        // The recorder is usually a local variable of the test, so the hub may hold its address
        // only for this one call. The application's own hint manager is put back before returning.
        Hub().SetHintManager(&recorder);
        // The return value is taken up by the hints, so MakeHint's answer is kept in a member. It
        // describes the latest call to Hint only and must be read before the next one.
        lastHintAnswer = Hub().MakeHint();
        Hub().SetHintManager(&app->HintManager());
        return recorder.hints;
    }
    bool lastHintAnswer = false;
};

// ---- the chapter rule and the doors ----

TEST_F(Screen06, ChapterRuleFollowsTheRouteMapAndTheStoryFlags)
{
    struct Case {
        int stage, hubStage;
        bool catchMorvayne, luringPipe, salonTrailer;
        int bonus, chapter;
    };
    // Stages 2, 4, 6 and 8 each cover two chapters, and one further condition decides: hub stage
    // 2, the first catch, the luring pipe, the salon trailer. Stage 4 gives 3 without the catch
    // and 4 with it. At the odd stages 3, 5, 7 and 9 the rows leave that condition unset and still
    // expect the higher chapter. The last row reaches chapter 10 through the bonus state alone,
    // with stage -1.
    const Case cases[] = {
        {0, 0, false, false, false, 0, 0},  {1, 0, false, false, false, 0, 0},  {2, 1, false, false, false, 0, 1},
        {2, 2, false, false, false, 0, 2},  {3, 0, false, false, false, 0, 2},  {4, 2, false, false, false, 0, 3},
        {4, 2, true, false, false, 0, 4},   {5, 2, false, false, false, 0, 4},  {6, 2, true, false, false, 0, 5},
        {6, 2, true, true, false, 0, 6},    {7, 2, false, false, false, 0, 6},  {8, 2, true, true, false, 0, 7},
        {8, 2, true, true, true, 0, 8},     {9, 2, false, false, false, 0, 8},  {10, 2, false, false, false, 0, 9},
        {11, 2, true, true, true, 0, 0},    {11, 2, true, true, true, 1, 10},   {-1, 0, false, false, false, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " hub " << c.hubStage << " bonus " << c.bonus);
        // The scenes live through the whole loop, so each pass writes all five inputs. One left
        // out would keep its value from the row before and could change the result.
        SetRouteMap(c.stage);
        Hub().m_iCurState = c.hubStage;
        Hub().m_b2CatchMorvaynePlayed = c.catchMorvayne;
        Scene<TScreen_21>(STATE_SCREEN_21).m_bLuringPipeUsed = c.luringPipe;
        Scene<TScreen_30>(STATE_SCREEN_30).m_bTrailer1Played = c.salonTrailer;
        app->GetScene(STATE_SCREEN_40)->m_iCurState = c.bonus;
        // The hub is never entered in this test: the rule works on the scene objects' members and
        // not on the saved record.
        EXPECT_EQ(app->ComputeCurrentChapter(), c.chapter);
    }
}

TEST_F(Screen06, EachChapterShowsItsOwnDoor)
{
    const char* const doors[] = {"Target_Screen_06_p1", "Target_Screen_07", "Target_Screen_15", "Target_Screen_20",
                                 "Target_Screen_26",    "Target_Screen_31"};
    // Which of the doors above shows, chapter by chapter.
    const char* const shown[] = {"Target_Screen_06_p1", "Target_Screen_07", "Target_Screen_06_p1",
                                 "Target_Screen_15",    "Target_Screen_06_p1", "Target_Screen_20",
                                 "Target_Screen_06_p1", "Target_Screen_26", "Target_Screen_06_p1",
                                 "Target_Screen_31",    nullptr};
    for (int chapter = 0; chapter <= 10; ++chapter) {
        SCOPED_TRACE(chapter);
        SetChapter(chapter);
        ASSERT_EQ(app->ComputeCurrentChapter(), chapter);
        EnterHub();
        // The null check comes before the comparison because a std::string must not be built from
        // a null pointer. All six doors are checked in each chapter, so a door left over from the
        // previous chapter fails as well.
        for (const char* door : doors)
            EXPECT_EQ(Visible(door), shown[chapter] && std::string(door) == shown[chapter]) << door;
        EXPECT_TRUE(Visible("Target_Screen_37"));
        EXPECT_TRUE(Visible("Target_Back"));
        // Leaving makes the next pass a real entry. If the hub stayed current, EnterHub would skip
        // writing the next chapter's flags into the record.
        SwitchTo(STATE_SCREEN_37);
    }
}

TEST_F(Screen06, TheCityDoorSwingsOpenOncePerStage)
{
    SetRouteMap(2);
    EnterHub();
    // The member keeps the route map stage for which the door was last opened, not a yes or no.
    // Stage 2 is remembered here, so the door stays still until the stage becomes 4 further down.
    EXPECT_EQ(Hub().m_iDoorToCityOpened, 2);
    EXPECT_TRUE(GameAnim::IsPlaying(kOpenDoorToCity));
    Seconds(1.5);
    EXPECT_FALSE(GameAnim::IsPlaying(kOpenDoorToCity));

    ReenterHub();
    EXPECT_FALSE(GameAnim::IsPlaying(kOpenDoorToCity)) << "the same stage does not open the door again";
    // The stage was set on the live route map, which this test does not enter. It has to be
    // written into the save by hand, or the reload would bring back the older stage.
    KeepInSave(STATE_SCREEN_06P1);
    ASSERT_TRUE(Reload());
    Seconds(1.0);
    EXPECT_EQ(Hub().m_iDoorToCityOpened, 2);
    EXPECT_FALSE(GameAnim::IsPlaying(kOpenDoorToCity)) << "nor after loading the game";

    SetChapter(3);
    ReenterHub();
    // Chapter 3 stands for route map stage 4, and it is the 4 that is stored. As it differs from
    // the remembered 2, the door swings open again.
    EXPECT_EQ(Hub().m_iDoorToCityOpened, 4);
    EXPECT_TRUE(GameAnim::IsPlaying(kOpenDoorToCity));
    EXPECT_TRUE(Visible("Target_Screen_15"));
}

TEST_F(Screen06, TheCityDoorSwingsUnderTheMouseOnlyForItsOwnStage)
{
    SetRouteMap(2);
    EnterHub();
    ASSERT_TRUE(Hub().IsCityDoorOpen());
    ASSERT_TRUE(GameAnim::IsPlaying(kOpenDoorToCity));
    // The handler is called directly with only the sender filled in, which makes the test
    // independent of where the door widget lies on the screen.
    hxCallbackArgs over;
    over.sender = Widget("Target_Screen_07");
    Hub().OnTargetObjectMouseEnter(&over);
    Seconds(0.3);
    EXPECT_EQ(Hub().m_doorSpring.position, 0.0f) << "not while the door swings open";
    // No second enter event is sent. The spring still reaches 1, which shows that an enter during
    // the opening animation is remembered and takes effect once that animation has ended.
    Seconds(1.5); // the door has swung open; the spring follows the mouse now
    EXPECT_NEAR(Hub().m_doorSpring.position, 1.0f, 0.01f);
    // Position 0 to 1 maps to frames 0 to 20, so a spring that has come to 0.99 stands at about
    // frame 19.8. The bound of 19 leaves room for that last stretch.
    EXPECT_GE(GameAnim::CurrentFrame("screen\\Screen_06\\d_open.xml"), 19.0f) << "frames 0 to 20 follow the spring";
    Hub().OnTargetObjectMouseLeave(&over);
    Seconds(1.0);
    EXPECT_NEAR(Hub().m_doorSpring.position, 0.0f, 0.01f);

    // Another city's door widget leaves the spring alone.
    over.sender = Widget("Target_Screen_15");
    Hub().OnTargetObjectMouseEnter(&over);
    Seconds(0.5);
    EXPECT_EQ(Hub().m_doorSpring.target, 0.0f);
}

// ---- cut-scenes and catches ----

TEST_F(Screen06, GhostGirlThenVillainCutScenesMoveTheStage)
{
    SetRouteMap(2);
    // The gallery's trailer is what the ghost girl's cut-scene waits for. With it played and the
    // route map at stage 2, entering moves the hub to stage 1 at once, before the cut-scene is
    // over.
    Gallery().m_bTrailer1Played = true;
    EnterHub();
    EXPECT_EQ(Hub().m_iCurState, 1);
    Seconds(1.2); // the cut-scene's start; its first phrase comes from the folder's phrase file
    EXPECT_EQ(Prop("Phrase1", "Text"), "The girl from the gallery... she left me a medallion.");
    ASSERT_TRUE(Click("TRAILER_06_2_skip"));
    Seconds(1.5);
    EXPECT_TRUE(Hub().m_bTrailer3Shown);
    // The medallion and the journal task arrive although the cut-scene was skipped, so skipping
    // must run the same closing work as watching it to the end.
    EXPECT_TRUE(app->Inventory().HasItem("inventory_Marys_medallion"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_06_Ghost-girl"));
    EXPECT_EQ(app->ComputeCurrentChapter(), 1);

    // The villain cut-scene waits for the first city's last scene.
    ReenterHub();
    EXPECT_EQ(Hub().m_iCurState, 1);
    Scene<TScreen_12>(STATE_SCREEN_12).m_bTrailer1Shown = true;
    ReenterHub();
    // The stage rises when the cut-scene begins, and the chapter with it. The shown flag is set
    // only at the end, and this gap between the two lets an interrupted cut-scene be recognised on
    // the next visit.
    EXPECT_EQ(Hub().m_iCurState, 2);
    EXPECT_EQ(app->ComputeCurrentChapter(), 2);

    // Broken off by leaving, it runs again on the next visit.
    ReenterHub();
    EXPECT_FALSE(Hub().m_bTrailer2Shown);
    ASSERT_TRUE(Click("TRAILER_06_V1_BLUEBEARD_skip"));
    Seconds(1.5);
    EXPECT_TRUE(Hub().m_bTrailer2Shown);
    EXPECT_TRUE(app->HasJournalTask("task_loc_06_BlueBeard_V1_Consumed"));
    EXPECT_EQ(TargetKind("Target_zoom_1"), 0) << "the cut-scene's end takes zoom 1 away";
    EXPECT_TRUE(Visible("Target_zoom_2"));
    EXPECT_TRUE(Visible("Target_Screen_06_p1"));
    EXPECT_FALSE(Visible("Target_Screen_07"));
}

TEST_F(Screen06, EachCatchRunsOnceAndResumesAfterASave)
{
    SetChapter(3);
    // This trailer is the condition for the Morvayne catch at chapter 3. It and the route map
    // stage are set on live objects, so both scenes are written into the save; otherwise the
    // reloads below would lose them.
    Scene<TScreen_18>(STATE_SCREEN_18).m_bTrailer1Played = true;
    KeepInSave(STATE_SCREEN_18);
    KeepInSave(STATE_SCREEN_06P1);
    // The stone is given only to see it go: starting the catch takes it from the inventory, before
    // the catch has ended.
    GiveItem("inventory_philosophers'_stone", "Philosophers Stone");
    EnterHub();
    ASSERT_TRUE(GameAnim::IsPlaying(kCatchMorvayne));
    EXPECT_EQ(TargetKind("Target_zoom_5"), TChapterScene::kCursorZoom);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_philosophers'_stone"));
    EXPECT_TRUE(Visible("back_CITY")) << "the town shows while a catch plays";
    Seconds(0.5);
    const float savedFrame = GameAnim::CurrentFrame(kCatchMorvayne);
    ASSERT_GT(savedFrame, 5.0f);

    // Leaving saves the running catch; the reloaded game goes on from its frame.
    ASSERT_TRUE(Reload());
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    EXPECT_FALSE(Hub().m_b2CatchMorvaynePlayed);
    ASSERT_TRUE(GameAnim::IsPlaying(kCatchMorvayne));
    // The record stores the frame without its fraction. A catch left at frame 37.6 resumes at 37,
    // which is less than one frame back, hence the allowance of 1.
    EXPECT_GE(GameAnim::CurrentFrame(kCatchMorvayne), savedFrame - 1.0f) << "saved as a whole frame";
    Seconds(1.0); // past the fade-in: the resumed catch is not started over
    EXPECT_GT(GameAnim::CurrentFrame(kCatchMorvayne), savedFrame + 20.0f);
    Seconds(2.0);
    // The played flag is set by the end of the catch, not its start, and it is this flag that
    // moves stage 4 from chapter 3 to chapter 4.
    EXPECT_TRUE(Hub().m_b2CatchMorvaynePlayed);
    EXPECT_EQ(app->ComputeCurrentChapter(), 4);

    // Played once: not again, and its still picture is cleared on every load.
    ASSERT_TRUE(Reload());
    Seconds(1.0);
    EXPECT_FALSE(GameAnim::IsPlaying(kCatchMorvayne));
    EXPECT_FALSE(Visible("06_2_catch_Morvayne"));
    EXPECT_EQ(Prop("06_2_catch_Morvayne", "Image"), "");
    EXPECT_TRUE(Visible("Target_zoom_5"));
}

TEST_F(Screen06, LaterCatchesFollowTheirChaptersFlags)
{
    SetChapter(8);
    // The Piper catch follows the luring pipe and the Black Widow catch the salon trailer. Neither
    // has played yet, so one entry starts both side by side, while the first catch is already
    // marked as played and stays still.
    Hub().m_b2CatchMorvaynePlayed = true;
    Scene<TScreen_21>(STATE_SCREEN_21).m_bLuringPipeUsed = true;
    Scene<TScreen_30>(STATE_SCREEN_30).m_bTrailer1Played = true;
    EnterHub();
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_06\\3_catch_Piper.xml"));
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_06\\4_catch_Black_Widow.xml"));
    EXPECT_FALSE(GameAnim::IsPlaying(kCatchMorvayne));
    Seconds(2.5);
    EXPECT_TRUE(Hub().m_b3CatchPiperPlayed);
    EXPECT_TRUE(Hub().m_b4CatchBlackWidowPlayed);
    EXPECT_TRUE(Visible("Target_zoom_6"));
    EXPECT_TRUE(Visible("Target_zoom_7"));
    EXPECT_FALSE(Visible("Target_zoom_5")) << "zoom 5 belongs to chapters up to 4";
}

// A player who left the hub while the Black Widow's catch played (or asked the hint then)
// is sent back for her silhouette: the hub's hint points at the zoom the catch leaves, the
// corridor's at the hub; back in the hub the catch plays again and leaves the zoom.
TEST_F(Screen06, ACatchLeftBeforeItsEndIsHintedFromTheHubAndTheCorridor)
{
    // The stored save is put where the game looks for its own. The folder is created first because
    // copying a file does not create missing folders, and an existing save is overwritten.
    std::filesystem::create_directories(std::filesystem::path(SavePath()).parent_path());
    std::filesystem::copy_file(std::filesystem::path(GV_SAVES_DIR) / "castle_road_chapter.xml", SavePath(),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(LoadGame()); // the hub as chapter 8 begins, the catch due
    ASSERT_EQ(app->State(), STATE_SCREEN_06);
    // The corridor's book read to its end, its letter taken: nothing left there.
    TiXmlElement* book = SavedRecord("Screen_02State", "Screen_02State");
    // The flags go into the save record and not onto the live corridor scene, because entering the
    // corridor restores it from that record. With nothing left to do there, its hint has to point
    // onwards.
    ASSERT_NE(book, nullptr);
    for (const char* flag : {"m_bBookPages1Used", "m_bBookPages3Used", "m_bLetterTaken"})
        book->SetAttribute(flag, "1");
    book->SetAttribute("m_iCurPage", 9);
    Seconds(1.0);
    ASSERT_TRUE(GameAnim::IsPlaying(kCatchBlackWidow));
    HubHintLog r;
    EXPECT_EQ(Hint(r), std::vector<std::string>{"Target_zoom_7"});
    SwitchTo(STATE_SCREEN_02);
    Seconds(1.0);
    // Leaving in the middle must not count as having seen the catch. If it did, the catch would
    // not run again and the corridor would have no reason to send the player back.
    ASSERT_FALSE(Hub().m_b4CatchBlackWidowPlayed);
    HintRecorder corridor;
    THiddenObjectGame* scene = app->GetScene(STATE_SCREEN_02);
    scene->SetHintManager(&corridor);
    EXPECT_FALSE(scene->MakeHint());
    // The recorder is a local variable, so the corridor gets the application's manager back before
    // the test goes on.
    scene->SetHintManager(&app->HintManager());
    EXPECT_EQ(corridor.first, "Target_Screen_06");
    SwitchTo(STATE_SCREEN_06);
    // The four seconds span the fade-in and the whole catch, which sets its played flag only when
    // it ends.
    Seconds(4.0);
    EXPECT_TRUE(Hub().m_b4CatchBlackWidowPlayed);
    EXPECT_TRUE(Visible("Target_zoom_7"));
    EXPECT_EQ(Hint(r), std::vector<std::string>{"Target_zoom_7"});
}

// ---- zooms, items and the side door ----

TEST_F(Screen06, ZoomsFiveToSevenAreNeverReopenedFromASave)
{
    SetChapter(4);
    // With both catches marked as played, none starts on entry and zoom 5 can be opened
    // undisturbed.
    Hub().m_b2CatchMorvaynePlayed = true;
    Hub().m_b3CatchPiperPlayed = true;
    EnterHub();
    // The opener is registered by hand, so the test does not depend on the hub's own rule for
    // offering it.
    Hub().AddTargetObject("Target_zoom_5", TChapterScene::kCursorZoom);
    OpenZoom(5);
    ASSERT_TRUE(Hub().m_bZoom5);
    ASSERT_TRUE(Reload());
    Seconds(1.0);
    // The saved record has fields for zooms 1 to 4 only, so an open zoom 5 leaves no trace to be
    // restored from.
    EXPECT_FALSE(Hub().m_bZoom5);
    EXPECT_FALSE(Visible("z5_Morvayne_silhouette"));

    // Zoom 2 and the others of the record do come back.
    SetChapter(2);
    // Going back from chapter 4 to 2 works because SetChapter rewrites every input of the chapter
    // rule, and the re-entry carries the hub's share through its record.
    ReenterHub();
    OpenZoom(2);
    ASSERT_TRUE(Reload());
    Seconds(1.0);
    EXPECT_TRUE(Hub().m_bZoom2);
    EXPECT_TRUE(Visible("z2_intricate_key"));
}

TEST_F(Screen06, TheSideDoorChainEndsWithTheWayToTheStoppedCar)
{
    EnterHub();
    OpenZoom(4);
    ASSERT_TRUE(Click("z4_Target_use_door_handle"));
    EXPECT_EQ(app->HintWindow().Text(),
              "If I want to go to tambour I'd better make a replacement for door handle.");
    ASSERT_TRUE(Click("z4_handle"));
    EXPECT_TRUE(Hub().m_bHandleClicked);
    EXPECT_EQ(TargetKind("z4_handle"), 0);

    Carry("inventory_handle_without_dowel", "Handle without Dowel");
    ASSERT_TRUE(Click("z4_Target_use_door_handle"));
    EXPECT_EQ(Carried(), "inventory_handle_without_dowel") << "the broken handle stays on the cursor";
    EXPECT_FALSE(Hub().m_bDoorHandleUsed);
    // The refused handle is still on the cursor, so the cursor is emptied before the next item is
    // carried.
    app->GameCursor().AttachWidget(nullptr, 0, false);

    Carry("inventory_door_handle", "Door Handle");
    ASSERT_TRUE(Click("z4_Target_use_door_handle"));
    EXPECT_TRUE(Hub().m_bDoorHandleUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_door_handle"));
    // The same widget serves two steps. Once the handle is fitted it stays registered with the
    // hand cursor, and the next bare click opens the door.
    EXPECT_EQ(TargetKind("z4_Target_use_door_handle"), TChapterScene::kCursorHand);
    EXPECT_FALSE(Hub().m_bDoorOpened) << "only the next click opens the door";

    ASSERT_TRUE(Click("z4_Target_use_door_handle"));
    EXPECT_TRUE(Hub().m_bDoorOpened);
    // Opening the door swaps the targets: the way to the stopped car is registered while zoom 4's
    // opener and the handle spot go away. This happens at once, whereas the zoom itself closes
    // later.
    EXPECT_EQ(TargetKind("Target_Screen_14"), 6);
    EXPECT_EQ(TargetKind("Target_zoom_4"), 0);
    EXPECT_EQ(TargetKind("z4_Target_use_door_handle"), 0);
    Seconds(3.0); // the particle tail, then the slow close
    EXPECT_FALSE(Hub().m_bZoom4);
    EXPECT_TRUE(Visible("Target_Screen_14"));
    EXPECT_FALSE(Visible("Target_zoom_4"));

    ASSERT_TRUE(Click("Target_Screen_14"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_14);
}

TEST_F(Screen06, LaceOpensTheCurtainsAndTheSecondParisPiece)
{
    EnterHub();
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_Target_use_lace"));
    EXPECT_EQ(app->HintWindow().Text(), "It would be more convenient if I lace them up.");
    // The piece is counted in the list of pickable items, not looked up on the screen. The
    // expected values are exactly 0 and then 1, so registering it twice would fail too.
    const auto parisPiece = [this] {
        return std::count_if(Hub().Pickables().begin(), Hub().Pickables().end(),
                             [](const auto& p) { return p.widgetName == "z3_Paris_puzzle_part2"; });
    };
    EXPECT_EQ(parisPiece(), 0) << "the piece behind the curtains cannot be taken yet";

    Carry("inventory_lace", "Lace");
    ASSERT_TRUE(Click("z3_Target_use_lace"));
    EXPECT_TRUE(Hub().m_bLaceUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_FALSE(app->Inventory().HasItem("inventory_lace"));
    EXPECT_EQ(TargetKind("z3_Target_use_lace"), 0);
    EXPECT_TRUE(Visible("shtork_open"));
    EXPECT_FALSE(Visible("shtork_closed"));
    EXPECT_EQ(parisPiece(), 1);
    ASSERT_TRUE(Click("z3_Paris_puzzle_part2"));
    Seconds(0.5);
    EXPECT_TRUE(Hub().m_bParisPuzzlePartTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_Paris_puzzle_part2"));
    // The opener disappears as soon as the piece is taken, while the zoom stays open for a while.
    // The player therefore cannot open it again during the closing delay.
    EXPECT_EQ(TargetKind("Target_zoom_3"), 0);
    Seconds(3.0);
    EXPECT_FALSE(Hub().m_bZoom3);
}

TEST_F(Screen06, TheFanOpensTheBonnetRemarksAndTheIntricateKeyClosesZoomTwo)
{
    EnterHub();
    EXPECT_EQ(Prop("z1_Target_code_4", "IgnoreMouseClicks"), "1");
    OpenZoom(1);
    ASSERT_TRUE(Click("z1_fan"));
    Seconds(0.5);
    EXPECT_TRUE(Hub().m_bFanTaken);
    EXPECT_TRUE(app->HasJournalTask("task_loc_06_bonnet_code_4"));
    EXPECT_EQ(TargetKind("z1_Target_code_4"), TChapterScene::kCursorUse);
    ASSERT_TRUE(Click("z1_Target_BlueBeard"));
    // rfind with position 0 returns 0 only when the text begins with this phrase. The rest of the
    // remark is left unchecked.
    EXPECT_EQ(app->HintWindow().Text().rfind("Hmm... a couple in front of their house.", 0), 0u);
    Scene<TScreen_12>(STATE_SCREEN_12).m_bMarysMedallionUsed = true;
    // The medallion flag changes while zoom 1 is open, so the mouse settings have to be worked out
    // again. The two overlapping spots then trade places: the remark stops taking clicks and the
    // code spot starts.
    Hub().UpdateParticles();
    EXPECT_EQ(Prop("z1_Target_BlueBeard", "IgnoreMouseClicks"), "1");
    EXPECT_EQ(Prop("z1_Target_code_4", "IgnoreMouseClicks"), "0");
    // Zoom 2's opener lies under zoom 1's picture, which covers it.
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.6);

    // The key closes zoom 2 for good, whatever the silhouette's state.
    SetChapter(2);
    ReenterHub();
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_intricate_key"));
    Seconds(3.5);
    EXPECT_TRUE(Hub().m_bIntricateKeyTaken);
    // The silhouette is still there, so the closing must have come from the key alone.
    EXPECT_FALSE(Hub().m_bBlueBeardSilhoutteTaken);
    EXPECT_FALSE(Hub().m_bZoom2);
    EXPECT_EQ(TargetKind("Target_zoom_2"), 0);
}

TEST_F(Screen06, TheWayBackIgnoresACarriedItemTheDoorsDoNot)
{
    EnterHub();
    Carry("inventory_lace", "Lace");
    // Click reports success even though nothing comes of it, so only the unchanged state shows
    // that the way back was refused.
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    ASSERT_TRUE(Click("Target_Screen_06_p1"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_06P1);

    // With the cursor empty the same click leads to the corridor, which shows that the carried
    // lace was what held it back.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    EnterHub();
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
}

TEST_F(Screen06, SparklesShowOnlyAtDifficultyOne)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        // A new game for each difficulty means that no sparkle can be left over from the pass
        // before.
        NewGame(difficulty);
        EnterHub();
        for (const char* sparkle : {"Particle_Screen_06_p1", "Particle_Screen_37", "Particle_zoom_1", "Particle_zoom_3",
                                    "Particle_zoom_4"})
            EXPECT_EQ(Visible(sparkle), difficulty == 1) << sparkle;
        EXPECT_FALSE(Visible("Particle_Lady")) << "the kerchief is used from the start";
        EXPECT_FALSE(Visible("Particle_zoom_2")) << "zoom 2 waits for the villain cut-scene";
    }
}

TEST_F(Screen06, OnlyADeveloperProfileGetsTheTesterItemsAndTheFirstCatch)
{
    for (const char* player : {"Player", "Tess"}) {
        SCOPED_TRACE(player);
        // The profile name decides. Both passes run with the same list and differ only in the
        // player's name, so the ordinary player shows what a game without the tester's help looks
        // like.
        app->SetDeveloperNames({"Tess"}, {});
        NewGame(1, player);
        EnterHub();
        const bool tester = std::string(player) == "Tess";
        for (const char* item : {"inventory_lace", "inventory_handle_without_dowel", "inventory_door_handle",
                                 "inventory_kerchief"})
            EXPECT_EQ(app->Inventory().HasItem(item), tester) << item;
        // This is the flag the first catch waits for. The tester gets it set, so the catch plays
        // on that same entry.
        EXPECT_EQ(Scene<TScreen_18>(STATE_SCREEN_18).m_bTrailer1Played, tester);
        EXPECT_EQ(GameAnim::IsPlaying(kCatchMorvayne), tester);
    }
}

// ---- the saved record ----

TEST_F(Screen06, TheRecordHoldsTheMembersThenThePlayStatesInOrder)
{
    EnterHub();
    // Both values are set after entry, so it is leaving for the gallery that writes them into the
    // record.
    Hub().m_iDoorToCityOpened = 4;
    Hub().m_bFanTaken = true;
    SwitchTo(STATE_SCREEN_37);
    TiXmlElement* record = SavedRecord("Screen_06State", "Screen_06State");
    ASSERT_NE(record, nullptr);
    std::vector<std::string> attributes;
    for (const TiXmlAttribute* a = record->FirstAttribute(); a; a = a->Next())
        attributes.push_back(a->Name());
    // The comparison covers the order as well as the names. Zooms 5 to 7 have no attribute, and
    // the hub's stage is missing here because it is kept in the HiddenObjectGame child.
    EXPECT_EQ(attributes,
              (std::vector<std::string>{"version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bZoom4", "m_bFanTaken",
                                        "m_bLaceUsed", "m_bParisPuzzlePartTaken", "m_bHandleClicked",
                                        "m_bDoorHandleUsed", "m_bDoorOpened", "m_bTrailer1Shown", "m_bTrailer2Shown",
                                        "m_bTrailer3Shown", "m_bKerchiefUsed", "m_bBlueBeardSilhoutteTaken",
                                        "m_bIntricateKeyTaken", "m_iDoorToCityOpened", "m_b2CatchMorvaynePlayed",
                                        "m_b3CatchPiperPlayed", "m_bMorvayneSilhouetteTaken", "m_bPiperTaken",
                                        "m_bBlackWidowTaken", "m_b4CatchBlackWidowPlayed"}));
    EXPECT_STREQ(record->Attribute("m_bTrailer1Shown"), "1");
    EXPECT_STREQ(record->Attribute("m_bKerchiefUsed"), "1");
    EXPECT_STREQ(record->Attribute("m_iDoorToCityOpened"), "4");
    std::vector<std::string> children;
    for (const TiXmlElement* e = record->FirstChildElement(); e; e = e->NextSiblingElement())
        children.push_back(e->Value());
    // An XML element name may not begin with a digit, so the catches' play states carry an x in
    // front: 2_catch_Morvayne becomes x2_catch_Morvayne. The base class's element comes after the
    // play states.
    EXPECT_EQ(children, (std::vector<std::string>{"open_door_to_city", "x2_catch_Morvayne", "x3_catch_Piper",
                                                  "x4_catch_Black_Widow", "use_lace", "z4_fall_off", "z4_open_door",
                                                  "z4_use_door_handle", "HiddenObjectGame"}));

    // The flags-only load of the file gives every member back before the hub is entered.
    ASSERT_TRUE(SaveGame());
    // The new game resets the members first, so the values checked below can only have come from
    // the file.
    NewGame();
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_EQ(Hub().m_iDoorToCityOpened, 4);
    EXPECT_TRUE(Hub().m_bFanTaken);
}

// ---- hints and pending work ----

TEST_F(Screen06, HintsInsideZoomsGoToTheirWorkOrTheCloseControl)
{
    EnterHub();
    HubHintLog r;
    struct Case {
        const char* what;
        int zoom;
        // A plain function pointer takes only lambdas that capture nothing, which is why the hub
        // and the application are passed in as arguments.
        void (*set)(TScreen_06&, GameApp&);
        std::vector<std::string> hints;
        bool answer;
    };
    // The point "112,273" stands for the close control, hinted when the zoom offers no work the
    // player can do now. Hints at a usable spot answer true and the close control answers false.
    // An empty list does not settle the answer: it is false for zoom 2 with its key left and true
    // for zoom 5 with its silhouette there.
    const Case cases[] = {
        {"zoom 1, fan gone", 1, [](TScreen_06& h, GameApp&) { h.m_bFanTaken = true; }, {"112,273"}, false},
        {"zoom 2, key left", 2, [](TScreen_06& h, GameApp&) { h.m_bBlueBeardSilhoutteTaken = true; }, {}, false},
        {"zoom 2, both taken", 2,
         [](TScreen_06& h, GameApp&) { h.m_bBlueBeardSilhoutteTaken = h.m_bIntricateKeyTaken = true; }, {"112,273"},
         false},
        {"zoom 3, lace held", 3,
         [](TScreen_06&, GameApp& a) { a.Inventory().AddItem("Lace", "inventory_lace", nullptr, false, false); },
         {"z3_Target_use_lace"}, true},
        {"zoom 3, no lace", 3, [](TScreen_06&, GameApp&) {}, {"112,273"}, false},
        {"zoom 4, handle on", 4, [](TScreen_06&, GameApp&) {}, {"z4_handle"}, true},
        {"zoom 4, door handle held", 4,
         [](TScreen_06& h, GameApp& a) {
             h.m_bHandleClicked = true;
             a.Inventory().AddItem("Door Handle", "inventory_door_handle", nullptr, false, false);
         },
         {"z4_Target_use_door_handle"}, true},
        {"zoom 4, handle fitted", 4, [](TScreen_06& h, GameApp&) { h.m_bHandleClicked = h.m_bDoorHandleUsed = true; },
         {"z4_Target_use_door_handle"}, true},
        {"zoom 4, nothing held", 4, [](TScreen_06& h, GameApp&) { h.m_bHandleClicked = true; }, {"112,273"}, false},
        {"zoom 5, silhouette there", 5, [](TScreen_06&, GameApp&) {}, {}, true},
        {"zoom 6, silhouette taken", 6, [](TScreen_06& h, GameApp&) { h.m_bPiperTaken = true; }, {"112,273"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewGame();
        EnterHub();
        // The case is applied after entering, since the entry would otherwise restore the hub from
        // its record over these flags.
        c.set(Hub(), *app);
        // The pickable hint is not this table's subject: the zoom's items are taken away.
        for (auto& p : Hub().Pickables())
            p.bVisible = false;
        // The zoom is opened directly, so a case does not need a chapter in which the zoom's
        // opener is offered.
        Hub().ShowZoom(c.zoom, true, false);
        EXPECT_EQ(Hint(r), c.hints);
        EXPECT_EQ(lastHintAnswer, c.answer);
    }
}

TEST_F(Screen06, HintsOutsideZoomsFollowTheStoryOrderThenTheOpenDoors)
{
    // The doubles stay in the catalogue, so each NewGame in the loop below creates them again.
    InstallPendingDoubles();
    HubHintLog r;
    struct Case {
        const char* what;
        int chapter;
        void (*set)(TScreen_06&, GameApp&);
        std::set<int> pending;
        std::string hint;
    };
    // The hub's own work comes before any door: in the first row the gallery has work too, yet the
    // fan in zoom 1 wins. Among the doors the stopped car beats the route map, as keys 114 and
    // 1061 are both pending there. In chapter 10 pending cities and the map give no hint.
    const Case cases[] = {
        {"the fan first", 0, [](TScreen_06&, GameApp&) {}, {137}, "Target_zoom_1"},
        {"zoom 2 after the villain", 2, [](TScreen_06& h, GameApp&) { h.m_bFanTaken = true; }, {}, "Target_zoom_2"},
        {"lace held", 0,
         [](TScreen_06& h, GameApp& a) {
             h.m_bFanTaken = true;
             a.Inventory().AddItem("Lace", "inventory_lace", nullptr, false, false);
         },
         {}, "Target_zoom_3"},
        {"no lace, no villain yet: the gallery", 0, [](TScreen_06& h, GameApp&) { h.m_bFanTaken = true; }, {137},
         "Target_Screen_37"},
        {"the old handle after the villain", 2,
         [](TScreen_06& h, GameApp&) { h.m_bFanTaken = h.m_bBlueBeardSilhoutteTaken = h.m_bIntricateKeyTaken = true; },
         {}, "Target_zoom_4"},
        {"a silhouette left after a catch", 4,
         [](TScreen_06& h, GameApp&) {
             h.m_bFanTaken = h.m_bBlueBeardSilhoutteTaken = h.m_bIntricateKeyTaken = true;
             h.m_bHandleClicked = true;
             h.m_b2CatchMorvaynePlayed = true;
         },
         {}, "Target_zoom_5"},
        {"the stopped car before the route map", 0,
         [](TScreen_06& h, GameApp&) { h.m_bFanTaken = h.m_bDoorOpened = true; }, {114, 1061}, "Target_Screen_14"},
        {"the route map", 0, [](TScreen_06& h, GameApp&) { h.m_bFanTaken = true; }, {1061}, "Target_Screen_06_p1"},
        {"the first city", 1, [](TScreen_06& h, GameApp&) { h.m_bFanTaken = true; }, {107}, "Target_Screen_07"},
        {"the castle", 9, [](TScreen_06& h, GameApp&) { Settled(h); }, {131}, "Target_Screen_31"},
        {"chapter 10: no city, no map", 10, [](TScreen_06& h, GameApp&) { Settled(h); },
         {1061, 107, 115, 120, 126, 131}, ""},
        {"the corridor is never hinted", 0, [](TScreen_06& h, GameApp&) { h.m_bFanTaken = true; }, {102}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewGame();
        SetChapter(c.chapter);
        ASSERT_EQ(app->ComputeCurrentChapter(), c.chapter);
        EnterHub();
        c.set(Hub(), *app);
        for (auto& p : Hub().Pickables())
            p.bVisible = false;
        gPendingKeys = c.pending;
        const std::vector<std::string> hints = Hint(r);
        // An empty string in the table means that no hint at all is expected, which has to be an
        // empty list and not a list holding an empty name.
        EXPECT_EQ(hints, c.hint.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.hint});
        // Outside the zooms the answer is false in every row, even where a hint was given, so the
        // answer cannot be used to tell whether the hub pointed at something.
        EXPECT_FALSE(lastHintAnswer);
    }
}

TEST_F(Screen06, PendingWorkAsksTheScenesBehindTheDoorsInOrderWithOneList)
{
    InstallPendingDoubles();
    struct Case {
        int chapter;
        bool doorOpened;
        std::vector<int> asked;
    };
    // The gallery is asked first, then the stopped car if its door is open. The route map comes
    // before the corridor, but a city comes after it: chapter 0 gives 137, 1061, 102 and chapter 1
    // gives 137, 102, 107. Chapter 10 has neither map nor city.
    const Case cases[] = {
        {0, false, {137, 1061, 102}},
        {0, true, {137, 114, 1061, 102}},
        {1, false, {137, 102, 107}},
        {5, true, {137, 114, 102, 120}},
        {10, true, {137, 114, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        NewGame();
        SetChapter(c.chapter);
        TScreen_06& hub = Hub();
        // The hub's own unfinished work would answer true before any door was asked, so it is all
        // marked as done first.
        Settled(hub);
        hub.m_bDoorOpened = c.doorOpened;
        gAsked.clear();
        std::vector<int> visited;
        EXPECT_FALSE(hub.HasPendingActions(visited));
        EXPECT_EQ(gAsked, c.asked);
        // The hub enters its own key, 106, before it asks the others. That entry stops the walk
        // when a scene behind a door leads back to the hub.
        std::vector<int> expected = {106};
        expected.insert(expected.end(), c.asked.begin(), c.asked.end());
        EXPECT_EQ(visited, expected) << "every scene was asked with the same list";

        // The hub's own open action answers before any door is asked; 106 listed: false at once.
        gAsked.clear();
        hub.m_bFanTaken = false;
        std::vector<int> fresh;
        EXPECT_TRUE(hub.HasPendingActions(fresh));
        EXPECT_TRUE(gAsked.empty());
        // The list still holds 106 from the call before, so the answer is false although the fan
        // is waiting. A caller must start each new question with an empty list.
        EXPECT_FALSE(hub.HasPendingActions(fresh));
    }
}

TEST_F(Screen06, CollectingReachesTheGalleryTheStoppedCarOneWayOnAndTheCorridor)
{
    struct Case {
        const char* what;
        int chapter;
        bool doorOpened;
        bool beforeVillain;
        std::vector<int> collected;
    };
    // This test runs on the real scenes, so the keys include what a city reaches in turn. The
    // stopped car comes before the city and the corridor last: with the side door open, chapter 1
    // starts with 106, 114, 107.
    const Case cases[] = {
        // The route map hands the list back to the hub, adding no key of its own; the gallery
        // (137) is walked but never listed, so the chapter map never shows it.
        {"start", 0, false, false, {106, 102}},
        // The street goes on to the theatre square, which reaches the mansion (109).
        {"first city, side door open", 1, true, false, {106, 114, 107, 108, 109, 102}},
        {"lodge", 3, false, false, {106, 115, 102}},
        {"chapter 10", 10, true, false, {106, 114, 102}},
        {"before the villain cut-scene", 1, false, true, {106, 107}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewGame();
        SetChapter(c.chapter);
        Hub().m_bDoorOpened = c.doorOpened;
        // Hub stage 1 together with the trailer of TScreen_12 is the point where the villain
        // cut-scene is due. The walk then takes in the city but leaves out the corridor.
        if (c.beforeVillain) {
            Hub().m_iCurState = 1;
            Scene<TScreen_12>(STATE_SCREEN_12).m_bTrailer1Shown = true;
        }
        std::vector<int> visited;
        Hub().CollectScreens(visited);
        // What the corridor reaches in turn is the corridor's own answer.
        ASSERT_GE(visited.size(), c.collected.size());
        EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + std::ptrdiff_t(c.collected.size())), c.collected);
        if (c.beforeVillain) {
            EXPECT_EQ(std::count(visited.begin(), visited.end(), 102), 0);
        }
        const std::vector<int> once = visited;
        // The second walk gets the list of the first, finds the hub in it and stops at once. This
        // keeps walks through scenes that lead back to each other from going round without end.
        Hub().CollectScreens(visited);
        EXPECT_EQ(visited, once) << "a listed hub adds nothing";
    }
}

} // namespace
} // namespace gvtest
