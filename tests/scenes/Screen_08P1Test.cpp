// The mannequin puzzle: the props that start it, the joints' steps and springs, the win on
// the swinging angles, the pose geometry, the skip, the invitation and the save record.
#include "scenes/firstcity/Screen_08P1.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <cmath>

namespace gvtest {
namespace {

// Checks the mannequin puzzle from the two props that start it to the invitation and the return to
// the square. A click on a joint changes its step and its spring's target; the spring then swings
// towards that target over the following frames, and the win is judged on where the springs stand.
// So tests wait after the last click, or write spring positions directly. The pose test feeds
// ComputeJointPose() its own joints and boxes and needs no scene, and the save tests edit the
// stored record and reload it.
class Mannequins : public SceneTest {
protected:
    TScreen_08P1& S() { return Scene<TScreen_08P1>(STATE_SCREEN_08P1); }

    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_08P1);
        Seconds(1);
    }
    // Both props go to the same target, so the carried item alone decides which one is put in.
    void PutIn(const char* item, const char* name)
    {
        Carry(item, name);
        ASSERT_TRUE(Click("Target_click_manequins"));
    }
    void Start()
    {
        PutIn("inventory_fan", "Fan");
        PutIn("inventory_bonnet", "Bonnet");
        ASSERT_EQ(S().m_iCurState, 1);
    }
    // Joint names have their first underscore at index 2, as in "A1_forearm";
    // "Target_click_manequins" has it at 6 and "ticet" has none, so neither is counted.
    int JointTargets()
    {
        int n = 0;
        for (const auto& t : S().Targets())
            n += t.widgetName.find('_') == 2 ? 1 : 0;
        return n;
    }
    // Returns a reference into the scene's own vector, so a test can move a spring through it. An
    // unknown name throws, because there is no joint to refer to.
    TMannequinJoint& Joint(const std::string& name)
    {
        for (auto& j : S().m_vWidgetAngel)
            if (j.name == name)
                return j;
        throw std::runtime_error("no joint " + name);
    }
};

TEST_F(Mannequins, TheFanAndTheBonnetInEitherOrderStartThePuzzle)
{
    for (bool fanFirst : {true, false}) {
        SCOPED_TRACE(fanFirst);
        Enter();
        if (fanFirst)
            PutIn("inventory_fan", "Fan");
        else
            PutIn("inventory_bonnet", "Bonnet");
        // One prop alone changes neither the state nor the targets, whichever it is; the joints
        // become clickable with the second.
        EXPECT_EQ(S().m_iCurState, 0);
        EXPECT_EQ(JointTargets(), 0);
        if (fanFirst)
            PutIn("inventory_bonnet", "Bonnet");
        else
            PutIn("inventory_fan", "Fan");
        EXPECT_EQ(S().m_iCurState, 1);
        EXPECT_TRUE(app->HintManager().IsSkipMode());
        EXPECT_EQ(JointTargets(), 8);
        EXPECT_FALSE(app->Inventory().HasItem("inventory_fan"));
        EXPECT_FALSE(app->Inventory().HasItem("inventory_bonnet"));
    }
}

TEST_F(Mannequins, StepsRunZeroOneMinusTwoMinusOneZero)
{
    // The three numbers after the parent are the joint's angles, and the last is its starting
    // place among them.
    TMannequinJoint j("A1_forearm", "A1_shoulder", -60, -30, 0, 0);
    // The size of the step picks the angle and a minus sign marks the way back: 1 gives -30, -2
    // gives 0, -1 gives -30 and 0 gives -60. The fifth click begins the round of four again.
    const int steps[] = {1, -2, -1, 0, 1};
    const float targets[] = {-30, 0, -30, -60, -30};
    for (int i = 0; i < 5; ++i) {
        j.OnClick("A1_forearm");
        EXPECT_EQ(j.step, steps[i]);
        EXPECT_EQ(j.spring.target, targets[i]);
    }
    // OnClick() takes the name of the clicked widget and ignores names other than its own.
    j.OnClick("A1_shoulder"); // another joint's click
    EXPECT_EQ(j.step, 1);
    // A start at the third angle is stored as -2, as if reached by clicks, so the next click turns
    // back instead of stepping past the end.
    EXPECT_EQ(TMannequinJoint("x", "", 0, 30, 60, 2).step, -2);
}

