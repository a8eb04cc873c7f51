// The stopped car on its real layouts: the first visit's talk and cut-scenes, cut-scenes
// broken off and replayed, the lens spots, the brake close-up, the broom, the tambour door
// and the pending-work answers.
#include "game/ui/Trailer.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_13.h"
#include "scenes/opening/Screen_14.h"
#include "scenes/salon/Screen_25.h"
#include "tests/scenes/SceneTest.h"

#include <functional>

namespace gvtest {
namespace {

// Plays the stopped car from the first entry to the way into STATE_SCREEN_25, checking flags,
// targets, trailers, texts and the save record. The first entry runs a talk and then a cut-scene
// with the HUD hidden, so tests that click in the car call EnterAfterTheTalk first. Flags of other
// scenes steer this one and are set directly: the dog's in STATE_SCREEN_02 brings the second lens
// spot, the departure in STATE_SCREEN_13 the passenger's next cut-scene. The pending-work and hint
// tests set the car's own flags too, to reach a stage without playing up to it.
constexpr const char* kLens = "GAMEMENU_L_SS_glow_ani";

class StoppedCar : public SceneTest {
protected:
    void SetUp() override
    {
        // The base fixture must be ready before a game can start. Waiting in STATE_SCREEN_06
        // leaves the entry into the car to each test, so the talk has not begun yet.
        SceneTest::SetUp();
        NewGame();
        SwitchTo(STATE_SCREEN_06);
    }
    TScreen_14& Car() { return Scene<TScreen_14>(STATE_SCREEN_14); }
    // Ordinals count from 1: ordinal 1 is index 0. Ordinal 0 would wrap to a huge index, and at()
    // throws on that as on any other index past the end.
    TTrailer& Trailer(int ordinal) { return *Car().Trailers().at(size_t(ordinal - 1)); }
    bool AnyTrailerRunning()
    {
        for (const auto& t : Car().Trailers())
            if (t->IsRunning())
                return true;
        return false;
    }
    // Looks in the scene's own list of targets, not at the widget on screen. The tests ask about
    // the two separately, as with Target_SS here and Particle_SS through Visible.
    bool Target(const std::string& name)
    {
        for (const auto& t : Car().Targets())
            if (t.widgetName == name)
                return true;
        return false;
    }
    // Gives -1 for a missing target, so a spot that is gone cannot be mistaken for one with cursor
    // kind 0.
    int TargetKind(const std::string& name)
    {
        for (const auto& t : Car().Targets())
            if (t.widgetName == name)
                return t.cursorKind;
        return -1;
    }
    // Enters the car and lets the first visit's talk and cut-scene run out.
    void EnterAfterTheTalk()
    {
        // Five seconds cover the talk of about one second and the cut-scene after it; the check
        // below stops a test from going on while a trailer still runs.
        SwitchTo(STATE_SCREEN_14);
        Seconds(5);
        ASSERT_FALSE(AnyTrailerRunning());
    }
    std::string Line() const { return app->HintWindow().Text(); }
    int TileFrame(const std::string& widget) const
    {
        // The property is text and may hold a fraction, so it is read as a float and cut to a
        // whole number: "1.000000" gives 1. A widget without the property gives -1.
        const std::string v = Prop(widget, "TileAnimFrameIndex");
        return v.empty() ? -1 : int(std::stof(v));
    }
};

TEST_F(StoppedCar, TheFirstVisitsTalkLeadsIntoOstrevansCutSceneWithTheHudHidden)
{
    SwitchTo(STATE_SCREEN_14);
    EXPECT_EQ(Car().m_iCurState, 1);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_14\\OSTREVAN_TALK.xml"));
    // The cut-scene follows the talk, so it must not be running on entry; 1.1 seconds later the
    // talk is over and it is.
    EXPECT_FALSE(Trailer(TScreen_14::kOstrevanTrailer).IsRunning());
    Seconds(1.1);
    EXPECT_TRUE(Trailer(TScreen_14::kOstrevanTrailer).IsRunning());
    // Playing set with played still clear is the state in the middle of a cut-scene, the one the
    // next test saves.
    EXPECT_TRUE(Car().m_bTrailer3Playing);
    EXPECT_FALSE(Car().m_bTrailer3Played);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    Seconds(4);
    EXPECT_FALSE(AnyTrailerRunning());
    EXPECT_TRUE(Car().m_bTrailer3Played);
    EXPECT_FALSE(app->Inventory().IsHudHidden());

    // Once only: the stage is saved.
    SwitchTo(STATE_SCREEN_06);
    // The car is left before the save is loaded, so the entry after it would bring the talk back
    // if its stage had not been kept.
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_14);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\screen_14\\OSTREVAN_TALK.xml"));
    Seconds(2);
    EXPECT_FALSE(AnyTrailerRunning());
}

TEST_F(StoppedCar, CutScenesBrokenOffByLeavingTheGameRunAgain)
{
    struct Case {
        const char* name;
        int ordinal;
        std::function<void()> start;
        // A pointer to member lets one loop body check a different flag for each case, read below
        // as Car().*c.played.
        bool TScreen_14::*played;
    };
    const Case cases[] = {
        {"Ostrevan", TScreen_14::kOstrevanTrailer, [this] {
             SwitchTo(STATE_SCREEN_14);
             Seconds(1.1);
         }, &TScreen_14::m_bTrailer3Played},
        {"passenger", TScreen_14::kPassengerTrailer, [this] {
             // Ostrevan's cut-scene has to run out first; otherwise it would be the one still
             // playing when the lens is used.
             EnterAfterTheTalk();
             app->SetHasLens(true);
             Carry(kLens);
             Click("Target_SS");
             Seconds(0.8);
         }, &TScreen_14::m_bTrailer1Played},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGame();
        SwitchTo(STATE_SCREEN_06);
        c.start();
        // Makes sure the save really falls inside the cut-scene; a start that came too late would
        // leave nothing to replay.
        ASSERT_TRUE(Trailer(c.ordinal).IsRunning());
        // The game is saved and left in the middle of the cut-scene.
        ASSERT_TRUE(SaveGame());
        // Starting a new game between the save and the load clears the live scene, so the
        // cut-scene that runs afterwards can come only from the saved state.
        NewGame();
        ASSERT_TRUE(LoadGame());
        SwitchTo(STATE_SCREEN_06);
        SwitchTo(STATE_SCREEN_14);
        Seconds(1.2); // the fade-in
        EXPECT_TRUE(Trailer(c.ordinal).IsRunning());
        Seconds(4);
        EXPECT_TRUE(Car().*c.played);
        EXPECT_FALSE(app->Inventory().IsHudHidden());
    }
}

// Follows one chain in which each step opens the next: lens, cut-scene, broom handle, the handle
// put in its place, broom.
TEST_F(StoppedCar, TheLensGivesThePassengersCutSceneThenTheManAndTheBroomHandle)
{
    EnterAfterTheTalk();
    EXPECT_TRUE(Car().IsSecondSightAvailable());
    EXPECT_TRUE(Visible("Particle_SS"));
    ASSERT_TRUE(Click("Target_SS"));
    EXPECT_FALSE(Car().m_bSSUsed) << "nothing carried: only a prompt";

    // The lens has to be owned as well as carried, so both are set before the click that counts.
    app->SetHasLens(true);
    Carry(kLens);
    ASSERT_TRUE(Click("Target_SS"));
    EXPECT_TRUE(Car().m_bSSUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_FALSE(Car().IsSecondSightAvailable());
    EXPECT_FALSE(Visible("Particle_SS"));
    EXPECT_FALSE(Target("Target_SS"));
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    // The man takes no clicks from the use of the lens until the cut-scene has ended, so his line
    // cannot come up over it.
    EXPECT_EQ(Prop("Man", "IgnoreMouseClicks"), "1");
    Seconds(0.8);
    ASSERT_TRUE(Trailer(TScreen_14::kPassengerTrailer).IsRunning());
    EXPECT_TRUE(Car().m_bTrailer1Playing);
    Seconds(4);
    EXPECT_TRUE(Car().m_bTrailer1Played);
    EXPECT_FALSE(app->Inventory().IsHudHidden());
    EXPECT_EQ(Prop("Man", "IgnoreMouseClicks"), "0");
    EXPECT_EQ(TargetKind("Man"), 1);
    ASSERT_TRUE(Click("Man"));
    EXPECT_EQ(Line(), "What a pity a train broke, if you could fix it we may talk in more quiet atmosphere about my "
                      "troubles, if you say that sincerely wish to help me...");

    ASSERT_TRUE(Visible("broom_handle"));
    ASSERT_TRUE(Click("broom_handle"));
    EXPECT_TRUE(Car().m_bBroomHandleTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_broom_handle"));
    Seconds(2);
    // The handle is in the inventory but not on the cursor, so this click gives only the advice.
    // After Carry the same click puts it in place and uses it up.
    ASSERT_TRUE(Click("Target_use_stick"));
    EXPECT_EQ(Line(), "I'd better put a stick here if I want to make a broom.");
    Carry("inventory_broom_handle");
    ASSERT_TRUE(Click("Target_use_stick"));
    EXPECT_TRUE(Car().m_bStickUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_broom_handle"));
    EXPECT_FALSE(Visible("Target_use_stick"));
    ASSERT_TRUE(Click("broom"));
    EXPECT_TRUE(Car().m_bBroomTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_broom"));
}

TEST_F(StoppedCar, TheBrakeZoomClosesOnlyAfterBothItemsInEitherOrder)
{
    for (bool leverFirst : {true, false}) {
        SCOPED_TRACE(leverFirst ? "lever handle first" : "valve first");
        NewGame();
        SwitchTo(STATE_SCREEN_06);
        EnterAfterTheTalk();
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(1);
        ASSERT_TRUE(Car().m_bZoom1);
        // With an empty hand the stuck valve only answers with a text and stays as it is.
        ASSERT_TRUE(Click("z1_Target_click_valve"));
        EXPECT_EQ(Line(), "Stuck. Hmm... stuck. I wonder how could it be knocked out?");
        EXPECT_FALSE(Car().m_bValveUnscrewed);
        ASSERT_TRUE(Click("z1_STOP_text"));
        EXPECT_EQ(Line(), "Somebody stopped a train by emergency brake. If I want to make it go the valve should be "
                          "rotated back in GO position.");

        Carry("inventory_hammer", "Hammer");
        // The hammer frees the valve but does not unscrew it: the spot stays with cursor kind 14,
        // and a second click with an empty hand does the rest.
        ASSERT_TRUE(Click("z1_Target_click_valve"));
        EXPECT_TRUE(Car().m_bHammerUsed);
        EXPECT_FALSE(app->Inventory().HasItem("inventory_hammer"));
        EXPECT_EQ(TargetKind("z1_Target_click_valve"), 14);
        EXPECT_EQ(TargetKind("z1_GO_text"), 2);
        EXPECT_EQ(TileFrame("handle"), 1);
        ASSERT_TRUE(Click("z1_Target_click_valve"));
        EXPECT_TRUE(Car().m_bValveUnscrewed);
        EXPECT_FALSE(Target("z1_Target_click_valve"));
        EXPECT_EQ(TileFrame("valve"), 1);

        // The first pass takes the handle first; the swap turns the order round for the second, so
        // the clicks below serve both.
        const char* order[2] = {"z1_Target_take_lever_handle", "z1_Target_take_valve"};
        if (!leverFirst)
            std::swap(order[0], order[1]);
        ASSERT_TRUE(Click(order[0]));
        // Two seconds give a close started by the first item time to show; the zoom and its opener
        // must both still be there.
        Seconds(2);
        EXPECT_TRUE(Car().m_bZoom1) << "one item is still there";
        EXPECT_TRUE(Target("Target_zoom_1"));
        ASSERT_TRUE(Click(order[1]));
        // The opener goes as soon as the second item is taken, while the zoom itself closes later.
        // The order matters: a click in between finds nothing left to open.
        EXPECT_FALSE(Target("Target_zoom_1"));
        Seconds(4);
        EXPECT_FALSE(Car().m_bZoom1);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_lever_handle"));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_valve"));
        EXPECT_FALSE(Visible("handle"));
        EXPECT_FALSE(Visible("valve"));
    }
}

TEST_F(StoppedCar, TheWayOnToTheNextCarOpensOnlyWhenTheDoorHasOpened)
{
    EnterAfterTheTalk();
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(1);
    ASSERT_TRUE(Car().m_bZoom2);
    ASSERT_TRUE(Click("z2_Target_use_tambour_key"));
    EXPECT_EQ(Line(), "Locked. I think only conductor have keys to open a door to the third class car.");
    Carry("inventory_tambour_key", "Tambour Key");
    ASSERT_TRUE(Click("z2_Target_use_tambour_key"));
    // Key and door are two steps. The first click uses up the key, and the door stays shut until
    // the spot is clicked again.
    EXPECT_TRUE(Car().m_bTambourKeyUsed);
    EXPECT_FALSE(Car().m_bDoorOpened);
    EXPECT_EQ(TargetKind("z2_Target_use_tambour_key"), 14);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_tambour_key"));

    ASSERT_TRUE(Click("z2_Target_use_tambour_key"));
    EXPECT_TRUE(Car().m_bDoorOpened);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_14\\zoom_2\\z2_open_door.xml"));
    // The door's animation has only just begun, so the way on must not exist yet; a few frames
    // later it is still missing.
    EXPECT_FALSE(Target("Target_Screen_25"));
    // The close-up can be neither closed nor opened over the opening door.
    Car().OnZoomClose(2);
    // The close was asked for directly and has to be refused, as the door is opening inside this
    // close-up.
    EXPECT_TRUE(Car().m_bZoom2);
    Frames(3);
    EXPECT_FALSE(Target("Target_Screen_25"));
    Seconds(0.5);
    // Half a second later the door has opened: the way on appears with cursor kind 6, and the
    // close-up's opener goes in the same moment.
    EXPECT_EQ(TargetKind("Target_Screen_25"), 6);
    EXPECT_FALSE(Target("Target_zoom_2"));
    // Nobody clicks here: the close-up shuts by itself and uncovers the way on, which is then
    // clicked.
    Seconds(4);
    EXPECT_FALSE(Car().m_bZoom2);
    EXPECT_FALSE(Visible("Target_zoom_2"));
    ASSERT_TRUE(Click("Target_Screen_25"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_25);
}

TEST_F(StoppedCar, SparklesFollowTheDifficultyExceptTheLensOnes)
{
    for (int difficulty : {1, 3}) {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_02);
        // The dog's flag is set before the car is entered, so the second lens spot and its sparkle
        // are there at both levels.
        Scene<TScreen_02>(STATE_SCREEN_02).m_bDogRunPlayed = true;
        SwitchTo(STATE_SCREEN_06);
        EnterAfterTheTalk();
        // These three show at level 1 and not at level 3; the two lens sparkles below have to show
        // at both.
        for (const char* sparkle : {"Particle_broom_handle", "Particle_zoom_1", "Particle_zoom_2"})
            EXPECT_EQ(Visible(sparkle), difficulty == 1) << sparkle << " at " << difficulty;
        EXPECT_TRUE(Visible("Particle_SS")) << difficulty;
        EXPECT_TRUE(Visible("Particle_SS2")) << difficulty;
        EXPECT_TRUE(Visible("Target_SS2"));
        EXPECT_TRUE(Visible("dog"));
        // The date stays hidden until the lens has been used on the second spot, even when that
        // spot is showing.
        EXPECT_FALSE(Visible("code"));
    }
}

TEST_F(StoppedCar, TheSecondLensSpotShowsAfterTheDogAndRevealsTheDate)
{
    // This first visit, made without the dog's flag, shows that the spot is absent by default and
    // does not merely appear later.
    EnterAfterTheTalk();
    EXPECT_FALSE(Visible("Target_SS2"));
    EXPECT_FALSE(Visible("Particle_SS2"));
    SwitchTo(STATE_SCREEN_02);
    Scene<TScreen_02>(STATE_SCREEN_02).m_bDogRunPlayed = true;
    SwitchTo(STATE_SCREEN_06);
    // The spot is looked for after a new entry into the car, since the dog's flag changed while
    // the car was left.
    SwitchTo(STATE_SCREEN_14);
    Seconds(1.2);
    ASSERT_TRUE(Visible("Target_SS2"));
    app->SetHasLens(true);
    Carry(kLens);
    ASSERT_TRUE(Click("Target_SS2"));
    EXPECT_TRUE(Car().m_bSS2Used);
    EXPECT_TRUE(app->HasJournalTask("task_loc_14_second_floor_code"));
    EXPECT_FALSE(Visible("Particle_SS2"));
    ASSERT_TRUE(Visible("code"));
    ASSERT_TRUE(Click("code"));
    EXPECT_EQ(Line(), "I've seen a four-digit code lock on a grate further in car - maybe this datew is a hint for it?");
}

TEST_F(StoppedCar, OnceTheTrainRunsThePassengerGivesTheRomePieceAndGoes)
{
    EnterAfterTheTalk();
    app->SetHasLens(true);
    Carry(kLens);
    ASSERT_TRUE(Click("Target_SS"));
    Seconds(5);
    // The passenger's first cut-scene has to be over before the train runs, as the one awaited
    // below continues it.
    ASSERT_TRUE(Car().m_bTrailer1Played);
    SwitchTo(STATE_SCREEN_06);
    // Set straight on the cab's scene, without entering it, so the car has to read another scene's
    // flag when it is entered.
    Scene<TScreen_13>(STATE_SCREEN_13).m_bTrainGoPlayed = true;
    SwitchTo(STATE_SCREEN_14);
    Seconds(1.2);
    ASSERT_TRUE(Trailer(TScreen_14::kPassengerContinues).IsRunning());
    Seconds(4);
    // The end of this cut-scene does everything at once: it hands over the puzzle piece, adds the
    // journal task, opens the found window and removes the man.
    EXPECT_TRUE(Car().m_bTrailer2Played);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_Rome_puzzle_part2"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_14_about_morvayne_dexter"));
    EXPECT_TRUE(app->FoundWindow().IsOpen());
    EXPECT_FALSE(Visible("Man"));
    EXPECT_EQ(TileFrame("dverz"), 1);
    EXPECT_FALSE(Visible("1_ribbon_ani"));
}

TEST_F(StoppedCar, TheRecordKeepsEveryMemberUnderItsNameAndAZoomReopens)
{
    EnterAfterTheTalk();
    // The close-up is left open on purpose: its flag must be 1 in the record, and the zoom must be
    // open again after the load.
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(1);
    SwitchTo(STATE_SCREEN_06);
    const char* names[] = {"m_bZoom1", "m_bZoom2", "m_bHammerUsed", "m_bValveUnscrewed", "m_bLeverHandleTaken",
                           "m_bValveTaken", "m_bTambourKeyUsed", "m_bSSUsed", "m_bSS2Used", "m_bStickUsed",
                           "m_bBroomHandleTaken", "m_bBroomTaken", "m_bDoorOpened", "m_bTrailer1Playing",
                           "m_bTrailer1Played", "m_bTrailer2Played", "m_bTrailer3Playing", "m_bTrailer3Played",
                           "m_bTrailer4Played"};
    TiXmlElement* record = SavedRecord("Screen_14State", "Screen_14State");
    ASSERT_NE(record, nullptr);
    const TiXmlAttribute* a = record->FirstAttribute();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Name(), "version");
    for (const char* name : names) {
        // Steps through the attributes alongside the list, one name at a time. A record that ends
        // early gives null, and the check that follows stops there and prints the name that was
        // expected.
        a = a ? a->Next() : nullptr;
        ASSERT_NE(a, nullptr) << name;
        EXPECT_STREQ(a->Name(), name);
    }
    EXPECT_EQ(Saved("Screen_14State", "Screen_14State", "m_bZoom2"), "1");
    EXPECT_EQ(Saved("Screen_14State", "Screen_14State", "m_bTrailer3Played"), "1");
    const TiXmlElement* child = record->FirstChildElement();
    // Child elements are compared by position too, so an animation moved within the record fails
    // here even if its name is still present.
    for (const char* anim : {"OSTREVAN_TALK", "open_door", "use_SS", "use_SS2", "use_stick", "unscrew_valve",
                             "use_hammer", "z2_open_door", "z2_use_tambour_key", "HiddenObjectGame"}) {
        ASSERT_NE(child, nullptr) << anim;
        EXPECT_EQ(child->ValueStr(), anim);
        child = child->NextSiblingElement();
    }

    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_06);
    SwitchTo(STATE_SCREEN_14);
    EXPECT_TRUE(Car().m_bZoom2);
    EXPECT_TRUE(Visible("z2_Target_use_tambour_key"));
}

