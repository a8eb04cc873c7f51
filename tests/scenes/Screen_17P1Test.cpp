// The rotating tiles: the board's links, solution test and cell look-up, the saved codes in
// column order and their bounds, the chains that start the board, the skip, and the bird
// statuette that ends the puzzle.
#include "game/GameAnim.h"
#include "scenes/lodge/Screen_17.h"
#include "scenes/lodge/Screen_17P1.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Kind A over kind a in column 0: the layout's board and the unit fixture are the same.
TTileBoard TwoTiles()
{
    TTileBoard b;
    b.kind[0][0] = 'A';
    b.kind[1][0] = 'a';
    return b;
}

TEST(TileBoard, KindALinksDownToKindABelowOnlyInOrientationZero)
{
    TTileBoard b = TwoTiles();
    EXPECT_TRUE(b.IsSolved());
    const bool solvedAfter[] = {false, false, true};
    for (bool solved : solvedAfter) {
        b.Code(0, 0) = TTileBoard::NextCode(b.Code(0, 0));
        EXPECT_EQ(b.IsSolved(), solved) << b.Code(0, 0);
    }
    // Kinds that link the same way in every orientation only change their frame.
    for (char kind : {'C', 'D', 'c', 'd'})
        for (int code : {0, 1, 2})
            EXPECT_EQ(TTileBoard::GetTileLinks(kind, code), TTileBoard::GetTileLinks(kind, 0)) << kind;
    // A point on the board's edge never finds a neighbour outside it.
    TTileBoard edge;
    edge.kind[15][3] = 'a';
    edge.Code(15, 3) = 1;
    EXPECT_FALSE(edge.IsSolved());
}

TEST(TileBoard, CellsAreFoundInsideTheBoardOnly)
{
    const struct {
        int x, y;
        bool found;
        int r, c;
    } cases[] = {
        {208, 100, false, 0, 0}, {209, 90, true, 0, 0},   {209, 89, false, 0, 0}, {807, 578, true, 15, 15},
        {808, 300, false, 0, 0}, {245, 119, true, 0, 0}, {246, 120, true, 1, 1},  {800, 575, true, 15, 15},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.x) + "," + std::to_string(t.y));
        int r = -1, c = -1;
        ASSERT_EQ(TTileBoard::CellFromPoint(t.x, t.y, r, c), t.found);
        if (t.found) {
            EXPECT_EQ(r, t.r);
            EXPECT_EQ(c, t.c);
        }
    }
}

TEST(TileBoard, SavedCodesAreBoundedAndOutOfRangeCodesLinkAsTwo)
{
    TTileBoard b = TwoTiles();
    b.Code(1, 0) = 1; // index 1
    b.Code(0, 1) = 2; // index 16: column order
    const std::string text = b.CodeText();
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text[1], '1');
    EXPECT_EQ(text[16], '2');

    TTileBoard read = TwoTiles();
    read.ReadCodeText(std::string(4096, '1')); // a damaged save: far longer than the board
    EXPECT_EQ(read.Code(15, 15), 1);
    read.ReadCodeText("9/"); // codes 9 and -1
    EXPECT_EQ(read.Code(0, 0), 9);
    EXPECT_EQ(read.Code(1, 0), -1);
    EXPECT_EQ(TTileBoard::GetTileLinks('A', 9), TTileBoard::GetTileLinks('A', 2));
    EXPECT_EQ(TTileBoard::GetTileLinks('a', -1), TTileBoard::GetTileLinks('a', 2));
    for (int code : {9, -1, -5, 200}) {
        const int next = TTileBoard::NextCode(code);
        EXPECT_TRUE(next >= 0 && next <= 2) << code;
    }
    EXPECT_EQ(read.CodeText().substr(0, 2), "22");

    // A kind is read from characters 20 and 21 of the image name, never past its end.
    EXPECT_EQ(TTileBoard::KindFromImage("screen\\Screen_17_p1\\1B_tile"), 'b');
    EXPECT_EQ(TTileBoard::KindFromImage("screen\\Screen_17_p1\\0c_tile"), 'C');
    EXPECT_EQ(TTileBoard::KindFromImage("screen\\Screen_17_p1\\0"), '0');
    EXPECT_EQ(TTileBoard::KindFromImage(""), '0');
}

class RotatingTiles : public SceneTest {
protected:
    TScreen_17P1& S() { return Scene<TScreen_17P1>(STATE_SCREEN_17P1); }

    void Enter()
    {
        SwitchTo(STATE_SCREEN_17P1);
        Seconds(0.8);
    }
    void StartBoard()
    {
        NewGame();
        Enter();
        Carry("inventory_pattern_chains", "Pattern Chains");
        ASSERT_TRUE(Click("Target_use_pattern_chains"));
        ASSERT_EQ(S().m_iCurState, 1);
    }
    void ClickCell(int r, int c)
    {
        hxManager* m = hxManager::Get();
        ClickAtClient(209 + 37 * c + 18 + (m ? m->GetScreenMarginX() : 0), 90 + 30 * r + 15);
    }
};

