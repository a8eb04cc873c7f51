// The picture gallery: the lace, its found window and the first cut-scene (also after a
// load in the middle), the silhouettes on their paintings and the wrong ones, Morvayne's
// cut-scene restarted after a load, the parts behind the paintings, the sparkles and the
// walks of the chapter map.
#include "game/ui/Trailer.h"
#include "scenes/castle/Screen_37.h"
#include "scenes/opening/Screen_06.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Drives the gallery scene inside the running application: a test starts a new game, clicks or
// sets the scene's flags, lets time pass, then reads flags, widgets and the inventory. PlayTheLace
// works only after Enter, because it clicks a widget of the scene on show.
class Gallery : public SceneTest {
protected:
    // Looks the scene up again at each call, so no test holds a reference across a Reload.
    TScreen_37& S() { return Scene<TScreen_37>(STATE_SCREEN_37); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_37);
        Seconds(1.5);
    }
    // The lace clicked, its window closed and the first cut-scene skipped.
    void PlayTheLace()
    {
        // A failed ASSERT_ returns from this helper alone; the calling test carries on with its
        // next statement.
        ASSERT_TRUE(Click("click_lace"));
        Seconds(1.5);
        ASSERT_TRUE(app->FoundWindow().IsOpen());
        ASSERT_TRUE(Click("sof_ok"));
        Seconds(1.5);
        ASSERT_TRUE(S().m_pTrailer1->IsRunning());
        // The skip handler is called directly, without a sender, so the cut-scene need not be sat
        // through. The two seconds after it let the ending run, which sets m_bTrailer1Played.
        S().m_pTrailer1->OnSkipClick(nullptr);
        Seconds(2);
        ASSERT_TRUE(S().m_bTrailer1Played);
    }
    std::string Text() { return Prop("hint_text", "Text"); }
};

TEST_F(Gallery, ALoadDuringTheLaceStillBringsTheFoundWindowAndTheFirstCutScene)
{
    Enter();
    ASSERT_TRUE(Click("click_lace"));
    EXPECT_TRUE(S().m_bLaceClicked);
    // The click has to be spent at once, or a second one during the animation could start the lace
    // again.
    EXPECT_TRUE(S().Targets().size() == 1u) << "the lace takes one click";
    // A short wait, and the next line proves the animation is still running; otherwise the reload
    // would not fall in the middle of it.
    Seconds(0.3);
    ASSERT_TRUE(GameAnim::IsPlaying("screen\\screen_37\\click_lace.xml"));
    ASSERT_TRUE(Reload());
    Seconds(2);
    ASSERT_EQ(app->State(), STATE_SCREEN_37);
    EXPECT_TRUE(app->FoundWindow().IsOpen());
    EXPECT_TRUE(app->Inventory().HasItem("inventory_lace"));
    EXPECT_FALSE(Visible("lace"));
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(1);
    EXPECT_TRUE(S().m_pTrailer1->IsRunning());
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Gallery, MorvaynesSilhouetteStartsTheSecondCutSceneAgainAfterALoadDuringIt)
{
    Enter();
    PlayTheLace();
    Carry("inventory_Morvayne_silhouette", "Morvayne Silhouette");
    ASSERT_TRUE(Click("Target_use_Morvayne_silhouette"));
    EXPECT_TRUE(S().m_bMorvayneSilhouetteUsed);
    // The silhouette is gone before the cut-scene has run. After the load the scene has to resume
    // from the used flag, since there is no item left to use again.
    EXPECT_FALSE(app->Inventory().HasItem("inventory_Morvayne_silhouette"));
    Seconds(1.5);
    ASSERT_TRUE(S().m_pTrailer2->IsRunning());
    ASSERT_TRUE(Reload());
    Seconds(2);
    ASSERT_EQ(app->State(), STATE_SCREEN_37);
    EXPECT_TRUE(S().m_bMorvayneSilhouetteUsed);
    EXPECT_TRUE(S().m_pTrailer2->IsRunning());
    EXPECT_FALSE(S().m_pTrailer1->IsRunning());
    S().m_pTrailer2->OnSkipClick(nullptr);
    Seconds(2);
    EXPECT_TRUE(S().m_bTrailer2Played);
    // The part behind the painting goes straight to the bar.
    ASSERT_TRUE(Click("Target_Hamelin_puzzle_part1"));
    // The flag is set at the click, while the item is looked for in the bar two seconds later.
    EXPECT_TRUE(S().m_bHamelinPuzzlePart1Taken);
    Seconds(2);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_Hamelin_puzzle_part1"));
}

