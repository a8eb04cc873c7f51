// The street before the lodge: the leaves in order, the statue moved by the rune panel at the
// next close of zoom 3, the exits while an item is carried, the scissors' three uses, the lion
// door-knocker's drag and snap, and the save record.
#include "game/GameAnim.h"
#include "scenes/lodge/Screen_15.h"
#include "scenes/lodge/Screen_17.h"
#include "scenes/lodge/Screen_19.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// The fixture plays the street with clicks, mouse events and passing time, then reads the outcome
// from the scene's members, its hot spot list, the animations playing and the hint line. Tests
// also write to members through S() where a state would take long to reach by play. A failed
// ASSERT_ inside a helper returns from that helper alone, so the test carries on after a failed
// OpenZoom and may report further failures that merely follow from the first.
class LodgeStreet : public SceneTest {
protected:
    TScreen_15& S() { return Scene<TScreen_15>(STATE_SCREEN_15); }

    // The looping tests call this at the start of a pass, so that flags set in one pass do not
    // carry over into the next.
    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_15);
        Seconds(1.2); // the fade-in, then the villain runs off
    }
    std::string Line() const { return app->HintWindow().Text(); }
    // Looks in the scene's hot spot list, not at the screen. A widget can be in view and take a
    // mouse click while it has no entry here, as z3_leaf2 does before the first leaf is gone.
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_15\\" + shortFile); }
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    void CloseZoom(bool mini = false)
    {
        ASSERT_TRUE(Click(mini ? "global_minizoom_close_field" : "global_zoom_frame_close_field2"));
        Seconds(0.6);
    }
    // The statue moved and the lens used on the lodge door: the knocker parts are out.
    void OpenKnocker()
    {
        // The three flags belong together. With m_bZ3ClickPlayed alone, the next entry would start
        // statue_go.xml, as the test of entering below expects.
        S().m_bStatueGoPlayed = S().m_bStatueGoStarted = S().m_bZ3ClickPlayed = true;
        S().SaveState(); // a record without zoom 4's spot would undo the spot added below
        SwitchTo(STATE_SCREEN_06);
        SwitchTo(STATE_SCREEN_15);
        Seconds(1);
        // In play this spot appears once the statue's animation has ended. Here the flags were set
        // without that animation, so the spot is added by hand.
        S().AddTargetObject("Target_zoom_4", TScreen_15::kCursorZoom);
        OpenZoom(4);
        Carry(TScreen_15::kLensWidget);
        ASSERT_TRUE(Click("z4_Target_SS"));
        Seconds(1.2);
    }
    // MoveToLayoutPoint gets the bare layout point, while the copy kept in last has the screen
    // margin added to x, or 0 when there is no manager. Release sends the button up at last, so a
    // move that failed to update it would end the drag at an old point. The frame lets the scene
    // handle the move before a test reads the part's position.
    void MoveTo(int x, int y)
    {
        MoveToLayoutPoint(*app, *ws, x, y);
        hxManager* m = hxManager::Get();
        last = ClientPointOf(*app, x + (m ? m->GetScreenMarginX() : 0), y);
        Frames(1);
    }
    // Puts the left button down on the widget's centre and leaves it down; the drag lasts until
    // Release. The mouse is moved there first and given a frame of its own, so the press comes
    // when the scene has already had the chance to see the mouse over the part.
    void Press(const std::string& widget)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(WidgetCentre(*app, widget, x, y));
        const platform::Point p = ClientPointOf(*app, x, y);
        auto* win = static_cast<platform::Window*>(app->hwnd);
        ws->OnMouseMove(win, p);
        last = p;
        Frames(1);
        ws->OnMouseButton(win, platform::MouseButton::Left, true, p);
        Frames(1);
    }
    void Release()
    {
        ws->OnMouseButton(static_cast<platform::Window*>(app->hwnd), platform::MouseButton::Left, false, last);
        Frames(1);
    }
    platform::Point last{0, 0}; // where the mouse is
    // The places are read from the layout, so the drag tests hold no coordinates of their own for
    // them. std::stof throws if the property's text does not begin with a number.
    float PlaceLeft(int n) { return std::stof(Prop("z4_Target_part" + std::to_string(n), "Left")); }
    float PlaceTop(int n) { return std::stof(Prop("z4_Target_part" + std::to_string(n), "Top")); }
    // The mouse point that centres part n at (left, top) + offset.
    void DragPartNear(int n, float dx, float dy)
    {
        // The scene keeps a part's corner 30 pixels left of and above the mouse: the test below
        // expects 371, 303 for a mouse at 401, 333. Half the size matches that for a part 60
        // pixels wide and high. The cast to int drops any fraction, so the offset reached can be a
        // little smaller than the one asked for.
        const float w = std::stof(Prop("z4_part" + std::to_string(n), "Width"));
        const float h = std::stof(Prop("z4_part" + std::to_string(n), "Height"));
        MoveTo(int(PlaceLeft(n) + dx + w / 2), int(PlaceTop(n) + dy + h / 2));
    }
};

