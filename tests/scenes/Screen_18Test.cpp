// The lodge hall: the emerald ring in zoom 1, the knight columns in the hall, the print, the
// tongs shared with the upper floor, the cut-scene after the mosaic's stone and the record.
#include "game/ui/Trailer.h"
#include "sound/TrackManager.h"
#include "scenes/lodge/Screen_18.h"
#include "scenes/lodge/Screen_18P1.h"
#include "scenes/lodge/Screen_19.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Drives the lodge hall through the same clicks a player makes and then reads the scene's members,
// widgets, targets and saved record. Enter starts a fresh game and brings the hall up. StartRing
// and StartColumns take the ring and the knight columns to the point where they run, so they need
// Enter first. Several tests set members directly to reach a late stage without playing up to it,
// and some touch the upper floor and the mosaic scene, whose state the hall reads.
class LodgeHall : public SceneTest {
protected:
    TScreen_18& S() { return Scene<TScreen_18>(STATE_SCREEN_18); }
    TScreen_19& Upstairs() { return Scene<TScreen_19>(STATE_SCREEN_19); }

    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_18);
        Seconds(1);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    bool SkipMode() const { return app->HintManager().IsSkipMode(); }
    std::string ActionText() const { return app->InGameMenu().GetFinalAction(); }
    // S() is not const, so the const_cast lets this helper stay const. The gems are copied out of
    // the array, so a result compares whole against a vector and does not change with later
    // clicks.
    std::vector<bool> Ring() const
    {
        const TScreen_18& s = const_cast<LodgeHall*>(this)->S();
        return std::vector<bool>(s.m_bZ1Pressed, s.m_bZ1Pressed + TScreen_18::kGems);
    }
    // Zoom 1 opened and the emerald put in: the ring runs.
    void StartRing()
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        // The zoom needs its opening time before a target inside it is clicked.
        Seconds(0.6);
        Carry("inventory_emerald", "Emerald");
        ASSERT_TRUE(Click("z1_Target_use_emerald"));
        ASSERT_TRUE(S().m_bEmeraldUsed);
        ASSERT_TRUE(SkipMode());
    }
    // The column shard put in: the knight columns run.
    void StartColumns()
    {
        Carry("inventory_column_shard", "Column Shard");
        ASSERT_TRUE(Click("Target_use_column_shard"));
        ASSERT_EQ(S().m_iCurState, 1);
    }
    // A missing widget gives -1, which lies far from the aligned frame 20, so the comparisons fail
    // instead of crashing.
    float PieceFrame(const std::string& piece) const
    {
        hxWidget* w = Widget(piece);
        return w ? w->GetPropertyFloatByName("TileAnimFrameIndex") : -1.0f;
    }
    void CloseZoom()
    {
        ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
        Seconds(0.6);
    }
};

