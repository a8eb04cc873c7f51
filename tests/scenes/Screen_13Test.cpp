// The locomotive cab on its own layouts: the steam pipe's valve and tape, the lever, the
// departure in either order and only once, the save record and the hints.
#include "game/GameAnim.h"
#include "sound/SoundEffects.h"
#include "scenes/opening/Screen_04.h"
#include "scenes/opening/Screen_13.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the cab through clicks, carried items and waited seconds, and checks flags, animations,
// sounds, cursor kinds and the save record. The pipe has a fixed order: EnterCab, OpenPipe,
// TurnValve, then three pieces of tape, since tape counts for nothing before the valve is turned.
// The lever is a separate chain, fitted by FitHandle and pulled by a further click. The departure
// joins two scenes, the pulled lever here and the coal flag of the wagon, which the tests set
// directly instead of playing the wagon.
constexpr const char* kTrainGo = "screen\\screen_13\\TRAIN_GO.xml";

class Cab : public SceneTest {
protected:
    TScreen_13& Cab13() { return Scene<TScreen_13>(STATE_SCREEN_13); }
    TScreen_04& Wagon() { return Scene<TScreen_04>(STATE_SCREEN_04); }

    void EnterCab()
    {
        SwitchTo(STATE_SCREEN_13);
        Seconds(1.5);
    }

    void OpenPipe()
    {
        ASSERT_TRUE(Click("Target_zoom_2"));
        Seconds(1.0);
        ASSERT_TRUE(Cab13().m_bZoom2);
    }

    // Needs the pipe's close-up open. The valve takes two clicks: the first fits the carried item,
    // the second turns it and clears the fog.
    void TurnValve()
    {
        Carry("inventory_valve", "Valve");
        ASSERT_TRUE(Click("z2_Target_use_valve"));
        EXPECT_TRUE(Visible("valve"));
        ASSERT_TRUE(Click("z2_valve_ani"));
        EXPECT_FALSE(Visible("fog2"));
    }

    // Fits the handle and uses up the item but does not pull the lever; that takes another click
    // on the same spot, left to the test.
    void FitHandle()
    {
        Carry("inventory_lever_handle", "Lever Handle");
        ASSERT_TRUE(Click("Target_use_lever_handle"));
        EXPECT_TRUE(Cab13().m_bLeverHandleUsed);
        EXPECT_FALSE(app->Inventory().HasItem("inventory_lever_handle"));
    }

    // Whether a sound effect's channel plays now.
    // Whether a hint at a point points inside a widget (pickable objects are hinted at a point).
    bool HintInside(const HintRecorder& h, const std::string& widget)
    {
        // A missing widget gives false before its bounds are read. The edges count as inside: a
        // widget 40 wide with its left at 100 accepts x from 100 to 140.
        hxWidget* w = Widget(widget);
        return w && h.x >= w->GetLeft() && h.x <= w->GetLeft() + float(w->GetWidth()) && h.y >= w->GetTop() &&
               h.y <= w->GetTop() + float(w->GetHeight());
    }

    // Also false when there is no sound object or the key is not found. The steam test therefore
    // sees each key playing before it expects silence from it.
    bool SoundPlaying(const std::string& key)
    {
        TSoundEffect* e = app->SoundEffects() ? app->SoundEffects()->Find(key) : nullptr;
        return e && !e->IsIdle();
    }

    // Gives 0 when the scene has no target of that name, so the tests read 0 as a spot that has
    // been taken away.
    int CursorKindOf(const std::string& spot)
    {
        for (const auto& t : Cab13().Targets())
            if (t.widgetName == spot)
                return t.cursorKind;
        return 0;
    }
};

