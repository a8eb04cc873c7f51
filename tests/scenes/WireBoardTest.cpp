// The wire puzzle's 7 x 7 board on its own: the mouse grid, drawing, cutting, tiles,
// the six boards and the saved wires.
#include "scenes/opening/WireBoard.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

// A route of cells as digit pairs, "001020" = (0,0), (1,0), (2,0).
std::vector<TWirePoint> Route(const std::string& text)
{
    // The digits are single characters, so a coordinate can only be 0 to 9. An odd digit at the
    // end is dropped, and an empty text gives no cells.
    std::vector<TWirePoint> cells;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        cells.push_back({text[i] - '0', text[i + 1] - '0'});
    return cells;
}

std::string LampName(TWirePoint p)
{
    return "lamp_" + std::to_string(p.x) + "_" + std::to_string(p.y);
}

// Clicks the route's first lamp and moves through the rest; the fail sounds heard.
int Draw(TWireBoard& board, const std::string& route)
{
    // The route needs at least one cell, and no drawing may be running: ClickLamp would then only
    // end that drawing and return false. The count returned includes the sound of a completed
    // wire, so a faultless route that reaches its partner lamp does not give 0.
    const std::vector<TWirePoint> cells = Route(route);
    EXPECT_TRUE(board.ClickLamp(LampName(cells[0]))) << route;
    int fails = 0;
    for (size_t i = 1; i < cells.size(); ++i)
        fails += board.Step(cells[i]).failSounds;
    return fails;
}

std::vector<int> Tiles(const TWireBoard& board, const std::string& route)
{
    // m_Cells is indexed column first, and nothing here checks the range, so a route must stay
    // within 0 to 6.
    std::vector<int> frames;
    for (TWirePoint p : Route(route))
        frames.push_back(board.m_Cells[p.x][p.y].frame);
    return frames;
}

// One set of routes that solves each board.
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

} // namespace

// The cases fit a grid whose first cell starts at (243, 71) with a pitch of 75: x 317 is 74 pixels
// in and still column 0, while 318 is 75 in and column 1. The far edge, 768, gives 525 / 75 = 7
// and is clamped to 6. A mouse outside the board therefore still yields a valid cell, such as (6,
// 0) for (2000, -500).
TEST(WireBoard, MouseToCellTruncatesThenClamps)
{
    struct Case {
        int mx, my, x, y;
    } cases[] = {
        {243, 71, 0, 0},  {242, 70, 0, 0}, {317, 145, 0, 0}, {318, 146, 1, 1},
        {768, 596, 6, 6}, {2000, -500, 6, 0}, {0, 0, 0, 0},  {543, 371, 4, 4},
    };
    for (const Case& c : cases) {
        const TWirePoint p = TWireBoard::MouseToCell(c.mx, c.my);
        EXPECT_EQ(p.x, c.x) << c.mx << "," << c.my;
        EXPECT_EQ(p.y, c.y) << c.mx << "," << c.my;
    }
}

