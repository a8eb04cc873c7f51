// The frozen room and its rune pairs: three melting steps with their lines, the gas jet kept,
// the ways shown by the puzzle's state; the pairs found in either order, a mismatch turning
// back slowly, the open tile turned back, a save with one tile face up, the win and the skip
// leading to the hub two seconds later, and tile names and saves read as outside input.
#include "game/GameAnim.h"
#include "game/ui/UiWidgets.h"
#include "studio/hxAnimation.h"
#include "tests/scenes/ArenaSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

class FrozenRoomScenes : public ArenaSceneTest {
protected:
    // The puzzle in play, entered.
    void Play()
    {
        NewGame();
        Pairs().m_iCurState = TScreen_51P1::kInPlay;
        Go(STATE_SCREEN_51P1);
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_51_p1\\" + shortFile); }
    float Speed(const std::string& shortFile)
    {
        hxAnimation* a = ui::Animation("screen\\screen_51_p1\\" + shortFile);
        return a ? a->GetSpeed() : -1.0f;
    }
    bool Up(int pair, int side) { return Pairs().m_bSymbol[pair - 1][side]; }
    // Clicks a tile and lets its animation run out.
    void Turn(const std::string& tile)
    {
        ASSERT_TRUE(Click(tile));
        Seconds(1.5);
    }
};

TEST_F(FrozenRoomScenes, ThreeUsesOfTheGasJetMeltTheIceKeepTheJetAndListThePainting)
{
    NewGame();
    Go(STATE_SCREEN_51);
    EXPECT_EQ(MissingData(), "");
    EXPECT_TRUE(Visible("Particle_use_gas-jet"));
    ASSERT_TRUE(Click("Target_use_gas-jet"));
    EXPECT_EQ(app->HintWindow().Text().rfind("Looks like Katherine spilled liquid oxygen", 0), 0u);
    Carry(TScreen_51::kGasJet, "Gas Jet");
    const char* lines[] = {"Gas-jet works. Ice melts!", "A little bit more and way is free!",
                           "Now I may come to picture. I must hurry till it has not frozen again."};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(Click("Target_use_gas-jet"));
        EXPECT_EQ(Room().m_iGasJetUsed, k);
        EXPECT_EQ(app->HintWindow().Text(), lines[k - 1]);
        EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_51\\melt" + std::to_string(k) + ".xml"));
        // The jet stays in hand until the last step, then goes back to its slot.
        EXPECT_EQ(Carried(), k < 3 ? TScreen_51::kGasJet : "");
        Seconds(1);
    }
    EXPECT_TRUE(app->Inventory().HasItem(TScreen_51::kGasJet));
    EXPECT_EQ(app->HintWindow().Text(), lines[2]);
    EXPECT_FALSE(HasTarget(Room(), "Target_use_gas-jet"));
    EXPECT_TRUE(HasTarget(Room(), "Target_Screen_51_p1"));
    EXPECT_FALSE(Visible("Particle_use_gas-jet"));

    HintRecorder hints;
    Room().SetHintManager(&hints);
    EXPECT_FALSE(Room().MakeHint());
    EXPECT_EQ(hints.first, ""); // nothing for the painting without the paintbrush

    // A save with the ice melted enters without the ice's spot and with its last melt shown.
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_EQ(Room().m_iGasJetUsed, 3);
    EXPECT_FALSE(HasTarget(Room(), "Target_use_gas-jet"));
    EXPECT_EQ(Prop("ice", "Color"), "0x00ffffff");
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_51State", "Screen_51State")),
              (std::vector<std::string>{"version", "m_iGasJetUsed"}));
}