TEST_F(StoppedCar, PendingWorkFollowsTheOpenChains)
{
    struct Case {
        const char* name;
        std::function<void(TScreen_14&)> set;
        bool pending;
    };
    // Finishes the lens and broom chain, which would otherwise count as pending in every case and
    // hide what the brake or the door adds.
    auto done = [](TScreen_14& c) {
        c.m_bSSUsed = c.m_bBroomHandleTaken = c.m_bStickUsed = c.m_bBroomTaken = true;
    };
    const Case cases[] = {
        {"new", [](TScreen_14&) {}, true},
        {"lens used, broom handle lying there", [](TScreen_14& c) { c.m_bSSUsed = true; }, true},
        {"broom done", done, false},
        {"hammer held", [&](TScreen_14& c) {
             // The hammer is put into the inventory and its flag left clear, so the case shows
             // that merely holding it makes the brake pending.
             done(c);
             c.App()->Inventory().AddItem("Hammer", "inventory_hammer", nullptr, false, false);
         }, true},
        {"hammer used", [&](TScreen_14& c) {
             done(c);
             c.m_bHammerUsed = true;
         }, true},
        {"brake done", [&](TScreen_14& c) {
             done(c);
             // All four steps of the brake are set. With the hammer flag alone, as in the case
             // before, the chain still counts as open.
             c.m_bHammerUsed = c.m_bValveUnscrewed = c.m_bLeverHandleTaken = c.m_bValveTaken = true;
         }, false},
        {"key used, door shut", [&](TScreen_14& c) {
             done(c);
             c.m_bTambourKeyUsed = true;
         }, true},
    };
    for (const Case& c : cases) {
        NewGame();
        // The flags go straight into the scene without entering the car, so neither the talk nor a
        // cut-scene disturbs the answer.
        c.set(Car());
        // A new list for each case, because a list that already holds 114 makes the answer false
        // whatever the flags say.
        std::vector<int> keys;
        EXPECT_EQ(Car().HasPendingActions(keys), c.pending) << c.name;
        EXPECT_EQ(keys.front(), 114) << c.name;
        EXPECT_FALSE(Car().HasPendingActions(keys)) << c.name << ": visited";
    }
}

