// The power-cable puzzle: the cover, the levers and the two cuts, the mirrored clips, the goal
// and the obstacles of each level, the finish with and without the repaired trolleybus, the
// skip, and a game loaded in the middle of a level.
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_20P1.h"
#include "scenes/clocktower/Screen_21.h"
#include "tests/scenes/SceneTest.h"

#include <cmath>

namespace gvtest {
namespace {

// Drives the panel's scene together with the street's, because the end of the puzzle depends on a
// flag kept by the street. The helpers move the mouse and button by hand, so a test can stop in
// the middle of a drag.
class CablePanel : public SceneTest {
protected:
    TScreen_20P1& S() { return Scene<TScreen_20P1>(STATE_SCREEN_20P1); }
    TScreen_20& Street() { return Scene<TScreen_20>(STATE_SCREEN_20); }

    // Both flags are written after NewGame and before the switch, so the panel is entered at state
    // 0 with the street's arrival already seen. With level 0 the cables are still uncut; a higher
    // level goes on through StartLevel.
    void Enter(int level = 0)
    {
        NewGame(1);
        Street().m_bTrailer1Played = true;
        S().m_iCurState = 0;
        SwitchTo(STATE_SCREEN_20P1);
        Seconds(1);
        if (level > 0)
            StartLevel(level);
    }
    // The board of a level as the cuts leave it for level 1.
    void StartLevel(int level)
    {
        // NextLevel moves on from the current state, so the state is set one lower first:
        // StartLevel(3) stores 2 and NextLevel builds level 3.
        S().m_iCurState = level - 1;
        S().NextLevel();
        Frames(1);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    platform::Window* Win() { return static_cast<platform::Window*>(app->hwnd); }
    // Presses on a clip and holds the button.
    void Grab(const char* clip)
    {
        // A failed ASSERT in a void helper leaves only the helper, and the test body goes on after
        // it.
        ASSERT_TRUE(MoveToWidget(*app, *ws, clip));
        Frames(1);
        int x = 0, y = 0;
        WidgetCentre(*app, clip, x, y);
        // The press is sent alone because Click would also release the button, and a drag needs it
        // held.
        ws->OnMouseButton(Win(), platform::MouseButton::Left, true, ClientPointOf(*app, x, y));
        Frames(1);
    }
    void MoveTo(int x, int y)
    {
        MoveToLayoutPoint(*app, *ws, x, y);
        Frames(1);
    }
    void Release()
    {
        // The release goes to the red clip's centre whichever clip was dragged; the tests need
        // only the button coming up.
        int x = 0, y = 0;
        WidgetCentre(*app, "klemma_RED", x, y);
        ws->OnMouseButton(Win(), platform::MouseButton::Left, false, ClientPointOf(*app, x, y));
        Frames(1);
    }
    // Index 0 is x and 1 is y of the red clip's centre. The widget's corner lies 24 px up and left
    // of it: centre (449, 305) gives Left 425 and Top 281.
    float Red(int i) { return S().m_vClipPos[i]; }
    // std::stof throws on text that is not a number, so an empty property ends the test instead of
    // reading as 0.
    float Left(const char* w) { return std::stof(Prop(w, "Left")); }
    float Top(const char* w) { return std::stof(Prop(w, "Top")); }
};

TEST_F(CablePanel, CoverLeverAndTwoCutsStartTheFirstLevel)
{
    Enter();
    Carry("inventory_tongs2", "Nippers");
    ASSERT_TRUE(Click("Target_use_tongs2"));
    EXPECT_EQ(Line(), "Too dangerous \x96 I'd better turn off the electricity if I want to cut out the burnt wires.");
    // Takes the nippers off the cursor, so the cover and the lever get plain clicks.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("cover"));
    ASSERT_TRUE(Click("lever_STOP"));
    EXPECT_EQ(Line(), "Electricity down. Now it is safe to touch the wires.");
    Carry("inventory_tongs2", "Nippers");
    ASSERT_TRUE(Click("Target_use_tongs2"));
    EXPECT_EQ(Carried(), "inventory_tongs2") << "the nippers stay on the cursor after the first cut";
    // This click lands while the first cut's animation still runs and must be swallowed:
    // m_bCut2Playing stays false until m_bCut1Played is set.
    ASSERT_TRUE(Click("Target_use_tongs2"));
    EXPECT_FALSE(S().m_bCut2Playing) << "no second cut while the first plays";
    Seconds(1);
    EXPECT_TRUE(S().m_bCut1Played);
    Carry("inventory_tongs2", "Nippers");
    ASSERT_TRUE(Click("Target_use_tongs2"));
    EXPECT_TRUE(S().m_bCut2Playing);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_tongs2")) << "scene 21 still needs them";
    Seconds(1);
    // The end of the second cut's animation, not the click, starts level 1; with it come the skip
    // mode and the task text in the in-game menu.
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), S().TaskText());
}

TEST_F(CablePanel, TheNippersLeaveWhenThePiperSceneCutItsWireToo)
{
    Enter();
    Scene<TScreen_21>(STATE_SCREEN_21).m_bTongs2Used = true;
    // Stands in for the cover, the lever and the first cut, so the next use of the nippers is the
    // second cut.
    S().m_bCoverClicked = S().m_bLeverStopClicked = S().m_bCut1Played = true;
    Carry("inventory_tongs2", "Nippers");
    ASSERT_TRUE(Click("Target_use_tongs2"));
    // Checked with no wait in between: the nippers go with the click that starts the second cut,
    // not when its animation ends.
    EXPECT_FALSE(app->Inventory().HasItem("inventory_tongs2"));
}

TEST_F(CablePanel, LevelOneGeometry)
{
    Enter(1);
    // Red into row 3's obstacle: the drag ends, both clips back at the start.
    Grab("klemma_RED");
    EXPECT_EQ(S().m_iDraggedClip, 1);
    // The red clip starts at (266, 99), so this is a straight pull down by 101 px into the
    // obstacle.
    MoveTo(266, 200);
    EXPECT_EQ(S().m_iDraggedClip, 0);
    EXPECT_EQ(Red(0), 266.0f);
    EXPECT_EQ(Red(1), 99.0f);
    // The clips mirror each other through one point, so their x values add up to 1149. Red at 266
    // puts blue's centre at 883, and less 24 px that is 859.
    EXPECT_EQ(Left("klemma_BLUE"), 859.0f);
    Release();

    // The blue clip follows the mouse, the red one mirrors it.
    Grab("klemma_BLUE");
    EXPECT_EQ(S().m_iDraggedClip, 2);
    // Blue at (700, 300) puts red at 1149 - 700 = 449 and 605 - 300 = 305.
    MoveTo(700, 300);
    EXPECT_EQ(Red(0), 449.0f);
    EXPECT_EQ(Red(1), 305.0f);
    EXPECT_EQ(Left("klemma_RED"), 425.0f);
    EXPECT_EQ(Top("klemma_RED"), 281.0f);
    Release();
    EXPECT_EQ(S().m_iDraggedClip, 0);

    // Exactly 20 px from the goal is not there; 19 px is, in that frame, button still held.
    S().m_iDraggedClip = 1;
    // The red clip's goal is where the blue one starts: 1149 - 266 = 883 and 605 - 99 = 506. So y
    // 486 is 20 px off and misses, while 487 is 19 px off and connects.
    MoveTo(883, 486);
    EXPECT_EQ(S().m_iCurState, 1);
    MoveTo(883, 487);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_EQ(S().m_iDraggedClip, 0);
    // The new level puts the clips back at the start and ends the drag, so a button still held
    // cannot carry a clip into level 2.
    EXPECT_EQ(Red(0), 266.0f);
    EXPECT_EQ(Red(1), 99.0f);
}

TEST_F(CablePanel, ObstacleTestReadsEveryCellUnderTheClip)
{
    // x and y are the clip's centre, in the same layout coordinates as the drags above.
    struct Case {
        int level;
        float x, y;
        bool touches;
    };
    const Case cases[] = {
        {1, 266, 200, true},  // row 3, columns 0..1
        {1, 449, 305, false}, // free middle
        {1, 883, 486, false}, // rows 11..12 free
        {1, 883, 410, true},  // row 9, columns 17..18
        {4, 574, 450, true},  // the post of column 9
        {0, 266, 200, false}, // no level, no grid
        {6, 266, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.x << "," << c.y);
        // Both functions are called on the class itself, so the table runs without a game or an
        // entered scene.
        EXPECT_EQ(TScreen_20P1::Touches(TScreen_20P1::LevelGrid(c.level), c.x, c.y), c.touches);
    }
    // Runs past both ends of levels 1 to 5, so numbers without a level are asked for too. A grid
    // with no rows passes, since there is no row to measure.
    for (int level = -3; level <= 9; ++level)
        for (const std::string& row : TScreen_20P1::LevelGrid(level))
            EXPECT_EQ(row.size(), size_t(TScreen_20P1::kColumns));
}

TEST_F(CablePanel, TheLastLevelFinishesAndStartsTheMotorOnlyWhenTheTrolleybusIsFixed)
{
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        Enter(5);
        // The street's hammer flag marks the trolleybus as repaired. It is set before the last
        // connection because the panel looks at it when level 5 ends.
        Street().m_bHammer2Used = fixed;
        S().m_iDraggedClip = 1;
        MoveTo(883, 500);
        // In state 6 the cables are joined but the motor waits for the lever; in state 7 it has
        // started, and the panel closes by itself.
        EXPECT_EQ(S().m_iCurState, fixed ? 7 : 6);
        EXPECT_FALSE(app->HintManager().IsSkipMode());
        EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
        Seconds(3.5);
        if (fixed) {
            EXPECT_EQ(app->State(), STATE_SCREEN_20);
            continue;
        }
        EXPECT_EQ(app->State(), STATE_SCREEN_20P1);
        // The same lever that only talks during the levels now moves state 6 to 7, although the
        // trolleybus is still not repaired.
        ASSERT_TRUE(Click("lever_GO"));
        EXPECT_EQ(S().m_iCurState, 7);
        Seconds(3.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_20);
    }
}

