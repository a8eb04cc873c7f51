// The wire puzzle on its real layout: the hatch and the bulb, wires drawn with the mouse,
// the six boards and the win, the skip, and what a save keeps.
#include "game/GameAnim.h"
#include "scenes/opening/Screen_04P2.h"
#include "studio/hxCallbacks.h"
#include "studio/hxXml.h"
#include "harness/MouseMoves.h"
#include "tests/scenes/SceneTest.h"

#include <vector>

namespace gvtest {
namespace {

// One set of routes that solves each board (digit pairs: x, y of each cell).
const std::vector<std::vector<std::string>> kSolutions = {
    {"0010203040506061626353433323", "5141312111010203040506", "524232221213142434", "44546465665646", "55453536",
     "1626"},
    {"0304050616", "515253", "00102030405060616263", "15141323", "2425263646566665", "021222323334", "3545555464",
     "0111213141424344"},
    {"303141424344", "0010202122323334", "01020304050616263646565554535251", "1112132324", "405060616263646566",
     "1415253545"},
    {"53545545", "00010203132333", "05152535", "2030405060616263646566564636261606", "101112223242434434241404",
     "2131415152"},
    {"020304050616263646454443", "405060616263646566", "1213141525", "00102030314151", "01112122", "243435",
     "233332425253545556"},
    {"5040302010111213141525", "334353545565", "00010203040506162636", "31212223243444", "3545465666", "60615141",
     "324252626364"},
};

// Each test calls Enter first, as the other helpers click widgets of the running scene. OpenPanel
// then brings up board 1, and SolveBoard draws its routes through DrawRoute and MoveToCell. The
// ASSERTs in the helpers leave only the helper, so after a failed click the calling test still
// runs on.
class WirePuzzle : public SceneTest {
protected:
    TScreen_04P2& Panel() { return Scene<TScreen_04P2>(STATE_SCREEN_04P2); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_04P2);
        Seconds(1);
    }

    // Oils the hatch and puts the bulb in; board 1 is up once the bulb's animation ends.
    void OpenPanel()
    {
        // The item has to be on the cursor when its spot is clicked; a click with nothing held
        // only brings up a message, as the hatch test shows.
        Carry("inventory_oiler2", "Oiler");
        ASSERT_TRUE(Click("Target_use_oiler2"));
        Carry("inventory_indicator_bulb", "Indicator Bulb");
        ASSERT_TRUE(Click("Target_use_indicator_bulb"));
        Seconds(1.5);
        ASSERT_EQ(Panel().m_iCurState, 1);
    }

    // The mouse to the middle of a cell, one frame.
    void MoveToCell(int x, int y)
    {
        // Cells are 75 pixels wide and high, the grid's corner is at 243,71, and 37 is half a
        // cell. Cell 2,3 gives 243 + 150 + 37 = 430 and 71 + 225 + 37 = 333.
        MoveToLayoutPoint(*app, *ws, 243 + 75 * x + 37, 71 + 75 * y + 37);
        Frames(1);
    }

    // Clicks the route's first lamp and moves the mouse along the rest.
    void DrawRoute(const std::string& route)
    {
        // The first digit pair names the lamp: "1626" clicks lamp_1_6, then moves to cell 2,6. The
        // loop starts at 2 because that pair is used up, and its i + 1 bound ignores an odd last
        // digit.
        ASSERT_TRUE(Click("lamp_" + route.substr(0, 1) + "_" + route.substr(1, 1))) << route;
        for (size_t i = 2; i + 1 < route.size(); i += 2)
            MoveToCell(route[i] - '0', route[i + 1] - '0');
        Frames(1);
    }

