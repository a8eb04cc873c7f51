// The coal wagon on its own layouts: the code box and its wheels, the stoker machine, the
// digging, the shared roll of tape, the doors, the save record and the hints.
#include "game/GameAnim.h"
#include "localisation/LocTable.h"
#include "sound/SoundEffects.h"
#include "scenes/opening/Screen_03.h"
#include "scenes/opening/Screen_04.h"
#include "scenes/opening/Screen_04P1.h"
#include "scenes/opening/Screen_04P2.h"
#include "scenes/opening/Screen_04_CodeWheels.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace gvtest {
namespace {

// The journal task that the lock of the code box depends on. Turning the wheels to the right
// digits opens the box only while the player holds it, so some tests add it by hand and others
// leave it out on purpose.
constexpr const char* kCodeTask = "task_loc_04_stoker_ghost_box_code_1";

// ---- the wheels alone ----

std::array<int, 4> Reading(const TCodeWheels& w)
{
    return {w.DigitIndex(0), w.DigitIndex(1), w.DigitIndex(2), w.DigitIndex(3)};
}

// Runs the wheels in steps of a sixtieth of a second until Step reports that nothing moves any
// more. The cap of 100 steps, about 1.7 seconds of wheel time, keeps a wheel that never comes to
// rest from hanging the test.
void Settle(TCodeWheels& w)
{
    for (int i = 0; i < 100 && w.Step(1.0f / 60.0f); ++i) {
    }
}

TEST(CodeWheels, StartOnTheirIndicesAndTurnOnlyForwardRoundNineSteps)
{
    TCodeWheels w;
    EXPECT_EQ(Reading(w), (std::array<int, 4>{0, 8, 0, 3}));
    EXPECT_FALSE(w.IsAtOpenPosition());
    EXPECT_FALSE(w.Step(1.0f / 60.0f)) << "wheels at rest do not move";
    // Wheel 2 starts at index 0 and has nine digits, so nine clicks put its target at 9. The index
    // is the position modulo nine, hence 0 again, while the position itself keeps growing and is
    // never folded back.
    for (int i = 0; i < 9; ++i)
        w.Click(2);
    Settle(w);
    EXPECT_EQ(w.DigitIndex(2), 0) << "nine clicks bring a wheel back to its digit";
    EXPECT_FLOAT_EQ(w.Position(2), 9.0f) << "but it has turned forward all the way";
    w.Click(1);
    EXPECT_TRUE(w.Step(1.0f / 60.0f)) << "a clicked wheel moves";
    Settle(w);
    EXPECT_EQ(w.DigitIndex(1), 0) << "8 + 1 wraps to 0";
    // Indices just outside the range on both sides. The reading after them has to equal the one
    // before, with wheel 1 still at the 0 it wrapped to.
    w.Click(-1);
    w.Click(4);
    EXPECT_EQ(Reading(w), (std::array<int, 4>{0, 0, 0, 3})) << "no wheel outside 0..3 exists";
}

TEST(CodeWheels, OpenPositionIsIndicesZeroSevenSevenThree)
{
    TCodeWheels w;
    // Wheels turn forward only, so getting from 8 to 7 takes eight clicks: 8 + 8 = 16, and 16
    // modulo 9 is 7. Wheel 2 needs seven clicks from 0, and wheels 0 and 3 already stand on their
    // digits.
    for (int i = 0; i < 8; ++i)
        w.Click(1);
    for (int i = 0; i < 7; ++i)
        w.Click(2);
    // A click moves only the target. The test for the open position looks at where the wheels
    // stand, so it stays false until Step has carried them there.
    EXPECT_FALSE(w.IsAtOpenPosition()) << "still at the start until the springs run";
    Settle(w);
    EXPECT_EQ(Reading(w), (std::array<int, 4>{0, 7, 7, 3}));
    EXPECT_TRUE(w.IsAtOpenPosition());
    // The frame follows the unwrapped position of 16, not the index of 7, which gives 80.
    EXPECT_FLOAT_EQ(w.Frame(1), 16.0f * 5.0f) << "five picture frames per step";
}

TEST(CodeWheels, TargetsFromASaveStayUsable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row pairs a target read from a save with the one the wheel must keep. Values that are
    // not finite, or as large as 3.0e9, are refused and leave wheel 1 on its starting target of 8.
    // A small negative value is accepted as it is.
    const struct {
        float saved;
        float kept;
    } cases[] = {{12.0f, 12.0f}, {nan, 8.0f}, {inf, 8.0f}, {-inf, 8.0f}, {3.0e9f, 8.0f}, {-2.0f, -2.0f}};
    for (const auto& c : cases) {
        TCodeWheels w;
        w.SetTarget(1, c.saved);
        EXPECT_EQ(w.Target(1), c.kept) << c.saved;
        Settle(w);
        // An accepted target of -2 must still give an index from 0 to 8. A plain remainder of a
        // negative number in C++ would be negative, so this row guards the wrapping below zero.
        const int index = w.DigitIndex(1);
        EXPECT_GE(index, 0) << c.saved;
        EXPECT_LT(index, 9) << c.saved;
    }
}

// ---- the scene ----

class CoalWagon : public SceneTest {
protected:
    TScreen_04& Wagon() { return Scene<TScreen_04>(STATE_SCREEN_04); }
    TScreen_13& Cab() { return Scene<TScreen_13>(STATE_SCREEN_13); }