// Each corner is given in both directions of travel, because the tile depends only on which two
// sides the wire joins and not on which way it was drawn.
TEST(WireBoard, CornerAndEndShapesFollowTheTurn)
{
    struct Corner {
        TWirePoint p0, p1, p2;
        int frame;
    } corners[] = {
        {{0, 0}, {2, 0}, {2, 3}, 7},  // right then down: left and bottom
        {{2, 3}, {2, 0}, {0, 0}, 7},  // up then left
        {{0, 3}, {0, 0}, {2, 0}, 8},  // up then right: right and bottom
        {{2, 0}, {0, 0}, {0, 3}, 8},  // left then down
        {{0, 0}, {0, 3}, {2, 3}, 9},  // down then right: top and right
        {{2, 3}, {0, 3}, {0, 0}, 9},  // left then up
        {{0, 3}, {2, 3}, {2, 0}, 10}, // right then up: left and top
        {{2, 0}, {2, 3}, {0, 3}, 10}, // down then left
    };
    for (const Corner& c : corners)
        EXPECT_EQ(TWireBoard::GetCornerShape(c.p0, c.p1, c.p2), c.frame) << c.p1.x << "," << c.p1.y;

    // Frames 1 to 4 are stubs open to the left, top, right and bottom. A wire's first tile opens
    // towards the next point and its last tile back towards the previous one, so moving right (dx
    // 1) gives 3 for the first and 1 for the last. A step of no length gives the same frames as
    // moving up.
    struct End {
        int dx, dy, first, last;
    } ends[] = {{1, 0, 3, 1}, {-1, 0, 1, 3}, {0, 1, 4, 2}, {0, -1, 2, 4}, {0, 0, 2, 4}};
    for (const End& e : ends) {
        EXPECT_EQ(TWireBoard::GetEndShape(true, e.dx, e.dy), e.first);
        EXPECT_EQ(TWireBoard::GetEndShape(false, e.dx, e.dy), e.last);
    }
    // 0 and 7 are the ends of the valid range; an index just outside it, 8 or -1, gives the text
    // "0".
    EXPECT_EQ(TWireBoard::GetWireColour(0), "0xff00ff0c");
    EXPECT_EQ(TWireBoard::GetWireColour(7), "0xff00fffc");
    EXPECT_EQ(TWireBoard::GetWireColour(8), "0");
    EXPECT_EQ(TWireBoard::GetWireColour(-1), "0");
}

TEST(WireBoard, DrawingAroundACornerCompletesTheWire)
{
    TWireBoard board;
    ASSERT_TRUE(board.SetLayout(0));
    ASSERT_TRUE(board.ClickLamp("lamp_0_0"));
    // The lamp just clicked shows the one-point tile in its colour.
    EXPECT_EQ(board.m_Cells[0][0].frame, 1);
    EXPECT_EQ(board.m_Cells[0][0].colour, 0);
    EXPECT_EQ(board.m_iCurColor, 0);

    int fails = 0;
    for (TWirePoint p : Route("1020212223"))
        fails += board.Step(p).failSounds;

    // A chain holds only its ends and corners, not every cell. Moving on in a straight line shifts
    // the last point, so (1,0) becomes (2,0); the turn down keeps (2,0) as a corner, and the last
    // point then runs on to (2,3).
    const std::vector<TWirePoint> expected = {{0, 0}, {2, 0}, {2, 3}};
    EXPECT_EQ(board.m_ChainColor[0], expected);
    // Along the wire: a stub open to the right, a horizontal piece, the corner joining left and
    // bottom, two vertical pieces and a stub open to the top.
    EXPECT_EQ(Tiles(board, "001020212223"), (std::vector<int>{3, 6, 7, 5, 5, 2}));
    EXPECT_TRUE(board.IsChainComplete(0));
    // Reaching the partner lamp ends the drawing without a further click.
    EXPECT_EQ(board.m_iCurColor, TWireBoard::kNone);
    EXPECT_EQ(fails, 1); // the completion's sound
    EXPECT_FALSE(board.AreAllChainsComplete());
}

// The three refused cells are one two columns away, a diagonal one and the cell the wire already
// stands on. A step has to go to a cell sharing a side with the wire's last point, so a fast mouse
// cannot make the wire jump.
TEST(WireBoard, TheMouseIsFollowedOnlyFromANeighbouringCell)
{
    TWireBoard board;
    board.SetLayout(0);
    board.ClickLamp("lamp_0_0");
    for (TWirePoint far : {TWirePoint{2, 0}, TWirePoint{1, 1}, TWirePoint{0, 0}})
        EXPECT_FALSE(board.Step(far).changed);
    EXPECT_EQ(board.m_ChainColor[0].size(), 1u);
    EXPECT_TRUE(board.Step({1, 0}).changed);
}

TEST(WireBoard, AnotherColoursLampStopsTheWire)
{
    TWireBoard board;
    board.SetLayout(0);
    board.ClickLamp("lamp_1_6"); // colour 5, its partner is (2,6)
    ASSERT_TRUE(board.Step({1, 5}).changed);
    ASSERT_TRUE(board.Step({0, 5}).changed);
    // (0,6) is colour 1's lamp.
    const std::vector<TWirePoint> before = board.m_ChainColor[5];
    const TWireBoard::StepResult blocked = board.Step({0, 6});
    EXPECT_EQ(blocked.failSounds, 1);
    EXPECT_FALSE(blocked.changed);
    EXPECT_EQ(board.m_ChainColor[5], before);
    EXPECT_EQ(board.m_iCurColor, 5);
}

