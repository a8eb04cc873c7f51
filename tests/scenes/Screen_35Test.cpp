// The ritual hall: the rune code, the dials and the circle code of the well, the villains'
// chant, and the end of the main story (the ritual broken, the final cut-scene, its end in
// the profile, the save and the menu, and the entry of a finished save).
#include "game/ui/Options.h"
#include "game/ui/Trailer.h"
#include "platform/Random.h"
#include "scenes/castle/Screen_35.h"
#include "scenes/castle/Screen_35P1.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <cstdlib>

namespace gvtest {
namespace {

// Drives the hall by simulated clicks and elapsed time, then reads the outcome from the scene's
// own members, from widget properties and from the save. The helpers build on each other: OpenZoom
// needs the hall entered, PressRunes needs the zoom open, and OpenCompartment chains them up to
// the dials. BreakTheRitual skips the puzzles by setting the flags of this scene and of the rings
// before the hall is entered. An ASSERT that fails inside a helper ends that helper and not the
// test, so the checks after it still run.
class RitualHall : public SceneTest {
protected:
    TScreen_35& S() { return Scene<TScreen_35>(STATE_SCREEN_35); }
    TScreen_35P1& Rings() { return Scene<TScreen_35P1>(STATE_SCREEN_35P1); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_35);
        // One and a half seconds carries the test past the fade-in; a shorter wait would leave the
        // hall still entering when the first click comes.
        Seconds(1.5);
    }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    void OpenZoom()
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(1);
        ASSERT_TRUE(S().m_bZoom1);
    }
    void PressRunes(std::initializer_list<int> buttons)
    {
        // A rune button is a toggle, so naming one that is already pressed releases it. The clicks
        // follow the order of the list.
        for (int n : buttons)
            ASSERT_TRUE(Click("z1_Target_s" + std::to_string(n)));
    }
    // Up to the dials: the runes 1, 3, 6, 7 pressed in an open zoom.
    void OpenCompartment()
    {
        Enter();
        OpenZoom();
        PressRunes({1, 3, 6, 7});
        ASSERT_TRUE(S().IsRuneCodeEntered());
    }
    // The hall after the rings were breached, entered again: the ritual plays.
    void BreakTheRitual()
    {
        NewGame(1);
        // Both flags must stand before SwitchTo, because entering the hall is what starts the
        // ritual: the dials are won here, and state 2 is what the rings hold once solved.
        S().m_bZ1WinPlayed = true;
        Rings().m_iCurState = 2;
        SwitchTo(STATE_SCREEN_35);
        Seconds(1.5);
        ASSERT_TRUE(S().m_bTrailer1Played);
        ASSERT_TRUE(GameAnim::IsPlaying("screen\\screen_35\\35_ritual_broken.xml"));
    }
    std::string Text() { return Prop("hint_text", "Text"); }
    // The track playing or fading in.
    int Music() const
    {
        // During a cross-fade the incoming track counts, so a change of music shows as soon as it
        // begins; 0 means nothing is fading in and the current track is the answer.
        const int incoming = app->musicTracks->IncomingTrack();
        return incoming ? incoming : app->musicTracks->CurrentTrack();
    }
};

// Compared with the hint text as a whole, so it has to match what the scene shows letter for
// letter, spelling included.
constexpr const char* kNotebook =
    "Maybe buttons that was glowing in my second sight vision has to be pushed. I'd better chek my notebook.";

