// The mechanical-bug lock on its real layout: the cover, the lens and the bug, the boards
// played with the pointer and the lock's buttons, the skip, the way back and the save record.
#include "game/ui/HintManager.h"
#include "game/ui/InGameMenu.h"
#include "localisation/LocTable.h"
#include "scenes/opening/Screen_04P1.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <functional>

namespace gvtest {
namespace {

class BugLock : public SceneTest {
protected:
    TScreen_04P1& Lock() { return Scene<TScreen_04P1>(STATE_SCREEN_04P1); }

    // Enters the lock on a new game.
    void EnterLock()
    {
        // The start-up chain (logos, loading, intro) must be over, or it would take the game away.
        if (!m_pastStartUp) {
            ASSERT_TRUE(RunUntil([&] { return app->State() == STATE_MAIN_MENU; }, 30));
        }
        m_pastStartUp = true;
        NewGame();
        SwitchTo(STATE_SCREEN_04P1);
        Seconds(1); // the fade-in
    }

    // Cover, lens and bug: the boards begin.
    void PutTheBugIn()
    {
        ASSERT_TRUE(Click("Target_click_krishk"));
        Carry("inventory_lens", "Lens");
        ASSERT_TRUE(Click("Target_use_lens"));
        Carry("inventory_mechanical_bug", "Mechanical Bug");
        ASSERT_TRUE(Click("Target_use_mechanical_bug"));
        ASSERT_EQ(Lock().m_iCurState, 1);
    }

    // Moves the pointer to a layout point and runs a frame.
    void MovePointer(float x, float y)
    {
        hxManager* m = hxManager::Get();
        const int wx = int(x) + (m ? m->GetScreenMarginX() : 0), wy = int(y);
        const platform::Point p = ClientPointOf(*app, wx, wy);
        m_pointer = p;
        ws->OnMouseMove(static_cast<platform::Window*>(app->hwnd), p);
        Frames(1);
    }
    platform::Point Pointer() const { return m_pointer; }
    platform::Point m_pointer{0, 0};

    // Presses on the bug, carries it over a crossing with the button held and lets go there.
    void PlaceBug(int column, int row)
    {
        hxWidget* bug = Widget("mechanical_bug");
        ASSERT_NE(bug, nullptr);
        const float bx = bug->GetLeft() + float(bug->GetWidth()) / 2, by = bug->GetTop() + float(bug->GetHeight()) / 2;
        auto* win = static_cast<platform::Window*>(app->hwnd);
        MovePointer(bx, by);
        ws->OnMouseButton(win, platform::MouseButton::Left, true, Pointer());
        Frames(1);
        ASSERT_TRUE(Lock().m_bBugCaptured);
        float x, y;
        TBugLockBoard::CellToScreen(float(column), float(row), x, y);
        MovePointer(x + 4.0f, y - 3.0f);
        MovePointer(x + 2.0f, y + 1.0f);
        EXPECT_EQ(Lock().m_iBugCell, TBugLockBoard::CellCode(column, row));
        ws->OnMouseButton(win, platform::MouseButton::Left, false, Pointer());
        Frames(1);
        EXPECT_FALSE(Lock().m_bBugCaptured);
        // Let go, the bug stays where it jumped to.
        MovePointer(900.0f, 600.0f);
        ASSERT_EQ(Lock().m_iBugCell, TBugLockBoard::CellCode(column, row));
    }

    // Runs frames until the condition holds; false after the time given.
    bool RunUntil(const std::function<bool()>& done, double seconds)
    {
        const int frames = int(seconds * 1000.0 / kFrameMs);
        for (int i = 0; i < frames; ++i) {
            if (done())
                return true;
            Frames(1);
        }
        return done();
    }

    std::string Message() { return Prop("hint_text", "Text"); }
    float FloatProp(const std::string& widget, const char* property) { return std::stof(Prop(widget, property)); }