TEST_F(LodgeStreet, TheLeavesGoOnlyInOrderEachWaitingForThePreviousOne)
{
    Enter();
    OpenZoom(3);
    EXPECT_FALSE(HasTarget("z3_leaf2"));
    // Click's result tells that the click was made, not that the scene acted on it, so the flag is
    // checked separately on the next line.
    ASSERT_TRUE(Click("z3_leaf2")); // not yet a hot spot
    EXPECT_FALSE(S().m_bLeafRemoved[1]);
    ASSERT_TRUE(Click("z3_leaf1"));
    // The flag is set by the click itself, while the leaf's animation is still running. It
    // therefore cannot serve as the sign that the next leaf is free; that takes the wait of a
    // second further down.
    EXPECT_TRUE(S().m_bLeafRemoved[0]);
    ASSERT_TRUE(Playing("zoom_3\\z3_leaf1.xml"));
    ASSERT_TRUE(Click("z3_leaf2")); // the first leaf is still being swept away
    EXPECT_FALSE(S().m_bLeafRemoved[1]);
    Seconds(1);
    ASSERT_TRUE(Click("z3_leaf2"));
    EXPECT_TRUE(S().m_bLeafRemoved[1]);
    EXPECT_FALSE(HasTarget("z3_Target_use_rune_mould"));
    Seconds(1);
    ASSERT_TRUE(Click("z3_leaf3"));
    EXPECT_TRUE(S().m_bLeafRemoved[2]);
    EXPECT_TRUE(HasTarget("z3_Target_use_rune_mould"));
}

TEST_F(LodgeStreet, ThePressedPanelMovesTheStatueOnceAtTheNextCloseOfZoomThree)
{
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed);
        Enter();
        OpenZoom(3);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(Click("z3_leaf" + std::to_string(i)));
            Seconds(1);
        }
        // Both branches click the same spot. With empty hands the click counts as pressing the
        // panel and the statue is due to move; with the mould carried, m_bRuneMouldUsed is set
        // instead and the later checks expect the statue to stay where it is.
        if (pressed) {
            ASSERT_TRUE(Click("z3_Target_use_rune_mould"));
            EXPECT_EQ(Line(), "Hmm... I wonder what will happen if I push all the buttons simultaneously? Inserting "
                              "something resembling this rune sign will help.");
        } else {
            Carry("inventory_rune_mould", "Rune Mould");
            ASSERT_TRUE(Click("z3_Target_use_rune_mould"));
            EXPECT_TRUE(S().m_bRuneMouldUsed);
        }
        // Pressing must not start the statue while zoom 3 is still open. The start belongs to the
        // close that follows.
        EXPECT_FALSE(Playing("statue_go.xml"));
        CloseZoom();
        // Two flags mark the two ends of the animation: m_bStatueGoStarted is set at the close,
        // m_bStatueGoPlayed once the animation has run out. The hot spot of zoom 4 comes with the
        // second.
        EXPECT_EQ(S().m_bStatueGoStarted, pressed);
        Seconds(1.5);
        EXPECT_EQ(S().m_bStatueGoPlayed, pressed);
        EXPECT_EQ(HasTarget("Target_zoom_4"), pressed);
        // Another look at zoom 3 must not replay the animation, although the panel still counts as
        // pressed.
        OpenZoom(3);
        CloseZoom();
        EXPECT_FALSE(Playing("statue_go.xml"));
    }
}

