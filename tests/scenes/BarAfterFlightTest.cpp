// The bar right after an item reaches it: a player who clicks the slot at once, without
// waiting for anything to settle, gets the item just picked up (the bar empty, part full,
// full, and scrolling to make room) and the tool a spot kept (let go by the spot, or dropped
// on nothing and flown back). On every frame of a flight, a click on that slot reaches no
// other item of the bar.
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_04.h"
#include "tests/scenes/SceneTest.h"

#include <string>
#include <vector>

namespace gvtest {
namespace {

// Items that only fill the bar.
const std::vector<std::string>& BarFillers()
{
    static const std::vector<std::string> names = {
        "inventory_Paris_puzzle_part1",        "inventory_Paris_puzzle_part2",   "inventory_Rome_puzzle_part1",
        "inventory_Rome_puzzle_part2",         "inventory_Prague_puzzle_part1",  "inventory_Prague_puzzle_part2",
        "inventory_Hamelin_puzzle_part1",      "inventory_Hamelin_puzzle_part2", "inventory_Transylvania_puzzle_part1",
        "inventory_Transylvania_puzzle_part2", "inventory_glass",                "inventory_emerald"};
    return names;
}

class BarAfterFlight : public SceneTest {
protected:
    void GiveFillers(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            GiveItem(BarFillers()[i], BarFillers()[i]);
    }

    // A layout point in the widget manager's space.
    static int WmX(int layoutX)
    {
        hxManager* m = hxManager::Get();
        return layoutX + (m ? m->GetScreenMarginX() : 0);
    }
    // Slot s's centre, in the widget manager's space and as the window system reports it.
    static int SlotX(int s) { return WmX(200 + 75 * s + 45); }
    static constexpr int kSlotY = 684 + 42;
    platform::Point SlotPoint(int s) const { return ClientPointOf(*app, SlotX(s), kSlotY); }

    // The bar item a click on slot s reaches now ("" when it reaches none).
    std::string ItemUnderSlot(int s) const
    {
        Fw::Widget* hit = app->widgetManager->GetWidgetAt(SlotX(s), kSlotY, nullptr, nullptr);
        const std::string name = hit ? hit->GetName() : std::string();
        return name.rfind("inventory_", 0) == 0 ? name : std::string();
    }

    void MoveToSlot(int s) { ws->OnMouseMove(Window(), SlotPoint(s)); }

    // The mouse goes to slot s and presses in the same frame; released in the next.
    void ClickSlotAtOnce(int s)
    {
        const platform::Point p = SlotPoint(s);
        ws->OnMouseMove(Window(), p);
        ws->OnMouseButton(Window(), platform::MouseButton::Left, true, p);
        Frames(1);
        ws->OnMouseButton(Window(), platform::MouseButton::Left, false, p);
        Frames(1);
    }

    // Runs frames while the item flies, checking on each one that its slot offers no other
    // item; with earlyClick, the impatient player also clicks the slot once mid-flight. False
    // when the flight did not end.
    bool LandWatchingSlot(const std::string& item, int s, bool earlyClick = false)
    {
        hxWidget* w = Widget(item);
        for (int i = 0; i < 400 && app->Inventory().IsWidgetFlying(w); ++i) {
            const std::string under = ItemUnderSlot(s);
            EXPECT_TRUE(under.empty() || under == item) << "frame " << i << " of the flight: slot " << s << " offers "
                                                        << under;
            if (earlyClick && i == 20) {
                ClickSlotAtOnce(s);
                EXPECT_EQ(Carried(), "") << "a click before it lands takes nothing";
            } else {
                Frames(1);
            }
        }
        return !app->Inventory().IsWidgetFlying(w);
    }