    bool m_pastStartUp = false;
};

TEST_F(BugLock, CoverLensAndBugLeadIntoTheBoards)
{
    EnterLock();
    auto targeted = [&](const char* name) {
        for (const auto& t : Lock().Targets())
            if (t.widgetName == name)
                return true;
        return false;
    };
    // The lens spot exists only once the cover is lifted.
    EXPECT_FALSE(targeted("Target_use_lens"));
    EXPECT_FALSE(Visible("Target_use_lens"));
    ASSERT_TRUE(Click("Target_click_krishk"));
    EXPECT_TRUE(Lock().m_bKrishkClicked);
    EXPECT_FALSE(targeted("Target_click_krishk"));
    EXPECT_TRUE(targeted("Target_use_lens"));
    EXPECT_EQ(Message(), "Hmm... a lock is broken and mechanism is so small...");

    // Without the lens the hero asks for a way to magnify; another item does nothing.
    ASSERT_TRUE(Click("Target_use_lens"));
    EXPECT_NE(Message().find("magnify"), std::string::npos);
    Carry("inventory_mechanical_bug", "Mechanical Bug");
    ASSERT_TRUE(Click("Target_use_lens"));
    EXPECT_FALSE(Lock().m_bLensUsed);
    app->GameCursor().AttachWidget(nullptr, 0, false);

    Carry("inventory_lens", "Lens");
    ASSERT_TRUE(Click("Target_use_lens"));
    EXPECT_TRUE(Lock().m_bLensUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_lens"));
    EXPECT_TRUE(targeted("BUTTON_ROTATE"));
    EXPECT_TRUE(targeted("BUTTON_START"));
    EXPECT_TRUE(targeted("Target_use_mechanical_bug"));
    EXPECT_EQ(Lock().m_iCurState, 0);

    Carry("inventory_mechanical_bug", "Mechanical Bug");
    ASSERT_TRUE(Click("Target_use_mechanical_bug"));
    EXPECT_TRUE(Lock().m_bMechanicalBugUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_mechanical_bug"));
    EXPECT_EQ(Lock().m_iCurState, 1);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), TScreen_04P1::InstructionText());
    EXPECT_EQ(Lock().m_Cells.size(), 15u);
    EXPECT_TRUE(Visible("mechanical_bug"));
    EXPECT_EQ(FloatProp("mechanical_bug", "Rotate"), -45.0f);

    // The lock's own lines.
    ASSERT_TRUE(Click("Target_counter_info"));
    EXPECT_EQ(Message(), "Quantity of bounces allowed for this level.");
    ASSERT_TRUE(Click("Target_game_level_number"));
    EXPECT_EQ(Message(), "Solve 1 parts of puzzle to open the lock.");
}

TEST_F(BugLock, BoardZeroIsWonWithTheBugCarriedToItsCrossingAndTurned)
{
    EnterLock();
    PutTheBugIn();
    PlaceBug(2, 1);
    ASSERT_TRUE(Click("BUTTON_ROTATE")); // 3 -> 2, left and up
    EXPECT_EQ(Lock().m_iDirection, 2);
    EXPECT_EQ(FloatProp("mechanical_bug", "Rotate"), 45.0f);
    ASSERT_TRUE(Click("BUTTON_START"));
    EXPECT_TRUE(Lock().m_bRunning);
    ASSERT_TRUE(RunUntil([&] { return Lock().m_iLevel == 1; }, 10));
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_04_p1\\game_win_lvl_1.xml"));
    // The counter stays on the last running value: one bounce to spare.
    EXPECT_EQ(FloatProp("counter_register1", "TileAnimFrameIndex"), 0.0f);
    EXPECT_EQ(FloatProp("counter_register2", "TileAnimFrameIndex"), 1.0f);
    // The next board stands ready at its start.
    EXPECT_EQ(Lock().m_iBugCell, 33);
    EXPECT_EQ(Lock().m_iDirection, 1);
    EXPECT_EQ(Lock().m_iBouncesLeft, 9);
    ASSERT_TRUE(Click("Target_game_level_number"));
    EXPECT_EQ(Message(), "Solve 2 parts of puzzle to open the lock.");
}

TEST_F(BugLock, TheDraggedBugJumpsOverTheObstacleAndStaysWhereItIsLetGo)
{
    EnterLock();
    PutTheBugIn();
    hxWidget* bug = Widget("mechanical_bug");
    ASSERT_NE(bug, nullptr);
    auto* win = static_cast<platform::Window*>(app->hwnd);
    MovePointer(bug->GetLeft() + float(bug->GetWidth()) / 2, bug->GetTop() + float(bug->GetHeight()) / 2);
    ws->OnMouseButton(win, platform::MouseButton::Left, true, Pointer());
    Frames(1);
    ASSERT_TRUE(Lock().m_bBugCaptured);
    // Right over the obstacle of board 0 the bug takes a free neighbour.
    float x, y;
    TBugLockBoard::CellToScreen(4, 3, x, y);
    for (float dx : {-6.0f, 0.0f, 6.0f}) {
        MovePointer(x + dx, y);
        EXPECT_NE(Lock().m_iBugCell, 52);
    }
    // The bug is drawn centred on its crossing.
    TBugLockBoard::CellToScreen(float(TBugLockBoard::CodeColumn(Lock().m_iBugCell)),
                                float(TBugLockBoard::CodeRow(Lock().m_iBugCell)), x, y);
    EXPECT_NEAR(FloatProp("mechanical_bug", "Left") + float(bug->GetWidth()) / 2, x, 0.01f);
    EXPECT_NEAR(FloatProp("mechanical_bug", "Top") + float(bug->GetHeight()) / 2, y, 0.01f);
    const int kept = Lock().m_iBugCell;
    ws->OnMouseButton(win, platform::MouseButton::Left, false, Pointer());
    Frames(1);
    EXPECT_FALSE(Lock().m_bBugCaptured);
    MovePointer(100.0f, 100.0f);
    EXPECT_EQ(Lock().m_iBugCell, kept);
}

TEST_F(BugLock, AnUntouchedRunIsLostAndTheBoardStartsAgain)
{
    EnterLock();
    PutTheBugIn();
    ASSERT_TRUE(Click("BUTTON_START"));
    ASSERT_TRUE(RunUntil([&] { return !Lock().m_bRunning; }, 10));
    EXPECT_EQ(Lock().m_iLevel, 0);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_04_p1\\game_loose_lvl1.xml"));
    EXPECT_EQ(Message(), "I'd better try another trajectory to do no more than allowed number of bounces.");
    EXPECT_EQ(FloatProp("counter_register1", "TileAnimFrameIndex"), 0.0f);
    EXPECT_EQ(FloatProp("counter_register2", "TileAnimFrameIndex"), 0.0f);
    EXPECT_EQ(Lock().m_iBugCell, 84);
    EXPECT_EQ(Lock().m_iDirection, 3);
    EXPECT_EQ(Lock().m_iBouncesLeft, 7);
    // The counter keeps 0 0 until the next START.
    Seconds(1);
    EXPECT_EQ(FloatProp("counter_register2", "TileAnimFrameIndex"), 0.0f);
    ASSERT_TRUE(Click("BUTTON_START"));
    EXPECT_TRUE(Lock().m_bRunning);
}

TEST_F(BugLock, TheThirdBoardOrTheSkipOpensTheLockAndReturnsToTheWagon)
{
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skip" : "third board");
        EnterLock();
        PutTheBugIn();
        if (skip) {
            hxCallbackArgs args;
            hxRegisterCallback::Run(TScreen_04P1::kSkipCallback, &args);
            EXPECT_FALSE(app->HintManager().IsSkipMode());
            EXPECT_EQ(Lock().m_iLevel, 0); // the board is left as it was
        } else {
            // Board 2 (the third) from column 1, row 2 facing left and up presses all six.
            Lock().m_iLevel = 2;
            Lock().LoadLevel();
            Lock().m_iBugCell = TBugLockBoard::CellCode(1, 2);
            Lock().m_iDirection = 2;
            Lock().StartRun();
            const bool won = RunUntil([&] { return !Lock().m_bRunning; }, 20) && Lock().m_iLevel == 3;
            ASSERT_TRUE(won);
            EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_04_p1\\game_win_lvl_3.xml"));
            EXPECT_TRUE(Lock().m_Cells.empty());
        }
        EXPECT_EQ(Lock().m_iCurState, 2);
        EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
        Seconds(1.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_04P1);
        ASSERT_TRUE(RunUntil([&] { return app->State() == STATE_SCREEN_04; }, 3));
        EXPECT_EQ(Lock().m_fReturnTime, 0.0f);
        // Solved: nothing left to hint or to do.
        std::vector<int> keys;
        EXPECT_FALSE(Lock().HasPendingActions(keys));
    }
}

// The return after the win is not saved. Loaded again in the same run within its 2 s (the
// play-through's reload), the lock leaves when the return was due; entered again after it was
// due, it waits its 2 s from the entry instead of leaving at once.
TEST_F(BugLock, TheReturnAfterTheWinKeepsItsTimeOverALoadAndNeverComesStale)
{
    EnterLock();
    PutTheBugIn();
    hxCallbackArgs args;
    hxRegisterCallback::Run(TScreen_04P1::kSkipCallback, &args);
    const float due = Lock().m_fReturnTime;
    ASSERT_NE(due, 0.0f);
    Seconds(1);
    ASSERT_TRUE(SaveGame());
    ASSERT_TRUE(LoadGame());
    EXPECT_EQ(app->State(), STATE_SCREEN_04P1);
    EXPECT_EQ(Lock().m_fReturnTime, due);
    ASSERT_TRUE(RunUntil([&] { return app->State() == STATE_SCREEN_04; }, 3));

    // Left before the return fired, entered again long after it was due.
    SwitchTo(STATE_SCREEN_04P1);
    Lock().StartReturn(STATE_SCREEN_04);
    SwitchTo(STATE_SCREEN_04);
    Seconds(5);
    SwitchTo(STATE_SCREEN_04P1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_04P1);
    EXPECT_TRUE(RunUntil([&] { return app->State() == STATE_SCREEN_04; }, 3));
}

TEST_F(BugLock, TheSkipTimeIsCarriedOverLeavingAndSavedInWholeSeconds)
{
    EnterLock();
    PutTheBugIn();
    Seconds(30.5);
    ASSERT_TRUE(Click("Target_Back"));
    ASSERT_TRUE(RunUntil([&] { return app->State() == STATE_SCREEN_04; }, 3));
    // Leaving stored the time spent; the record keeps its whole seconds only.
    const float spent = Lock().m_fSkipPassedTime;
    EXPECT_GE(spent, 30.5f);
    EXPECT_NE(spent, float(int(spent)));
    EXPECT_EQ(Saved("Screen_04P1_State", "Screen_04P1", "m_fSkipPassedTime"), std::to_string(int(spent)));
    Seconds(5); // the time spent away does not count
    SwitchTo(STATE_SCREEN_04P1);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), Lock().m_fSkipPassedTime, 0.1f);
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), TScreen_04P1::InstructionText());
}

