// The mosaic plates: the missing piece, selecting and exchanging side neighbours, the half
// turn of an exchange, the reset, the solution in the update where the last exchange ends,
// the stone and the return, and a damaged board in the save.
#include "scenes/lodge/Screen_18P1.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <tinyxml.h>

namespace gvtest {
namespace {

class MosaicPlates : public SceneTest {
protected:
    TScreen_18P1& S() { return Scene<TScreen_18P1>(STATE_SCREEN_18P1); }

    // Entered with the piece put in: the plates can be exchanged.
    void Start()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_18P1);
        Seconds(1);
        ASSERT_TRUE(Click("Target_use_mosaics"));
        EXPECT_EQ(app->HintWindow().Text(), "Hmm... it seems one of the mosaics is missing...");
        EXPECT_EQ(S().m_iCurState, 0);
        Carry("inventory_mosaics", "Mosaics");
        ASSERT_TRUE(Click("Target_use_mosaics"));
        ASSERT_EQ(S().m_iCurState, 1);
        ASSERT_TRUE(S().m_bMosaicsUsed);
        ASSERT_TRUE(app->HintManager().IsSkipMode());
    }
    bool Selected(int c, int r) { return S().m_iSelectedPlaceX == c && S().m_iSelectedPlaceY == r; }
    float PropF(const std::string& w, const char* p) const
    {
        hxWidget* x = Widget(w);
        return x ? x->GetPropertyFloatByName(p) : -1e9f;
    }
    bool IsIdentity()
    {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                if (S().m_sPlaceToWidget[c][r] != TScreen_18P1::PlateName(c, r))
                    return false;
        return true;
    }
};

TEST_F(MosaicPlates, ASecondClickOffTheSideNeighboursOnlyClearsTheSelection)
{
    Start();
    EXPECT_FALSE(S().IsSolved());
    const struct {
        const char* first;
        const char* second;
    } cases[] = {{"P_0_0", "P_1_1"}, {"P_0_0", "P_2_0"}, {"P_1_1", "P_1_1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        ASSERT_TRUE(Click(c.first));
        EXPECT_FALSE(Selected(-1, -1));
        EXPECT_EQ(Prop("glow_A", "Color"), "0xffffffff");
        ASSERT_TRUE(Click(c.second));
        EXPECT_TRUE(Selected(-1, -1));
        EXPECT_EQ(S().m_fSwapStartTime, 0.0f);
        EXPECT_EQ(Prop("glow_A", "Color"), "0x00000000");
        EXPECT_TRUE(IsIdentity());
    }
}

TEST_F(MosaicPlates, AnExchangeTurnsBothPlatesHalfWayAboutTheirMidpointInOneSecond)
{
    Start();
    ASSERT_TRUE(Click("P_0_0"));
    EXPECT_FLOAT_EQ(PropF("glow_A", "Left"), 93.0f);
    EXPECT_FLOAT_EQ(PropF("glow_A", "Top"), 34.0f);
    ASSERT_TRUE(Click("P_1_0"));
    ASSERT_GT(S().m_fSwapStartTime, 0.0f);
    EXPECT_EQ(Prop("glow_A", "Color"), "0x00000000");
    // Clicks during the exchange are ignored.
    ASSERT_TRUE(Click("P_2_2"));
    EXPECT_TRUE(Selected(-1, -1));
    // At t = 0.5 the plate on the to place stands below the midpoint, the other above it.
    S().m_fSwapStartTime = TChapterScene::GameNow() - 0.5f;
    S().RefreshPlates();
    float left = 0, top = 0;
    S().GetPlatePosition(1, 0, left, top);
    EXPECT_NEAR(left, 238.0f, 0.01f);
    EXPECT_NEAR(top, 179.0f, 0.01f);
    EXPECT_NEAR(PropF("P_1_0", "Left"), 238.0f, 0.01f);
    EXPECT_NEAR(PropF("P_1_0", "Top"), 179.0f, 0.01f);
    EXPECT_NEAR(PropF("P_0_0", "Top"), -91.0f, 0.01f);
    EXPECT_EQ(Prop("P_0_0", "zOrder"), "18");
    EXPECT_EQ(Prop("P_2_2", "zOrder"), "17");
    EXPECT_EQ(S().m_sPlaceToWidget[0][0], "P_0_0"); // the board changes only at the end
    Seconds(0.6);
    EXPECT_EQ(S().m_fSwapStartTime, 0.0f);
    EXPECT_EQ(S().m_sPlaceToWidget[0][0], "P_1_0");
    EXPECT_EQ(S().m_sPlaceToWidget[1][0], "P_0_0");
    EXPECT_NEAR(PropF("P_0_0", "Left"), 373.0f, 0.01f);
    EXPECT_NEAR(PropF("P_0_0", "Top"), 44.0f, 0.01f);
}

TEST_F(MosaicPlates, TheResetReturnsTheStartBoardAndIsOfferedOnlyWhilePlaying)
{
    NewGame(1);
    EXPECT_FALSE(S().CanResetPuzzle());
    Start();
    EXPECT_TRUE(S().CanResetPuzzle());
    ASSERT_TRUE(Click("P_1_1"));
    ASSERT_TRUE(Click("P_1_2"));
    Seconds(1.2);
    ASSERT_FALSE(IsIdentity());
    ASSERT_TRUE(Click("P_0_0"));
    S().ResetPuzzle();
    EXPECT_TRUE(IsIdentity());
    EXPECT_TRUE(Selected(-1, -1));
    EXPECT_EQ(Prop("glow_A", "Color"), "0x00000000");
    hxRegisterCallback::Run("s_18P1_skip", nullptr);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(S().CanResetPuzzle());
}

TEST_F(MosaicPlates, TheExchangeThatCompletesTheBoardSolvesInTheUpdateWhereItEnds)
{
    Start();
    // The target with its first two places exchanged.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            S().m_sPlaceToWidget[c][r] = TScreen_18P1::kTarget[r][c];
    std::swap(S().m_sPlaceToWidget[0][0], S().m_sPlaceToWidget[1][0]);
    S().RefreshPlates();
    ASSERT_TRUE(Click(S().m_sPlaceToWidget[0][0]));
    ASSERT_TRUE(Click(S().m_sPlaceToWidget[1][0]));
    for (int i = 0; i < 100 && S().m_fSwapStartTime > 0.0f; ++i) {
        EXPECT_EQ(S().m_iCurState, 1);
        Frames(1);
    }
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
    // The stone, then the hall 2 s of game time later.
    Seconds(1);
    ASSERT_TRUE(Click("philosophers'_stone"));
    EXPECT_EQ(S().m_iCurState, 3);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_18P1);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_18);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_philosophers'_stone"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(MosaicPlates, TheSaveKeepsTheBoardWithAnExchangeUnderWayDoneAndTheWholeSecondsAndRefusesADamagedBoard)
{
    Start();
    ASSERT_TRUE(Click("P_2_1"));
    ASSERT_TRUE(Click("P_2_2"));
    Seconds(1.2);
    S().m_fSkipPassedTime = 37.8f;
    app->HintManager().LeaveSkipMode();
    S().SaveState();
    EXPECT_EQ(Saved("SCREEN_18P1_State", "Screen_18P1", "m_fSkipPassedTime"), "37");
    EXPECT_EQ(Saved("SCREEN_18P1_State", "Screen_18P1", "m_sPlaceToWidget21"), "P_2_2");
    std::vector<std::string> expected = {"version", "m_fSkipPassedTime", "m_bMosaicsUsed"};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            expected.push_back("m_sPlaceToWidget" + std::to_string(c) + std::to_string(r));
    EXPECT_EQ(AttributeNames(SavedRecord("SCREEN_18P1_State", "Screen_18P1")), expected);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(S().m_sPlaceToWidget[2][1], "P_2_2");
    EXPECT_EQ(S().m_iCurState, 1);
    SwitchTo(STATE_SCREEN_18P1);
    ASSERT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), 37.0f, 0.1f);

    // Saved during an exchange, the board holds the exchange done: the load does not undo
    // the player's move.
    ASSERT_TRUE(Click("P_0_0"));
    ASSERT_TRUE(Click("P_1_0"));
    Seconds(0.4);
    ASSERT_GT(S().m_fSwapStartTime, 0.0f);
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_18P1);
    Seconds(1.2);
    EXPECT_EQ(S().m_sPlaceToWidget[0][0], "P_1_0");
    EXPECT_EQ(S().m_sPlaceToWidget[1][0], "P_0_0");
    EXPECT_EQ(S().m_sPlaceToWidget[2][1], "P_2_2");

    // A plate named twice, or a name that is no plate, sets the start board.
    for (const char* bad : {"P_0_0", "P_9_9", ""}) {
        SCOPED_TRACE(bad);
        S().SaveState();
        SavedRecord("SCREEN_18P1_State", "Screen_18P1")->SetAttribute("m_sPlaceToWidget22", bad);
        S().LoadState(true);
        EXPECT_TRUE(IsIdentity());
    }
}

} // namespace
} // namespace gvtest

