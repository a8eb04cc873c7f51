// The poisoner's salon and its bas-relief: the code buttons with and without the wall's code,
// the association test, the antidote before the poison, the cocktail, the cut-scene and the
// lure that ends the chapter.
#include "game/ui/Trailer.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/salon/Screen_30.h"
#include "scenes/salon/Screen_30P1.h"
#include "tests/scenes/SalonSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the bas-relief puzzle and then the poisoner's salon through clicks, carried items and
// elapsed game time, and judges the result by the scenes' flags, the inventory and the spoken
// line. The relief has a fixed order: lens, three code buttons, three figures, stash. The salon's
// order is cocktail, closing of zoom 1, cut-scene, lure to the hub. Two tests go round normal
// play, one by writing an impossible level into the saved record, the other by reloading in the
// middle of a closing zoom.
class Relief : public SalonSceneTest {
protected:
    TScreen_30P1& S() { return Scene<TScreen_30P1>(STATE_SCREEN_30P1); }

    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_30P1);
        Seconds(0.8);
    }
    void UseLens()
    {
        Carry(TChapterScene::kLensWidget);
        ASSERT_TRUE(Click("Target_use_SS"));
        Seconds(0.6);
    }
    // Scans the whole flag array and not just the buttons a test has clicked, so a stray press
    // elsewhere also shows.
    bool AnyPressed()
    {
        return std::any_of(std::begin(S().m_bButtonPressed), std::end(S().m_bButtonPressed), [](bool b) { return b; });
    }
    void DropFigure(const std::string& figure)
    {
        ASSERT_TRUE(Click(figure));
        // A clicked figure hangs on the cursor under its own widget name. Checking that first
        // tells a failed pick-up from a refused drop.
        ASSERT_EQ(Carried(), figure);
        ASSERT_TRUE(Click("Target_use_puzzle"));
        // Empties the cursor by hand. A refused figure must not still be carried when the next one
        // is clicked.
        app->GameCursor().AttachWidget(nullptr, 0, false);
        Seconds(0.6);
    }
};

TEST_F(Relief, WithoutTheWallsCodeEveryButtonFailsAndNoneChanges)
{
    Enter();
    UseLens();
    // P_01 to P_03 belong to the code and P_09 does not, yet all four must give the same line, so
    // trying buttons reveals nothing.
    for (const char* button : {"P_01", "P_02", "P_03", "P_09"}) {
        ASSERT_TRUE(Click(button));
        EXPECT_EQ(Line(), "This bas-reliefs are clickable, maybe if I click a correct sequence of buttons a secret "
                          "compartment will open. But what is the code? it should be noted somewhere in this Beauty "
                          "Salon.");
    }
    EXPECT_FALSE(AnyPressed());
    EXPECT_EQ(S().m_iCurState, 0);
}