// The chains are set by hand instead of being drawn, so RebuildCells has to run before the first
// Step to bring m_Cells into line with them.
TEST(WireBoard, RunningOverAWireCutsItBack)
{
    TWireBoard board;
    board.SetLayout(0);
    // Colour 1 across column 3 from (3,0) to (3,5); colour 0 drawn up to (2,2).
    board.m_ChainColor[1] = {{3, 0}, {3, 5}};
    board.m_ChainColor[0] = {{0, 0}, {2, 0}, {2, 2}};
    board.m_iCurColor = 0;
    board.RebuildCells();

    // The first step into an occupied cell only cuts. The other wire keeps the part from its first
    // point up to the cell before the crossing, (3,1), and everything from (3,2) on is cleared.
    TWireBoard::StepResult r = board.Step({3, 2});
    EXPECT_EQ(r.failSounds, 1);
    EXPECT_EQ(board.m_ChainColor[1], (std::vector<TWirePoint>{{3, 0}, {3, 1}}));
    EXPECT_EQ(board.m_ChainColor[0].back(), (TWirePoint{2, 2})); // enters on a later frame
    EXPECT_EQ(board.m_Cells[3][2].frame, 0);

    // The same cell again, now empty: the wire enters it silently, and (2,2) stays in the chain as
    // a corner because the direction changes there.
    r = board.Step({3, 2});
    EXPECT_EQ(r.failSounds, 0);
    EXPECT_EQ(board.m_ChainColor[0], (std::vector<TWirePoint>{{0, 0}, {2, 0}, {2, 2}, {3, 2}}));
    EXPECT_EQ(board.m_Cells[3][2].colour, 0);
}

// What is kept is counted from the chain's first point, not from the smaller coordinate. This wire
// starts at x 6 and is crossed at x 1, so it ends at x 2, one more than the crossing; the downward
// wire of the test before ended one less.
TEST(WireBoard, CuttingTheOtherWayEndsShortOnItsOwnSide)
{
    TWireBoard board;
    board.SetLayout(0);
    // A wire running right to left along row 3, crossed from below at (1,3).
    board.m_ChainColor[2] = {{6, 3}, {0, 3}};
    board.m_ChainColor[4] = {{1, 5}, {1, 4}};
    board.m_iCurColor = 4;
    board.RebuildCells();
    EXPECT_EQ(board.Step({1, 3}).failSounds, 1);
    EXPECT_EQ(board.m_ChainColor[2], (std::vector<TWirePoint>{{6, 3}, {2, 3}}));
}

// Unlike the cut of another colour, this takes a single step: the loop after (1,0) is dropped and
// the crossed cell itself becomes the wire's end, with the drawing still running.
TEST(WireBoard, RunningOverItsOwnWireContinuesFromThere)
{
    TWireBoard board;
    board.SetLayout(0);
    board.ClickLamp("lamp_0_0");
    for (TWirePoint p : Route("10202111"))
        board.Step(p);
    ASSERT_EQ(board.m_ChainColor[0], (std::vector<TWirePoint>{{0, 0}, {2, 0}, {2, 1}, {1, 1}}));
    // Moving up into (1,0) crosses the first run.
    const TWireBoard::StepResult r = board.Step({1, 0});
    EXPECT_EQ(r.failSounds, 1);
    EXPECT_EQ(board.m_ChainColor[0], (std::vector<TWirePoint>{{0, 0}, {1, 0}}));
    EXPECT_EQ(board.m_iCurColor, 0);
}

