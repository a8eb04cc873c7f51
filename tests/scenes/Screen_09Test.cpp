// Outside the mansion: the lens on the door, the bell, the lure and Blue Beard's departure, the
// tree's leaves, the keyhole, the anger after scene 12's cut-scene, and the hat shop window.
#include "game/GameAnim.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/firstcity/Screen_09.h"
#include "scenes/firstcity/Screen_12.h"
#include "tests/scenes/CityChapterTest.h"

namespace gvtest {
namespace {

constexpr const char* kBellLine = "Is that my invitation to the Theatre of Shadows? No? Then go away!";
constexpr const char* kDepartureLine = "What a nice play it would be... can't wait to see it...";
constexpr const char* kDeparture = "screen\\Screen_09\\BlueBeard_goto_theater.xml";

class MansionStreet : public CityChapterTest {
protected:
    TScreen_09& S() { return Scene<TScreen_09>(STATE_SCREEN_09); }

    // Zoom 2 open and the lens used on the door.
    void LensOnTheDoor()
    {
        OpenZoom(2);
        Carry("GAMEMENU_L_SS_glow_ani");
        ASSERT_TRUE(Click("z2_Target_SS"));
        Seconds(1.2);
    }
    // The invitation in the mailbox and the zoom closed by its tail.
    void Lure()
    {
        LensOnTheDoor();
        Use("inventory_theater_invitation", "Theater Invitation", "z2_Target_use_theater_invitation");
        ASSERT_TRUE(S().m_bTheaterInvitationUsed);
    }
    int ShownCount(const std::string& line)
    {
        return Rises([&] { return Line() == line; }, 600);
    }
};

TEST_F(MansionStreet, TheLensOpensBellAndMailboxAndTheBellAnswersOnlyOnce)
{
    EnterFresh(STATE_SCREEN_09);
    EXPECT_TRUE(S().m_bCatRunPlayed);
    EXPECT_FALSE(HasTarget(STATE_SCREEN_09, "z2_Target_click"));
    LensOnTheDoor();
    EXPECT_TRUE(S().m_bSSUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(app->HasJournalTask("task_loc_09_BlueBeard_House_closed"));
    EXPECT_FALSE(HasTarget(STATE_SCREEN_09, "z2_Target_SS"));
    EXPECT_TRUE(HasTarget(STATE_SCREEN_09, "z2_Target_click"));
    EXPECT_TRUE(HasTarget(STATE_SCREEN_09, "z2_Target_use_theater_invitation"));
    EXPECT_EQ(Music(), 12); // back from the lens's track 9

    ASSERT_TRUE(Click("z2_Target_click"));
    EXPECT_EQ(Line(), kBellLine);
    EXPECT_TRUE(S().m_bScr09Z2Clicked);
    Seconds(0.6);
    ASSERT_TRUE(Click("z2_Target_click"));
    EXPECT_NE(Line(), kBellLine);
    EXPECT_EQ(Line().rfind("I have to figure out how to lure the villain", 0), 0u);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(MansionStreet, TheKeyholeIgnoresClicksUntilTheInvitationIsIn)
{
    EnterFresh(STATE_SCREEN_09);
    OpenZoom(2);
    EXPECT_EQ(Prop("z2_Target_use_mansion_key", "IgnoreMouseClicks"), "1");
    Carry("inventory_mansion_key", "Mansion Key");
    EXPECT_FALSE(S().m_bMansionKeyUsed);
    app->GameCursor().AttachWidget(nullptr, 0, true);
    Carry("GAMEMENU_L_SS_glow_ani");
    ASSERT_TRUE(Click("z2_Target_SS"));
    EXPECT_EQ(Prop("z2_Target_use_mansion_key", "IgnoreMouseClicks"), "1");
    Seconds(1.2);
    Use("inventory_theater_invitation", "Theater Invitation", "z2_Target_use_theater_invitation");
    EXPECT_EQ(Prop("z2_Target_use_mansion_key", "IgnoreMouseClicks"), "0");
    EXPECT_FALSE(Visible("z2_Target_click")); // the bell is hidden once the invitation is in
}

TEST_F(MansionStreet, TheLureClosesTheDoorZoomAndBlueBeardLeavesOnce)
{
    EnterFresh(STATE_SCREEN_09);
    Lure();
    EXPECT_FALSE(S().m_bBlueBeardPlayed);
    Seconds(1.2); // the mailbox's animation ends
    EXPECT_TRUE(S().m_bBlueBeardPlayed);
    EXPECT_TRUE(HasTarget(STATE_SCREEN_09, "Target_zoom_1"));
    EXPECT_FALSE(S().m_bGotoTheaterPlayed); // the frame is still closing
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_TRUE(S().m_bGotoTheaterPlayed);
    EXPECT_TRUE(GameAnim::IsPlaying(kDeparture));
    EXPECT_EQ(Music(), 5);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    EXPECT_TRUE(app->HasJournalTask("task_loc_09_BlueBeard_goto_out"));

    // Opening and closing the door zoom again does not start the departure a second time.
    EXPECT_EQ(ShownCount(kDepartureLine), 1);
    EXPECT_TRUE(S().m_bBBGotoTheaterPlayed);
    EXPECT_FALSE(GameAnim::IsPlaying(kDeparture));
    EXPECT_FALSE(app->Inventory().IsHudHidden());
    EXPECT_EQ(Music(), 1);
    OpenZoom(2);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(1);
    EXPECT_FALSE(GameAnim::IsPlaying(kDeparture));

    // Every later entry greets with the lured line until the door is unlocked.
    ReEnter(STATE_SCREEN_09, STATE_SCREEN_08);
    EXPECT_EQ(Line(), "I've lured the villian out of house and may search the house now.");
}

TEST_F(MansionStreet, ALureLeftBeforeTheZoomClosedStillSendsBlueBeardAway)
{
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        EnterFresh(STATE_SCREEN_09);
        Lure();
        Seconds(1.2); // the mailbox's animation has ended; the zoom is still closing
        ASSERT_TRUE(S().m_bBlueBeardPlayed);
        ASSERT_FALSE(S().m_bGotoTheaterPlayed);
        if (reload) {
            // Saved while the frame's particle tail plays: the zoom is written closed, and
            // the entry of a fresh game sends Blue Beard away without a click.
            ASSERT_TRUE(app->ZoomFrame()->IsParticleTailPlaying());
            ASSERT_TRUE(SaveGame());
            EXPECT_EQ(Saved("Screen_09State", "Screen_09State", "m_bZoom2"), "0");
            ASSERT_TRUE(Reload());
            Seconds(1);
            EXPECT_FALSE(S().m_bZoom2);
        } else {
            SwitchTo(STATE_SCREEN_08);
            Seconds(1);
            EXPECT_FALSE(S().m_bGotoTheaterPlayed);
            SwitchTo(STATE_SCREEN_09);
            Seconds(1);
            if (S().m_bZoom2) {
                ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
                Seconds(1);
            }
        }
        EXPECT_TRUE(S().m_bGotoTheaterPlayed);
        EXPECT_TRUE(GameAnim::IsPlaying(kDeparture));
        EXPECT_TRUE(app->HasJournalTask("task_loc_09_BlueBeard_goto_out"));
    }
}

TEST_F(MansionStreet, ASaveWhileTheMailboxTakesTheInvitationShowsTheZoomAndBlueBeardStillLeaves)
{
    EnterFresh(STATE_SCREEN_09);
    Lure();
    Seconds(0.4);
    ASSERT_TRUE(GameAnim::IsPlaying("screen\\Screen_09\\zoom_2\\use_theater_invitation.xml"));
    ASSERT_TRUE(Reload());
    Frames(2);
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_TRUE(Visible("global_zoom_frame2")); // the mailbox is seen finishing its work
    Seconds(5);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_TRUE(S().m_bGotoTheaterPlayed);
    EXPECT_TRUE(GameAnim::IsPlaying(kDeparture));
}

TEST_F(MansionStreet, BlueBeardsDepartureLineComesOnceAcrossASave)
{
    EnterFresh(STATE_SCREEN_09);
    Lure();
    Seconds(4.2);
    ASSERT_TRUE(GameAnim::IsPlaying(kDeparture));
    ASSERT_LT(GameAnim::CurrentFrame(kDeparture), 155.0f);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(ShownCount(kDepartureLine), 1);
    EXPECT_TRUE(S().m_bBBGotoTheaterPlayed);

    // Saved past the line: it does not come again.
    NewGame(1);
    SwitchTo(STATE_SCREEN_09);
    Seconds(1);
    Lure();
    for (int i = 0; i < 1000 && !(GameAnim::IsPlaying(kDeparture) && GameAnim::CurrentFrame(kDeparture) > 165.0f); ++i)
        Frames(1);
    ASSERT_TRUE(GameAnim::IsPlaying(kDeparture));
    ASSERT_TRUE(S().m_bBBGotoTheaterPlayed);
    app->HintWindow().ShowText("-", "0xFFFFFFFF"); // the window's own text comes back with the save
    ASSERT_TRUE(Reload());
    EXPECT_EQ(ShownCount(kDepartureLine), 0);
}

TEST_F(MansionStreet, LeavesInAnyOrderShowTheKeyWithTheFourth)
{
    const int orders[][4] = {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}};
    for (const auto& order : orders) {
        EnterFresh(STATE_SCREEN_09);
        S().AddTargetObject("Target_zoom_1", 13);
        S().m_bTheaterInvitationUsed = true;
        OpenZoom(1);
        ASSERT_TRUE(Click("z1_toy_ball"));
        Seconds(1);
        ASSERT_TRUE(Click("z1_branch"));
        Seconds(0.8);
        Use("inventory_lantern", "Lantern", "z1_Target_use_lantern");
        Seconds(0.8);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_FALSE(HasPickable(STATE_SCREEN_09, "z1_mansion_key"));
            ASSERT_TRUE(Click("z1_leaf" + std::to_string(order[i])));
            Seconds(0.6);
        }
        EXPECT_TRUE(HasPickable(STATE_SCREEN_09, "z1_mansion_key"));
        EXPECT_TRUE(S().m_bZoom1);
        ASSERT_TRUE(Click("z1_mansion_key"));
        Seconds(3);
        EXPECT_FALSE(S().m_bZoom1); // the toy ball and the key: zoom 1 closes for good
        EXPECT_FALSE(HasTarget(STATE_SCREEN_09, "Target_zoom_1"));
    }
}

TEST_F(MansionStreet, AfterSceneTwelvesCutSceneBlueBeardIsAngryOnce)
{
    NewGame(1);
    Scene<TScreen_12>(STATE_SCREEN_12).m_bTrailer1Shown = true;
    SwitchTo(STATE_SCREEN_09);
    EXPECT_EQ(Music(), 7);
    Seconds(1);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    EXPECT_FALSE(HasTarget(STATE_SCREEN_09, "Target_Screen_10"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_08_bluebeard_angry"));
    Seconds(9.5);
    EXPECT_TRUE(S().m_bBBBlueBeardAngryPlayed);
    EXPECT_FALSE(app->Inventory().IsHudHidden());
    EXPECT_EQ(Line().rfind("Ha! My plan was successful.", 0), 0u);
    ASSERT_TRUE(Click("back"));
    EXPECT_EQ(Line(), "I'd better follow  Blue Beard to the train now.");

    ReEnter(STATE_SCREEN_09, STATE_SCREEN_08);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Screen_09\\09_BlueBeard_angry.xml"));
    EXPECT_EQ(S().m_iCurState, 1);
}

// ---- the hat shop window ----

class HatShop : public MansionStreet {
protected:
    // Zoom 3 open, its catch opened with the pin unless asked otherwise (the pane lies over
    // the glass and the stand until then).
    void OpenWindow(bool pinUsed = true)
    {
        EnterFresh(STATE_SCREEN_09);
        OpenZoom(3);
        if (!pinUsed)
            return;
        Use("inventory_pin", "Pin", "z3_Target_use_pin");
        Seconds(1.2);
    }
    // What a click at the centre of a widget reaches.
    std::string Reaches(const std::string& name)
    {
        hxWidget* w = Widget(name);
        Fw::Widget* fw = w ? w->GetFwWidget() : nullptr;
        if (!fw)
            return "(no " + name + ")";
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent)
            ax += c->x, ay += c->y;
        Fw::Widget* hit = app->widgetManager->GetWidgetAt(int(ax) + fw->width / 2, int(ay) + fw->height / 2, nullptr,
                                                          nullptr);
        return hit ? hit->GetName() : std::string("nothing");
    }
    void Drop(const std::string& part)
    {
        ASSERT_TRUE(Click(part));
        ASSERT_EQ(Carried(), part);
        ASSERT_TRUE(Click("z3_Target_use_HAT"));
        EXPECT_EQ(Carried(), "");
        Frames(4); // the drop check finds nothing to answer
    }
};

TEST_F(HatShop, TheStandStartsWithShapeTwoAndPartsComeWithTheGlass)
{
    OpenWindow();
    EXPECT_EQ(S().m_iHatSet, 2);
    EXPECT_FALSE(Visible("z3_u_HAT2"));
    EXPECT_TRUE(Visible("z3_u_HAT1"));
    EXPECT_TRUE(Visible("z3_u_HAT3"));
    EXPECT_EQ(Prop("z3_HAT2", "Color"), "0xffffffff");
    EXPECT_EQ(Prop("z3_HAT1", "Color"), "0x00000000");
    EXPECT_EQ(S().GetClueKey(), "task_loc_06_bonnet_code_4");

    ASSERT_TRUE(Click("z3_u_D1")); // not a hot spot before the glass
    EXPECT_EQ(Carried(), "");
    Carry("z3_u_HAT2"); // the shape already on the stand changes nothing
    ASSERT_TRUE(Click("z3_Target_use_HAT"));
    EXPECT_EQ(S().m_iHatSet, 2);
    EXPECT_FALSE(Visible("z3_u_HAT2"));
    Drop("z3_u_HAT3");
    EXPECT_EQ(S().m_iHatSet, 3);
    EXPECT_TRUE(Visible("z3_u_HAT2"));
    EXPECT_FALSE(Visible("z3_u_HAT3"));

    ASSERT_TRUE(Click("z3_rectangular_glass"));
    Seconds(1);
    EXPECT_TRUE(S().m_bRectangularGlassTaken);
    Drop("z3_u_D2");
    EXPECT_EQ(S().m_iDSet, 2);
    EXPECT_EQ(Prop("z3_D2", "Color"), "0xffffffff");
}

TEST_F(HatShop, OnlyShapeOneWithD1L1P1CompletesTheBonnetInAnyOrder)
{
    const std::vector<std::vector<std::string>> orders = {
        {"z3_u_HAT1", "z3_u_D1", "z3_u_L1", "z3_u_P1"},
        {"z3_u_P1", "z3_u_L2", "z3_u_D1", "z3_u_HAT1", "z3_u_L1"},
        {"z3_u_L1", "z3_u_P1", "z3_u_D2", "z3_u_HAT3", "z3_u_D1", "z3_u_HAT1"},
    };
    for (const auto& order : orders) {
        OpenWindow();
        ASSERT_TRUE(Click("z3_rectangular_glass"));
        Seconds(1);
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_FALSE(S().BonnetComplete());
            EXPECT_FALSE(HasPickable(STATE_SCREEN_09, "z3_inventory_HAT1"));
            Drop(order[i]);
        }
        EXPECT_TRUE(S().BonnetComplete());
        EXPECT_TRUE(HasPickable(STATE_SCREEN_09, "z3_inventory_HAT1"));
        EXPECT_FALSE(HasTarget(STATE_SCREEN_09, "z3_Target_use_HAT"));
        EXPECT_FALSE(HasTarget(STATE_SCREEN_09, "z3_u_D2"));
        EXPECT_EQ(S().GetClueKey(), "");
        Seconds(1.2);
        ASSERT_TRUE(Click("z3_inventory_HAT1"));
        Seconds(3);
        EXPECT_TRUE(S().m_bHatTaken);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_bonnet"));
        EXPECT_FALSE(S().m_bZoom3);
        EXPECT_FALSE(HasTarget(STATE_SCREEN_09, "Target_zoom_3"));
    }
}

TEST_F(HatShop, ThePinOpensTheCatchAndASavedStandOutOfRangeFallsBack)
{
    OpenWindow(false);
    ASSERT_TRUE(Click("z3_Target_use_pin"));
    EXPECT_EQ(Line(), "Locked from inside. I wonder how this catch could be opened?");
    Use("inventory_pin", "Pin", "z3_Target_use_pin");
    EXPECT_TRUE(S().m_bPinUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_pin"));
    Seconds(1.2);
    EXPECT_TRUE(Visible("glass_open"));

    S().SaveState();
    TiXmlElement* record = SavedRecord("Screen_09State", "Screen_09State");
    ASSERT_NE(record, nullptr);
    record->SetAttribute("m_iHatSet", "7");
    record->SetAttribute("m_iLSet", "-3");
    S().LoadState(true);
    EXPECT_EQ(S().m_iHatSet, 2);
    EXPECT_EQ(S().m_iLSet, 0);
    EXPECT_TRUE(S().m_bPinUsed);
}

// Before the pin the pane takes every click on the glass, the stand and the parts, and no hint
// leads there; the catch's animation takes the pane away, also in a game loaded after it.
TEST_F(HatShop, ThePaneCoversTheWindowUntilThePinAndNoHintLeadsBehindIt)
{
    OpenWindow(false);
    for (const char* covered : {"z3_rectangular_glass", "z3_u_HAT1", "z3_u_D1", "z3_u_P1", "z3_Target_use_HAT"})
        EXPECT_NE(Reaches(covered), covered);
    EXPECT_EQ(Reaches("z3_Target_use_pin"), "z3_Target_use_pin");
    HintRecorder hints;
    S().SetHintManager(&hints);
    S().MakeHint();
    EXPECT_NE(hints.first, "z3_rectangular_glass");
    EXPECT_EQ(std::make_pair(hints.x, hints.y), std::make_pair(112, 273)) << "the zoom's close";
    EXPECT_FALSE(S().HatWindowHasWork());

    GiveItem("inventory_pin", "Pin");
    hints.Clear();
    S().MakeHint();
    EXPECT_EQ(hints.first, "z3_Target_use_pin");
    Use("inventory_pin", "Pin", "z3_Target_use_pin");
    Seconds(1.2);
    EXPECT_EQ(Reaches("z3_rectangular_glass"), "z3_rectangular_glass");
    ASSERT_TRUE(Reload());
    Seconds(1);
    ASSERT_TRUE(S().m_bZoom3);
    EXPECT_EQ(Reaches("z3_rectangular_glass"), "z3_rectangular_glass");
    ASSERT_TRUE(Click("z3_rectangular_glass"));
    Seconds(1);
    EXPECT_TRUE(S().m_bRectangularGlassTaken);
}

// A bonnet taken before the pin came (a game of an older build) closed the window for good: the
// pin that comes later leaves nothing to hint at there.
TEST_F(HatShop, AWindowClosedForGoodIsNoLongerHinted)
{
    EnterFresh(STATE_SCREEN_09);
    S().m_bRectangularGlassTaken = true;
    S().m_iHatSet = S().m_iDSet = S().m_iLSet = S().m_iPSet = 1;
    S().m_bHatTaken = true;
    S().m_bStepLadderTaken = true;
    S().RemoveTargetObject("Target_zoom_3");
    GiveItem("inventory_pin", "Pin");
    EXPECT_FALSE(S().HatWindowHasWork());
    HintRecorder hints;
    S().SetHintManager(&hints);
    S().MakeHint();
    EXPECT_NE(hints.first, "Target_zoom_3");
}

TEST_F(MansionStreet, TheRecordHoldsEveryMemberInOrder)
{
    EnterFresh(STATE_SCREEN_09);
    S().SaveState();
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bToyBallTaken", "m_bBranchClicked", "m_bLanternUsed",
        "m_bMansionKeyTaken", "m_bLeafClicked0", "m_bLeafClicked1", "m_bLeafClicked2", "m_bLeafClicked3",
        "m_bSSUsed", "m_bTheaterInvitationUsed", "m_bMansionKeyUsed", "m_bPinUsed", "m_iHatSet",
        "m_bRectangularGlassTaken", "m_iDSet", "m_iLSet", "m_iPSet", "m_bHatTaken", "m_bStepLadderTaken",
        "m_bCatRunPlayed", "m_bBlueBeardPlayed", "m_bGotoTheaterPlayed", "m_bScr09Z2Clicked",
        "m_bBBGotoTheaterPlayed", "m_bBBBlueBeardAngryPlayed"};
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_09State", "Screen_09State")), expected);
}

} // namespace
} // namespace gvtest
