// The toy shop, its bead game and the diary room: the beads' runs, timings, block and win, the
// reset, a board saved while beads fall and a damaged saved board; the trio's finale after the
// last instrument, the portal on the third piece, the train's one head; the diary's journal
// task, the pencil and the horn before the lens.
#include "game/GameAnim.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_43.h"
#include "scenes/bonus/Screen_43P1.h"
#include "scenes/bonus/Screen_44.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace gvtest {
namespace {

// Looks in the scene's list of click targets, not at widgets on the screen. A target can be gone
// from the list while its widget still shows, so tests that care about both also ask Visible().
bool HasTarget(THiddenObjectGame& scene, const std::string& name)
{
    const auto& t = scene.Targets();
    return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
}

// Drives the bead board through clicks and through its own members. Columns count from 0 to 9 and
// rows from 0 to 10. Row 0 is the strip above the board and is empty while the board rests, so the
// played rows are 1 to 10.
class ToyShopBeads : public SceneTest {
protected:
    using P43 = TScreen_43P1;
    P43& P() { return Scene<P43>(STATE_SCREEN_43P1); }

    void Enter()
    {
        // A fixed seed makes whatever is drawn from rand() come out the same on each run, so a
        // failure can be repeated.
        std::srand(43);
        NewGame();
        SwitchTo(STATE_SCREEN_43P1);
        Seconds(0.8);
    }
    // The row of the cell holding a bead widget in a column, -1 when it is not there.
    int RowOf(int c, const std::string& bead)
    {
        // Row 0 is searched too, so a bead just dropping in at the top is found there and not
        // reported as -1.
        for (int r = 0; r < P43::kRows; ++r)
            if (P().Cell(c, r).name == bead)
                return r;
        return -1;
    }
    // Every bead widget lies on the board once, the pool is empty, no cell is a hole.
    void ExpectWholeBoard()
    {
        // A set drops duplicates, so 10 columns of 10 played rows give 100 names only when no bead
        // lies on the board twice.
        std::set<std::string> names;
        for (int c = 0; c < P43::kColumns; ++c) {
            EXPECT_EQ(P().Cell(c, 0).colour, P43::kEmpty);
            for (int r = 1; r < P43::kRows; ++r) {
                EXPECT_GE(P().Cell(c, r).colour, 0) << c << "," << r;
                names.insert(P().Cell(c, r).name);
            }
        }
        EXPECT_EQ(names.size(), 100u);
        EXPECT_TRUE(P().m_pool.empty());
    }
    // True only for the untouched start: colours and names from the table, the block at column 0,
    // row 1, and nothing in the pool. The table is indexed row first and has no line for row 0,
    // hence r - 1; its letters count from 'A' as colour 0. Bead names count columns from 1, so
    // cell (0, 3) holds "t01_03".
    bool IsTableBoard()
    {
        for (int c = 0; c < P43::kColumns; ++c)
            for (int r = 1; r < P43::kRows; ++r)
                if (P().Cell(c, r).colour != P43::kBoardTable[r - 1][c] - 'A' ||
                    P().Cell(c, r).name != P43::BeadName(c + 1, r))
                    return false;
        return P().m_iBlockX == 0 && P().m_iBlockY == 1 && P().m_pool.empty();
    }
    // Clicks the first bead to choose it and the second to exchange it. A failed ASSERT leaves
    // only this helper, not the calling test, so the caller's next checks still run and may fail
    // as a consequence.
    void Exchange(const char* a, const char* b)
    {
        ASSERT_TRUE(Click(a));
        ASSERT_TRUE(Click(b));
    }
    void WaitUntilIdle()
    {
        // The limit of 600 frames turns a board that never settles into a failed assertion instead
        // of an endless loop.
        for (int i = 0; i < 600 && P().m_boardState != P43::kIdle; ++i)
            Frames(1);
        ASSERT_EQ(P().m_boardState, P43::kIdle);
    }
    // Column 9's rows 8..10 made one colour that runs nowhere else, then the vanishing begins.
    void VanishColumnNineBottom()
    {
        for (int r = 8; r <= 10; ++r)
            P().Cell(9, r).colour = 1;
        // The block covers two columns and two rows. The callers put it at column 7, row 9, so two
        // of these three beads lie under it and column 8 forms no run of its own. The zeros in
        // column 7 keep colour 3 from running on to the left in rows 8 and 10.
        P().Cell(8, 8).colour = P().Cell(8, 9).colour = P().Cell(8, 10).colour = 3;
        P().Cell(7, 8).colour = P().Cell(7, 10).colour = 0;
        ASSERT_TRUE(P().FindMatches());
        P().m_boardState = P43::kVanishing;
        // m_stateTime holds the game time at which the state began, not an elapsed time. Zero puts
        // that start far in the past, so the vanishing is over at the next frame and callers need
        // only Frames(1).
        P().m_stateTime = 0.0f;
    }
};

TEST_F(ToyShopBeads, TheTableBoardHoldsNoRunAndItsBeadsAreNamedFromWhereTheyStart)
{
    Enter();
    EXPECT_TRUE(IsTableBoard());
    EXPECT_FALSE(P().FindMatches());
    // Widget properties are compared as text, so the six decimals belong to the expected value.
    EXPECT_EQ(Prop("t03_07", "Left"), "345.000000");
    EXPECT_EQ(Prop("p1_linen", "Top"), "30.000000");
    EXPECT_TRUE(P().CanResetPuzzle());
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(MissingData(), "");
}

TEST_F(ToyShopBeads, AYellowRunVanishesAfterTheExchangeAndTheBeadsAboveFallARowEachTwentiethOfASecond)
{
    Enter();
    Exchange("t01_03", "t02_03");
    EXPECT_EQ(P().m_boardState, P43::kExchange);
    // The cells trade contents at the click itself; the exchange state only gives the movement its
    // time. That is why the new colour can be read before a single frame has passed.
    EXPECT_EQ(P().Cell(1, 3).colour, 2) << "the yellow bead moved into the second column";
    const float clicked = P().m_stateTime;
    // Returns the time since the click, not the length of the state waited for. The limits below
    // therefore add up: 0.2 s for the exchange, then 0.3 s once the 0.1 s of vanishing is
    // included. The upper limits leave room for whole frames.
    const auto waitWhile = [&](int state) {
        for (int i = 0; i < 60 && P().m_boardState == state; ++i)
            Frames(1);
        return TChapterScene::GameNow() - clicked;
    };
    const float found = waitWhile(P43::kExchange);
    ASSERT_EQ(P().m_boardState, P43::kVanishing);
    EXPECT_GE(found, 0.2f);
    EXPECT_LT(found, 0.22f);
    for (int r = 3; r <= 5; ++r)
        EXPECT_TRUE(P().m_match[P43::Index(1, r)]) << r;
    // The run is exactly rows 3 to 5; the bead below it must not be marked, or it would vanish as
    // well.
    EXPECT_FALSE(P().m_match[P43::Index(1, 6)]);
    const float gone = waitWhile(P43::kVanishing);
    ASSERT_EQ(P().m_boardState, P43::kFalling);
    EXPECT_GE(gone, 0.3f);
    EXPECT_LT(gone, 0.34f);
    // The run is made of the bead that was moved in and the two that already lay below it. Each
    // may be in the pool (-1) or already drawn again (row 0 or 1), and both are accepted.
    for (const char* bead : {"t01_03", "t02_04", "t02_05"})
        EXPECT_LE(RowOf(1, bead), 1) << bead << " left the board (at most dropped in again at the top)";
    // The bead above the run comes down one row per 0.05 s.
    int row = RowOf(1, "t02_02");
    // The bead started in row 2 and the first step down comes with the change to falling, so it is
    // already in row 3. Two more steps take it to row 5, the lowest of the three holes. It started
    // under the block, which does not hold it back.
    EXPECT_EQ(row, 3);
    EXPECT_EQ(P().m_iBlockX, 0);
    EXPECT_EQ(P().m_iBlockY, 1) << "only one of the block's columns had a hole";
    for (int step = 0; step < 2; ++step) {
        const float from = TChapterScene::GameNow();
        // The half-second limit ends the wait if the bead stops coming down; the time check after
        // it then fails.
        while (RowOf(1, "t02_02") == row && TChapterScene::GameNow() - from < 0.5f)
            Frames(1);
        const float took = TChapterScene::GameNow() - from;
        EXPECT_GE(took, 0.05f);
        EXPECT_LT(took, 0.07f);
        // The expected row moves on inside the check, 3 to 4 and then 4 to 5. The macro evaluates
        // its arguments once, so the increment happens once per step.
        EXPECT_EQ(RowOf(1, "t02_02"), ++row);
    }
    // New beads may form runs of their own as they land, so the end is judged only when the board
    // is idle, with no run left.
    WaitUntilIdle();
    ExpectWholeBoard();
    EXPECT_FALSE(P().FindMatches());
}

TEST_F(ToyShopBeads, AnExchangeWithoutARunGoesBackAfterAFifthOfASecond)
{
    Enter();
    Exchange("t05_05", "t06_05");
    EXPECT_EQ(P().Cell(4, 5).name, "t06_05");
    // Just over the 0.2 s an exchange lasts. As on the way out, the cells are already back in
    // place when the return begins, and a second 0.2 s brings the board to rest.
    Seconds(0.22);
    EXPECT_EQ(P().m_boardState, P43::kExchangeBack);
    EXPECT_EQ(P().Cell(4, 5).name, "t05_05");
    Seconds(0.22);
    EXPECT_EQ(P().m_boardState, P43::kIdle);
    EXPECT_TRUE(IsTableBoard());
    // Saved while it runs, it is saved gone back.
    Exchange("t05_05", "t06_05");
    ASSERT_EQ(P().m_boardState, P43::kExchange);
    ASSERT_TRUE(Reload());
    if (app->State() != STATE_SCREEN_43P1)
        SwitchTo(STATE_SCREEN_43P1);
    Seconds(0.8);
    EXPECT_TRUE(IsTableBoard());
    // Beads that are not neighbours are not exchanged; the second click only clears the choice.
    Exchange("t01_05", "t03_05");
    EXPECT_EQ(P().m_boardState, P43::kIdle);
    EXPECT_EQ(P().m_selC, -1);
    EXPECT_TRUE(IsTableBoard());
}

TEST_F(ToyShopBeads, BeadsUnderTheBlockNeverRun)
{
    Enter();
    // Column 0 reads A A A from row 1 down, the first two under the block.
    P().Cell(0, 3).colour = 0;
    EXPECT_FALSE(P().FindMatches());
    P().m_iBlockX = 4;
    EXPECT_TRUE(P().FindMatches());
    EXPECT_FALSE(P().m_match[P43::Index(0, 4)]);
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(P().m_match[P43::Index(0, r)]) << r;
}

TEST_F(ToyShopBeads, TheBlockInTheCornerWinsOnceAndTheResetAfterTheWinStartsNoSecond)
{
    Enter();
    // One step left of the winning corner. The block covers columns 7 and 8, rows 9 and 10; once
    // column 9 is cleared beside it, it moves right to column 8 and fills the corner.
    P().m_iBlockX = 7;
    P().m_iBlockY = 9;
    VanishColumnNineBottom();
    Frames(1);
    EXPECT_EQ(P().m_iBlockX, 8);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_43_p1\\p1_ani_win.xml"));
    EXPECT_EQ(P().m_iCurState, 0) << "solved only when the animation ends";
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // A further vanishing with the block in column 8 repeats the test but not the win.
    P().OnSolved();
    Seconds(1.2);
    EXPECT_EQ(P().m_iCurState, P43::kSolved);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_picture_piece2"));
    Seconds(3.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_43);

    // Taken away so that a second win would show: the piece could be in the bar again only if it
    // had been given again.
    app->Inventory().RemoveItem("inventory_CE_picture_piece2");
    SwitchTo(STATE_SCREEN_43P1);
    Seconds(0.8);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    P().ResetPuzzle();
    EXPECT_TRUE(IsTableBoard());
    // The reset deals the beads and sends the block home but keeps the solved state, and this is
    // what stops the same winning move from playing the animation or giving the piece a second
    // time.
    EXPECT_EQ(P().m_iCurState, P43::kSolved);
    P().m_iBlockX = 7;
    P().m_iBlockY = 9;
    VanishColumnNineBottom();
    Frames(1);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\screen_43_p1\\p1_ani_win.xml"));
    Seconds(3);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_picture_piece2"));
    // Entered solved, the puzzle leaves for the shop as after its win (a game saved in that
    // return comes back here).
    EXPECT_EQ(app->State(), STATE_SCREEN_43);
}

TEST_F(ToyShopBeads, AWinLeftBeforeItsAnimationEndedFinishesOnTheNextEntry)
{
    Enter();
    P().m_iBlockX = 7;
    P().m_iBlockY = 9;
    VanishColumnNineBottom();
    Frames(1);
    ASSERT_TRUE(GameAnim::IsPlaying("screen\\screen_43_p1\\p1_ani_win.xml"));
    SwitchTo(STATE_SCREEN_43); // the animation's run state is saved as the puzzle is left
    // Far longer than the animation needs, to show that time spent in the shop does not finish the
    // win. The piece comes only after the puzzle is entered again.
    Seconds(3.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_43);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_picture_piece2"));
    SwitchTo(STATE_SCREEN_43P1);
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_picture_piece2"));
    EXPECT_EQ(P().m_iCurState, P43::kSolved);
}

TEST_F(ToyShopBeads, TheResetDealsTheTableAgainWithTheBlockHomeAndAnEmptyPool)
{
    Enter();
    Exchange("t01_03", "t02_03");
    Seconds(0.35); // beads in the pool, holes on the board
    ASSERT_FALSE(P().m_pool.empty());
    P().ResetPuzzle();
    EXPECT_TRUE(IsTableBoard());
    EXPECT_EQ(P().m_boardState, P43::kIdle);
    // Time passes after the reset to show that no step of the interrupted fall is still waiting to
    // move a bead.
    Seconds(0.5);
    EXPECT_TRUE(IsTableBoard());
    EXPECT_TRUE(Visible("t01_03"));
}

TEST_F(ToyShopBeads, ABoardSavedWhileBeadsFallLoadsWhole)
{
    Enter();
    Exchange("t01_03", "t02_03");
    // The exchange and the vanishing take 0.3 s together, so the save falls just after the first
    // step of the fall, while column 1 still has holes.
    Seconds(0.33);
    ASSERT_EQ(P().m_boardState, P43::kFalling);
    ASSERT_TRUE(SaveGame());
    TiXmlElement* saved = SavedRecord("SCREEN_43P1_State", "Screen_43P1");
    ASSERT_NE(saved, nullptr);
    const std::vector<std::string> names = AttributeNames(saved);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[1], "m_fSkipPassedTime");
    EXPECT_EQ(names[2], "m_iCell_color_0_0");
    EXPECT_EQ(names[3], "m_iCell_wname_0_0");
    EXPECT_EQ(names[names.size() - 2], "m_iBlockX");
    EXPECT_EQ(names.back(), "m_iBlockY");
    // Two leading attributes, four for each of the 10 by 11 cells with row 0 included, and the
    // block's two at the end: 444. Adding or reordering a saved field breaks these checks on
    // purpose of the format.
    EXPECT_EQ(names.size(), 2u + 10 * 11 * 4 + 2);
    int holes = 0;
    for (int r = 1; r <= 10; ++r)
        holes += Saved("SCREEN_43P1_State", "Screen_43P1", ("m_iCell_wname_1_" + std::to_string(r)).c_str()).empty();
    EXPECT_GT(holes, 0) << "the save holds the holes of the fall";