TEST_F(BugLock, ASavedLockLoadsInAFreshProgramAtTheFirstBoard)
{
    EnterLock();
    PutTheBugIn();
    PlaceBug(2, 1);
    Lock().m_bBugCaptured = true;
    ASSERT_TRUE(SaveGame());
    EXPECT_EQ(Saved("Screen_04P1_State", "Screen_04P1", "m_bBugCaptured"), "1");
    Lock().m_bBugCaptured = false;
    ASSERT_TRUE(Reload());
    ASSERT_EQ(app->State(), STATE_SCREEN_04P1);
    Seconds(1);
    TScreen_04P1& lock = Lock();
    EXPECT_EQ(lock.m_iCurState, 1);
    EXPECT_TRUE(lock.m_bKrishkClicked);
    EXPECT_TRUE(lock.m_bLensUsed);
    EXPECT_TRUE(lock.m_bMechanicalBugUsed);
    EXPECT_FALSE(lock.m_bBugCaptured);
    EXPECT_EQ(Saved("Screen_04P1_State", "Screen_04P1", "version"), "1");
    // The board is the constructor's: no cells, the bug on 84 facing 3.
    EXPECT_TRUE(lock.m_Cells.empty());
    EXPECT_EQ(lock.m_iBugCell, 84);
    EXPECT_EQ(lock.m_iDirection, 3);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    // The saved hot spots are back: START plays the first board.
    ASSERT_TRUE(Click("BUTTON_START"));
    EXPECT_TRUE(lock.m_bRunning);
    EXPECT_EQ(lock.m_Cells.size(), 15u);
    EXPECT_EQ(lock.m_iBouncesLeft, 7);
}