TEST_F(RitualHall, OnlyButtonsOneThreeSixSevenOpenTheCompartment)
{
    // The code is a set and not a sequence: 7, 6, 3, 1 opens as well as 1, 3, 6, 7. Each of the
    // four must be down and no other button with them.
    const struct {
        std::vector<int> pressed;
        bool open;
    } cases[] = {
        {{1, 3, 6, 7}, true},     {{7, 6, 3, 1}, true},    {{1, 3, 6, 7, 2}, false}, {{1, 3, 6, 7, 4}, false},
        {{1, 3, 6, 7, 5}, false}, {{8, 1, 3, 6, 7}, false}, {{1, 3, 6}, false},       {{}, false},
    };
    // A name counts when exactly one digit from 1 to 8 follows the prefix. "z1_Target_s10" must
    // give 0 and not button 1, and the lens spot "z1_Target_use_SS" must not pass for a button.
    const struct {
        const char* name;
        int button;
    } names[] = {{"z1_Target_s1", 1}, {"z1_Target_s8", 8}, {"z1_Target_s0", 0}, {"z1_Target_s9", 0},
                 {"z1_Target_s10", 0}, {"z1_Target_s", 0}, {"x1_Target_s3", 0}, {"z1_Target_use_SS", 0}};
    for (const auto& n : names)
        EXPECT_EQ(TScreen_35::RuneButtonOf(n.name), n.button) << n.name;
    for (const auto& c : cases) {
        // A new game for each case clears the buttons of the case before. Otherwise button 2 of
        // the third case would stay down, and the later cases, which all expect false, would pass
        // for the wrong reason.
        NewGame(1);
        // Buttons are numbered from 1 and the array from 0. Setting the flags directly tests the
        // code check without the zoom or its targets.
        for (int n : c.pressed)
            S().m_bZ1SPressed[n - 1] = true;
        EXPECT_EQ(S().IsRuneCodeEntered(), c.open) << ::testing::PrintToString(c.pressed);
    }
    // Pressed through the zoom: the fourth right button opens it, the wrong one pressed
    // before keeps it shut until released again.
    Enter();
    OpenZoom();
    PressRunes({2, 1, 3, 6, 7});
    EXPECT_FALSE(S().IsRuneCodeEntered());
    EXPECT_FALSE(Visible("2_opened_tron"));
    // This click releases button 2 and completes the code, so the compartment has to be checked
    // for on a release as well as on a press.
    PressRunes({2});
    EXPECT_TRUE(S().IsRuneCodeEntered());
    EXPECT_TRUE(Visible("2_opened_tron"));
    // Once the compartment is open the rune targets give way to the dials, so the code cannot be
    // undone by a further click.
    EXPECT_FALSE(HasTarget("z1_Target_s1"));
    EXPECT_TRUE(HasTarget("z1_code_left"));
    EXPECT_TRUE(HasTarget("z1_code_right"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(RitualHall, ButtonTwoShowsTheNotebookLineWhenPressedNeverWhenReleased)
{
    Enter();
    OpenZoom();
    PressRunes({2});
    EXPECT_EQ(Text(), kNotebook);
    // A marker text shows whether a click writes to the hint window at all; without it, the line
    // left from the first press would look the same as a new one.
    app->HintWindow().ShowText("marker", "0xFFFFFFFF");
    PressRunes({2});
    EXPECT_FALSE(S().m_bZ1SPressed[1]);
    EXPECT_EQ(Text(), "marker");
    PressRunes({1});
    EXPECT_EQ(Text(), "marker") << "a button of the code says nothing";
    PressRunes({2});
    EXPECT_EQ(Text(), kNotebook);
}

TEST_F(RitualHall, TheDialsTurnOnlyWithTheCircleCodeAndWinWhenBothShowZero)
{
    OpenCompartment();
    ASSERT_TRUE(Click("z1_code_left"));
    EXPECT_EQ(S().m_iZ1LeftCode, 1) << "without the well's code the dial does not move";
    EXPECT_EQ(Text(), "Some runes and signs, I'd better not touch them till I know exactly what have to be pushed to "
                      "stop the protective circle and interrupt the ritual.");
    // The journal task is what unlocks the dials; the click before it changed nothing but the
    // text.
    app->AddJournalTask(TScreen_35::kCircleCodeTask);
    // The left dial starts at 1 and steps 2, 3, 4, 5, 0, so five clicks bring it round. The right
    // one starts at 4 and needs two: 5, then 0. No win may come in the loop, since the right dial
    // still stands at 4.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Click("z1_code_left"));
        EXPECT_FALSE(S().m_bZ1WinPlayed);
    }
    EXPECT_EQ(S().m_iZ1LeftCode, 0);
    // The picture has to follow the value: the frame index is the dial's number, kept as text in
    // the property and so parsed before the comparison.
    EXPECT_EQ(std::stof(Prop("z1_code_left", "TileAnimFrameIndex")), 0.0f);
    ASSERT_TRUE(Click("z1_code_right"));
    EXPECT_FALSE(S().m_bZ1WinPlayed) << "one dial at 0 wins nothing";
    ASSERT_TRUE(Click("z1_code_right"));
    EXPECT_TRUE(S().m_bZ1WinPlayed);
    EXPECT_TRUE(HasTarget("Target_Screen_35_p1"));
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom1) << "the zoom closes for good";
    EXPECT_FALSE(Visible("Target_click_protection"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(RitualHall, TheChantComesFiveSecondsAfterEntryAndStopsForGoodAtTheDialWin)
{
    // A fixed seed makes the random wait drawn after the first chant the same on each run.
    platform::SRand(7);
    NewGame(1);
    SwitchTo(STATE_SCREEN_35);
    const float entered = TChapterScene::GameNow();
    EXPECT_NEAR(S().m_fNextChantTime, entered + 5.0f, 0.1f);
    // The first chant falls due at 5.0 s, so about 0.2 s of the new wait has gone when it is
    // measured: a draw of 10 s would read about 9.8, within the bounds below.
    Seconds(5.2);
    const float next = S().m_fNextChantTime;
    EXPECT_GE(next - TChapterScene::GameNow(), 9.5f);
    EXPECT_LE(next - TChapterScene::GameNow(), 17.1f);
    // The seeded draw: the same seed gives the same spacing.
    std::vector<float> spacing;
    for (int run = 0; run < 2; ++run) {
        platform::SRand(11);
        // A due time just in the past makes the next frame chant and draw a new wait, which saves
        // waiting for a real one.
        S().m_fNextChantTime = TChapterScene::GameNow() - 0.01f;
        Frames(1);
        spacing.push_back(S().m_fNextChantTime - TChapterScene::GameNow());
    }
    EXPECT_FLOAT_EQ(spacing[0], spacing[1]);
    S().m_bZ1WinPlayed = true;
    const float due = S().m_fNextChantTime;
    // Twenty seconds is longer than the longest wait accepted above, 17.1 s, so a chant still
    // being scheduled would have moved the due time by the end.
    Seconds(20);
    EXPECT_EQ(S().m_fNextChantTime, due) << "no chant is scheduled after the win";
}

TEST_F(RitualHall, TheLensShowsTheVisionAndGivesTheButtonsTask)
{
    Enter();
    // The torch is taken first because the hall's hints put it ahead of the zoom, and this test is
    // after the hints that come later.
    ASSERT_TRUE(Click("torchlight2"));
    Seconds(2);
    OpenZoom();
    EXPECT_TRUE(S().IsSecondSightAvailable());
    app->SetHasLens(true);
    Carry("GAMEMENU_L_SS_glow_ani");
    ASSERT_TRUE(Click("z1_Target_use_SS"));
    EXPECT_TRUE(S().m_bSSZ1Used);
    EXPECT_FALSE(S().IsSecondSightAvailable());
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(app->HasJournalTask("task_loc_35_buttons_code"));
    EXPECT_FALSE(HasTarget("z1_Target_use_SS"));
    HintRecorder hints;
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint());
    // The hint begins with button 3 and then goes on with 1, 6 and 7. The order does not matter to
    // the code, but it is fixed, and the loop below relies on it.
    EXPECT_EQ(hints.first, "z1_Target_s3");
    EXPECT_EQ(Text(), "I need to press right buttons...");
    // Then each button still off the code, so that following the hint opens the dials.
    for (const char* next : {"z1_Target_s1", "z1_Target_s6", "z1_Target_s7"}) {
        // Each round clicks the button hinted last and then expects the next: 3 leads to 1, 1 to
        // 6, 6 to 7. The click after the loop presses 7 and completes the code. The click must
        // come before Clear, as it reads the recorded name.
        ASSERT_TRUE(Click(hints.first));
        hints.Clear();
        EXPECT_TRUE(S().MakeHint());
        EXPECT_EQ(hints.first, next);
    }
    ASSERT_TRUE(Click(hints.first));
    EXPECT_TRUE(HasTarget("z1_code_left"));
}

TEST_F(RitualHall, AfterThePuzzleTheRitualBreaksOnceAndItsSkipStartsTheFinalCutSceneOnce)
{
    BreakTheRitual();
    EXPECT_FALSE(Visible("Target_Screen_35_p1"));
    ASSERT_TRUE(Click("s35_ritual_skip"));
    EXPECT_TRUE(S().m_bTrailer2Playing);
    EXPECT_TRUE(S().m_pTrailer2->IsRunning());
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\screen_35\\35_ritual_broken.xml"));
    // A second skip, or the ritual's end callback, must not start it again.
    const int phrase = S().m_pTrailer2->PhraseIndex();
    // Run by its registered name and not by a click, so the call arrives whether or not the skip
    // widget can still be clicked. The playing flag is already set, and the phrase index must not
    // change.
    hxRegisterCallback::Run(TScreen_35::kRitualSkipCallback, nullptr);
    EXPECT_EQ(S().m_pTrailer2->PhraseIndex(), phrase);
    EXPECT_FALSE(S().m_bTrailer2Played);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(RitualHall, ASaveMadeAsTheHallIsEnteredFromTheRingsStillBreaksTheRitual)
{
    NewGame(1);
    S().m_bZ1WinPlayed = true;
    Rings().m_iCurState = 2;
    SwitchTo(STATE_SCREEN_35P1);
    Seconds(1);
    SwitchTo(STATE_SCREEN_35);
    // The reload follows the switch with no wait between, so the save holds a hall that has been
    // entered but whose ritual has not started. Loading it must still lead to the ritual.
    ASSERT_TRUE(Reload());
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_35);
    EXPECT_TRUE(S().m_bTrailer1Played);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_35\\35_ritual_broken.xml"));
    EXPECT_TRUE(Visible("s35_ritual_skip"));
}

// Saved while the ritual breaks and loaded again: the animation goes on from where it stood,
// the HUD stays away over the rest of it and the voice picks up at the animation's point.
TEST_F(RitualHall, AGameSavedDuringTheRitualGoesOnWithoutTheHudAndWithItsVoice)
{
    BreakTheRitual();
    Seconds(1); // the voice line (2 s here) still speaks
    // Kept to compare with the channel after the reload: a different, non-zero one proves that the
    // voice was started again.
    const int before = app->Voice()->Channel();
    ASSERT_TRUE(Reload());
    ASSERT_EQ(app->State(), STATE_SCREEN_35);
    const char* ritualFile = "screen\\screen_35\\35_ritual_broken.xml";
    hxAnimation* ritual = hxAnimationManager::Get()->GetAnimation(ritualFile);
    ASSERT_NE(ritual, nullptr);
    ASSERT_TRUE(ritual->IsPlaying());
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    const int voice = app->Voice()->Channel();
    EXPECT_NE(voice, 0);
    EXPECT_NE(voice, before) << "the voice is played again";
    const SndChannel* ch = SndGetChannel(voice);
    ASSERT_NE(ch, nullptr);
    // Time on the sound class's clock since the channel's start is how far the voice has got. It
    // must match the animation's frame divided by its frame rate, both in seconds, or speech and
    // picture would drift apart after a load.
    const double into = SndGetClassTime(ch->soundClass) - ch->startTime;
    EXPECT_NEAR(into, ritual->GetCurrentFrame() / kAnimationFps, 0.1) << "from the animation's point";
    EXPECT_GT(into, 1.0);
    // The voice was already more than one second into its two, so it has ended after this wait
    // while the animation still runs. The HUD must therefore stay hidden for the ritual's sake and
    // not just for as long as the voice speaks.
    Seconds(2);
    EXPECT_TRUE(GameAnim::IsPlaying(ritualFile));
    EXPECT_TRUE(app->Inventory().IsHudHidden()) << "over the rest of it";
    EXPECT_FALSE(S().m_bTrailer2Playing);
    Seconds(5); // the ritual runs out and the final cut-scene follows
    EXPECT_TRUE(S().m_bTrailer2Playing);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
}

// A way out clicked in the fade-in, before the ritual starts, or while it plays, would leave
// it half played with no hint back: once the rings are breached the hall is not left.
TEST_F(RitualHall, TheWayBackIsShutOnceTheRingsAreBreached)
{
    for (const bool inTheFadeIn : {true, false}) {
        SCOPED_TRACE(inTheFadeIn ? "in the fade-in" : "while the ritual plays");
        NewGame(1);
        S().m_bZ1WinPlayed = true;
        Rings().m_iCurState = 2;
        SwitchTo(STATE_SCREEN_35);
        Seconds(inTheFadeIn ? 0.1 : 1.5);
        // The click has to land on the spot, so the check that follows shows that leaving is
        // refused and not merely that there was nothing to click.
        ASSERT_TRUE(Click("Target_Back"));
        Seconds(1.5);
        ASSERT_EQ(app->State(), STATE_SCREEN_35);
        Seconds(7); // the ritual runs out and the cut-scene starts
        EXPECT_TRUE(S().m_bTrailer2Playing);
    }
}

TEST_F(RitualHall, LeavingDuringTheFinalCutSceneRestartsItWithoutTheRitual)
{
    BreakTheRitual();
    Seconds(8.5); // the ritual runs out and the cut-scene starts
    ASSERT_TRUE(S().m_bTrailer2Playing);
    ASSERT_TRUE(Reload());
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_35);
    EXPECT_TRUE(S().m_pTrailer2->IsRunning());
    // Music() prefers an incoming track, so even a fade towards the hall's music that had just
    // begun would fail here.
    EXPECT_EQ(Music(), 1) << "the restarted cut-scene plays in silence, not the hall's music";
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\screen_35\\35_ritual_broken.xml"));
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    // Starting the cut-scene does not mark it as played; that waits for its end. This is why a
    // load in the middle plays it again.
    EXPECT_FALSE(S().m_bTrailer2Played);
    EXPECT_FALSE(Visible("Villains_ani"));
    EXPECT_FALSE(Visible("P_PROTECTION_ani"));
}

TEST_F(RitualHall, TheFinalCutScenesEndFinishesTheMainStory)
{
    BreakTheRitual();
    // Cleared first, so that the true values read below can come from this ending alone.
    app->SetMainStoryFinished(false);
    Seconds(8.5); // the ritual runs out
    ASSERT_TRUE(S().m_pTrailer2->IsRunning());
    S().m_pTrailer2->OnSkipClick(nullptr);
    Seconds(3);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    EXPECT_TRUE(S().m_bTrailer2Played);
    EXPECT_TRUE(app->MainStoryFinished());
    // Reads the stored key and not the running game's flag, so it fails if the ending is kept in
    // memory but not written.
    EXPECT_TRUE(TOptions::ReadMainStoryFinished()) << "the profile's ini holds the key";
    // The change of state saved the hall: "SEFinished" and the scene's flag.
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(SavePath()));
    TiXmlElement* root = doc.FirstChildElement("GameApp");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Attribute("SEFinished"), "1");
    // The save names the hall although the game is now in the menu: it was written on the way out.
    EXPECT_STREQ(root->Attribute("state"), std::to_string(STATE_SCREEN_35).c_str());
    TiXmlElement* outer = root->FirstChildElement("Screen_35State");
    // The scene's record is nested in an element of the same name, so the attributes are on the
    // inner one.
    TiXmlElement* inner = outer ? outer->FirstChildElement("Screen_35State") : nullptr;
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(inner->Attribute("m_bTrailer2Played"), "1");
    // The notice shows once, when the menu's fade-in has ended.
    Seconds(3);
    EXPECT_FALSE(app->Menu()->m_bMainStoryCompleted);
    // Searching backwards from position 0 can match at the front alone, so a result of 0 means the
    // text begins with this sentence; what follows it is left unchecked.
    EXPECT_EQ(Prop("OK_Text", "Text").rfind("Congratulations! You've completed the main game.", 0), 0u);
}