TEST_F(Cab, ThreePiecesOfTapeEachWithItsAnimationClearTheSteam)
{
    NewGame();
    EnterCab();
    OpenPipe();
    ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
    EXPECT_EQ(Cab13().m_iMaskingTapeUsed, 0) << "not a tape spot before the valve is turned";
    TurnValve();
    // With the valve turned but nothing carried, the same spot answers with a text instead of
    // taking a piece.
    ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
    EXPECT_EQ(app->HintWindow().Text(), "Ouch! It would be better to isolate this wires and restore the power supply.");
    Carry("inventory_masking_tape", "Masking Tape");
    // Two pieces go on here and the third after the reload, so the save falls in the middle of the
    // count.
    for (int piece = 1; piece <= 2; ++piece) {
        ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
        EXPECT_EQ(Cab13().m_iMaskingTapeUsed, piece);
        EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_13\\zoom_2\\z2_use_masking_tape_" + std::to_string(piece) +
                                        ".xml"))
            << piece;
        EXPECT_EQ(Carried(), "inventory_masking_tape") << "the tape stays for the next piece";
    }

    // A save between pieces: the count goes on from the saved value.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(Cab13().m_iMaskingTapeUsed, 2);
    Seconds(1.5);
    ASSERT_TRUE(Cab13().m_bZoom2) << "the pipe reopens after the load";
    // The cursor was emptied before the reload, so the tape has to be picked up again for the last
    // piece.
    Carry("inventory_masking_tape", "Masking Tape");
    ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_13\\zoom_2\\z2_use_masking_tape_3.xml"));
    // The third piece sets off two animations: its own in the close-up and the one that clears the
    // steam.
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_13\\steam_dissapear.xml"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_masking_tape")) << "the wagon still needs it";
    Seconds(2.0);
    EXPECT_FALSE(Cab13().m_bZoom2) << "the pipe closes for good";
    EXPECT_EQ(CursorKindOf("Target_zoom_2"), 0) << "its opener is gone";
    EXPECT_FALSE(Visible("Particle_zoom_2"));
    ASSERT_TRUE(Visible("spade"));
    ASSERT_TRUE(Click("spade"));
    Seconds(1.0);
    EXPECT_TRUE(Cab13().m_bSpadeTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_spade"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Cab, TrainDepartsOnceWhicheverComesFirstLeverOrCoal)
{
    for (const bool coalFirst : {true, false}) {
        SCOPED_TRACE(coalFirst ? "coal first" : "lever first");
        NewGame();
        // The two passes differ in when this flag is set: here before the cab is entered, or
        // further down after the lever has been pulled.
        if (coalFirst)
            Wagon().m_bCoalUsed = true;
        EnterCab();
        EXPECT_EQ(Visible("coal_ani"), coalFirst);
        ASSERT_TRUE(Click("Target_use_lever_handle"));
        // A search with rfind from position 0 can match only at the start, so a result of 0 means
        // the text begins with these words, whatever follows them.
        EXPECT_EQ(app->HintWindow().Text().rfind("Someone has taken the lever handle.", 0), 0u);
        FitHandle();
        // The spot's cursor kind follows the lever: 14 once the handle is fitted, 1 when it is
        // pulled without coal, 0 after the departure.
        EXPECT_EQ(CursorKindOf("Target_use_lever_handle"), 14);
        ASSERT_TRUE(Click("Target_use_lever_handle"));
        EXPECT_TRUE(Cab13().m_bLeverHandleClicked);
        // With coal already in, the pull itself starts the train. Without it the pull is
        // remembered and the train waits.
        EXPECT_EQ(Cab13().m_bTrainGoPlayed, coalFirst);
        if (!coalFirst) {
            EXPECT_EQ(CursorKindOf("Target_use_lever_handle"), 1) << "the pulled lever only shows the arrow";
            ASSERT_TRUE(Click("Target_use_lever_handle"));
            EXPECT_FALSE(Cab13().m_bTrainGoPlayed) << "pulling again does nothing";
            // The coal arrives while the cab is left, so it is the next entry that has to notice
            // the pulled lever and start the train.
            SwitchTo(STATE_SCREEN_04);
            Wagon().m_bCoalUsed = true;
            EnterCab();
        }
        EXPECT_TRUE(Cab13().m_bTrainGoPlayed);
        EXPECT_EQ(CursorKindOf("Target_use_lever_handle"), 0);
        EXPECT_EQ(CursorKindOf("Target_info"), 0);
        Seconds(3.0);
        EXPECT_EQ(app->HintWindow().Text().rfind("I've fixed the train", 0), 0u);

        // Leaves and comes back with lever and coal both still set; the played flag is what keeps
        // the departure from starting again.
        SwitchTo(STATE_SCREEN_04);
        EnterCab();
        EXPECT_FALSE(GameAnim::IsPlaying(kTrainGo)) << "the departure plays once";
        EXPECT_EQ(app->HintWindow().Text(), "Train is well fed with coal and has no problems with engine.");
    }
}

TEST_F(Cab, SteamSoundsFollowTheValveAndTheTape)
{
    NewGame();
    EnterCab();
    EXPECT_TRUE(SoundPlaying("SE_s13_steamhiss")) << "the hiss loops until the third piece of tape";
    OpenPipe();
    EXPECT_TRUE(SoundPlaying("SE_s13z2_steam"));
    // Closing and reopening before the valve is turned shows that this sound follows the close-up;
    // the same round after TurnValve shows that the valve silences it for good.
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(1.0);
    EXPECT_FALSE(SoundPlaying("SE_s13z2_steam")) << "closing the pipe stops its steam";
    OpenPipe();
    EXPECT_TRUE(SoundPlaying("SE_s13z2_steam")) << "and opening it again starts it";
    TurnValve();
    EXPECT_FALSE(SoundPlaying("SE_s13z2_steam"));
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(1.0);
    OpenPipe();
    EXPECT_FALSE(SoundPlaying("SE_s13z2_steam")) << "a turned valve keeps it quiet";
    // One Carry serves all three clicks, because the tape stays on the cursor after each piece.
    Carry("inventory_masking_tape", "Masking Tape");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
    EXPECT_FALSE(SoundPlaying("SE_s13_steamhiss"));
    SwitchTo(STATE_SCREEN_04);
    EnterCab();
    EXPECT_FALSE(SoundPlaying("SE_s13_steamhiss")) << "nor does the hiss come back";
}

TEST_F(Cab, EnteringClosesATutorialTextStillShowing)
{
    NewGame();
    SwitchTo(STATE_SCREEN_04);
    // The text is put up from another scene and checked as visible first, so its absence
    // afterwards is due to entering the cab.
    app->TutorialWindow().Show("a step of another scene", "Target_Back", false, nullptr);
    Frames(1);
    ASSERT_TRUE(app->TutorialWindow().m_bTutorialVisible);
    EnterCab();
    EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible);
}

