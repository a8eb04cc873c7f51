// The bar's band at the bottom of the screen (the scene's way back lies under it in the
// electrified salon): under an open close-up, with the bar down a click there is a click
// beside the close-up and closes it; with the bar up the bar takes it, with or without a
// close-up.
#include "scenes/bonus/Screen_47.h"
#include "tests/scenes/SceneTest.h"

namespace gvtest {
namespace {

class CloseFieldBarBand : public SceneTest {
protected:
    TScreen_47& Salon() { return Scene<TScreen_47>(STATE_SCREEN_47); }

    void MoveTo(int x, int y)
    {
        hxManager* m = hxManager::Get();
        ws->OnMouseMove(static_cast<platform::Window*>(app->hwnd),
                        ClientPointOf(*app, x + (m ? m->GetScreenMarginX() : 0), y));
    }

    void OpenTheDesk()
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.8);
        ASSERT_TRUE(Salon().m_bZoom1) << "the desk did not open";
    }

    // Whether a click at the layout point reaches the main frame's close field.
    bool FieldTakes(int x, int y)
    {
        hxManager* m = hxManager::Get();
        hxWidget* field = Widget("global_zoom_frame_close_field2");
        Fw::Widget* hit = app->GetWidgetAt(x + (m ? m->GetScreenMarginX() : 0), y, nullptr, nullptr);
        return field && hit == field->GetFwWidget();
    }
};

TEST_F(CloseFieldBarBand, WithTheBarDownAClickInItsBandClosesTheDeskAndWithTheBarUpTheBarTakesIt)
{
    NewGame();
    SwitchTo(STATE_SCREEN_47);
    Seconds(0.8);
    GiveItem("inventory_CE_ornate_handle", "Ornate Handle");
    // The way back (400..620 by 640..700) lies in the band (200..816 by 660..740).
    const std::pair<int, int> onTheWayBack{510, 690};
    hxWidget* back = Widget("Target_Back");
    ASSERT_TRUE(back && back->GetLeft() <= 510 && back->GetLeft() + back->GetWidth() > 510 && back->GetTop() <= 690 &&
                back->GetTop() + back->GetHeight() > 690);

    OpenTheDesk();
    MoveTo(512, 300); // the bar goes down once the pointer leaves it
    Seconds(2);
    ASSERT_FALSE(app->Inventory().IsPanelShown());
    EXPECT_TRUE(FieldTakes(onTheWayBack.first, onTheWayBack.second));
    ClickAtLayout(onTheWayBack);
    Seconds(1);
    EXPECT_EQ(app->State(), STATE_SCREEN_47) << "the click beside the desk took the way back";
    EXPECT_FALSE(Salon().m_bZoom1) << "the click beside the desk left it open";

    OpenTheDesk();
    MoveTo(512, 755); // the pointer at the bottom brings the bar up
    Seconds(1);
    ASSERT_TRUE(app->Inventory().IsPanelShown());
    EXPECT_FALSE(FieldTakes(onTheWayBack.first, onTheWayBack.second)) << "the close field covers the risen bar";
    ASSERT_TRUE(Click("inventory_CE_ornate_handle"));
    Seconds(0.3);
    EXPECT_EQ(Carried(), "inventory_CE_ornate_handle") << "the bar did not take the click";
    EXPECT_TRUE(Salon().m_bZoom1) << "a click on the bar closed the desk";
    EXPECT_EQ(app->State(), STATE_SCREEN_47);
}

// With no close-up open the risen bar takes a click on its empty backdrop too: the way back
// under it does not answer (the bar stays, the salon stays); with the bar down it does.
TEST_F(CloseFieldBarBand, WithNoCloseUpTheRisenBarTakesAClickOnItsEmptyBackdrop)
{
    NewGame();
    SwitchTo(STATE_SCREEN_47);
    Seconds(0.8);
    GiveItem("inventory_CE_ornate_handle", "Ornate Handle");
    const std::pair<int, int> onTheWayBack{510, 690}; // between the bar's slots
    MoveTo(512, 755);
    Seconds(1);
    ASSERT_TRUE(app->Inventory().IsPanelShown());
    ASSERT_FALSE(Salon().m_bZoom1);
    ClickAtLayout(onTheWayBack);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_47) << "a click on the bar's backdrop took the way back";
    EXPECT_TRUE(app->Inventory().IsPanelShown()) << "a click on the bar's backdrop let the bar down";

    MoveTo(512, 300);
    Seconds(2);
    ASSERT_FALSE(app->Inventory().IsPanelShown());
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_46) << "the way back does not answer with the bar down";
}

} // namespace
} // namespace gvtest
