// The electrified salon (47), its colour picture (47P1), the music store (48) and its hidden
// instruments (48H1): the desk's file and sketch, the trap and the curtain clicked again after the
// gloves, the picture's parts and its win in any order, the part a hot spot's name gives, the
// girl's cut-scenes and the instruments' completion (once), the brush strokes and the door, the
// notes in any order and across a reload, and what a save cannot be trusted with.
#include "game/ui/Trailer.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_47.h"
#include "scenes/bonus/Screen_47P1.h"
#include "scenes/bonus/Screen_48.h"
#include "scenes/bonus/Screen_48H1.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <vector>

namespace gvtest {
namespace {

// Counts every hot spot with this name, so a spot registered twice gives 2. HasTarget() would
// answer true for one and for two alike.
int TargetCount(THiddenObjectGame& scene, const std::string& name)
{
    const auto& t = scene.Targets();
    return int(std::count_if(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; }));
}
bool HasTarget(THiddenObjectGame& scene, const std::string& name)
{
    return TargetCount(scene, name) > 0;
}

// Adds up the counts of all entries with this widget, so an item given twice shows up whether it
// was stacked in one entry or put in a second one. HasItem() gives a plain yes or no and cannot
// tell one from two.
int ItemCount(GameApp& app, const std::string& widget)
{
    int n = 0;
    for (const InventoryItem& i : app.Inventory().Items())
        if (i.inventoryWidgetName == widget)
            n += i.count;
    return n;
}

// ---- the electrified salon ----

class ElectrifiedSalon : public SceneTest {
protected:
    TScreen_47& S() { return Scene<TScreen_47>(STATE_SCREEN_47); }
    TScreen_47P1& P() { return Scene<TScreen_47P1>(STATE_SCREEN_47P1); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_47);
        Seconds(0.8);
    }
    // An ASSERT in a helper like this one leaves the helper and not the test that called it. When
    // a step fails here, the test runs on, and the failures that follow may be mere consequences
    // of the first one.
    void OpenDesk()
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.6);
        ASSERT_TRUE(S().m_bZoom1);
    }
    // Leaves the desk open with the handle used and the box open, but the file and the sketch not
    // yet taken. The order is fixed: the box becomes a hot spot once the handle has been put on
    // the pen's spot.
    void OpenBox()
    {
        OpenDesk();
        Carry("inventory_CE_ornate_handle", "Ornate Handle");
        ASSERT_TRUE(Click("z1_Target_pen"));
        Seconds(0.8);
        ASSERT_TRUE(Click("z1_Target_box"));
        Seconds(0.8);
    }
    void MoveCables()
    {
        ASSERT_TRUE(Click("curtain_closed"));
        Seconds(1.2);
        Carry("inventory_CE_rubber_gloves", "Rubber Gloves");
        ASSERT_TRUE(Click("Target_use_rubber_gloves"));
        Seconds(1.2);
    }
};