TEST_F(Cab, SaveRecordKeepsItsNamesInOrder)
{
    NewGame();
    EnterCab();
    // Values put in by hand; the record is read after the cab has been left.
    Cab13().m_iMaskingTapeUsed = 2;
    Cab13().m_bHammerTaken = true;
    SwitchTo(STATE_SCREEN_04);
    TiXmlElement* r = SavedRecord("Screen_13State", "Screen_13State");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = r->FirstAttribute(); a; a = a->Next())
        names.push_back(a->Name());
    // Attributes are compared in document order, so a new or moved member of the record must be
    // entered here at the same place.
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bValveUsed", "m_bValveClicked", "m_iMaskingTapeUsed", "m_bHammerTaken",
        "m_bLeverHandleUsed", "m_bLeverHandleClicked", "m_bSpadeTaken", "m_bTrainGoPlayed"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Saved("Screen_13State", "Screen_13State", "m_iMaskingTapeUsed"), "2");
    // The animations are looked up by name, so their order among the child elements does not
    // matter here.
    for (const char* anim : {"click_lever", "loop_conveyer", "TRAIN_GO", "use_lever", "steam_dissapear", "z2_use_valve",
                             "z2_click_valve", "z2_use_masking_tape_1", "z2_use_masking_tape_3"})
        EXPECT_NE(r->FirstChildElement(anim), nullptr) << anim;

    // The record is changed in place and read again by the next entry, which has to bring 7 down
    // to the upper limit of 3.
    r->SetAttribute("m_iMaskingTapeUsed", "7");
    EnterCab();
    EXPECT_EQ(Cab13().m_iMaskingTapeUsed, 3) << "a count beyond three pieces is cut to three";
}