// Gem n switches n-1, n and n+1, and the ends join: from a dark ring gem 1 lights 7, 1 and 2, and
// gem 7 lights 6, 7 and 1. Gem 4 is the plain case, pressed with an item in hand to show that the
// item does not stop the click.
TEST_F(LodgeHall, AGemSwitchesItselfAndItsTwoNeighboursAroundTheRing)
{
    Enter();
    StartRing();
    const struct {
        int gem;
        std::vector<bool> lit;
        const char* carried;
    } cases[] = {
        {1, {true, true, false, false, false, false, true}, ""},
        {7, {true, false, false, false, false, true, true}, ""},
        {4, {false, false, true, true, true, false, false}, "inventory_wax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gem);
        if (*c.carried)
            Carry(c.carried, "Wax");
        ASSERT_TRUE(Click("z1_s" + std::to_string(c.gem)));
        EXPECT_EQ(Ring(), c.lit);
        EXPECT_EQ(Prop("z1_s" + std::to_string(c.gem) + "_glow", "Color"), c.lit[size_t(c.gem - 1)] ? "0xffffffff" : "0");
        // The wax is let go before the second click, so that click is made with an empty hand.
        app->GameCursor().AttachWidget(nullptr, 0, true);
        Frames(4);
        ASSERT_TRUE(Click("z1_s" + std::to_string(c.gem))); // twice: as it was
        // Each row must leave the ring dark, because the next row's expected lights are counted
        // from a dark ring.
        EXPECT_EQ(Ring(), std::vector<bool>(7, false));
    }
}

// With each gem clicked once, every gem is switched three times, by itself and by its two
// neighbours, and an odd count leaves it lit. The order does not matter for the result. Before the
// final click on 4, gems 3, 4 and 5 have been switched twice and are dark, so the ring cannot be
// solved early.
TEST_F(LodgeHall, OneClickOnEachGemLightsTheRingAndSolvesIt)
{
    Enter();
    StartRing();
    for (int n : {3, 6, 1, 7, 2, 5, 4}) {
        EXPECT_FALSE(HasTarget("z1_Target_use_X_key")) << n;
        ASSERT_TRUE(Click("z1_s" + std::to_string(n)));
    }
    EXPECT_EQ(Ring(), std::vector<bool>(7, true));
    EXPECT_TRUE(HasTarget("z1_Target_use_X_key"));
    // The solved ring takes its gems off the target list, so a further click cannot darken it
    // again.
    EXPECT_FALSE(HasTarget("z1_s1"));
    EXPECT_FALSE(SkipMode());
    EXPECT_EQ(ActionText(), "");
    // Only the first character is compared, so a frame number written with decimals passes too.
    EXPECT_EQ(Prop("zoom1", "TileAnimFrameIndex").substr(0, 1), "2");
    EXPECT_EQ(MissingData(), "");
}

TEST_F(LodgeHall, TheRingsSkipLightsEveryGem)
{
    Enter();
    StartRing();
    // One click leaves gems 1, 2 and 3 lit. The skip therefore has to set all seven; switching
    // each gem's light over would darken these three.
    ASSERT_TRUE(Click("z1_s2"));
    hxRegisterCallback::Run("s_18Z1_skip", nullptr);
    EXPECT_EQ(Ring(), std::vector<bool>(7, true));
    EXPECT_TRUE(HasTarget("z1_Target_use_X_key"));
    EXPECT_FALSE(SkipMode());
}

// Two clocks are involved: the hint manager runs the charge while the ring is in view, and
// m_fZ1SkipPassedTime holds it while the zoom is closed.
TEST_F(LodgeHall, ClosingZoomOneKeepsTheRingsChargeAndReopeningResumesIt)
{
    Enter();
    StartRing();
    Seconds(5);
    EXPECT_EQ(ActionText(), "I need to press highlight all emeralds...");
    CloseZoom();
    EXPECT_FALSE(SkipMode());
    EXPECT_EQ(ActionText(), "");
    EXPECT_NEAR(S().m_fZ1SkipPassedTime, 5.0f, 0.2f);
    Seconds(3); // the charge does not run while the ring is out of view
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    ASSERT_TRUE(SkipMode());
    // About 5 s from before the closing plus the 0.6 s of the opening. If the 3 s with the zoom
    // shut had counted, the value would be above 8.
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), 5.8f, 0.3f);

    // A save with zoom 1 open keeps the ring's time, whole, and a load resumes it.
    Seconds(2.5);
    // The member was last seen at about 5, yet the record gets 8: the save takes the running
    // charge, roughly 5.8 plus 2.5, and drops the fraction.
    S().SaveState();
    EXPECT_EQ(Saved("Screen_18State", "Screen_18State", "m_fZ1SkipPassedTime"), "8");
    ASSERT_TRUE(Reload());
    Seconds(1);
    EXPECT_TRUE(S().m_bZoom1);
    ASSERT_TRUE(SkipMode());
    // The 8 whole seconds from the record plus the one second run since the load.
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), 9.0f, 0.3f);
}

// L3 stands right from the start, L2 and L4 need two clicks, and the other five pieces need one,
// which makes nine. The loop makes eight of them and leaves L4 one short, so the state must stay 1
// until the click after it.
TEST_F(LodgeHall, NineClicksTurnTheKnightsIntoPlaceAndOpenTheWall)
{
    Enter();
    EXPECT_EQ(Prop("Target_zoom_1", "Visible"), "1");
    StartColumns();
    // Zoom 1 is hidden while the columns run and comes back once they are solved.
    EXPECT_EQ(Prop("Target_zoom_1", "Visible"), "0");
    EXPECT_EQ(ActionText(), "Rotate the parts of columns so both knights look like as knight statues on the second floor of the lodge.");
    EXPECT_FLOAT_EQ(PieceFrame("Colonna_ritsar_L3"), 20.0f); // in place from the start
    for (const char* piece : {"Colonna_ritsar_L1", "Colonna_ritsar_L2", "Colonna_ritsar_L2", "Colonna_ritsar_L4",
                              "Colonna_ritsar_R1", "Colonna_ritsar_R2", "Colonna_ritsar_R3", "Colonna_ritsar_R4"}) {
        ASSERT_TRUE(Click(piece));
        EXPECT_EQ(S().m_iCurState, 1) << piece;
    }
    ASSERT_TRUE(Click("Colonna_ritsar_L4"));
    Frames(2);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_TRUE(app->HasJournalTask("task_loc_18_open_secret_lodge"));
    EXPECT_TRUE(HasTarget("Target_SS"));
    EXPECT_FALSE(HasTarget("Colonna_ritsar_R1"));
    EXPECT_FALSE(SkipMode());
    EXPECT_EQ(ActionText(), "");
    EXPECT_EQ(Prop("Target_zoom_1", "Visible"), "1");
    // L1 gets there with one click and L2 with two, and both must show the frame that L3 had from
    // the start, within two frames.
    for (const char* piece : {"Colonna_ritsar_L1", "Colonna_ritsar_L2", "Colonna_ritsar_R4"})
        EXPECT_NEAR(PieceFrame(piece), 20.0f, 2.0f) << piece;
    EXPECT_EQ(S().GetClueKey(), "task_loc_19_Knights_code_5");
}