// Press and ClickLamp both end a running drawing and leave its wire in place, but their results
// differ: Press returns true if there was a drawing to end, while ClickLamp returns true only if
// it started one.
TEST(WireBoard, PressesAndLampClicksEndOrRestartADrawing)
{
    TWireBoard board;
    board.SetLayout(0);
    board.ClickLamp("lamp_0_0");
    board.Step({1, 0});
    // A click on a lamp while drawing only ends the drawing.
    EXPECT_FALSE(board.ClickLamp("lamp_2_3"));
    EXPECT_EQ(board.m_iCurColor, TWireBoard::kNone);
    EXPECT_EQ(board.m_ChainColor[0].size(), 2u);
    EXPECT_FALSE(board.Press());

    // The next click on the pair's other lamp starts the colour afresh from there.
    EXPECT_TRUE(board.ClickLamp("lamp_2_3"));
    // The old wire from (0,0) is discarded whole, which also empties its cell (1,0).
    EXPECT_EQ(board.m_ChainColor[0], (std::vector<TWirePoint>{{2, 3}}));
    EXPECT_EQ(board.m_Cells[1][0].frame, 0);
    EXPECT_TRUE(board.Press());
    EXPECT_EQ(board.m_iCurColor, TWireBoard::kNone);

    // Lamps of colours the board does not use, and other names, start nothing.
    EXPECT_FALSE(board.ClickLamp("lamp_0_0x"));
    EXPECT_FALSE(board.ClickLamp("lamp_6_6"));
    EXPECT_EQ(board.m_iCurColor, TWireBoard::kNone);
}

TEST(WireBoard, EverySixBoardsCanBeSolved)
{
    ASSERT_EQ(kSolutions.size(), size_t(TWireBoard::kLayouts));
    for (int layout = 0; layout < TWireBoard::kLayouts; ++layout) {
        TWireBoard board;
        ASSERT_TRUE(board.SetLayout(layout));
        // The lamps are on the grid, distinct, and (0,0) belongs to a used colour that
        // comes before every unused one.
        int firstUnused = TWireBoard::kColours, atOrigin = -1;
        std::vector<std::string> names = board.UsedLampNames();
        // Running from the highest colour down leaves the lowest match in both variables. On a
        // board using every colour, firstUnused stays at kColours and the comparison below still
        // holds.
        for (int i = TWireBoard::kColours - 1; i >= 0; --i) {
            const TWireEndPoints& e = board.m_EndPoint[i];
            if (!e.used)
                firstUnused = i;
            else if ((e.P1x == 0 && e.P1y == 0) || (e.P2x == 0 && e.P2y == 0))
                atOrigin = i;
        }
        EXPECT_GE(atOrigin, 0) << layout;
        EXPECT_LT(atOrigin, firstUnused) << layout;
        for (size_t a = 0; a < names.size(); ++a)
            for (size_t b = a + 1; b < names.size(); ++b)
                EXPECT_NE(names[a], names[b]) << layout;

        for (const std::string& route : kSolutions[size_t(layout)]) {
            // The sounds are not checked here. A route that cut an earlier one would show up in
            // AreAllChainsComplete after the loop, and one that stopped short would leave a
            // drawing running, which the next line catches.
            Draw(board, route);
            EXPECT_EQ(board.m_iCurColor, TWireBoard::kNone) << layout << " " << route;
        }
        EXPECT_TRUE(board.AreAllChainsComplete()) << layout;
        // An unused colour must not report a complete chain, although it does not keep the board
        // from being solved.
        for (int i = 0; i < TWireBoard::kColours; ++i)
            EXPECT_EQ(board.m_EndPoint[i].used, board.IsChainComplete(i)) << layout << " colour " << i;

        // Only the wires go. The colours must stay in use, since a board without any used colour
        // counts as complete, as the new board below shows.
        board.ClearUsedWires();
        EXPECT_FALSE(board.AreAllChainsComplete());
    }
    TWireBoard board;
    EXPECT_TRUE(board.AreAllChainsComplete()); // no colour used
    EXPECT_FALSE(board.SetLayout(6));
    EXPECT_FALSE(board.SetLayout(-1));
    EXPECT_EQ(board.m_EndPoint[0].GetLampName(0), "");
}

