// The chapter's scene base, shown on the first compartment and on two small scenes of the
// test's own: the saved record, zooms across a save, sparkles by difficulty, the walk over
// pending work and reachable scenes, the flags-only restore, animations resumed from a
// save, and the services the chapter installs.
#include "game/GameAnim.h"
#include "game/GameServices.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Exercises the opening chapter through a running game: the tests start a new game, set scene
// members by hand, then switch scenes, reload or let time pass, and look at what shows on screen,
// in the saved XML or in the members. EnterQuiet gives many of them the same calm starting point.
// A scene writes its record when it is left, so tests that read the record first switch to another
// scene. The later PendingWalk fixture replaces two catalogue entries with LoopScene, whose
// answers and exits the test controls.
class OpeningPattern : public SceneTest {
protected:
    TScreen_01& S01() { return Scene<TScreen_01>(STATE_SCREEN_01); }

    // A new game in the compartment with its opening cut-scene already seen and the
    // tutorial question answered, so that nothing plays on entry.
    void EnterQuiet(int difficulty = 1)
    {
        // The order matters: the new game comes first, the members are set on its scenes, and only
        // then is the compartment entered, because the entry decides from them what to play.
        NewGame(difficulty);
        S01().m_bTrailer1Shown = true;
        S01().m_iCurState = 3;
        app->SetHasLens(true);
        SwitchTo(STATE_SCREEN_01);
        // Gives the entry a second to settle before a test looks at widgets or animations.
        Seconds(1);
    }
};

TEST_F(OpeningPattern, SavedRecordHasTheSceneMembersInOrderThenAnimationsThenTheBase)
{
    EnterQuiet();
    S01().m_bNewspaperClicked = true;
    S01().m_iCurrentMessage = 12;
    // Nothing of the two changed members is in the save tree until the compartment is left; this
    // switch writes them.
    SwitchTo(STATE_SCREEN_02);

    TiXmlElement* outer = app->GetSaveRootElement()->FirstChildElement("Screen_01State");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(ChildNames(outer), (std::vector<std::string>{"Screen_01State", "HiddenObjectsList",
                                                           "HiddenObjectsListPic", "EffectsManager", "InGameMenu",
                                                           "HintWindow"}));
    // The record is nested in an element of the same name: the outer one also holds the managers'
    // parts, the inner one the scene's members. Both names are needed to reach it.
    TiXmlElement* inner = SavedRecord("Screen_01State", "Screen_01State");
    // The whole vector is compared, so adding, renaming or moving a saved member fails here. The
    // spelling, odd as it is in places, belongs to the save format.
    const std::vector<std::string> attributes = {
        "version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bCompartmentKeyUsed", "m_bNewspaperClicked",
        "m_bCompartmentKeyTaken", "m_bOilerUsed", "m_bWalletTaken", "m_bTastyChikenUsed", "m_bConductorKeyTaken",
        "m_bSSUsed", "m_bTrailer1Shown", "m_bTrailer2Shown", "m_bTrailer3Shown", "m_bLensLetterClicked",
        "m_bZ3OpenDoorClicked", "m_bTastyChikenPlayed", "m_bJournalOnceOpened", "m_bLetterLayClicked",
        "m_iCurrentMessage", "m_bTutorialStarted"};
    EXPECT_EQ(AttributeNames(inner), attributes);
    EXPECT_STREQ(inner->Attribute("version"), "1");
    EXPECT_STREQ(inner->Attribute("m_bNewspaperClicked"), "1");
    EXPECT_STREQ(inner->Attribute("m_bOilerUsed"), "0");
    EXPECT_STREQ(inner->Attribute("m_iCurrentMessage"), "12");
    // The animations come first and the base's HiddenObjectGame element last.
    EXPECT_EQ(ChildNames(inner),
              (std::vector<std::string>{"use_compartment_key", "ghost_dog_run", "use_SS1", "click_newspaper",
                                        "z2_loop_after_start", "use_tasty_chiken", "click_lens_letter", "z3_open_door",
                                        "use_oiler", "HiddenObjectGame"}));
    // The loop that ran while the scene was left is saved as running.
    EXPECT_STREQ(inner->FirstChildElement("z2_loop_after_start")->Attribute("bLoop"), "1");
}