    void SolveBoard(int board)
    {
        // The board counts from 0 here, while m_iCurState is 1 on the first board, so
        // SolveBoard(2) belongs to state 3.
        for (const std::string& route : kSolutions[size_t(board)])
            DrawRoute(route);
    }
};

TEST_F(WirePuzzle, TheHatchNeedsOilThenTheBulb)
{
    Enter();
    EXPECT_TRUE(Visible("Particle_use_oiler2"));
    EXPECT_TRUE(Visible("Particle_indicator_bulb"));
    ASSERT_TRUE(Click("Target_use_oiler2"));
    EXPECT_EQ(app->HintWindow().Text(), "Ouch! Seems rusty and jammed. I'd better oil it up.");
    EXPECT_EQ(Panel().m_iCurState, 0);

    // The recorder stands in for the panel's hint manager, so the test can read which widget a
    // hint pointed at first.
    HintRecorder hints;
    Panel().SetHintManager(&hints);
    EXPECT_FALSE(Panel().MakeHint()); // nothing held
    Carry("inventory_oiler2", "Oiler");
    EXPECT_TRUE(Panel().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_oiler2");
    ASSERT_TRUE(Click("Target_use_oiler2"));
    EXPECT_TRUE(Panel().m_bOiler2Used);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_oiler2"));
    EXPECT_FALSE(Visible("Particle_use_oiler2"));
    ASSERT_TRUE(Click("Target_use_indicator_bulb"));
    EXPECT_EQ(app->HintWindow().Text(), "Hmm... One of the indicator bulbs is missing.");

    Carry("inventory_indicator_bulb", "Indicator Bulb");
    // Emptied so that the check below cannot be met by the oiler's hint recorded earlier.
    hints.Clear();
    EXPECT_TRUE(Panel().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_indicator_bulb");
    ASSERT_TRUE(Click("Target_use_indicator_bulb"));
    EXPECT_TRUE(Panel().m_bIndicatorBulbUsed);
    Seconds(1.5);
    EXPECT_EQ(Panel().m_iCurState, 1);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_NE(app->InGameMenu().GetFinalAction().find("Connect all the light bulbs"), std::string::npos);
    // Board 1's lamps take clicks; the others are not hot spots.
    std::vector<std::string> targets;
    for (const auto& t : Panel().Targets())
        targets.push_back(t.widgetName);
    // Cell 2,3 ends the first route of board 1. Cell 6,6 is only passed on the way by the fourth
    // route, so it has no lamp to click.
    EXPECT_NE(std::find(targets.begin(), targets.end(), "lamp_2_3"), targets.end());
    EXPECT_EQ(std::find(targets.begin(), targets.end(), "lamp_6_6"), targets.end());
}

TEST_F(WirePuzzle, SparklesHideAtTheHarderLevels)
{
    Enter(2);
    EXPECT_FALSE(Visible("Particle_use_oiler2"));
    EXPECT_FALSE(Visible("Particle_indicator_bulb"));
}

TEST_F(WirePuzzle, AWireDrawnAroundACornerGlowsWhenComplete)
{
    // This wire joins the same two lamps as the first route of board 1 but by a shorter way. It
    // takes cells 2,1 and 2,2, which the second and third routes need, so it completes one wire
    // and not the board.
    Enter();
    OpenPanel();
    ASSERT_TRUE(Click("lamp_0_0"));
    EXPECT_FLOAT_EQ(Widget("0_0")->GetPropertyFloatByName("TileAnimFrameIndex"), 1.0f);
    EXPECT_EQ(Prop("0_0", "Color"), "0xff00ff0c");
    for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {2, 1}, {2, 2}})
        MoveToCell(x, y);
    // One cell short of the far lamp the colour is still being drawn and the lamp is dark.
    // Reaching the lamp ends the drawing without a further press.
    EXPECT_EQ(Panel().m_board.m_iCurColor, 0);
    EXPECT_EQ(Prop("lamp_glow_2_3", "Color"), "0x00000000");
    MoveToCell(2, 3);
    Frames(1);

    // A chain keeps only its two ends and its corners: six cells are covered, three points are
    // stored.
    EXPECT_EQ(Panel().m_board.m_ChainColor[0], (std::vector<TWirePoint>{{0, 0}, {2, 0}, {2, 3}}));
    const char* tiles[] = {"0_0", "1_0", "2_0", "2_1", "2_2", "2_3"};
    // Frame 3 is the first lamp with a wire leaving it (it was 1 when just clicked), 6 a level
    // piece, 7 the corner, 5 an upright piece and 2 the far lamp.
    const float frames[] = {3, 6, 7, 5, 5, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(Widget(tiles[i])->GetPropertyFloatByName("TileAnimFrameIndex"), frames[i]) << tiles[i];
    EXPECT_EQ(Panel().m_board.m_iCurColor, TWireBoard::kNone);
    EXPECT_EQ(Prop("lamp_glow_0_0", "Color"), "0xffffffff");
    EXPECT_EQ(Prop("lamp_glow_2_3", "Color"), "0xffffffff");
}

TEST_F(WirePuzzle, APressEndsTheDrawingAndKeepsTheWire)
{
    Enter();
    OpenPanel();
    ASSERT_TRUE(Click("lamp_0_0"));
    MoveToCell(1, 0);
    MoveToCell(2, 0);
    // A press on the empty panel, far from the wire's end.
    ClickAtClient(900 + hxManager::Get()->GetScreenMarginX(), 500);
    EXPECT_EQ(Panel().m_board.m_iCurColor, TWireBoard::kNone);
    EXPECT_EQ(Panel().m_board.m_ChainColor[0].size(), 2u);
    // Cell 2,1 borders the wire's end, so a wire still being drawn would grow onto it.
    MoveToCell(2, 1);
    EXPECT_EQ(Panel().m_board.m_ChainColor[0].back(), (TWirePoint{2, 0}));
}

TEST_F(WirePuzzle, SixBoardsInTurnThenTheWinAndTheReturn)
{
    Enter();
    OpenPanel();
    for (int board = 0; board < 6; ++board) {
        ASSERT_EQ(Panel().m_iCurState, board + 1);
        // For index 3, startlevel_4.xml must be playing two frames after the board before it was
        // solved. The first board passes either way.
        EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_04_p2\\startlevel_" + std::to_string(board + 1) + ".xml") ||
                    board == 0);
        SolveBoard(board);
        Frames(2);
    }
    EXPECT_EQ(Panel().m_iCurState, 7);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
    // The win clears the wires of every colour, and state 7 leaves no action pending for hints.
    for (int i = 0; i < TWireBoard::kColours; ++i)
        EXPECT_TRUE(Panel().m_board.m_ChainColor[i].empty()) << i;
    std::vector<int> keys;
    EXPECT_FALSE(Panel().HasPendingActions(keys));
    Seconds(2.1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_04);
}

TEST_F(WirePuzzle, ASkipWinsAtOnceAndLateWiresChangeNothing)
{
    Enter();
    OpenPanel();
    SolveBoard(0);
    Frames(2);
    SolveBoard(1);
    Frames(2);
    ASSERT_EQ(Panel().m_iCurState, 3);
    // The skip goes from state 3 straight to 7, past the boards in between.
    hxRegisterCallback::Run(TScreen_04P2::kSkipCallback, nullptr);
    EXPECT_EQ(Panel().m_iCurState, 7);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // Board 3 stays on the panel: finishing it before the return must not step further.
    SolveBoard(2);
    Frames(2);
    EXPECT_EQ(Panel().m_iCurState, 7);
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_04);
}