// The save is taken in the middle of a drawing, with colour 3 complete and colour 1 two points
// long. Both wires must come back, but not the drawing itself, so the player has to click a lamp
// again.
TEST(WireBoard, WiresSurviveASaveAndEndTheDrawing)
{
    TWireBoard board;
    board.SetLayout(3);
    Draw(board, kSolutions[3][3]);
    board.ClickLamp("lamp_0_0");
    board.Step({0, 1});
    ASSERT_EQ(board.m_iCurColor, 1);

    TiXmlElement element("Screen_04P2");
    board.Write(&element);
    // In the names, P10 is the first lamp's x and P21 the second lamp's y, followed by the colour.
    // Chain points are named by colour and then index, so Y11 is the y of colour 1's second point,
    // (0,1).
    EXPECT_STREQ(element.Attribute("m_EndPointP10_3"), "2");
    EXPECT_STREQ(element.Attribute("m_EndPoint_5"), "0");
    EXPECT_STREQ(element.Attribute("m_ChainColorSize1"), "2");
    EXPECT_STREQ(element.Attribute("m_ChainColorY11"), "1");

    TWireBoard loaded;
    loaded.Read(&element);
    EXPECT_EQ(loaded.m_iCurColor, TWireBoard::kNone);
    for (int i = 0; i < TWireBoard::kColours; ++i) {
        EXPECT_EQ(loaded.m_ChainColor[i], board.m_ChainColor[i]) << i;
        EXPECT_EQ(loaded.m_EndPoint[i].GetLampName(1), board.m_EndPoint[i].GetLampName(1)) << i;
    }
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y) {
            EXPECT_EQ(loaded.m_Cells[x][y].frame, board.m_Cells[x][y].frame);
            EXPECT_EQ(loaded.m_Cells[x][y].colour, board.m_Cells[x][y].colour);
        }
    EXPECT_TRUE(loaded.IsChainComplete(3));
}

// A lamp outside 0 to 6 makes the whole pair unused, while a bad wire is dropped and its pair
// kept. A wire is never shortened to its valid points: one bad size, point or diagonal leaves it
// empty. With the attributes left out taken as 0, the good wire runs from (0,0) to (3,0), and the
// diagonal case from (0,0) to (3,3).
TEST(WireBoard, DamagedSavesNeverReachOutsideTheGrid)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> attributes;
        bool pairKept;
        size_t chainKept;
    } cases[] = {
        {"lamp beyond the grid", {{"m_EndPoint_2", "1"}, {"m_EndPointP10_2", "7"}}, false, 0},
        {"negative lamp", {{"m_EndPoint_2", "1"}, {"m_EndPointP21_2", "-1"}}, false, 0},
        {"huge size", {{"m_EndPoint_2", "1"}, {"m_ChainColorSize2", "2000000000"}}, true, 0},
        {"negative size", {{"m_EndPoint_2", "1"}, {"m_ChainColorSize2", "-4"}}, true, 0},
        {"point off the grid",
         {{"m_EndPoint_2", "1"}, {"m_ChainColorSize2", "2"}, {"m_ChainColorX21", "9"}},
         true, 0},
        {"diagonal step",
         {{"m_EndPoint_2", "1"}, {"m_ChainColorSize2", "2"}, {"m_ChainColorX21", "3"}, {"m_ChainColorY21", "3"}},
         true, 0},
        {"good wire",
         {{"m_EndPoint_2", "1"}, {"m_ChainColorSize2", "2"}, {"m_ChainColorX21", "3"}},
         true, 2},
    };
    for (const Case& c : cases) {
        TiXmlElement element("Screen_04P2");
        for (const auto& [name, value] : c.attributes)
            element.SetAttribute(name, value);
        TWireBoard board;
        board.Read(&element);
        EXPECT_EQ(board.m_EndPoint[2].used, c.pairKept) << c.what;
        EXPECT_EQ(board.m_ChainColor[2].size(), c.chainKept) << c.what;
        // The results do not matter here; the two calls make the board work on its grid with
        // whatever was loaded.
        board.ClickLamp("lamp_0_0");
        board.Step({1, 0});
    }
}
