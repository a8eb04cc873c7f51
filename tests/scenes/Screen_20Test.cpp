// The town street: the axle's steps in zoom 2 and their lines, the tools several scenes share,
// the trolleybus leaving once the panel started the motor, the hints and the save record.
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_20P1.h"
#include "scenes/clocktower/Screen_22.h"
#include "scenes/clocktower/Screen_24.h"
#include "tests/scenes/TownSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the street through real clicks and carried items, and reaches into the panel and scenes 22
// and 24 only to set the flags that the street reads from them.
class TownStreet : public TownSceneTest<TScreen_20, STATE_SCREEN_20> {
protected:
    TScreen_20P1& Panel() { return Scene<TScreen_20P1>(STATE_SCREEN_20P1); }

    // Enters with the arrival cut-scene already seen.
    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        // Must come before the switch: entering with this flag unset plays the arrival, as
        // TheArrivalPlaysOnceAndTheCrashFollows does on purpose.
        S().m_bTrailer1Played = true;
        SwitchTo(STATE_SCREEN_20);
        Seconds(0.8);
    }
    // Zoom 2 up to the pin: the toolbox, the beam and the wheel.
    void PrepareAxle()
    {
        // The order is fixed by the scene, which refuses the beam before the toolbox has fallen
        // and the wheel or the pin before its own turn. The waits let the animations end before
        // the next step.
        OpenZoom(2);
        ASSERT_TRUE(Click("z2_Target_click"));
        Seconds(1);
        Use("inventory_beam", "Beam", "z2_Target_USE");
        ASSERT_TRUE(Click("z2_u_wheel"));
        // The cursor carries another widget than the one clicked: z2_u_wheel is taken,
        // z2_wheel_ani is held.
        EXPECT_EQ(Carried(), "z2_wheel_ani");
        ASSERT_TRUE(Click("z2_Target_USE"));
        Seconds(1.2);
        ASSERT_TRUE(S().m_bWheelUsed);
        Use("inventory_metal_pin", "Metal Pin", "z2_Target_USE");
        ASSERT_TRUE(S().m_bMetalPinUsed);
    }
};