    // A fresh game first, so that the board checked below can come only from the save.
    NewGame();
    ASSERT_TRUE(LoadGame());
    if (app->State() != STATE_SCREEN_43P1)
        SwitchTo(STATE_SCREEN_43P1);
    Seconds(1);
    WaitUntilIdle();
    ExpectWholeBoard();
    // Whole cells are not enough: a bead that had vanished before the save must also have its
    // widget shown again.
    for (int c = 0; c < P43::kColumns; ++c)
        for (int r = 1; r < P43::kRows; ++r)
            EXPECT_TRUE(Visible(P().Cell(c, r).name)) << P().Cell(c, r).name;
}

TEST_F(ToyShopBeads, ADamagedSavedBoardOrBlockFallsBackToTheStart)
{
    // Each case spoils one attribute: a bead of an eleventh column, a bead that already lies in
    // another cell, one in row 0, a name with the wrong first letter, a negative colour on a named
    // bead. The block covers two cells each way, so its column must be 0 to 8 and its row 1 to 9;
    // 9, -3, 0 and 10 fall just or well outside.
    const struct {
        const char* attribute;
        const char* value;
    } cases[] = {
        {"m_iCell_wname_0_1", "t11_01"}, {"m_iCell_wx_0_1", "99"},        {"m_iCell_wname_1_1", "t01_01"},
        {"m_iCell_color_3_3", "7"},      {"m_iCell_wname_2_0", "t03_01"}, {"m_iCell_wname_4_4", "x05_04"},
        {"m_iCell_color_4_4", "-1"},     {"m_iBlockX", "9"},              {"m_iBlockY", "0"},
        {"m_iBlockY", "10"},             {"m_iBlockX", "-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        Enter();
        P().m_iBlockX = 2; // a board that differs from the start, so the fall-back shows
        std::swap(P().Cell(5, 5), P().Cell(5, 6));
        // Leaving the puzzle writes its record, which is then spoiled in place and read back on
        // the next entry.
        SwitchTo(STATE_SCREEN_43);
        TiXmlElement* saved = SavedRecord("SCREEN_43P1_State", "Screen_43P1");
        ASSERT_NE(saved, nullptr);
        saved->SetAttribute(c.attribute, c.value);
        SwitchTo(STATE_SCREEN_43P1);
        Seconds(0.5);
        // rfind with position 0 can match only at the start, so this asks whether the name begins
        // with "m_iBlock". Block and board are judged separately: a bad block goes home while the
        // exchanged beads stay, and a bad cell brings back the whole table.
        const bool blockCase = std::string(c.attribute).rfind("m_iBlock", 0) == 0;
        if (blockCase) {
            EXPECT_EQ(P().m_iBlockX, 0);
            EXPECT_EQ(P().m_iBlockY, 1);
            EXPECT_EQ(P().Cell(5, 5).name, "t06_06") << "the board itself was good";
        } else {
            EXPECT_TRUE(IsTableBoard());
        }
        ExpectWholeBoard();
    }
}

TEST_F(ToyShopBeads, TheSkipSolvesWithTheBoardAsItIs)
{
    Enter();
    // Marks the board, so that a skip which dealt or sorted the beads again would be noticed.
    std::swap(P().Cell(5, 5), P().Cell(5, 6));
    P().OnSkip();
    EXPECT_EQ(P().Cell(5, 5).name, "t06_06");
    Seconds(1.2);
    EXPECT_EQ(P().m_iCurState, P43::kSolved);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_picture_piece2"));
    Seconds(3.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_43);
}

// ---- the toy shop ----

class ToyShop : public SceneTest {
protected:
    TScreen_43& S() { return Scene<TScreen_43>(STATE_SCREEN_43); }

    void Enter()
    {
        std::srand(43);
        NewGame();
        SwitchTo(STATE_SCREEN_43);
        Seconds(0.8);
    }
    void Use(const char* item, const char* display, const char* spot)
    {
        Carry(item, display);
        ASSERT_TRUE(Click(spot));
    }
    // Brings the shop to the point where the picture pieces can be placed. The portal, train and
    // hint tests all go on from here.
    void LightTheLantern()
    {
        Use("inventory_CE_fired_pipe", "Fired Pipe", "Target_use_fired_pipe");
        Seconds(1);
        ASSERT_TRUE(HasTarget(S(), "Target_use_picture"));
    }
};

TEST_F(ToyShop, TheFinaleAndTheFirstPieceComeOnlyAtTheEndOfTheLastInstrumentsAnimation)
{
    const struct {
        const char* item;
        const char* display;
        const char* spot;
    } kInstruments[] = {
        {"inventory_CE_violin", "Violin", "z1_Target_violin"},
        {"inventory_CE_maracas", "Maracas", "z1_Target_maraca"},
        {"inventory_CE_trumpet", "Trumpet", "z1_Target_pipe"},
    };
    for (int last = 0; last < 3; ++last) {
        SCOPED_TRACE(kInstruments[last].spot);
        Enter();
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.6);
        for (int i = 1; i <= 3; ++i) {
            // Starts with the instrument after `last` and wraps round, so `last` itself is placed
            // third. With last = 0 the indices are 1, 2, 0: maracas, trumpet, violin. Over the
            // three passes each instrument is the final one once.
            const auto& in = kInstruments[(last + i) % 3];
            Use(in.item, in.display, in.spot);
            EXPECT_FALSE(HasTarget(S(), in.spot));
            EXPECT_FALSE(HasPickable(S(), "z1_picture_piece1")) << "not before the animation's end";
            Seconds(1.2);
        }
        EXPECT_TRUE(HasPickable(S(), "z1_picture_piece1"));
        EXPECT_TRUE(Visible("z1_picture_piece1"));
        // The piece closes the close-up for good.
        ASSERT_TRUE(Click("z1_picture_piece1"));
        Seconds(3);
        EXPECT_TRUE(S().m_bPicturePiece1Taken);
        EXPECT_FALSE(S().m_bZoom1);
        EXPECT_FALSE(HasTarget(S(), "Target_zoom_1"));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_picture_piece1"));
    }
}

