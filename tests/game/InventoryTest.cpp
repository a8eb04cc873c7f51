// The inventory bar: items and stacks, the save element, the panel and the item flights.
#include "UiFixture.h"

#include "game/ui/Inventory.h"
#include "studio/hxXml.h"

using namespace gvtest;

namespace {

// Tests act on the bar returned by app->Inventory() or run the registered callbacks by name, then
// read the outcome from the bar's accessors and from widget properties. Time moves through the
// fixture's clock, so timing limits can be checked to a few updates.
class InventoryTest : public UiFixture {
protected:
    TInventory& Inv() { return app->Inventory(); }
    // The widget name also makes the display name, so "inventory_scraper" is shown as "Name
    // inventory_scraper". The save test relies on that prefix to tell the two names apart after a
    // load.
    void Add(const std::string& name, bool close = false) { Inv().AddItem("Name " + name, name, nullptr, close, false); }
    // Turns each entry of the display list into its widget name, an "x" and its count, so order
    // and stacking compare in one step: an entry stem_cnt1 holding two items reads "stem_cnt1x2".
    std::vector<std::string> Display()
    {
        std::vector<InventoryItem> list;
        Inv().BuildDisplayList(list);
        std::vector<std::string> out;
        for (const InventoryItem& e : list)
            out.push_back(e.inventoryWidgetName + "x" + std::to_string(e.count));
        return out;
    }
    hxWidget* W(const char* name) { return hxManager::Get()->FindWidget(name); }
    // Runs the bar's update a number of times, the clock moving by ms each.
    void Updates(int n, uint32_t ms = 10)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so the animations and the bar both work with the new time of
            // this step. With the default of 10 ms, 100 updates make one second.
            clock.Advance(ms);
            Animate();
            Inv().Update();
        }
    }
};

TEST_F(InventoryTest, ItemsAreHeldOnceAndFoundByExactOrContainedName)
{
    Add("inventory_lemon");
    Add("inventory_lemon");
    EXPECT_EQ(Inv().Items().size(), 1u);
    ASSERT_NE(W("inventory_lemon"), nullptr); // made from the bar's layout
    // Removing the item hides its widget but leaves it in place, which is why its Visible property
    // can still be read afterwards.
    Inv().RemoveItem("inventory_lemon");
    EXPECT_TRUE(Inv().Items().empty());
    EXPECT_EQ(Text("inventory_lemon", "Visible"), "0");

    Add("inventory_lemon_peel");
    // The held name is longer than the one asked for: the exact search must miss it, while the
    // search by contained text finds it.
    EXPECT_FALSE(Inv().HasItem("inventory_lemon"));
    EXPECT_TRUE(Inv().HasItemContaining("inventory_lemon"));
    EXPECT_FALSE(Inv().HitTest(10, 10, 0, 0));
}

TEST_F(InventoryTest, CountStemsShareOneEntryUnlessAMemberIsFlyingIn)
{
    Add("stem_cnt1");
    Add("other");
    Add("stem_cnt2");
    // The shared entry keeps the name and the place of the member added first, so "other" comes
    // second although it was added between the two.
    EXPECT_EQ(Display(), (std::vector<std::string>{"stem_cnt1x2", "otherx1"}));
    EXPECT_EQ(Inv().FindStackSlot("stem_cnt2"), 0);
    // Here -1 does not mean that the item is missing: "other" is held, but it belongs to no stack.
    EXPECT_EQ(Inv().FindStackSlot("other"), -1);

    LoadLayout(kScene);
    Add("stem_cnt3");
    Inv().FlyItemIn(W("s_near"), W("stem_cnt3"));
    EXPECT_TRUE(Inv().IsWidgetFlying(W("stem_cnt3")));
    // While stem_cnt3 is in the air it has an entry of its own at the end, and the stack's count
    // stays at 2.
    EXPECT_EQ(Display(), (std::vector<std::string>{"stem_cnt1x2", "otherx1", "stem_cnt3x1"}));

    // The stems are "ab" and "a". One is the beginning of the other, which must not be enough to
    // put them in one stack.
    InventoryItem a{"", "ab_cnt1"}, b{"", "a_cnt1"};
    EXPECT_FALSE(IsSameCountStem(a, b));
}

