// The gargoyle wall: the chapter's start cut-scene, the glowing line lit one segment a click,
// the win that opens the passage (also after a load in the middle of it), sparkles and hints.
#include "game/GameAnim.h"
#include "game/ui/Menu.h"
#include "scenes/bonus/Screen_40.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace gvtest {
namespace {

// Plays the gargoyle wall from its entry to the opened passage. Enter comes first, then
// OpenZoomAndTakeHandle, after which the five segments can be clicked in order. The load tests
// stop at chosen moments of the win and check what the scene restores.
class GargoyleWall : public SceneTest {
protected:
    TScreen_40& S() { return Scene<TScreen_40>(STATE_SCREEN_40); }

    // Enters with the start cut-scene already seen unless asked for it.
    void Enter(int difficulty = 1, bool firstVisit = false)
    {
        NewGame(difficulty);
        // Has to come after NewGame and before the switch, because the scene decides on entry
        // whether to play the cut-scene. State 1 means it has been seen.
        if (!firstVisit)
            S().m_iCurState = 1;
        SwitchTo(STATE_SCREEN_40);
        Seconds(0.8);
    }
    // Looks in the scene's list of click targets, which is a separate question from whether the
    // widget is visible.
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // Leaves the close-up open with the first segment waiting for its click.
    void OpenZoomAndTakeHandle()
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.6);
        ASSERT_TRUE(Click("z1_winding_handle"));
        Seconds(1.5);
    }
    std::string Segment(int k) { return "z1_Target_G_" + std::to_string(k); }
};

TEST_F(GargoyleWall, TheHandleStartsTheLineAndOnlyTheNextSegmentTakesClicks)
{
    Enter();
    OpenZoomAndTakeHandle();
    EXPECT_TRUE(S().m_bWindingHandleTaken);
    EXPECT_EQ(S().m_iGActive, 1);
    // In round k the segments before k are lit and segment k alone takes clicks. With k = 3,
    // z1_G_1 and z1_G_2 show, z1_Target_G_3 has IgnoreMouseClicks "0" and the other four have "1".
    // The click then moves m_iGActive to 4.
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(Prop(Segment(j), "IgnoreMouseClicks"), j == k ? "0" : "1") << j;
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(Visible("z1_G_" + std::to_string(j)), j < k) << j;
        // From the fifth segment on the passage and the glow already show.
        EXPECT_EQ(Visible("Target_Screen_41"), k == 5);
        EXPECT_EQ(Visible("1_glow"), k == 5);
        // Target_click goes away in the same round in which the passage appears, so the two do not
        // show together.
        EXPECT_EQ(Visible("Target_click"), k < 5);
        ASSERT_TRUE(Click(Segment(k)));
        EXPECT_EQ(S().m_iGActive, k + 1);
        EXPECT_EQ(app->HintWindow().Text(),
                  "What if I connect the glowing line from gargoyles glowing paw to the glowing eye?");
    }
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_40\\zoom_1\\z1_G_5_win.xml"));
    // The zoom does not close while the win plays.
    S().ShowZoom(1, false, true);
    EXPECT_TRUE(S().m_bZoom1);
    Seconds(3.2); // the win, then the particle tail and the slow close
    EXPECT_FALSE(S().m_bZoom1);
    // The way into the close-up is removed along with its sparkle, so the finished line cannot be
    // opened again.
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    EXPECT_TRUE(Visible("Target_Screen_41"));
    EXPECT_EQ(S().m_iGActive, TScreen_40::kLineDone);
}

TEST_F(GargoyleWall, ALoadDuringTheWinStillOpensTheDoorAndClosesTheZoom)
{
    Enter();
    OpenZoomAndTakeHandle();
    for (int k = 1; k <= 5; ++k)
        ASSERT_TRUE(Click(Segment(k)));
    // Early enough that the win is still playing, which the next line confirms before the reload.
    Seconds(0.3);
    ASSERT_TRUE(GameAnim::IsPlaying("screen\\screen_40\\zoom_1\\z1_G_5_win.xml"));
    ASSERT_TRUE(Reload());
    EXPECT_EQ(app->State(), STATE_SCREEN_40);
    EXPECT_TRUE(S().m_bZoom1);
    // The load brings back both the open zoom and the running win. Without the win there would be
    // nothing to close the zoom, and the wall would stay covered.
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_40\\zoom_1\\z1_G_5_win.xml"));
    EXPECT_TRUE(Visible("z1_G_ani")) << "the zoom saved open shows again";
    // Time enough for the win to play from its start, followed by the tail and the close.
    Seconds(4);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_Screen_41"));
    // Entering again offers no way into the close-up.
    SwitchTo(STATE_SCREEN_41);
    SwitchTo(STATE_SCREEN_40);
    Seconds(0.8);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    EXPECT_TRUE(Visible("1_glow"));
}