TEST_F(CablePanel, TheGoLeverBeforeTheEndOnlyTalks)
{
    // The lever's line depends on the state: at 0 it speaks of the trolleybus, and during a level
    // of the unconnected wires.
    Enter();
    ASSERT_TRUE(Click("lever_GO"));
    EXPECT_EQ(Line(), "I'd better not risk turning it on till trolleybus is fixed.");
    StartLevel(2);
    ASSERT_TRUE(Click("lever_GO"));
    EXPECT_EQ(Line(), "All wires should be connected to start a trolleybus.");
    EXPECT_EQ(S().m_iCurState, 2);
}

TEST_F(CablePanel, TheSkipConnectsTheCables)
{
    Enter(3);
    S().OnSkip();
    // The skip jumps from level 3 over 4 and 5 to the state that the last level reaches with an
    // unrepaired trolleybus.
    EXPECT_EQ(S().m_iCurState, 6);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    S().OnSkip();
    EXPECT_EQ(S().m_iCurState, 6) << "a second skip changes nothing";
}

TEST_F(CablePanel, AGameLoadedMidLevelThreeCollidesAsLevelThree)
{
    Enter(3);
    // A value with a fraction, so that the check for a '.' in the record fails if the time is ever
    // saved as a whole number.
    S().m_fSkipPassedTime = 12.5f;
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(Saved("SCREEN_20P1_State", "Screen_20P1", "m_fSkipPassedTime").find('.') != std::string::npos, true);
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_20P1);
    Seconds(1);
    ASSERT_EQ(S().m_iCurState, 3);
    // The rows must match the saved level after the load, or the board would collide with another
    // level's obstacles.
    EXPECT_EQ(S().m_sObstacleRows, TScreen_20P1::LevelGrid(3));
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    Grab("klemma_RED");
    MoveTo(574, 120); // row 1's obstacle, only on level 3
    EXPECT_EQ(S().m_iDraggedClip, 0);
    EXPECT_EQ(Red(0), 266.0f);
}

TEST_F(CablePanel, ASavedStateOutsideTheLevelsGivesNoGrid)
{
    Enter();
    // One value below the levels, one above, and the largest 32-bit int, where adding 1 or using
    // it as an index would go wrong.
    for (const char* state : {"-5", "9", "2147483647"}) {
        SCOPED_TRACE(state);
        // Leaving writes the panel's record, so the record is edited only afterwards; the next
        // entry then reads the changed state.
        SwitchTo(STATE_SCREEN_20);
        TiXmlElement* record = SavedRecord("SCREEN_20P1_State", "Screen_20P1");
        ASSERT_NE(record, nullptr);
        record->FirstChildElement("HiddenObjectGame")->SetAttribute("m_iCurState", state);
        SwitchTo(STATE_SCREEN_20P1);
        Seconds(1);
        EXPECT_EQ(S().m_sObstacleRows, TScreen_20P1::LevelGrid(0));
        // A drag to a place that collides on level 1. Nothing is expected of the position: the
        // frames only have to run with such a state.
        S().m_iDraggedClip = 1;
        MoveTo(266, 200);
        Frames(1);
    }
}

} // namespace
} // namespace gvtest