TEST_F(InventoryTest, SaveAndLoadKeepItemsOrderFlagsAndLock)
{
    Add("inventory_scraper", true);
    Add("stem_cnt1");
    Add("stem_cnt2");
    // Clicking the open lock locks the bar, and clicking the closed one unlocks it. The callbacks
    // are named after the picture being clicked, not after the result.
    hxRegisterCallback::Run("GAMEMENU_lock_open_CLICK", nullptr);
    Inv().Save();
    TiXmlElement* element = app->GetSaveRootElement()->FirstChildElement("Inventory");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("m_bInvLocked"), "1");

    Inv().Clear();
    // Items and lock are both reset before loading, so what the checks below find can only have
    // come from the save element.
    hxRegisterCallback::Run("GAMEMENU_lock_closed_CLICK", nullptr);
    Inv().Load();
    ASSERT_EQ(Inv().Items().size(), 3u);
    EXPECT_EQ(Inv().Items()[0].inventoryWidgetName, "inventory_scraper");
    EXPECT_TRUE(Inv().Items()[0].bCloseInventory);
    EXPECT_EQ(Inv().Items()[0].displayName, "Name inventory_scraper");
    EXPECT_EQ(Inv().Items()[2].inventoryWidgetName, "stem_cnt2");
    EXPECT_FALSE(Inv().Items()[2].bCloseInventory);
    EXPECT_TRUE(Inv().IsLocked());
    EXPECT_TRUE(Inv().IsPanelShown()); // a locked bar opens on load
    EXPECT_EQ(Display(), (std::vector<std::string>{"inventory_scraperx1", "stem_cnt1x2"}));
}

TEST_F(InventoryTest, MouseLowOpensThePanelWhichClosesASecondAfterUnlessLocked)
{
    SetMouse(500, 740);
    Updates(1);
    EXPECT_FALSE(Inv().IsPanelShown());
    // The limit lies between 740 and 741: at 740 the panel stays shut, one pixel lower it opens.
    SetMouse(500, 741);
    Updates(1);
    EXPECT_TRUE(Inv().IsPanelShown());

    SetMouse(500, 630);
    // 150 updates are 1.5 s, longer than the panel stays open untouched. It survives because the
    // mouse at 630 counts as a touch in each update.
    Updates(150);
    EXPECT_TRUE(Inv().IsPanelShown()); // y 630 renews the touch time
    SetMouse(500, 629);
    Inv().ShowPanel(); // renews the touch time
    // At 629 the mouse no longer holds the panel. 90 updates give 0.9 s since the touch, still
    // open; 20 more give 1.1 s, closed.
    Updates(90);
    EXPECT_TRUE(Inv().IsPanelShown());
    Updates(20);
    EXPECT_FALSE(Inv().IsPanelShown());

    // The panel has just closed, so the check after 3 s shows that locking also opens it and then
    // keeps it open past the one second limit.
    hxRegisterCallback::Run("GAMEMENU_lock_open_CLICK", nullptr);
    Updates(300);
    EXPECT_TRUE(Inv().IsPanelShown());
}

TEST_F(InventoryTest, NineItemsScrollOneSlotAndSlotsHaveTheirGeometry)
{
    LoadLayout(TInventory::kHudLayout);
    for (int i = 0; i < 9; ++i)
        Add("item" + std::to_string(i));
    Inv().ShowPanel();
    Updates(1);
    EXPECT_EQ(Text("GAMEMENU_RArrow", "Visible"), "1");
    // The first, a middle and the last visible slot are checked. Slots start at 200 and are 75
    // apart, so slot 3 lies at 425 and slot 7 at 725.
    for (int s : {0, 3, 7}) {
        const std::string name = "item" + std::to_string(s);
        EXPECT_FLOAT_EQ(Prop(name, "Left"), 200.0f + 75.0f * float(s)) << s;
        EXPECT_FLOAT_EQ(Prop(name, "Top"), 684.0f);
        EXPECT_FLOAT_EQ(Prop(name, "Scale"), 0.8f);
        EXPECT_NEAR(Prop(name, "Width"), 89.6f, 0.61f);
        EXPECT_FLOAT_EQ(Prop(name, "Height"), 84.0f);
        EXPECT_EQ(Text(name, "Visible"), "1");
    }
    // Eight slots are visible, 0 to 7, so the ninth item has none until the bar scrolls.
    EXPECT_EQ(Text("item8", "Visible"), "0");

    hxRegisterCallback::Run("OnIRIGHTMenuButtonClick", nullptr);
    EXPECT_EQ(Inv().FirstVisibleSlot(), 1);
    // Nine items in eight slots leave one step of scrolling. The second click must stop at 1 and
    // not run past the last item.
    hxRegisterCallback::Run("OnIRIGHTMenuButtonClick", nullptr);
    EXPECT_EQ(Inv().FirstVisibleSlot(), 1);
    // The click changes the first visible slot at once, while the widgets are checked after an
    // update has laid them out again.
    Updates(1);
    EXPECT_FLOAT_EQ(Prop("item8", "Left"), 200.0f + 75.0f * 7.0f);
    hxRegisterCallback::Run("OnILEFTMenuButtonClick", nullptr);
    EXPECT_EQ(Inv().FirstVisibleSlot(), 0);
}