// A piece has three stances, so its picture repeats after three clicks. Its position does not
// wrap: it counts on to 3, and alignment has to be judged with that in mind.
TEST_F(LodgeHall, ThreeClicksBringAPieceBackToItsFrame)
{
    Enter();
    StartColumns();
    const float before = PieceFrame("Colonna_ritsar_R2");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Click("Colonna_ritsar_R2"));
    Frames(3);
    EXPECT_NEAR(PieceFrame("Colonna_ritsar_R2"), before, 1e-3f);
    EXPECT_FLOAT_EQ(S().m_aRightPieces[1].position, 3.0f);
}

TEST_F(LodgeHall, TheColumnsSkipOpensTheWallWithThePiecesLeftUnturned)
{
    Enter();
    StartColumns();
    hxRegisterCallback::Run("s_18_skip", nullptr);
    Frames(2);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_TRUE(HasTarget("Target_SS"));
    // The positions are still the starting ones, 0 and 2. The open wall therefore follows from the
    // state and not from the pieces, and code that runs after a skip cannot assume aligned pieces.
    EXPECT_FLOAT_EQ(S().m_aLeftPieces[0].position, 0.0f);
    EXPECT_FLOAT_EQ(S().m_aLeftPieces[1].position, 2.0f);
    EXPECT_FALSE(TScreen_18::IsPieceAligned(S().m_aRightPieces[0].position));
}

TEST_F(LodgeHall, LeavingByAnyExitAndComingBackResumesTheColumnsSkip)
{
    const struct {
        const char* exit;
        int state;
    } exits[] = {{"Target_Back", STATE_SCREEN_15}, {"Target_Screen_19", STATE_SCREEN_19},
                 {"Target_Screen_18_p1", STATE_SCREEN_18P1}};
    for (const auto& e : exits) {
        SCOPED_TRACE(e.exit);
        Enter();
        StartColumns();
        ASSERT_TRUE(Click("Colonna_ritsar_L1"));
        // Added by hand so that the third exit can be clicked while the columns are still
        // unsolved. It is added in all three rounds, though only the last one uses it.
        S().AddTargetObject("Target_Screen_18_p1", TChapterScene::kCursorZoom);
        Seconds(4);
        ASSERT_TRUE(Click(e.exit));
        Seconds(1.5);
        ASSERT_EQ(app->State(), e.state);
        // The charge runs on through the fade-out; the record keeps it whole.
        EXPECT_GT(S().m_fSkipPassedTime, 4.0f);
        EXPECT_LT(S().m_fSkipPassedTime, 6.0f);
        // The expected value is cut to whole seconds just as the record cuts it: a charge of 5.4
        // resumes at 5.
        const float kept = float(int(S().m_fSkipPassedTime));
        SwitchTo(STATE_SCREEN_18);
        ASSERT_TRUE(SkipMode());
        EXPECT_NEAR(app->HintManager().GetSkipElapsed(), kept, 0.1f);
        EXPECT_EQ(ActionText(), "Rotate the parts of columns so both knights look like as knight statues on the second floor of the lodge.");
        // The pieces keep their turn while the program runs.
        EXPECT_FLOAT_EQ(S().m_aLeftPieces[0].position, 1.0f);
    }
}

