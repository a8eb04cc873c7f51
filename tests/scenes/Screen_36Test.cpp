// The upper floor of the grandmother's carriage: the door pattern carried part by part, the
// door that opens only complete and with nothing carried, the cut-scene and what its end
// gives, a cut-scene left half-way, and the names a carried picture may have.
#include "game/ui/Trailer.h"
#include "scenes/castle/Screen_36.h"
#include "scenes/opening/Screen_06.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

constexpr const char* kDoorLine =
    "Pattern on the door seems incomplete. Some parts are still missing. I think I could find them nearby.";

// Plays the carriage's upper floor through clicks. A part lies in the scene as P with its number
// and is carried as the picture U with the same number; a click on the door sets it. SetPart does
// this for one part and needs the floor entered with nothing carried. OpenDoor enters, sets each
// part in turn and opens the door, which is where the cut-scene tests begin.
class PragueUpperFloor : public SceneTest {
protected:
    TScreen_36& S() { return Scene<TScreen_36>(STATE_SCREEN_36); }

    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_36);
        Seconds(1.5);
    }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    void SetPart(int n)
    {
        ASSERT_TRUE(Click("P" + std::to_string(n)));
        ASSERT_EQ(Carried(), "U" + std::to_string(n));
        ASSERT_TRUE(Click("Target_door"));
        // A few frames pass between the click on the door and the check that the part is set.
        // Parts count from 1 and the flags from 0.
        Frames(5);
        ASSERT_TRUE(S().m_bPSet[n - 1]);
    }
    void OpenDoor()
    {
        Enter();
        for (int n = 1; n <= TScreen_36::kDoorParts; ++n)
            SetPart(n);
        // Setting the last part does not open the door by itself; it takes one more click with the
        // pointer empty.
        ASSERT_TRUE(Click("Target_door"));
        ASSERT_TRUE(S().m_bDoorOpened);
    }
    std::string Text() { return Prop("hint_text", "Text"); }
};

