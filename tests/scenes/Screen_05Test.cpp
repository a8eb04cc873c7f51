// The steam room on its own layouts: the cut-scene gate, the oil filler, the steam valves
// in any order, the letter and its stamp, hints and pending work.
#include "game/GameAnim.h"
#include "scenes/castle/Screen_37.h"
#include "scenes/opening/Screen_04.h"
#include "scenes/opening/Screen_05.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the steam room through the SceneTest harness: a test starts a game, enters the room, opens
// a zoom, then presses spots or carries items to them, and reads the outcome from the room's
// fields, its target and pickable lists, widget properties and the saved record. Start leaves the
// cut-scene still to come, while EnterAfterCutScene skips it by setting its flag before the entry.
// The waits given to Seconds let zooms, pickups and screen changes run to their end before the
// next press or check. Hint requests go to a recorder that the tests read back.
class SteamRoom : public SceneTest {
protected:
    TScreen_05& Room() { return Scene<TScreen_05>(STATE_SCREEN_05); }

    // A new game with the start-up chain stopped, so that it cannot switch the state later.
    void Start(int difficulty = 1)
    {
        GameAnim::StopAll();
        NewGame(difficulty);
    }

    // Writes the flag straight onto the gallery's scene object, so a test can make the cut-scene
    // due without entering the gallery.
    void SetGallerySilhouetteUsed(bool used) { Scene<TScreen_37>(STATE_SCREEN_37).m_bBlackWidowSilhouetteUsed = used; }

    // The room after its cut-scene: both zooms can be opened.
    void EnterAfterCutScene(int difficulty = 1)
    {
        Start(difficulty);
        // Set before the entry, so that the room is entered with its cut-scene already behind it
        // and the gallery's flag plays no part.
        Room().m_bTrailer1Shown = true;
        SwitchTo(STATE_SCREEN_05);
        Seconds(1.2);
    }

    // Takes 1 for the oil filler or 2 for the valves. A failed ASSERT leaves only this helper, so
    // the calling test still runs on with the zoom closed.
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
        ASSERT_TRUE(Room().IsZoomOpen(k));
    }

    // The result of the press is not checked here, because some tests use an item the room must
    // refuse; the caller judges by the room's flags.
    void Use(const std::string& item, const std::string& spot)
    {
        Carry(item);
        Click(spot);
    }

    std::string Line() { return Prop("hint_text", "Text"); }

    // Looks in the room's own target list, not at the widget, so it tells a spot the room has
    // dropped from one that is merely hidden.
    bool Registered(const std::string& target)
    {
        const auto& t = Room().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == target; });
    }

    // Clears the recorder first, so that hints.first afterwards belongs to this request alone and
    // stays empty if nothing was hinted. Returns what MakeHint says.
    bool Hint()
    {
        hints.Clear();
        Room().SetHintManager(&hints);
        return Room().MakeHint();
    }

    // The room is handed the address of this recorder, so it is a member that lives as long as the
    // test and not a local of Hint().
    HintRecorder hints;
};

TEST_F(SteamRoom, TheGallerysSilhouetteComesWithALoadedGame)
{
    Start();
    // The gallery's record as a game saved in a later chapter holds it; the gallery itself
    // is never entered.
    TiXmlElement* root = app->GetSaveRootElement();
    ASSERT_NE(root, nullptr);
    // A scene's record sits inside an outer element, here with the same name for both. The Saved
    // and SavedRecord calls name the same two levels.
    auto* outer = new TiXmlElement("Screen_37State");
    auto* inner = new TiXmlElement("Screen_37State");
    inner->SetAttribute("version", "1");
    inner->SetAttribute("m_bBlackWidowSilhouetteUsed", "1");
    // LinkEndChild hands the element to its parent, which frees it with the tree, so nothing is
    // deleted here.
    outer->LinkEndChild(inner);
    root->LinkEndChild(outer);
    // Since the gallery is never entered, the flag checked next can only have come from the load.
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(Scene<TScreen_37>(STATE_SCREEN_37).m_bBlackWidowSilhouetteUsed);

    std::vector<int> keys;
    EXPECT_TRUE(Room().HasPendingActions(keys)) << "the cut-scene is due";
    SwitchTo(STATE_SCREEN_05);
    Seconds(6);
    // Read only after six seconds, so the check does not depend on the moment within the cut-scene
    // at which the flag is set.
    EXPECT_TRUE(Room().m_bTrailer1Shown);
}