TEST_F(InventoryTest, FlightFramesGrowWithTheDistance)
{
    LoadLayout(kScene);
    struct Case {
        const char* scene;
        int frames;
    };
    for (const Case& c : {Case{"s_near", 38}, Case{"s_far", 65}}) {
        // Items and flights are both dropped, so the second case starts with the lemon neither
        // held nor still flying.
        Inv().Clear();
        Inv().ClearFlights();
        Add("inventory_lemon");
        Inv().FlyItemIn(W(c.scene), W("inventory_lemon"));
        EXPECT_EQ(Inv().LastFlightFrames(), c.frames) << c.scene;
    }
    EXPECT_EQ(Text("s_far", "Visible"), "0");
    EXPECT_EQ(Text("s_near_sh", "Visible"), "0"); // the twin goes with its object

    hxWidget* item = W("inventory_scraper");
    if (!item) {
        Inv().EnsureItemWidget("inventory_scraper");
        item = W("inventory_scraper");
    }
    ASSERT_NE(item, nullptr);
    // Left 200 and Top 684 are the corner of the first slot. A return starting from there still
    // takes 3 frames, not zero.
    item->SetPropertyTextByName("Left", "200", 0);
    item->SetPropertyTextByName("Top", "684", 0);
    Inv().ReturnItemToSlot(item);
    EXPECT_EQ(Inv().LastFlightFrames(), 3);
}

TEST_F(InventoryTest, TheNinthItemMakesTheBarJumpAndFliesToSlotSeven)
{
    LoadLayout(kScene);
    for (int i = 0; i < 8; ++i)
        Add("item" + std::to_string(i));
    Add("item8");
    Inv().FlyItemIn(W("s_near"), W("item8"));
    // The bar scrolls when the flight starts, not when it lands, so the target can be worked out
    // for the scrolled bar: item8 becomes the last visible one.
    EXPECT_EQ(Inv().FirstVisibleSlot(), 1);
    hxAnimation* flight = hxAnimationManager::Get()->GetAnimation("s_near|flyout");
    ASSERT_NE(flight, nullptr);
    const auto& left = flight->tracks.at("item8|Left").keys;
    // The last key of the track is where the flight ends.
    EXPECT_EQ(left.rbegin()->second.value, "725"); // 200 + 75 * 7
    EXPECT_TRUE(Inv().HasFlyIns());

    // The flight ends, its animation is released and the item lies in its slot.
    Inv().ShowPanel();
    Updates(300);
    EXPECT_FALSE(Inv().HasFlyIns());
    EXPECT_FALSE(hxAnimationManager::Get()->IsRegistered("s_near|flyout"));
    EXPECT_FLOAT_EQ(Prop("item8", "Left"), 725.0f);
    EXPECT_EQ(Text("item8", "Image"), "img8");
}

TEST_F(InventoryTest, HideHudThenShowHudFinishesTheFadeOutFirst)
{
    LoadLayout(TInventory::kHudLayout);
    const char* probe = "GAMEMENU_LArrow";
    Inv().HideHud();
    // 100 ms into the fade-out ShowHud is called. The HUD must not jump: its offset is still 0
    // because the fade-out has not finished.
    Updates(10);
    Inv().ShowHud();
    EXPECT_FLOAT_EQ(Prop(probe, "OffsetTop"), 0.0f);
    bool away = false; // the fade-out completes: the HUD moves down
    // The loop waits for the end of the fade-out instead of fixing its exact update. An offset of
    // 2000 marks the HUD as moved away.
    for (int i = 0; i < 15 && !away; ++i) {
        Updates(1);
        away = Prop(probe, "OffsetTop") == 2000.0f;
    }
    EXPECT_TRUE(away);
    Updates(1);
    EXPECT_FLOAT_EQ(Prop(probe, "OffsetTop"), 0.0f);
    EXPECT_NE(Text(probe, "AnimColor"), "0xffffffff");
    // If the loop took n updates, n + 61 have now passed since ShowHud, at most 76. That is short
    // of the 80 that make 0.8 s, so the colour is not full yet.
    Updates(60);
    EXPECT_NE(Text(probe, "AnimColor"), "0xffffffff");
    Updates(10);
    EXPECT_EQ(Text(probe, "AnimColor"), "0xffffffff"); // 0.8 s after ShowHud
    EXPECT_FALSE(Inv().IsHudHidden());
}