TEST_F(Mannequins, TwoClicksOnEachForearmAndOnTheBShouldersSolveIt)
{
    Enter();
    Start();
    // Two clicks take a joint from its first angle to its third. Twelve clicks on six joints are
    // enough; the other two of the eight need none.
    for (const char* joint : {"A1_forearm", "A2_forearm", "B1_forearm", "B2_forearm", "B1_shoulder", "B2_shoulder"})
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(Click(joint)) << joint;
            Frames(1);
        }
    EXPECT_EQ(S().m_iCurState, 1); // the limbs still swing
    Seconds(4);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_EQ(JointTargets(), 0);
    ASSERT_TRUE(Click("ticet"));
    // Taking the ticket starts the ending: the invitation reaches the inventory first, and the
    // scene then returns to the square without another click.
    EXPECT_EQ(S().m_iCurState, 3);
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_theater_invitation"));
    Seconds(2.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_08);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Mannequins, TheWinLooksAtTheSwingingAnglesNotTheTargets)
{
    Enter();
    for (auto& j : S().m_vWidgetAngel) {
        j.spring.position = 0.0f;
        j.spring.target = 30.0f; // aimed elsewhere, standing at 0
    }
    EXPECT_TRUE(S().AllJointsAtRest());
    // The tolerance is 0.01 to either side of 0 and includes the limit itself; -0.0101 lies just
    // outside, and its sign shows that the absolute value counts.
    Joint("B2_hand").spring.position = 0.01f;
    EXPECT_TRUE(S().AllJointsAtRest());
    Joint("B2_hand").spring.position = -0.0101f;
    EXPECT_FALSE(S().AllJointsAtRest());
}

TEST_F(Mannequins, APositiveAngleTurnsCounterClockwiseOnTheScreen)
{
    std::vector<TMannequinJoint> joints = {{"S", "", 0, 0, 0, 0}, {"F", "S", 0, 0, 0, 0}};
    // Both 20 x 20; the shoulder centred on (100, 100), its next joint hangs 20 to its right.
    auto box = [](const std::string& name) {
        TScreen_08P1::TJointBox b;
        b.width = b.height = 20;
        // S is centred on (100, 100) and its pointer lies at (90 + 30, 90 + 10) = (120, 100),
        // which is also the centre of F before anything turns.
        b.left = name == "S" ? 90 : 110;
        b.top = 90;
        b.pointerX = 30;
        b.pointerY = 10;
        return b;
    };
    joints[0].spring.position = 90;
    TScreen_08P1::TJointPose s = TScreen_08P1::ComputeJointPose(joints, 0, box);
    EXPECT_NEAR(s.tx, 100.0f, 1e-3f);
    // The pointer starts 20 to the right of the centre; a quarter turn counter-clockwise puts it
    // 20 above, at y = 80, because y grows downwards on the screen.
    EXPECT_NEAR(s.ty, 80.0f, 1e-3f); // upward on the screen
    joints[1].spring.position = 90;
    TScreen_08P1::TJointPose f = TScreen_08P1::ComputeJointPose(joints, 1, box);
    // The pivot of F is where the turned pointer of S now stands, so a child follows its parent.
    EXPECT_NEAR(f.px, 100.0f, 1e-3f);
    EXPECT_NEAR(f.py, 80.0f, 1e-3f);
    EXPECT_NEAR(f.q, 3.14159265f, 1e-5f); // the parent's angle and its own
    // D = (110 + 30 - 100, 90 + 10 - 80) = (40, 20), turned by pi.
    EXPECT_NEAR(f.tx, 60.0f, 1e-3f);
    // Half a turn makes D (-40, -20), and from the pivot (100, 80) that leads to (60, 60).
    EXPECT_NEAR(f.ty, 60.0f, 1e-3f);
}