TEST_F(BugLock, HintsFollowTheLockAndTheHudBackOnlyClicks)
{
    EnterLock();
    TScreen_04P1& lock = Lock();
    std::vector<int> keys;
    EXPECT_TRUE(lock.HasPendingActions(keys));
    EXPECT_EQ(keys, std::vector<int>{1041});
    EXPECT_FALSE(lock.HasPendingActions(keys)); // listed once
    EXPECT_TRUE(lock.MakeHint());
    ASSERT_TRUE(Click("Target_click_krishk"));
    // Cover lifted, no lens in the inventory: nothing to do here.
    keys.clear();
    EXPECT_FALSE(lock.HasPendingActions(keys));
    EXPECT_FALSE(lock.MakeHint());
    GiveItem("inventory_lens", "Lens");
    keys.clear();
    EXPECT_TRUE(lock.HasPendingActions(keys));
    EXPECT_TRUE(lock.MakeHint());

    // The HUD back control clicks and stays.
    EXPECT_TRUE(lock.CanGoBack());
    lock.GoBack();
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_04P1);
    // An item on the cursor keeps "Target_Back" shut.
    Carry("inventory_lens", "Lens");
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_04P1);
}

TEST_F(BugLock, TheOrnamentsTurnTowardsThePointer)
{
    EnterLock();
    struct Case {
        float x, y;         // pointer
        float left, right;  // "Rotate" of b_entourage1 (pivot 281,64) and b_entourage2 (pivot 746,64)
    };
    const Case cases[] = {
        {281.0f, 300.0f, 180.0f, 116.9f}, // straight below the left pivot
        {746.0f, 300.0f, 243.1f, 180.0f}, // straight below the right pivot
        {600.0f, 64.0f, -90.0f, 90.0f},  // level with both, between them
    };
    for (const Case& c : cases) {
        MovePointer(c.x, c.y);
        Frames(1);
        EXPECT_NEAR(FloatProp("b_entourage1", "Rotate"), c.left, 0.6f) << c.x << "," << c.y;
        EXPECT_NEAR(FloatProp("b_entourage2", "Rotate"), c.right, 0.6f) << c.x << "," << c.y;
    }
}

TEST_F(BugLock, ATranslatedLevelLineIsShownNotFormatted)
{
    EnterLock();
    PutTheBugIn();
    const size_t pos = gLocTable.FindNode("Solve %d parts of puzzle to open the lock.", "screen_04p1_msg");
    ASSERT_LT(pos, gLocTable.entries.size());
    const std::string kept = gLocTable.entries[pos][kLocColEnglish];
    gLocTable.entries[pos][kLocColEnglish] = "%s%s%s%n %d parts";
    gLocTable.Touch();
    ASSERT_TRUE(Click("Target_game_level_number"));
    EXPECT_EQ(Message(), "%s%s%s%n 1 parts");
    gLocTable.entries[pos][kLocColEnglish] = kept;
    gLocTable.Touch();
}

} // namespace
} // namespace gvtest
