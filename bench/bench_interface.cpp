// One game frame of the interface: the inventory bar with 20 items held and two item
// flights running, the in-game menu and the hint manager with a flight. Goal: under 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "game/ui/HintManager.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Inventory.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

namespace {

// Needs hxInit to have run, as the constructor uses the manager at once. Member order matters: the
// fake clock is installed before the inventory, hints and menu are built and removed only after
// they are destroyed.
struct InterfaceScene {
    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    TInventory inventory;
    THintManager hints;
    TInGameMenu menu;

    InterfaceScene()
    {
        hxGameClock::Start();
        hxManager& m = *hxManager::Get();
        // The widgets are made by hand instead of from a layout file, so the scene needs no data
        // folder.
        for (const char* name : {"GAMEMENU_R_HINTSKIP_button", "GAMEMENU_LArrow", "GAMEMENU_RArrow",
                                 "GAMEMENU_coulisse2", "GAMEMENU_coulisse_clear", "GAMEMENU_lock_open",
                                 "GAMEMENU_lock_closed", "GAMEMENU_TARGETINVOPEN", "GAMEMENU_TARGETINVCLOSE",
                                 "GAMEMENU_R_HINT_ani", "GAMEMENU_R_SKIP_ani", "particle1_hint_line",
                                 "particle1_hint_round", "particle2_hint_line", "particle2_hint_round"})
            m.CreateWidget("Bitmap", name, nullptr, "");
        for (const char* name : {"GAMEMENU_itemname", "GameMenuAction", "GAMEMENU_inventory_label",
                                 "GAMEMENU_list_label", "GAMEMENU_action_label"})
            m.CreateWidget("TextLabel", name, nullptr, "");
        for (int i = 1; i <= 8; ++i)
            m.CreateWidget("TextLabel", ("InvItem_Cnt" + std::to_string(i)).c_str(), nullptr, "");
        for (int i = 0; i < 22; ++i) {
            // Numbers 4, 9, 14 and 19 take the stack_cnt prefix, the others become item0, item1
            // and so on.
            const std::string name = i % 5 == 4 ? "stack_cnt" + std::to_string(i) : "item" + std::to_string(i);
            hxWidget* w = m.CreateWidget("Bitmap", name.c_str(), nullptr, "");
            w->SetPropertyTextByName("Width", "90", 0);
            w->SetPropertyTextByName("Height", "84", 0);
            // Numbers 20 and 21 get a widget but stay out of the bar at this point.
            if (i < 20)
                inventory.AddItem(name, name, nullptr, false, false);
        }
        for (int i = 0; i < 2; ++i) {
            hxWidget* s = m.CreateWidget("Bitmap", ("scene" + std::to_string(i)).c_str(), nullptr, "");
            s->SetPropertyTextByName("Left", i ? "100" : "600", 0);
            s->SetPropertyTextByName("Top", "200", 0);
            s->SetPropertyTextByName("Width", "120", 0);
            s->SetPropertyTextByName("Height", "90", 0);
        }
        inventory.ShowPanel();
        StartFlights();
        hints.HintToPoint(300, 300, 0);
    }

    // Two picked objects fly into the bar.
    void StartFlights()
    {
        hxManager& m = *hxManager::Get();
        for (int i = 0; i < 2; ++i) {
            const std::string item = i ? "item21" : "stack_cnt20";
            // The benchmark calls this again whenever the flights have ended, with the items
            // already added; taking them out first lets the adding and the flight start over.
            inventory.RemoveItem(item);
            inventory.AddItem(item, item, nullptr, false, false);
            inventory.FlyItemIn(m.FindWidget("scene" + std::to_string(i)), m.FindWidget(item));
        }
    }

    // The clock moves once, ahead of the updates, so all four work at the same instant however
    // long the frame really takes.
    void Frame()
    {
        clock.Advance(10);
        hxAnimationManager::Get()->UpdateAnimations();
        hints.Update();
        menu.Update();
        inventory.Update();
    }
};

void BM_InterfaceFrame(benchmark::State& state)
{
    // An empty sink keeps log output out of the measured time.
    platform::SetLogSink([](std::string_view) {});
    hxInit(nullptr, false);
    {
        // The inner braces destroy the scene before hxShutdown, while the manager its members were
        // built on is still up.
        InterfaceScene scene;
        for (auto _ : state) {
            // Flights end after some frames. Restarting them with the timer paused keeps the
            // measured frames at full load without charging them for the set-up.
            if (!scene.inventory.HasFlyIns()) {
                state.PauseTiming();
                scene.StartFlights();
                scene.hints.HintToPoint(300, 300, 0);
                state.ResumeTiming();
            }
            scene.Frame();
        }
    }
    hxShutdown();
    platform::SetLogSink(nullptr);
}
// The goal of 0.5 ms reads as 500 in this unit.
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);

// The bar alone, without flights: what the per-frame layout of 20 items costs.
void BM_InventoryUpdateOnly(benchmark::State& state)
{
    platform::SetLogSink([](std::string_view) {});
    hxInit(nullptr, false);
    {
        InterfaceScene scene;
        // The constructor has already launched flights and they would add their own work to the
        // update.
        scene.inventory.ClearFlights();
        for (auto _ : state) {
            // Time still moves as in a full frame, but animations, hints and menu are not updated.
            scene.clock.Advance(10);
            scene.inventory.Update();
        }
    }
    hxShutdown();
    platform::SetLogSink(nullptr);
}
BENCHMARK(BM_InventoryUpdateOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