TEST_F(LodgeStreet, EnteringClosesZoomThreeAndSoMovesTheStatueOfAPressedPanel)
{
    Enter();
    // The flag is saved before leaving, so the record already holds a pressed panel whose statue
    // has not started when the street is entered again.
    S().m_bZ3ClickPlayed = true;
    S().SaveState();
    SwitchTo(STATE_SCREEN_06);
    SwitchTo(STATE_SCREEN_15);
    EXPECT_TRUE(S().m_bStatueGoStarted);
    EXPECT_TRUE(Playing("statue_go.xml"));
    ASSERT_TRUE(Reload()); // mid-animation: its end still comes
    Seconds(2);
    EXPECT_TRUE(S().m_bStatueGoPlayed);
    EXPECT_TRUE(HasTarget("Target_zoom_4"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(LodgeStreet, TheDoorsIgnoreClicksWhileAnItemIsCarried)
{
    // The last field is a pointer to member, so one loop can set a different flag of the scene for
    // each door.
    const struct {
        const char* door;
        int state;
        bool TScreen_15::*open;
    } doors[] = {
        {"Target_Screen_16", STATE_SCREEN_16, &TScreen_15::m_bWoodenHandleClicked},
        {"Target_Screen_17", STATE_SCREEN_17, &TScreen_15::m_bOpenDoorClicked},
        {"Target_Screen_18", STATE_SCREEN_18, &TScreen_15::m_bIronRingClicked},
    };
    for (const auto& d : doors) {
        SCOPED_TRACE(d.door);
        NewGame();
        // The flag is set before the switch so that the street is entered with this door already
        // open. Enter would not do here, since it starts the new game and switches in one go.
        S().*d.open = true;
        SwitchTo(STATE_SCREEN_15);
        Seconds(1.2);
        S().AddTargetObject(d.door, TScreen_15::kCursorForward);
        Carry("inventory_hook", "Hook");
        ASSERT_TRUE(Click(d.door));
        // This wait is as long as the one after the accepted click below, so a change of scene
        // that was merely slow would still be caught.
        Seconds(1.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_15);
        // Empties the cursor. The same click on the same spot must now go through, which shows
        // that the carried hook was what held it back.
        app->GameCursor().AttachWidget(nullptr, 0, false);
        ASSERT_TRUE(Click(d.door));
        Seconds(1.5);
        EXPECT_EQ(app->State(), d.state);
    }
}

TEST_F(LodgeStreet, TheScissorsLeaveOnlyAtTheLastOfTheirThreeUses)
{
    // Which of scenes 15, 17 and 19 uses them last.
    for (const int last : {STATE_SCREEN_15, STATE_SCREEN_17, STATE_SCREEN_19}) {
        SCOPED_TRACE(last);
        Enter();
        auto& s17 = Scene<TScreen_17>(STATE_SCREEN_17);
        auto& s19 = Scene<TScreen_19>(STATE_SCREEN_19);
        // The scene named by last is the one whose use is still to come. For last = 17, scene 19
        // counts as done and 17 does not, so cutting here must leave the scissors in the
        // inventory. For last = 15 both others are done, and the cut here takes them away.
        s17.m_bScissorsUsed = last != STATE_SCREEN_17;
        s19.m_bScissorsUsed = last != STATE_SCREEN_19;
        OpenZoom(5);
        Carry("inventory_scissors", "Scissors");
        ASSERT_TRUE(Click("z5_Target_use_scissors"));
        Seconds(0.5);
        EXPECT_TRUE(S().m_bScissorsUsed);
        // The scissors leave the cursor in every pass, even when they stay in the inventory.
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_scissors"), last != STATE_SCREEN_15);
        EXPECT_NE(Line(), "It doesn't work here...");
        EXPECT_FALSE(HasTarget("z5_Target_use_scissors"));
        ASSERT_TRUE(Click("z5_noose"));
        Seconds(1.5);
        EXPECT_TRUE(S().m_bNooseTaken);
        EXPECT_TRUE(S().m_bZoom5); // the noose never closes the cellar door's zoom
    }
}

TEST_F(LodgeStreet, AKnockerPartFollowsTheClampedMouseAndSnapsWithinTenPixels)
{
    Enter();
    OpenKnocker();
    EXPECT_TRUE(S().m_bZ4SSUsed);
    EXPECT_EQ(Line(), "A-ha! I knew that - Morvayne's lodge must be inside this building.");
    EXPECT_EQ(Carried(), "");
    Press("z4_part2");
    EXPECT_EQ(S().m_iSelPart, 2);
    MoveTo(100, 700); // far outside the box: the part stops at its corner
    // The mouse is clamped to the drag box first and the 30 pixels are taken off afterwards, so
    // the part's corner may lie up to 30 pixels outside the box on the left and at the top.
    EXPECT_FLOAT_EQ(S().m_vZ4PartX[2], TScreen_15::kDragMinX - 30);
    EXPECT_FLOAT_EQ(S().m_vZ4PartY[2], TScreen_15::kDragMaxY - 30);
    EXPECT_FLOAT_EQ(std::stof(Prop("z4_part2", "Left")), TScreen_15::kDragMinX - 30);
    DragPartNear(2, 10, 0); // exactly 10 on one axis: no snap
    DragPartNear(2, 0, -10);
    EXPECT_FALSE(S().m_bZ4PartDone[2]);
    // Each axis is compared on its own and must be under 10. At 9, -9 the straight distance is
    // about 12.7, so a check by radius would refuse this snap.
    DragPartNear(2, 9, -9);
    EXPECT_TRUE(S().m_bZ4PartDone[2]);
    EXPECT_TRUE(Playing("zoom_4\\z4_part2.xml"));
    // A placed part loses both spots, its own and that of its place, so it cannot be picked up
    // again.
    EXPECT_FALSE(HasTarget("z4_part2"));
    EXPECT_FALSE(HasTarget("z4_Target_part2"));
    const float placedX = S().m_vZ4PartX[2];
    // The snap has to end the drag by itself. If the part went on following the held mouse, this
    // move would pull it out of its place again.
    MoveTo(600, 500); // the button still held after the snap
    EXPECT_FLOAT_EQ(S().m_vZ4PartX[2], placedX);
    Release();
    EXPECT_EQ(S().m_iSelPart, 0);
    // A second look through the lens leaves the placed part placed.
    Carry(TScreen_15::kLensWidget);
    // Using the lens brings out the hot spots of the parts, so it has to pass over those already
    // placed. Part 3, still loose, shows that the others do get theirs.
    ASSERT_TRUE(Click("z4_Target_SS"));
    EXPECT_FALSE(HasTarget("z4_part2"));
    EXPECT_FALSE(HasTarget("z4_Target_part2"));
    EXPECT_TRUE(HasTarget("z4_part3"));
    Seconds(1.2);

    // A part let go between places comes back from the save at whole pixels.
    Press("z4_part3");
    MoveTo(401, 333);
    Release();
    // The fraction makes the saving visible: 401 - 30 = 371, then 371.75 in memory, and 371 after
    // the reload. The fraction is cut off; rounding would have given 372.
    S().m_vZ4PartX[3] += 0.75f;
    ASSERT_TRUE(Reload());
    Seconds(1);
    EXPECT_FLOAT_EQ(S().m_vZ4PartX[3], 371);
    EXPECT_FLOAT_EQ(S().m_vZ4PartY[3], 303);
    EXPECT_FLOAT_EQ(std::stof(Prop("z4_part3", "Left")), 371);
    EXPECT_TRUE(S().m_bZoom4);
    EXPECT_TRUE(S().m_bZ4PartDone[2]);
}

TEST_F(LodgeStreet, TheLastPartPlacedWhicheverCompletesTheKnocker)
{
    Enter();
    OpenKnocker();
    // The order is mixed and ends with 4, so completion cannot hang on the highest number or on
    // the order of placing. Before each part the loop checks that the knocker is not yet complete.
    for (const int n : {7, 3, 5, 2, 6, 4}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Playing("zoom_4\\z4_complete.xml"));
        EXPECT_FALSE(HasTarget("z4_Target_use_iron_ring"));
        Press("z4_part" + std::to_string(n));
        // An offset of 2, 3 is well inside the snap distance, so the part is placed during the
        // move, before the button is released.
        DragPartNear(n, 2, 3);
        Release();
        EXPECT_TRUE(S().m_bZ4PartDone[n]);
    }
    EXPECT_TRUE(Playing("zoom_4\\z4_complete.xml"));
    EXPECT_TRUE(HasTarget("z4_Target_use_iron_ring"));
    // One spot takes three kinds of click in turn: with empty hands it gives a line, with the ring
    // it fits the ring, and with the ring fitted it knocks. The knock then closes the zoom and
    // replaces its spot with the way to scene 18.
    ASSERT_TRUE(Click("z4_Target_use_iron_ring"));
    EXPECT_EQ(Line(), "I could not knock in this door without iron ring.");
    Carry("inventory_iron_ring", "Iron Ring");
    ASSERT_TRUE(Click("z4_Target_use_iron_ring"));
    EXPECT_TRUE(S().m_bIronRingUsed);
    Seconds(1);
    ASSERT_TRUE(Click("z4_Target_use_iron_ring"));
    EXPECT_TRUE(S().m_bIronRingClicked);
    Seconds(2);
    EXPECT_FALSE(S().m_bZoom4);
    EXPECT_FALSE(HasTarget("Target_zoom_4"));
    EXPECT_TRUE(HasTarget("Target_Screen_18"));
}

TEST_F(LodgeStreet, ASavedPartNumberOutsideTheKnockerStartsNoDrag)
{
    Enter();
    // Parts run from 2 to 7. Numbers 0 and 1 lie within the eight saved slots but are no parts, 8
    // is the first past them, and -1 and 1000 would index far outside if DraggedPart passed them
    // on.
    for (const int n : {-1, 0, 1, 8, 1000}) {
        SCOPED_TRACE(n);
        S().m_iSelPart = n;
        EXPECT_EQ(S().DraggedPart(), 0);
    }
    S().m_iSelPart = 4;
    EXPECT_EQ(S().DraggedPart(), 4);
    // A valid number is not enough: a part already placed is not dragged either.
    S().m_bZ4PartDone[4] = true;
    EXPECT_EQ(S().DraggedPart(), 0);
}

// Every chain of the street done, as far as the hint and the pending question look.
void AllDone(TScreen_15& s)
{
    // The zoom flags are left out so that each hint row can choose which zoom is open. m_bZ3SSUsed
    // is left out too; a new game already saves it as 1.
    for (bool* b : {&s.m_bIronRingTaken, &s.m_bZ4SSUsed, &s.m_bRuneMouldUsed, &s.m_bPatternChainsTaken,
                    &s.m_bScissorsUsed, &s.m_bLiquidNitrogenUsed, &s.m_bOpenDoorClicked, &s.m_bNooseTaken,
                    &s.m_bZ1LatticeOnceClicked, &s.m_bHookUsed, &s.m_bNooseUsed, &s.m_bHandleTaken,
                    &s.m_bWoodenHandleUsed, &s.m_bWoodenHandleClicked, &s.m_bIronRingUsed, &s.m_bIronRingClicked,
                    &s.m_bStatueGoPlayed, &s.m_bStatueGoStarted, &s.m_bZ3ClickPlayed})
        *b = true;
    for (int i = 0; i < 3; ++i)
        s.m_bLeafRemoved[i] = true;
    for (int n = TScreen_15::kFirstPart; n <= TScreen_15::kLastPart; ++n)
        s.m_bZ4PartDone[n] = true;
}

TEST_F(LodgeStreet, HintsAnswerTrueInAZoomAndFalseFromTheStreet)
{
    // The setters are lambdas without captures, which convert to plain function pointers. In x, -1
    // stands for a hint that gave no position; the row for a finished zoom expects a position and
    // no widget names.
    struct Row {
        const char* what;
        void (*set)(TScreen_15&);
        bool answer;
        const char* first;
        const char* second;
        int x;
    };
    const Row rows[] = {
        {"nothing done", [](TScreen_15&) {}, false, "Target_zoom_1", "", -1},
        {"the drain open", [](TScreen_15& s) { s.m_bZoom1 = true; }, true, "z1_lattice", "", -1},
        {"the drain done", [](TScreen_15& s) { AllDone(s), s.m_bZoom1 = true; }, false, "", "", 112},
        {"the lodge door before the lens", [](TScreen_15& s) { AllDone(s), s.m_bZ4SSUsed = false, s.m_bZoom4 = true; },
         true, "z4_Target_SS", TScreen_15::kLensWidget, -1},
        {"two parts placed",
         [](TScreen_15& s) {
             AllDone(s);
             // With 4 and 6 both missing the hint must name 4, the lower number, together with its
             // place.
             s.m_bZ4PartDone[4] = s.m_bZ4PartDone[6] = false;
             s.m_bZoom4 = true;
         },
         true, "z4_part4", "z4_Target_part4", -1},
        {"a part left, from the street",
         [](TScreen_15& s) { AllDone(s), s.m_bZ4PartDone[7] = false; }, false, "Target_zoom_4", "", -1},
        {"the statue with the ring still there", [](TScreen_15& s) { s.m_bZoom3 = true; }, false, "", "", -1},
        {"the chapel has work", [](TScreen_15& s) { AllDone(s); }, false, "Target_Screen_16", "", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        NewGame();
        HintRecorder hints;
        S().SetHintManager(&hints);
        r.set(S());
        EXPECT_EQ(S().MakeHint(), r.answer);
        EXPECT_EQ(hints.first, r.first);
        EXPECT_EQ(hints.second, r.second);
        EXPECT_EQ(hints.x, r.x);
    }
    // With every chain done and no scene behind the doors asking for more, nothing is pending.
    NewGame();
    AllDone(S());
    // With the three door flags off, the search does not go on into scenes 16, 17 and 18. The
    // check that visited holds 115 alone confirms that it stayed here.
    S().m_bWoodenHandleClicked = S().m_bOpenDoorClicked = S().m_bIronRingClicked = false;
    S().m_bWoodenHandleUsed = S().m_bLiquidNitrogenUsed = S().m_bIronRingUsed = false; // and nothing held
    std::vector<int> visited;
    EXPECT_FALSE(S().HasPendingActions(visited));
    EXPECT_EQ(visited, std::vector<int>{115});
    std::vector<int> reachable;
    S().CollectScreens(reachable);
    EXPECT_EQ(reachable.front(), 115);
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), 106), reachable.end()); // the hub, always
}

