// The inventory panel on the game's own HUD layout: every widget the panel looks up is there
// with the callback it needs, the panel opens and closes by its controls, a find-list keeps it
// open with its entries shown even with nothing in the bar, and none of its controls lies over
// a hot spot of a scene of the chapter, open or closed.
#include "scenes/opening/Screen_02.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace gvtest {
namespace {

bool IsHudName(const std::string& name)
{
    for (const char* prefix : {"GAMEMENU_", "GameMenuAction", "InvItem_Cnt", "HOList_"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class HudPanel : public SceneTest {
protected:
    // The corridor with its first cut-scene seen: the HUD shown, nothing in the way.
    void QuietCorridor()
    {
        NewGame();
        Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer1Shown = true;
        SwitchTo(STATE_SCREEN_02);
        Seconds(1.5);
        ASSERT_FALSE(app->Inventory().IsHudHidden());
    }

    // The screen rectangle's centre of a widget, or false when it or a parent is hidden.
    bool Centre(hxWidget* w, int& cx, int& cy) const
    {
        Fw::Widget* fw = w ? w->GetFwWidget() : nullptr;
        if (!fw)
            return false;
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent) {
            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible)
                return false;
            ax += c->x;
            ay += c->y;
        }
        cx = int(ax) + fw->width / 2;
        cy = int(ay) + fw->height / 2;
        return true;
    }

    // The scene's clickable widgets whose centre a HUD widget takes.
    std::vector<std::string> CoveredHotSpots() const
    {
        std::vector<std::string> covered;
        hxManager* m = hxManager::Get();
        for (const auto& [name, w] : m->GetWidgets()) {
            std::string callback;
            w->GetPropertyTextByName("OnClickCallback", callback);
            if (IsHudName(name) || (callback.empty() && name.rfind("Target_", 0) != 0))
                continue;
            int cx = 0, cy = 0;
            if (!Centre(w, cx, cy))
                continue;
            Fw::Widget* hit = app->widgetManager->GetWidgetAt(cx, cy, nullptr, nullptr);
            if (!hit)
                continue;
            for (const auto& [other, w2] : m->GetWidgets())
                if (w2->GetFwWidget() == hit && IsHudName(other))
                    covered.push_back(name + " (under " + other + ")");
        }
        return covered;
    }
};

TEST_F(HudPanel, TheHudHoldsEveryWidgetThePanelDrivesWithItsCallbacks)
{
    QuietCorridor();
    std::vector<std::string> names = {
        "GAMEMENU_hud_curtain", "GAMEMENU_lock_open", "GAMEMENU_lock_closed", "GAMEMENU_L_SS_ani",
        "GAMEMENU_L_SS_button", "GAMEMENU_L_SS_glow_ani", "GameMenuAction", "GAMEMENU_inventory_label",
        "GAMEMENU_list_label", "GAMEMENU_action_label", "GAMEMENU_TARGETINVOPEN", "GAMEMENU_TARGETINVCLOSE",
        "GAMEMENU_LArrow", "GAMEMENU_RArrow", "GAMEMENU_coulisse", "GAMEMENU_coulisse2",
        "GAMEMENU_coulisse_clear", "GAMEMENU_itemname", "GAMEMENU_R_b_up_hint_glow", "GAMEMENU_R_RESET_button"};
    for (int i = 1; i <= 8; ++i)
        names.push_back("InvItem_Cnt" + std::to_string(i));
    for (const std::string& name : names)
        EXPECT_NE(Widget(name), nullptr) << name;

    const std::pair<const char*, const char*> callbacks[] = {
        {"GAMEMENU_TARGETINVOPEN", "OnINVOPENMenuButtonClick"},
        {"GAMEMENU_TARGETINVCLOSE", "OnINVCLOSEMenuButtonClick"},
        {"GAMEMENU_lock_open", "GAMEMENU_lock_open_CLICK"},
        {"GAMEMENU_lock_closed", "GAMEMENU_lock_closed_CLICK"},
        {"GAMEMENU_LArrow", "OnILEFTMenuButtonClick"},
        {"GAMEMENU_RArrow", "OnIRIGHTMenuButtonClick"},
        {"GAMEMENU_coulisse_clear", "INVListClicked"},
        {"GAMEMENU_list_label", "INVListClicked"},
        {"GAMEMENU_action_label", "INVListClicked"},
        {"GAMEMENU_R_RESET_button", "GAMEMENU_R_RESET_button_CLICK"},
    };
    for (const auto& [widget, callback] : callbacks)
        EXPECT_EQ(Prop(widget, "OnClickCallback"), callback) << widget;
    EXPECT_EQ(Prop("GAMEMENU_coulisse_clear", "OnMouseEnterCallback"), "INVListEnter");
    EXPECT_EQ(Prop("GAMEMENU_coulisse_clear", "OnMouseLeaveCallback"), "INVListLeave");
    EXPECT_EQ(MissingData(), "");
}

TEST_F(HudPanel, TheHandleOpensTheCloseTargetClosesAndTheCurtainFollows)
{
    QuietCorridor();
    GiveItem("inventory_silver_flower", "Silver Flower");
    Frames(2);
    ASSERT_TRUE(Visible("GAMEMENU_TARGETINVOPEN"));
    EXPECT_FALSE(Visible("GAMEMENU_TARGETINVCLOSE"));
    EXPECT_EQ(Prop("GAMEMENU_hud_curtain", "MaskImage"), "Screen\\GameMenu\\hud_curtain");

    ASSERT_TRUE(Click("GAMEMENU_TARGETINVOPEN"));
    Seconds(0.5);
    EXPECT_TRUE(app->Inventory().IsPanelShown());
    EXPECT_TRUE(Visible("GAMEMENU_TARGETINVCLOSE"));
    EXPECT_FALSE(Visible("GAMEMENU_TARGETINVOPEN"));
    EXPECT_TRUE(Visible("inventory_silver_flower"));
    EXPECT_EQ(Prop("GAMEMENU_hud_curtain", "MaskImage"), "Screen\\GameMenu\\hud_curtain_mask");
    EXPECT_FLOAT_EQ(std::stof(Prop("GAMEMENU_coulisse2", "Top")), 660.0f);

    ASSERT_TRUE(Click("GAMEMENU_TARGETINVCLOSE"));
    Seconds(0.5);
    EXPECT_FALSE(app->Inventory().IsPanelShown());
    EXPECT_TRUE(Visible("GAMEMENU_TARGETINVOPEN"));
    EXPECT_FALSE(Visible("inventory_silver_flower"));
    EXPECT_EQ(Prop("GAMEMENU_hud_curtain", "MaskImage"), "Screen\\GameMenu\\hud_curtain");
    EXPECT_FLOAT_EQ(std::stof(Prop("GAMEMENU_coulisse2", "Top")), 740.0f);
}

TEST_F(HudPanel, NineItemsShowTheArrowsWhichScrollTheBarBySlot)
{
    QuietCorridor();
    const char* const items[] = {"inventory_Paris_puzzle_part1", "inventory_Paris_puzzle_part2",
                                 "inventory_Rome_puzzle_part1", "inventory_Rome_puzzle_part2",
                                 "inventory_Prague_puzzle_part1", "inventory_Prague_puzzle_part2",
                                 "inventory_Hamelin_puzzle_part1", "inventory_Hamelin_puzzle_part2",
                                 "inventory_Transylvania_puzzle_part1"};
    for (const char* item : items)
        GiveItem(item, item);
    ASSERT_TRUE(Click("GAMEMENU_lock_open")); // open, and kept open away from the bottom
    Seconds(1.5);
    ASSERT_TRUE(Visible("GAMEMENU_LArrow"));
    ASSERT_TRUE(Visible("GAMEMENU_RArrow"));
    EXPECT_FALSE(Visible("inventory_Transylvania_puzzle_part1"));
    ASSERT_TRUE(Click("GAMEMENU_RArrow"));
    Seconds(0.5);
    EXPECT_EQ(app->Inventory().FirstVisibleSlot(), 1);
    EXPECT_TRUE(Visible("inventory_Transylvania_puzzle_part1"));
    EXPECT_FALSE(Visible("inventory_Paris_puzzle_part1"));
    ASSERT_TRUE(Click("GAMEMENU_RArrow")); // nothing lies beyond the ninth
    Seconds(0.5);
    EXPECT_EQ(app->Inventory().FirstVisibleSlot(), 1);
    ASSERT_TRUE(Click("GAMEMENU_LArrow"));
    Seconds(0.5);
    EXPECT_EQ(app->Inventory().FirstVisibleSlot(), 0);
    EXPECT_TRUE(Visible("inventory_Paris_puzzle_part1"));
}

TEST_F(HudPanel, TheLuggagesFindListOpensThePanelWithNothingInTheBar)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02H1);
    Seconds(1.5);
    ASSERT_TRUE(app->Inventory().Items().empty());
    ASSERT_FALSE(app->ObjectsList().IsEmpty());
    EXPECT_TRUE(app->Inventory().IsPanelShown());
    EXPECT_TRUE(Visible("GAMEMENU_list_label"));
    EXPECT_FALSE(Visible("GAMEMENU_inventory_label"));
    EXPECT_TRUE(Visible("GAMEMENU_coulisse_clear"));
    int shown = 0;
    for (int i = 1; i <= 12; ++i)
        shown += Visible("HOList_Item" + std::to_string(i)) ? 1 : 0;
    for (int i = 1; i <= 9; ++i)
        shown += Visible("HOList_BItem" + std::to_string(i)) ? 1 : 0;
    EXPECT_GT(shown, 0);

