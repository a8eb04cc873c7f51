// The route map's riddle board on its own: picture names, judging a drop, the shuffle.
#include "scenes/opening/RouteMapBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A generator that hands out the given values, then zeros.
struct Sequence {
    std::vector<int> values;
    size_t next = 0;
    // The index keeps rising past the end, so a list of {0, 1} gives 0, 1 and then 0 for every
    // further draw.
    int operator()() { return next < values.size() ? values[next++] : (++next, 0); }
};

// SetRow counts rows from 0, while the picture names count rows and slots from 1.
void SetRowOne(TRouteMapBoard& board, const int (&row)[6])
{
    board.SetRow(0, row);
}

} // namespace

TEST(RouteMapBoard, PictureNamesParseOnlyInsideTheBoard)
{
    // Accepted names have a row from 1 to 3 and a slot from 1 to 6. The long number does not fit a
    // 32-bit int and must be refused, and p_12_1 must not pass as row 1.
    struct Case {
        const char* name;
        bool ok;
        int row, slot;
    } cases[] = {
        {"p_1_1", true, 1, 1},   {"p_3_6", true, 3, 6},   {"p_2_5", true, 2, 5}, {"p_1_sh", false, 0, 0},
        {"p_4_1", false, 0, 0},  {"p_1_7", false, 0, 0},  {"p_0_1", false, 0, 0}, {"p_1", false, 0, 0},
        {"p_", false, 0, 0},     {"p_12_1", false, 0, 0}, {"xp_1_1", false, 0, 0},
        {"p_99999999999_1", false, 0, 0},
    };
    for (const Case& c : cases) {
        int row = 0, slot = 0;
        EXPECT_EQ(TRouteMapBoard::ParsePictureName(c.name, row, slot), c.ok) << c.name;
        // The outputs are checked only for accepted names; nothing is promised about them after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.name;
            EXPECT_EQ(slot, c.slot) << c.name;
        }
    }
}

TEST(RouteMapBoard, OnlyThePictureOfTheCurrentCountryIsRight)
{
    TRouteMapBoard board;
    // Slot 1 holds picture 3 and slot 2 holds picture 1, so for country 1 the name p_1_1 is wrong
    // and p_1_2 is right.
    SetRowOne(board, {3, 1, 6, 2, 5, 4});
    Sequence noSwap{{0}}; // swaps slot 0 with itself: the row keeps its order

    EXPECT_EQ(board.DropPicture("p_1_1", 1, noSwap), TRouteMapBoard::Drop::Wrong);
    EXPECT_EQ(board.m_iCurStage, 0);
    EXPECT_EQ(board.DropPicture("p_1_2", 1, noSwap), TRouteMapBoard::Drop::Right);
    EXPECT_EQ(board.m_iCurStage, 1);

    // Picture 6 belongs to no country: never right, whichever country is asked.
    for (int country = 1; country <= 5; ++country) {
        // A new board for each country keeps one round's drops from affecting the next.
        TRouteMapBoard b;
        for (int row = 1; row <= 3; ++row) {
            // Searches for the slot that holds picture 6 and adds 1, because names count from 1.
            // In a row in number order that is index 5, hence slot 6.
            const int slot = int(std::find(b.m_iMapID[row - 1], b.m_iMapID[row - 1] + 6, 6) - b.m_iMapID[row - 1]) + 1;
            const std::string name = "p_" + std::to_string(row) + "_" + std::to_string(slot);
            EXPECT_EQ(b.DropPicture(name, country, noSwap), TRouteMapBoard::Drop::Wrong) << name << " " << country;
        }
    }
}

TEST(RouteMapBoard, OnlyThePictureNumberCountsNotItsRow)
{
    TRouteMapBoard board; // row 3 in number order: slot 2 holds picture 2
    Sequence noSwap{{0}};
    // The stage is 0, so row 1 is being asked, yet a picture from row 3 is accepted because its
    // number matches the country.
    EXPECT_EQ(board.DropPicture("p_3_2", 2, noSwap), TRouteMapBoard::Drop::Right);
    EXPECT_EQ(board.m_iCurStage, 1);

    // Once the three rows are done the stage stays at three.
    board.m_iCurStage = 3;
    // A stage of 4 is never reached, although the answer is still judged right.
    EXPECT_EQ(board.DropPicture("p_1_2", 2, noSwap), TRouteMapBoard::Drop::Right);
    EXPECT_EQ(board.m_iCurStage, 3);
}

TEST(RouteMapBoard, ForeignNamesChangeNothing)
{
    TRouteMapBoard board;
    const TRouteMapBoard before = board;
    int draws = 0;
    // Any shuffle would have to draw from this generator, so a count of 0 proves that none was
    // tried.
    auto counting = [&] { return ++draws; };
    for (const char* name : {"p_1_sh", "p_4_1", "p_1_0", "inventory_p_x"}) {
        EXPECT_EQ(board.DropPicture(name, 1, counting), TRouteMapBoard::Drop::NotAPicture) << name;
    }
    EXPECT_EQ(draws, 0);
    // The three rows of six lie one after another in memory and are compared as one run of 18
    // numbers.
    EXPECT_TRUE(std::equal(&before.m_iMapID[0][0], &before.m_iMapID[0][0] + 18, &board.m_iMapID[0][0]));
}

