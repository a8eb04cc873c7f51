// The theatre square: the opening cut-scene and the states, the viewfinder's travel and its
// save, the periodicals, and the angry Blue Beard after scene 12's cut-scene.
#include "game/GameAnim.h"
#include "scenes/firstcity/Screen_08.h"
#include "scenes/firstcity/Screen_12.h"
#include "sound/TrackManager.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Checks the theatre square: its states, its music, the flights of doves, the coin-operated
// viewfinder and the tied periodicals. Enter() runs the opening cut-scene to its end, since the
// ordinary play that most tests examine begins after it. StartViewfinder() builds on that by
// opening zoom 2 and using the coin, after which m_iMoveCode gives the direction and m_fCurFrame
// the position of the view. Tests set those two directly to bring the view near its end or into
// the middle of a save.
class TheatreSquare : public SceneTest {
protected:
    TScreen_08& S() { return Scene<TScreen_08>(STATE_SCREEN_08); }

    // Entered, with the opening cut-scene run to its end.
    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_08);
        Seconds(3);
        ASSERT_TRUE(S().m_bBlueBeardBjetBudkuPlayed);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // The track playing or fading in.
    int Music() const
    {
        if (!app->musicTracks)
            return -1;
        const int incoming = app->musicTracks->IncomingTrack();
        return incoming ? incoming : app->musicTracks->CurrentTrack();
    }
    // Zoom 2 opened and the coin put in.
    void StartViewfinder()
    {
        ASSERT_TRUE(Click("Target_zoom_2"));
        Seconds(0.6);
        Carry("inventory_coin", "Coin");
        ASSERT_TRUE(Click("z2_Target_use_coin"));
        ASSERT_TRUE(S().m_bCoinUsed);
    }
    // One update step of the given length.
    void LongFrame(uint32_t ms)
    {
        clock.Advance(ms - kFrameMs);
        Frames(1);
    }
};

TEST_F(TheatreSquare, StatesFollowTheFirstFadeInAndSceneTwelvesCutScene)
{
    NewGame(1);
    SwitchTo(STATE_SCREEN_08);
    // The state changes when the fade-in has ended, not on the switch itself.
    EXPECT_EQ(S().m_iCurState, 0);
    Seconds(0.8); // the fade-in: the kiosk scene starts
    EXPECT_EQ(S().m_iCurState, 1);
    // The inventory bar is hidden while the cut-scene runs and must be back once it is over.
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    Seconds(2.2);
    EXPECT_TRUE(S().m_bBlueBeardBjetBudkuPlayed);
    EXPECT_FALSE(app->Inventory().IsHudHidden());
    EXPECT_EQ(Music(), 12);
    EXPECT_TRUE(HasTarget("Target_Screen_09"));

    Scene<TScreen_12>(STATE_SCREEN_12).m_bTrailer1Shown = true;
    // The square is already on screen, so it is left and entered again to take up the flag from
    // scene 12.
    SwitchTo(STATE_SCREEN_07);
    Seconds(1);
    SwitchTo(STATE_SCREEN_08);
    // Read straight after the switch: the music changes on entry, before the fade-in ends and the
    // state becomes 2.
    EXPECT_EQ(Music(), 7);
    Seconds(0.8);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(HasTarget("Target_Screen_09"));
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    ASSERT_TRUE(Click("back"));
    EXPECT_EQ(Line(), "I'd better follow Blue Beard to the train now.");
}

TEST_F(TheatreSquare, DovesFollowEachOtherWithinFiftySeconds)
{
    Enter();
    for (int flight = 0; flight < 3; ++flight) {
        SCOPED_TRACE(flight);
        const float due = S().m_fNextDoveTime;
        ASSERT_GT(due, 0.0f);
        // The due time is a moment on the game clock, so the wait is what remains until then and a
        // little more, enough for the flight to start and set the next one.
        Seconds(due - TChapterScene::GameNow() + 0.1);
        EXPECT_GE(S().m_fNextDoveTime - due, 20.0f);
        ASSERT_LE(S().m_fNextDoveTime - due, 50.0f); // else the next step would wait for it
    }
}

