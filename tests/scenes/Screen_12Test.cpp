// The hidden room: the lens opening the zooms, ink and feather in either order, the medallion
// refused before the letter, the cut-scene started once by the close of the writing place (by
// its animation or by hand), a save in the middle of the cut-scene, and its end.
#include "game/GameAnim.h"
#include "game/ui/Trailer.h"
#include "scenes/firstcity/Screen_12.h"
#include "tests/scenes/CityChapterTest.h"

namespace gvtest {
namespace {

// Drives STATE_SCREEN_12 by clicks, carried items and waited seconds, then reads its flags, its
// cut-scene and its saved record. The tests start with LensOnTheRoom; those about the medallion go
// on through WriteLetter, which ends with the letter written and nothing on the cursor. From there
// the medallion sets its own flag at once, while the cut-scene waits until zoom 2 has closed. A
// started flag and a shown flag follow the cut-scene, and together they carry it over a save.
constexpr const char* kHostLine =
    "Host should come back in minutes and it would be dangerous if murderer will catch us in his own house.";

class HiddenRoom : public CityChapterTest {
protected:
    TScreen_12& S() { return Scene<TScreen_12>(STATE_SCREEN_12); }
    TTrailer& Ghosts() { return *S().Trailer(1); }

    // Returns void because a failed ASSERT_ macro leaves by a plain return; WriteLetter has the
    // same form for the same reason.
    void LensOnTheRoom()
    {
        EnterFresh(STATE_SCREEN_12);
        Carry("GAMEMENU_L_SS_glow_ani");
        ASSERT_TRUE(Click("Target_SS"));
        Seconds(1.3);
        ASSERT_TRUE(Visible("Target_zoom_2"));
    }
    // The writing place opened, ink and feather in (in the order asked), the letter written.
    void WriteLetter(bool featherFirst)
    {
        OpenZoom(2);
        ASSERT_TRUE(Click("z2_Target_CLICK"));
        Seconds(0.8);
        const std::pair<const char*, const char*> ink = {"inventory_ink-pot", "Ink Pot"};
        const std::pair<const char*, const char*> feather = {"inventory_writing-feather", "Writing Feather"};
        // Both branches build a vector of the same pair type, and the range-for keeps that
        // temporary alive for the whole loop.
        for (const auto& [item, display] : featherFirst ? std::vector{feather, ink} : std::vector{ink, feather}) {
            // Checked before each item: the first one must leave the spot in place for the second,
            // whichever comes first. After the loop the spot has to be gone.
            EXPECT_TRUE(HasTarget(STATE_SCREEN_12, "z2_Target_WRITE"));
            Use(item, display, "z2_Target_WRITE");
            Seconds(0.8);
        }
        EXPECT_FALSE(HasTarget(STATE_SCREEN_12, "z2_Target_WRITE"));
        EXPECT_EQ(Prop("z2_Target_LETTER", "IgnoreMouseClicks"), "0");
        // The medallion before the letter is a wrong item.
        Use("inventory_Marys_medallion", "Marys Medallion", "z2_Target_LETTER");
        EXPECT_FALSE(S().m_bMarysMedallionUsed);
        Seconds(0.3);
        // The refused medallion must have left the cursor, so the clicks that follow are made with
        // an empty hand.
        EXPECT_EQ(Carried(), "");
        ASSERT_TRUE(Click("z2_writing-feather"));
        ASSERT_TRUE(Click("z2_Target_LETTER"));
        EXPECT_TRUE(S().m_bScrWritingFeatherUsed);
        EXPECT_EQ(Carried(), "");
        EXPECT_TRUE(app->HasJournalTask("task_loc_12_z2_letter_medallion"));
        EXPECT_FALSE(Visible("z2_writing-feather"));
        Seconds(1.2);
    }
};

TEST_F(HiddenRoom, TheMedallionsAnimationClosesTheZoomAndStartsTheCutSceneOnce)
{
    // LensOnTheRoom enters the scene afresh in each pass, so the second order does not start from
    // the flags of the first.
    for (bool featherFirst : {false, true}) {
        SCOPED_TRACE(featherFirst);
        LensOnTheRoom();
        EXPECT_TRUE(app->HasJournalTask("task_loc_12_SS_7_Ghost_wives"));
        WriteLetter(featherFirst);
        Use("inventory_Marys_medallion", "Marys Medallion", "z2_Target_LETTER");
        EXPECT_TRUE(S().m_bMarysMedallionUsed);
        // Using the medallion is not yet the start: the flag has to stay clear until the zoom
        // closes.
        EXPECT_FALSE(S().m_bTrailer1Started);
        Seconds(1.6); // the medallion's animation closes the zoom
        EXPECT_FALSE(S().m_bZoom2);
        EXPECT_TRUE(S().m_bTrailer1Started);
        EXPECT_TRUE(Ghosts().IsRunning());
        EXPECT_TRUE(app->Inventory().IsHudHidden());
        Seconds(8);
        EXPECT_FALSE(Ghosts().IsRunning());
        EXPECT_TRUE(S().m_bTrailer1Shown);
        EXPECT_FALSE(app->Inventory().IsHudHidden());
        EXPECT_EQ(Line(), kHostLine);
        EXPECT_EQ(Music(), 7);
        EXPECT_TRUE(HasTarget(STATE_SCREEN_12, "back"));
        EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_12\\loop_poltergeist.xml"));
    }
    EXPECT_EQ(MissingData(), "");
}

TEST_F(HiddenRoom, AHandCloseBeforeTheMedallionsAnimationEndsStartsItOnce)
{
    LensOnTheRoom();
    WriteLetter(false);
    Use("inventory_Marys_medallion", "Marys Medallion", "z2_Target_LETTER");
    // Well short of the 1.6 seconds the first test waits, so the medallion's animation still plays
    // and the close by hand comes first.
    Seconds(0.3);
    ASSERT_TRUE(GameAnim::IsPlaying("screen\\Screen_12\\zoom_2\\z2_Marys_medallion.xml"));
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Frames(1);
    EXPECT_TRUE(S().m_bTrailer1Started);
    ASSERT_TRUE(Ghosts().IsRunning());
    // The shown flag must go up exactly once, although the medallion's animation was cut short by
    // the close.
    EXPECT_EQ(Rises([&] { return S().m_bTrailer1Shown; }, 800), 1);
}

TEST_F(HiddenRoom, ASaveDuringTheCutSceneRestartsItOnEntry)
{
    LensOnTheRoom();
    WriteLetter(true);
    Use("inventory_Marys_medallion", "Marys Medallion", "z2_Target_LETTER");
    Seconds(1.6);
    ASSERT_TRUE(Ghosts().IsRunning());
    // About 3.6 seconds after the medallion was used: the cut-scene is running and its end is not
    // yet reached.
    Seconds(2);
    ASSERT_TRUE(Reload());
    // Started without shown is the pair that marks a cut-scene broken off; the entry after the
    // load has to run it again.
    EXPECT_EQ(Saved("Screen_12State", "Screen_12State", "m_bTrailer1Started"), "1");
    EXPECT_EQ(Saved("Screen_12State", "Screen_12State", "m_bTrailer1Shown"), "0");
    EXPECT_FALSE(S().m_bTrailer1Shown);
    Seconds(1.2); // the fade-in, then the cut-scene from its start
    EXPECT_TRUE(Ghosts().IsRunning());
    Seconds(1.2);
    EXPECT_TRUE(Visible("1")); // the first phrase's picture
    EXPECT_EQ(Rises([&] { return S().m_bTrailer1Shown; }, 800), 1);
    EXPECT_TRUE(HasTarget(STATE_SCREEN_12, "back"));
}

TEST_F(HiddenRoom, TheDressIsLookedAtOnceAndTheFlagsTravelThroughTheSave)
{
    LensOnTheRoom();
    OpenZoom(1);
    ASSERT_TRUE(Click("z1_Target_info"));
    EXPECT_FALSE(HasTarget(STATE_SCREEN_12, "Target_zoom_1"));
    EXPECT_TRUE(S().m_bZoom1); // it stays open until closed

    // Set by hand to skip the letter; the reload then has to bring both values back from the save.
    S().m_bTrailer1Shown = true;
    S().m_bMarysMedallionUsed = true;
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(S().m_bTrailer1Shown);
    EXPECT_TRUE(S().m_bMarysMedallionUsed);
    // The comparison covers names, order and count, so a flag added to the record, renamed or
    // moved must be changed here too.
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bStripClicked", "m_bMarysMedallionTaken", "m_bInkPotUsed",
        "m_bWritingFeatherUsed", "m_bMarysMedallionUsed", "m_bScrWritingFeatherUsed", "m_bSSUsed",
        "m_bTrailer1Shown", "m_bTrailer1Started"};
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_12State", "Screen_12State")), expected);
}

} // namespace
} // namespace gvtest
