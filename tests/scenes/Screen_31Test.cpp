// The town square: the cut-scene of the first visit, the traces cut in any order, the line
// that counts them, the horse shod and harnessed (also across a save mid-animation), the
// bread stall's two clicks, the hints and the save record.
#include "scenes/castle/Screen_31.h"
#include "tests/scenes/CastleTest.h"

namespace gvtest {
namespace {

// Plays the town square from the first visit to the ride out, driving it by clicks and used items
// and reading flags, targets, inventory and spoken lines. The suitcases give the yoke and harness,
// the stall the beater and tasty apple, and the apple opens the way to the horse, whose zoom needs
// horseshoe, nail, beater, yoke and harness in that order. Waits between steps let an animation
// end, and where a test leaves the wait out, the overlap is what it checks. The hint tests set
// flags directly to reach late states, and the last test fixes the layout of the save record.
class TownSquare : public CastleTest {
protected:
    TScreen_31& S() { return Scene<TScreen_31>(STATE_SCREEN_31); }
    void Enter(int difficulty = 1)
    {
        EnterScene(STATE_SCREEN_31, difficulty);
        Seconds(5); // the first visit's cut-scene and its phrase
    }
    // Leaves zoom 1 open with its cover lifted, which is where the cutting starts.
    void OpenSuitcases()
    {
        ASSERT_TRUE(Click("Target_luggage"));
        Seconds(1.2);
        OpenZoom(1);
        ASSERT_TRUE(Click("z1_scover1"));
        Seconds(1);
    }
    // Takes the scissors anew for each trace, as a cut uses up what the cursor carries. It does
    // not wait for the animation, so two calls in a row overlap. The number counts from 1 and the
    // flags from 0: Cut(3) belongs to m_bScissorsUsed2.
    void Cut(int n)
    {
        ASSERT_TRUE(Click("z1_u_scissors"));
        EXPECT_EQ(Carried(), "z1_u_scissors");
        ASSERT_TRUE(Click("z1_Target_u_scissors" + std::to_string(n)));
    }
};

TEST_F(TownSquare, TheFirstVisitsCutSceneAddsTheTaskAndRunsAgainWhenLeftBeforeItsEnd)
{
    EnterScene(STATE_SCREEN_31);
    EXPECT_FALSE(S().m_bTrailer1Played);
    // The skip widget is the sign that the cut-scene is really on screen and not merely unplayed.
    EXPECT_NE(Widget("TRAILER_31_OLIVIA_DRAWN_TO_CASTLE_skip"), nullptr);
    SwitchTo(STATE_SCREEN_06);
    Seconds(1);
    SwitchTo(STATE_SCREEN_31);
    Seconds(1);
    // Still down a second after coming back, so leaving early did not count as having seen it. The
    // flag and the journal task come only with the full run.
    EXPECT_FALSE(S().m_bTrailer1Played);
    Seconds(4.5); // the start, the phrase and its voice
    EXPECT_TRUE(S().m_bTrailer1Played);
    EXPECT_TRUE(app->HasJournalTask("task_loc_31_Olivia_taken"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(TownSquare, TracesCutThreeOneTwoGiveTheHarnessOnlyWhenTheLastCutEnds)
{
    Enter();
    OpenSuitcases();
    ASSERT_TRUE(Click("z1_Target_make_harness"));
    // The number spoken is the traces left: 3 before any cut, 2 after the first.
    EXPECT_EQ(Line(), "A part of harness. But 3 leather traces are still missing.");
    Cut(3);
    Seconds(1);
    ASSERT_TRUE(Click("z1_Target_make_harness"));
    EXPECT_EQ(Line(), "A part of harness. But 2 leather traces are still missing.");
    Cut(1);
    Cut(2); // while the first of these still plays
    // The flags go up at the click, before the animations end. All three being set is therefore
    // not enough for the harness to appear.
    EXPECT_TRUE(S().m_bScissorsUsed0 && S().m_bScissorsUsed1 && S().m_bScissorsUsed2);
    auto harness = [&] {
        auto& p = S().Pickables();
        return std::any_of(p.begin(), p.end(), [](const auto& o) { return o.widgetName == "z1_harness"; });
    };
    EXPECT_FALSE(harness());
    Frames(5); // the earlier cut's animation ends; the last still plays
    EXPECT_FALSE(harness());
    Seconds(1);
    EXPECT_TRUE(harness());
    // Being listed as pickable would not help if the widget still let clicks pass, so its own
    // property is checked too.
    EXPECT_EQ(Prop("z1_harness", "IgnoreMouseClicks"), "0");
    // The yoke then the harness: the suitcases close for good.
    ASSERT_TRUE(Click("z1_yoke"));
    Seconds(1.2);
    EXPECT_TRUE(S().m_bZoom1);
    ASSERT_TRUE(Click("z1_harness"));
    Seconds(2.5);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_TRUE(Has("inventory_harness") && Has("inventory_yoke"));
}

TEST_F(TownSquare, TraceNumbersOutsideTheThreeIndexNothing)
{
    // Only the whole suffix 1, 2 or 3 counts, and anything else gives 0. The case "12" guards
    // against reading just its first or last digit.
    const struct {
        const char* name;
        int number;
    } cases[] = {{"z1_Target_u_scissors1", 1}, {"z1_Target_u_scissors3", 3}, {"z1_Target_u_scissors0", 0},
                 {"z1_Target_u_scissors4", 0}, {"z1_Target_u_scissors12", 0}, {"z1_Target_u_scissors", 0},
                 {"z1_Target_u_scissors-1", 0}, {"Target_horse", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TScreen_31::TraceNumber(c.name), c.number) << c.name;
    NewGame();
    // Compares addresses: the caller gets a pointer to the member itself. Number 1 gives the first
    // flag, and a number outside the row gives null, so a caller has to check before writing.
    EXPECT_EQ(S().FlagRow(1), &S().m_bScissorsUsed0);
    EXPECT_EQ(S().FlagRow(5), nullptr);
    EXPECT_EQ(S().FlagRow(-1), nullptr);
}

TEST_F(TownSquare, TheStallBoxOpensInTwoClicksAndRefusesTheSecondWhileTheFirstPlays)
{
    Enter();
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_Target_click"));
    // This click comes while the first animation plays. It is still reported as handled, but the
    // counter stays at 1, and only the click after the wait brings it to 2.
    ASSERT_TRUE(Click("z2_Target_click"));
    EXPECT_EQ(S().m_iZ2Click, 1);
    Seconds(1);
    ASSERT_TRUE(Click("z2_Target_click"));
    EXPECT_EQ(S().m_iZ2Click, 2);
    EXPECT_EQ(Line(), "Stall for selling bread products and nuts.");
    Seconds(1);
    ASSERT_TRUE(Click("z2_beater"));
    Seconds(1.2);
    // The beater and the apple are both needed: with the second one taken, the zoom closes and its
    // target goes for good.
    ASSERT_TRUE(Click("z2_tasty_apple"));
    Seconds(2.5);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
}

TEST_F(TownSquare, TheHorseIsShodAndHarnessedAndASaveDuringTheHarnessStillOpensTheRoad)
{
    Enter();
    ASSERT_TRUE(Click("Target_horse"));
    EXPECT_EQ(Line(), "If I want to ride to the castle the horse should be harnessed, but  it is angry on something. "
                      "maybe something tasty will calm it down.");
    Use("inventory_tasty_apple", "Target_horse", "Tasty Apple");
    EXPECT_TRUE(S().m_bTastyAppleUsed);
    // Checked before the wait: the target of zoom 3 is there as soon as the apple is used, not
    // when the animation ends.
    EXPECT_EQ(TargetKind("Target_zoom_3"), 13);
    Seconds(1.2);
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_Target_use_beater"));
    EXPECT_EQ(Line(), "Poor horse. It can not walk on the leg.");
    Seconds(1.2);
    // The first bare click brings only the line about the leg. The second one, after the wait,
    // yields the nail.
    ASSERT_TRUE(Click("z3_Target_use_beater"));
    Seconds(1.5);
    EXPECT_TRUE(Has("inventory_nail"));
    // Too early on purpose: without the horseshoe the nail is refused and has to be back in the
    // bar, or the horse could never be shod.
    Use("inventory_nail", "z3_Target_use_beater");
    EXPECT_EQ(Line(), "A horseshoe should be put first, then fixated with nails.");
    Seconds(0.5);
    EXPECT_TRUE(Has("inventory_nail"));
    Use("inventory_horseshoe", "z3_Target_use_beater", "Horseshoe");
    Seconds(1.2);
    Use("inventory_nail", "z3_Target_use_beater");
    Seconds(1.2);
    Use("inventory_beater", "z3_Target_use_beater", "Beater");
    Seconds(1.2);
    EXPECT_TRUE(S().m_bBeaterUsed);
    EXPECT_TRUE(S().m_bZoom3); // the harness is still to come
    // The same rule for the second pair: a harness before the yoke is refused, and the same
    // harness is used again below.
    Use("inventory_harness", "z3_Target_use_harness_yoke", "Harness");
    EXPECT_EQ(Line(), "A yoke should be put before harnessing a horse.");
    Seconds(0.5);
    Use("inventory_yoke", "z3_Target_use_harness_yoke", "Yoke");
    Seconds(1.2);
    Use("inventory_harness", "z3_Target_use_harness_yoke");
    // A few frames put the reload inside the harness animation, after the click but before its end
    // has opened the road.
    Frames(3);
    ASSERT_TRUE(Reload()); // "z3_use_harness.xml" is playing
    EXPECT_EQ(app->State(), STATE_SCREEN_31);
    EXPECT_FALSE(HasTarget("Target_Screen_32"));
    // The rest of the animation has to run out after the load. Its end brings the road's target
    // and the line and closes the zoom; if that end were lost with the save, the player would be
    // stuck here.
    Seconds(2.5);
    EXPECT_EQ(TargetKind("Target_Screen_32"), 13);
    EXPECT_EQ(Line(), "A horse is ready to go, let's ride this wagon straight to the castle.");
    EXPECT_FALSE(S().m_bZoom3);
    EXPECT_FALSE(HasTarget("Target_zoom_3"));
    ASSERT_TRUE(Click("Target_Screen_32"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_32);
}

TEST_F(TownSquare, HintsPointAtTheNextStepAndAFinishedZoomAtItsClose)
{
    Enter();
    HintRecorder hints;
    // In the hint tests the result is true when the hint shows a step to do right here, and false
    // when it only leads into or out of a zoom or finds nothing.
    EXPECT_TRUE(Hint(hints));
    EXPECT_EQ(hints.first, "Target_luggage");
    ASSERT_TRUE(Click("Target_luggage"));
    Seconds(1.2);
    EXPECT_FALSE(Hint(hints));
    EXPECT_EQ(hints.first, "Target_zoom_1");
    OpenZoom(1);
    EXPECT_TRUE(Hint(hints)); // the yoke lies there, at its own point
    EXPECT_EQ(hints.x, 536);
    EXPECT_EQ(hints.y, 140);
    // A click where the hint's sparkle lands takes the yoke, not the scissors beside it.
    ClickAtLayout(HintSparklePoint());
    // The scissors would hang on the cursor, while the yoke goes to the bar, so an empty cursor
    // tells which of the two was hit.
    EXPECT_EQ(Carried(), "");
    Seconds(1.2);
    EXPECT_TRUE(S().m_bYokeTaken);
    EXPECT_TRUE(Hint(hints));
    EXPECT_EQ(hints.first, "z1_scover1");
    // Marks all the work in zoom 1 as done without playing it. The hint then has only the way out
    // to show, given as a point and not as a widget.
    S().m_bSCover1Clicked = S().m_bScissorsUsed0 = S().m_bScissorsUsed1 = S().m_bScissorsUsed2 = true;
    S().m_bHarnessTaken = true;
    EXPECT_FALSE(Hint(hints));
    EXPECT_EQ(hints.x, 112);
    EXPECT_EQ(hints.y, 273);
}

// A shod horse with the yoke or the harness still in the bar: the square's hint leads into
// zoom 3 and zoom 3's to the harness spot, as the pending-work check says; with neither left
// there is nothing to do.
TEST_F(TownSquare, TheYokeOrHarnessLeftInTheBarLeadsTheHintIntoTheHorsesZoom)
{
    const struct {
        const char* name;
        bool yokeUsed;
        const char* inBar; // "" for nothing
        const char* square;
        const char* zoom;
    } cases[] = {
        {"the yoke", false, "inventory_yoke", "Target_zoom_3", "z3_Target_use_harness_yoke"},
        {"the harness", true, "inventory_harness", "Target_zoom_3", "z3_Target_use_harness_yoke"},
        {"neither", true, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        TScreen_31& s = S();
        // Sets by hand everything that comes before the yoke, so the yoke or the harness is the
        // only work left and nothing earlier can draw the hint.
        s.m_bLuggageClicked = s.m_bTastyAppleUsed = s.m_bYokeTaken = s.m_bSCover1Clicked = true;
        s.m_bScissorsUsed0 = s.m_bScissorsUsed1 = s.m_bScissorsUsed2 = s.m_bHarnessTaken = true;
        s.m_iZ2Click = 2;
        s.m_bBeaterTaken = s.m_bTastyAppleTaken = true;
        s.m_bZ3LegUpPlayed = s.m_bZ3HorseshoeFallPlayed = true;
        s.m_bHorseshoeUsed = s.m_bNailUsed = s.m_bBeaterUsed = true; // shod
        s.m_bYokeUsed = c.yokeUsed;
        if (*c.inBar)
            GiveItem(c.inBar, c.inBar);
        // Using the apple would have added this target. Setting the flag directly skips that, so
        // it is added here.
        s.AddTargetObject("Target_zoom_3", 13);
        std::vector<int> visited;
        // An empty string begins with the zero character, so the right side is false for "neither"
        // and true for the other two cases.
        EXPECT_EQ(s.HasPendingActions(visited), *c.inBar != 0);
        HintRecorder hints;
        EXPECT_FALSE(Hint(hints));
        EXPECT_EQ(hints.first, c.square);
        if (!*c.inBar)
            continue;
        OpenZoom(3);
        EXPECT_TRUE(Hint(hints));
        EXPECT_EQ(hints.first, c.zoom);
    }
}

TEST_F(TownSquare, TheRecordHoldsTheMembersInOrderThenTheAnimations)
{
    Enter();
    // Leaves the scene first, so that the record read next is the one written for it.
    SwitchTo(STATE_SCREEN_06);
    TiXmlElement* r = SavedRecord("Screen_31State", "Screen_31State");
    ASSERT_NE(r, nullptr);
    // The vectors are compared element by element, so a member that is moved, renamed or dropped
    // fails here just as a missing one does.
    const std::vector<std::string> names = {
        "version",          "m_bZoom1",          "m_bZoom2",         "m_bZoom3",           "m_bYokeTaken",
        "m_bCh2Clicked",    "m_bSCover1Clicked", "m_bScissorsUsed0", "m_bScissorsUsed1",   "m_bScissorsUsed2",
        "m_bHarnessTaken",  "m_iZ2Click",        "m_bBeaterTaken",   "m_bTastyAppleTaken", "m_bZ3LegUpPlayed",
        "m_bZ3HorseshoeFallPlayed", "m_bHorseshoeUsed", "m_bNailUsed", "m_bBeaterUsed",   "m_bYokeUsed",
        "m_bHarnessUsed",   "m_bTrailer1Played", "m_bLuggageClicked", "m_bTastyAppleUsed"};
    EXPECT_EQ(AttributeNames(r), names);
    // One child for each animation, then the base game's element, which has to stay last.
    const std::vector<std::string> children = {
        "luggage_fall",   "horse_happy",    "z1_open_scover", "z1_click_ch2",     "z1_u_scissors1",
        "z1_u_scissors2", "z1_u_scissors3", "z2_click1",      "z2_click2",        "z3_leg_up",
        "z3_horseshoe_fall", "z3_shake_nails", "z3_use_horseshoe", "z3_use_nails", "z3_use_beater",
        "z3_use_yoke",    "z3_use_harness", "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(r), children);
    // The outer element has the same name as the record inside it, which is why that name appears
    // again as its first child.
    const std::vector<std::string> outer = {"Screen_31State", "HiddenObjectsList", "HiddenObjectsListPic",
                                            "EffectsManager", "InGameMenu", "HintWindow"};
    EXPECT_EQ(ChildNames(app->GetSaveRootElement()->FirstChildElement("Screen_31State")), outer);
}

} // namespace
} // namespace gvtest