TEST(RouteMapBoard, ShuffleDrawsSixteenPairsInTheCurrentRowOnly)
{
    TRouteMapBoard board;
    board.m_iCurStage = 1;
    std::vector<int> draws;
    // i = 0, j = 7 % 6 first (a swap of the first two slots), then identity swaps.
    Sequence seq{{6, 7}};
    board.ShuffleCurrentRow([&] {
        const int v = seq();
        draws.push_back(v);
        return v;
    });
    // Sixteen pairs take two draws each. The first pair gives 6 % 6 = 0 and 7 % 6 = 1, and the
    // zeros after it swap slot 0 with itself.
    EXPECT_EQ(draws.size(), 32u);
    const int row1[6] = {1, 2, 3, 4, 5, 6};
    // Stage 1 means the second row, so only that one shows the swap.
    const int row2[6] = {2, 1, 3, 4, 5, 6};
    EXPECT_TRUE(std::equal(row1, row1 + 6, board.m_iMapID[0]));
    EXPECT_TRUE(std::equal(row2, row2 + 6, board.m_iMapID[1]));
    EXPECT_TRUE(std::equal(row1, row1 + 6, board.m_iMapID[2]));

    // After the third right answer nothing is drawn.
    board.m_iCurStage = 3;
    draws.clear();
    board.ShuffleCurrentRow([&] {
        draws.push_back(0);
        return 0;
    });
    EXPECT_TRUE(draws.empty());
}

TEST(RouteMapBoard, ARightAnswerShufflesTheNextRowBeforeItIsShown)
{
    TRouteMapBoard board;
    Sequence swapFirstTwo{{0, 1}};
    // The stage must advance from 0 to 1 before the shuffle; in the reverse order row 1 would be
    // mixed and row 2 shown unshuffled.
    ASSERT_EQ(board.DropPicture("p_1_1", 1, swapFirstTwo), TRouteMapBoard::Drop::Right);
    EXPECT_EQ(board.m_iMapID[0][0], 1); // row 1 solved: left alone
    EXPECT_EQ(board.m_iMapID[1][0], 2); // row 2 asked next: shuffled
    EXPECT_EQ(board.m_iMapID[1][1], 1);
}

TEST(RouteMapBoard, ShuffledRowsStayPermutations)
{
    TRouteMapBoard board;
    unsigned state = 7;
    auto lcg = [&] {
        // Unsigned arithmetic wraps around without undefined behaviour, and the mask keeps the
        // result between 0 and 32767, so a remainder taken from it is never negative.
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7fff);
    };
    // The stage stays at 0, so all fifty shuffles pile up on the first row.
    for (int n = 0; n < 50; ++n) {
        board.ShuffleCurrentRow(lcg);
        int sorted[6];
        std::copy(board.m_iMapID[0], board.m_iMapID[0] + 6, sorted);
        // Sorting a copy must give 1 to 6, which shows that no picture was lost or doubled, and
        // leaves the board's own order for the next round.
        std::sort(sorted, sorted + 6);
        for (int c = 0; c < 6; ++c)
            ASSERT_EQ(sorted[c], c + 1);
    }
}

TEST(RouteMapBoard, SavedValuesAreCheckedBeforeTheyIndex)
{
    TRouteMapBoard board;
    struct Case {
        int row[6];
        bool kept;
    } cases[] = {
        {{6, 5, 4, 3, 2, 1}, true},  {{1, 2, 3, 4, 5, 7}, false}, {{0, 1, 2, 3, 4, 5}, false},
        {{1, 1, 2, 3, 4, 5}, false}, {{-3, 2, 3, 4, 5, 6}, false},
    };
    for (const Case& c : cases) {
        // A refused row falls back to number order and not to the row before it: after 6 5 4 3 2 1
        // is kept, the row with a 7 must leave 1 2 3 4 5 6.
        board.SetRow(2, c.row);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(board.m_iMapID[2][s], c.kept ? c.row[s] : s + 1);
    }
    board.SetRow(3, cases[0].row); // no fourth row: ignored
    board.SetRow(-1, cases[0].row);

    // The stage is clamped to 0 to 3, so -1 becomes 0 and 4 becomes 3.
    for (auto [saved, kept] : {std::pair{-1, 0}, {0, 0}, {3, 3}, {4, 3}, {1000000, 3}}) {
        board.SetStage(saved);
        EXPECT_EQ(board.m_iCurStage, kept) << saved;
    }
    // Rows and slots count from 1 here. Outside the board the answer is 0, which is no picture's
    // number.
    EXPECT_EQ(board.PictureAt(0, 1), 0);
    EXPECT_EQ(board.PictureAt(4, 1), 0);
    EXPECT_EQ(board.PictureAt(1, 7), 0);
}