TEST_F(RitualHall, AFinishedSaveEntersTheMenuFromInsideTheEntryWithoutAFadeIn)
{
    NewGame(1);
    S().m_bTrailer2Played = true;
    // A known value, so that a fade-in ending in the hall would show as a change of state further
    // down.
    S().m_iCurState = 0;
    states.clear();
    // Called directly and checked with no frame between, so the menu must already be current when
    // the call returns. The entry switches again from inside itself, and the recorded states show
    // the hall first and the menu second.
    app->SwitchState(STATE_SCREEN_35, false);
    EXPECT_EQ(app->State(), STATE_MAIN_MENU);
    EXPECT_EQ(app->CurrentScreen(), static_cast<TGameScreen*>(app->Menu()));
    EXPECT_EQ(states, (std::vector<int>{STATE_SCREEN_35, STATE_MAIN_MENU}));
    // A normal entry sets this to the current time plus five seconds. Still 0 means the entry
    // stopped at the switch.
    EXPECT_EQ(S().m_fNextChantTime, 0.0f) << "nothing of the entry ran after the switch";
    Seconds(3);
    EXPECT_EQ(S().m_iCurState, 0) << "the hall's fade-in never ended into its opening line";
    EXPECT_EQ(app->State(), STATE_MAIN_MENU);
}