// A saved skip mode belongs to the puzzle that set it: the puzzle's own save loads with its
// charge ready, while the same save edited to resume in the luggage offers the hint there,
// and a press on the button leaves the puzzle as it was.
TEST_F(WirePuzzle, ASavedSkipModeIsKeptOnlyForThePuzzleThatSetIt)
{
    Enter();
    OpenPanel();
    // Longer than the 45 seconds that the elapsed time is checked against after the load.
    Seconds(46); // the skip has recharged
    ASSERT_TRUE(app->HintManager().IsSkipMode());
    ASSERT_TRUE(SaveGame());
    const std::string path = SavePath();
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str()));
    const TiXmlElement* hints = doc.RootElement()->FirstChildElement("HintManager");
    ASSERT_NE(hints, nullptr);
    ASSERT_STREQ(hints->Attribute("m_bSkipMode"), "1");

    NewGame();
    ASSERT_TRUE(LoadGame());
    ASSERT_EQ(app->State(), STATE_SCREEN_04P2);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_GT(app->HintManager().GetSkipElapsed(), 45.0f);

    NewGame(); // leaving the puzzle saves: the edit comes after
    // The root's "state" attribute decides which scene the load resumes in; the hint manager's
    // saved skip flag stays at 1.
    doc.RootElement()->SetAttribute("state", STATE_SCREEN_02H1);
    ASSERT_TRUE(SaveXmlFile(doc, path));
    ASSERT_TRUE(LoadGame());
    ASSERT_EQ(app->State(), STATE_SCREEN_02H1);
    Seconds(1.2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_TRUE(Visible("GAMEMENU_R_HINT_ani"));
    EXPECT_FALSE(Visible("GAMEMENU_R_SKIP_ani"));
    ASSERT_TRUE(Click("GAMEMENU_R_HINTSKIP_button"));
    Seconds(1);
    EXPECT_EQ(app->State(), STATE_SCREEN_02H1);
    // The puzzle object can still be read while another scene is on, so a skip that reached it
    // would show here as state 7.
    EXPECT_EQ(Panel().m_iCurState, 1) << "the puzzle off screen was not skipped";
    EXPECT_FALSE(app->HintManager().IsSkipMode());
}