    // Starts a fresh game and lets the wagon run for 1.5 seconds before the test touches it.
    // Difficulty 1 is the default, and it is the one at which the zoom sparkles are shown.
    void EnterWagon(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_04);
        Seconds(1.5);
    }

    // The lens on the wagon's spot: zoom 1 becomes reachable.
    void UseLens()
    {
        // The spot answers to the lens only once the scene has seen that the player owns it, so a
        // frame has to pass between granting the lens and clicking the spot.
        app->SetHasLens(true);
        Frames(1);
        Carry("GAMEMENU_L_SS_glow_ani");
        ASSERT_TRUE(Click("Target_SS1"));
        Seconds(1.5);
    }

    void OpenZoom(const std::string& opener)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The test then runs
        // on with the zoom still closed, so the first failure in a log is the one to read. The
        // same holds for the other helpers here that use ASSERT.
        ASSERT_TRUE(Click(opener));
        Seconds(1.0);
    }

    void CloseZoom()
    {
        ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
        Seconds(1.0);
    }

    // The widget names count wheels from 1 while TCodeWheels counts from 0, so TurnWheel(2, 8)
    // turns the wheel that DigitIndex(1) reads.
    void TurnWheel(int wheelNumber, int clicks)
    {
        for (int i = 0; i < clicks; ++i)
            ASSERT_TRUE(Click("z1_code_B" + std::to_string(wheelNumber)));
    }

    // Lid lifted, wheels turned to 0, 7, 7, 3 and at rest.
    void DialTheCode()
    {
        // The lid comes first, as it covers the wheels. The second at the end lets the springs
        // finish, because the lock is not tested while a wheel is moving. Whether the box then
        // opens still depends on the code task.
        ASSERT_TRUE(Click("z1_Target_click_krishk"));
        TurnWheel(2, 8);
        TurnWheel(3, 7);
        Seconds(1.0);
    }

    // Whether a hint at a point points inside a widget (pickable objects are hinted at a point).
    bool HintInside(const HintRecorder& h, const std::string& widget)
    {
        hxWidget* w = Widget(widget);
        return w && h.x >= w->GetLeft() && h.x <= w->GetLeft() + float(w->GetWidth()) && h.y >= w->GetTop() &&
               h.y <= w->GetTop() + float(w->GetHeight());
    }

    // A missing sound system or an unknown key also gives false. A check that a sound is silent
    // therefore means most after the same key has been heard playing, as in the stoker test.
    bool SoundPlaying(const std::string& key)
    {
        TSoundEffect* e = app->SoundEffects() ? app->SoundEffects()->Find(key) : nullptr;
        return e && !e->IsIdle();
    }

    // Looks through the click targets the scene has registered at this moment. It differs from
    // Pickable, which searches the list of objects to be taken: one widget can move from one list
    // to the other, as the coal bucket does on the third use of the spade.
    bool Targeted(const std::string& name)
    {
        for (const auto& t : Wagon().Targets())
            if (t.widgetName == name)
                return true;
        return false;
    }
    bool Pickable(const std::string& name)
    {
        for (const auto& p : Wagon().Pickables())
            if (p.widgetName == name)
                return true;
        return false;
    }
};

TEST_F(CoalWagon, WheelsOpenTheBoxAtRestOnTheCodeOnlyWithTheCodeTask)
{
    EnterWagon();
    UseLens();
    EXPECT_TRUE(Wagon().m_bSS1Used);
    EXPECT_TRUE(app->HasJournalTask("task_loc_04_coalwagon_ghosts"));
    OpenZoom("Target_zoom_1");
    ASSERT_TRUE(Wagon().m_bZoom1);
    const TCodeWheels& wheels = Wagon().m_wheels;
    EXPECT_EQ(Reading(wheels), (std::array<int, 4>{0, 8, 0, 3}));
    // The property is text with decimals, so only its first four characters are compared. Index 8
    // at five frames a step gives frame 40.
    EXPECT_EQ(Prop("z1_code_B2", "TileAnimFrameIndex").substr(0, 4), "40.0") << "wheel 1 shows frame 8 x 5";
    DialTheCode();
    EXPECT_EQ(Reading(wheels), (std::array<int, 4>{0, 7, 7, 3}));
    EXPECT_FALSE(Wagon().m_bRightCodeEntered) << "without the code task the lock stays shut";
    // Comparing rfind from position 0 with 0 checks that the message starts with these words.
    EXPECT_EQ(app->HintWindow().Text().rfind("Looks like a year", 0), 0u);

    // The task comes from the stoker; back in zoom 1 the lock opens at once.
    CloseZoom();
    // Opening the stoker close-up is enough to receive the code task; nothing in it has to be
    // clicked.
    OpenZoom("Target_zoom_2");
    EXPECT_TRUE(app->HasJournalTask(kCodeTask));
    CloseZoom();
    OpenZoom("Target_zoom_1");
    // No wheel is touched after the return, so the lock cannot depend on a click. It is tested as
    // the frames go by, with the wheels still resting on 0, 7, 7, 3.
    Frames(2);
    EXPECT_TRUE(Wagon().m_bRightCodeEntered);
    EXPECT_TRUE(Visible("box_open"));
    EXPECT_TRUE(Pickable("z1_masking_tape"));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(Targeted("z1_click" + std::to_string(i))) << i;
}