TEST_F(Mannequins, ASaveMidMotionComesBackAtTheTargetsAndBadStepsKeepTheStart)
{
    Enter();
    Start();
    ASSERT_TRUE(Click("A2_forearm"));
    Frames(3);
    // The joint must still be swinging here; at rest, position and target would be equal and the
    // save could not show which one it stores.
    ASSERT_NE(Joint("A2_forearm").spring.position, Joint("A2_forearm").spring.target);
    S().SaveState();
    // The record holds the target, 60, and not the angle the limb had reached.
    EXPECT_EQ(Saved("SCREEN_08P1_State", "Screen_08P1", "m_vWidgetAngel4angle"), "60");
    EXPECT_EQ(Saved("SCREEN_08P1_State", "Screen_08P1", "m_vWidgetAngel4cur_pos"), "1");
    ASSERT_TRUE(Reload());
    Frames(1);
    EXPECT_EQ(Joint("A2_forearm").step, 1);
    EXPECT_NEAR(Joint("A2_forearm").spring.position, 60.0f, 1e-3f);

    // Valid steps run from -2 to 1. Even 2 is refused here, although the constructor accepts it as
    // a starting place.
    for (const char* bad : {"2", "-3", "99"}) {
        SCOPED_TRACE(bad);
        SwitchTo(STATE_SCREEN_08);
        SavedRecord("SCREEN_08P1_State", "Screen_08P1")->SetAttribute("m_vWidgetAngel4cur_pos", bad);
        ASSERT_TRUE(Reload());
        SwitchTo(STATE_SCREEN_08P1);
        EXPECT_EQ(Joint("A2_forearm").step, 0);
        // In the first round the record still holds the angle 60, yet the joint aims at 120, its
        // first angle: a bad step discards the saved angle as well.
        EXPECT_EQ(Joint("A2_forearm").spring.target, 120.0f);
    }
}

TEST_F(Mannequins, TheSkipSolvesAndLeavesSkipMode)
{
    Enter();
    Start();
    S().OnSkip();
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // No frame has run since the skip, so the skip must move the springs themselves and not just
    // their targets.
    EXPECT_TRUE(S().AllJointsAtRest());
    EXPECT_TRUE(std::any_of(S().Pickables().begin(), S().Pickables().end(),
                            [](const auto& p) { return p.widgetName == "ticet"; }));
}

// A damaged save's skip time past the int range comes back as a whole number at the next save,
// never through an undefined conversion.
TEST_F(Mannequins, ADamagedSkipTimeIsReadIntoItsRange)
{
    // Time played towards the skip is never negative nor past the base's limit; nan is the
    // constructor's 0.
    const struct {
        // Text put into the record as the skip time; the last case, 12, is an ordinary value that
        // must pass through unchanged.
        const char* saved;
        const char* written;
    } cases[] = {{"1e30", "1000000"}, {"-1e300", "0"}, {"-inf", "0"}, {"inf", "1000000"}, {"nan", "0"}, {"12", "12"}};
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        SwitchTo(STATE_SCREEN_08);
        SavedRecord("SCREEN_08P1_State", "Screen_08P1")->SetAttribute("m_fSkipPassedTime", c.saved);
        ASSERT_TRUE(Reload());
        S().SaveState();
        // Compared as text, so the value must also be written as a plain whole number, without a
        // fraction or an exponent.
        EXPECT_EQ(Saved("SCREEN_08P1_State", "Screen_08P1", "m_fSkipPassedTime"), c.written);
    }
}

} // namespace
} // namespace gvtest