TEST_F(SteamRoom, TheCutScenePlaysOnceOnlyAfterTheGallerysSilhouette)
{
    Start();
    SwitchTo(STATE_SCREEN_05);
    // As long a wait as the later entry gets, so a cut-scene that wrongly started would have shown
    // itself.
    Seconds(6);
    EXPECT_FALSE(Room().m_bTrailer1Shown) << "the gallery's silhouette is not in place";
    EXPECT_FALSE(Visible("Target_zoom_2"));
    EXPECT_FALSE(Visible("Particle_zoom_2"));
    EXPECT_FALSE(Visible("fog1_ani"));

    SetGallerySilhouetteUsed(true);
    // The gallery's flag has changed while the player stands in the room, so the test goes out and
    // back in to give it a fresh entry.
    SwitchTo(STATE_SCREEN_04);
    SwitchTo(STATE_SCREEN_05);
    Seconds(6);
    EXPECT_TRUE(Room().m_bTrailer1Shown);
    EXPECT_TRUE(app->HasJournalTask("task_loc_05_about_Orlok_Ostrevan_Olivia"));
    EXPECT_TRUE(Visible("Target_zoom_2"));
    EXPECT_TRUE(Visible("fog1_ani"));
    EXPECT_TRUE(Visible("fog3_ani"));

    // Not again on the next entry.
    SwitchTo(STATE_SCREEN_04);
    SwitchTo(STATE_SCREEN_05);
    Seconds(2);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Trailer_05_Ostrevan_n_Olivia\\start.xml"));
}

TEST_F(SteamRoom, ValvesCloseInAnyOrderAndTheSteamThinsAtOneThreeAndFive)
{
    EnterAfterCutScene();
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_fog2_ani"));
    EXPECT_EQ(Line(), "How hot! I'd better wind off the valve to cease this steam.");
    EXPECT_EQ(Room().m_iValveCnt, 0) << "the steam itself closes nothing";

    // Each row is one press, in the order 2, 3, 5, 1, 4, with the fogs expected after it. The
    // first press clears fog3, the third fog2 and the fifth fog1, whichever valves they were.
    const struct {
        int valve;
        bool fog3, fog2, fog1;
    } steps[] = {
        {2, false, true, true}, {3, false, true, true}, {5, false, false, true},
        {1, false, false, true}, {4, false, false, false},
    };
    int closed = 0;
    for (const auto& s : steps) {
        const std::string spot = "z2_Target_click_kran" + std::to_string(s.valve);
        ASSERT_TRUE(Click(spot));
        ++closed;
        EXPECT_EQ(Room().m_iValveCnt, closed);
        // With its spot gone a valve cannot be pressed again, so the count rises once per valve.
        EXPECT_FALSE(Registered(spot)) << "a closed valve's spot goes";
        EXPECT_EQ(Visible("fog3_ani"), s.fog3) << closed;
        EXPECT_EQ(Visible("fog2_ani"), s.fog2) << closed;
        EXPECT_EQ(Visible("fog1_ani"), s.fog1) << closed;
        // The sparkles go by the count and not by which valve was turned. After valves 2 and 3 the
        // count is 2, so sparkles 3, 4 and 5 show while 1 and 2 are hidden, although valve 1 is
        // still open.
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(Visible("z2_Particle_click_kran" + std::to_string(k)), closed < k) << closed << " " << k;
    }
    const auto& p = Room().Pickables();
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](const auto& o) { return o.widgetName == "z2_glove"; }))
        << "the fifth valve uncovers the point tool";
}

