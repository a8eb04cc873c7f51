// The dark train car: the lens, the wall plate and the light; the code wheels with and
// without the stopped car's code; the cat's corner; the grandma's cut-scene across a save;
// the ladder; the save record.
#include "game/ui/Trailer.h"
#include "scenes/opening/Screen_14.h"
#include "scenes/salon/Screen_25.h"
#include "tests/scenes/SalonSceneTest.h"

#include <tinyxml.h>

#include <algorithm>

namespace gvtest {
namespace {

// Takes the dark car from its unlit start through to the ladder. LightTheCar has to follow Enter
// and come before the zooms; it leaves the plate in the inventory and the code wheels' zoom within
// reach. A click moves a wheel on by one of its nine positions, and whether the right code opens
// the grate depends on a journal task learned in another scene. The save tests reload in the
// middle of a cut-scene, read flags back through a second scene, and feed the loader wheel values
// that are out of range.
class DarkCar : public SalonSceneTest {
protected:
    TScreen_25& S() { return Scene<TScreen_25>(STATE_SCREEN_25); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        // Granted before the scene is entered, since LightTheCar then carries the lens to the
        // ghosts.
        app->SetHasLens(true);
        SwitchTo(STATE_SCREEN_25);
        Seconds(0.8);
    }
    // The lens on the ghosts, the plate opened and taken, the lever pulled.
    void LightTheCar()
    {
        Carry(TChapterScene::kLensWidget);
        ASSERT_TRUE(Click("Target_use_SS"));
        Seconds(0.8);
        ASSERT_TRUE(Click("Target_click"));
        Seconds(1.8);
        ASSERT_TRUE(app->Inventory().HasItem("inventory_plate"));
        // The same target is clicked twice: the first click yields the plate, and with the plate
        // gone the second works the lever.
        ASSERT_TRUE(Click("Target_click"));
        Seconds(1);
        // The wheels' zoom becomes a target once the light is on, so this confirms the whole
        // sequence.
        ASSERT_TRUE(HasTarget("Target_zoom_2"));
    }
    // Turns wheel k (1..4) until it reads the position.
    void TurnTo(int k, int position)
    {
        // The position must be 0 to 8: each click adds one and 8 wraps to 0, so any of those is
        // reached within eight clicks, while another value would never match. A failed click
        // returns from the helper and so ends the loop.
        while (S().m_iCodeNumber[k - 1] != position)
            ASSERT_TRUE(Click("z2_Target_code_number_" + std::to_string(k)));
    }
};

TEST_F(DarkCar, TheWheelsOpenTheGrateOnlyOnTheClickCompletingTheCodeWithTheTaskKnown)
{
    Enter();
    LightTheCar();
    OpenZoom(2);
    // Without the stopped car's code every click says so and 1879 leaves the grate shut.
    TurnTo(1, 0);
    // A position is the digit less one, so 1879 is set as 0, 7, 6, 8.
    TurnTo(2, 7);
    TurnTo(3, 6);
    ASSERT_TRUE(Click("z2_Target_code_number_4"));
    EXPECT_EQ(Line(), "I'd better find out what's the code if I want to enter it correctly.");
    TurnTo(4, 8);
    // The code itself is right here; the grate stays shut only because the journal lacks the task.
    EXPECT_TRUE(S().IsCodeCorrect());
    EXPECT_FALSE(S().m_bGrateOpened);
    EXPECT_TRUE(HasTarget("z2_Target_code_number_4"));
    // The wheel's picture uses its position as the frame number, so wheel 2 at position 7 shows
    // frame 7.
    EXPECT_EQ(std::stof(Prop("z2_code_number_2", "TileAnimFrameIndex")), 7.0f);

    // A wheel at 8 wraps to 0.
    app->HintWindow().ShowText("before", TChapterScene::kTextColour);
    ASSERT_TRUE(Click("z2_Target_code_number_4"));
    EXPECT_EQ(S().m_iCodeNumber[3], 0);
    // The text was replaced with "before" ahead of the click, so this line must come from that
    // click and not from an earlier one.
    EXPECT_EQ(Line(), "I'd better find out what's the code if I want to enter it correctly.");

    // With the task the click that completes the code opens the grate, and no earlier one.
    app->AddJournalTask("task_loc_14_second_floor_code");
    // Wheel 4 stands at 0: seven clicks take it to 7 with the grate shut, and the eighth reaches 8
    // and completes the code.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(Click("z2_Target_code_number_4"));
        EXPECT_FALSE(S().m_bGrateOpened);
    }
    ASSERT_TRUE(Click("z2_Target_code_number_4"));
    EXPECT_TRUE(S().m_bGrateOpened);
    // Opening the grate retires the wheels and the grate's own target, and what lies behind it
    // becomes clickable or can be picked up.
    EXPECT_FALSE(HasTarget("z2_Target_code_number_1"));
    EXPECT_FALSE(HasTarget("z2_Target_grate"));
    EXPECT_TRUE(HasTarget("z2_Target_click_ruchka"));
    const auto& picks = S().Pickables();
    EXPECT_TRUE(std::any_of(picks.begin(), picks.end(), [](const auto& p) { return p.widgetName == "z2_broom"; }));
}

TEST_F(DarkCar, MilkBeforeThePlateIsKeptThenThePlateAndMilkLureTheCat)
{
    Enter();
    LightTheCar();
    OpenZoom(1);
    Carry("inventory_milk", "Milk");
    // Plate and milk go to the same target, so the scene keeps the order: milk without a plate
    // gives a line and is not used up.
    ASSERT_TRUE(Click("z1_Target_use_plate"));
    EXPECT_EQ(Line(), "I'd better put a plate to pour in this tasty milk.");
    EXPECT_TRUE(app->Inventory().HasItem("inventory_milk"));
    EXPECT_FALSE(S().m_bMilkUsed);

    Carry("inventory_plate");
    ASSERT_TRUE(Click("z1_Target_use_plate"));
    EXPECT_TRUE(S().m_bPlateUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_plate"));
    Carry("inventory_milk");
    ASSERT_TRUE(Click("z1_Target_use_plate"));
    EXPECT_TRUE(S().m_bMilkUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_milk"));
    Seconds(1);
    ASSERT_TRUE(Click("z1_Hamelin_puzzle_part"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bHamelinPuzzlePartTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_Hamelin_puzzle_part2"));
    // With the puzzle part taken, the corner has nothing more to give and its zoom can no longer
    // be opened.
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
}

TEST_F(DarkCar, TheGrandmaSavedWhileSpeakingSpeaksAgainAndHerTaskFollows)
{
    Enter();
    LightTheCar();
    ASSERT_TRUE(Click("Target_Grandma"));
    // Two frames are enough to start the cut-scene and leave it unfinished for the save.
    Frames(2);
    ASSERT_TRUE(S().m_bTrailer1Playing);
    ASSERT_TRUE(Reload());
    Seconds(1);
    EXPECT_EQ(app->State(), STATE_SCREEN_25);
    // Saved as playing but not played, it starts again on entry; the task and the grandma's
    // disappearance come only with its end.
    EXPECT_TRUE(S().Trailer(1)->IsRunning());
    Seconds(4); // its phrase and voice
    EXPECT_TRUE(S().m_bTrailer1Played);
    EXPECT_TRUE(app->HasJournalTask("task_loc_25_about_Piper_grandma"));
    EXPECT_FALSE(Visible("Grandma"));
}

TEST_F(DarkCar, TheFlagsTheTrainAndTheStoppedCarReadComeBackFromTheFile)
{
    Enter();
    S().m_bGrateOpened = true;
    S().m_bTrailer1Played = true;
    // Leaving the scene stores its flags, and the reload then resumes in the scene that also reads
    // them.
    SwitchTo(STATE_SCREEN_14);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(S().m_bGrateOpened);
    EXPECT_TRUE(S().m_bTrailer1Played);
    // The flag was set only on the dark car, so the stopped car's answer shows that it reads the
    // restored value.
    EXPECT_TRUE(Scene<TScreen_14>(STATE_SCREEN_14).GrateOpened());
}

TEST_F(DarkCar, SavedWheelsOutsideTheStripComeBackOnIt)
{
    Enter();
    // Saving first creates the record, whose attributes are then overwritten before loading it
    // back.
    S().SaveState();
    TiXmlElement* record = S().SavedRecord();
    ASSERT_NE(record, nullptr);
    record->SetAttribute("m_iCodeNumber0", "9");
    record->SetAttribute("m_iCodeNumber1", "-1");
    record->SetAttribute("m_iCodeNumber2", "2000000000");
    record->SetAttribute("m_iCodeNumber3", "4");
    S().LoadState(true);
    EXPECT_EQ(S().m_iCodeNumber[0], 0);
    // Values wrap around the nine positions: 9 becomes 0, and -1 becomes 8. A plain % in C++ would
    // leave -1 negative, which is no valid index on the strip. 2000000000 gives 2, and 4 is
    // already in range.
    EXPECT_EQ(S().m_iCodeNumber[1], 8);
    EXPECT_EQ(S().m_iCodeNumber[2], 2000000000 % 9);
    EXPECT_EQ(S().m_iCodeNumber[3], 4);
}

TEST_F(DarkCar, TheBroomAndTheRopeLowerTheLadderToTheCastleCar)
{
    Enter();
    LightTheCar();
    // The task has to be known before the last wheel is turned, because the grate opens on the
    // click that completes the code.
    app->AddJournalTask("task_loc_14_second_floor_code");
    OpenZoom(2);
    TurnTo(1, 0);
    TurnTo(2, 7);
    TurnTo(3, 6);
    TurnTo(4, 8);
    ASSERT_TRUE(S().m_bGrateOpened);
    Seconds(0.6);
    ASSERT_TRUE(Click("z2_broom"));
    Seconds(1.5);
    ASSERT_TRUE(Click("z2_Target_click_ruchka"));
    Seconds(2.5);
    EXPECT_FALSE(S().m_bZoom2);
    // Pulling the handle after taking the broom finishes this zoom: it closes by itself and its
    // target goes.
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    ASSERT_TRUE(Click("Target_use_broom"));
    EXPECT_EQ(Line(), "Jammed! It is too high to be pulled by bare hands. Maybe, I could catch a rope and make it fall "
                      "down with something long enough?");
    Carry("inventory_broom2");
    // The broom click only puts the broom in place; a further click on the same target brings the
    // ladder down and opens the way to Screen_36.
    ASSERT_TRUE(Click("Target_use_broom"));
    EXPECT_TRUE(S().m_bBroom2Used);
    ASSERT_TRUE(Click("Target_use_broom"));
    EXPECT_TRUE(S().m_bUseBroomClicked);
    EXPECT_TRUE(HasTarget("Target_Screen_36"));
    Carry("inventory_wax", "Wax");
    ASSERT_TRUE(Click("Target_Screen_36"));
    Seconds(1.5);
    // With an item on the cursor the click does not count as leaving, so the scene stays; once the
    // cursor is emptied the same click goes through.
    EXPECT_EQ(app->State(), STATE_SCREEN_25);
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("Target_Screen_36"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_36);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