TEST_F(InventoryTest, OpenPagesHideTheBarAndAPendingFinalActionHoldsItOpen)
{
    LoadLayout(TInventory::kHudLayout);
    Add("item0");
    Inv().ShowPanel();
    Updates(1);
    EXPECT_EQ(Text("item0", "Visible"), "1");
    EXPECT_EQ(Text("GAMEMENU_inventory_label", "Visible"), "1");

    // The flag is set directly, without opening a journal. The bar looks at it in its next update
    // and closes itself.
    app->InGameMenu().m_bJournalOpen = true;
    Updates(1);
    EXPECT_FALSE(Inv().IsPanelShown());
    EXPECT_EQ(Text("item0", "Visible"), "0");
    EXPECT_EQ(Text("GAMEMENU_lock_open", "Visible"), "0");
    EXPECT_EQ(Text("GAMEMENU_inventory_label", "Visible"), "0");
    Inv().ShowPanel();
    EXPECT_FALSE(Inv().IsPanelShown()); // only the touch time is renewed

    app->InGameMenu().m_bJournalOpen = false;
    app->InGameMenu().m_strFinalAction = "Use the key on the door";
    // The first update with a pending action opens the panel and the second shows the text, so the
    // two updates are checked apart.
    Updates(1);
    EXPECT_TRUE(Inv().IsPanelShown());
    EXPECT_EQ(Text("GameMenuAction", "Text"), ""); // shown once the panel is fully open
    Updates(1);
    EXPECT_EQ(Text("GameMenuAction", "Text"), "Use the key on the door");
    EXPECT_EQ(Text("GAMEMENU_action_label", "Visible"), "1");
    EXPECT_EQ(Text("GAMEMENU_inventory_label", "Visible"), "0");
    EXPECT_EQ(Text("item0", "Visible"), "0");
    // As long as the final action is pending, a request to hide the panel has no effect.
    Inv().HidePanel();
    EXPECT_TRUE(Inv().IsPanelShown());
}

} // namespace

// The bar's item layout is the dearest file a start parses: a process starting the game
// many times parses it once more (a single start keeps no copy) and then no more while its
// bytes stay, and again as soon as they change, even when the new file has the same size and
// is written within the same clock tick.
TEST_F(InventoryTest, TheItemLayoutIsParsedOncePerProcessUntilItsBytesChange)
{
    // Whatever ran before in this process, this start's parse is the kept one.
    EndApp();
    StartApp();
    struct Case {
        const char* what;
        const char* width; // the lemon's width (the layout's first widget) in the rewritten file
        const char* extra; // a widget added at the end
    };
    // The cases build on each other: the first turns the width 90 into 91, and the second finds
    // that 91 and makes it 1234. Their order cannot be changed.
    const Case cases[] = {{"one digit changed, same size", "91", ""},
                          {"a longer file", "1234", "  <Widget class=\"Bitmap\" name=\"inventory_new\" />\n"}};
    std::string lastWidth = "90";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holding this pointer keeps the old document alive. A newly parsed one can therefore
        // never have the same address, and comparing pointers tells for certain whether the file
        // was parsed again.
        const std::shared_ptr<const TiXmlDocument> before = Inv().ItemLayout();
        ASSERT_NE(before->RootElement(), nullptr);
        EndApp();
        StartApp();
        EXPECT_EQ(Inv().ItemLayout(), before) << "an untouched layout was parsed again";

        std::string xml = ReadFile(data / "screen/inventory/layout.xml");
        const std::string old = "<Width value=\"" + lastWidth + "\" />";
        const size_t at = xml.find(old);
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, old.size(), "<Width value=\"" + std::string(c.width) + "\" />");
        // The extra widget goes in just before the closing tag, so the document stays well formed.
        // An empty extra changes nothing.
        xml.insert(xml.rfind("</WidgetLayout>"), c.extra);
        lastWidth = c.width;
        Put(TInventory::kItemLayout, xml);
        EndApp();
        StartApp();
        EXPECT_NE(Inv().ItemLayout(), before);
        const std::shared_ptr<const TiXmlDocument> changed = Inv().ItemLayout();
        EndApp();
        StartApp();
        EXPECT_EQ(Inv().ItemLayout(), changed) << "the changed layout was not kept";
        Add("inventory_lemon");
        EXPECT_EQ(Prop("inventory_lemon", "Width"), std::stof(c.width));
        Add("inventory_new");
        // An item can be added without a widget for it in the layout. The widget exists only in
        // the case whose rewritten file defines it.
        EXPECT_EQ(W("inventory_new") != nullptr, *c.extra != '\0');
    }
}
