// The cellar: the rope and the ways it opens, the nail drawer, the rune buttons and their
// skip mode, the statuettes in their niches, zooms that stay while an item lies in them, the
// scissors' rule and the save record.
#include "game/GameAnim.h"
#include "scenes/lodge/Screen_15.h"
#include "scenes/lodge/Screen_17.h"
#include "scenes/lodge/Screen_17P1.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Fixture for the cellar. Tests reach a state either by clicking through the helpers or by setting
// the scene's public members directly. The helpers that assert return void, because a fatal gtest
// assertion can only be used in a void function.
class Cellar : public SceneTest {
protected:
    TScreen_17& S() { return Scene<TScreen_17>(STATE_SCREEN_17); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_17);
        Seconds(0.8);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    // Looks the name up in the scene's current target list, so it tells whether the spot is
    // offered at all. A test can thus check that a finished spot has been removed, without
    // clicking on it.
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    void Drop() { app->GameCursor().AttachWidget(nullptr, 0, false); }
    // The 0.6 seconds also count towards the skip charge of zoom 3: a charge of 4 set before the
    // call is expected as 4.6 after it. Changing this wait shifts the numbers expected in the skip
    // charge test.
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    void CloseZoom()
    {
        ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
        Seconds(0.6);
    }
    // The rope cut, taken and tied: the way down to zoom 3.
    void TieRope()
    {
        Carry("inventory_scissors", "Scissors");
        ASSERT_TRUE(Click("Target_use_scissors"));
        Seconds(0.5);
        ASSERT_TRUE(Click("rope"));
        Seconds(1.5);
        OpenZoom(1);
        Carry("inventory_rope", "Rope");
        ASSERT_TRUE(Click("z1_Target_use_rope"));
        Seconds(0.8);
    }
    // Zoom 3 is entered from inside zoom 1, through the spot used once the rope is tied. The final
    // check stops a test's later rune or niche clicks from being blamed for a failed descent.
    void GoDown()
    {
        TieRope();
        ASSERT_TRUE(Click("z1_Target_zoom_3"));
        Seconds(0.6);
        ASSERT_TRUE(S().m_bZoom3);
    }
    // Buttons are numbered from 1 in the widget names but from 0 in the scene: Press(1) changes
    // m_bButton[0].
    void Press(int k) { ASSERT_TRUE(Click("z3_BUTTON_" + std::to_string(k))); }
};