TEST_F(StoppedCar, HintsAnswerWhetherTheyPointedAtSomethingToDoHere)
{
    EnterAfterTheTalk();
    HintRecorder hints;
    Car().SetHintManager(&hints);
    // The result says whether the hint pointed at work in this scene. Pointing the way to a
    // close-up or another scene still gives false, though a target is recorded.
    EXPECT_TRUE(Car().MakeHint()) << "the lens spot";
    EXPECT_EQ(hints.first, "Target_SS");
    EXPECT_EQ(hints.second, kLens);
    EXPECT_EQ(Line(), "I feel something strange here... I'd better look on it through lens.");
    // Set by hand, so the cut-scene that brings out the broom handle has not run and the hint has
    // nothing to point at.
    Car().m_bSSUsed = true;
    hints.Clear();
    EXPECT_FALSE(Car().MakeHint()) << "the broom handle is not there yet: no hint";
    EXPECT_TRUE(hints.None());
    Car().m_bBroomHandleTaken = Car().m_bStickUsed = Car().m_bBroomTaken = true;
    GiveItem("inventory_hammer", "Hammer");
    // The work lies inside the closed zoom, so the hint shows the opener and answers false; once
    // the zoom is open, the same state gives true.
    EXPECT_FALSE(Car().MakeHint()) << "the way into the brake close-up: the hint is free";
    EXPECT_EQ(hints.first, "Target_zoom_1");
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(1);
    hints.Clear();
    EXPECT_TRUE(Car().MakeHint()) << "the valve for the hammer";
    EXPECT_EQ(hints.first, "z1_Target_click_valve");
    Car().m_bHammerUsed = Car().m_bValveUnscrewed = Car().m_bLeverHandleTaken = Car().m_bValveTaken = true;
    hints.Clear();
    EXPECT_FALSE(Car().MakeHint()) << "nothing more in the close-up";
    // An open close-up without work sends the hint to this fixed point instead of a named target.
    EXPECT_EQ(hints.x, 112);
    EXPECT_EQ(hints.y, 273);
    Car().OnZoomClose(1);
    Seconds(1);
    app->Inventory().RemoveItem("inventory_hammer");
    // The key alone moves the hint to the door's close-up; with the door opened as well, it moves
    // on to the car beyond.
    Car().m_bTambourKeyUsed = true;
    hints.Clear();
    EXPECT_FALSE(Car().MakeHint());
    EXPECT_EQ(hints.first, "Target_zoom_2");
    Car().m_bDoorOpened = true;
    hints.Clear();
    EXPECT_FALSE(Car().MakeHint()) << "the dark car beyond the door has work";
    EXPECT_EQ(hints.first, "Target_Screen_25");
    TScreen_25& darkCar = Scene<TScreen_25>(STATE_SCREEN_25);
    // Ends the work in the dark car too. As long as any was left there, the hint kept pointing at
    // the way through.
    darkCar.m_bMilkTaken = darkCar.m_bSSUsed = darkCar.m_bOpenPlatePlayed = darkCar.m_bLightUpCarPlayed = true;
    darkCar.m_bTrailer1Playing = true;
    EXPECT_FALSE(Car().MakeHint());
    EXPECT_EQ(Line(), "Nothing to do here now...");
}

} // namespace
} // namespace gvtest