TEST_F(SteamRoom, TheValveHintCountsValvesNotWhichAreClosed)
{
    EnterAfterCutScene();
    OpenZoom(2);
    EXPECT_TRUE(Hint());
    // The hinted valve is the count plus one: none closed gives valve 1, and two closed give valve
    // 3.
    EXPECT_EQ(hints.first, "z2_Target_click_kran1");
    ASSERT_TRUE(Click("z2_Target_click_kran2"));
    ASSERT_TRUE(Click("z2_Target_click_kran3"));
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "z2_Target_click_kran3") << "two closed: the third by number, though it is closed";

    // The letter's hints point at the fifth valve's place.
    Room().m_iValveCnt = 5;
    // Progress is set by hand from here on: five valves closed, the tool taken and the letter
    // held, which leaves the letter as the next thing to hint.
    Room().m_bGloveTaken = true;
    GiveItem("inventory_letter", "Letter");
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "z2_Target_click_kran5");
    Room().m_bLetterUsed = true;
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "z2_Target_click_kran5");
    Room().m_bLetterPshshClicked = true;
    EXPECT_TRUE(Hint()) << "the loosened stamp waits on its spot";
    EXPECT_EQ(hints.first, "z2_Target_take_postage-stamp");
}

// A player who takes the hint: the valves are turned where their hints land, and once the
// point tool is taken the letter's two hints land on the fifth valve's place, where the letter
// must be put and then steamed; the loosened stamp's hint lands on its spot.
TEST_F(SteamRoom, TheValvesAndTheLetterTakeWhereTheirHintsLand)
{
    EnterAfterCutScene();
    OpenZoom(2);
    for (int n = 1; n <= 5; ++n) {
        // Asked for anew on each pass, because the hint moves on with the count. Turning the
        // valves where it points closes them in number order, so the hinted valve is still open
        // each time.
        const auto valve = HintSparklePoint();
        // Pressed by position and not by widget name, so the test fails if something else lies
        // over the hinted place.
        ClickAtLayout(valve);
        EXPECT_EQ(Room().m_iValveCnt, n);
    }
    Seconds(1);
    ASSERT_TRUE(Click("z2_glove"));
    Seconds(1);
    GiveItem("inventory_letter", "Letter");
    // Read while the letter is still in the inventory, before it goes onto the cursor.
    const auto letter = HintSparklePoint();
    Carry("inventory_letter");
    ClickAtLayout(letter);
    EXPECT_TRUE(Room().m_bLetterUsed);
    Seconds(1);
    const auto steam = HintSparklePoint();
    // Compared exactly: putting the letter down and steaming it share one place.
    EXPECT_EQ(steam, letter);
    ClickAtLayout(steam);
    EXPECT_TRUE(Room().m_bLetterPshshClicked);
    Seconds(1);
    const auto stamp = HintSparklePoint();
    // A negative x stands for no sparkle, so the test stops here and does not press outside the
    // layout.
    ASSERT_GE(stamp.first, 0) << "the loosened stamp is hinted";
    ClickAtLayout(stamp);
    EXPECT_TRUE(Room().m_bPostageStampTaken);
}