TEST_F(OpeningPattern, TheFirstSavedOpenZoomReopensOnEntryAndOnlyThatOne)
{
    // The second row is the telling one: both flags are saved as set, yet only zoom 1 may open.
    const struct {
        bool zoom1, zoom2;
        bool shown1, shown2;
    } cases[] = {
        {false, true, false, true},
        {true, true, true, false},
        {false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom1) + std::to_string(c.zoom2));
        EnterQuiet();
        // The flags are set directly and not through ShowZoom, so no zoom is opened before the
        // reload. A background that is visible afterwards can only come from the saved flags.
        S01().m_bZoom1 = c.zoom1;
        S01().m_bZoom2 = c.zoom2;
        ASSERT_TRUE(Reload()); // the save file, a fresh game, the saved state entered again
        Seconds(0.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_01);
        EXPECT_EQ(Visible("z1_background"), c.shown1);
        EXPECT_EQ(Visible("z2_background"), c.shown2);
        EXPECT_FALSE(Visible("z3_background"));
        // OpenZoom gives the number of the open zoom and 0 for none. With both flags saved the
        // expected answer is 1, since shown1 is tested first.
        EXPECT_EQ(S01().OpenZoom(), c.shown1 ? 1 : c.shown2 ? 2 : 0);
    }
}

TEST_F(OpeningPattern, ZoomAndUseSparklesShowOnlyAtDifficultyOneLensSparklesAlways)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        EnterQuiet(difficulty);
        // Zoom 3 is opened without animation, so that its own oiler sparkle can be checked
        // together with those of the main view.
        S01().ShowZoom(3, true, false);
        // The reload at the end of the first pass prepares the second. The one at the end of the
        // second pass only has to succeed.
        for (int pass = 0; pass < 2; ++pass) { // as entered, and again after a restore
            const bool easy = difficulty == 1;
            EXPECT_EQ(Visible("Particle_zoom_1"), easy);
            EXPECT_EQ(Visible("Particle_zoom_2"), easy);
            EXPECT_EQ(Visible("Particle_use_compartment_key"), easy);
            EXPECT_EQ(Visible("z3_Particle_use_oiler"), easy);
            EXPECT_TRUE(Visible("Particle_SS1"));
            ASSERT_TRUE(Reload());
            Seconds(0.5);
        }
    }
}

TEST_F(OpeningPattern, FlagsOnlyRestoreLeavesObjectListsAndWidgetsAlone)
{
    EnterQuiet();
    S01().m_bNewspaperClicked = true;
    // Added by hand so that the record holds a hot spot the test can later take away and look for
    // by name.
    S01().AddTargetObject("Target_zoom_2", 13);
    SwitchTo(STATE_SCREEN_02); // the record is written on leaving
    // The list is fetched anew on each call, because it is asked once after the flags-only restore
    // and once after the full one.
    auto hasZoom2Opener = [&] {
        const auto& t = S01().Targets();
        return std::any_of(t.begin(), t.end(), [](const auto& o) { return o.widgetName == "Target_zoom_2"; });
    };
    // From here the live scene differs from its record in three places, so whatever returns must
    // have been read by LoadState.
    S01().m_bNewspaperClicked = false;
    S01().m_iCurState = 0;
    S01().RemoveTargetObject("Target_zoom_2");

    // With true, plain members are restored but the object lists are not. The 3 expected below is
    // the value EnterQuiet set before the record was written.
    S01().LoadState(true);
    EXPECT_TRUE(S01().m_bNewspaperClicked);
    EXPECT_EQ(S01().m_iCurState, 3);
    EXPECT_FALSE(hasZoom2Opener());
    EXPECT_EQ(Widget("dog_idle_ani"), nullptr); // no widget work while another scene is on screen

    // The full restore brings the hot spot back. This also proves that the record contained it, so
    // its absence above was due to the argument.
    S01().LoadState(false);
    EXPECT_TRUE(hasZoom2Opener());
}

TEST_F(OpeningPattern, ARecordWithoutTheBasePartKeepsTheHotSpotsTheEntryRegistered)
{
    EnterQuiet();
    // A copy and not a reference, because the list is compared after the reload has built a fresh
    // game.
    const auto registered = S01().Targets();
    ASSERT_FALSE(registered.empty());
    S01().m_bNewspaperClicked = true;
    SwitchTo(STATE_SCREEN_02); // the record is written on leaving
    // A damaged or hand-written save: the scene's record lacks the base's object lists.
    TiXmlElement* inner = SavedRecord("Screen_01State", "Screen_01State");
    ASSERT_NE(inner, nullptr);
    TiXmlElement* base = inner->FirstChildElement("HiddenObjectGame");
    ASSERT_NE(base, nullptr);
    // The cut must come after the scene is left, since leaving writes the record, and before the
    // reload that reads it. TinyXML deletes a removed child, so base must not be used after this
    // line.
    inner->RemoveChild(base);
    ASSERT_TRUE(Reload());

    // The game was saved in scene 2 and comes back there, so the compartment has to be entered for
    // its hot spots to be registered and its record read.
    SwitchTo(STATE_SCREEN_01);
    Seconds(1);
    EXPECT_TRUE(S01().m_bNewspaperClicked); // the scene's own members still come back
    // Only the presence of each earlier hot spot is required, matched by widget name; extra
    // entries or another order would pass.
    const auto& targets = S01().Targets();
    for (const auto& t : registered)
        EXPECT_TRUE(std::any_of(targets.begin(), targets.end(),
                                [&](const auto& o) { return o.widgetName == t.widgetName; }))
            << t.widgetName;
}