// The painting's rune pairs lead on to the hub, from which nothing leads back to the gas jet's
// list: a click on the painting's place enters them only once the third melt has cleared
// the ice, whether the melts came from a save or were made in the room.
TEST_F(FrozenRoomScenes, ThePaintingIsReachedOnlyFromTheThirdMelt)
{
    const struct {
        int melts;    // from the save
        bool meltNow; // one more melt made in the room
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.melts) + (c.meltNow ? " and one more" : ""));
        NewGame(1);
        Room().m_iGasJetUsed = c.melts;
        GiveItem(TScreen_51::kGasJet, "Gas Jet");
        GiveItem(TScreen_51P1::kPaintbrush, "Paintbrush");
        Go(STATE_SCREEN_51);
        if (c.meltNow) {
            Carry(TScreen_51::kGasJet);
            ASSERT_TRUE(Click("Target_use_gas-jet"));
            Seconds(1);
        }
        const bool melted = Room().m_iGasJetUsed == 3;
        EXPECT_EQ(Visible("Target_Screen_51_p1"), melted);
        EXPECT_EQ(Visible("Particle_Screen_51_p1"), melted);
        HintRecorder hints;
        Room().SetHintManager(&hints);
        Room().MakeHint();
        EXPECT_EQ(hints.first, melted ? "Target_Screen_51_p1" : "Target_use_gas-jet");
        Room().SetHintManager(&app->HintManager());
        // A click where the painting hangs, reached or not.
        hxWidget* painting = Widget("Target_Screen_51_p1");
        ASSERT_NE(painting, nullptr);
        Fw::Widget* fw = painting->GetFwWidget();
        ASSERT_NE(fw, nullptr);
        float x = 0, y = 0;
        for (Fw::WidgetContainer* w = fw; w && w != app->widgetManager; w = w->parent)
            x += w->x, y += w->y;
        ClickAtClient(int(x) + fw->width / 2, int(y) + fw->height / 2);
        Seconds(1.5);
        EXPECT_EQ(app->State(), melted ? STATE_SCREEN_51P1 : STATE_SCREEN_51);
    }
}

TEST_F(FrozenRoomScenes, ThePuzzlesStateChoosesTheWayOnAndTheHint)
{
    struct Case {
        int puzzleState;
        bool paintbrush;
        const char* hint;
    };
    const Case cases[] = {
        {0, false, ""},
        {0, true, "Target_Screen_51_p1"},
        {1, false, "Target_Screen_51_p1"},
        {2, false, ""},
    };
    for (int difficulty : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(difficulty) + " " + std::to_string(c.puzzleState));
            NewGame(difficulty);
            Room().m_iGasJetUsed = 3;
            Pairs().m_iCurState = c.puzzleState;
            if (c.paintbrush)
                GiveItem(TScreen_51P1::kPaintbrush, "Paintbrush");
            Go(STATE_SCREEN_51);
            const bool solved = c.puzzleState == 2;
            EXPECT_EQ(Visible("Target_Screen_51_p1"), !solved);
            EXPECT_EQ(Visible("Particle_Screen_51_p1"), !solved && difficulty == 1);
            EXPECT_EQ(Visible("Target_Screen_52"), solved);
            HintRecorder hints;
            Room().SetHintManager(&hints);
            EXPECT_FALSE(Room().MakeHint());
            if (solved)
                continue; // whether the hub has work is the hub's to say
            EXPECT_EQ(hints.first, c.hint);
            std::vector<int> visited;
            EXPECT_EQ(Room().HasPendingActions(visited), *c.hint != 0);
        }
    }
}

TEST_F(FrozenRoomScenes, AnOutOfRangeCountFromASaveIsBounded)
{
    NewGame();
    Go(STATE_SCREEN_51);
    SwitchTo(STATE_SCREEN_50);
    for (const char* count : {"-4", "12"}) {
        SCOPED_TRACE(count);
        TiXmlElement* record = SavedRecord("Screen_51State", "Screen_51State");
        ASSERT_NE(record, nullptr);
        record->SetAttribute("m_iGasJetUsed", count);
        Room().LoadState(true);
        EXPECT_GE(Room().m_iGasJetUsed, 0);
        EXPECT_LE(Room().m_iGasJetUsed, TScreen_51::kMeltSteps);
    }
}

TEST_F(FrozenRoomScenes, TheExitsLeadBackToTheArenaIntoThePuzzleAndOnToTheHub)
{
    const std::pair<int, int> ways[] = {{0, STATE_SCREEN_50}, {1, STATE_SCREEN_51P1}, {2, STATE_SCREEN_52}};
    const char* spots[] = {"Target_Back", "Target_Screen_51_p1", "Target_Screen_52"};
    for (const auto& [i, state] : ways) {
        SCOPED_TRACE(spots[i]);
        NewGame();
        Room().m_iGasJetUsed = 3;
        Pairs().m_iCurState = i == 2 ? 2 : 0;
        Go(STATE_SCREEN_51);
        Carry(TScreen_51::kGasJet, "Gas Jet");
        ASSERT_TRUE(Click(spots[i]));
        Seconds(1.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_51) << "a carried item keeps the player in the room";
        app->GameCursor().AttachWidget(nullptr, 0, false);
        // The bar the carried thing held up lies over the way back: the pointer leaves it first.
        ws->OnMouseMove(static_cast<platform::Window*>(app->hwnd),
                        ClientPointOf(*app, 512 + hxManager::Get()->GetScreenMarginX(), 300));
        Seconds(1.5);
        ASSERT_FALSE(app->Inventory().IsPanelShown());
        ASSERT_TRUE(Click(spots[i]));
        Seconds(1.5);
        EXPECT_EQ(app->State(), state);
    }
}