// The members and the target are set before the zoom opens, which puts the print at the stage
// where it waits for an item, without the lens and the key being played.
TEST_F(LodgeHall, TheWaterBucketIsTakenBeforeTheWaxAndPlainWaxOnlySpeaks)
{
    Enter();
    S().m_bSSZ1Used = true;
    S().m_bXKeyClicked = true;
    S().AddTargetObject("z1_Target_use_molten_wax", TChapterScene::kCursorUse);
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    EXPECT_EQ(Line(), "What a clear print. Someone have already taken important thing from here before us...");
    Carry("inventory_wax", "Wax");
    ASSERT_TRUE(Click("z1_Target_use_molten_wax"));
    Frames(5);
    // The table shows the code page's closing quote (0x92) as the key has it, not a straight apostrophe.
    EXPECT_EQ(Line(), "How can I obtain this sign? It is definitely the same form as I\x92ve seen on statue pedestal nearby. Maybe I could cast wax here to resemble the form?");
    // The refused wax stays on the cursor, so it has to be put away before the bucket is carried.
    EXPECT_EQ(Carried(), "inventory_wax");
    app->GameCursor().AttachWidget(nullptr, 0, true);

    Carry("inventory_water_bucket", "Water Bucket");
    ASSERT_TRUE(Click("z1_Target_use_molten_wax"));
    EXPECT_TRUE(S().m_bWaterBucketUsed);
    // The bucket is accepted while the molten wax is still unused, and the shared target goes with
    // it. The mould can then be picked 0.8 s later.
    EXPECT_FALSE(S().m_bMoltenWaxUsed);
    EXPECT_FALSE(HasTarget("z1_Target_use_molten_wax"));
    EXPECT_FALSE(app->Inventory().HasItem("inventory_water_bucket"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_rune_mould"));
    Seconds(3);
    EXPECT_TRUE(S().m_bRuneMouldTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_rune_mould"));
    // Taking the mould ends the work in zoom 1: the zoom closes by itself, and both its target and
    // its picture go from the hall.
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_EQ(Prop("Target_zoom_1", "Visible"), "0");
}

// The three uses are recorded in two scenes: m_bTongsUsed here, and m_bTongsUsed and m_bTongs2Used
// upstairs. With one upstairs use still open the tongs stay in the inventory after this use; with
// both done they leave. Either way the cursor is emptied.
TEST_F(LodgeHall, TheTongsLeaveOnlyWithTheLastOfTheirThreeUses)
{
    for (bool upstairsDone : {false, true}) {
        SCOPED_TRACE(upstairsDone);
        Enter();
        Upstairs().m_bTongsUsed = true;
        Upstairs().m_bTongs2Used = upstairsDone;
        ASSERT_TRUE(Click("Target_zoom_2"));
        Seconds(0.6);
        ASSERT_TRUE(Click("z2_Target_CLICK"));
        EXPECT_EQ(Line(), "How extremely cold this nitrogen is - it may shatter anything, even metal.");
        Seconds(0.8);
        Carry("inventory_tongs", "Tongs");
        ASSERT_TRUE(Click("z2_Target_use_tongs"));
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_tongs"), !upstairsDone);
        // The nitrogen reaches the inventory without another click.
        Seconds(3);
        EXPECT_TRUE(S().m_bLiquidNitrogenTaken);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_liquid_nitrogen"));
        EXPECT_EQ(app->HintWindow().Text(), "How extremely cold this nitrogen is - it may shatter anything, even metal.");
    }
}

TEST_F(LodgeHall, TheCutSceneAfterTheStonePlaysOnceAndEndsInTheHub)
{
    NewGame(1);
    SwitchTo(STATE_SCREEN_18);
    Seconds(1);
    EXPECT_FALSE(S().Trailers()[0]->IsRunning()); // the stone is not taken yet
    // The lodge's own ambience, though a new game still counts the train as moving.
    ASSERT_NE(app->ambienceTracks, nullptr);
    // During a cross-fade the new track is the incoming one and the current track is still the old
    // one. The incoming track is therefore preferred, and 0 means that no fade is under way.
    const int incoming = app->ambienceTracks->IncomingTrack();
    EXPECT_EQ(incoming ? incoming : app->ambienceTracks->CurrentTrack(), 6);
    // State 3 is what a click on the stone sets in the mosaic scene. The hall looks at it on
    // entry, so the test leaves for the upper floor and comes back.
    Scene<TScreen_18P1>(STATE_SCREEN_18P1).m_iCurState = 3;
    SwitchTo(STATE_SCREEN_19);
    Seconds(1);
    SwitchTo(STATE_SCREEN_18);
    Seconds(1);
    ASSERT_TRUE(S().Trailers()[0]->IsRunning());
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    EXPECT_EQ(S().GetClueKey(), "task_loc_19_Knights_code_5");
    ASSERT_TRUE(Click("TRAILER_18_1_skip"));
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    EXPECT_TRUE(S().m_bTrailer1Played);
    // The test never calls SaveState here: the record has been written by the time the hub is
    // reached, so a restart from there does not play the scene again.
    EXPECT_EQ(Saved("Screen_18State", "Screen_18State", "m_bTrailer1Played"), "1");
    SwitchTo(STATE_SCREEN_18);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_18);
    EXPECT_FALSE(S().Trailers()[0]->IsRunning());
}

TEST_F(LodgeHall, TheHintAndThePendingWorkFollowTheHallsStrands)
{
    Enter();
    HintRecorder hints;
    // The recorder takes the hint manager's place only for the one call and is put back at once,
    // because the clicks in between need the real manager. The text joins the two recorded names,
    // and the returned flag goes out through answer.
    auto hint = [&](bool& answer) {
        hints.Clear();
        S().SetHintManager(&hints);
        answer = S().MakeHint();
        S().SetHintManager(&app->HintManager());
        return hints.first + "|" + hints.second;
    };
    bool used = false;
    // Before the lens was used in zoom 1 there is work, whatever is carried.
    std::vector<int> visited;
    EXPECT_TRUE(S().HasPendingActions(visited));
    EXPECT_EQ(hint(used), "Target_zoom_1|");
    EXPECT_TRUE(used);
    GiveItem("inventory_column_shard", "Column Shard");
    // The carried shard changes the hint: the columns now come before zoom 1.
    EXPECT_EQ(hint(used), "Target_use_column_shard|");
    StartColumns();
    EXPECT_FALSE(S().IsSecondSightAvailable());
    hxRegisterCallback::Run("s_18_skip", nullptr);
    EXPECT_EQ(hint(used), "Target_SS|GAMEMENU_L_SS_glow_ani");
    EXPECT_TRUE(S().IsSecondSightAvailable());
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(0.6);
    EXPECT_TRUE(S().IsSecondSightAvailable()); // zoom 2 makes no difference
    EXPECT_EQ(hint(used), "z2_Target_CLICK|");
    CloseZoom();
    S().m_bSSUsed = true;
    S().m_iVaseClickCnt = 2;
    S().m_bSSZ1Used = true;
    EXPECT_EQ(hint(used), "Target_zoom_2|");
    // A hint can name a target and still return false, so the name and the flag are checked
    // separately.
    EXPECT_FALSE(used);
    S().m_bZ2TargetClicked = true;
    // The search adds to this list as it goes, so it is emptied to let the second search start
    // fresh.
    visited.clear();
    EXPECT_TRUE(S().HasPendingActions(visited)); // the boy upstairs waits
    EXPECT_NE(std::find(visited.begin(), visited.end(), 119), visited.end());
    EXPECT_EQ(hint(used), "Target_Screen_19|");
    EXPECT_FALSE(used);
    EXPECT_EQ(S().GetClueKey(), "task_loc_19_Knights_code_5");
}

// The attribute names are compared as a sequence, so a member that is added, renamed or moved in
// the record fails here. Array members are numbered from zero, so the seventh gem is
// m_bZ1Pressed6.
TEST_F(LodgeHall, TheRecordKeepsItsMembersInOrder)
{
    Enter();
    S().m_bZ1Pressed[6] = true;
    S().m_iVaseClickCnt = 2;
    S().m_fSkipPassedTime = 12.9f;
    S().SaveState();
    std::vector<std::string> expected = {"version", "m_bZoom1", "m_bZoom2", "m_fSkipPassedTime", "m_fZ1SkipPassedTime",
                                         "m_bZ2TargetClicked", "m_bTongsUsed", "m_bLiquidNitrogenTaken", "m_bSSZ1Used",
                                         "m_bEmeraldUsed", "m_bXKeyUsed", "m_bXKeyClicked", "m_bMoltenWaxUsed",
                                         "m_bWaterBucketUsed", "m_bRuneMouldTaken"};
    for (int i = 0; i < 7; ++i)
        expected.push_back("m_bZ1Pressed" + std::to_string(i));
    for (const char* name : {"m_bColumnShardUsed", "m_bSSUsed", "m_iVaseClickCnt", "m_bTrailer1Played"})
        expected.push_back(name);
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_18State", "Screen_18State")), expected);
    // 12.9 is stored as 12: the fraction is cut, not rounded.
    EXPECT_EQ(Saved("Screen_18State", "Screen_18State", "m_fSkipPassedTime"), "12");
    EXPECT_EQ(Saved("Screen_18State", "Screen_18State", "m_bZ1Pressed6"), "1");
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(S().m_bZ1Pressed[6]);
    EXPECT_EQ(S().m_iVaseClickCnt, 2);
}

} // namespace
} // namespace gvtest
