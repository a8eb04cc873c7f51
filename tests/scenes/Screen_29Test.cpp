// The bar and its kitchen: the boy's cut-scenes across saves, the coffee and the first
// closing of zoom 2 (also saved while it closes), the water that boils whichever comes last,
// the shared lens and glove, the boom after the salon's explosion.
#include "game/GameAnim.h"
#include "game/ui/Trailer.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/salon/Screen_26.h"
#include "scenes/salon/Screen_28.h"
#include "scenes/salon/Screen_29.h"
#include "scenes/salon/Screen_38.h"
#include "tests/scenes/SalonSceneTest.h"

namespace gvtest {
namespace {

class Bar : public SalonSceneTest {
protected:
    TScreen_29& S() { return Scene<TScreen_29>(STATE_SCREEN_29); }

    // The first entry: the boy's greeting runs to its end.
    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_29);
        Seconds(0.8);
        ASSERT_TRUE(S().Trailer(2)->IsRunning());
        Seconds(3);
        ASSERT_TRUE(S().m_bTrailer2Played) << S().Trailer(2)->IsRunning();
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_29\\" + shortFile); }
    void OpenKitchen()
    {
        OpenZoom(3);
        Carry("inventory_kitchen_door-handle", "Kitchen Door Handle");
        ASSERT_TRUE(Click("z3_Target_use_kitchen_door-handle"));
        Seconds(0.6);
    }
};

TEST_F(Bar, TheWaterBoilsWhicheverOfMatchAndWaterComesLast)
{
    for (bool matchFirst : {true, false}) {
        SCOPED_TRACE(matchFirst);
        Enter();
        OpenKitchen();
        Carry("inventory_lens2", "Lens");
        ASSERT_TRUE(Click("z3_Target_use_lens2"));
        auto match = [&] {
            ASSERT_TRUE(Click("z3_Target_use_lens2"));
            Seconds(0.6);
        };
        auto water = [&] {
            Carry("inventory_water_bucket2", "Water Bucket");
            ASSERT_TRUE(Click("z3_Target_pan"));
            Seconds(0.6);
        };
        if (matchFirst) {
            match();
            EXPECT_FALSE(S().m_bWaterBoiledPlayed);
            water();
        } else {
            water();
            EXPECT_FALSE(S().m_bWaterBoiledPlayed);
            match();
        }
        EXPECT_TRUE(S().m_bWaterBoiledPlayed);
        Carry("inventory_onion_peel", "Onion Peel");
        ASSERT_TRUE(Click("z3_Target_pan"));
        EXPECT_TRUE(S().m_bOnionPeelUsed);
    }
}

TEST_F(Bar, TheLensAndTheGloveLeaveOnlyAtTheirSecondUse)
{
    for (bool othersUsed : {false, true}) {
        SCOPED_TRACE(othersUsed);
        Enter();
        Scene<TScreen_26>(STATE_SCREEN_26).m_bLensUsed = othersUsed;
        Scene<TScreen_28>(STATE_SCREEN_28).m_bGlove2Used = othersUsed;
        OpenKitchen();
        Carry("inventory_lens2", "Lens");
        ASSERT_TRUE(Click("z3_Target_use_lens2"));
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_lens2"), !othersUsed);
        ASSERT_TRUE(Click("z3_Target_use_lens2"));
        Carry("inventory_water_bucket2", "Water Bucket");
        ASSERT_TRUE(Click("z3_Target_pan"));
        Seconds(0.6);
        Carry("inventory_glove2", "Glove");
        ASSERT_TRUE(Click("z3_Target_pan"));
        EXPECT_EQ(Line(), "There's nothing to take...");
        Carry("inventory_onion_peel", "Onion Peel");
        ASSERT_TRUE(Click("z3_Target_pan"));
        Carry("inventory_glove2", "Glove");
        ASSERT_TRUE(Click("z3_Target_pan"));
        EXPECT_EQ(app->Inventory().HasItem("inventory_glove2"), !othersUsed);
        Seconds(2);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_dye_stuff"));
    }
}

TEST_F(Bar, TheCoffeeFollowsTheFirstOpeningAndTheFirstClosingStartsTheBoysStoryAgainAfterASave)
{
    Enter();
    OpenZoom(2);
    Seconds(0.6);
    EXPECT_TRUE(S().m_bZoom2OnceOpened);
    EXPECT_EQ(Line(), "Oh no! Is this coffee poisoned?! It must be that Lady from beauty salon.");
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.6);
    EXPECT_TRUE(S().m_bTrailer1Playing);
    ASSERT_TRUE(S().Trailer(1)->IsRunning());
    ASSERT_TRUE(Reload());
    Seconds(1);
    EXPECT_TRUE(S().Trailer(1)->IsRunning());
    Seconds(3.5); // its phrase and voice
    EXPECT_TRUE(S().m_bTrailer1Played);
    // A second opening and closing play nothing more.
    OpenZoom(2);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.3);
    EXPECT_FALSE(S().Trailer(1)->IsRunning());
}

// The frame's end of zoom 2's first close starts the boy's story; that end is not saved. A
// save while the zoom closes (its flag already down) restores the close as done: the boy
// tells his story on the entry.
TEST_F(Bar, ASaveWhileZoom2ClosesTheFirstTimeStartsTheBoysStoryOnTheEntry)
{
    Enter();
    OpenZoom(2);
    Seconds(0.6);
    ASSERT_TRUE(S().m_bZoom2OnceOpened);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Frames(3);
    ASSERT_TRUE(app->ZoomFrame()->IsAnimating());
    ASSERT_FALSE(S().m_bTrailer1Playing);
    ASSERT_TRUE(Reload());
    EXPECT_FALSE(S().m_bZoom2);
    Seconds(1);
    ASSERT_TRUE(S().Trailer(1)->IsRunning());
    Seconds(3.5);
    EXPECT_TRUE(S().m_bTrailer1Played);
    EXPECT_TRUE(S().m_bZoom2OnceClosed);
    // Closed again later, the zoom plays nothing more.
    OpenZoom(2);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.6);
    EXPECT_FALSE(S().Trailer(1)->IsRunning());
}

TEST_F(Bar, TheBoomPlaysOnceAfterTheSalonsExplosionAndTheWorriedBoyIsNotRestarted)
{
    Enter();
    SwitchTo(STATE_SCREEN_28);
    Seconds(0.5);
    SwitchTo(STATE_SCREEN_29);
    Seconds(1);
    EXPECT_FALSE(S().m_bBoomAniPlayed);
    Scene<TScreen_38>(STATE_SCREEN_38).m_bS38Clicked = true;
    SwitchTo(STATE_SCREEN_28);
    Seconds(0.5);
    SwitchTo(STATE_SCREEN_29);
    Seconds(0.8);
    EXPECT_TRUE(S().m_bBoomAniPlayed);
    EXPECT_TRUE(Playing("boom_ani.xml"));
    Seconds(1.1);
    EXPECT_TRUE(S().m_bTrailer3Playing);
    ASSERT_TRUE(S().Trailer(3)->IsRunning());
    ASSERT_TRUE(Reload());
    Seconds(1.5);
    EXPECT_FALSE(S().Trailer(3)->IsRunning());
    EXPECT_FALSE(S().m_bTrailer3Played);
    EXPECT_FALSE(Playing("boom_ani.xml"));
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