namespace gvtest {
namespace {

// A restart of the program (a fresh game from the profile's save) at any moment from the
// stone's pick to the end of the hall's cut-scene keeps the stone in the bar, with the
// mosaic recorded as taken; it leaves the bar only in the hub, whose villain catch uses it.
TEST_F(MosaicPlates, TheStoneSurvivesARestartAtEveryMomentFromItsPickToTheHallsCutScene)
{
    const struct {
        const char* moment;
        double after; // game seconds after the pick
        int state;    // where the game is then
    } cases[] = {
        {"the stone in flight to the bar", 0.1, STATE_SCREEN_18P1},
        {"the departure pending", 1.5, STATE_SCREEN_18P1},
        {"the fade to the hall", 2.4, STATE_SCREEN_18P1},
        {"the hall's fade-in", 3.2, STATE_SCREEN_18},
        {"the hall's cut-scene", 5.0, STATE_SCREEN_18},
    };
    const std::string stone = "inventory_philosophers'_stone";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        NewGame(1);
        S().m_bMosaicsUsed = true;
        S().m_iCurState = 1;
        SwitchTo(STATE_SCREEN_18P1);
        Seconds(1);
        S().OnSkip();
        Seconds(0.5);
        ASSERT_TRUE(Click("philosophers'_stone"));
        Seconds(c.after);
        ASSERT_EQ(app->State(), c.state);
        ASSERT_TRUE(Restart());
        EXPECT_TRUE(app->Inventory().HasItem(stone));
        EXPECT_EQ(S().m_iCurState, 3);
        if (c.state != STATE_SCREEN_18)
            continue;
        // The restarted hall plays its cut-scene again; its end leads to the hub, which
        // takes the stone.
        Seconds(1.5);
        ASSERT_TRUE(Click("TRAILER_18_1_skip"));
        Seconds(0.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_06);
        EXPECT_TRUE(app->Inventory().HasItem(stone) || GameAnim::IsPlaying("screen\\screen_06\\2_catch_Morvayne.xml"));
    }
}

} // namespace
} // namespace gvtest