TEST_F(OpeningPattern, AnAnimationSavedWhileRunningResumesAtItsFrameAndRunsItsEnd)
{
    EnterQuiet();
    // GameAnim knows the animation by its file path, while PlaySavedAnimation takes the short name
    // under which it is also saved.
    const std::string letter = "screen\\Screen_01\\zoom_2\\click_lens_letter.xml";
    ASSERT_TRUE(S01().PlaySavedAnimation("click_lens_letter"));
    Frames(12);
    const float savedFrame = GameAnim::CurrentFrame(letter);
    // Had the animation not moved past its first frame, resuming could not be told from starting
    // over.
    ASSERT_GT(savedFrame, 1.0f);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(GameAnim::IsPlaying(letter));
    // Two frames of tolerance leave room for the animation to advance a little around the reload.
    EXPECT_NEAR(GameAnim::CurrentFrame(letter), savedFrame, 2.0f);
    // Taken after the reload, which builds a fresh game. The reference follows the live list, so
    // the lambda sees a key added later.
    const auto& pickables = S01().Pickables();
    auto keyOffered = [&] {
        return std::any_of(pickables.begin(), pickables.end(),
                           [](const auto& p) { return p.widgetName == "z2_compartment_key"; });
    };
    // The key must be missing while the letter still plays; otherwise finding it two seconds later
    // would say nothing about the end callback.
    EXPECT_FALSE(keyOffered());
    Seconds(2);
    EXPECT_FALSE(GameAnim::IsPlaying(letter));
    EXPECT_TRUE(keyOffered()); // the end callback ran after the restore
}

TEST_F(OpeningPattern, TheTownBehindTheWindowShowsOnlyWhileTheTrainStands)
{
    EnterQuiet();
    EXPECT_TRUE(app->IsTrainMoving());
    EXPECT_FALSE(Visible("back_CITY"));
    // The ghost-girl cut-scene of the vestibule has run, the villain's not yet: the train stands.
    Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer3Shown = true;
    // Changing a member does not redraw the window. Leaving and entering again does, and further
    // down UpdateParticles does it without a change of scene.
    SwitchTo(STATE_SCREEN_02);
    SwitchTo(STATE_SCREEN_01);
    EXPECT_TRUE(Visible("back_CITY"));
    EXPECT_EQ(Prop("back_CITY", "Image"), "screen\\screen_01\\back_city1");
    // With the vestibule flag alone the picture is back_city1; this second flag turns it into
    // back_city2.
    Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer2Shown = true;
    S01().UpdateParticles();
    EXPECT_EQ(Prop("back_CITY", "Image"), "screen\\screen_01\\back_city2");
    EXPECT_EQ(MissingData(), "");
}

