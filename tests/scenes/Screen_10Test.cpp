// The mansion hall: the stained-glass bird in play order with its refusals, the template's
// arrival at the end of the cut (also across a save), the second-sight corner's three hits, and
// the poltergeist after scene 12's cut-scene.
#include "game/GameAnim.h"
#include "scenes/firstcity/Screen_10.h"
#include "scenes/firstcity/Screen_12.h"
#include "tests/scenes/CityChapterTest.h"

namespace gvtest {
namespace {

// The scene gives this one line for two events, the cutter refused for want of a template and the
// glass laid in successfully, so the flags rather than the line tell the two apart.
constexpr const char* kTemplateLine = "I need a template if I want to cut something special of this glass.";
constexpr const char* kKnifeCut = "screen\\Screen_10\\zoom_2\\z2_use_knife.xml";

class MansionHall : public CityChapterTest {
protected:
    TScreen_10& S() { return Scene<TScreen_10>(STATE_SCREEN_10); }
    void CloseZoom()
    {
        // Asserts only that the click lands, not that the zoom closes, so the same helper serves
        // where closing is refused. Callers check m_bZoom2 themselves when the outcome matters.
        ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
        Seconds(1);
    }
    // The letter sheet laid on the door and the knife's cut started.
    void StartCut()
    {
        // Returns right after the knife is applied, with the cut still running, so each caller
        // decides how far into the animation it acts.
        OpenZoom(2);
        Use("inventory_letter_sheet", "Letter Sheet", "z2_Target_use_letter_sheet");
        Seconds(0.8);
        Use("inventory_knife", "Knife", "z2_Target_use_knife");
        EXPECT_TRUE(S().m_bKnifeUsed);
    }
};

TEST_F(MansionHall, TheStainedGlassBirdInPlayOrderWithItsRefusals)
{
    EnterFresh(STATE_SCREEN_10);
    EXPECT_EQ(S().m_iCurState, 1);
    StartCut();
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(app->Inventory().HasItem("inventory_knife")); // scene 11 needs it still
    EXPECT_FALSE(app->Inventory().HasItem("inventory_bird_template"));
    Seconds(0.5);
    CloseZoom(); // refused while the cut plays
    EXPECT_TRUE(S().m_bZoom2);
    // With the 0.5 seconds above and the one second inside CloseZoom, about 3 seconds have passed
    // since the knife, enough for the cut to end and hand over the template.
    Seconds(1.5);
    EXPECT_TRUE(S().m_bBirdTemplateTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_bird_template"));
    EXPECT_TRUE(HasTarget(STATE_SCREEN_10, "z2_Target_use_bird"));
    CloseZoom();

    OpenZoom(4);
    ASSERT_TRUE(Click("z4_Target_USE"));
    EXPECT_EQ(Line(), "I may pinch a glass here if I want it to be cut.");
    // Zoom 4 takes its items in a fixed order: glass, template, cutter. A template offered first
    // is refused, which leaves its flag false and the item in the inventory.
    Use("inventory_bird_template", "Bird Template", "z4_Target_USE");
    EXPECT_EQ(Line(), "I need to use glass first...");
    EXPECT_FALSE(S().m_bBirdTemplateUsed);
    Seconds(0.3);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_bird_template"));
    ASSERT_TRUE(Click("z4_glasscutter"));
    EXPECT_EQ(Carried(), "z4_glasscutter_ani");
    ASSERT_TRUE(Click("z4_Target_USE"));
    EXPECT_EQ(Line(), kTemplateLine);
    EXPECT_FALSE(S().m_bGlassCutterUsed);
    Seconds(0.3);

    Use("inventory_rectangular_glass", "Glass", "z4_Target_USE");
    EXPECT_TRUE(S().m_bGlassUsed);
    EXPECT_EQ(Line(), kTemplateLine);
    Seconds(0.8);
    Use("inventory_bird_template", "Bird Template", "z4_Target_USE");
    EXPECT_TRUE(S().m_bBirdTemplateUsed);
    Seconds(0.8);
    ASSERT_TRUE(Click("z4_glasscutter"));
    ASSERT_TRUE(Click("z4_Target_USE"));
    EXPECT_TRUE(S().m_bGlassCutterUsed);
    Seconds(1.2);
    ASSERT_TRUE(HasPickable(STATE_SCREEN_10, "z4_bird"));
    app->GameCursor().AttachWidget(nullptr, 0, true);
    ASSERT_TRUE(Click("z4_bird"));
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom4);
    EXPECT_FALSE(HasTarget(STATE_SCREEN_10, "Target_zoom_4"));

    OpenZoom(2);
    Use("inventory_bird", "Bird", "z2_Target_use_bird");
    Seconds(0.8);
    ASSERT_TRUE(Click("z2_b_up_round"));
    Seconds(4);
    EXPECT_TRUE(S().m_bUpRoundClicked);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget(STATE_SCREEN_10, "Target_zoom_2"));
    EXPECT_TRUE(Visible("Target_Screen_11"));
    // Compared as a number, because the property comes back as text and "1" and "1.000000" must
    // count as the same frame.
    EXPECT_EQ(std::stof(Prop("2_door", "TileAnimFrameIndex")), 1.0f);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(MansionHall, TheTemplateStillArrivesAfterASaveDuringTheCut)
{
    EnterFresh(STATE_SCREEN_10);
    StartCut();
    Seconds(0.4);
    ASSERT_TRUE(GameAnim::IsPlaying(kKnifeCut));
    ASSERT_TRUE(Reload());
    // This short wait shows that loading alone does not grant the template: the flag is still
    // false here and turns true only within the next two seconds, when the resumed cut ends.
    Seconds(0.2);
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_FALSE(S().m_bBirdTemplateTaken);
    Seconds(2);
    EXPECT_TRUE(S().m_bBirdTemplateTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_bird_template"));
    EXPECT_TRUE(HasTarget(STATE_SCREEN_10, "z2_Target_use_bird"));
}

TEST_F(MansionHall, ThreeHitsInTheCornerGiveTheShardWithTheThird)
{
    EnterFresh(STATE_SCREEN_10);
    EXPECT_FALSE(Visible("Target_zoom_3"));
    EXPECT_TRUE(Visible("Particle_SS"));
    Carry("GAMEMENU_L_SS_glow_ani");
    ASSERT_TRUE(Click("Target_SS"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_10_traces"));
    EXPECT_TRUE(app->Inventory().IsHudHidden());
    Seconds(1.5);
    EXPECT_FALSE(app->Inventory().IsHudHidden());
    EXPECT_TRUE(Visible("Target_zoom_3"));
    OpenZoom(3);
    Carry("GAMEMENU_L_SS_glow_ani");
    ASSERT_TRUE(Click("z3_Target_SS"));
    Seconds(1);
    // The counter also picks the animation, so hit 2 must leave m_iZ3ClickCounter at 2 and play
    // z3_click_2.xml. The shard is looked for before each hit, which proves it is still absent
    // after two hits and comes only with the third.
    for (int hit = 1; hit <= 3; ++hit) {
        SCOPED_TRACE(hit);
        EXPECT_FALSE(HasPickable(STATE_SCREEN_10, "z3_colored_glass_shard"));
        ASSERT_TRUE(Click("z3_Target_CLICK"));
        EXPECT_EQ(S().m_iZ3ClickCounter, hit);
        EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_10\\zoom_3\\z3_click_" + std::to_string(hit) + ".xml"));
        Seconds(0.5);
    }
    EXPECT_TRUE(HasPickable(STATE_SCREEN_10, "z3_colored_glass_shard"));
    EXPECT_FALSE(HasTarget(STATE_SCREEN_10, "z3_Target_CLICK"));
    ASSERT_TRUE(Click("z3_colored_glass_shard"));
    Seconds(3);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_colored_glass_shard"));
    EXPECT_FALSE(S().m_bZoom3);
    EXPECT_FALSE(HasTarget(STATE_SCREEN_10, "Target_zoom_3"));

    // A saved counter outside 0..3 is brought back into it.
    S().SaveState();
    // Edits the saved record directly, since clicks cannot push the counter past three once the
    // target is gone. 99 must load as the upper limit, kZ3Clicks.
    SavedRecord("Screen_10State", "Screen_10State")->SetAttribute("m_iZ3ClickCounter", "99");
    S().LoadState(true);
    EXPECT_EQ(S().m_iZ3ClickCounter, TScreen_10::kZ3Clicks);
}

TEST_F(MansionHall, AfterSceneTwelvesCutSceneThePoltergeistStartsOnce)
{
    EnterFresh(STATE_SCREEN_10);
    EXPECT_EQ(Music(), 5);
    // Setting the flag by hand replaces playing scene 12. The hall reacts to it on entry, so it
    // has to be entered again before the change shows.
    Scene<TScreen_12>(STATE_SCREEN_12).m_bTrailer1Shown = true;
    ReEnter(STATE_SCREEN_10, STATE_SCREEN_09);
    EXPECT_EQ(Music(), 7);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(HasTarget(STATE_SCREEN_10, "Target_Screen_11"));
    EXPECT_FALSE(HasTarget(STATE_SCREEN_10, "Target_zoom_1"));
    EXPECT_TRUE(HasTarget(STATE_SCREEN_10, "Target_Back"));
    EXPECT_EQ(Line(), "I have to leave now not to be caught by murderer BlueBeard in anger.");
    Seconds(1.2);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_10\\loop_poltergeist.xml"));

    // On this second visit the state is already 2, so the opening animation must not play again,
    // while the state and the refusal line remain.
    ReEnter(STATE_SCREEN_10, STATE_SCREEN_09);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Screen_10\\poltergeist_start.xml"));
    EXPECT_EQ(S().m_iCurState, 2);
    ASSERT_TRUE(Click("back"));
    EXPECT_EQ(Line(), "I have to leave now not to be caught by murderer BlueBeard in anger.");
}

TEST_F(MansionHall, TheRecordHoldsEveryMemberInOrder)
{
    EnterFresh(STATE_SCREEN_10);
    S().SaveState();
    // Vector equality compares order as well as names, so a member added to the scene's record,
    // moved or renamed must be changed here too.
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bZoom4", "m_bKnifeClicked", "m_bImagePieceUsed",
        "m_bShkatulkKrishkClicked", "m_bKnifeTaken", "m_bSealRingTaken", "m_bGlassUsed", "m_bBirdTemplateUsed",
        "m_bGlassCutterUsed", "m_bBirdTaken", "m_bLetterSheetUsed", "m_bKnifeUsed", "m_bBirdUsed",
        "m_bUpRoundClicked", "m_bBirdTemplateTaken", "m_bSSUsed", "m_bZ3SSUsed", "m_iZ3ClickCounter",
        "m_bColoredGlassShardTaken"};
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_10State", "Screen_10State")), expected);
    // A false flag is written out as "0" rather than left out of the record.
    EXPECT_EQ(Saved("Screen_10State", "Screen_10State", "m_bKnifeClicked"), "0");
}

} // namespace
} // namespace gvtest