TEST_F(LodgeStreet, TheHubsLodgeDoorLeadsHereAndTheWayBackToTheHub)
{
    NewGame();
    // The hub's state is written before the switch, so that the hub is entered with its trailers
    // already shown and its lodge door can be clicked.
    app->GetScene(STATE_SCREEN_06P1)->m_iCurState = 4; // the lodge's chapter
    TScreen_06& hub = Scene<TScreen_06>(STATE_SCREEN_06);
    hub.m_iCurState = 2;
    hub.m_bTrailer2Shown = hub.m_bTrailer3Shown = true;
    SwitchTo(STATE_SCREEN_06);
    Seconds(3);
    ASSERT_TRUE(Click("Target_Screen_15"));
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_15);
    Seconds(1);
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(LodgeStreet, SparklesShowOnlyAtTheEasiestLevel)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        Enter(difficulty);
        // Two of the names below belong to zoom 1, so it has to be open for their sparkles to show
        // at level 1.
        OpenZoom(1);
        for (const char* sparkle : {"Particle_zoom_1", "Particle_zoom_2", "Particle_zoom_3", "Particle_zoom_5",
                                    "z1_Particle_use_hook", "z1_Particle_use_noose"})
            EXPECT_EQ(Visible(sparkle), difficulty == 1) << sparkle;
        EXPECT_FALSE(Visible("Particle_zoom_4")); // the statue has not moved
    }
}

