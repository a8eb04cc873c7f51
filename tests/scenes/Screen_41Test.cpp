// The flying machine and its portal painting: the mini frame's close-up and the scrap it
// uncovers (kept when the room is left during the particle tail), the dry brush and the paint,
// the puzzle's neighbours, its win table, the repairs in either order, the skip and the saved
// board read as outside input.
#include "game/GameAnim.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_41.h"
#include "scenes/bonus/Screen_41P1.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <set>

namespace gvtest {
namespace {

// Covers the room with the flying machine, mostly through its two close-ups: zoom 1 with the water
// and the paint, zoom 2 with the crank. Enter passes over the entry line, and StartMachine runs
// the machine up to the moment its animation begins, from where the tests choose how far to let it
// go.
class FlyingMachine : public SceneTest {
protected:
    TScreen_41& S() { return Scene<TScreen_41>(STATE_SCREEN_41); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        S().m_iCurState = 1; // the entry line has been said
        SwitchTo(STATE_SCREEN_41);
        Seconds(0.8);
    }
    // A refused item stays on the cursor; this takes it off so that another can be carried.
    void Drop() { app->GameCursor().AttachWidget(nullptr, 0, false); }
    // Asks whether the scrap can be picked up, which the tests check apart from whether its widget
    // is visible.
    bool Scrap() { return HasPickable(S(), "painting_scrap"); }
    // Returns with the machine just started. Callers let the time pass themselves, because the
    // moment of leaving is what they test.
    void StartMachine()
    {
        ASSERT_TRUE(Click("Target_zoom_2"));
        Seconds(0.6);
        Carry("inventory_CE_winding_handle", "Winding Handle");
        ASSERT_TRUE(Click("z2_Target_use_winding_handle"));
    }
};

TEST_F(FlyingMachine, TheCrankOpensInTheMiniFrameAndTheScrapComesOnlyAfterItClosed)
{
    Enter();
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(0.6);
    EXPECT_TRUE(S().m_bZoom2);
    // The crank's spot and the background must share layer 11. A property is read as text, hence
    // the quotes.
    EXPECT_EQ(Prop("z2_Target_use_winding_handle", "Layer"), "11");
    EXPECT_EQ(Prop("z2_background", "Layer"), "11");
    Carry("inventory_CE_winding_handle", "Winding Handle");
    ASSERT_TRUE(Click("z2_Target_use_winding_handle"));
    EXPECT_TRUE(S().m_bWindingHandleUsed);
    // Neither the close control nor the player closes the close-up while the machine starts.
    S().ShowZoom(2, false, true);
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_FALSE(Scrap());
    Seconds(1.2); // the machine's animation: the particle tail begins
    EXPECT_FALSE(Scrap());
    // In all 4.2 seconds after the crank: the animation, the particle tail and the close. The
    // scrap is missing at 1.2 seconds and there at the end.
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_TRUE(Scrap());
    EXPECT_TRUE(Visible("painting_scrap"));
    const auto& t = S().Targets();
    EXPECT_TRUE(std::none_of(t.begin(), t.end(), [](const auto& o) { return o.widgetName == "Target_zoom_2"; }));
}

TEST_F(FlyingMachine, LeavingOrReloadingDuringTheParticleTailKeepsTheScrap)
{
    // Two ways out of the tail, by walking away and by loading. Both cut it off before it could
    // lay out the scrap.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        Enter();
        StartMachine();
        Seconds(1.2); // the tail is running
        // If the scrap were out already, the rest would not test the interrupted tail.
        ASSERT_FALSE(Scrap());
        if (reload) {
            ASSERT_TRUE(Reload());
        } else {
            SwitchTo(STATE_SCREEN_40);
            Seconds(1);
            EXPECT_FALSE(Scrap()) << "the machine's step does not run in another scene";
            SwitchTo(STATE_SCREEN_41);
        }
        Seconds(0.8);
        // The close-up done with stays closed; the scrap lies there.
        EXPECT_FALSE(S().m_bZoom2);
        // The scene has to make up on entry for the step that was cut off. Otherwise the scrap,
        // which the portal painting needs, would be lost for good.
        EXPECT_TRUE(Scrap());
        ASSERT_TRUE(Click("painting_scrap"));
        Seconds(1.5);
        EXPECT_TRUE(S().m_bPaintingScrapTaken);
        SwitchTo(STATE_SCREEN_40);
        SwitchTo(STATE_SCREEN_41);
        Seconds(0.8);
        EXPECT_FALSE(Visible("painting_scrap")) << "taken once, never laid out again";
    }
}

TEST_F(FlyingMachine, TheDryBrushBeforeThePaintSaysItsLineAndStays)
{
    Enter();
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    Carry("inventory_CE_drybrush", "Drybrush");
    ASSERT_TRUE(Click("z1_Target_water"));
    EXPECT_EQ(app->HintWindow().Text(), "I think washed out part of painting should be orange, not red. I awonder how "
                                        "could I make an orange dye from this paint?");
    // The refused brush leaves both the flag and the inventory untouched, so it can be used again
    // once the paint is in the water.
    EXPECT_FALSE(S().m_bDrybrushUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_drybrush"));
    Drop();
    Carry("inventory_CE_yellow_paint", "Yellow Paint");
    ASSERT_TRUE(Click("z1_Target_water"));
    EXPECT_TRUE(S().m_bYellowPaintUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_yellow_paint"));
    Seconds(1);
    Carry("inventory_CE_drybrush", "Drybrush");
    ASSERT_TRUE(Click("z1_Target_water"));
    EXPECT_TRUE(S().m_bDrybrushUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_drybrush"));
    // The brush used in the right order leaves a new thing to pick up in the close-up.
    EXPECT_TRUE(HasPickable(S(), "z1_tassel_oll"));
}

TEST_F(FlyingMachine, TheBureauLineKeepsItsCodePageDash)
{
    Enter();
    ASSERT_TRUE(Click("Target_use_solid_bar"));
    // The dash is the single byte 0x96, as in the Windows code pages. Text converted to UTF-8
    // would hold three bytes there and the search would fail. The blank after the escape also ends
    // it, since a hex escape takes in as many hex digits as follow.
    EXPECT_NE(app->HintWindow().Text().find("no brush \x96 maybe"), std::string::npos);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(FlyingMachine, TheLensSpotIsWorkEvenBeforeTheLensIsOwned)
{
    Enter();
    // Lens ownership decides whether second sight is available but not whether its spot counts as
    // work: the hint still names the spot, with the lens's glow as its second widget.
    app->SetHasLens(false);
    EXPECT_FALSE(S().IsSecondSightAvailable());
    HintRecorder hints;
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_SS");
    EXPECT_EQ(hints.second, "GAMEMENU_L_SS_glow_ani");
    app->SetHasLens(true);
    EXPECT_TRUE(S().IsSecondSightAvailable());
}

// ---- the portal painting ----

class PortalPainting : public SceneTest {
protected:
    // The pieces are numbered from 1 in widget names and array slots, while the places stored in
    // m_iPointID run from 0 to 9.
    TScreen_41P1& P() { return Scene<TScreen_41P1>(STATE_SCREEN_41P1); }

    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_41P1);
        Seconds(0.8);
    }
    // Returns right after the click; the repair's animation still has to run.
    void Repair(const char* item, const char* name, const char* spot)
    {
        Carry(item, name);
        ASSERT_TRUE(Click(spot));
    }
};

TEST_F(PortalPainting, FromTheStartPieceOneExchangesOnlyWithItsSixNeighbours)
{
    std::set<int> partners;
    // AreNeighbours counts from 0 and the set from 1, so partner 5 stands for the call
    // AreNeighbours(0, 4).
    for (int k = 2; k <= TScreen_41P1::kPieces; ++k)
        if (TScreen_41P1::AreNeighbours(0, k - 1))
            partners.insert(k);
    EXPECT_EQ(partners, (std::set<int>{5, 10, 2, 8, 4, 7}));
    // The table is symmetric: an exchange that works one way works the other.
    for (int a = 0; a < TScreen_41P1::kPieces; ++a)
        for (int b = 0; b < TScreen_41P1::kPieces; ++b)
            EXPECT_EQ(TScreen_41P1::AreNeighbours(a, b), TScreen_41P1::AreNeighbours(b, a)) << a << " " << b;
    // Indexes outside 0 to 9 on the first argument give false instead of reading past the table.
    EXPECT_FALSE(TScreen_41P1::AreNeighbours(-1, 0));
    EXPECT_FALSE(TScreen_41P1::AreNeighbours(10, 0));
}

TEST_F(PortalPainting, SolvedExactlyWhenEveryPlaceHoldsItsHomePiece)
{
    NewGame();
    const int solved[] = {5, 9, 1, 2, 4, 0, 7, 8, 6, 3};
    // Slot 0 of m_iPointID is left alone; solved[0] = 5 goes to slot 1 and solved[9] = 3 to slot
    // 10.
    for (int k = 1; k <= 10; ++k)
        P().m_iPointID[k] = solved[k - 1];
    EXPECT_TRUE(P().IsSolved());
    // One exchange away from the solution must already count as unsolved.
    std::swap(P().m_iPointID[1], P().m_iPointID[2]);
    EXPECT_FALSE(P().IsSolved());
    // The order a fresh board starts with, 0 to 9, is not the solution either.
    for (int k = 1; k <= 10; ++k)
        P().m_iPointID[k] = k - 1;
    EXPECT_FALSE(P().IsSolved());
}

TEST_F(PortalPainting, TheRepairsInEitherOrderTheSecondsEndStartsPlay)
{
    for (bool brushFirst : {true, false}) {
        SCOPED_TRACE(brushFirst);
        // A new game in each pass, so the repairs of the first order do not count in the second.
        Enter();
        EXPECT_EQ(Prop("Target_p1", "IgnoreMouseClicks"), "1");
        if (brushFirst)
            Repair("inventory_CE_orange_brush", "Orange Brush", "Target_picture_spot");
        else
            Repair("inventory_CE_painting_scrap", "Painting Scrap", "Target_painting_scrap");
        Seconds(1);
        // The first repair's animation is over and play has still not begun, whichever repair it
        // was.
        EXPECT_EQ(P().m_iCurState, TScreen_41P1::kWaiting);
        if (brushFirst)
            Repair("inventory_CE_painting_scrap", "Painting Scrap", "Target_painting_scrap");
        else
            Repair("inventory_CE_orange_brush", "Orange Brush", "Target_picture_spot");
        EXPECT_EQ(P().m_iCurState, TScreen_41P1::kWaiting) << "play starts at the animation's end";
        // Play starts when the second repair's animation ends. The pieces then take clicks and the
        // hint button becomes the skip.
        Seconds(1);
        EXPECT_EQ(P().m_iCurState, TScreen_41P1::kInPlay);
        EXPECT_TRUE(app->HintManager().IsSkipMode());
        EXPECT_EQ(Prop("Target_p1", "IgnoreMouseClicks"), "0");
    }
}

TEST_F(PortalPainting, AnExchangeTurnsThePiecesAndSwapsTheirPlacesAndHovers)
{
    Enter();
    P().StartPuzzle();
    // Copied before the exchange, because the same array holds the new positions afterwards.
    const float x1 = P().m_vPointX[1], x5 = P().m_vPointX[5];
    ASSERT_TRUE(Click("Target_p1"));
    EXPECT_EQ(P().m_iSelCell, 1);
    EXPECT_EQ(Prop("green_light_1", "Color"), "0xffffffff");
    ASSERT_TRUE(Click("Target_p3")); // place 2 (3 counted from 1) is no neighbour of place 0
    // A click on a piece that is no neighbour drops the selection and starts nothing. Zero means
    // no selection, and a zero m_fSwapStart means no exchange under way.
    EXPECT_EQ(P().m_iSelCell, 0);
    EXPECT_EQ(P().m_fSwapStart, 0.0f);
    ASSERT_TRUE(Click("Target_p1"));
    ASSERT_TRUE(Click("Target_p5"));
    EXPECT_NE(P().m_fSwapStart, 0.0f);
    P().ClickPiece(2); // ignored while the pieces turn
    EXPECT_EQ(P().m_iSelCell, 0);
    Seconds(0.5);
    EXPECT_EQ(P().m_fSwapStart, 0.0f);
    // Piece 1 was at place 0 and piece 5 at place 4. The exchange leaves 4 in slot 1 and 0 in slot
    // 5, and the coordinates follow.
    EXPECT_EQ(P().m_iPointID[1], 4);
    EXPECT_EQ(P().m_iPointID[5], 0);
    EXPECT_EQ(P().m_vPointX[1], x5);
    EXPECT_EQ(P().m_vPointX[5], x1);
    EXPECT_EQ(Prop("Target_p1", "HoverAnimation"), "screen\\screen_41_p1\\p1_ani_p5.xml");
    EXPECT_EQ(Prop("Target_p5", "HoverAnimation"), "screen\\screen_41_p1\\p1_ani_p6.xml");
}

TEST_F(PortalPainting, TheSkipOpensThePortalWithoutMovingPiecesAndStays)
{
    Enter();
    P().StartPuzzle();
    P().OnSkip();
    EXPECT_EQ(P().m_iCurState, TScreen_41P1::kSolved);
    // The pieces keep their starting order, which IsSolved rejects, so after a skip it is
    // m_iCurState that tells the puzzle is done.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(P().m_iPointID[k], k - 1);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_NE(app->HintWindow().Text().find("behind \xF8\xE5\xFE thats"), std::string::npos);
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_41P1) << "no return after the win";
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_41_p1\\loop_portal.xml"));
    ASSERT_TRUE(Click("Target_screen_46"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_46);
    // The room shows the portal and the way to scene 46.
    SwitchTo(STATE_SCREEN_41);
    Seconds(0.8);
    // The room takes the portal's look from the puzzle's state, so it also opens after a skip.
    EXPECT_TRUE(Visible("Target_Screen_46"));
    EXPECT_TRUE(Visible("mg_glow"));
    EXPECT_FALSE(Visible("mg"));
}

TEST_F(PortalPainting, AnExchangeUnderWayIsSavedAsDoneAndNeverReadBackRunning)
{
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        Enter();
        P().StartPuzzle();
        ASSERT_TRUE(Click("Target_p1"));
        ASSERT_TRUE(Click("Target_p5"));
        // Leaving must happen while the pieces still turn, or there would be no exchange under way
        // to save.
        ASSERT_NE(P().m_fSwapStart, 0.0f);
        if (reload) {
            ASSERT_TRUE(Reload());
        } else {
            SwitchTo(STATE_SCREEN_41);
            P().m_fSwapStart = 1.0f; // a stale exchange in memory is dropped by reading the board
            SwitchTo(STATE_SCREEN_41P1);
        }
        Seconds(0.5);
        EXPECT_EQ(P().m_fSwapStart, 0.0f);
        // The finished places are expected although the turn was cut short: 0 and 4 have changed
        // over just as after a full exchange.
        EXPECT_EQ(P().m_iPointID[1], 4);
        EXPECT_EQ(P().m_iPointID[5], 0);
        // The piece and its light must stand at the same spot; different values would mean that
        // the board was drawn from half-turned positions.
        EXPECT_EQ(Prop("p1", "Left"), Prop("green_light_1", "Left"));
    }
}

TEST_F(PortalPainting, ASavedBoardIsCheckedBeforeItIndexesAnything)
{
    struct Case {
        const char* attribute;
        const char* value;
    };
    const Case cases[] = {
        {"m_iPointID0", "99"}, {"m_iPointID3", "-1"}, {"m_iPointID9", "0"}, // out of range, twice the same place
        {"m_iSelCell", "55"},  {"m_iSelCell", "-4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        Enter();
        P().StartPuzzle();
        // Leaving writes the board's record. It is altered afterwards, because a change made
        // earlier would be overwritten, and then loaded and read on entering again.
        SwitchTo(STATE_SCREEN_41);
        SavedRecord("SCREEN_41P1_State", "Screen_41P1")->SetAttribute(c.attribute, c.value);
        ASSERT_TRUE(Reload());
        SwitchTo(STATE_SCREEN_41P1);
        Seconds(0.5);
        // Valid selections run from 0, for none, to 10, so 55 and -4 must not survive the load.
        EXPECT_GE(P().m_iSelCell, 0);
        EXPECT_LE(P().m_iSelCell, 10);
        std::set<int> places;
        for (int k = 1; k <= 10; ++k)
            places.insert(P().m_iPointID[k]);
        // Ten different values with 0 as the smallest and 9 as the largest can only be each place
        // once. That covers the value out of range as well as the double one.
        EXPECT_EQ(places.size(), 10u);
        EXPECT_EQ(*places.begin(), 0);
        EXPECT_EQ(*places.rbegin(), 9);
        ASSERT_TRUE(Click("Target_p2")); // the board still plays
    }
}

} // namespace
} // namespace gvtest