    // The close target cannot close it while the list is in play; the list area leaves.
    ASSERT_TRUE(Click("GAMEMENU_TARGETINVCLOSE"));
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().IsPanelShown());
    ASSERT_TRUE(Click("GAMEMENU_coulisse_clear"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
}

TEST_F(HudPanel, NoPanelControlCoversAHotSpotOfTheChapter)
{
    for (int state : {STATE_SCREEN_01, STATE_SCREEN_02, STATE_SCREEN_02H1, STATE_SCREEN_03, STATE_SCREEN_04,
                      STATE_SCREEN_04P1, STATE_SCREEN_04P2, STATE_SCREEN_05, STATE_SCREEN_06, STATE_SCREEN_06P1,
                      STATE_SCREEN_13, STATE_SCREEN_14}) {
        SCOPED_TRACE(state);
        NewGame();
        GiveItem("inventory_silver_flower", "Silver Flower");
        SwitchTo(state);
        Seconds(1.5);
        if (app->State() != state)
            continue; // a scene that sends the player on at once has no hot spots to keep
        app->Inventory().ResetHud();
        app->Inventory().HidePanel();
        Seconds(0.5);
        EXPECT_EQ(CoveredHotSpots(), std::vector<std::string>()) << "panel closed";
        app->Inventory().ShowPanel();
        Seconds(0.5);
        EXPECT_EQ(CoveredHotSpots(), std::vector<std::string>()) << "panel open";
    }
}

// The side button groups stand at the screen's edges and leave the bar's slots free, on the
// wide screens and on a 4:3 screen, where the in-game menu moves them 128 pixels inwards.
class HudOnFourThree : public HudPanel {
protected:
    HudOnFourThree()
    {
        desktopWidth = 1024;
        desktopHeight = 768;
    }
};

// The horizontal extent of a widget on the screen (the widget manager's space).
std::pair<int, int> ScreenSpan(GameApp& app, Fw::Widget* fw)
{
    float x = 0;
    for (Fw::WidgetContainer* c = fw; c && c != app.widgetManager; c = c->parent)
        x += c->x;
    return {int(x), int(x) + fw->width};
}

const std::vector<std::string> kSideKeptPlace = {"GAMEMENU_R_HINT_ani2", "GAMEMENU_R_SKIP_ani2",
                                                 "GAMEMENU_R_b_up_hint_glow"};

void ExpectSideGroupsBesideTheBar(GameApp& app)
{
    hxManager* m = hxManager::Get();
    hxWidget* bar = m->FindWidget("GAMEMENU_coulisse");
    ASSERT_TRUE(bar && bar->GetFwWidget());
    const auto [barLeft, barRight] = ScreenSpan(app, bar->GetFwWidget());
    int checked = 0;
    for (const auto& [name, w] : m->GetWidgets()) {
        if (name.rfind("GAMEMENU_L_", 0) != 0 && name.rfind("GAMEMENU_R_", 0) != 0)
            continue;
        Fw::Widget* fw = w->GetFwWidget();
        if (!fw)
            continue;
        const auto [left, right] = ScreenSpan(app, fw);
        EXPECT_TRUE(right <= barLeft || left >= barRight)
            << name << " (" << left << " to " << right << ") lies over the bar (" << barLeft << " to " << barRight
            << ")";
        // The rule moves the groups' buttons, texts and first animations; a second hint or skip
        // animation and the hint glow keep the wide screens' place.
        if (std::find(kSideKeptPlace.begin(), kSideKeptPlace.end(), name) == kSideKeptPlace.end()) {
            EXPECT_GE(left, 0) << name << " is off the screen";
            EXPECT_LE(right, app.width) << name << " is off the screen";
        }
        ++checked;
    }
    EXPECT_GT(checked, 25);
}

TEST_F(HudPanel, OnAWideScreenTheSideGroupsStandBesideTheBar)
{
    QuietCorridor();
    ASSERT_EQ(app->width, 1280);
    ExpectSideGroupsBesideTheBar(*app);
}

TEST_F(HudOnFourThree, OnAFourThreeScreenTheSideGroupsMoveInwardsBesideTheBar)
{
    QuietCorridor();
    ASSERT_EQ(app->width, 1024);
    ExpectSideGroupsBesideTheBar(*app);
    EXPECT_TRUE(Click("GAMEMENU_L_book"));
}

} // namespace
} // namespace gvtest