TEST_F(LodgeStreet, OnlyTheTesterEntersWithTheOpeningChapterDone)
{
    app->SetDeveloperNames({"Tess"}, {});
    // The ordinary player goes first and must find everything untouched; the same entry under the
    // registered name must fill in the chapter, the mould and the lens.
    for (const char* player : {"Player", "Tess"}) {
        SCOPED_TRACE(player);
        const bool tester = std::string(player) == "Tess";
        NewGame(1, player);
        SwitchTo(STATE_SCREEN_15);
        Seconds(1);
        EXPECT_EQ(app->GetScene(STATE_SCREEN_06P1)->m_iCurState, tester ? 4 : 0);
        EXPECT_EQ(Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer3Shown, tester);
        EXPECT_EQ(Scene<TScreen_13>(STATE_SCREEN_13).m_bTrainGoPlayed, tester);
        EXPECT_EQ(app->Inventory().HasItem("inventory_rune_mould"), tester);
        EXPECT_EQ(app->HasLens(), tester);
    }
}

TEST_F(LodgeStreet, TheRecordKeepsTheMembersInOrder)
{
    Enter();
    S().SaveState();
    TiXmlElement* r = SavedRecord("Screen_15State", "Screen_15State");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> expected = {"version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bZoom4", "m_bZoom5",
                                         "m_bIronRingTaken", "m_bZ3SSUsed", "m_bZ4SSUsed", "m_bLeafRemoved0",
                                         "m_bLeafRemoved1", "m_bLeafRemoved2", "m_bRuneMouldUsed",
                                         "m_bPatternChainsTaken", "m_bScissorsUsed", "m_bLiquidNitrogenUsed",
                                         "m_bOpenDoorClicked", "m_bNooseTaken", "m_bZ1LatticeOnceClicked",
                                         "m_bHookUsed", "m_bNooseUsed", "m_bHandleTaken", "m_bWoodenHandleUsed",
                                         "m_bWoodenHandleClicked"};
    // All eight slots are saved, including 0 and 1, which are no parts. Within a slot the order is
    // X, Y, then the done flag.
    for (int i = 0; i < 8; ++i) {
        expected.push_back("m_vZ4PartP" + std::to_string(i) + "X");
        expected.push_back("m_vZ4PartP" + std::to_string(i) + "Y");
        expected.push_back("m_bZ4PartDone" + std::to_string(i));
    }
    for (const char* n : {"m_iSelPart", "m_bIronRingUsed", "m_bIronRingClicked", "m_bStatueGoPlayed",
                          "m_bStatueGoStarted", "m_bZ3ClickPlayed"})
        expected.push_back(n);
    // The whole list is compared, so a member added, dropped or moved fails here as well as one
    // renamed.
    EXPECT_EQ(AttributeNames(r), expected);
    EXPECT_STREQ(r->Attribute("m_bZ3SSUsed"), "1");
    EXPECT_STREQ(r->Attribute("m_vZ4PartP5X"), "628");
    EXPECT_EQ(S().m_iCurState, 1); // the villain has run off
    const std::vector<std::string> animations = {
        "morvayne_run", "statue_go", "z1_handle_fall", "z1_use_hook", "z1_use_noose", "z2_open_door",
        "z2_use_wooden_handle", "z3_leaf1", "z3_leaf2", "z3_leaf3", "z3_SS", "use_rune_mould",
        "z4_CLICK_iron_ring", "z4_use_iron_ring", "z4_part2", "z4_part3", "z4_part4", "z4_part5",
        "z4_part6", "z4_part7", "z4_complete", "use_scissors", "use_liquid_nitrogen", "z5_open_door",
        "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(r), animations);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
