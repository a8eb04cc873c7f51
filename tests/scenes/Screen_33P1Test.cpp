// The relief puzzle: part 3 fixed, swaps inside a ring turning the shorter way, the win at
// the end of the completing swap, the skip, the skip time kept across visits, the solved
// board left alone, and the boards and place names a save or a layout may hold.
#include "game/GameAnim.h"
#include "scenes/castle/Screen_33P1.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/CastleTest.h"

#include <numeric>

namespace gvtest {
namespace {

// Plays the ring puzzle through clicks and checks the board, where m_iPos2CellID[place] is the
// part lying there. A first click selects a part, a second one in the same ring exchanges the two,
// and the exchange then runs as a timed turn whose end brings the win. The helpers turn zero-based
// numbers into one-based widget names, so part 2 is CELL_03. Some tests write the board or the
// saved record directly and then go on through clicks and scene changes.
class CastleRelief : public CastleTest {
protected:
    TScreen_33P1& S() { return Scene<TScreen_33P1>(STATE_SCREEN_33P1); }
    void Enter() { EnterScene(STATE_SCREEN_33P1); }
    // The padding stops at nine: n = 8 gives POS_09 and n = 9 gives POS_10.
    bool Place(int n) { return Click((n < 9 ? "POS_0" : "POS_") + std::to_string(n + 1)); }
    float Rotate(int part)
    {
        hxWidget* w = Widget((part < 9 ? "CELL_0" : "CELL_") + std::to_string(part + 1));
        // The fallback is far from the angles compared here, so a missing widget fails an
        // expectation instead of being dereferenced.
        return w ? w->GetPropertyFloatByName("Rotate") : -9999.0f;
    }
    bool WinPlaying() { return GameAnim::IsPlaying("screen\\screen_33_p1\\MG_33_win.xml"); }
};

TEST_F(CastleRelief, PartThreeIsNeverSelectedNorMoved)
{
    Enter();
    EXPECT_EQ(app->InGameMenu().GetFinalAction(),
              "Click on puzzle parts to exchange them. To open a secret door - complete an image.");
    ASSERT_TRUE(Place(3));
    EXPECT_EQ(S().m_iSelected, -1);
    ASSERT_TRUE(Place(0));
    EXPECT_EQ(S().m_iSelected, 0);
    EXPECT_TRUE(Visible("GLOW_03"));
    EXPECT_FALSE(Visible("CELL_03"));
    ASSERT_TRUE(Place(3)); // part 3 there: only the selection goes
    EXPECT_EQ(S().m_iSelected, -1);
    EXPECT_EQ(S().m_iPos2CellID[3], 3);
    EXPECT_EQ(S().m_iPos2CellID[0], 2);
    ASSERT_TRUE(Place(1));
    // Places 0 to 7 form one ring and 8 to 15 the other. The refused exchange still drops the
    // selection.
    ASSERT_TRUE(Place(9)); // the other ring: nothing moves
    EXPECT_EQ(S().m_iPos2CellID[1], 4);
    EXPECT_EQ(S().m_iSelected, -1);
}

TEST_F(CastleRelief, ASwapAcrossTheSeamTurnsEachPartTheShorterWay)
{
    Enter();
    ASSERT_TRUE(Place(0)); // part 2
    ASSERT_TRUE(Place(7)); // part 0
    EXPECT_EQ(S().m_iMovingA, 2);
    EXPECT_EQ(S().m_iMovingB, 0);
    // An angle is (part - place) * 45. Part 2 goes from place 0, at 90, to place 7, at (2 - 7) *
    // 45 = -225. That is 315 degrees away, so the turn aims at -225 + 360 = 135, only 45 away.
    // Part 0 likewise runs from -315 to -360 instead of to 0.
    EXPECT_FLOAT_EQ(S().m_fAFrom, 90.0f);
    EXPECT_NEAR(S().m_fATo, 135.0f, 1e-3);
    EXPECT_FLOAT_EQ(S().m_fBFrom, -315.0f);
    EXPECT_NEAR(S().m_fBTo, -360.0f, 1e-3);
    EXPECT_EQ(S().m_iPos2CellID[0], 0);
    EXPECT_EQ(S().m_iPos2CellID[7], 2);
    const float mid = Rotate(2);
    EXPECT_GT(mid, 90.0f);
    EXPECT_LT(mid, 135.0f);
    ASSERT_TRUE(Place(1)); // ignored while the swap runs
    EXPECT_EQ(S().m_iSelected, -1);
    Seconds(0.7);
    // Once the turn ends, the angle is the plain formula value again, -225 for 135 and 0 for -360.
    // The picture is the same, and whole turns do not pile up.
    EXPECT_FLOAT_EQ(Rotate(2), -225.0f);
    EXPECT_FLOAT_EQ(Rotate(0), 0.0f);
    EXPECT_FLOAT_EQ(Widget("CELL_03")->GetPropertyFloatByName("Scale"), 1.0f);
}

TEST_F(CastleRelief, TheWinComesWhenTheCompletingSwapEndsAndTheBoardThenStaysSolved)
{
    Enter();
    std::iota(std::begin(S().m_iPos2CellID), std::end(S().m_iPos2CellID), 0);
    // Part n at place n is the solved board. Exchanging 8 and 15, both in the outer half of the
    // numbering, leaves it one legal swap short.
    std::swap(S().m_iPos2CellID[8], S().m_iPos2CellID[15]);
    ASSERT_TRUE(Place(8));
    ASSERT_TRUE(Place(15));
    // The board array changes at the second click, so it is solved already, while m_iCurState
    // waits for the turn to end during the two waits below.
    EXPECT_TRUE(S().IsSolved());
    EXPECT_EQ(S().m_iCurState, 0);
    Seconds(0.5);
    EXPECT_EQ(S().m_iCurState, 0);
    Seconds(0.2);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_TRUE(WinPlaying());
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
    // Clicks in the two seconds before the return change nothing.
    ASSERT_TRUE(Place(0));
    ASSERT_TRUE(Place(1));
    EXPECT_TRUE(S().IsSolved());
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_33P1);
    Seconds(2); // the return and its fade-out
    EXPECT_EQ(app->State(), STATE_SCREEN_33);
}

TEST_F(CastleRelief, TheSkipSolvesTheBoardAtOnceAndOpensTheDoor)
{
    Enter();
    ASSERT_TRUE(Place(0));
    hxCallbackArgs args;
    hxRegisterCallback::Run("s_33P1_skip", &args);
    for (int i = 0; i < TScreen_33P1::kPlaces; ++i)
        EXPECT_EQ(S().m_iPos2CellID[i], i);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_TRUE(WinPlaying());
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    std::vector<int> visited;
    EXPECT_FALSE(S().HasPendingActions(visited));
    EXPECT_EQ(visited, std::vector<int>{1331});
}

TEST_F(CastleRelief, APuzzleLeftAfterThirtySecondsOffersTheRestOfTheSkipTime)
{
    Enter();
    Seconds(30);
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(2);
    ASSERT_EQ(app->State(), STATE_SCREEN_33);
    const float kept = S().m_fSkipPassedTime;
    EXPECT_GE(kept, 30.0f);
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_33P1);
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), kept, 0.2f);
}