TEST_F(TownStreet, TheBeamBeforeTheToolboxFailsAndStays)
{
    Enter();
    OpenZoom(2);
    // A refused item gives a line and stays in the inventory, so the same use can succeed later in
    // this test.
    Use("inventory_beam", "Beam", "z2_Target_USE");
    EXPECT_EQ(Line(), "I need a bearing for this lever beam to lift a trolleybus axle. Maybe that toolbox would do "
                      "for this.");
    EXPECT_FALSE(S().m_bBeamUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_beam"));

    ASSERT_TRUE(Click("z2_Target_click"));
    // The rubber comes only from the toolbox's fall, so the animation has to end before the
    // inventory is checked.
    Seconds(1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_elastic_rubber")) << "the rubber flies in when the box fell";
    Use("inventory_beam", "Beam", "z2_Target_USE");
    EXPECT_TRUE(S().m_bBeamUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_beam"));
    EXPECT_TRUE(Visible("z2_tongs2"));
}

TEST_F(TownStreet, TheAxleAnswersEachStepInItsOrder)
{
    Enter();
    OpenZoom(2);
    // An empty-handed click on the axle gives advice for the step that is due, here the lifting.
    ASSERT_TRUE(Click("z2_Target_USE"));
    EXPECT_EQ(Line(), "I have to find a way to permanently lift a trolleybus axle if I want to put a wheel on it.");
    // The wheel can be picked up at any time, but the axle takes it only once the beam holds it
    // up.
    ASSERT_TRUE(Click("z2_u_wheel"));
    ASSERT_TRUE(Click("z2_Target_USE"));
    Seconds(1);
    EXPECT_FALSE(S().m_bWheelUsed) << "no wheel before the beam";
    // Neither the beam nor the wheel is in place here, and the pin's answer names the wheel.
    Use("inventory_metal_pin", "Metal Pin", "z2_Target_USE");
    EXPECT_EQ(Line(), "I'd better put a wheel on this axis before fixating it with a pin.");
    EXPECT_FALSE(S().m_bMetalPinUsed);
    Use("inventory_hammer2", "Hammer", "z2_Target_USE");
    EXPECT_FALSE(S().m_bHammer2Used) << "the hammer does nothing before the pin";
}

// The wheel put on the axle leaves the cursor at once: a game saved in the very next frame
// loads with the wheel on the axle and nothing on the cursor.
TEST_F(TownStreet, AGameSavedTheFrameAfterTheWheelGoesOnLoadsWithItOnTheAxle)
{
    Enter();
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_Target_click"));
    Seconds(1);
    Use("inventory_beam", "Beam", "z2_Target_USE");
    ASSERT_TRUE(Click("z2_u_wheel"));
    ASSERT_EQ(Carried(), "z2_wheel_ani");
    ASSERT_TRUE(Click("z2_Target_USE")); // press, release and the frame after
    ASSERT_TRUE(S().m_bWheelUsed);
    EXPECT_EQ(Carried(), "");
    // Reloads at once, while the wheel's animation would still be running, so the saved flag alone
    // has to bring the wheel back onto the axle.
    ASSERT_TRUE(Reload());
    Seconds(1.2);
    EXPECT_TRUE(S().m_bWheelUsed);
    EXPECT_EQ(Carried(), "");
    // The wheel lying on the ground must ignore clicks after the load, or it could be picked up a
    // second time.
    EXPECT_EQ(Prop("z2_u_wheel", "IgnoreMouseClicks"), "1");
    // The pin is refused without the wheel, so its success shows that the loaded flag really
    // counts.
    Use("inventory_metal_pin", "Metal Pin", "z2_Target_USE");
    EXPECT_TRUE(S().m_bMetalPinUsed);
}

TEST_F(TownStreet, TheHammerLeavesTheInventoryAtItsThirdUseInAnyOrder)
{
    // Scenes 22 and 24 set their own flags; the street's use is the one played here.
    struct Case {
        // The hammer is shared by the street and scenes 22 and 24. It may leave only when the
        // other two are done, so of the four combinations only true, true removes it.
        bool used22, used24;
        bool leaves;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.used22 << c.used24);
        Enter();
        // Set after Enter, which starts a new game for every case, and before the hammer is used,
        // when the street reads both flags.
        Scene<TScreen_22>(STATE_SCREEN_22).m_bHammer2Used = c.used22;
        Scene<TScreen_24>(STATE_SCREEN_24).m_bHammerUsed = c.used24;
        PrepareAxle();
        Use("inventory_hammer2", "Hammer", "z2_Target_USE");
        EXPECT_TRUE(S().m_bHammer2Used);
        // The cursor is emptied in every case, also when the hammer stays in the inventory for
        // another scene.
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_hammer2"), !c.leaves);
        EXPECT_FALSE(HasTarget("z2_Target_USE"));
        Seconds(1.5);
        EXPECT_TRUE(S().m_bTrolleybusFixedPlayed);
        // The line belongs to the end of the repair animation, which is why it is read after the
        // wait and not at the click.
        EXPECT_EQ(Line(), "A trolleybus is ready to go. Let's start it on control panel so I could get rid of "
                          "obstacle to Piper's street.");
    }
}

TEST_F(TownStreet, TheHackSawStaysUntilTheWorkshopUsedItToo)
{
    for (bool used22 : {false, true}) {
        SCOPED_TRACE(used22);
        Enter();
        // The workshop's flag is the only difference between the two runs: with it unset the saw
        // must stay, because scene 22 still needs it.
        Scene<TScreen_22>(STATE_SCREEN_22).m_bHackSawUsed = used22;
        OpenZoom(1);
        Use("inventory_hack-saw", "Hack Saw", "z1_Target_use_hack-saw");
        EXPECT_TRUE(S().m_bHackSawUsed);
        EXPECT_EQ(app->Inventory().HasItem("inventory_hack-saw"), !used22);
        // The wedge can be taken after the saw in both runs, whether or not the saw itself is
        // gone.
        ASSERT_TRUE(Click("z1_pointed_wedge"));
        Seconds(1.5);
        EXPECT_TRUE(S().m_bPointedWedgeTaken);
    }
}

TEST_F(TownStreet, TheTrolleybusLeavesOnTheFirstEntryAfterTheMotorStarted)
{
    Enter();
    SwitchTo(STATE_SCREEN_20P1);
    Seconds(1);
    // Puts the panel straight into its final state, so the test goes back to the street without
    // playing the levels.
    Panel().m_iCurState = TScreen_20P1::kMotorStarted;
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.8); // the fade-out, the fade-in
    ASSERT_EQ(app->State(), STATE_SCREEN_20);
    // The flag is set when the animation starts, not when it ends; both are seen here at the same
    // time.
    EXPECT_TRUE(S().m_bTrolleybus2OutPlayed);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_20\\trolleybus_2_out.xml"));
    EXPECT_TRUE(Visible("Target_Screen_21"));
    // The way to Piper's house opens and the way to the panel closes on the same entry.
    EXPECT_FALSE(Visible("Target_Screen_20_p1"));
    Seconds(2);
    // Goes out through scene 24 and comes back, so the street is entered again with the flag set;
    // the animation must not start twice.
    ASSERT_TRUE(Click("Target_Screen_24"));
    Seconds(1.5);
    SwitchTo(STATE_SCREEN_20);
    Seconds(1);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Screen_20\\trolleybus_2_out.xml")) << "it left only once";
}

TEST_F(TownStreet, TheArrivalPlaysOnceAndTheCrashFollows)
{
    // Uses NewGame directly, because Enter would mark the arrival as seen.
    NewGame();
    SwitchTo(STATE_SCREEN_20);
    Seconds(0.8);
    // Unlike the trolleybus's flag, this one is still unset while the trailer plays, and is set
    // only after it ends or is skipped.
    EXPECT_FALSE(S().m_bTrailer1Played);
    ASSERT_TRUE(Click("Trailer_20_Piper_hello_skip"));
    Seconds(2);
    EXPECT_TRUE(S().m_bTrailer1Played);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(S().m_bTrailer1Played);
}

TEST_F(TownStreet, HintsInZoom2ChargeOrSpendAsTheStepSays)
{
    Enter();
    OpenZoom(2);
    // The hammer, and later the nippers, are picked up first, so the hint cannot point at them
    // instead of the next step.
    ASSERT_TRUE(Click("z2_hammer2"));
    Seconds(1.5);
    // Hands the scene the test's own recorder, which keeps the widgets that the hint points at.
    S().SetHintManager(&hints);
    // True spends the hint button, false leaves it charged. The toolbox costs a hint; the steps at
    // the axle do not.
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "z2_Target_click");
    ASSERT_TRUE(Click("z2_Target_click"));
    Seconds(1.5);
    GiveItem("inventory_beam", "Beam");
    hints.Clear();
    EXPECT_FALSE(S().MakeHint()) << "the axle's pointer leaves the button charged";
    EXPECT_EQ(hints.first, "z2_Target_USE");
    Use("inventory_beam", "Beam", "z2_Target_USE");
    ASSERT_TRUE(Click("z2_tongs2"));
    Seconds(1.5);
    hints.Clear();
    EXPECT_FALSE(S().MakeHint());
    // The wheel's hint names two widgets, first what to take and then where to put it.
    EXPECT_EQ(hints.first, "z2_u_wheel");
    EXPECT_EQ(hints.second, "z2_Target_USE");
}