TEST_F(ToyShop, AWrongInstrumentIsRefusedAndStaysInTheBar)
{
    Enter();
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    Use("inventory_CE_trumpet", "Trumpet", "z1_Target_violin");
    EXPECT_EQ(app->HintWindow().Text(), "I think this mariachi plays on another instrument.");
    EXPECT_FALSE(S().m_bViolinUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_trumpet"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(ToyShop, ThePortalOpensOnTheThirdPieceInAnyOrder)
{
    // Three rotations are enough for each piece to be the third one placed once.
    const int orders[][3] = {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}};
    for (const auto& order : orders) {
        // The order is shown as one number in a failure message, for example 312 for {3, 1, 2}.
        SCOPED_TRACE(order[0] * 100 + order[1] * 10 + order[2]);
        Enter();
        LightTheLantern();
        for (int i = 0; i < 3; ++i) {
            // Checked before each piece is used, so the portal must stay shut with none, one and
            // two pieces in place.
            EXPECT_FALSE(HasTarget(S(), "Target_Screen_50"));
            const std::string item = "inventory_CE_picture_piece" + std::to_string(order[i]);
            Use(item.c_str(), "Picture Piece", "Target_use_picture");
            EXPECT_FALSE(app->Inventory().HasItem(item));
            Seconds(0.3);
        }
        EXPECT_TRUE(HasTarget(S(), "Target_Screen_50"));
        EXPECT_FALSE(HasTarget(S(), "Target_use_picture"));
        EXPECT_TRUE(Visible("Target_Screen_50"));
        EXPECT_FALSE(Visible("Target_use_picture"));
        ASSERT_TRUE(Click("Target_Screen_50"));
        Seconds(1.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_50);
    }
}

TEST_F(ToyShop, TheTrainGivesOneHeadHoweverOftenItIsClicked)
{
    Enter();
    LightTheLantern();
    EXPECT_TRUE(S().IsSecondSightAvailable());
    Carry(TChapterScene::kLensWidget);
    ASSERT_TRUE(Click("Target_SS"));
    EXPECT_TRUE(S().m_bSSUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_FALSE(S().IsSecondSightAvailable());
    Seconds(1);
    ASSERT_TRUE(Click("Target_click_train"));
    Seconds(1);
    ASSERT_TRUE(Click("Target_click_train"));
    // Counts the entries in the scene's list, since a second click on the train could add a second
    // head under the same widget name that Visible() would not reveal.
    const auto heads = [&] {
        const auto& p = S().Pickables();
        return std::count_if(p.begin(), p.end(), [](const auto& o) { return o.widgetName == "u_doll_head"; });
    };
    EXPECT_EQ(heads(), 1);
    Seconds(1);
    ASSERT_TRUE(Click("u_doll_head"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bDollHeadTaken);
    ASSERT_TRUE(Click("Target_click_train"));
    Seconds(1);
    // The entry stays in the list after the head is taken, so the count is still 1; that the head
    // is not offered again shows in its hidden widget.
    EXPECT_EQ(heads(), 1);
    EXPECT_FALSE(Visible("u_doll_head"));
    Use("inventory_CE_doll_head", "Doll Head", "Target_use_doll_head");
    EXPECT_TRUE(S().m_bDollHeadUsed);
    EXPECT_TRUE(HasPickable(S(), "take_picture_piece3"));
}

TEST_F(ToyShop, TheHintFollowsTheShopsOrder)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    ASSERT_TRUE(Click("pipe"));
    Seconds(1.5);
    // The recorder is emptied before each request, so an earlier hint cannot pass for the new one.
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_fired_pipe");
    LightTheLantern();
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_SS");
    EXPECT_EQ(hints.second, "GAMEMENU_L_SS_glow_ani");
    // With a piece in the bar, placing it comes before the lens in the hint's order, although the
    // lens spot is still unused.
    GiveItem("inventory_CE_picture_piece2", "Picture Piece");
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_picture");
}

// A zoom opened before the pipe is taken covers it: the hint does not send the player to a
// click that cannot reach it, but to the zoom's close; closed, the pipe is hinted again.
TEST_F(ToyShop, APickableTheOpenZoomCoversIsNotHinted)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    ASSERT_TRUE(S().MakeHint());
    // Keeps the point of the pipe's hint while nothing covers it. It serves twice: as the place to
    // click through the zoom, and as the point the hint must return to once the zoom is closed.
    const std::pair<int, int> pipe{hints.x, hints.y};
    ASSERT_GE(pipe.first, 0) << "the pipe's own point";
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.8);
    ASSERT_TRUE(S().m_bZoom1);
    ClickAtLayout(pipe);
    Seconds(0.5);
    EXPECT_FALSE(S().m_bPipeTaken) << "the zoom's picture lies over the pipe";
    hints.Clear();
    EXPECT_FALSE(S().MakeHint());
    // MakeHint() answers false here and yet leaves a point in the recorder, the one for closing
    // the zoom. The return value alone does not tell whether the player was shown something.
    EXPECT_EQ(std::make_pair(hints.x, hints.y), std::make_pair(112, 273));
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(1.5);
    ASSERT_FALSE(S().m_bZoom1);
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(std::make_pair(hints.x, hints.y), pipe);
}

