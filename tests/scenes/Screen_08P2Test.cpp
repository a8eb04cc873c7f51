// The poster puzzle: the start board and its ten exchanges, the selection rules, items in
// place, the skip, the matches and the return, and the rows a save may hold.
#include "scenes/firstcity/Screen_08P1.h"
#include "scenes/firstcity/Screen_08P2.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Checks the poster puzzle, a board of four rows of letters in which the items of one row are
// exchanged until it reads ABCD. Tests click items by widget names built from the board's current
// letters, so Item() has to be asked again after each change. Swap() makes one exchange from two
// clicks, and Exchanges() works out how many a row needs at least. The remaining tests cover the
// skip, the matches with their delayed return, and the check on rows read from a save.
class Posters : public SceneTest {
protected:
    TScreen_08P2& S() { return Scene<TScreen_08P2>(STATE_SCREEN_08P2); }

    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_08P2);
        Seconds(1);
    }
    // Poster and row count from 1, while m_sRow and its characters count from 0. The start row
    // "BADC" makes poster 1 in row 1 "ITEM1_1_B"; after an exchange the same place has another
    // name.
    std::string Item(int poster, int row)
    {
        return "ITEM" + std::to_string(poster) + "_" + std::to_string(row) + "_" +
               S().m_sRow[row - 1][size_t(poster - 1)];
    }
    void Swap(int row, int a, int b)
    {
        ASSERT_TRUE(Click(Item(a, row)));
        // The name is built after the first click, which works because selecting an item does not
        // change the row.
        ASSERT_TRUE(Click(Item(b, row)));
    }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // The fewest exchanges that sort a row: four places less its cycles.
    static int Exchanges(const std::string& row)
    {
        // A cycle of n letters needs n - 1 exchanges, so the row needs 4 less the number of
        // cycles. "BADC" has two cycles and needs 2; "BCDA" is a single cycle and needs 3.
        int cycles = 0;
        bool seen[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (seen[i])
                continue;
            ++cycles;
            // Follows each letter to the place it belongs in until the cycle closes. Letters
            // outside A to D would index past seen.
            for (int j = i; !seen[j]; j = row[size_t(j)] - 'A')
                seen[j] = true;
        }
        return 4 - cycles;
    }
};

TEST_F(Posters, TheStartBoardNeedsTenExchangesAndTheyWin)
{
    Enter();
    int least = 0;
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(S().m_sRow[r], TScreen_08P2::kStartRows[r]);
        least += Exchanges(S().m_sRow[r]);
    }
    EXPECT_EQ(least, 10);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    // Row, then the two posters to exchange. The rows take 2, 3, 3 and 2 exchanges, and row 2 goes
    // BCDA, ACDB, ABDC, ABCD.
    const int swaps[][3] = {{1, 1, 2}, {1, 3, 4}, {2, 1, 4}, {2, 2, 4}, {2, 3, 4},
                            {3, 1, 3}, {3, 2, 3}, {3, 3, 4}, {4, 1, 3}, {4, 2, 4}};
    for (const auto& s : swaps) {
        // Checked before every exchange, so the tenth one alone can bring the win.
        EXPECT_EQ(S().m_iCurState, 0);
        Swap(s[0], s[1], s[2]);
    }
    EXPECT_TRUE(S().IsSolved());
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_TRUE(HasTarget("Target_matches"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Posters, AClickInAnotherRowClearsTheSelectionAndItemsInPlaceTakeNoClicks)
{
    Enter();
    ASSERT_TRUE(Click(Item(1, 1)));
    EXPECT_EQ(S().m_iSelectedPoster, 1);
    EXPECT_EQ(S().m_iSelectedRow, 1);
    ASSERT_TRUE(Click(Item(2, 2)));
    // The click in row 2 cancels the selection without starting a new one there, and both rows
    // keep their letters.
    EXPECT_EQ(S().m_iSelectedPoster, 0);
    EXPECT_EQ(S().m_iSelectedRow, 0);
    EXPECT_EQ(S().m_sRow[0], "BADC");
    EXPECT_EQ(S().m_sRow[1], "BCDA");

    Swap(1, 1, 2); // both land in their places
    EXPECT_EQ(S().m_sRow[0], "ABDC");
    // Each place has a widget for each letter. All four at a finished place ignore clicks,
    // including the hidden ones; poster 3 still holds D and stays clickable.
    for (char l : {'A', 'B', 'C', 'D'}) {
        EXPECT_EQ(Prop(std::string("ITEM1_1_") + l, "IgnoreMouseClicks"), "1");
        EXPECT_EQ(Prop(std::string("ITEM2_1_") + l, "IgnoreMouseClicks"), "1");
        EXPECT_EQ(Prop(std::string("ITEM3_1_") + l, "IgnoreMouseClicks"), "0");
    }
    EXPECT_TRUE(Visible("ITEM1_1_A"));
    EXPECT_FALSE(Visible("ITEM1_1_B"));
}

TEST_F(Posters, TheSkipSolvesThisPuzzleOnly)
{
    Enter();
    S().OnSkip();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(S().m_sRow[r], "ABCD");
    EXPECT_TRUE(HasTarget("Target_matches"));
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // The mannequin puzzle has a skip of its own and must stay unsolved.
    EXPECT_EQ(Scene<TScreen_08P1>(STATE_SCREEN_08P1).m_iCurState, 0);
}

TEST_F(Posters, TheMatchesReturnToTheSquareButTheDepartureIsNotSaved)
{
    Enter();
    S().OnSkip();
    ASSERT_TRUE(Click("Target_matches"));
    EXPECT_TRUE(S().m_bMatchesTaken);
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_matches"));
    // The reload comes 1.5 seconds after the click, before the return is due at 2. The taken
    // matches are restored but the pending return is not, so the player stays in the scene.
    ASSERT_TRUE(Reload());
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_08P2);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_TRUE(S().m_bMatchesTaken);

    // The same steps again without a reload, to show that the return does happen when nothing
    // interrupts it.
    Enter();
    S().OnSkip();
    ASSERT_TRUE(Click("Target_matches"));
    Seconds(1.9);
    EXPECT_EQ(app->State(), STATE_SCREEN_08P2);
    Seconds(2); // the return at 2 s, then the fade-out
    EXPECT_EQ(app->State(), STATE_SCREEN_08);
}

TEST_F(Posters, ASavedRowIsUsedOnlyWhenItIsFourLettersAToD)
{
    struct Case {
        const char* saved;
        const char* read;
    };
    // "DCBA" is the one row taken over. The others have the wrong length, a letter past D or lower
    // case, and all of them fall back to the start row "BADC".
    const Case cases[] = {{"DCBA", "DCBA"}, {"ABC", "BADC"}, {"ABCDA", "BADC"}, {"ABCE", "BADC"},
                          {"abcd", "BADC"}, {"", "BADC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Enter();
        SwitchTo(STATE_SCREEN_08);
        SavedRecord("SCREEN_08P2_State", "Screen_08P2")->SetAttribute("m_sRow0", c.saved);
        ASSERT_TRUE(Reload());
        EXPECT_EQ(S().m_sRow[0], c.read);
        // A refused row does not affect its neighbours: row 2 still reads as its own start row.
        EXPECT_EQ(S().m_sRow[1], "BCDA");
    }
}

} // namespace
} // namespace gvtest