TEST_F(TownStreet, ZoomsReopenFromTheSaveAndTheRecordKeepsItsOrder)
{
    Enter();
    OpenZoom(1);
    Use("inventory_slingshot", "Slingshot", "z1_Target_use_slingshot");
    ASSERT_TRUE(Reload());
    Seconds(1);
    ASSERT_EQ(app->State(), STATE_SCREEN_20);
    // The game is reloaded with zoom 1 open and must come back with it open, so the hat can be
    // clicked without opening it again.
    EXPECT_TRUE(S().m_bZoom1);
    EXPECT_TRUE(S().m_bSlingshotUsed);
    ASSERT_TRUE(Click("z1_hat"));
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_hat"));
    EXPECT_TRUE(HasTarget("z1_Target_click_letter"));
    // Leaving the street writes its record, which is then compared as a whole.
    SwitchTo(STATE_SCREEN_20P1);
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bZ2TClicked", "m_bHammer2Taken", "m_bRubberTaken", "m_bBeamUsed",
        "m_bTongs2Taken", "m_bMetalPinUsed", "m_bWheelUsed", "m_bHammer2Used", "m_bTrolleybus2OutPlayed",
        "m_bSlingshotUsed", "m_bHackSawUsed", "m_bHatTaken", "m_bPointedWedgeTaken", "m_bTrailer1Played",
        "m_bTrolleybusFixedPlayed"};
    // Comparing whole lists catches a missing, an added and a moved attribute alike.
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_20State", "Screen_20State")), expected);
    const std::vector<std::string> children = {
        "trolleybus_1_crash", "trolleybus_2_out", "z1_use_slingshot", "z1_use_hack-saw", "z2_box_fall",
        "z2_use_beam", "z2_use_wheel", "z2_use_metal_pin", "z2_trolleybus_FIXED", "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(SavedRecord("Screen_20State", "Screen_20State")), children);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