TEST_F(Relief, TheCodeInAnyOrderTheRestartOnAnotherButtonThenThreeLevelsAndTheStash)
{
    Enter();
    // The one difference in setup from the test before: with this task in the journal the buttons
    // start to respond.
    app->AddJournalTask(TScreen_30P1::kCodeTask);
    UseLens();
    ASSERT_TRUE(Click("P_02"));
    ASSERT_TRUE(Click("P_09")); // after a code button: everything comes out
    EXPECT_FALSE(AnyPressed());
    ASSERT_TRUE(Click("P_09")); // alone it stays in
    // The array counts from 0, so P_09 is index 8.
    EXPECT_TRUE(S().m_bButtonPressed[8]);
    // P_09 is still in at this point and does not spoil the code. With P_03 and P_01 the state
    // stays 0, and P_02 as the third code button lifts it to 1, though the order was 3, 1, 2.
    for (const char* button : {"P_03", "P_01"})
        ASSERT_TRUE(Click(button));
    EXPECT_EQ(S().m_iCurState, 0);
    ASSERT_TRUE(Click("P_02"));
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->HintManager().IsSkipMode());

    // A wrong figure only brings the line and leaves level 1 as it is. The three right ones that
    // follow take the state from 1 to 4.
    DropFigure("level1_PUZZLE_2");
    EXPECT_EQ(Line(), "IQ associations... I have to put here a figure from the right that is the most corresponding to "
                      "this rows.");
    EXPECT_EQ(S().m_iCurState, 1);
    DropFigure("level1_PUZZLE_4");
    DropFigure("level2_PUZZLE_1");
    DropFigure("level3_PUZZLE_1");
    EXPECT_EQ(S().m_iCurState, 4);
    // Held by reference, so the two calls of the lambda see the list before and after the wait.
    const auto& targets = S().Targets();
    auto has = [&](const char* n) {
        return std::any_of(targets.begin(), targets.end(), [&](const auto& t) { return t.widgetName == n; });
    };
    // State 4 alone does not open the stash: it is still absent 0.6 s after the last drop and must
    // be there 0.8 s later.
    EXPECT_FALSE(has("box_closed"));
    Seconds(0.8);
    EXPECT_TRUE(has("box_closed"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_30_coctail_recipe"));
    EXPECT_FALSE(app->HintManager().IsSkipMode());

    ASSERT_TRUE(Click("box_closed"));
    const auto& picks = S().Pickables();
    // The poison is not in the list of things to pick at all until the antidote has been taken.
    EXPECT_FALSE(std::any_of(picks.begin(), picks.end(), [](const auto& p) { return p.widgetName == "poison"; }));
    ASSERT_TRUE(Click("antidot"));
    Seconds(1.5);
    ASSERT_TRUE(Click("poison"));
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_antidot"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_poison"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Relief, ASavedLevelOutsideThePuzzleStartsItAgain)
{
    Enter();
    S().SaveState();
    // Puts 9 in the record, while a played puzzle runs from 0 to 4. Loading has to fall back to 0
    // and not keep a level without figures.
    S().SavedRecord()->FirstChildElement("HiddenObjectGame")->SetAttribute("m_iCurState", "9");
    S().LoadState(true);
    EXPECT_EQ(S().m_iCurState, 0);
}

class PoisonersSalon : public SalonSceneTest {
protected:
    TScreen_30& S() { return Scene<TScreen_30>(STATE_SCREEN_30); }
};

TEST_F(PoisonersSalon, TheCocktailTheCutSceneAgainAfterLeavingThenTheLureToTheHub)
{
    NewGame();
    app->SetHasLens(true);
    SwitchTo(STATE_SCREEN_30);
    Seconds(0.8);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_EQ(app->HintWindow().Text(), "Did you bring my cocktail? Just put it on the table.");
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    // Put in the bar only so that its disappearance can be checked once the cut-scene begins.
    app->Inventory().AddItem("Antidot", "inventory_antidot", nullptr, false, false);
    Carry("inventory_poisoness_cocktail", "Poisoness Cocktail");
    ASSERT_TRUE(Click("z1_Target_use_pc"));
    // Calls the close handler while the cocktail is still at work. The flag must stay up, since
    // the zoom closes by itself later and that close starts the cut-scene.
    S().OnZoomClose(1);
    EXPECT_TRUE(S().m_bZoom1);
    Seconds(2.5);
    EXPECT_FALSE(S().m_bZoom1);
    ASSERT_TRUE(S().m_bTrailer1Playing);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_antidot"));
    ASSERT_TRUE(S().Trailer(1)->IsRunning());
    // Left during the cut-scene: it starts again on the next entry.
    SwitchTo(STATE_SCREEN_28);
    Seconds(0.3);
    SwitchTo(STATE_SCREEN_30);
    Seconds(0.8);
    EXPECT_TRUE(S().Trailer(1)->IsRunning());
    Seconds(4.5); // its phrase and voice
    EXPECT_TRUE(S().m_bTrailer1Played);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    const std::vector<int> asked(states.end() - 1, states.end());
    EXPECT_EQ(asked, std::vector<int>{STATE_SCREEN_06});
    EXPECT_EQ(Saved("Screen_30State", "Screen_30State", "m_bTrailer1Played"), "1");
}

TEST_F(PoisonersSalon, ASaveWhileTheTableZoomClosesEntersClosedAndTheLureBegins)
{
    NewGame();
    SwitchTo(STATE_SCREEN_30);
    Seconds(0.8);
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    Carry("inventory_poisoness_cocktail", "Poisoness Cocktail");
    ASSERT_TRUE(Click("z1_Target_use_pc"));
    // Steps one frame at a time to stop on the first frame of the particle tail, which a fixed
    // wait could overshoot. The limit of 600 keeps a tail that never comes from hanging the test,
    // and the assertion below then reports it.
    for (int i = 0; i < 600 && !app->ZoomFrame()->IsParticleTailPlaying(); ++i)
        Frames(1);
    ASSERT_TRUE(app->ZoomFrame()->IsParticleTailPlaying());
    ASSERT_TRUE(S().m_bZoom1);
    ASSERT_FALSE(S().m_bTrailer1Playing);
    ASSERT_TRUE(Reload());
    // The member was still true before the reload, but the record says 0: the closing zoom counts
    // as closed, and so the entry starts the cut-scene.
    EXPECT_EQ(Saved("Screen_30State", "Screen_30State", "m_bZoom1"), "0");
    Seconds(0.8);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_TRUE(S().m_bTrailer1Playing);
    EXPECT_TRUE(S().Trailer(1)->IsRunning());
}

} // namespace
} // namespace gvtest