TEST_F(SteamRoom, TheOilerIsFilledOnlyOnceItStandsOnTheFiller)
{
    EnterAfterCutScene();
    OpenZoom(1);
    // Pressed with no oiler in place, the valve only brings up a remark. The same press further
    // down, once the valve and the empty oiler are placed, does the filling.
    ASSERT_TRUE(Click("z1_Target_click_valve2"));
    EXPECT_EQ(Line(), "I'd better put an oiler on a forepart if I need to refill it.");
    EXPECT_FALSE(Room().m_bOilerValveClicked);
    Use("inventory_letter", "z1_Target_use_valve2");
    EXPECT_FALSE(Room().m_bValveUsed) << "another item does nothing";
    // Empties the cursor, so that the refused letter is not still on it when the valve is carried.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    Use("inventory_valve2", "z1_Target_use_valve2");
    EXPECT_TRUE(Room().m_bValveUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_valve2"));
    EXPECT_TRUE(Visible("valve2"));
    Use("inventory_empty_oiler", "z1_Target_use_empty_oiler");
    EXPECT_TRUE(Room().m_bEmptyOilerUsed);
    Seconds(0.6);
    ASSERT_TRUE(Click("z1_Target_click_valve2"));
    EXPECT_TRUE(Room().m_bOilerValveClicked);
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_oiler"));
    EXPECT_TRUE(Room().m_bOilerTaken);
    // With the oiler taken, zoom 1 has nothing left to do: its spot is dropped at once and the
    // zoom closes by itself within the next two seconds.
    EXPECT_FALSE(Registered("Target_zoom_1"));
    Seconds(2);
    EXPECT_FALSE(Room().m_bZoom1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_oiler2"));
}

TEST_F(SteamRoom, TheLetterSpotWaitsForThePointToolAndTheStampIsTakenAtOnce)
{
    EnterAfterCutScene();
    OpenZoom(2);
    for (int n = 1; n <= 5; ++n)
        ASSERT_TRUE(Click("z2_Target_click_kran" + std::to_string(n)));
    // All five valves are closed, yet the letter's spot still lets clicks through. Taking the
    // point tool is what switches it on.
    EXPECT_EQ(Prop("z2_Target_use_letter", "IgnoreMouseClicks"), "1");
    ASSERT_TRUE(Click("z2_glove"));
    EXPECT_TRUE(Room().m_bGloveTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_point-tool"));
    EXPECT_EQ(Prop("z2_Target_use_letter", "IgnoreMouseClicks"), "0");
    Seconds(1);
    EXPECT_TRUE(Room().m_bZoom2) << "the stamp is still to take";
    // One spot serves three steps: an empty-handed press gives a remark, the letter is put on it,
    // and the next empty-handed press steams the stamp loose.
    ASSERT_TRUE(Click("z2_Target_use_letter"));
    EXPECT_EQ(Line(), "Steam... may be used to unglue stamps...");
    Use("inventory_letter", "z2_Target_use_letter");
    EXPECT_TRUE(Room().m_bLetterUsed);
    ASSERT_TRUE(Click("z2_Target_use_letter"));
    EXPECT_TRUE(Room().m_bLetterPshshClicked);
    EXPECT_FALSE(Registered("z2_Target_use_letter"));
    // Pressed with no wait after the steaming, so the stamp has to be ready for taking straight
    // away.
    ASSERT_TRUE(Click("z2_Target_take_postage-stamp"));
    EXPECT_TRUE(Room().m_bPostageStampTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_Transylvania_postage-stamp"));
    EXPECT_FALSE(Registered("Target_zoom_2"));
    Seconds(2);
    EXPECT_FALSE(Room().m_bZoom2);
    // Fails only if the spot and its sparkle both show; either one alone passes.
    EXPECT_FALSE(Visible("Target_zoom_2") && Visible("Particle_zoom_2"));
}

TEST_F(SteamRoom, ProgressAndTheOpenZoomSurviveASaveAndTheBackWayNeedsEmptyHands)
{
    EnterAfterCutScene();
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_Target_click_kran4"));
    ASSERT_TRUE(Reload());
    Seconds(0.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_05);
    EXPECT_EQ(Room().m_iValveCnt, 1);
    EXPECT_TRUE(Room().m_bZoom2);
    // The save keeps which valve was closed as well as how many: valve 4 stays gone and valve 1
    // can still be turned.
    EXPECT_FALSE(Registered("z2_Target_click_kran4"));
    EXPECT_TRUE(Registered("z2_Target_click_kran1"));
    EXPECT_EQ(Saved("Screen_05State", "Screen_05State", "m_iValveCnt"), "1");

    // The reload brought zoom 2 back open, so it is closed before the way back is tried.
    Room().ShowZoom(2, false, false);
    Carry("inventory_letter", "Letter");
    // The press does land, hence the ASSERT; it is the room that declines to leave while the
    // letter is on the cursor.
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1);
    EXPECT_EQ(app->State(), STATE_SCREEN_05) << "an item on the cursor keeps the player here";
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_04);
}

TEST_F(SteamRoom, AValveCountOutsideNoneToFiveLoadsWithinIt)
{
    const struct {
        const char* saved;
        int loaded;
    } cases[] = {{"-3", 0}, {"2", 2}, {"9", 5}};
    for (const auto& c : cases) {
        EnterAfterCutScene();
        SwitchTo(STATE_SCREEN_04);
        // Changed after the room has been left and before it is entered again, because the entry
        // reads the count back from this record.
        SavedRecord("Screen_05State", "Screen_05State")->SetAttribute("m_iValveCnt", c.saved);
        SwitchTo(STATE_SCREEN_05);
        EXPECT_EQ(Room().m_iValveCnt, c.loaded) << c.saved;
    }
}

TEST_F(SteamRoom, ATutorialMessageShowingOnEntryIsClosed)
{
    Start();
    SwitchTo(STATE_SCREEN_04);
    app->TutorialWindow().Show("Look around.", "Target_Back", false, nullptr);
    // Without this check the test would also pass if the window had never opened.
    ASSERT_TRUE(app->TutorialWindow().m_bTutorialVisible);
    SwitchTo(STATE_SCREEN_05);
    EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible) << "the room has no step to show";
}

TEST_F(SteamRoom, SparklesFollowTheDifficulty)
{
    for (int difficulty : {1, 2, 3}) {
        // The cut-scene is skipped for each difficulty, so both zooms are open to the player and a
        // missing sparkle can only be due to the difficulty.
        EnterAfterCutScene(difficulty);
        EXPECT_EQ(Visible("Particle_zoom_1"), difficulty == 1) << difficulty;
        EXPECT_EQ(Visible("Particle_zoom_2"), difficulty == 1) << difficulty;
    }
}

TEST_F(SteamRoom, PendingWorkBeforeTheCutSceneIsZoomOneOrTheDueCutScene)
{
    Start();
    TScreen_05& room = Room();
    std::vector<int> keys;
    EXPECT_FALSE(room.HasPendingActions(keys)) << "nothing to do and nothing due";
    // The keys list the screens already asked. The room adds its own, 105, and before the
    // cut-scene it passes the question to no neighbour.
    EXPECT_EQ(keys, std::vector<int>{105}) << "no other scene is asked";
    SwitchTo(STATE_SCREEN_05);
    hints.Clear();
    room.SetHintManager(&hints);
    EXPECT_FALSE(room.MakeHint());
    EXPECT_TRUE(hints.first.empty()) << "never zoom 2 before the cut-scene";

    GiveItem("inventory_valve2", "Valve");
    keys.clear();
    EXPECT_TRUE(room.HasPendingActions(keys));
    // Taken away again so that the next positive answer comes from the cut-scene alone.
    app->Inventory().RemoveItem("inventory_valve2");

    SetGallerySilhouetteUsed(true);
    keys.clear();
    EXPECT_TRUE(room.HasPendingActions(keys)) << "the cut-scene is due";
    // Finding its own key in the list, the room answers no even though the cut-scene is due; this
    // is what stops screens that lead to each other from asking in circles.
    keys = {105};
    EXPECT_FALSE(room.HasPendingActions(keys)) << "visited";

    // The coal wagon and the steam room reach each other; the keys end the walk.
    keys.clear();
    room.CollectScreens(keys);
    EXPECT_EQ(keys.front(), 105);
    EXPECT_NE(std::find(keys.begin(), keys.end(), 104), keys.end());
    // The walk goes from 105 to 104, which leads back; a single 105 shows that the second arrival
    // added nothing.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 105), 1);
}

} // namespace
} // namespace gvtest