TEST_F(Cab, HintsAndPendingWork)
{
    NewGame();
    EnterCab();
    std::vector<int> keys;
    // The list serves as the record of scenes already asked: the first call adds 113, and a second
    // call with the same list finds it there and answers false.
    EXPECT_TRUE(Cab13().HasPendingActions(keys)) << "the hammer lies there";
    EXPECT_EQ(keys, std::vector<int>{113}) << "no other scene is asked";
    EXPECT_FALSE(Cab13().HasPendingActions(keys)) << "a listed scene answers false";

    HintRecorder hints;
    Cab13().SetHintManager(&hints);
    EXPECT_TRUE(Cab13().MakeHint());
    EXPECT_TRUE(HintInside(hints, "hammer")) << hints.x << "," << hints.y;
    ASSERT_TRUE(Click("hammer"));
    Seconds(1.0);
    ASSERT_TRUE(Cab13().m_bHammerTaken);

    hints.Clear();
    EXPECT_FALSE(Cab13().MakeHint());
    EXPECT_TRUE(hints.None()) << "nothing to do: the game's own answer";
    EXPECT_EQ(app->HintWindow().Text(), "Nothing to do here now...");
    // Owning the valve gives the hint a target again. With the pipe closed it points at the
    // opener, with the pipe open at the spot inside.
    GiveItem("inventory_valve", "Valve");
    hints.Clear();
    EXPECT_TRUE(Cab13().MakeHint());
    EXPECT_EQ(hints.first, "Target_zoom_2");
    OpenPipe();
    hints.Clear();
    EXPECT_TRUE(Cab13().MakeHint());
    EXPECT_EQ(hints.first, "z2_Target_use_valve");
    // Without the valve the open close-up has no work, so the answer is false and the hint goes to
    // a fixed point instead of a named target.
    app->Inventory().RemoveItem("inventory_valve");
    hints.Clear();
    EXPECT_FALSE(Cab13().MakeHint());
    EXPECT_EQ(std::make_pair(hints.x, hints.y), std::make_pair(112, 273)) << "an open pipe with nothing to do";
    GiveItem("inventory_lever_handle", "Lever Handle");
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(1.0);
    hints.Clear();
    EXPECT_TRUE(Cab13().MakeHint()) << "the handle comes before the pipe";
    EXPECT_EQ(hints.first, "Target_use_lever_handle");

    std::vector<int> screens;
    Cab13().CollectScreens(screens);
    ASSERT_FALSE(screens.empty());
    // The scene lists itself first; for the hub, only its presence is checked.
    EXPECT_EQ(screens[0], 113);
    EXPECT_NE(std::find(screens.begin(), screens.end(), 106), screens.end()) << "the hub is collected";
}

TEST_F(Cab, SparklesShowOnlyAtTheEasyLevel)
{
    // Levels 2 and 3 must both hide the sparkles, so the condition is level 1 itself and not
    // merely anything below the hardest.
    for (const int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        NewGame(difficulty);
        EnterCab();
        for (const char* sparkle : {"Particle_use_lever_handle", "Particle_zoom_1", "Particle_zoom_2"})
            EXPECT_EQ(Visible(sparkle), difficulty == 1) << sparkle;
    }
}

} // namespace
} // namespace gvtest