TEST_F(PragueUpperFloor, OnlyTheDoorsSevenPicturesCountAsCarriedParts)
{
    // Just the names U1 to U7 give a part. U10 must not be read as part 1, P1 is the part in its
    // place and not the carried picture, and a small u does not match.
    const struct {
        const char* name;
        int part;
    } cases[] = {{"U1", 1}, {"U7", 7}, {"U0", 0}, {"U8", 0}, {"U10", 0}, {"U", 0}, {"P1", 0}, {"", 0}, {"u3", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TScreen_36::CarriedPartOf(c.name), c.part) << c.name;
}

TEST_F(PragueUpperFloor, TheCarriedPartIsInvisibleAtItsPlaceAndTheOthersKeepTheirLook)
{
    Enter();
    ASSERT_TRUE(Click("P3"));
    Frames(1);
    EXPECT_EQ(Carried(), "U3");
    // Of each pair one picture is drawn and the other has a fully transparent colour. Carrying
    // part 3 swaps the two for that number and leaves part 2 as it was.
    EXPECT_EQ(Prop("P3", "Color"), "0x00000000");
    EXPECT_EQ(Prop("U3", "Color"), "0xffffffff");
    EXPECT_EQ(Prop("P2", "Color"), "0xffffffff");
    EXPECT_EQ(Prop("U2", "Color"), "0x00000000");
    ASSERT_TRUE(Click("Target_door"));
    Frames(5);
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(S().m_bPSet[2]);
    // Once set, the part is gone from its place and from the pointer, so neither picture may
    // remain visible.
    EXPECT_FALSE(Visible("P3"));
    EXPECT_FALSE(Visible("U3"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(PragueUpperFloor, TheDoorOpensOnlyWithAllSevenPartsAndNothingCarried)
{
    Enter();
    // Stops at six, so the door is tried with one part short and must answer with its line.
    for (int n = 1; n < TScreen_36::kDoorParts; ++n)
        SetPart(n);
    ASSERT_TRUE(Click("Target_door"));
    EXPECT_FALSE(S().m_bDoorOpened);
    EXPECT_EQ(Text(), kDoorLine);
    SetPart(7);
    // With the seven parts in place, the carried item is the one thing left to stop the door. It
    // is no part, so this tests the empty-pointer rule by itself.
    Carry("inventory_Blue_Beard_silhouette", "Blue Beard Silhouette");
    ASSERT_TRUE(Click("Target_door"));
    EXPECT_FALSE(S().m_bDoorOpened) << "an item carried opens nothing";
    Frames(10); // the drop check takes the item back
    ASSERT_EQ(Carried(), "");
    ASSERT_TRUE(Click("Target_door"));
    EXPECT_TRUE(S().m_bDoorOpened);
    EXPECT_FALSE(HasTarget("Target_door"));
    EXPECT_TRUE(HasTarget("Target_trailer"));
}

TEST_F(PragueUpperFloor, TheCutScenesEndGivesThePraguePartAndTheTaskAndAfterwardsOnlyALine)
{
    OpenDoor();
    Seconds(1);
    ASSERT_TRUE(Click("Target_trailer"));
    ASSERT_TRUE(S().m_pTrailer1->IsRunning());
    EXPECT_TRUE(S().m_bTrailer1Playing);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    Seconds(1.5);
    // Skipping has to give the same results as watching to the end: the item, the journal task and
    // the HUD back.
    S().m_pTrailer1->OnSkipClick(nullptr);
    Seconds(2);
    EXPECT_TRUE(S().m_bTrailer1Played);
    EXPECT_TRUE(app->FoundWindow().IsOpen());
    EXPECT_TRUE(app->Inventory().HasItem("inventory_Prague_puzzle_part2"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_36_about_black_widow"));
    EXPECT_FALSE(app->Inventory().IsHudHidden());
    // The window for the found item is closed before the spot is tried again. With the cut-scene
    // played, that click must give a line of text and no second showing.
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(1);
    ASSERT_TRUE(Click("Target_trailer"));
    EXPECT_FALSE(S().m_pTrailer1->IsRunning());
    EXPECT_EQ(Text(), "Master Ostrevan would be pleased when I'll find Black Widow in Prague and find a way to bring "
                      "villain back to this train.");
    std::vector<int> visited;
    EXPECT_FALSE(S().HasPendingActions(visited));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(PragueUpperFloor, LeftDuringTheCutSceneTheTrailerSpotStartsItAgain)
{
    OpenDoor();
    Seconds(1);
    ASSERT_TRUE(Click("Target_trailer"));
    ASSERT_TRUE(S().m_pTrailer1->IsRunning());
    ASSERT_TRUE(Reload());
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_36);
    EXPECT_FALSE(S().m_bTrailer1Played);
    // Unlike the hall's final cut-scene, this one does not resume by itself after a load. The
    // played flag is still false, so a click on the spot starts it from the beginning.
    EXPECT_FALSE(S().m_pTrailer1->IsRunning());
    ASSERT_TRUE(Click("Target_trailer"));
    EXPECT_TRUE(S().m_pTrailer1->IsRunning());
}

TEST_F(PragueUpperFloor, TheHubsCatchOfBlackWidowHidesTheCharacterAndTheTrailerSpot)
{
    NewGame(1);
    // The flag belongs to another scene and is set before the switch, so that entering this floor
    // finds it already true.
    Scene<TScreen_06>(STATE_SCREEN_06).m_b4CatchBlackWidowPlayed = true;
    SwitchTo(STATE_SCREEN_36);
    Seconds(1);
    EXPECT_FALSE(Visible("Target_trailer"));
    EXPECT_FALSE(Visible("Character_ani"));
}

TEST_F(PragueUpperFloor, HintsOpenTheHidingPlacesThenPointAtThePartsAndTheDoor)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "click_no_cover");
    // These spots are opened in one go, with no hint asked between them; the next hint is taken
    // after click_d3 as well.
    for (const char* spot : {"click_no_cover", "click_pillow", "click_pan", "click_d2", "click_curtain"})
        ASSERT_TRUE(Click(spot));
    ASSERT_TRUE(Click("click_d3"));
    Frames(2);
    hints.Clear();
    EXPECT_TRUE(S().MakeHint()) << "the turnwheel and the safe";
    EXPECT_FALSE(HasTarget("click_d3"));
    // The handle is picked up and used on the safe. The hints turn to the door's parts after that.
    ASSERT_TRUE(Click("u_safe_handle"));
    ASSERT_TRUE(Click("Target_safe"));
    EXPECT_TRUE(S().m_bSafeHandleUsed);
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "P1");
    // A hint can name a pair: first the thing to take, then the place to use it.
    EXPECT_EQ(hints.second, "Target_door");
}

} // namespace
} // namespace gvtest