TEST_F(OpeningPattern, EveryChapterSceneNamesItsStateFolderAndRecordsAsTheGameSpellsThem)
{
    // The spellings are uneven on purpose of the check: scene 06P1 has SCREEN_06P1_State outside
    // but Screen_06P1 inside. XML names are case-sensitive, so a tidied name would no longer find
    // records saved under the present one.
    const struct {
        int state;
        const char* folder;
        const char* outer;
        const char* inner;
        // Separate from the state constant. The walks over exits list scenes by this number, as
        // the 103 and 105 in the PendingWalk tests show.
        int key;
        // Two flags and not one, because 02H1 is neither a puzzle nor a location.
        bool puzzle, location;
    } rows[] = {
        {STATE_SCREEN_01, "screen\\Screen_01\\", "Screen_01State", "Screen_01State", 101, false, true},
        {STATE_SCREEN_02, "screen\\screen_02\\", "Screen_02State", "Screen_02State", 102, false, true},
        {STATE_SCREEN_02H1, "screen\\Screen_02_h1\\", "Screen_02H1State", "Screen_02H1State", 1021, false, false},
        {STATE_SCREEN_03, "screen\\screen_03\\", "Screen_03State", "Screen_03State", 103, false, true},
        {STATE_SCREEN_04, "screen\\Screen_04\\", "Screen_04State", "Screen_04State", 104, false, true},
        {STATE_SCREEN_04P1, "screen\\Screen_04_p1\\", "Screen_04P1_State", "Screen_04P1", 1041, true, false},
        {STATE_SCREEN_04P2, "screen\\Screen_04_p2\\", "Screen_04P2_State", "Screen_04P2", 1042, true, false},
        {STATE_SCREEN_05, "screen\\Screen_05\\", "Screen_05State", "Screen_05State", 105, false, true},
        {STATE_SCREEN_06, "screen\\Screen_06\\", "Screen_06State", "Screen_06State", 106, false, true},
        {STATE_SCREEN_06P1, "screen\\screen_06_p1\\", "SCREEN_06P1_State", "Screen_06P1", 1061, true, false},
        {STATE_SCREEN_13, "screen\\screen_13\\", "Screen_13State", "Screen_13State", 113, false, true},
        {STATE_SCREEN_14, "screen\\screen_14\\", "Screen_14State", "Screen_14State", 114, false, true},
    };
    NewGame();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.outer);
        // The cast yields null for a scene of another class, and the assertion stops the test
        // before it is used.
        auto* scene = dynamic_cast<TChapterScene*>(app->GetScene(r.state));
        ASSERT_NE(scene, nullptr);
        EXPECT_STREQ(scene->Info().folder, r.folder);
        EXPECT_STREQ(scene->Info().outerElement, r.outer);
        EXPECT_STREQ(scene->Info().innerElement, r.inner);
        EXPECT_EQ(scene->Info().sceneKey, r.key);
        // A puzzle reports 0 in place of its own state, whereas 02H1 reports its state although it
        // is no location.
        EXPECT_EQ(scene->GetStateId(), r.puzzle ? 0 : r.state);
        EXPECT_EQ(scene->CanGoBack(), !r.location);
    }
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(hxRegisterCallback::IsRegistered("S01_ZOOM" + std::to_string(k) + "_CLOSE"));
}

TEST_F(OpeningPattern, AnAnimatedZoomRequestWhileTheFrameAnimatesIsIgnored)
{
    EnterQuiet();
    S01().ShowZoom(1, true, true);
    ASSERT_TRUE(app->ZoomFrame()->IsAnimating());
    // This asks for closing while the opening still runs. Being ignored means that the flag stays
    // set and the zoom is open a second later.
    S01().ShowZoom(1, false, true);
    EXPECT_TRUE(S01().m_bZoom1);
    // The opening has to finish first, or the close request below would be ignored in the same
    // way.
    Seconds(1);
    EXPECT_TRUE(Visible("z1_background"));
    hxCallbackArgs args;
    hxRegisterCallback::Run("S01_ZOOM1_CLOSE", &args); // the frame's close control
    Seconds(1);
    EXPECT_FALSE(S01().m_bZoom1);
    EXPECT_FALSE(Visible("z1_background"));
}

TEST_F(OpeningPattern, LeavingForTheMenuSavesTheGameAfterTheFade)
{
    EnterQuiet();
    S01().m_bOilerUsed = true;
    // This only starts the fade: the state is still the compartment right after the call and
    // changes while the seconds run.
    S01().OnExitToMenu();
    EXPECT_EQ(app->State(), STATE_SCREEN_01);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_MAIN_MENU);
    // Read from the file on disk and not from the game's own tree, so the test fails if the state
    // was only kept in memory.
    TiXmlDocument saved;
    ASSERT_TRUE(saved.LoadFile(SavePath()));
    const TiXmlElement* outer = saved.RootElement()->FirstChildElement("Screen_01State");
    ASSERT_NE(outer, nullptr);
    EXPECT_STREQ(outer->FirstChildElement("Screen_01State")->Attribute("m_bOilerUsed"), "1");
}

// ---- the walk over pending work: two scenes of the test whose exits lead to each other ----

class LoopScene : public TChapterScene {
public:
    // The exit is given as a state constant, not as a scene key.
    LoopScene(const TSceneInfo& info, int other) : TChapterScene(info), m_other(other) {}
    bool pending = false;
    int asked = 0;

protected:
    bool HasOwnPendingActions() override
    {
        // Counted before answering, whatever the answer, so a test can tell how often the walk
        // really reached this scene.
        ++asked;
        return pending;
    }
    std::vector<int> OpenExits() override { return {m_other}; }

private:
    int m_other;
};