TEST_F(CoalWagon, TheLensStepsPastTheEmptyTutorialTableAndClosesTheWindow)
{
    EnterWagon();
    // Puts up a tutorial step pointing at the lens spot by hand, so that there is an open window
    // for the use of the lens to close.
    app->TutorialWindow().Show("a step of another scene", "Target_SS1", false, nullptr);
    Frames(1);
    ASSERT_TRUE(app->TutorialWindow().m_bTutorialVisible);
    UseLens();
    EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible);
    // The lens is still owned here, so the answer is false because the spot has been used up.
    EXPECT_FALSE(Wagon().IsSecondSightAvailable());
}

TEST_F(CoalWagon, WheelsInMotionAreNotTested)
{
    EnterWagon();
    // With the task granted in advance, the state of the wheels is the only thing left that can
    // hold the lock shut.
    app->AddJournalTask(kCodeTask);
    UseLens();
    OpenZoom("Target_zoom_1");
    ASSERT_TRUE(Click("z1_Target_click_krishk"));
    TurnWheel(2, 8);
    // Six clicks leave wheel 2 resting on index 6, one short of the code. The single click that
    // follows sets the right target while the wheel is still between the two digits.
    TurnWheel(3, 6);
    Seconds(1.0);
    ASSERT_TRUE(Click("z1_code_B3"));
    // The last click's wheel is still on its way to index 7: no test yet.
    EXPECT_FALSE(Wagon().m_bRightCodeEntered);
    Seconds(0.5);
    EXPECT_TRUE(Wagon().m_bRightCodeEntered);
}

TEST_F(CoalWagon, SavedCodeSetsTheWheelTargetsOnly)
{
    EnterWagon();
    app->AddJournalTask(kCodeTask);
    UseLens();
    OpenZoom("Target_zoom_1");
    ASSERT_TRUE(Click("z1_Target_click_krishk"));
    // Two clicks move wheel 0 from 0 to a target of 2, a value that can be told apart from its
    // starting one after the load.
    TurnWheel(1, 2);
    Seconds(1.0);
    CloseZoom();
    ASSERT_TRUE(Reload());
    EXPECT_EQ(Saved("Screen_04State", "Screen_04State", "m_Code0"), "2.000000");
    const TCodeWheels& wheels = Wagon().m_wheels;
    EXPECT_FLOAT_EQ(wheels.Target(0), 2.0f);
    EXPECT_FLOAT_EQ(wheels.Position(0), 0.0f) << "the wheel starts where this run's wheel stands";
    // A whole second would be ample for two steps, so a position still at 0 shows that the wheels
    // are not stepped while the zoom is closed.
    Seconds(1.0);
    EXPECT_FLOAT_EQ(wheels.Position(0), 0.0f) << "wheels stand still while zoom 1 is closed";
    OpenZoom("Target_zoom_1");
    EXPECT_FLOAT_EQ(wheels.Position(0), 2.0f) << "and run to their targets while it is open";
}

