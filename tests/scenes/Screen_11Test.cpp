// The globe room and the shadow picture: the puzzle's state showing the gobelin, the seal ring
// refused while the pin is in, the globe closing after its second item, the poltergeist; the
// shuffle, the drops, the locks and the win of the shadow picture, and a damaged saved board.
#include "game/GameAnim.h"
#include "platform/Random.h"
#include "scenes/firstcity/Screen_11.h"
#include "scenes/firstcity/Screen_11P1.h"
#include "scenes/firstcity/Screen_12.h"
#include "tests/scenes/CityChapterTest.h"

namespace gvtest {
namespace {

class GlobeRoom : public CityChapterTest {
protected:
    TScreen_11& S() { return Scene<TScreen_11>(STATE_SCREEN_11); }
    void CloseZoom()
    {
        ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
        Seconds(1);
    }
};

TEST_F(GlobeRoom, TheSolvedPuzzleShowsTheShadowAndTheGobelin)
{
    // State 1 is the playable puzzle and 2 the won one; only 2 may show the shadow and the
    // gobelin's zoom. The state is set directly on the puzzle's scene before the room is entered,
    // so no puzzle has to be played.
    for (int state : {0, 1, 2}) {
        SCOPED_TRACE(state);
        NewGame(1);
        app->GetScene(STATE_SCREEN_11P1)->m_iCurState = state;
        SwitchTo(STATE_SCREEN_11);
        Seconds(1);
        EXPECT_EQ(Visible("secret_shadow"), state >= 2);
        EXPECT_EQ(Visible("Target_zoom_1"), state >= 2);
        EXPECT_TRUE(Visible("secret_zoom_closed"));
    }
    // Runs in the game left by the last round of the loop, the one with state 2.
    ASSERT_TRUE(Click("Target_click_curtain"));
    EXPECT_TRUE(S().m_bCurtainClicked);
    Seconds(1.2);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_11\\loop_light.xml"));
    EXPECT_FALSE(Visible("Target_Screen_11_p1")); // solved: no way to the puzzle
}

TEST_F(GlobeRoom, TheSealRingIsRefusedUntilThePinIsOut)
{
    NewGame(1);
    app->GetScene(STATE_SCREEN_11P1)->m_iCurState = 2;
    SwitchTo(STATE_SCREEN_11);
    Seconds(1);
    OpenZoom(1);
    EXPECT_EQ(Line(), "A-ha - there is something behind this gobelin.");
    Use("inventory_seal-ring", "Seal Ring", "z1_Target_use_seal-ring");
    EXPECT_FALSE(S().m_bSealRingUsed);
    Seconds(0.3);
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(app->Inventory().HasItem("inventory_seal-ring"));
    EXPECT_TRUE(S().m_bZoom1);

    ASSERT_TRUE(Click("z1_Target_click_pin"));
    EXPECT_TRUE(S().m_bPinClicked);
    Seconds(0.8);
    Use("inventory_seal-ring", "Seal Ring", "z1_Target_use_seal-ring");
    EXPECT_TRUE(S().m_bSealRingUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_seal-ring"));
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(HasTarget(STATE_SCREEN_11, "Target_zoom_1"));
    EXPECT_TRUE(HasTarget(STATE_SCREEN_11, "Target_Screen_12"));
}

TEST_F(GlobeRoom, TheGlobeClosesAfterItsSecondItemInEitherOrder)
{
    for (bool inkFirst : {false, true}) {
        SCOPED_TRACE(inkFirst);
        EnterFresh(STATE_SCREEN_11);
        OpenZoom(2);
        if (!inkFirst) {
            ASSERT_TRUE(Click("z2_image_piece"));
            Seconds(1.5);
            EXPECT_TRUE(S().m_bZoom2);
        }
        ASSERT_TRUE(Click("z2_Target_use_knife"));
        EXPECT_EQ(Line(), "Scratches... somebody tryed to open the globe with something sharp and thin?");
        Use("inventory_knife", "Knife", "z2_Target_use_knife");
        EXPECT_TRUE(S().m_bKnifeUsed);
        EXPECT_FALSE(app->Inventory().HasItem("inventory_knife"));
        Seconds(0.8);
        ASSERT_TRUE(Click("z2_ink-pot"));
        Seconds(1.5);
        // inkFirst doubles as the expected value. With false the image piece is already taken, so
        // the ink-pot is the second item and the zoom has closed; with true it is the first, and
        // the zoom stays open until the image piece follows.
        EXPECT_EQ(S().m_bZoom2, inkFirst);
        if (inkFirst) {
            ASSERT_TRUE(Click("z2_image_piece"));
            Seconds(3);
        }
        EXPECT_FALSE(S().m_bZoom2);
        EXPECT_FALSE(HasTarget(STATE_SCREEN_11, "Target_zoom_2"));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_ink-pot"));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_image_piece"));
    }
}

TEST_F(GlobeRoom, ThePoltergeistComesOnlyOnTheFirstEntryAfterTheCutScene)
{
    EnterFresh(STATE_SCREEN_11);
    // Adds the way to scene 12 by hand, so that its absence after the re-entry shows that the
    // poltergeist's entry removed it.
    S().AddTargetObject("Target_Screen_12", 6);
    Scene<TScreen_12>(STATE_SCREEN_12).m_bTrailer1Shown = true;
    ReEnter(STATE_SCREEN_11, STATE_SCREEN_10);
    EXPECT_EQ(Music(), 7);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_FALSE(HasTarget(STATE_SCREEN_11, "Target_Screen_12"));
    ASSERT_TRUE(Click("back"));
    EXPECT_EQ(Line(), "I have to hurry and leave the mansion if I don't want to be caught by murderer BlueBeard in rage.");
    Seconds(1.2);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_11\\loop_poltergeist.xml"));
    ReEnter(STATE_SCREEN_11, STATE_SCREEN_10);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Screen_11\\poltergeist_start.xml"));
}

// ---- the shadow picture ----

class ShadowPicture : public CityChapterTest {
protected:
    // The board m_iMap is indexed by place, from 1 to kPlaces, and holds the number of the shard
    // standing there, with 0 for an empty place. Shard i is home on place i, and the picture is
    // won when all kShards of them are home. The PIECE_ widgets are named after the place, not the
    // shard.
    TScreen_11P1& P() { return Scene<TScreen_11P1>(STATE_SCREEN_11P1); }
    void EnterPlayable()
    {
        EnterFresh(STATE_SCREEN_11P1);
        Use("inventory_colored_glass_shard", "Colored Glass Shard", "Target_use_colored_glass_shard");
        ASSERT_EQ(P().m_iCurState, 1);
        Seconds(1);
    }
    // Lifts the shard of place s and puts it down on the centre of place t's picture.
    void Move(int s, int t)
    {
        ASSERT_TRUE(Click("PIECE_" + std::to_string(s)));
        ASSERT_EQ(Carried(), "PIECE_" + std::to_string(s));
        Frames(2);
        DropOn(t);
        // Waits out the gap after a drop during which no shard can be lifted, so that calls of
        // Move can follow one another directly.
        Frames(TScreen_11P1::kDropGapFrames + 1);
    }
    void DropOn(int t)
    {
        hxWidget* w = Widget("St" + std::to_string(t));
        ASSERT_NE(w, nullptr);
        DropAt(int(w->GetPropertyFloatByName("Left")) + 40, int(w->GetPropertyFloatByName("Top")) + 40);
    }
    void DropAt(int x, int y) { P().OnMouseDown(x, y, 0, 1); }
    // A place keeps its target while its own shard is not on it; a locked place has lost it.
    bool Targeted(int place) { return HasTarget(STATE_SCREEN_11P1, "PIECE_" + std::to_string(place)); }
};

TEST_F(ShadowPicture, TheShuffleNeverMovesPlaceEightNorAShardHome)
{
    for (uint32_t seed : {1u, 7u, 1234u, 99999u}) {
        SCOPED_TRACE(seed);
        platform::SRand(seed);
        const auto board = TScreen_11P1::ShuffledBoard();
        EXPECT_TRUE(TScreen_11P1::ValidBoard(board));
        EXPECT_EQ(board[TScreen_11P1::kFixedPlace], TScreen_11P1::kFixedPlace);
        // Whatever is home was never moved: every shard away from home left it by an exchange,
        // and the exchanges never bring one back.
        int home = 0;
        for (int i = 1; i <= TScreen_11P1::kShards; ++i)
            home += board[size_t(i)] == i;
        EXPECT_LT(home, TScreen_11P1::kShards);
    }
}

TEST_F(ShadowPicture, UntouchedShardsStartHomeAndLocked)
{
    EnterPlayable();
    EXPECT_FALSE(Targeted(TScreen_11P1::kFixedPlace));
    // This covers the empty places too: they hold 0, which never equals an i counted from 1, so
    // they are expected to keep their targets.
    for (int i = 1; i <= TScreen_11P1::kPlaces; ++i)
        EXPECT_EQ(Targeted(i), P().m_iMap[size_t(i)] != i) << i;
    EXPECT_EQ(app->InGameMenu().GetFinalAction(),
              "Drag & Drop glass shards to make a picture of man from their shadows on the back wall.");
}

TEST_F(ShadowPicture, DropsSnapToTheNearestPlaceWithTiesToTheLowerNumber)
{
    EnterPlayable();
    hxWidget* a = Widget("St1");
    hxWidget* b = Widget("St2");
    ASSERT_TRUE(a && b);
    const float ax = a->GetPropertyFloatByName("Left"), ay = a->GetPropertyFloatByName("Top");
    const float bx = b->GetPropertyFloatByName("Left"), by = b->GetPropertyFloatByName("Top");
    // The midpoint between the two corners is equally far from both, so the lower number, 1, wins.
    // One unit further on St2 is nearer and the answer is 2.
    EXPECT_EQ(P().NearestPlace((ax + bx) / 2, (ay + by) / 2), 1);
    EXPECT_EQ(P().NearestPlace((ax + bx) / 2 + 1, (ay + by) / 2), 2);
    // No greatest distance applies: a point far outside the picture still yields a place.
    EXPECT_EQ(P().NearestPlace(-5000, -5000), 1);
    EXPECT_EQ(P().NearestPlace(5000, 5000), TScreen_11P1::kPlaces);
}

TEST_F(ShadowPicture, ExchangesLocksRefusalsAndTheWin)
{
    EnterPlayable();
    // A shard that is not home, and the place it belongs in.
    auto where = [&](int shard) {
        // Inverts the board: finds the place on which a given shard stands, or 0 if it is on none.
        // It reads m_iMap afresh at each call, so its answer stays right after an exchange.
        for (int i = 1; i <= TScreen_11P1::kPlaces; ++i)
            if (P().m_iMap[size_t(i)] == shard)
                return i;
        return 0;
    };
    int k = 0;
    for (int s = 1; s <= TScreen_11P1::kShards && !k; ++s)
        if (where(s) != s)
            k = s;
    ASSERT_NE(k, 0);
    // Refused: a drop on a place whose own shard stands there.
    const auto before = P().m_iMap;
    ASSERT_TRUE(Click("PIECE_" + std::to_string(where(k))));
    Frames(2);
    // Place kFixedPlace holds its own shard after every shuffle, which makes it a sure target for
    // a refusal whatever the random board looks like.
    DropOn(TScreen_11P1::kFixedPlace);
    EXPECT_EQ(P().m_iMap, before);
    EXPECT_EQ(Carried(), "");
    // No pick-up within five frames of a drop.
    ASSERT_TRUE(Click("PIECE_" + std::to_string(where(k))));
    // The click reaches a target but lifts nothing, because kDropGapFrames have not yet passed.
    // The refused drop therefore starts the gap just as a successful one does.
    EXPECT_EQ(Carried(), "");
    Frames(TScreen_11P1::kDropGapFrames + 1);

    // Every shard carried home: each is locked on arrival, the last one wins.
    for (int shard = 1; shard <= TScreen_11P1::kShards; ++shard) {
        SCOPED_TRACE(shard);
        const int from = where(shard);
        // A shard already home has no target and cannot be lifted. An exchange can also settle two
        // at once: with shard 3 on place 5 and shard 5 on place 3, moving 3 home brings 5 home as
        // well, and the round for 5 is skipped.
        if (from == shard)
            continue;
        Move(from, shard);
        EXPECT_EQ(P().m_iMap[size_t(shard)], shard);
        EXPECT_FALSE(Targeted(shard));
    }
    EXPECT_EQ(P().m_iCurState, 2);
    EXPECT_TRUE(app->HasJournalTask("task_loc_11_hiding_place"));
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
    // The win does not change scenes at once: the puzzle is still shown after 1.5 seconds, and the
    // room follows within the next 2.
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_11P1);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_11);
    Seconds(1);
    EXPECT_TRUE(Visible("secret_shadow"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(ShadowPicture, ADamagedSavedBoardKeepsTheConstructedOne)
{
    EnterPlayable();
    const auto board = P().m_iMap;
    P().SaveState();
    // Each case breaks one rule of a valid board. For instance, 9 exceeds the eight shards, entry
    // 0 is not a place because places count from 1, and 8 on place 1 repeats the shard already
    // fixed on place 8.
    const struct {
        const char* what;
        const char* name;
        const char* value;
    } cases[] = {
        {"shard out of range", "m_iMap3", "9"},
        {"negative", "m_iMap2", "-1"},
        {"a spare entry", "m_iMap14", "1"},
        {"the first entry", "m_iMap0", "4"},
        {"a shard twice", "m_iMap1", "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes a good record first, so each case carries only its own damage. A rejected board
        // leaves m_iMap unchanged, which keeps the copy in board a valid reference for every
        // round.
        P().SaveState();
        TiXmlElement* record = SavedRecord("SCREEN_11P1_State", "Screen_11P1");
        ASSERT_NE(record, nullptr);
        record->SetAttribute(c.name, c.value);
        P().LoadState(true);
        EXPECT_EQ(P().m_iMap, board);
    }
    // A good board from the save is taken.
    P().SaveState();
    TiXmlElement* record = SavedRecord("SCREEN_11P1_State", "Screen_11P1");
    // Shards 1 to 8 home and the places from 9 on empty make a valid board that differs from the
    // shuffled one, so IsSolved proves that the load took it.
    for (int i = 1; i <= TScreen_11P1::kShards; ++i)
        record->SetAttribute(("m_iMap" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    for (int i = 9; i <= TScreen_11P1::kPlaces; ++i)
        record->SetAttribute(("m_iMap" + std::to_string(i)).c_str(), "0");
    P().LoadState(true);
    EXPECT_TRUE(P().IsSolved());
}

TEST_F(ShadowPicture, TheSkipSolvesAndTheSkipTimeIsSavedWhole)
{
    EnterPlayable();
    P().OnSkip();
    EXPECT_TRUE(P().IsSolved());
    EXPECT_EQ(P().m_iCurState, 2);
    P().m_fSkipPassedTime = 12.9f;
    static_cast<TChapterScene&>(P()).SaveState();
    // The fraction is cut off, not rounded: 12.9 is stored as 12.
    EXPECT_EQ(Saved("SCREEN_11P1_State", "Screen_11P1", "m_fSkipPassedTime"), "12");
    const auto names = AttributeNames(SavedRecord("SCREEN_11P1_State", "Screen_11P1"));
    // The size is asserted before the names are indexed, since a shorter list would be read out of
    // range below.
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names[1], "m_fSkipPassedTime");
    EXPECT_EQ(names[2], "m_bGlassShardUsed");
    EXPECT_EQ(names[3], "m_iMap0");
    EXPECT_EQ(P().GetStateId(), 0);
}

} // namespace
} // namespace gvtest