TEST_F(Gallery, AWrongSilhouetteIsRefusedWithALineExceptByBlueBeard)
{
    Enter();
    PlayTheLace();
    Carry("inventory_The_Piper_silhouette", "The Piper Silhouette");
    ASSERT_TRUE(Click("Target_use_Morvayne_silhouette"));
    EXPECT_EQ(Text(), "This silhuette does not match here - I'd better try to put it in the correct picture.");
    EXPECT_FALSE(S().m_bMorvayneSilhouetteUsed);
    Frames(10);
    // Overwrites the refusal line. If the marker is still there after the next click, Blue Beard's
    // painting said nothing.
    app->HintWindow().ShowText("marker", "0xFFFFFFFF");
    Carry("inventory_The_Piper_silhouette");
    ASSERT_TRUE(Click("Target_use_Blue_Beard_silhouette"));
    EXPECT_EQ(Text(), "marker");
    EXPECT_FALSE(S().m_bBlueBeardSilhoutteUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_The_Piper_silhouette"));
}

TEST_F(Gallery, TheChapterMapNeverCollectsTheGalleryAndAWalkFromTheHubEnds)
{
    NewGame(1);
    // Both starting points must give the same answer: 137 stays out of the list and 106 is in it.
    for (int start : {STATE_SCREEN_06, STATE_SCREEN_37}) {
        std::vector<int> visited;
        app->GetScene(start)->CollectScreens(visited);
        EXPECT_EQ(std::find(visited.begin(), visited.end(), 137), visited.end());
        EXPECT_NE(std::find(visited.begin(), visited.end(), 106), visited.end());
    }
    std::vector<int> visited;
    EXPECT_TRUE(S().HasPendingActions(visited));
    // The list filled by the first call is passed again. The false answer is what stops a walk
    // through scenes that lead back to each other.
    EXPECT_FALSE(S().HasPendingActions(visited)) << "asked twice on one walk";
}

TEST_F(Gallery, TheMorvayneSparkleWaitsForTheHubsCatch)
{
    NewGame(1);
    // Set before the switch, so the scene is entered with its first cut-scene already behind it.
    S().m_bTrailer1Played = true;
    Scene<TScreen_06>(STATE_SCREEN_06).m_b2CatchMorvaynePlayed = false;
    SwitchTo(STATE_SCREEN_37);
    Seconds(1);
    GiveItem("inventory_Morvayne_silhouette", "Morvayne Silhouette");
    // The test changes flags and items behind the scene's back, so it asks for the sparkles to be
    // worked out again.
    S().UpdateParticles();
    EXPECT_FALSE(Visible("Particle_use_Morvayne_silhouette"));
    // The counter-check: sparkles do show at this difficulty, so the hidden one is held back by
    // the hub's flag.
    EXPECT_TRUE(Visible("Particle_use_Blue_Beard_silhouette"));
    Scene<TScreen_06>(STATE_SCREEN_06).m_b2CatchMorvaynePlayed = true;
    S().UpdateParticles();
    EXPECT_TRUE(Visible("Particle_use_Morvayne_silhouette"));
    Enter(2);
    EXPECT_FALSE(Visible("Particle_use_Blue_Beard_silhouette"));
}

TEST_F(Gallery, HintsPointAtTheLaceThenAtWorkBehindThePaintings)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "click_lace");
    // Clicked but not yet taken is the gap while the lace's animation runs. MakeHint then returns
    // false and points at nothing.
    S().m_bLaceClicked = true;
    hints.Clear();
    EXPECT_FALSE(S().MakeHint()) << "the lace's window is still to come";
    EXPECT_TRUE(hints.None());
    S().m_bLaceTaken = true;
    GiveItem("inventory_Black_Widow_silhouette", "Black Widow Silhouette");
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_Black_Widow_silhouette");
}

} // namespace
} // namespace gvtest