// Borrows the state, folder and key of the real scene 3; the record names are its own.
const TSceneInfo kLoopA = {"03", STATE_SCREEN_03, TSceneKind::Location, "screen\\screen_03\\", "LoopAState",
                           "LoopAState", 103};
const TSceneInfo kLoopB = {"05", STATE_SCREEN_05, TSceneKind::Location, "screen\\Screen_05\\", "LoopBState",
                           "LoopBState", 105};

class PendingWalk : public SceneTest {
protected:
    void InstallScenes() override
    {
        // The real catalogue must be in place first, because the next line copies it.
        InstallGameScenes();
        std::vector<TSceneEntry> entries = GetSceneCatalogue();
        for (TSceneEntry& e : entries) {
            // The cast gives the lambda the base pointer as its return type. Each scene gets the
            // other's state as its exit, which closes the loop.
            if (e.state == STATE_SCREEN_03)
                e.create = [] { return static_cast<THiddenObjectGame*>(new LoopScene(kLoopA, STATE_SCREEN_05)); };
            if (e.state == STATE_SCREEN_05)
                e.create = [] { return static_cast<THiddenObjectGame*>(new LoopScene(kLoopB, STATE_SCREEN_03)); };
        }
        // The edits were made to a copy and take effect only when it is handed back here.
        SetSceneCatalogue(entries);
    }
    LoopScene& A() { return Scene<LoopScene>(STATE_SCREEN_03); }
    LoopScene& B() { return Scene<LoopScene>(STATE_SCREEN_05); }
};

TEST_F(PendingWalk, ACycleOfExitsIsWalkedOnceEachWay)
{
    NewGame();
    std::vector<int> visited;
    // A enters 103 and goes on to B, which enters 105. B's exit leads back to A, whose key is
    // already listed, so the walk ends instead of recursing forever.
    EXPECT_FALSE(A().HasPendingActions(visited));
    EXPECT_EQ(visited, (std::vector<int>{103, 105}));
    EXPECT_EQ(A().asked, 1);
    EXPECT_EQ(B().asked, 1);

    std::vector<int> reachable;
    B().CollectScreens(reachable);
    EXPECT_EQ(reachable, (std::vector<int>{105, 103}));
}

TEST_F(PendingWalk, WorkBehindAnExitIsFoundAndAVisitedSceneIsNotAskedAgain)
{
    NewGame();
    // Only B has work, so a true answer from A must have come through its exit.
    B().pending = true;
    std::vector<int> visited;
    EXPECT_TRUE(A().HasPendingActions(visited));
    EXPECT_TRUE(THiddenObjectGame::SceneHasPendingActions(103, &B()));
    std::vector<int> already{105};
    // B still has work, but its key is already in the list, so it answers false without being
    // asked.
    EXPECT_FALSE(B().HasPendingActions(already));
    // One question came from A's walk and one from SceneHasPendingActions; the call with 105
    // listed added none.
    EXPECT_EQ(B().asked, 2);
}

// ---- services the chapter installs ----

TEST_F(OpeningPattern, StoryFlagsAreReadFromTheSceneMembers)
{
    NewGame();
    EXPECT_FALSE(ReadStoryFlags().trailer3Shown06);
    Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer3Shown = true;
    Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer2Shown = true;
    Scene<TScreen_13>(STATE_SCREEN_13).m_bTrainGoPlayed = true;
    const TStoryFlags f = ReadStoryFlags();
    EXPECT_TRUE(f.trailer3Shown06);
    EXPECT_TRUE(f.trailer2Shown02);
    EXPECT_TRUE(f.trainGoPlayed13);
    // Scene 2's trailer 2 is set and scene 6's is not, so this catches a mix-up between members of
    // the same name.
    EXPECT_FALSE(f.trailer2Shown06);
}

TEST_F(OpeningPattern, TheChapterMapFollowsTheStory)
{
    NewGame();
    EXPECT_EQ(GetMapLayoutPath(), "screen\\map\\map_01\\layout.xml");
    // The path is worked out at each call: the same flag that makes the train stand moves the map
    // from map_01 to map_02 without a scene change.
    Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer3Shown = true;
    EXPECT_EQ(GetMapLayoutPath(), "screen\\map\\map_02\\layout.xml");
}

} // namespace
} // namespace gvtest