TEST_F(GargoyleWall, LeavingDuringTheParticleTailLeavesTheCloseUpClosed)
{
    Enter();
    OpenZoomAndTakeHandle();
    for (int k = 1; k <= 5; ++k)
        ASSERT_TRUE(Click(Segment(k)));
    // This falls between the end of the win and the close of the zoom, which the first test finds
    // finished after 3.2 seconds.
    Seconds(1.6); // the win has ended: the tail runs
    ASSERT_FALSE(GameAnim::IsPlaying("screen\\screen_40\\zoom_1\\z1_G_5_win.xml"));
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    // Unlike a load during the win, a load in the tail does not bring the zoom back: the line
    // counts as done and the passage is open.
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(Visible("z1_G_ani"));
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_Screen_41"));
}

TEST_F(GargoyleWall, TheStartCutSceneEndsOnceAndNeverReplays)
{
    // The second argument leaves m_iCurState as the new game set it, so the cut-scene is due.
    Enter(1, true);
    EXPECT_NE(Widget("Trailer_40_1_back"), nullptr) << "the cut-scene plays after the first fade-in";
    EXPECT_TRUE(app->HasLens());
    EXPECT_FALSE(app->HasMap());
    // No skip is clicked here; the cut-scene has to end by itself and move the state to 1, the
    // value Enter writes to pass over it.
    Seconds(3);
    EXPECT_EQ(Widget("Trailer_40_1_back"), nullptr);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->HasJournalTask("task_loc_40_CE_Start"));
    // Neither a later entry nor a loaded game plays it again.
    SwitchTo(STATE_SCREEN_41);
    SwitchTo(STATE_SCREEN_40);
    Seconds(0.8);
    EXPECT_EQ(Widget("Trailer_40_1_back"), nullptr);
    // The first check went through the scene in memory; this one proves that the state is also
    // saved and read back.
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_EQ(Widget("Trailer_40_1_back"), nullptr);
}

TEST_F(GargoyleWall, TheZoomSparkleShowsOnlyAtTheEasiestLevel)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        // Each pass starts a new game, so nothing carries over from the level before.
        Enter(difficulty);
        EXPECT_EQ(Visible("Particle_zoom_1"), difficulty == 1);
    }
}

TEST_F(GargoyleWall, HintsFollowTheLine)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    // The bar and the paint lie in the view: the hint points at one of them.
    EXPECT_TRUE(S().MakeHint());
    // Both loose items are taken out of the way first, because they would draw the hint before the
    // zoom does.
    ASSERT_TRUE(Click("solid_bar"));
    Seconds(1.5);
    ASSERT_TRUE(Click("yellow_paint"));
    Seconds(1.5);
    hints.Clear();
    // The return value is false although the hint does point at the zoom. False therefore does not
    // mean that nothing was pointed at; hints.first has to be read as well.
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_zoom_1");
    OpenZoomAndTakeHandle();
    ASSERT_TRUE(Click(Segment(1)));
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    // With the zoom open and one segment lit, the hint moves on to the segment that takes the next
    // click.
    EXPECT_EQ(hints.first, Segment(2));
    std::vector<int> visited;
    EXPECT_TRUE(S().HasPendingActions(visited));
    // Emptied so that the comparison below sees just what CollectScreens adds: this scene's 140
    // and no neighbour.
    visited.clear();
    S().CollectScreens(visited);
    EXPECT_EQ(visited, std::vector<int>{140});
}

// ---- the start from the main menu's story chooser ----

class BonusStart : public SceneTest {
protected:
    // The story chooser open in the main menu, the main story finished or not.
    void OpenChooser(bool mainStoryFinished)
    {
        NewGame();
        app->SetMainStoryFinished(mainStoryFinished);
        SwitchTo(STATE_MAIN_MENU);
        Seconds(1.5);
        ASSERT_TRUE(Click("MENU_play"));
        Seconds(0.6);
    }
    // The path depends on the chapter chosen in the login, so the tests switch that to the bonus
    // chapter before they ask for it.
    std::string BonusSave() { return app->Menu()->m_login.GetSaveFilePath(); }
};

