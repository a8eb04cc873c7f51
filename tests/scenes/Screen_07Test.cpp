// The city street: the boy's cries between idle loops, the wallet and the coin, the lantern
// and its pigeon, the exits, Blue Beard's rage and the save record.
#include "game/GameAnim.h"
#include "scenes/firstcity/Screen_07.h"
#include "scenes/firstcity/Screen_12.h"
#include "sound/SoundEffects.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the city street scene in a running game and checks what clicks, carried items and passing
// time do to its members, targets, animations and hint line. Tests begin with a new game and a
// switch to the street, then mix player actions through Click and Carry with waits through
// Seconds, which let fades, zooms and animations finish. Zoom 1 needs the step ladder first, so
// SetUpLadder() comes before OpenZoom(1). S() fetches the scene on each call, so the same
// expressions serve before and after Reload(). Some tests write scene members directly to reach a
// state without playing up to it.
class CityStreet : public SceneTest {
protected:
    TScreen_07& S() { return Scene<TScreen_07>(STATE_SCREEN_07); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_07);
        Seconds(0.8); // the fade-in
    }
    std::string Line() const { return app->HintWindow().Text(); }
    void Drop() { app->GameCursor().AttachWidget(nullptr, 0, false); }
    // Looks in the scene's target list, which is a different question from Visible(): a used-up
    // spot leaves the list, while a swapped spot is merely hidden.
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // The path is relative to the scene's own folder, so animations of a zoom need their subfolder
    // too, as in "zoom_1\\z1_light_loop.xml".
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\Screen_07\\" + shortFile); }
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on with
    // the zoom still closed.
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    void SetUpLadder()
    {
        Carry("inventory_step-ladder", "Step Ladder");
        ASSERT_TRUE(Click("Target_use_step-ladder"));
        Seconds(1.1);
    }
};

