// What every scene of the first city chapter has of the shared skeleton, on the street and
// the mannequin puzzle: removed hot spots stay removed, an open zoom comes back without its
// animation, the skip charge is kept in whole seconds, and the way back refuses a carried item.
#include "scenes/firstcity/Screen_07.h"
#include "scenes/firstcity/Screen_08P1.h"
#include "game/ui/ZoomScreenFrame.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

class FirstCitySkeleton : public SceneTest {
protected:
    TScreen_07& Street() { return Scene<TScreen_07>(STATE_SCREEN_07); }
    TScreen_08P1& Mannequins() { return Scene<TScreen_08P1>(STATE_SCREEN_08P1); }
    bool HasTarget(THiddenObjectGame& scene, const std::string& name)
    {
        const auto& t = scene.Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // The boy paid: his hot spot is removed and zoom 2 opens by itself.
    void PayTheBoy()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_07);
        Seconds(0.8);
        Carry("inventory_wallet", "Wallet");
        ASSERT_TRUE(Click("Target_Boy"));
        Seconds(2);
        ASSERT_TRUE(Street().m_bZoom2);
    }
};

TEST_F(FirstCitySkeleton, ARemovedHotSpotStaysRemovedAndAnOpenZoomComesBackWithoutItsAnimation)
{
    PayTheBoy();
    SwitchTo(STATE_SCREEN_08);
    Seconds(1);
    SwitchTo(STATE_SCREEN_07);
    EXPECT_FALSE(HasTarget(Street(), "Target_Boy"));
    EXPECT_TRUE(Street().m_bZoom2);
    ASSERT_NE(app->ZoomFrame(), nullptr);
    EXPECT_FALSE(app->ZoomFrame()->IsAnimating());
    EXPECT_TRUE(Visible("z2_coin"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z2_coin"));
    Seconds(1.5);
    EXPECT_TRUE(Street().m_bCoinTaken);
}

TEST_F(FirstCitySkeleton, APuzzleKeepsItsSkipChargeInWholeSeconds)
{
    NewGame(1);
    SwitchTo(STATE_SCREEN_08P1);
    Seconds(1);
    Carry("inventory_fan", "Fan");
    ASSERT_TRUE(Click("Target_click_manequins"));
    Carry("inventory_bonnet", "Bonnet");
    ASSERT_TRUE(Click("Target_click_manequins"));
    ASSERT_TRUE(app->HintManager().IsSkipMode());
    app->HintManager().EnterSkipMode("s_08P1_skip", 37.8f);
    Mannequins().SaveState();
    EXPECT_EQ(Saved("SCREEN_08P1_State", "Screen_08P1", "m_fSkipPassedTime"), "37");
    ASSERT_TRUE(Reload());
    EXPECT_FLOAT_EQ(Mannequins().m_fSkipPassedTime, 37.0f);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), 37.0f, 0.5f);
}

TEST_F(FirstCitySkeleton, TheWayBackRefusesACarriedItem)
{
    for (int state : {STATE_SCREEN_07, STATE_SCREEN_08P1}) {
        SCOPED_TRACE(state);
        NewGame(1);
        SwitchTo(state);
        Seconds(1);
        Carry("inventory_toy_ball", "Klaxon");
        ASSERT_TRUE(Click("Target_Back"));
        Frames(6); // the cursor's drop check answers a few frames after the click
        EXPECT_EQ(app->HintWindow().Text(), "It doesn't work here...");
        Seconds(1.5);
        EXPECT_EQ(app->State(), state);
    }
}

} // namespace
} // namespace gvtest