TEST_F(RotatingTiles, TheChainsStartTheBoardAndThreeTurnsOfTheTopTileSolveIt)
{
    NewGame();
    Enter();
    ASSERT_TRUE(Click("Target_use_pattern_chains"));
    EXPECT_EQ(app->HintWindow().Text(), "Ouch, this pattern seems missing part of its' chains.");
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    Carry("inventory_pattern_chains", "Pattern Chains");
    ASSERT_TRUE(Click("Target_use_pattern_chains"));
    EXPECT_TRUE(S().m_bPatternChainsUsed);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(),
              "Rotate all the puzzles to complete a pattern. So all dots are connected with lines.");
    EXPECT_EQ(S().m_board.kind[0][0], 'A');
    EXPECT_EQ(S().m_board.kind[1][0], 'a');
    ClickCell(0, 0);
    EXPECT_EQ(S().m_board.Code(0, 0), 1);
    EXPECT_EQ(std::stof(Prop("00_00", "TileAnimFrameIndex")), 1.0f);
    EXPECT_EQ(S().m_iCurState, 1);
    ClickCell(5, 5); // no tile there: its code turns, nothing else
    EXPECT_EQ(S().m_board.Code(5, 5), 1);
    ASSERT_TRUE(Reload()); // mid-puzzle: the codes come back from the record
    Seconds(1);
    EXPECT_EQ(S().m_board.Code(0, 0), 1);
    EXPECT_EQ(S().m_board.Code(5, 5), 1);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    ClickCell(0, 0);
    EXPECT_EQ(S().m_iCurState, 1);
    ClickCell(0, 0);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_17_p1\\WIN_17_p1.xml"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(RotatingTiles, TheSkipSetsTheSolutionAndTheStatuetteLeadsBackToTheCellar)
{
    StartBoard();
    app->HintManager().ForceSkip();
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_EQ(S().m_board.Code(1, 0), 1);  // column 0: "0100..."
    EXPECT_EQ(S().m_board.Code(0, 15), 2); // column 15: "2002..."
    EXPECT_EQ(S().m_board.Code(3, 15), 2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    S().SaveState();
    const std::string saved = Saved("SCREEN_17P1_State", "Screen_17P1", "m_iCellCode");
    EXPECT_EQ(saved.substr(0, 16), "0100001000110011");
    EXPECT_EQ(saved.substr(240, 16), "2002200220020002");
    ASSERT_TRUE(Click("bird_statuette"));
    EXPECT_EQ(S().m_iCurState, 3);
    ASSERT_TRUE(Reload()); // a save made before the return still leads back
    EXPECT_EQ(app->State(), STATE_SCREEN_17P1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_17P1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_17);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_bird_statuette"));
}

// The skip charge is written in whole seconds, as every other puzzle writes it; the save of an
// older build with a fraction ("1.059998") still resumes with that charge.
TEST_F(RotatingTiles, TheSkipChargeIsSavedInWholeSecondsAndAnOlderFractionStillLoads)
{
    StartBoard();
    app->HintManager().EnterSkipMode("s_17P1_skip", 37.8f);
    S().SaveState();
    EXPECT_EQ(Saved("SCREEN_17P1_State", "Screen_17P1", "m_fSkipPassedTime"), "37");
    ASSERT_TRUE(Reload());
    EXPECT_FLOAT_EQ(S().m_fSkipPassedTime, 37.0f);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), 37.0f, 0.5f);

    ASSERT_TRUE(SaveGame());
    NewGame(); // leaving writes the running game first
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(SavePath().c_str()));
    TiXmlElement* root = doc.FirstChildElement("GameApp");
    TiXmlElement* outer = root ? root->FirstChildElement("SCREEN_17P1_State") : nullptr;
    TiXmlElement* record = outer ? outer->FirstChildElement("Screen_17P1") : nullptr;
    ASSERT_NE(record, nullptr);
    record->SetAttribute("m_fSkipPassedTime", "1.059998");
    ASSERT_TRUE(doc.SaveFile(SavePath().c_str()));
    ASSERT_TRUE(LoadGame());
    ASSERT_EQ(app->State(), STATE_SCREEN_17P1);
    EXPECT_NEAR(S().m_fSkipPassedTime, 1.06f, 0.001f);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    app->HintManager().EnterSkipMode("s_17P1_skip", 4.9f);
    S().SaveState();
    EXPECT_EQ(Saved("SCREEN_17P1_State", "Screen_17P1", "m_fSkipPassedTime"), "4");
}

TEST_F(RotatingTiles, TheRecordHoldsTheSkipChargeTheChainsAndTheCodes)
{
    StartBoard();
    S().SaveState();
    TiXmlElement* r = SavedRecord("SCREEN_17P1_State", "Screen_17P1");
    const std::vector<std::string> attributes = {"version", "m_fSkipPassedTime", "m_bPatternChainsUsed",
                                                 "m_iCellCode"};
    EXPECT_EQ(AttributeNames(r), attributes);
    const std::vector<std::string> children = {"use_pattern_chains", "WIN_17_p1", "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(r), children);
    EXPECT_EQ(S().GetStateId(), 0);
}

} // namespace
} // namespace gvtest