// Follows one chain: handle, box, file, sketch. After each link it checks what has become free and
// also what must still be locked, so a step that opens too much fails as well as one that opens
// too little.
TEST_F(ElectrifiedSalon, TheBoxGivesTheFileWhichFreesTheSketchAndTheSketchClosesTheDeskButKeepsItsOpener)
{
    Enter();
    OpenDesk();
    EXPECT_FALSE(Visible("z1_nail_file"));
    EXPECT_FALSE(Visible("z1_picture"));
    // Clicked with nothing in hand the spot gives its remark and stays. The same spot is clicked
    // again below with the handle, and that click does the work.
    ASSERT_TRUE(Click("z1_Target_pen"));
    EXPECT_EQ(app->HintWindow().Text(), "Who broke the drawer's ornate handle?");
    Carry("inventory_CE_ornate_handle", "Ornate Handle");
    ASSERT_TRUE(Click("z1_Target_pen"));
    EXPECT_TRUE(S().m_bOrnateHandleUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_ornate_handle"));
    // The pen's spot goes as the box's spot comes, so the handle step cannot be played twice.
    EXPECT_FALSE(HasTarget(S(), "z1_Target_pen"));
    EXPECT_TRUE(HasTarget(S(), "z1_Target_box"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_Target_box"));
    EXPECT_TRUE(S().m_bBoxClicked);
    EXPECT_TRUE(Visible("box_open"));
    EXPECT_TRUE(HasPickable(S(), "z1_nail_file"));
    EXPECT_FALSE(HasPickable(S(), "z1_picture")) << "the sketch lies under the file";
    EXPECT_FALSE(Visible("z1_picture"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_nail_file"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bNailFileTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_file"));
    EXPECT_TRUE(HasPickable(S(), "z1_picture"));
    ASSERT_TRUE(Click("z1_picture"));
    Seconds(4); // the particle tail and the slow close
    EXPECT_TRUE(S().m_bPictureTaken);
    // No click closes the zoom here: taking the sketch does. The opener has to outlive that,
    // because the note in the desk can still be read.
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_reference_sketch"));
    EXPECT_TRUE(HasTarget(S(), "Target_zoom_1"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    // The desk opens again and its note reads again.
    OpenDesk();
    ASSERT_TRUE(Click("z1_Target_code_note"));
    EXPECT_NE(app->HintWindow().Text().find("Black Widow seems to have written"), std::string::npos);
    // Asked last, so that it covers everything the test has shown up to here.
    EXPECT_EQ(MissingData(), "");
}

// The save is made at the point where the rules differ most between the two things in the desk:
// the file lies ready and the sketch is still locked. A load must come to the same picture as play
// did.
TEST_F(ElectrifiedSalon, ASavedOpenDeskShowsAtOnceWithWhatCanBePickedUp)
{
    Enter();
    OpenBox();
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    ASSERT_EQ(app->State(), STATE_SCREEN_47);
    EXPECT_TRUE(S().m_bZoom1);
    EXPECT_TRUE(Visible("z1_background"));
    EXPECT_TRUE(Visible("z1_nail_file"));
    EXPECT_FALSE(Visible("z1_picture"));
    EXPECT_EQ(Saved("Screen_47State", "Screen_47State", "m_bBoxClicked"), "1");
    // The vectors are compared element by element, so the order counts too. A child record that is
    // added, dropped, renamed or moved in the save makes this fail.
    const std::vector<std::string> anims = {"electrodisaster", "use_rubber_gloves", "z1_ani_pen", "z1_ani_box",
                                            "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(SavedRecord("Screen_47State", "Screen_47State")), anims);
}

TEST_F(ElectrifiedSalon, TheGlovesOpenThePaintingAndTheWayOnShowsOnlyOnceThePuzzleIsSolved)
{
    Enter();
    EXPECT_TRUE(Visible("Particle_click_curtain"));
    EXPECT_FALSE(Visible("Target_Screen_48"));
    ASSERT_TRUE(Click("curtain_closed"));
    EXPECT_TRUE(S().m_bCurtainClosedClicked);
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // "starts with". Any other text gives npos.
    EXPECT_EQ(app->HintWindow().Text().rfind("Ouch! Katherine made a trap?", 0), 0u);
    EXPECT_FALSE(Visible("Particle_click_curtain")) << "the first click refreshes the sparkles at once";
    Seconds(1.2);
    ASSERT_TRUE(Click("Target_use_rubber_gloves"));
    EXPECT_EQ(app->HintWindow().Text(),
              "Electrical charge could be very dangerous. I wonder how could I move aside this cables?");
    // Without the gloves the click has left a remark and nothing more; the way to the picture must
    // not open yet.
    EXPECT_FALSE(HasTarget(S(), "Target_Screen_47_p1"));
    Carry("inventory_CE_rubber_gloves", "Rubber Gloves");
    ASSERT_TRUE(Click("Target_use_rubber_gloves"));
    EXPECT_TRUE(S().m_bRubberGlovesUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_rubber_gloves"));
    EXPECT_FALSE(HasTarget(S(), "Target_use_rubber_gloves"));
    EXPECT_TRUE(HasTarget(S(), "Target_Screen_47_p1"));
    // Moving the cables opens the picture but not the way on. That one waits for the picture's
    // state, which is set further down.
    EXPECT_FALSE(Visible("Target_Screen_48"));
    Seconds(1.2);
    ASSERT_TRUE(Click("Target_Screen_47_p1"));
    Seconds(2);
    ASSERT_EQ(app->State(), STATE_SCREEN_47P1);
    // The solved state is written straight into the picture's scene, which spares this test the
    // clicks on the parts. The salon is then entered again before its hot spots are looked at.
    P().m_iCurState = TScreen_47P1::kSolved;
    SwitchTo(STATE_SCREEN_47);
    Seconds(0.8);
    EXPECT_TRUE(Visible("Target_Screen_48"));
    EXPECT_FALSE(Visible("Target_Screen_47_p1"));
    EXPECT_FALSE(Visible("Particle_Screen_47_p1"));
    ASSERT_TRUE(Click("Target_Screen_48"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_48);
}

// Clicks the curtain at three moments: with the trap unsprung, with the cables live, and with the
// cables moved. The last click must not bring the cables' spot back beside the way to the picture.
TEST_F(ElectrifiedSalon, TheCurtainStaysAHotSpotButNeverMakesTheMovedCablesLiveAgain)
{
    Enter();
    ASSERT_TRUE(Click("curtain_closed"));
    Seconds(1.2);
    ASSERT_TRUE(Click("curtain_closed"));
    // The number matters here: a second click that registered the spot again would give 2, and one
    // use of the gloves might then leave a spot behind.
    EXPECT_EQ(TargetCount(S(), "Target_use_rubber_gloves"), 1);
    Seconds(1.2);
    Carry("inventory_CE_rubber_gloves", "Rubber Gloves");
    ASSERT_TRUE(Click("Target_use_rubber_gloves"));
    Seconds(1.2);
    ASSERT_TRUE(Click("curtain_closed"));
    EXPECT_TRUE(HasTarget(S(), "curtain_closed"));
    EXPECT_FALSE(HasTarget(S(), "Target_use_rubber_gloves"));
    EXPECT_TRUE(HasTarget(S(), "Target_Screen_47_p1"));
}

// The recorder takes the place of the hint manager and keeps the first thing pointed at.
// MakeHint() returning true goes with a target in the salon itself; false comes both when the hint
// points at the desk or the picture and when there is nothing to point at.
TEST_F(ElectrifiedSalon, TheHintFollowsTheTrapThenTheDeskThenThePuzzle)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "curtain_closed");
    ASSERT_TRUE(Click("curtain_closed"));
    GiveItem("inventory_CE_rubber_gloves", "Rubber Gloves");
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_rubber_gloves");
    // With the gloves gone the cables are no longer a step that can be done, so the hint has to
    // move on to the desk.
    app->Inventory().RemoveItem("inventory_CE_rubber_gloves");
    // A desk step whose item is at hand: the hint points at the desk and keeps its charge.
    GiveItem("inventory_CE_ornate_handle", "Ornate Handle");
    hints.Clear();
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_zoom_1");
    // The query adds the ids it passes to this list, so the list is emptied before each later call
    // to start afresh.
    std::vector<int> visited;
    EXPECT_TRUE(S().HasPendingActions(visited));
    app->Inventory().RemoveItem("inventory_CE_ornate_handle");
    hints.Clear();
    // False alone proves little, since the hint at the desk returned false too. The empty target
    // on the next line is what shows that there was nothing to do.
    EXPECT_FALSE(S().MakeHint());
    EXPECT_TRUE(hints.first.empty());
    visited.clear();
    EXPECT_FALSE(S().HasPendingActions(visited));
    // The gloves used and the sketch at hand: the puzzle has work.
    S().m_bRubberGlovesUsed = true;
    GiveItem("inventory_CE_reference_sketch", "Reference Sketch");
    hints.Clear();
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_Screen_47_p1");
    visited.clear();
    EXPECT_TRUE(S().HasPendingActions(visited));
    // Two ids in this order show that the query did not end with the first scene it asked but went
    // on to another.
    EXPECT_EQ(visited, (std::vector<int>{147, 1471}));
}

// ---- the colour picture ----

class SalonPicture : public SceneTest {
protected:
    TScreen_47P1& P() { return Scene<TScreen_47P1>(STATE_SCREEN_47P1); }

    // Sets the codes through a save, enters and lays the sketch on the picture.
    void EnterWithCodes(const std::vector<int>& codes)
    {
        NewGame();
        // The codes are written after the new game has begun and before the picture is entered, so
        // that the entry and the reload both work on them.
        for (int i = 0; i < TScreen_47P1::kParts; ++i)
            P().m_iPaintCode[i] = codes[size_t(i)];
        SwitchTo(STATE_SCREEN_47P1);
        ASSERT_TRUE(Reload());
        Seconds(0.8);
        ASSERT_EQ(app->State(), STATE_SCREEN_47P1);
        // The codes must come through the save unchanged. The tests work out their clicks and
        // layers from the codes they passed in, and a single changed code would make those sums
        // wrong.
        for (int i = 0; i < TScreen_47P1::kParts; ++i)
            ASSERT_EQ(P().m_iPaintCode[i], codes[size_t(i)]);
        // The first click comes without the sketch and must leave the state at 0. The second, with
        // the sketch in hand, starts the puzzle.
        ASSERT_TRUE(Click("Target_picture"));
        EXPECT_EQ(P().m_iCurState, 0);
        Carry("inventory_CE_reference_sketch", "Reference Sketch");
        ASSERT_TRUE(Click("Target_picture"));
        ASSERT_EQ(P().m_iCurState, TScreen_47P1::kInPlay);
        Seconds(0.8);
    }
    // Gives the parts the codes 0, 1, 2, 3, 0, 1 and so on. Part 1 has code 0 and part 4 code 3,
    // so each of the four codes falls on five of the twenty parts, and five parts are right from
    // the start.
    static std::vector<int> Mixed()
    {
        std::vector<int> codes;
        for (int i = 0; i < TScreen_47P1::kParts; ++i)
            codes.push_back(i % TScreen_47P1::kColours);
        return codes;
    }
    // Pads to two digits, the form PartOfSpot() accepts: 5 gives "Target_05" and 12 gives
    // "Target_12".
    static std::string Spot(int n) { return (n < 10 ? "Target_0" : "Target_") + std::to_string(n); }
    // Joins the names of all visible layers instead of stopping at the first. Two layers shown at
    // once give a text such as "_A_B", and none gives an empty one, so both fail a comparison with
    // a single layer.
    std::string ShownLayer(int n)
    {
        std::string shown;
        for (const char* c : {"_A", "_B", "_C", "_O"})
            if (Visible(std::to_string(n) + c))
                shown += c;
        return shown;
    }
};

// A result of 0 means "no part". The table holds numbers on both sides of the range, tails of one
// and three digits, and a wrong beginning. "Target_-1" and "Target_ 1" have the right length but a
// number parser would accept them, so both characters have to be checked as digits.
TEST_F(SalonPicture, OnlyTwoDigitPartNumbersOneToTwentyNameAPart)
{
    const struct {
        const char* name;
        int part;
    } cases[] = {{"Target_01", 1},   {"Target_09", 9},  {"Target_10", 10},     {"Target_20", 20},
                 {"Target_00", 0},   {"Target_21", 0},  {"Target_99", 0},      {"Target_1a", 0},
                 {"Target_-1", 0},   {"Target_ 1", 0},  {"Target_Back", 0},    {"Target_picture", 0},
                 {"Tarxxx_01", 0},   {"Target_1", 0},   {"Target_001", 0},     {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TScreen_47P1::PartOfSpot(c.name), c.part) << c.name;
}

TEST_F(SalonPicture, FourClicksBringAPartBackAndThePartsWaitForTheSketch)
{
    NewGame();
    SwitchTo(STATE_SCREEN_47P1);
    Seconds(0.8);
    // Before the sketch the parts are no hot spots and the painting's spot lies over them.
    EXPECT_FALSE(HasTarget(P(), "Target_01"));
    EXPECT_TRUE(Visible("Target_picture"));
    ASSERT_TRUE(Click("Target_picture"));
    EXPECT_EQ(app->HintWindow().Text().rfind("There is something strange with this picture.", 0), 0u);
    // Begins a new game, so the puzzle part of the test does not build on the click made above.
    EnterWithCodes(Mixed());
    EXPECT_FALSE(Visible("Target_picture"));
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_reference_sketch"));
    // While the puzzle is in play the hint button offers the skip. The tests of the win and of the
    // skip check that this ends with the puzzle.
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(ShownLayer(1), "_A");
    EXPECT_EQ(ShownLayer(4), "_O");
    for (int k = 1; k <= 4; ++k) {
        ASSERT_TRUE(Click("Target_01"));
        // Part 1 starts on "_A", so the clicks show "_B", "_C", "_O" and then "_A" again: k = 4
        // gives 4 % 4 = 0, the starting layer.
        EXPECT_EQ(ShownLayer(1), k % 4 == 0 ? "_A" : k % 4 == 1 ? "_B" : k % 4 == 2 ? "_C" : "_O") << k;
    }
    // Part numbers count from 1 and the codes from 0, so part 1 is index 0. Its code must have
    // wrapped to 0 and not gone on to 4.
    EXPECT_EQ(P().m_iPaintCode[0], 0);
}

// Going forward, part 20 has code 19 % 4 = 3 and needs no click, so the win falls on the third
// part of a click run for part 19. Going backward the last click is the third one on part 1. The
// win therefore cannot hang on a particular part being the last.
TEST_F(SalonPicture, TheWinComesOnTheClickThatMakesTheTwentiethPartRightInAnyOrder)
{
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        const std::vector<int> codes = Mixed();
        EnterWithCodes(codes);
        std::vector<int> order;
        for (int n = 1; n <= TScreen_47P1::kParts; ++n)
            order.push_back(forward ? n : TScreen_47P1::kParts + 1 - n);
        // A part on "_O" needs no click, a part on "_A" three.
        int clicksLeft = 0;
        for (int code : codes)
            clicksLeft += TScreen_47P1::kSketchColour - code;
        // Five parts each start on codes 0, 1 and 2 and need 3, 2 and 1 clicks; the five on code 3
        // need none. That makes 30 clicks.
        ASSERT_EQ(clicksLeft, 5 * (3 + 2 + 1));
        for (int n : order)
            for (int c = codes[size_t(n - 1)]; c < TScreen_47P1::kSketchColour; ++c) {
                // Checked before every one of the 30 clicks, so a win that comes even one click
                // early is caught.
                EXPECT_EQ(P().m_iCurState, TScreen_47P1::kInPlay);
                ASSERT_TRUE(Click(Spot(n)));
            }
        EXPECT_EQ(P().m_iCurState, TScreen_47P1::kSolved);
        EXPECT_FALSE(app->HintManager().IsSkipMode());
        // Parts turned in the two seconds before the change do not win the picture again.
        const float returnTime = P().m_fReturnTime;
        // Four clicks take part 5 from code 3 through 0, 1 and 2 back to 3. The last of them
        // completes the picture a second time, and a second win would set the return time anew.
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(Click("Target_05"));
        EXPECT_EQ(P().m_fReturnTime, returnTime);
        Seconds(4); // 2 s, then the fade-out
        EXPECT_EQ(app->State(), STATE_SCREEN_48);
    }
}

TEST_F(SalonPicture, TheSkipKeepsTheCodesAndASavedCodeThatIsNoColourIsNotTaken)
{
    const std::vector<int> codes = Mixed();
    EnterWithCodes(codes);
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    // The key is looked up first because operator[] on a missing key would add an empty entry, and
    // the call on the next line would go through it.
    ASSERT_NE(callbacks.find("s_47P1_skip"), callbacks.end());
    callbacks["s_47P1_skip"]->Call(nullptr);
    EXPECT_EQ(P().m_iCurState, TScreen_47P1::kSolved);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // The skip sets the state to solved without turning the parts, so a solved picture does not
    // imply that every code is the sketch's colour.
    for (int i = 0; i < TScreen_47P1::kParts; ++i)
        EXPECT_EQ(P().m_iPaintCode[i], codes[size_t(i)]) << i;
    Seconds(4);
    ASSERT_EQ(app->State(), STATE_SCREEN_48);
    // The number in the attribute's name is the index, counted from 0. Mixed() puts 1 at index 1
    // and 3 at index 3; counted from 1, the attributes would hold 0 and 2.
    EXPECT_EQ(Saved("SCREEN_47P1_State", "Screen_47P1", "m_iPaintCode1"), "1");
    EXPECT_EQ(Saved("SCREEN_47P1_State", "Screen_47P1", "m_iPaintCode3"), "3");

    // A damaged record: codes that are no colour keep what the scene object had.
    TiXmlElement* record = SavedRecord("SCREEN_47P1_State", "Screen_47P1");
    ASSERT_NE(record, nullptr);
    // One value above the range and one below it, so that both bounds are tried.
    record->SetAttribute("m_iPaintCode1", "7");
    record->SetAttribute("m_iPaintCode2", "-1");
    ASSERT_TRUE(Reload());
    for (int i = 0; i < TScreen_47P1::kParts; ++i) {
        EXPECT_GE(P().m_iPaintCode[i], 0) << i;
        EXPECT_LT(P().m_iPaintCode[i], TScreen_47P1::kColours) << i;
    }
    EXPECT_EQ(P().m_iPaintCode[3], 3);
}

// ---- the music store ----

class MusicStore : public SceneTest {
protected:
    TScreen_48& S() { return Scene<TScreen_48>(STATE_SCREEN_48); }
    // k counts from 1, as in the names of the skip buttons, so Girl(1) is entry 0. It must not be
    // 0: the subtraction would wrap to a huge index.
    TTrailer& Girl(int k) { return *S().Trailers()[size_t(k - 1)]; }

    // Unlike the other fixtures this one lets no time pass. EndGirl() waits out the fade-in
    // itself, and some tests look at the store before that.
    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_48);
    }
    // Runs the girl's cut-scene k to its end.
    void EndGirl(int k)
    {
        Seconds(1); // the fade-in, at whose end the cut-scene starts
        ASSERT_TRUE(Girl(k).IsRunning()) << k;
        ASSERT_TRUE(Click("Trailer_48_" + std::to_string(k) + "_skip"));
        Seconds(2);
        ASSERT_FALSE(Girl(k).IsRunning()) << k;
    }
    // The instruments found by the developer key, the found window closed, the second cut-scene
    // run.
    void ThroughTheSecondCutScene()
    {
        // The first cut-scene has to end before the developer key is used, because until then the
        // list is not in play and the key does nothing.
        EndGirl(1);
        app->CurrentScreen()->CheatComplete();
        Seconds(1);
        // The second cut-scene waits for this window to close, so EndGirl(2) would find nothing
        // running without the click.
        ASSERT_TRUE(Click("sof_ok"));
        EndGirl(2);
    }
    // 48H1 done: the third cut-scene on the next entry opens zoom 1.
    void ThroughTheThirdCutScene()
    {
        ThroughTheSecondCutScene();
        // Sets the instruments' scene to done without playing it. The store is then left and
        // entered again, since the third cut-scene belongs to an entry.
        app->GetScene(STATE_SCREEN_48H1)->m_iCurState = 1;
        SwitchTo(STATE_SCREEN_47);
        SwitchTo(STATE_SCREEN_48);
        EndGirl(3);
    }
};

TEST_F(MusicStore, TheFirstCutSceneStartsOnEveryEntryUntilItEndsAndOnlyItsEndFillsTheList)
{
    Enter();
    Seconds(0.6);
    ASSERT_TRUE(Girl(1).IsRunning());
    // The scene already has its twelve objects while the list on the screen is still empty. The
    // end of the cut-scene fills the list, not the entry.
    EXPECT_EQ(S().HiddenObjects().size(), 12u);
    EXPECT_EQ(app->ObjectsList().UsedCount(), 0);
    // Leaves in the middle of the cut-scene. EndGirl(1) then asserts that it is running again
    // after the return.
    SwitchTo(STATE_SCREEN_47);
    SwitchTo(STATE_SCREEN_48);
    EndGirl(1);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_EQ(app->ObjectsList().UsedCount(), 12);
    EXPECT_EQ(app->ObjectsList().GetEntry(1).name, "Accordion");
    EXPECT_EQ(app->ObjectsList().GetEntry(10).name, "Reed Pipe");
    EXPECT_TRUE(HasTarget(S(), "Target_girl"));
    EXPECT_EQ(app->HintWindow().Text().rfind("My instruments are all scattered", 0), 0u);
    // Later entries get the list back from the saved state, without the cut-scene.
    ASSERT_TRUE(Reload());
    Seconds(1);
    ASSERT_EQ(app->State(), STATE_SCREEN_48);
    EXPECT_FALSE(Girl(1).IsRunning());
    EXPECT_EQ(app->ObjectsList().UsedCount(), 12);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(MusicStore, TheTwelfthInstrumentGivesTheMaracasTheFoundWindowThenTheSecondCutScene)
{
    Enter();
    EndGirl(1);
    const char* instruments[] = {"i_accordion", "i_bagpipe", "i_bassoon", "i_bell",    "i_chimes",   "i_cymbals",
                                 "i_drum",      "i_lyre",    "i_maracas", "i_reed-pipe", "i_triangle", "i_tube"};
    for (const char* w : instruments) {
        // Asked before each of the twelve clicks, so completion after eleven instruments or fewer
        // would fail here.
        EXPECT_FALSE(S().m_bTrailer2Playing) << w;
        ASSERT_TRUE(Click(w));
        Seconds(1.2);
    }
    Seconds(2); // the last flight
    // The flag is set as soon as the instruments are complete, while the found window is open and
    // the cut-scene itself has not started. It must not be read as "the trailer is running".
    EXPECT_TRUE(S().m_bTrailer2Playing);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_maracas"));
    EXPECT_TRUE(app->FoundWindow().IsOpen());
    EXPECT_FALSE(Girl(2).IsRunning());
    ASSERT_TRUE(Click("sof_ok"));
    EndGirl(2);
    EXPECT_TRUE(S().m_bTrailer2Played);
    for (const char* spot : {"Target_zoom_2", "z1_Target_flowerpot", "z2_Target_door", "Target_Screen_48_h1"})
        EXPECT_TRUE(HasTarget(S(), spot)) << spot;
    EXPECT_TRUE(HasPickable(S(), "violin"));
    EXPECT_TRUE(HasPickable(S(), "brush"));
    EXPECT_TRUE(Visible("Target_Screen_48_h1"));
    EXPECT_TRUE(Visible("Particle_violin"));
    ASSERT_TRUE(Click("Target_girl"));
    EXPECT_EQ(app->HintWindow().Text().rfind("Maybe she have seen Katherine", 0), 0u);
}

TEST_F(MusicStore, TheDeveloperKeyCompletesTheInstrumentsOnce)
{
    Enter();
    app->CurrentScreen()->CheatComplete(); // before the list is in play: nothing
    EXPECT_FALSE(S().m_bTrailer2Playing);
    EndGirl(1);
    app->CurrentScreen()->CheatComplete();
    // Called again with no time passed in between, when the found window has just been asked for
    // and nothing has been closed.
    app->CurrentScreen()->CheatComplete();
    Seconds(1);
    EXPECT_EQ(ItemCount(*app, "inventory_CE_maracas"), 1);
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(0.5);
    ASSERT_TRUE(Girl(2).IsRunning());
    // The third try comes while the second cut-scene runs and the window is already closed. It
    // must neither open the window again nor give a second pair of maracas.
    app->CurrentScreen()->CheatComplete();
    Seconds(0.5);
    EXPECT_FALSE(app->FoundWindow().IsOpen());
    EXPECT_EQ(ItemCount(*app, "inventory_CE_maracas"), 1);
}

TEST_F(MusicStore, TheBrushStrokesPlayInTurnAndTheNoteKeyOpensTheDoorOn)
{
    Enter();
    ThroughTheThirdCutScene();
    EXPECT_TRUE(S().m_bTrailer3Played);
    // With the third cut-scene over, both the way to the instruments and the girl are gone, and
    // what remains are the two zooms.
    EXPECT_FALSE(HasTarget(S(), "Target_Screen_48_h1"));
    EXPECT_FALSE(HasTarget(S(), "Target_girl"));
    ASSERT_TRUE(Click("Target_zoom_1"));
    Seconds(0.6);
    ASSERT_TRUE(S().m_bZoom1);
    EXPECT_FALSE(Visible("z1_note_key"));
    ASSERT_TRUE(Click("z1_Target_flowerpot"));
    EXPECT_TRUE(Visible("flowerpot2"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_Target_web"));
    EXPECT_EQ(app->HintWindow().Text(), "What's there under the web? A key? Let's brush it away and find out.");
    Carry("inventory_CE_brush", "Brush");
    // Strokes 1 and 2 leave the brush in the hand and in the inventory, so the loop need not pick
    // it up again. Stroke 3 uses it up and frees the key.
    for (int stroke = 1; stroke <= 3; ++stroke) {
        SCOPED_TRACE(stroke);
        ASSERT_TRUE(Click("z1_Target_web"));
        EXPECT_EQ(S().m_iBrushUsed, stroke);
        EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_48\\zoom_1\\z1_ani_brush_0" + std::to_string(stroke) + ".xml"));
        Seconds(0.8);
        EXPECT_EQ(Carried(), stroke < 3 ? "inventory_CE_brush" : "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_CE_brush"), stroke < 3);
        EXPECT_EQ(HasPickable(S(), "z1_note_key"), stroke == 3);
    }
    EXPECT_FALSE(HasTarget(S(), "z1_Target_web"));
    ASSERT_TRUE(Click("z1_note_key"));
    Seconds(4);
    EXPECT_TRUE(S().m_bNoteKeyTaken);
    EXPECT_FALSE(S().m_bZoom1);
    // Unlike the salon's desk, this zoom loses its opener when it closes, as the key was the last
    // thing in it.
    EXPECT_FALSE(HasTarget(S(), "Target_zoom_1"));
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(0.6);
    Carry("inventory_CE_note_key", "Note Key");
    ASSERT_TRUE(Click("z2_Target_door"));
    EXPECT_TRUE(S().m_bNoteKeyUsed);
    EXPECT_TRUE(Visible("P_door_openA"));
    Seconds(5); // the door opens, the zoom closes through its tail
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget(S(), "Target_zoom_2"));
    EXPECT_FALSE(Visible("Target_zoom_2"));
    EXPECT_TRUE(Visible("Target_Screen_43"));
    ASSERT_TRUE(Click("Target_Screen_43"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_43);
}

TEST_F(MusicStore, ASaveIsReadAsOutsideInput)
{
    Enter();
    ThroughTheSecondCutScene();
    SwitchTo(STATE_SCREEN_47);
    // The record is changed while another scene is current, so that the next entry reads the
    // changed values. The stroke count of 9 must come back as kBrushStrokes, the highest one
    // allowed.
    TiXmlElement* record = SavedRecord("Screen_48State", "Screen_48State");
    ASSERT_NE(record, nullptr);
    record->SetAttribute("m_iBrushUsed", "9");
    record->SetAttribute("m_bZoom1", "1");
    record->SetAttribute("m_bZoom2", "1");
    SwitchTo(STATE_SCREEN_48);
    Seconds(1);
    EXPECT_EQ(S().m_iBrushUsed, TScreen_48::kBrushStrokes);
    // Of two zooms saved open only the first opens.
    EXPECT_TRUE(S().m_bZoom1);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_TRUE(Visible("z1_background"));
    EXPECT_FALSE(Visible("z2_background"));
}

// ---- the hidden instruments ----

class MusicStoreInstruments : public SceneTest {
protected:
    TScreen_48H1& H() { return Scene<TScreen_48H1>(STATE_SCREEN_48H1); }
    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_48H1);
        Seconds(1);
    }
    // Takes the note into the hand and lays it on the sheet. Expects the note to be lying free, so
    // each number can be used once per game.
    void PutNote(int n)
    {
        const std::string note = "u_note_" + std::to_string(n);
        ASSERT_TRUE(Click(note));
        ASSERT_EQ(Carried(), note);
        ASSERT_TRUE(Click("Target_5_notes"));
        EXPECT_EQ(Carried(), "");
        EXPECT_FALSE(Visible(note));
        Seconds(0.6);
    }
    bool HudDependency(const std::string& name)
    {
        for (int i = 1; i <= app->ObjectsList().UsedCount(); ++i)
            if (app->ObjectsList().GetEntry(i).name == name)
                return app->ObjectsList().GetEntry(i).hasDependency;
        // A name that is not in the list is reported as a failure. The false returned afterwards
        // would otherwise satisfy a test that expects the dependency to be gone.
        ADD_FAILURE() << "no entry " << name;
        return false;
    }
};

TEST_F(MusicStoreInstruments, TheListHoldsSevenOfTheTwelveThenTheFiveTasks)
{
    for (int difficulty : {1, 2}) {
        SCOPED_TRACE(difficulty);
        Enter(difficulty);
        const auto& list = H().HiddenObjects();
        ASSERT_EQ(list.size(), 12u);
        std::vector<std::string> pool;
        for (const auto& e : TScreen_48H1::List().pool)
            pool.push_back(e.widget);
        // Which seven are drawn is left open; they need only come from the pool. The five tasks
        // have fixed places behind them, from index 7 to 11.
        for (size_t i = 0; i < 7; ++i)
            EXPECT_NE(std::find(pool.begin(), pool.end(), list[i].sub[0].widgetName), pool.end()) << i;
        const char* tasks[] = {"i_trumpet", "i_pair_of_maracas", "i_tuba", "i_2_cymbals", "i_5_notes"};
        for (size_t i = 0; i < 5; ++i) {
            const auto& sub = list[7 + i].sub[0];
            EXPECT_EQ(sub.widgetName, tasks[i]);
            // The tasks are locked at both difficulties, but the mark that shows a dependency is
            // there at difficulty 1 alone.
            EXPECT_FALSE(sub.bAccesible);
            EXPECT_EQ(sub.bHasDependency, difficulty == 1);
        }
        EXPECT_EQ(app->ObjectsList().UsedCount(), 12);
    }
}

TEST_F(MusicStoreInstruments, TheNotesGoOnInAnyOrderAndTheThirdFreesTheFiveNotes)
{
    for (std::vector<int> order : {std::vector<int>{1, 2, 3}, std::vector<int>{3, 1, 2}}) {
        SCOPED_TRACE(order[0]);
        Enter();
        ASSERT_TRUE(Click("Target_5_notes"));
        EXPECT_EQ(app->HintWindow().Text(), "I think there should be 5 notes on this note sheet.");
        for (size_t i = 0; i < order.size(); ++i) {
            // Looked at with 0, 1 and 2 notes on the sheet, so the instrument must stay locked
            // until the third, whichever note that is.
            EXPECT_FALSE(ListEntry(H(), "i_5_notes")->bAccesible) << i;
            EXPECT_TRUE(HudDependency("5 Notes")) << i;
            PutNote(order[i]);
        }
        EXPECT_TRUE(H().m_bNote1Used && H().m_bNote2Used && H().m_bNote3Used);
        EXPECT_TRUE(ListEntry(H(), "i_5_notes")->bAccesible);
        EXPECT_FALSE(ListEntry(H(), "i_5_notes")->bHasDependency);
        // The scene's entry and the list on the screen each keep a dependency mark of their own,
        // and both have to be cleared.
        EXPECT_FALSE(HudDependency("5 Notes"));
        EXPECT_FALSE(Visible("Target_5_notes"));
        ASSERT_TRUE(Click("i_5_notes"));
        Seconds(3);
        EXPECT_TRUE(ListEntry(H(), "i_5_notes")->bFound);
    }
}

TEST_F(MusicStoreInstruments, AReloadWithTwoNotesPlacedKeepsThemOnTheSheet)
{
    Enter();
    PutNote(2);
    PutNote(3);
    ASSERT_TRUE(Reload());
    Seconds(1);
    ASSERT_EQ(app->State(), STATE_SCREEN_48H1);
    EXPECT_TRUE(Visible("u_note_1"));
    EXPECT_FALSE(Visible("u_note_2"));
    EXPECT_FALSE(Visible("u_note_3"));
    EXPECT_TRUE(Visible("Target_5_notes"));
    EXPECT_EQ(Saved("Screen_48H1State", "Screen_48H1State", "m_bNote2Used"), "1");
    HintRecorder hints;
    H().SetHintManager(&hints);
    // The last note comes after the load and still completes the sheet, so the two placed earlier
    // must count from the save.
    PutNote(1);
    EXPECT_TRUE(ListEntry(H(), "i_5_notes")->bAccesible);
}

TEST_F(MusicStoreInstruments, APieceOnItsPlaceFreesItsInstrumentAndTheListGivesTheTrumpet)
{
    Enter();
    ASSERT_TRUE(Click("Target_trumpet"));
    EXPECT_EQ(app->HintWindow().Text(), "This trumpet is missing one of its U shaped tubes.");
    ASSERT_TRUE(Click("u_trumpet"));
    ASSERT_TRUE(Click("Target_trumpet"));
    EXPECT_TRUE(ListEntry(H(), "i_trumpet")->bAccesible);
    EXPECT_FALSE(ListEntry(H(), "i_trumpet")->bHasDependency);
    // The piece frees its own instrument and no other; the tuba stays locked.
    EXPECT_FALSE(ListEntry(H(), "i_tuba")->bAccesible);
    // The developer key completes the list even though tasks such as the tuba are still locked.
    app->CurrentScreen()->CheatComplete();
    Seconds(1);
    EXPECT_EQ(H().m_iCurState, 1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_trumpet"));
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_48);
    std::vector<int> visited;
    // A finished scene must report no work, or the hints of other scenes could go on pointing at
    // it.
    EXPECT_FALSE(H().HasPendingActions(visited));
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