TEST_F(CoalWagon, DebrisThenGloveFreeTheNippersAndBothItemsCloseTheZoom)
{
    EnterWagon();
    app->AddJournalTask(kCodeTask);
    UseLens();
    OpenZoom("Target_zoom_1");
    DialTheCode();
    ASSERT_TRUE(Wagon().m_bRightCodeEntered);
    // The glove's target is already there but deaf to clicks. It starts to listen once all four
    // pieces of debris have been clicked away.
    EXPECT_EQ(Prop("z1_Target_use_glove", "IgnoreMouseClicks"), "1");
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(Click("z1_click" + std::to_string(i)));
    EXPECT_EQ(Prop("z1_Target_use_glove", "IgnoreMouseClicks"), "0");
    GiveItem("inventory_glove", "Glove");
    // The glove is used straight from the inventory, unlike the scoop or the spade, which the
    // tests first put on the cursor. The use also takes it out of the inventory.
    ASSERT_TRUE(Click("z1_Target_use_glove")) << "with nothing carried";
    EXPECT_TRUE(Wagon().m_bGloveUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_glove"));
    ASSERT_TRUE(Click("z1_nippers"));
    Seconds(0.5);
    EXPECT_TRUE(Wagon().m_bZoom1) << "one of the two items leaves the zoom open";
    ASSERT_TRUE(Click("z1_masking_tape"));
    Seconds(2.0);
    EXPECT_FALSE(Wagon().m_bZoom1);
    // Once the tape and the nippers are both taken the close-up has nothing more to offer, so its
    // target in the wagon is removed as well.
    EXPECT_FALSE(Targeted("Target_zoom_1"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_nippers"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_masking_tape"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(CoalWagon, ScoopFourTimesThenSpadeThreeTimes)
{
    EnterWagon();
    OpenZoom("Target_zoom_3");
    ASSERT_TRUE(Wagon().m_bZoom3Open);
    Carry("inventory_scoop", "Scoop");
    // The scoop is good for four uses. The first three leave it in hand; the fourth takes it off
    // the cursor and out of the inventory, and removes its target.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Click("z3_Target_use_scoop"));
        EXPECT_EQ(Wagon().m_iScoopUsed, i);
        EXPECT_EQ(Carried(), "inventory_scoop") << "the scoop stays on the cursor after use " << i;
    }
    ASSERT_TRUE(Click("z3_Target_use_scoop"));
    EXPECT_EQ(Wagon().m_iScoopUsed, 4);
    EXPECT_EQ(Carried(), "");
    EXPECT_FALSE(app->Inventory().HasItem("inventory_scoop"));
    EXPECT_FALSE(Targeted("z3_Target_use_scoop"));
    ASSERT_TRUE(Click("z3_empty_oiler"));
    Seconds(1.0);
    EXPECT_TRUE(Wagon().m_bEmptyOilerTaken);
    ASSERT_TRUE(Visible("z3_Target_use_spade"));

    // The scoop is handed out again to try the wrong tool on the coal. The answer is a message,
    // and the scoop then has to be taken off the cursor by hand before the spade can be carried.
    Carry("inventory_scoop", "Scoop");
    ASSERT_TRUE(Click("z3_Target_use_spade"));
    EXPECT_EQ(app->HintWindow().Text(), "Too small for coal, I'd better find a spade.");
    app->GameCursor().AttachWidget(nullptr, 0, false);
    Carry("inventory_spade", "Spade");
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(Click("z3_Target_use_spade"));
        EXPECT_EQ(Carried(), "inventory_spade");
    }
    // After two of the three uses of the spade the bucket is a plain target: clicking it gives a
    // message and takes nothing. The third use turns it into a pickable object.
    EXPECT_TRUE(Targeted("z3_coal3")) << "the half-full bucket only answers";
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("z3_coal3"));
    EXPECT_EQ(app->HintWindow().Text(), "Not full enough - it would be better to dig more coal.");
    EXPECT_FALSE(Wagon().m_bCoalTaken);
    Carry("inventory_spade", "Spade");
    ASSERT_TRUE(Click("z3_Target_use_spade"));
    EXPECT_EQ(Wagon().m_iSpadeUsed, 3);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_spade"));
    EXPECT_TRUE(Pickable("z3_coal3"));
    ASSERT_TRUE(Click("z3_coal3"));
    Seconds(2.0);
    EXPECT_TRUE(Wagon().m_bCoalTaken);
    EXPECT_FALSE(Wagon().m_bZoom3Open) << "the last thing done closes zoom 3";
    EXPECT_FALSE(Targeted("Target_zoom_3"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(CoalWagon, StokerStartsOnlyAfterTheTapeAndTakesCoalOnlyWhenRunning)
{
    EnterWagon();
    OpenZoom("Target_zoom_2");
    ASSERT_TRUE(Click("z2_s_button"));
    EXPECT_EQ(app->HintWindow().Text(), "It seems there is no power to feed this coal grinding stoker mechanism.");
    // A marker text overwrites the message. If it is still there after the second click, that
    // click wrote nothing, which comparing with the old message could not show.
    app->HintWindow().ShowText("-", "0xFFFFFFFF");
    ASSERT_TRUE(Click("z2_s_button"));
    EXPECT_EQ(app->HintWindow().Text(), "-") << "no message again while the blank animation runs";
    EXPECT_FALSE(Wagon().m_bButtonClicked);

    ASSERT_TRUE(Click("z2_Target_use_tweezers"));
    // The typographic apostrophes are the code page's byte 0x92, in the code and in the table.
    const std::string glitter = "What\x92s that glittering? I\x92ll need something thin to grip and take it out.";
    const size_t row = LocFindEntryNode(glitter, "screen_04_msg");
    // A row beyond the table means that the text was not found. The check must stop the test here,
    // as the next line uses the row to fetch the shown text.
    ASSERT_LT(row, gLocTable.entries.size());
    EXPECT_EQ(app->HintWindow().Text(), gLocTable.Shown(row));
    Carry("inventory_tweezers", "Tweezers");
    ASSERT_TRUE(Click("z2_Target_use_tweezers"));
    EXPECT_TRUE(Wagon().m_bTweezersUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_tweezers"));
    // Coal offered before the machine runs is refused with a message and stays with the player; it
    // is used up only by the second try, further down.
    Carry("inventory_coal", "Coal");
    ASSERT_TRUE(Click("z2_Target_use_coal"));
    EXPECT_EQ(app->HintWindow().Text(), "I'd better power up the stoker before putting coal to be grounded to it.");
    EXPECT_FALSE(Wagon().m_bCoalUsed);
    app->GameCursor().AttachWidget(nullptr, 0, false);

    ASSERT_TRUE(Click("z2_door"));
    EXPECT_TRUE(Wagon().m_bDoorClicked);
    Carry("inventory_masking_tape", "Masking Tape");
    ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
    EXPECT_TRUE(Wagon().m_bMaskingTapeUsed);
    EXPECT_EQ(Carried(), "") << "the tape goes back to its slot";
    EXPECT_TRUE(app->Inventory().HasItem("inventory_masking_tape")) << "the cab still needs it";
    // The same button that only gave a message before now starts the machine, because the tape has
    // been used.
    ASSERT_TRUE(Click("z2_s_button"));
    EXPECT_TRUE(Wagon().m_bButtonClicked);
    Seconds(1.0);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_04\\zoom_2\\z2_stoker_work.xml")) << "the machine runs";
    EXPECT_TRUE(SoundPlaying("SE_s4z2_machine"));
    // Closing the zoom silences the machine but does not stop it for good: on reopening, the sound
    // is back without another press of the button.
    CloseZoom();
    EXPECT_FALSE(SoundPlaying("SE_s4z2_machine")) << "heard only while the close-up is open";
    OpenZoom("Target_zoom_2");
    EXPECT_TRUE(SoundPlaying("SE_s4z2_machine"));

    Carry("inventory_coal", "Coal");
    ASSERT_TRUE(Click("z2_Target_use_coal"));
    EXPECT_TRUE(Wagon().m_bCoalUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_coal"));
    Seconds(2.0);
    EXPECT_FALSE(Wagon().m_bZoom2);
    EXPECT_FALSE(Targeted("Target_zoom_2"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(CoalWagon, TapeLeavesOnTheLastOfItsFourUsesInEitherOrder)
{
    // The tape has one use in the wagon and three in the cab. Neither scene can tell from its own
    // count alone that the tape is finished, so both orders are played and the tape must survive
    // until the second scene is done.
    for (const bool wagonFirst : {true, false}) {
        SCOPED_TRACE(wagonFirst ? "wagon first" : "cab first");
        NewGame();
        GiveItem("inventory_masking_tape", "Masking Tape");
        GiveItem("inventory_valve", "Valve");
        auto useInWagon = [&] {
            SwitchTo(STATE_SCREEN_04);
            Seconds(1.5);
            OpenZoom("Target_zoom_2");
            Carry("inventory_masking_tape");
            ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
            EXPECT_TRUE(Wagon().m_bMaskingTapeUsed);
        };
        auto useInCab = [&] {
            SwitchTo(STATE_SCREEN_13);
            Seconds(1.5);
            OpenZoom("Target_zoom_2");
            // In the cab the valve is fitted and clicked before the tape goes on it. The three
            // uses follow each other without carrying the tape again, so it stays on the cursor
            // between them.
            Carry("inventory_valve");
            ASSERT_TRUE(Click("z2_Target_use_valve"));
            ASSERT_TRUE(Click("z2_valve_ani"));
            Carry("inventory_masking_tape");
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
            EXPECT_EQ(Cab().m_iMaskingTapeUsed, 3);
        };
        if (wagonFirst) {
            useInWagon();
            EXPECT_TRUE(app->Inventory().HasItem("inventory_masking_tape"));
            useInCab();
        } else {
            useInCab();
            EXPECT_TRUE(app->Inventory().HasItem("inventory_masking_tape"));
            // The cab may leave the tape on the cursor when it still has a use to come, so the
            // hand is emptied before changing scenes. The other order needs no such step, since
            // the wagon puts the tape back in its slot.
            app->GameCursor().AttachWidget(nullptr, 0, false);
            useInWagon();
        }
        EXPECT_FALSE(app->Inventory().HasItem("inventory_masking_tape"));
        EXPECT_EQ(Carried(), "");
    }
}

TEST_F(CoalWagon, DoorsOpenOnceWhenThePuzzlesAreSolved)
{
    NewGame();
    // States 2 and 7 are the ones in which the wagon counts the two puzzles as solved. They are
    // set before the scene is entered, so that the entry itself finds them and opens both doors.
    Scene<TScreen_04P1>(STATE_SCREEN_04P1).m_iCurState = 2;
    Scene<TScreen_04P2>(STATE_SCREEN_04P2).m_iCurState = 7;
    SwitchTo(STATE_SCREEN_04);
    Seconds(1.0);
    EXPECT_TRUE(Wagon().m_bDoorTo05Opened);
    EXPECT_TRUE(Wagon().m_bDoorTo15Opened);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_04\\door_to_05_open.xml"));
    EXPECT_TRUE(Visible("Target_Screen_05"));
    EXPECT_TRUE(Visible("Target_Screen_13"));
    EXPECT_FALSE(Visible("Target_Screen_04_p1"));
    EXPECT_FALSE(Visible("light_closed"));
    EXPECT_FALSE(Visible("p2_krishk"));
    // Gives the opening animations time to end, so that one found playing after the return would
    // have been started anew.
    Seconds(2.0);
    SwitchTo(STATE_SCREEN_13);
    SwitchTo(STATE_SCREEN_04);
    Seconds(1.0);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Screen_04\\door_to_05_open.xml")) << "the doors open once";
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Screen_04\\door_to_15_open.xml"));
}

TEST_F(CoalWagon, SaveRecordKeepsItsNamesOrderAndTheZoomThreeFlagOut)
{
    EnterWagon();
    OpenZoom("Target_zoom_3");
    // The fields are set directly to values that differ from a new game's. Leaving for the cab
    // then writes the record that is read below.
    Wagon().m_iScoopUsed = 2;
    Wagon().m_bTrashClick[2] = true;
    SwitchTo(STATE_SCREEN_13);
    TiXmlElement* r = SavedRecord("Screen_04State", "Screen_04State");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> names;
    // Walks the attributes in the order they were written, so the comparison catches a moved,
    // renamed or added field as well as a lost one. The wheel and debris entries alternate by
    // index, and the flag for zoom 3 is absent although that zoom is open.
    for (const TiXmlAttribute* a = r->FirstAttribute(); a; a = a->Next())
        names.push_back(a->Name());
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bDoorTo05Opened", "m_bDoorTo15Opened", "m_bEmptyOilerTaken",
        "m_bMaskingTapeTaken", "m_bCoalTaken", "m_bTweezersUsed", "m_bMaskingTapeUsed", "m_bDoorClicked",
        "m_bButtonClicked", "m_bCoalUsed", "m_bKrishkClicked", "m_bRightCodeEntered", "m_bGloveUsed",
        "m_bNippersTaken", "m_bSS1Used", "m_bLensTaken", "m_bUseSS1Played", "m_iScoopUsed", "m_iSpadeUsed",
        "m_Code0", "m_bTrashClick0", "m_Code1", "m_bTrashClick1", "m_Code2", "m_bTrashClick2", "m_Code3",
        "m_bTrashClick3"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Saved("Screen_04State", "Screen_04State", "m_iScoopUsed"), "2");
    EXPECT_EQ(Saved("Screen_04State", "Screen_04State", "m_bTrashClick2"), "1");
    // Wheel 1 was never touched, so its saved target is still the starting 8.
    EXPECT_EQ(Saved("Screen_04State", "Screen_04State", "m_Code1"), "8.000000");

    // Within the run zoom 3 reopens; after a load it does not.
    SwitchTo(STATE_SCREEN_04);
    EXPECT_TRUE(Wagon().m_bZoom3Open);
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_04);
    EXPECT_FALSE(Wagon().m_bZoom3Open);
    EXPECT_EQ(Wagon().m_iScoopUsed, 2);
}

TEST_F(CoalWagon, BackToTheDiningCarOnlyWithEmptyHands)
{
    EnterWagon();
    Carry("inventory_scoop", "Scoop");
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    // The click reaches the way back, but the scene does not change while the scoop is on the
    // cursor. The same click works once the hand is empty.
    EXPECT_EQ(app->State(), STATE_SCREEN_04) << "an item in hand keeps the player here";
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_03);
}

TEST_F(CoalWagon, TesterProfileGetsTheLensTheCodeTaskAndTheItemsOnEveryEntry)
{
    // Registers Tess as a tester's profile name. The list stays in force for the whole test, so
    // the second game below differs only in the name it is started with.
    app->SetDeveloperNames({"Tess"}, {});
    NewGame(1, "Tess");
    SwitchTo(STATE_SCREEN_04);
    EXPECT_TRUE(app->HasLens());
    EXPECT_TRUE(app->HasJournalTask(kCodeTask));
    for (const char* item : {"inventory_scoop", "inventory_spade", "inventory_tweezers", "inventory_masking_tape",
                             "inventory_coal", "inventory_glove"})
        EXPECT_TRUE(app->Inventory().HasItem(item)) << item;
    // Takes the lens away again, since otherwise its presence after the return would not show that
    // it is granted on each entry.
    app->SetHasLens(false);
    SwitchTo(STATE_SCREEN_13);
    SwitchTo(STATE_SCREEN_04);
    EXPECT_TRUE(app->HasLens()) << "again on the next entry";

    NewGame(1, "Player");
    SwitchTo(STATE_SCREEN_04);
    EXPECT_FALSE(app->HasLens()) << "an ordinary player gets nothing";
    EXPECT_FALSE(app->Inventory().HasItem("inventory_scoop"));
}

TEST_F(CoalWagon, HostileCountersInASaveStayInRange)
{
    EnterWagon();
    SwitchTo(STATE_SCREEN_13);
    TiXmlElement* r = SavedRecord("Screen_04State", "Screen_04State");
    ASSERT_NE(r, nullptr);
    // The record is changed after the wagon has written it and before it is entered again, which
    // shows that entering reads the record even without a load of the game.
    r->SetAttribute("m_iScoopUsed", "99");
    r->SetAttribute("m_iSpadeUsed", "-5");
    r->SetAttribute("m_Code2", "nan");
    r->SetAttribute("m_Code3", "1e30");
    SwitchTo(STATE_SCREEN_04);
    // The counters are clamped to their ranges: 99 becomes the four uses of the scoop and -5
    // becomes 0. The wheel targets are refused instead, so wheels 2 and 3 keep their 0 and 3.
    EXPECT_EQ(Wagon().m_iScoopUsed, 4);
    EXPECT_EQ(Wagon().m_iSpadeUsed, 0);
    EXPECT_FLOAT_EQ(Wagon().m_wheels.Target(2), 0.0f);
    EXPECT_FLOAT_EQ(Wagon().m_wheels.Target(3), 3.0f);
}

TEST_F(CoalWagon, WidgetsFollowTheProgressOfTheWagonAndItsNeighbours)
{
    // One situation: its name for the failure trace, a function that puts the scenes into that
    // state, and the widgets to look at with whether each should be visible. Widgets left out of
    // the list are not checked.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::vector<std::pair<const char*, bool>> visible;
    };
    const std::vector<Case> cases = {
        {"a new game", [] {},
         {{"Target_zoom_1", false}, {"Target_SS1", false}, {"Target_zoom_2", true}, {"Target_zoom_3", true},
          {"Target_Screen_04_p1", true}, {"Target_Screen_04_p2", false}, {"Target_Screen_05", false},
          {"Target_Screen_13", false}, {"light_closed", true}, {"p2_krishk", true}, {"bucket", true},
          {"Particle_zoom_1", false}, {"Particle_zoom_3", true}}},
        {"the lens used, the coal and the oiler taken",
         [this] {
             Wagon().m_bSS1Used = true;
             Wagon().m_bCoalTaken = true;
             Wagon().m_bEmptyOilerTaken = true;
         },
         {{"Target_zoom_1", true}, {"Target_Screen_04_p2", true}, {"Particle_Screen_04_p2", true},
          {"Target_zoom_3", false}, {"bucket", false}, {"bucket_coal_sh", false}, {"Particle_zoom_1", true},
          {"Particle_zoom_3", false}}},
        {"the lens taken before the hub's cut-scene", [this] { Wagon().m_bLensTaken = true; },
         {{"Target_zoom_2", false}, {"Particle_zoom_2", true}}},
        {"the lens taken after the hub's cut-scene",
         [this] {
             // Taking the lens hides the stoker's close-up, and the flag in the hub brings it
             // back. The case before this one has the same lens flag without the hub's, so the
             // pair isolates its effect.
             Wagon().m_bLensTaken = true;
             Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer2Shown = true;
         },
         {{"Target_zoom_2", true}}},
        {"both puzzles solved",
         [this] {
             // The second puzzle's target appears only after the lens has been used. Setting that
             // flag here makes sure the target is hidden because the puzzle is solved, and not
             // because it was never reachable.
             Wagon().m_bSS1Used = true;
             Scene<TScreen_04P1>(STATE_SCREEN_04P1).m_iCurState = 2;
             Scene<TScreen_04P2>(STATE_SCREEN_04P2).m_iCurState = 7;
         },
         {{"Target_Screen_04_p1", false}, {"Particle_Screen_04_p1", false}, {"Target_Screen_04_p2", false},
          {"Particle_Screen_04_p2", false}, {"Target_Screen_05", true}, {"Target_Screen_13", true},
          {"light_closed", false}, {"p2_krishk", false}}},
        {"the bug lock started, not solved", [this] { Scene<TScreen_04P1>(STATE_SCREEN_04P1).m_iCurState = 1; },
         {{"Target_Screen_04_p1", true}, {"Target_Screen_05", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case clears the flags of the one before. The state is set before the
        // switch, so the wagon works out its widgets from it on entry.
        NewGame();
        c.set();
        SwitchTo(STATE_SCREEN_04);
        for (const auto& [widget, shown] : c.visible)
            EXPECT_EQ(Visible(widget), shown) << widget;
    }
}

TEST_F(CoalWagon, SparklesFollowDifficultyButTheLensSpotDoesNot)
{
    const struct {
        int difficulty;
        bool zoomSparkle;
    } cases[] = {{1, true}, {2, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        EnterWagon(c.difficulty);
        app->SetHasLens(true);
        Frames(1);
        // The sparkles over the zooms and the puzzles show at difficulty 1 and are gone at 2 and
        // 3. The one on the lens spot is checked at all three.
        EXPECT_EQ(Visible("Particle_zoom_2"), c.zoomSparkle);
        EXPECT_EQ(Visible("Particle_Screen_04_p1"), c.zoomSparkle);
        EXPECT_TRUE(Visible("Particle_SS1"));
        EXPECT_TRUE(Wagon().IsSecondSightAvailable());
    }
}

TEST_F(CoalWagon, HintsFollowTheWagonsOrder)
{
    EnterWagon();
    HintRecorder hints;
    // The recorder stands in for the hint manager and keeps the last hint: one or two widget
    // names, or a point. It is cleared before each new request so that an old hint cannot pass for
    // a new one.
    Wagon().SetHintManager(&hints);
    app->SetHasLens(true);
    Frames(1);
    EXPECT_TRUE(Wagon().MakeHint()) << "the open lens spot first";
    EXPECT_EQ(hints.first, "Target_SS1");
    EXPECT_EQ(hints.second, "GAMEMENU_L_SS_glow_ani");

    UseLens();
    hints.Clear();
    // The return value does not say whether a hint was given: here it is false, yet the zoom's
    // target has been recorded.
    EXPECT_FALSE(Wagon().MakeHint()) << "outside the zooms the answer is false";
    EXPECT_EQ(hints.first, "Target_zoom_1");

    OpenZoom("Target_zoom_1");
    hints.Clear();
    EXPECT_TRUE(Wagon().MakeHint());
    EXPECT_EQ(hints.first, "z1_Target_click_krishk");
    // The lid lifted and no code task: the close control, not the wheels.
    ASSERT_TRUE(Click("z1_Target_click_krishk"));
    hints.Clear();
    EXPECT_FALSE(Wagon().MakeHint());
    // A hint at a point leaves the widget name empty, so the coordinates are what identifies it.
    EXPECT_EQ(hints.first, "");
    EXPECT_EQ(std::make_pair(hints.x, hints.y), std::make_pair(112, 273));
    app->AddJournalTask(kCodeTask);
    for (int i = 0; i < 2; ++i) {
        app->HintWindow().ShowText("-", "0xFFFFFFFF");
        hints.Clear();
        EXPECT_TRUE(Wagon().MakeHint());
        EXPECT_NE(app->HintWindow().Text().find("Number 7915"), std::string::npos) << "every time it is asked";
        // Wheel 0 already shows its 0, so the first one that is off is wheel 1, at 8 instead of 7.
        // Its widget carries the number 2.
        EXPECT_EQ(hints.first, "z1_code_B2");
    }
    TurnWheel(2, 8);
    Seconds(1.0);
    hints.Clear();
    EXPECT_TRUE(Wagon().MakeHint());
    EXPECT_EQ(hints.first, "z1_code_B3") << "the first wheel not at its digit";
    // These clicks complete the code with the task in hand, so the box opens during the following
    // second and the hints move on from the wheels to what lies inside.
    TurnWheel(3, 7);
    Seconds(1.0);
    hints.Clear();
    EXPECT_TRUE(Wagon().MakeHint()) << "the tape in the open box is a pickable object";
    EXPECT_TRUE(HintInside(hints, "z1_masking_tape")) << hints.x << "," << hints.y;
    ASSERT_TRUE(Click("z1_masking_tape"));
    Seconds(1.0);
    hints.Clear();
    EXPECT_TRUE(Wagon().MakeHint());
    // With the tape gone, the first piece of debris is next: all four must go before the glove can
    // be used.
    EXPECT_EQ(hints.first, "z1_click1");
}

TEST_F(CoalWagon, StokerHintsWaitForTheHubsCutScene)
{
    EnterWagon();
    HintRecorder hints;
    Wagon().SetHintManager(&hints);
    // Both items are in the inventory from the start, so the order of the hints below comes from
    // the progress of the scene and not from what the player has found.
    GiveItem("inventory_tweezers", "Tweezers");
    GiveItem("inventory_masking_tape", "Masking Tape");
    OpenZoom("Target_zoom_2");
    EXPECT_TRUE(Wagon().MakeHint());
    EXPECT_EQ(hints.first, "z2_Target_use_tweezers");
    Carry("inventory_tweezers");
    ASSERT_TRUE(Click("z2_Target_use_tweezers"));
    ASSERT_TRUE(Click("z2_lens"));
    Seconds(2.0);
    ASSERT_FALSE(Wagon().m_bZoom2);
    EXPECT_FALSE(Visible("Target_zoom_2")) << "hidden until the hub's villain cut-scene";
    hints.Clear();
    // The answer is not checked, as other parts of the wagon may still have something to hint at.
    // What matters is that the hidden close-up is not the one suggested.
    Wagon().MakeHint();
    EXPECT_NE(hints.first, "Target_zoom_2") << "no door or tape hint before the cut-scene";

    Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer2Shown = true;
    // The flag is set from outside while the wagon is running. A single frame is enough for the
    // scene to notice it and show the target again.
    Frames(1);
    EXPECT_TRUE(Visible("Target_zoom_2"));
    hints.Clear();
    EXPECT_FALSE(Wagon().MakeHint());
    EXPECT_EQ(hints.first, "Target_zoom_2");
    OpenZoom("Target_zoom_2");
    hints.Clear();
    EXPECT_TRUE(Wagon().MakeHint());
    EXPECT_EQ(hints.first, "z2_door");
}

TEST_F(CoalWagon, PendingWorkVisitsEachSceneOnce)
{
    NewGame();
    TScreen_04& wagon = Wagon();
    // 104 is the wagon's own entry in the list of visited scenes. Finding itself there ends the
    // search at once, which keeps scenes that lead to one another from asking in circles.
    std::vector<int> visited{104};
    EXPECT_FALSE(wagon.HasPendingActions(visited)) << "a listed scene answers false";
    app->SetHasLens(true);
    visited.clear();
    // An owned lens that has not yet been used on the wagon's spot counts as work still to be
    // done.
    EXPECT_TRUE(wagon.HasPendingActions(visited));
    app->SetHasLens(false);
    visited.clear();
    wagon.HasPendingActions(visited);
    // The call adds the wagon to the list by itself, and exactly once, even when the search goes
    // on through its neighbours.
    EXPECT_EQ(std::count(visited.begin(), visited.end(), 104), 1);
    std::vector<int> screens;
    wagon.CollectScreens(screens);
    EXPECT_EQ(std::count(screens.begin(), screens.end(), 104), 1);
    EXPECT_EQ(std::count(screens.begin(), screens.end(), 1042), 0) << "the wire puzzle is not collected";
}

} // namespace
} // namespace gvtest