TEST_F(Cellar, TheCutRopeOpensTheWaysAndTheTiedRopeTheWayDown)
{
    Enter();
    // Clicked with nothing carried, so the spot answers with its line and the way to the hidden
    // objects stays closed.
    ASSERT_TRUE(Click("Target_use_scissors"));
    EXPECT_EQ(Line(), "Tied too tightly - could not lower this box without cutting the rope.");
    EXPECT_FALSE(HasTarget("Target_Screen_17_h1"));
    TieRope();
    EXPECT_TRUE(S().m_bScissorsUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_scissors")); // scenes 15 and 19 still need them
    EXPECT_TRUE(HasTarget("Target_Screen_17_h1"));
    EXPECT_TRUE(HasTarget("Target_Screen_17_p1"));
    EXPECT_TRUE(S().m_bRopeUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_rope"));
    EXPECT_FALSE(HasTarget("Target_info"));
    // The jar still lies in zoom 1: its spot stays until the jar is taken.
    EXPECT_TRUE(HasTarget("Target_zoom_1"));
    ASSERT_TRUE(Click("z1_jar"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bJarTaken);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    ASSERT_TRUE(Click("z1_Target_zoom_3"));
    Seconds(0.6);
    // Going down swaps the zooms: zoom 1 closes as zoom 3 opens.
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_TRUE(S().m_bZoom3);
}

TEST_F(Cellar, TheNailDrawerAnswersEveryMouseDownWhileCarried)
{
    Enter();
    OpenZoom(2);
    // The cover and the cloth are cleared first, since the nail spots lie behind them.
    ASSERT_TRUE(Click("z2_toolbox_cover"));
    ASSERT_TRUE(Click("z2_click_cloth"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z2_Target_use_naildrawer1"));
    EXPECT_EQ(Line(), "Closed firmly, I'd better take out all nails to open this box.");
    // Each round picks the drawer up twice: once to see it answer a wrong click and return by
    // itself, once to pull the nail. Nail 1 sets m_bNailDrawerUsed[0], nail 2 sets
    // m_bNailDrawerUsed[1].
    for (int nail = 1; nail <= 2; ++nail) {
        SCOPED_TRACE(nail);
        ASSERT_TRUE(Click("z2_click_naildrawer"));
        EXPECT_EQ(Carried(), TScreen_17::kNailDrawer);
        Frames(1);
        EXPECT_TRUE(Visible(TScreen_17::kNailDrawer));
        EXPECT_FALSE(Visible("z2_click_naildrawer"));
        // Overwrites the earlier text. Without this, the drawer's line from round one could still
        // be there in round two and satisfy the check below with no new answer.
        app->HintWindow().ShowText("", "0xFFFFFFFF");
        ASSERT_TRUE(Click("z2_box_cover")); // not a hot spot yet: the drawer still answers
        EXPECT_EQ(Line(), "This naildrawer is for pulling nails - not for breaking antiquities.");
        Seconds(0.5); // the drop check puts the drawer back
        ASSERT_TRUE(Click("z2_click_naildrawer"));
        ASSERT_TRUE(Click("z2_Target_use_naildrawer" + std::to_string(nail)));
        EXPECT_TRUE(S().m_bNailDrawerUsed[nail - 1]);
        EXPECT_FALSE(app->HintWindow().IsVisible()); // the pull clears the drawer's line
        Seconds(1);
        EXPECT_EQ(Carried(), "");
    }
    // With both nails out the drawer has no more work and its spot goes; the box cover, which only
    // drew the drawer's line before, can now be opened.
    EXPECT_FALSE(HasTarget("z2_click_naildrawer"));
    ASSERT_TRUE(Click("z2_box_cover"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z2_spear"));
    Seconds(2);
    EXPECT_TRUE(S().m_bSpearTaken);
    // Taking the spear empties the tool box, so the zoom closes by itself and its spot leaves the
    // room.
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
}

TEST_F(Cellar, TheRuneButtonsToggleAndFreeTheSwordOnlyAtAPressWithTheTaskKnown)
{
    Enter();
    GoDown();
    // Buttons 1, 3, 5 and 7 are the whole pattern, yet the sword stays stuck because the journal
    // task is not known. Both conditions have to hold at the same press.
    for (int k : {1, 3, 5, 7})
        Press(k);
    EXPECT_TRUE(S().IsRunePatternSet());
    EXPECT_FALSE(S().m_bSwordReleased);
    EXPECT_EQ(Line(), "Don't know what runes should be pushed, maybe I could find some info about them elsewhere.");
    EXPECT_EQ(Prop("z3_BUTTON_1", "Color"), "0x00000000");
    Press(1); // pressed again: out
    EXPECT_FALSE(S().m_bButton[0]);
    EXPECT_EQ(Prop("z3_BUTTON_1", "Color"), "0xffffffff");
    Press(1);
    app->AddJournalTask(TScreen_17::kStoneboxTask);
    EXPECT_FALSE(S().m_bSwordReleased); // tested only at a press
    // Button 2 is not part of the pattern, so this press spoils it: 1, 2, 3, 5 and 7 are now in.
    // Pressing it again restores 1, 3, 5, 7, and that press, made with the task known, frees the
    // sword.
    Press(2);
    EXPECT_FALSE(S().m_bSwordReleased);
    EXPECT_EQ(Line(), "I've seen some of this runes in Morvayne's hidden notes. Now I have to push that which i've seen.");
    Press(2);
    EXPECT_TRUE(S().m_bSwordReleased);
    EXPECT_FALSE(HasTarget("z3_BUTTON_1"));
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    Seconds(1);
    ASSERT_TRUE(Click("z3_sword"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bSwordTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_sword"));
}

TEST_F(Cellar, ZoomThreeKeepsTheButtonsSkipChargeOnlyWithTheTaskKnown)
{
    Enter();
    GoDown();
    CloseZoom();
    Seconds(5);
    // Cleared so that the zero expected after closing shows that this visit stored nothing.
    S().m_fZ3SkipPassedTime = 0;
    OpenZoom(3);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    CloseZoom();
    EXPECT_EQ(S().m_fZ3SkipPassedTime, 0.0f); // without the task nothing is stored

    app->AddJournalTask(TScreen_17::kStoneboxTask);
    S().m_fZ3SkipPassedTime = 4;
    OpenZoom(3);
    ASSERT_TRUE(app->HintManager().IsSkipMode());
    // The stored 4 seconds plus the 0.6 that OpenZoom waits. The charge resumes from the member
    // and does not start again at zero.
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), 4.6f, 0.2f);
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "I need to press right buttons...");
    Seconds(3);
    CloseZoom();
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // 4 stored, 0.6 while opening and 3 of waiting make 7.6. The tolerance of 0.3 leaves out the
    // 0.6 that CloseZoom waits after its click, so the charge must be taken when the zoom starts
    // to close.
    EXPECT_NEAR(S().m_fZ3SkipPassedTime, 7.6f, 0.3f);
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");

    OpenZoom(3);
    // No button was pressed in this test, so the pattern checked below can only come from the skip
    // itself.
    app->HintManager().ForceSkip(); // the skip runs the scene's own callback
    EXPECT_TRUE(S().m_bSwordReleased);
    EXPECT_TRUE(S().IsRunePatternSet());
    EXPECT_FALSE(app->HintManager().IsSkipMode());
}

TEST_F(Cellar, TheStatuettesGoOnlyIntoTheirOwnNichesAndTheThirdFreesTheMosaics)
{
    Enter();
    GoDown();
    Carry(TScreen_17::kLensWidget);
    ASSERT_TRUE(Click("z3_Target_SS"));
    EXPECT_TRUE(S().m_bSSUsed);
    Seconds(1.2);
    ASSERT_TRUE(Click("z3_Target_use_fish_statuette"));
    EXPECT_EQ(Line(), "A statuette of swimming creature associated with WATER have to be put here.");
    // The salamander is tried in the fish's niche. A refusal must cost nothing: the niche stays
    // open, the item stays in the inventory and the cursor is emptied.
    Carry("inventory_salamander_statuette", "Salamander Statuette");
    ASSERT_TRUE(Click("z3_Target_use_fish_statuette"));
    Seconds(0.5);
    EXPECT_EQ(Line(), "This creature is not associated with element of the niche.");
    EXPECT_FALSE(S().m_bFishStatuetteUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_salamander_statuette"));
    EXPECT_EQ(Carried(), "");
    const struct {
        const char* niche;
        const char* item;
    } statuettes[] = {
        {"z3_Target_use_salamander_statuette", "inventory_salamander_statuette"},
        {"z3_Target_use_bird_statuette", "inventory_bird_statuette"},
        {"z3_Target_use_fish_statuette", "inventory_fish_statuette"},
    };
    for (const auto& s : statuettes) {
        // Checked before each placement, so in the third round it proves that two statuettes are
        // not enough to give the task.
        EXPECT_FALSE(app->HasJournalTask(TScreen_17::kStoneboxTask));
        Carry(s.item);
        ASSERT_TRUE(Click(s.niche));
        EXPECT_FALSE(app->Inventory().HasItem(s.item));
        EXPECT_FALSE(HasTarget(s.niche));
    }
    Seconds(1);
    EXPECT_TRUE(app->HasJournalTask(TScreen_17::kStoneboxTask));
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_17\\zoom_3\\z3_stone_shatter.xml"));
    ASSERT_TRUE(Click("z3_mosaics"));
    Seconds(2);
    EXPECT_TRUE(S().m_bMosaicsTaken);
    EXPECT_FALSE(S().m_bZoom3);
    // The tap valve still lies below and the sword is stuck: the way down stays.
    EXPECT_TRUE(HasTarget("Target_zoom_3"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Cellar, TheScissorsLeaveAtTheirLastUseHere)
{
    Enter();
    Scene<TScreen_15>(STATE_SCREEN_15).m_bScissorsUsed = true;
    // Scene 19 is another scene's: without its use the scissors stay.
    Carry("inventory_scissors", "Scissors");
    ASSERT_TRUE(Click("Target_use_scissors"));
    Seconds(0.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_scissors"));
    // This also rules out the general refusal line, so the scissors stayed after an accepted use
    // and not because the click was turned down.
    EXPECT_NE(Line(), "It doesn't work here...");
}

TEST_F(Cellar, HintsFollowTheRoomAndTheOpenZoom)
{
    // One hint case: set prepares the scene, item is given first unless it is empty, answer is
    // what MakeHint must return, and first and second are the names the recorder must have
    // received.
    struct Row {
        const char* what;
        void (*set)(TScreen_17&);
        const char* item;
        bool answer;
        const char* first;
        const char* second;
    };
    const Row rows[] = {
        {"the scissors held", [](TScreen_17&) {}, "inventory_scissors", true, "Target_use_scissors", ""},
        {"the second nail",
         [](TScreen_17& s) {
             s.m_bZoom2 = s.m_bToolboxClicked = s.m_bClothClicked = true;
             s.m_bNailDrawerUsed[0] = true;
         },
         "", true, "z2_click_naildrawer", "z2_Target_use_naildrawer2"},
        {"the buttons with the task known",
         [](TScreen_17& s) {
             // The zoom 3 rows mark the tap valve as taken, so that it is not what the hint finds
             // to do there.
             s.m_bZoom3 = s.m_bTapValveTaken = true;
             TChapterScene::AddJournalTask(TScreen_17::kStoneboxTask);
         },
         "", true, "", ""},
        {"the lens not used below", [](TScreen_17& s) { s.m_bZoom3 = s.m_bTapValveTaken = true; }, "", true,
         "GAMEMENU_L_SS_button", ""},
        {"a statuette held below",
         [](TScreen_17& s) { s.m_bZoom3 = s.m_bTapValveTaken = s.m_bSSUsed = s.m_bSalamanderStatuetteUsed = true; },
         "inventory_bird_statuette", true, "z3_Target_use_bird_statuette", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new game per row keeps the flags and items of one case out of the next; the recorder
        // is therefore installed after it, and the row's state is set last.
        NewGame();
        HintRecorder hints;
        S().SetHintManager(&hints);
        if (*r.item)
            GiveItem(r.item, r.item);
        r.set(S());
        EXPECT_EQ(S().MakeHint(), r.answer);
        EXPECT_EQ(hints.first, r.first);
        EXPECT_EQ(hints.second, r.second);
    }
    // The row with the buttons expects an answer but no widget names, since its hint is this
    // spoken line. It is read after the loop, so the later rows must leave the text in place.
    EXPECT_EQ(app->HintWindow().Text(), "I need to press buttons in right way.");

    // Before the rope is cut nothing in the room waits for the player but the tool box.
    NewGame();
    TScreen_17& s = S();
    // Finishes everything in the tool box, which leaves the rope as the only work. Without
    // scissors nothing is pending; receiving them makes the cut possible and turns the answer to
    // true.
    s.m_bToolboxClicked = s.m_bClothClicked = s.m_bNailDrawerUsed[0] = s.m_bNailDrawerUsed[1] = true;
    s.m_bBoxCoverClicked = s.m_bSpearTaken = true;
    std::vector<int> visited;
    EXPECT_FALSE(s.HasPendingActions(visited));
    GiveItem("inventory_scissors", "Scissors");
    // The list is passed by reference and may have been filled by the first call, so the second
    // one starts again from an empty list.
    visited.clear();
    EXPECT_TRUE(s.HasPendingActions(visited));
}

TEST_F(Cellar, TheRecordKeepsTheMembersInOrder)
{
    Enter();
    // A fraction close to the next second shows that the charge is cut off and not rounded: 12.9
    // is saved as 12.
    S().m_fZ3SkipPassedTime = 12.9f;
    S().SaveState();
    TiXmlElement* r = SavedRecord("Screen_17State", "Screen_17State");
    std::vector<std::string> expected = {"version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bScissorsUsed",
                                         "m_bRopeTaken", "m_bJarTaken", "m_bRopeUsed", "m_bClothClicked",
                                         "m_bToolboxClicked", "m_bNailDrawerUsed0", "m_bNailDrawerUsed1",
                                         "m_bBoxCoverClicked", "m_bSpearTaken", "m_bTapValveTaken"};
    // The eight buttons are saved in the middle of the record, numbered from 0 to 7. The
    // comparison is by position, so a new member must be added here at the same place where the
    // scene writes it.
    for (int i = 0; i < 8; ++i)
        expected.push_back("m_bButton" + std::to_string(i));
    for (const char* n : {"m_bSwordReleased", "m_bSwordTaken", "m_bSalamanderStatuetteUsed", "m_bFishStatuetteUsed",
                          "m_bBirdStatuetteUsed", "m_bSSUsed", "m_bMosaicsTaken", "m_fZ3SkipPassedTime"})
        expected.push_back(n);
    EXPECT_EQ(AttributeNames(r), expected);
    EXPECT_STREQ(r->Attribute("m_fZ3SkipPassedTime"), "12");
    const std::vector<std::string> children = {
        "use_scissors", "z1_use_rope", "z2_click_cloth", "z2_use_naildrawer1", "z2_use_naildrawer2",
        "z2_toolbox_cover", "z2_box_cover", "z3_use_SS", "z3_sword", "z3_Target_use_salamander_statuette",
        "z3_Target_use_fish_statuette", "z3_Target_use_bird_statuette", "z3_stone_shatter", "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(r), children);
}

} // namespace
} // namespace gvtest