    platform::Window* Window() const { return static_cast<platform::Window*>(app->hwnd); }
};

TEST_F(BarAfterFlight, APickUpClickedInItsSlotAtOnceIsTheItemPicked)
{
    const struct {
        size_t held;    // items in the bar before the pick-up
        int scrolledTo; // the bar's first slot when the pick-up starts
        int slot;       // where the towel shows
        int first;      // the bar's first slot afterwards
        bool earlyClick; // the slot is also clicked once while the item still flies
    } cases[] = {{0, 0, 0, 0, false}, {1, 0, 1, 0, false}, {5, 0, 5, 0, true}, {7, 0, 7, 0, false},
                 {8, 0, 7, 1, true},  {11, 0, 7, 4, false}, {11, 2, 7, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " items held, bar at " + std::to_string(c.scrolledTo) +
                     (c.earlyClick ? ", clicked early" : ""));
        NewGame();
        Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer1Shown = true;
        SwitchTo(STATE_SCREEN_02);
        Seconds(1);
        GiveFillers(0, c.held);
        Frames(1);
        for (int i = 0; i < c.scrolledTo; ++i)
            app->Inventory().OnScrollRight(nullptr);
        ASSERT_TRUE(Click("Target_zoom_3"));
        Seconds(0.6);
        ASSERT_TRUE(Click("z3_towel"));
        ASSERT_TRUE(app->Inventory().IsWidgetFlying(Widget("inventory_towel")));
        MoveToSlot(c.slot); // the player heads for the bar while it flies
        ASSERT_TRUE(LandWatchingSlot("inventory_towel", c.slot, c.earlyClick));
        EXPECT_EQ(app->Inventory().FirstVisibleSlot(), c.first);
        EXPECT_EQ(ItemUnderSlot(c.slot), "inventory_towel");
        ClickSlotAtOnce(c.slot);
        EXPECT_EQ(Carried(), "inventory_towel");
    }
}

TEST_F(BarAfterFlight, AKeptToolClickedInItsSlotAtOnceIsTheTool)
{
    const char* const kTape = "inventory_masking_tape";
    const struct {
        const char* name;
        size_t before, after; // items in the bar before and after the tape
        int scrolledTo;
        bool letGo; // the spot keeps it and lets go, else it is dropped on nothing and flies back
    } cases[] = {{"let go, first slot", 0, 0, 0, true},
                 {"let go, between others", 3, 2, 0, true},
                 {"let go, scrolled bar", 9, 2, 3, true},
                 {"flown back, between others", 3, 2, 0, false},
                 {"flown back, scrolled bar", 9, 2, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewGame();
        SwitchTo(STATE_SCREEN_04);
        Seconds(1.5);
        GiveFillers(0, c.before);
        GiveItem(kTape, "Masking Tape");
        GiveFillers(c.before, c.before + c.after);
        Frames(1);
        for (int i = 0; i < c.scrolledTo; ++i)
            app->Inventory().OnScrollRight(nullptr);
        ASSERT_EQ(app->Inventory().FirstVisibleSlot(), c.scrolledTo);
        const int slot = int(c.before) - c.scrolledTo;
        ASSERT_TRUE(Click("Target_zoom_2"));
        Seconds(1.0);
        ASSERT_TRUE(Click("z2_door"));

        ws->OnMouseMove(Window(), ClientPointOf(*app, SlotX(slot), 750)); // low enough to open the bar
        Seconds(1.0);
        MoveToSlot(slot);
        Frames(1);
        ASSERT_EQ(ItemUnderSlot(slot), kTape);
        ClickSlotAtOnce(slot);
        ASSERT_EQ(Carried(), kTape);
        if (c.letGo) {
            ASSERT_TRUE(Click("z2_Target_use_masking_tape"));
            ASSERT_TRUE(Scene<TScreen_04>(STATE_SCREEN_04).m_bMaskingTapeUsed);
            ASSERT_EQ(Carried(), "");
        } else {
            ClickAtClient(WmX(740), 450); // the zoom's picture where no spot lies
            for (int i = 0; i < 10 && !app->Inventory().IsWidgetFlying(Widget(kTape)); ++i)
                Frames(1);
            ASSERT_TRUE(app->Inventory().IsWidgetFlying(Widget(kTape))) << "the drop sends it back";
            MoveToSlot(slot);
            ASSERT_TRUE(LandWatchingSlot(kTape, slot));
        }
        EXPECT_EQ(ItemUnderSlot(slot), kTape);
        ClickSlotAtOnce(slot);
        EXPECT_EQ(Carried(), kTape);
    }
}

} // namespace
} // namespace gvtest