TEST_F(RitualHall, HintsFollowTheHallsWork)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint()) << "the torch first";
    ASSERT_TRUE(Click("torchlight2"));
    Seconds(2);
    ASSERT_TRUE(S().m_bTorchlightTaken);
    EXPECT_FALSE(Visible("fire"));
    hints.Clear();
    // The return value is part of the check: pointing at the zoom from the hall gives false, while
    // the hints for the torch and inside the zoom give true.
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_zoom_1");
    OpenZoom();
    S().SetHintManager(&hints);
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "z1_Target_use_SS");
    EXPECT_EQ(hints.second, "GAMEMENU_L_SS_glow_ani");
    std::vector<int> visited;
    EXPECT_TRUE(S().HasPendingActions(visited));
    // The list gathers the screens walked through. Emptied here, it cannot satisfy the search
    // below with entries left by HasPendingActions.
    visited.clear();
    S().CollectScreens(visited);
    EXPECT_NE(std::find(visited.begin(), visited.end(), 135), visited.end());
    EXPECT_EQ(std::find(visited.begin(), visited.end(), 1351), visited.end()) << "the rings are not collected";
}

TEST_F(RitualHall, DialsOutOfRangeInASaveStartAgain)
{
    Enter();
    // Leaving the hall writes its record, which the test then edits before loading it back.
    SwitchTo(STATE_SCREEN_34);
    TiXmlElement* r = SavedRecord("Screen_35State", "Screen_35State");
    ASSERT_NE(r, nullptr);
    r->SetAttribute("m_iZ1LeftCode", "-7");
    r->SetAttribute("m_iZ1RightCode", "99");
    S().LoadState(true);
    // Values out of range go back to the starting positions, 1 and 4, and are not moved to the
    // nearest valid number: that would turn -7 into 0, the winning position.
    EXPECT_EQ(S().m_iZ1LeftCode, 1);
    EXPECT_EQ(S().m_iZ1RightCode, 4);
}

} // namespace
} // namespace gvtest