// ---- the diary room ----

class DiaryRoom : public SceneTest {
protected:
    TScreen_44& S() { return Scene<TScreen_44>(STATE_SCREEN_44); }

    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_44);
        Seconds(0.8);
    }
    long PlanTasks()
    {
        // Counts instead of searching, so a task entered twice is noticed.
        return std::count(app->JournalTasks().begin(), app->JournalTasks().end(), "task_loc_44_CE_plan");
    }
};

TEST_F(DiaryRoom, TheFirstEntrySaysTheVillainsLineOnce)
{
    Enter();
    EXPECT_EQ(app->HintWindow().Text(), "Oh no! Villains are trying to escape through Katherine's portal-painting.");
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(DiaryRoom, TheDiarysTaskIsInTheJournalOnceHoweverOftenTheZoomOpens)
{
    Enter();
    EXPECT_EQ(PlanTasks(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.6);
        EXPECT_TRUE(S().m_bZoom1);
        EXPECT_EQ(PlanTasks(), 1);
        S().OnZoomClose(1);
        Seconds(0.6);
    }
    // A zoom saved open reopens at once on the entry, which adds no second task either.
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_TRUE(S().m_bZoom1);
    EXPECT_EQ(PlanTasks(), 1);
}

TEST_F(DiaryRoom, ThePencilClosesTheZoomWhichStaysAvailable)
{
    Enter();
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z1_pencil"));
    Seconds(3);
    EXPECT_TRUE(S().m_bPencilTaken);
    EXPECT_FALSE(S().m_bZoom1);
    // Unlike the shop's first picture piece, which removes its zoom's target, taking the pencil
    // only closes the zoom. Opening it again must show it without the pencil.
    EXPECT_TRUE(HasTarget(S(), "Target_zoom_1"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_pencil"));
    EXPECT_FALSE(Visible("pencil"));
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    EXPECT_TRUE(S().m_bZoom1);
    EXPECT_FALSE(Visible("z1_pencil"));
}

TEST_F(DiaryRoom, TheHornWorksBeforeTheLensButTheHintPointsAtItOnlyAfter)
{
    // Both orders start from a new game. The horn is in the bar from the beginning in each, so the
    // hints show that the knife and then the lens go before it.
    for (bool hornFirst : {false, true}) {
        SCOPED_TRACE(hornFirst);
        Enter();
        HintRecorder hints;
        S().SetHintManager(&hints);
        ASSERT_TRUE(Click("knife"));
        Seconds(1.5);
        GiveItem("inventory_CE_horn", "Horn");
        hints.Clear();
        EXPECT_TRUE(S().MakeHint());
        EXPECT_EQ(hints.first, "Target_use_knife");
        Carry("inventory_CE_knife");
        ASSERT_TRUE(Click("Target_use_knife"));
        EXPECT_TRUE(S().IsSecondSightAvailable());
        Seconds(1);
        hints.Clear();
        EXPECT_TRUE(S().MakeHint());
        EXPECT_EQ(hints.first, "Target_use_SS") << "not the horn, though it is in the bar";
        if (hornFirst) {
            Carry("inventory_CE_horn");
            ASSERT_TRUE(Click("Target_use_horn"));
            EXPECT_TRUE(S().m_bHornUsed);
            EXPECT_TRUE(HasTarget(S(), "Target_Screen_45"));
            Seconds(1);
        }
        Carry(TChapterScene::kLensWidget);
        ASSERT_TRUE(Click("Target_use_SS"));
        EXPECT_TRUE(S().m_bSSUsed);
        EXPECT_FALSE(HasTarget(S(), "Target_use_SS"));
        // The bats' spot does not come back once the horn has scared them away.
        EXPECT_EQ(HasTarget(S(), "Target_use_horn"), !hornFirst);
        Seconds(1);
        hints.Clear();
        // With the horn used first, the lens was the last step the hint had to offer, so there is
        // no hint left; otherwise the horn's turn has now come.
        const bool used = S().MakeHint();
        if (hornFirst) {
            EXPECT_FALSE(used);
            EXPECT_NE(hints.first, "Target_use_horn");
        } else {
            EXPECT_TRUE(used);
            EXPECT_EQ(hints.first, "Target_use_horn");
        }
    }
}

} // namespace
} // namespace gvtest