TEST_F(FrozenRoomScenes, ThePaintbrushStartsThePuzzleAndTilesTurnOnlyInPlay)
{
    NewGame();
    Go(STATE_SCREEN_51P1);
    EXPECT_EQ(MissingData(), "");
    EXPECT_EQ(Pairs().GetStateId(), 0);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // Before the paintbrush the faded picture's tiles do not turn.
    ASSERT_TRUE(Click("3_A"));
    EXPECT_FALSE(Up(3, TScreen_51P1::kSideA));
    EXPECT_FALSE(Playing("3_A.xml"));
    ASSERT_TRUE(Click("Target_use_paintbrush"));
    EXPECT_EQ(app->HintWindow().Text().rfind("Another unfinished portal painting.", 0), 0u);
    GiveItem(TScreen_51P1::kPaintbrush, "Paintbrush");
    HintRecorder hints;
    Pairs().SetHintManager(&hints);
    EXPECT_TRUE(Pairs().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_paintbrush");
    Carry(TScreen_51P1::kPaintbrush);
    ASSERT_TRUE(Click("Target_use_paintbrush"));
    EXPECT_EQ(Pairs().m_iCurState, TScreen_51P1::kInPlay);
    EXPECT_FALSE(app->Inventory().HasItem(TScreen_51P1::kPaintbrush));
    EXPECT_FALSE(HasTarget(Pairs(), "Target_use_paintbrush"));
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_TRUE(Playing("mg_start.xml"));
    Seconds(1.2);
    Turn("3_A");
    EXPECT_TRUE(Up(3, TScreen_51P1::kSideA));
    EXPECT_EQ(Pairs().m_iOpenPair, 3);
}

TEST_F(FrozenRoomScenes, APairIsFoundFromEitherSideAndPlaysBothPairAnimations)
{
    for (const auto& [first, second] : {std::pair{"3_A", "3_B"}, std::pair{"3_B", "3_A"}}) {
        SCOPED_TRACE(first);
        Play();
        ASSERT_TRUE(Click(first));
        EXPECT_FLOAT_EQ(Speed(std::string(first) + ".xml"), 3.0f) << "a tile turns at three times its speed";
        // Clicks during a tile animation are ignored.
        ASSERT_TRUE(Click(second));
        EXPECT_EQ(Pairs().m_iOpenPair, 3);
        Seconds(1.5);
        ASSERT_TRUE(Click(second));
        EXPECT_TRUE(Playing("3_A_true.xml"));
        EXPECT_TRUE(Playing("3_B_true.xml"));
        EXPECT_TRUE(Up(3, TScreen_51P1::kSideA) && Up(3, TScreen_51P1::kSideB));
        EXPECT_EQ(Pairs().m_iOpenPair, 0);
        Seconds(1.5);
        // A found tile ignores clicks.
        Turn(first);
        EXPECT_TRUE(Up(3, TScreen_51P1::kSideA) && Up(3, TScreen_51P1::kSideB));
        EXPECT_FALSE(Playing(std::string(first) + "_false.xml"));
    }
}

TEST_F(FrozenRoomScenes, AMismatchTurnsBothBackSlowlyAndTheOpenTileTurnsBackWhenClickedAgain)
{
    Play();
    Turn("3_A");
    ASSERT_TRUE(Click("5_B"));
    EXPECT_TRUE(Playing("5_B_false.xml"));
    EXPECT_TRUE(Playing("3_A_false.xml"));
    EXPECT_FLOAT_EQ(Speed("5_B_false.xml"), 0.45f) << "a mismatch turns back slowly";
    EXPECT_FLOAT_EQ(Speed("3_A_false.xml"), 0.45f);
    for (int n = 1; n <= TScreen_51P1::kPairs; ++n)
        EXPECT_FALSE(Up(n, TScreen_51P1::kSideA) || Up(n, TScreen_51P1::kSideB)) << n;
    EXPECT_EQ(Pairs().m_iOpenPair, 0);
    Seconds(0.5);
    ASSERT_TRUE(Click("7_A")); // still turning back: ignored
    EXPECT_FALSE(Up(7, TScreen_51P1::kSideA));
    Seconds(2);

    Turn("7_A");
    Turn("7_A"); // the open tile again: it turns back
    EXPECT_FALSE(Up(7, TScreen_51P1::kSideA));
    EXPECT_EQ(Pairs().m_iOpenPair, 0);
    Turn("5_B"); // the next tile opens as the first of a new pair
    EXPECT_EQ(Pairs().m_iOpenPair, 5);
    EXPECT_TRUE(Up(5, TScreen_51P1::kSideB));
}

TEST_F(FrozenRoomScenes, ASaveWithOneTileUpLoadsWithNoOpenPairAndItsPartnerFindsThePair)
{
    Play();
    Turn("4_B");
    ASSERT_EQ(Pairs().m_iOpenPair, 4);
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_EQ(Saved("SCREEN_51P1_State", "Screen_51P1", "m_bSymbol13"), "1");
    EXPECT_EQ(Saved("SCREEN_51P1_State", "Screen_51P1", "m_bSymbol03"), "0");
    const auto names = AttributeNames(SavedRecord("SCREEN_51P1_State", "Screen_51P1"));
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[1], "m_fSkipPassedTime");
    EXPECT_EQ(names[2], "m_bSymbol00");
    EXPECT_EQ(names[3], "m_bSymbol10");
    EXPECT_TRUE(Up(4, TScreen_51P1::kSideB));
    EXPECT_EQ(Pairs().m_iOpenPair, 0);
    Turn("4_B"); // face up and not the open pair: ignored
    EXPECT_TRUE(Up(4, TScreen_51P1::kSideB));
    ASSERT_TRUE(Click("4_A"));
    EXPECT_TRUE(Up(4, TScreen_51P1::kSideA) && Up(4, TScreen_51P1::kSideB));
    EXPECT_TRUE(Playing("4_A_true.xml"));
    EXPECT_EQ(Pairs().m_iOpenPair, 0);
}