TEST_F(TheatreSquare, TheViewfinderIsSavedWholeAndResumes)
{
    Enter();
    StartViewfinder();
    S().m_fCurFrame = 57.8f;
    S().m_iMoveCode = 1;
    S().SaveState();
    // The fraction is cut off and not rounded: 57.8 is saved as 57, where rounding would give 58.
    EXPECT_EQ(Saved("Screen_08State", "Screen_08State", "m_fCurFrame"), "57");
    ASSERT_TRUE(Reload());
    Seconds(1);
    EXPECT_TRUE(S().m_bZoom2);
    // The saved direction goes on moving the view from the whole position.
    EXPECT_GT(S().m_fCurFrame, 57.0f);
    // One second was played, so the upper bound allows a tenth more than one second's travel from
    // the saved position.
    EXPECT_LT(S().m_fCurFrame, 57.0f + 1.1f * TScreen_08::kTravelSpeed);
}

TEST_F(TheatreSquare, TheTravelStopsAtItsEndAndFindsTheCodeOnce)
{
    Enter();
    StartViewfinder();
    S().m_fCurFrame = 20.0f;
    S().m_iMoveCode = 1;
    Frames(1);
    // Taken after one ordinary frame with the view already moving, so the difference below belongs
    // to the long frame alone.
    const float before = S().m_fCurFrame;
    LongFrame(500); // a long frame moves at most 0.1 s worth
    EXPECT_FLOAT_EQ(S().m_fCurFrame, before + 10.0f);

    // A full step of 10 from 119.5 would overshoot; the view must stop at exactly 120 and count
    // the code as found there.
    S().m_fCurFrame = 119.5f;
    LongFrame(100);
    EXPECT_EQ(S().m_fCurFrame, 120.0f);
    EXPECT_TRUE(S().m_bZ2CodeFound);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_08\\zoom_2\\zoom_code_2.xml"));
    EXPECT_FALSE(HasTarget("z2_Target_LEFT"));
    // The journal task waits for the code's animation to end, while the flag is set and the
    // controls are removed at once.
    EXPECT_FALSE(app->HasJournalTask("task_loc_08_mannequins_code_2"));
    Seconds(1.2);
    EXPECT_TRUE(app->HasJournalTask("task_loc_08_mannequins_code_2"));
    ASSERT_TRUE(HasTarget("z2_Target_code_2"));
    const auto& targets = S().Targets();
    // The view stood at its end for more than a second of frames, and adding the code's target on
    // each of them would have left duplicates.
    EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                            [](const auto& t) { return t.widgetName == "z2_Target_code_2"; }),
              1);
    EXPECT_EQ(S().m_fCurFrame, 120.0f);
    ASSERT_TRUE(Click("z2_Target_code_2"));
    EXPECT_EQ(Line(), "Somewhere I have seen these dancers. But poses here are different...");
}

TEST_F(TheatreSquare, ThePointerOnAControlMovesTheView)
{
    Enter();
    StartViewfinder();
    // Moving the pointer onto the control is enough to set the direction, without a click; leaving
    // it for the background sets the direction back to 0.
    ASSERT_TRUE(MoveToWidget(*app, *ws, "z2_Target_LEFT"));
    Frames(3);
    EXPECT_EQ(S().m_iMoveCode, 1);
    ASSERT_TRUE(MoveToWidget(*app, *ws, "z2_background"));
    Frames(2);
    EXPECT_EQ(S().m_iMoveCode, 0);
}

TEST_F(TheatreSquare, TheKnifeOpensThePeriodicalsAndStaysInTheInventory)
{
    Enter();
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    // Without the knife the click gives a hint and leaves the spot in place for the second
    // attempt.
    ASSERT_TRUE(Click("z1_Target_use_knife"));
    EXPECT_EQ(Line(), "Periodicals? Tied too tight, only a sharp knife will help.");
    Carry("inventory_knife", "Knife");
    ASSERT_TRUE(Click("z1_Target_use_knife"));
    EXPECT_TRUE(S().m_bKnifeUsed);
    // The knife leaves the cursor when used but remains in the inventory, unlike the coin's fellow
    // props that are spent on use elsewhere.
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(app->Inventory().HasItem("inventory_knife"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_Target_CLICK_newspaper"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_08_z1_newspaper_BlueBeard"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_letter_sheet"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bLetterSheetTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_letter_sheet"));
    // The newspaper keeps its target after the letter sheet is gone, so it can still be clicked.
    EXPECT_TRUE(HasTarget("z1_newspaper"));
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