TEST_F(BonusStart, LockedUntilTheMainStoryIsFinished)
{
    OpenChooser(false);
    ASSERT_TRUE(Click("SECE_Target_BONUS"));
    Seconds(0.5);
    EXPECT_EQ(app->HintWindow().Text(), "Please play all the chapters of the Main Story to unlock the BONUS chapter.");
    EXPECT_EQ(app->State(), STATE_MAIN_MENU);
    // The refused click must leave the login on the main story, or later saves would go to the
    // bonus file.
    EXPECT_FALSE(app->Menu()->m_login.IsBonusChapter());
}

TEST_F(BonusStart, WithoutASaveANewGameStartsAtTheGargoyleWall)
{
    OpenChooser(true);
    ASSERT_TRUE(Click("SECE_Target_BONUS"));
    Seconds(0.5);
    EXPECT_TRUE(app->Menu()->m_login.IsBonusChapter());
    const std::string path = BonusSave();
    // Compares the last seven characters, the length of "_ce.xml", which sets the bonus save apart
    // from the main story's.
    EXPECT_EQ(path.substr(path.size() - 7), "_ce.xml");
    // Without a save the chooser asks for the difficulty first; the game begins with this click.
    ASSERT_TRUE(Click("difficulty_OK_button"));
    Seconds(2.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_40);
    EXPECT_TRUE(app->HasLens());
    EXPECT_FALSE(app->HasMap());
    EXPECT_NE(Widget("Trailer_40_1_back"), nullptr);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(BonusStart, ANewBonusGameCarriesNothingOfTheMainStoryPlayedBefore)
{
    NewGame();
    app->SetMainStoryFinished(true);
    GiveItem("inventory_wallet", "Wallet");
    SwitchTo(STATE_SCREEN_07);
    Seconds(1);
    SwitchTo(STATE_MAIN_MENU); // leaving records the street in the game in memory
    Seconds(1.5);
    // Makes sure the street's record is there to begin with. Otherwise finding none at the end
    // would prove nothing.
    ASSERT_NE(app->GetSaveRootElement()->FirstChildElement("Screen_07State"), nullptr);
    ASSERT_TRUE(Click("MENU_play"));
    Seconds(0.6);
    ASSERT_TRUE(Click("SECE_Target_BONUS"));
    Seconds(0.5);
    ASSERT_TRUE(Click("difficulty_OK_button"));
    Seconds(2.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_40);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_wallet"));
    EXPECT_EQ(app->GetSaveRootElement()->FirstChildElement("Screen_07State"), nullptr);
}

TEST_F(BonusStart, ASavedBonusGameResumesWhereItWasLeft)
{
    OpenChooser(true);
    // Set before saving, so that the game goes to the bonus file, where the chooser looks for it
    // later.
    app->Menu()->m_login.SetBonusChapter(true);
    Scene<TScreen_40>(STATE_SCREEN_40).m_iCurState = 1;
    SwitchTo(STATE_SCREEN_41);
    ASSERT_TRUE(SaveGame());
    // Replaces the game in memory, so scene 41 can come back from the saved file alone.
    NewGame();
    app->SetMainStoryFinished(true);
    SwitchTo(STATE_MAIN_MENU);
    Seconds(1.5);
    ASSERT_TRUE(Click("MENU_play"));
    Seconds(0.6);
    ASSERT_TRUE(Click("SECE_Target_BONUS"));
    // No difficulty is chosen this time; a save that can be read leads straight into the game.
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_41);
}

TEST_F(BonusStart, TenUnreadableBytesAreReportedAndLoseNothing)
{
    OpenChooser(true);
    app->Menu()->m_login.SetBonusChapter(true);
    const std::string path = BonusSave();
    {
        // The inner block closes the stream, so the bytes are on disk before the chooser reads the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << "<GameApp ve";
    }
    ASSERT_TRUE(Click("SECE_Target_BONUS"));
    Seconds(0.5);
    EXPECT_EQ(app->HintWindow().Text(), "Profile data was corrupted and has been deleted.");
    EXPECT_EQ(app->State(), STATE_MAIN_MENU);
    // The damaged file is kept aside, not thrown away; the next try starts a new game.
    std::ifstream aside(path + ".bad", std::ios::binary);
    // Stream buffer iterators copy the bytes unchanged, blanks included, so the comparison covers
    // the whole file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "<GameApp ve");
    // With the damaged file moved away, the next click finds no save and offers the difficulty
    // choice.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(Click("SECE_Target_BONUS"));
    Seconds(0.5);
    EXPECT_TRUE(Visible("difficulty_OK_button"));
}

} // namespace
} // namespace gvtest