TEST_F(WirePuzzle, ASaveMidBoardRestoresTheWires)
{
    Enter();
    OpenPanel();
    SolveBoard(0);
    Frames(2);
    SolveBoard(1);
    Frames(2);
    SolveBoard(2);
    Frames(2);
    ASSERT_EQ(Panel().m_iCurState, 4);
    DrawRoute(kSolutions[3][1]);
    // The full route is 53, 54, 55, 45. Stopping at 55 leaves a straight wire of two points, which
    // the load keeps, though the drawing itself is not resumed.
    DrawRoute("535455"); // half a wire, then still drawing
    const std::vector<TWirePoint> wire1 = Panel().m_board.m_ChainColor[1];
    ASSERT_TRUE(Panel().m_board.IsChainComplete(1));

    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_04P2);
    Frames(2);
    EXPECT_EQ(Panel().m_iCurState, 4);
    EXPECT_EQ(Panel().m_board.m_iCurColor, TWireBoard::kNone);
    EXPECT_EQ(Panel().m_board.m_ChainColor[1], wire1);
    EXPECT_EQ(Panel().m_board.m_ChainColor[0].size(), 2u);
    EXPECT_EQ(Prop("lamp_glow_0_0", "Color"), "0xffffffff");
    EXPECT_EQ(Prop("0_1", "Color"), "0xffff00ea");
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    // The colour with index 3 starts at cell 2,0 on this board, and the 2 is that column.
    EXPECT_EQ(Saved("Screen_04P2_State", "Screen_04P2", "m_EndPointP10_3"), "2");
    // Route 1 runs from 0,0 down to 0,3 and across to 3,3: two ends and one corner make 3.
    EXPECT_EQ(Saved("Screen_04P2_State", "Screen_04P2", "m_ChainColorSize1"), "3");
}

TEST_F(WirePuzzle, DamagedWiresInASaveStayOnTheGrid)
{
    Enter();
    OpenPanel();
    DrawRoute(kSolutions[0][5]);
    // Leaving writes the record and entering again reads it, so the edits have to come between the
    // two switches.
    SwitchTo(STATE_SCREEN_04);
    TiXmlElement* record = SavedRecord("Screen_04P2_State", "Screen_04P2");
    ASSERT_NE(record, nullptr);
    // The values cover a length far beyond the grid, a column of 40 and one of -9 where cells run
    // from 0 to 6, and a state of 99.
    record->SetAttribute("m_ChainColorSize5", "100000");
    record->SetAttribute("m_EndPointP10_4", "40");
    record->SetAttribute("m_ChainColorSize0", "2");
    record->SetAttribute("m_ChainColorX00", "-9");
    record->FirstChildElement("HiddenObjectGame")->SetAttribute("m_iCurState", "99");
    SwitchTo(STATE_SCREEN_04P2);
    Frames(3);
    // A chain with a bad length or point is dropped whole, a lamp off the grid is marked unused,
    // and state 99 becomes 7, the solved state.
    EXPECT_TRUE(Panel().m_board.m_ChainColor[5].empty());
    EXPECT_TRUE(Panel().m_board.m_ChainColor[0].empty());
    EXPECT_FALSE(Panel().m_board.m_EndPoint[4].used);
    EXPECT_EQ(Panel().m_iCurState, 7);
}

} // namespace
} // namespace gvtest