TEST_F(CityStreet, TheFirstCryComesAfterTwoIdleLoopsThenTheCryTableRuns)
{
    Enter();
    // With a count of 1, the end of the first loop raises m_iBoyPhraseState to 1, and the end of
    // the second finds the state equal to the count and starts the cry.
    EXPECT_EQ(S().m_iBoyIdleCnt, 1);
    Seconds(0.5); // the first idle loop has ended, the second plays
    EXPECT_EQ(S().m_iBoyPhraseID, 0);
    EXPECT_EQ(S().m_iBoyPhraseState, 1);
    EXPECT_TRUE(Playing("loop_boy_idle.xml"));
    Seconds(0.9);
    EXPECT_EQ(S().m_iBoyPhraseID, 1);
    EXPECT_TRUE(Playing("boy_phrase2.xml"));
    EXPECT_EQ(Line(), "Exciting news from around Paris!");
    // The cry has drawn a new count, so later cries wait for more idle loops than the first;
    // either value is accepted because the draw may differ between runs.
    EXPECT_TRUE(S().m_iBoyIdleCnt == 4 || S().m_iBoyIdleCnt == 5);

    struct Case {
        int cries; // cries before this one
        const char* animation;
        const char* line;
    };
    // The animation depends on the number of cries already made: 3 gives phrase 5, 4 gives phrase
    // 1, and 5 gives phrase 2 again, the one that also opened the scene at 0.
    const Case cases[] = {
        {3, "boy_phrase5.xml", "All the latest news in Paris!"},
        {4, "boy_phrase1.xml", "Half a franc for a newspaper, monsieur."},
        {5, "boy_phrase2.xml", "Exciting news from around Paris!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cries);
        S().m_iBoyPhraseID = c.cries;
        // Making the state equal to the count and calling the end handler by hand stands in for
        // waiting through the idle loops.
        S().m_iBoyPhraseState = S().m_iBoyIdleCnt;
        S().OnBoyAnimationEnd();
        EXPECT_EQ(S().m_iBoyPhraseID, c.cries + 1);
        // The state starts again from 0, so the wait for the following cry is counted afresh.
        EXPECT_EQ(S().m_iBoyPhraseState, 0);
        EXPECT_TRUE(Playing(c.animation));
        EXPECT_EQ(Line(), c.line);
    }
}

TEST_F(CityStreet, PigeonFlightsFollowEachOtherWithinTwentySeconds)
{
    Enter();
    // The project's 15-bit generator: the C library's rand() on this system spans 2^31, which
    // put the next flight days away.
    for (int flight = 0; flight < 4; ++flight) {
        SCOPED_TRACE(flight);
        // This is a moment on the GameNow() clock, not a delay: with 30 due and 25 on the clock,
        // the step below waits 5.1 seconds and lands just past the flight.
        const float due = S().m_fNextDoveTime;
        ASSERT_GT(due, 0.0f);
        Seconds(due - TChapterScene::GameNow() + 0.1);
        // The gap is measured from the old due time, and the flight that has just begun must
        // already have set the new one.
        EXPECT_GE(S().m_fNextDoveTime - due, 5.0f);
        ASSERT_LE(S().m_fNextDoveTime - due, 20.0f); // else the next step would wait for it
    }
}

TEST_F(CityStreet, WhileAZoomIsOpenTheBoyOnlyIdles)
{
    Enter();
    SetUpLadder();
    OpenZoom(1);
    // Read after the zoom has opened, so a cry made during the ladder and zoom waits is not
    // counted against the check.
    const int cries = S().m_iBoyPhraseID;
    Seconds(8);
    EXPECT_EQ(S().m_iBoyPhraseID, cries);
    // The idle loops go on being counted past the point where a cry would start, which shows that
    // the cry was held back and not just still to come.
    EXPECT_GT(S().m_iBoyPhraseState, S().m_iBoyIdleCnt);
}

TEST_F(CityStreet, ExitsAnswerTheCarriedItemTheirOwnWay)
{
    Enter();
    // With an item in hand the two back exits do not leave the street, while the exit to scene 8
    // still does.
    Carry("inventory_matches", "Matches");
    ASSERT_TRUE(Click("Target_Back"));
    ASSERT_TRUE(Click("Target_Back0"));
    // A departure needs time to happen, so the state is read after a wait; read at once, it could
    // be the street even with a departure under way.
    Seconds(1);
    EXPECT_EQ(app->State(), STATE_SCREEN_07);
    ASSERT_TRUE(Click("Target_Screen_08"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_08);

    // A new game sets the street up again, and this time Target_Back0 is clicked with nothing in
    // hand and leads to scene 6.
    Enter();
    ASSERT_TRUE(Click("Target_Back0"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
}

TEST_F(CityStreet, CarryingTheToyBallSwapsThePigeonSpotWithoutAClick)
{
    Enter();
    SetUpLadder();
    OpenZoom(1);
    EXPECT_TRUE(Visible("z1_Target_use_toy_ball"));
    EXPECT_FALSE(Visible("z1_Target_use_toy_ball2"));
    Carry("inventory_toy_ball", "Klaxon");
    // The spots are swapped during a frame's update, not by Carry or Drop themselves, so one frame
    // has to pass before visibility is read.
    Frames(1);
    EXPECT_FALSE(Visible("z1_Target_use_toy_ball"));
    EXPECT_TRUE(Visible("z1_Target_use_toy_ball2"));
    Drop();
    Frames(1);
    EXPECT_TRUE(Visible("z1_Target_use_toy_ball"));
    ASSERT_TRUE(Click("z1_Target_use_toy_ball"));
    // The literal is split because a hex escape takes in all the hex digits that follow: unsplit,
    // the "a" of "ather" would become part of \xF3.
    EXPECT_EQ(Line(), "What a pesky bird. I wonder wh\xF3" "ather it is afraid of loud noises?");

    Carry("inventory_toy_ball", "Klaxon");
    Frames(1);
    ASSERT_TRUE(Click("z1_Target_use_toy_ball2"));
    // Using the item sets the flag, takes it from the inventory, removes the first spot and stops
    // the pigeon's idle animation.
    EXPECT_TRUE(S().m_bToyBallUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_toy_ball"));
    EXPECT_FALSE(HasTarget("z1_Target_use_toy_ball"));
    EXPECT_FALSE(Playing("zoom_1\\z1_golub_idle1.xml"));
}

TEST_F(CityStreet, TheLanternChainAndTheFeatherCloseZoomOneForGood)
{
    Enter();
    // Clicked without the ladder, the spot just gives a hint and stays in place, so SetUpLadder()
    // can click the same target next.
    ASSERT_TRUE(Click("Target_use_step-ladder"));
    EXPECT_EQ(Line(), "A ladder would be preferable to reach to this lantern.");
    SetUpLadder();
    EXPECT_TRUE(S().m_bStepLadderUsed);
    EXPECT_FALSE(HasTarget("Target_use_step-ladder"));
    OpenZoom(1);
    // The door and then the ruchk come before the matches; the hint below is what the matches spot
    // answers to an empty hand.
    ASSERT_TRUE(Click("z1_door_closed"));
    ASSERT_TRUE(Click("z1_Target_click_ruchk"));
    ASSERT_TRUE(Click("z1_Target_use_matches"));
    EXPECT_EQ(Line(), "Gas lantern could be lit up with some source of open fire.");
    Carry("inventory_matches", "Matches");
    ASSERT_TRUE(Click("z1_Target_use_matches"));
    EXPECT_TRUE(S().m_bMatchesUsed);
    Seconds(1.2);
    EXPECT_TRUE(Playing("zoom_1\\z1_light_loop.xml"));
    // Prop() returns text, so the frame index is compared as a number and its written form does
    // not matter.
    EXPECT_EQ(std::stof(Prop("lantern", "TileAnimFrameIndex")), 1.0f);
    ASSERT_TRUE(Click("z1_lantern"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bLanternTaken);
    EXPECT_TRUE(S().m_bZoom1); // the feather is still there
    Carry("inventory_toy_ball", "Klaxon");
    Frames(1);
    ASSERT_TRUE(Click("z1_Target_use_toy_ball2"));
    Seconds(1.1);
    ASSERT_TRUE(Click("z1_writing-feather"));
    Seconds(2);
    EXPECT_TRUE(S().m_bWritingFeatherTaken);
    // Zoom 1 closes by itself once both the lantern and the feather are taken, and its opening
    // target goes with it, so it cannot be entered again.
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_lantern"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_writing-feather"));
}

// The matches end the gas hiss before anything else; their click sounds next, before the
// flag, the flame, the bar and the spot.
TEST_F(CityStreet, TheMatchesStopTheHissFirstAndClickBeforeTheFlame)
{
    Enter();
    SetUpLadder();
    OpenZoom(1);
    ASSERT_TRUE(Click("z1_door_closed"));
    ASSERT_TRUE(Click("z1_Target_click_ruchk"));
    // A missing sound system or an effect that is not found counts as silence.
    auto hissing = [&] {
        TSoundEffect* e = app->SoundEffects() ? app->SoundEffects()->Find("SE_gas") : nullptr;
        return e && !e->IsIdle();
    };
    // Without this check, a hiss that had never started would pass for one stopped by the matches.
    ASSERT_TRUE(hissing());
    UseAtSound seen;
    WatchUse(
        "SE_127_matches_click", seen, [&] { return S().m_bMatchesUsed; }, "screen\\Screen_07\\zoom_1\\z1_use_matches.xml",
        "inventory_matches", [&] { return HasTarget("z1_Target_use_matches"); }, hissing);
    Carry("inventory_matches", "Matches");
    ASSERT_TRUE(Click("z1_Target_use_matches"));
    // Ends the watch once the click has been handled, so that later log lines cannot change what
    // was seen and no callback outlives the locals it refers to.
    logWatch = nullptr;
    ASSERT_EQ(seen.sounds, 1);
    EXPECT_FALSE(seen.more) << "the hiss stops first";
    // The fields of seen hold the moment of the click sound, when nothing has changed yet; the
    // last three checks read the same things after the use, when all of them have.
    EXPECT_FALSE(seen.flag);
    EXPECT_FALSE(seen.animating);
    EXPECT_TRUE(seen.itemInBar);
    EXPECT_TRUE(seen.spotThere);
    EXPECT_TRUE(S().m_bMatchesUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_matches"));
    EXPECT_FALSE(HasTarget("z1_Target_use_matches"));
}

TEST_F(CityStreet, TheWalletBuysTheCoinAndTheCloseClickSendsToTheTheatre)
{
    Enter();
    Carry("inventory_wallet", "Wallet");
    ASSERT_TRUE(Click("Target_Boy"));
    EXPECT_EQ(Line(), "Thank you, sir!");
    // The boy takes the wallet once; his target is gone straight after the click, before the
    // payment has finished.
    EXPECT_FALSE(HasTarget("Target_Boy"));
    Seconds(2); // the payment, then zoom 2 opens by itself
    EXPECT_TRUE(S().m_bZoom2);
    ASSERT_TRUE(Reload()); // mid-scene: the open zoom and the coin come back
    Seconds(1);
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_TRUE(S().m_bWalletUsed);
    ASSERT_TRUE(Click("z2_coin"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bCoinTaken);
    // Taking the coin leaves zoom 2 open; this click closes it, sets m_bZoom2Closed and removes
    // its target for good.
    ASSERT_TRUE(Click("z2_Target_click_close_zoom"));
    Seconds(2);
    EXPECT_TRUE(S().m_bZoom2Closed);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_07_z2_theater_invitations"));
}

TEST_F(CityStreet, BlueBeardRagesOnceAfterSceneTwelvesCutScene)
{
    NewGame();
    // The flag is set on scene 12 directly and before the switch, so the street finds it on entry
    // without the cut-scene being played.
    Scene<TScreen_12>(STATE_SCREEN_12).m_bTrailer1Shown = true;
    SwitchTo(STATE_SCREEN_07);
    Seconds(0.8);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(Playing("07_1_Boroda_v_jarosti.xml"));
    EXPECT_FALSE(HasTarget("Target_Screen_08"));
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    ASSERT_TRUE(Click("back"));
    // The comparison is exact and includes the two spaces after "follow".
    EXPECT_EQ(Line(), "I'd better follow  Blue Beard to the train now.");
    ASSERT_TRUE(Reload());
    Seconds(3);
    EXPECT_EQ(S().m_iCurState, 1);
    // State 1 and its reduced set of targets come back from the save, but the rage animation does
    // not play a second time.
    EXPECT_FALSE(Playing("07_1_Boroda_v_jarosti.xml"));
    EXPECT_FALSE(HasTarget("Target_Screen_08"));
    EXPECT_TRUE(HasTarget("back"));
}

TEST_F(CityStreet, TheRecordKeepsTheMembersInOrder)
{
    Enter();
    S().m_bCoinTaken = true;
    S().m_iBoyPhraseID = 7;
    S().SaveState();
    TiXmlElement* r = SavedRecord("Screen_07State", "Screen_07State");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> attrs;
    // TinyXML walks attributes in the order they are stored, so comparing the vectors checks the
    // names, their number and their order at once.
    for (const TiXmlAttribute* a = r->FirstAttribute(); a; a = a->Next())
        attrs.push_back(a->Name());
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bCoinTaken", "m_bDoorClosedClicked", "m_bRuchkClicked",
        "m_bLanternTaken", "m_bWritingFeatherTaken", "m_bMatchesUsed", "m_bToyBallUsed", "m_bWalletUsed",
        "m_bStepLadderUsed", "m_bOilerTaken", "m_iBoyPhraseState", "m_iBoyIdleCnt", "m_iBoyPhraseID",
        "m_bZoom2Closed"};
    EXPECT_EQ(attrs, expected);
    // An XML name cannot begin with a digit, hence the "x" before the animation's name.
    EXPECT_NE(r->FirstChildElement("x07_1_Boroda_v_jarosti"), nullptr);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(S().m_bCoinTaken);
    EXPECT_EQ(S().m_iBoyPhraseID, 7);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