TEST_F(FrozenRoomScenes, TheTenthPairWinsAndTheHubFollowsTwoSecondsLater)
{
    Play();
    for (int n = 1; n < TScreen_51P1::kPairs; ++n)
        Pairs().m_bSymbol[n - 1][0] = Pairs().m_bSymbol[n - 1][1] = true;
    Turn("10_B");
    ASSERT_TRUE(Click("10_A"));
    EXPECT_EQ(Pairs().m_iCurState, TScreen_51P1::kSolved);
    EXPECT_TRUE(Playing("mg_win.xml"));
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_51P1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_52);
    // The room shows the way on.
    Go(STATE_SCREEN_51);
    EXPECT_TRUE(Visible("Target_Screen_52"));
    EXPECT_FALSE(Visible("Target_Screen_51_p1"));
}

TEST_F(FrozenRoomScenes, TheSkipSolvesWithThePairsAsTheyWere)
{
    Play();
    Turn("2_A");
    Pairs().OnSkip();
    EXPECT_EQ(Pairs().m_iCurState, TScreen_51P1::kSolved);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_TRUE(Up(2, TScreen_51P1::kSideA));
    EXPECT_FALSE(Up(2, TScreen_51P1::kSideB));
    std::vector<int> visited;
    EXPECT_FALSE(Pairs().HasPendingActions(visited));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_51P1);
    Seconds(2.5); // the return at 2 s, then the fade-out
    EXPECT_EQ(app->State(), STATE_SCREEN_52);
}

TEST_F(FrozenRoomScenes, OnlyTheTilesNamesNameATile)
{
    struct Case {
        const char* name;
        int pair, side; // 0: not a tile
    };
    const Case cases[] = {
        {"1_A", 1, 0},   {"10_B", 10, 1}, {"7_B", 7, 1}, {"0_A", 0, 0},   {"11_A", 0, 0},  {"03_A", 0, 0},
        {"3_C", 0, 0},   {"3_A_", 0, 0},  {"_A", 0, 0},  {"Target_Back", 0, 0}, {"999999999999_A", 0, 0},
        {"3_Atrue", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pair = 0, side = 0;
        const bool tile = TScreen_51P1::ParseTile(c.name, pair, side);
        EXPECT_EQ(tile, c.pair != 0);
        if (tile) {
            EXPECT_EQ(pair, c.pair);
            EXPECT_EQ(side, c.side);
        }
    }
}

} // namespace
} // namespace gvtest