TEST_F(CastleRelief, ASavedBoardThatCannotBePlayedIsRefused)
{
    Enter();
    ASSERT_TRUE(Place(1));
    ASSERT_TRUE(Place(2)); // parts 4 and 7 change places
    Seconds(1);
    SwitchTo(STATE_SCREEN_33);
    // The start board with places 1 and 2 exchanged. Being different from kStartBoard, it lets the
    // loop tell a refused record from one that was loaded.
    const int played[TScreen_33P1::kPlaces] = {2, 7, 4, 3, 6, 1, 5, 0, 9, 14, 11, 15, 13, 12, 10, 8};
    struct Damage {
        const char* why;
        int place;
        const char* value;
    };
    const Damage cases[] = {
        {"a part twice", 0, "7"},     {"a part out of range", 5, "16"}, {"a negative part", 5, "-1"},
        {"part 3 moved", 3, "2"},     {"a part in the wrong ring", 15, "0"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.why);
        ASSERT_TRUE(SaveGame());
        NewGame(); // leaving saves the running game: the file is damaged after that
        TiXmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(SavePath().c_str()));
        TiXmlElement* r = doc.RootElement()->FirstChildElement("SCREEN_33P1_State")->FirstChildElement("Screen_33P1State");
        ASSERT_NE(r, nullptr);
        // One attribute is replaced and the other fifteen stay as played, yet the whole board must
        // fall back to the start.
        r->SetAttribute(("m_iPos2CellID" + std::to_string(d.place)).c_str(), d.value);
        ASSERT_TRUE(doc.SaveFile(SavePath().c_str()));
        ASSERT_TRUE(LoadGame());
        SwitchTo(STATE_SCREEN_33P1);
        for (int i = 0; i < TScreen_33P1::kPlaces; ++i)
            EXPECT_EQ(S().m_iPos2CellID[i], TScreen_33P1::kStartBoard[i]) << i;
        // Puts the played board back so that the next case damages a record of it, not of the
        // start board.
        for (int i = 0; i < TScreen_33P1::kPlaces; ++i)
            S().m_iPos2CellID[i] = played[i];
        SwitchTo(STATE_SCREEN_33);
    }
    EXPECT_TRUE(TScreen_33P1::PlayableBoard(played));
}

TEST_F(CastleRelief, OnlyTheSixteenPlaceNamesAreClicks)
{
    // A place name needs exactly two digits from 01 to 16. POS_-1 has the right length, so length
    // alone cannot decide.
    const struct {
        const char* name;
        int place;
    } cases[] = {{"POS_01", 0}, {"POS_16", 15}, {"POS_00", -1}, {"POS_17", -1},
                 {"POS_1", -1}, {"POS_001", -1}, {"POS_-1", -1}, {"Target_Back", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TScreen_33P1::PlaceOf(c.name), c.place) << c.name;
}

TEST_F(CastleRelief, TheRecordHoldsTheSkipTimeTheBoardAndTheDoor)
{
    Enter();
    SwitchTo(STATE_SCREEN_33);
    TiXmlElement* r = SavedRecord("SCREEN_33P1_State", "Screen_33P1State");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> names = {"version", "m_fSkipPassedTime"};
    for (int i = 0; i < 16; ++i)
        names.push_back("m_iPos2CellID" + std::to_string(i));
    EXPECT_EQ(AttributeNames(r), names);
    EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"MG_33_win", "HiddenObjectGame"}));
    EXPECT_EQ(dynamic_cast<TGameScreen&>(S()).GetStateId(), 0);
}

} // namespace
} // namespace gvtest
