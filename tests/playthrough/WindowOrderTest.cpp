// The written order of what is drawn and clicked is the one the game ends up with: every
// layout of the data that the order's table names, loaded as the game loads it, has all its
// widgets' zOrders inside its band; windows that hold the game go above each other in the
// order they open; what the game places itself (the message window's line) keeps its own.
#include "game/ui/UiCommon.h"
#include "game/ui/UiWidgets.h"
#include "game/ui/WindowOrder.h"
#include "tests/playthrough/HoldingWindowCheck.h"
#include "tests/scenes/SceneTest.h"

#include "app/Dialog.h"
#include "app/Screenshot.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"

#include <tinyxml.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gvtest {
namespace {

class WindowOrder : public SceneTest {
public:
    // The layouts of the data folder that the table names, as the game names them.
    static std::vector<std::string> OrderedLayouts()
    {
        std::vector<std::string> out;
        const std::filesystem::path root(GV_DATA_DIR);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".xml")
                continue;
            std::string rel = entry.path().lexically_relative(root).string();
            for (char& c : rel)
                if (c == '/')
                    c = '\\';
            if (ui::FindLayoutBand(rel) && rel.find("layout") != std::string::npos)
                out.push_back(rel);
        }
        return out;
    }

    // The first scene after its opening cut-scene, the tutorial's question (a window that
    // holds the game) answered No.
    void FirstSceneWithoutTutorial()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_01);
        Seconds(7);
        ASSERT_TRUE(Click("YN_No"));
        Seconds(1);
    }

    // "" when every widget of the loaded layout lies in [low, high], else the first that does not.
    static std::string OutsideBand(const std::string& layout, int low, int high, int* lowest = nullptr,
                                   int* highest = nullptr)
    {
        hxWidgetSet* set = hxManager::Get()->GetLayout(layout);
        if (!set)
            return layout + " did not load";
        int lo = INT_MAX, hi = INT_MIN;
        for (hxWidget* w : *set) {
            const int z = w->GetFwWidget()->zOrder;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
            if (z < low || z > high)
                return "\"" + w->GetNameRef() + "\" of " + layout + " has zOrder " + std::to_string(z) + ", outside " +
                       std::to_string(low) + ".." + std::to_string(high);
        }
        if (lowest)
            *lowest = lo;
        if (highest)
            *highest = hi;
        return "";
    }
};

TEST_F(WindowOrder, EveryLayoutTheOrderNamesLiesInItsBandAfterLoading)
{
    NewGame();
    SwitchTo(STATE_SCREEN_01);
    Seconds(0.5);
    hxManager* m = hxManager::Get();
    const std::vector<std::string> layouts = OrderedLayouts();
    ASSERT_GT(layouts.size(), 15u) << "the data hold few of the layouts the order names";
    for (const std::string& layout : layouts) {
        const ui::LayoutBand* row = ui::FindLayoutBand(layout);
        const bool wasUp = m->GetLayout(layout) != nullptr;
        if (!wasUp) {
            ASSERT_TRUE(m->LoadLayout(layout, false)) << layout;
        }
        EXPECT_EQ(OutsideBand(layout, row->low, row->high), "");
        if (!wasUp)
            m->CloseLayout(layout);
    }
    // What the game places itself.
    for (const char* name : {"hint_text", "hint_top"}) {
        ASSERT_NE(Widget(name), nullptr) << name;
        const int z = Widget(name)->GetFwWidget()->zOrder;
        EXPECT_GE(z, ui::kZMessage) << name;
        EXPECT_LE(z, ui::kZMessageText) << name;
    }
}

TEST_F(WindowOrder, EachWindowThatHoldsTheGameGoesAboveThoseUpAndTakesTheModalLayer)
{
    NewGame();
    SwitchTo(STATE_SCREEN_01);
    Seconds(7); // the opening cut-scene, then the tutorial's question (a window that holds the game)
    ASSERT_EQ(hxManager::Get()->HoldingLayout(), "screen\\YesNo\\layout.xml");
    ASSERT_TRUE(Click("YN_No"));
    Seconds(1);
    hxManager* m = hxManager::Get();
    ASSERT_EQ(m->HoldingLayout(), "");
    const std::vector<std::string> stack = {"screen\\Options\\layout.xml", "screen\\Difficulty\\layout.xml",
                                            "screen\\YesNo\\layout.xml"};
    // A widget of the HUD with the keyboard's focus loses it to the first window.
    Fw::Widget* book = Widget("GAMEMENU_L_book")->GetFwWidget();
    app->widgetManager->SetFocus(book);
    ASSERT_EQ(app->widgetManager->focusWidget, book);
    float ax = 0, ay = 0;
    for (Fw::WidgetContainer* c = book; c && c != app->widgetManager; c = c->parent)
        ax += c->x, ay += c->y;
    const int bx = int(ax) + book->width / 2, by = int(ay) + book->height / 2;
    ASSERT_EQ(app->GetWidgetAt(bx, by, nullptr, nullptr), book);
    int below = INT_MIN;
    for (const std::string& layout : stack) {
        ASSERT_TRUE(ui::LoadOverlay(layout, false, ui::kHolds)) << layout;
        int lowest = 0, highest = 0;
        EXPECT_EQ(OutsideBand(layout, ui::kZHolding, ui::kZHoldingTop, &lowest, &highest), "");
        EXPECT_GT(lowest, below) << layout << " lies under a window opened before it";
        below = highest;
        EXPECT_EQ(m->HoldingLayout(), layout);
        EXPECT_TRUE(m->InHoldingWindow(app->widgetManager->baseModalWidget)) << layout;
        EXPECT_NE(app->widgetManager->focusWidget, book) << layout;
        EXPECT_NE(app->GetWidgetAt(bx, by, nullptr, nullptr), book)
            << "the HUD's book takes a click under " << layout;
    }
    // Closed from the top, each lets the one under it hold the game again; the last frees it.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        m->CloseLayout(*it);
        const std::string next = it + 1 == stack.rend() ? std::string() : *(it + 1);
        EXPECT_EQ(m->HoldingLayout(), next);
    }
    EXPECT_EQ(app->widgetManager->baseModalWidget, nullptr);
}

// A window the code holds from a folder no row names (a modder's new one, its own zOrders low):
// the game ranks it in the holding band all the same, over the HUD and under the message
// window's line, drawn over the HUD where they meet, and its log names the folder once
// however often the window opens; the play-through's check still fails it by name.
TEST_F(WindowOrder, AWindowHeldFromAFolderNoRowNamesGoesOverTheHudAndIsNamedOnce)
{
    FirstSceneWithoutTutorial();
    if (HasFatalFailure())
        return;
    hxManager* m = hxManager::Get();
    const std::string folder = "screen\\ModWindow\\";
    const std::string layout = folder + "layout.xml";
    ASSERT_EQ(ui::ClassifyLayout(layout), ui::LayoutClass::kUnclassified);
    // Its panel lies on the HUD's right-hand panel; the HUD's widgets reach up to the bar's things.
    Fw::Widget* hud = Widget("GAMEMENU_R_back")->GetFwWidget();
    ASSERT_TRUE(hud->visible);
    float hx = 0, hy = 0;
    for (Fw::WidgetContainer* c = hud; c && c != app->widgetManager; c = c->parent)
        hx += c->x, hy += c->y;
    const int left = int(hx) - m->GetScreenMarginX() + 10, top = int(hy) + 50;
    constexpr uint32_t kPanel = 0x13579B;
    const std::string text = "<WidgetLayout version=\"1\">"
                             "<Widget class=\"Bitmap\" name=\"mod_panel\"><Left value=\"" + std::to_string(left) +
                             "\"/><Top value=\"" + std::to_string(top) +
                             "\"/><Width value=\"60\"/><Height value=\"40\"/><zOrder value=\"1\"/>"
                             "<Color value=\"0xff13579b\"/><Image value=\"\"/><IgnoreMouseClicks value=\"1\"/></Widget>"
                             "<Widget class=\"Bitmap\" name=\"mod_ok\"><Left value=\"" + std::to_string(left + 10) +
                             "\"/><Top value=\"" + std::to_string(top + 10) +
                             "\"/><Width value=\"20\"/><Height value=\"20\"/><zOrder value=\"2\"/>"
                             "<Color value=\"0xff13579b\"/><Image value=\"\"/><OnClickCallback value=\"ModOk\"/></Widget>"
                             "</WidgetLayout>";
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    auto panelPixel = [&] {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        app->widgetManager->InvalidateAll();
        app->DrawFrame();
        EXPECT_TRUE(Fw::ReadFramePixels(*app, pixels, width, height));
        const int x = left + m->GetScreenMarginX() + 5, y = top + 5;
        return x < width && y < height ? pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu : 0u;
    };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    auto namings = [&] {
        int n = 0;
        for (size_t at = log.find("not classified"); at != std::string::npos; at = log.find("not classified", at + 1)) {
            const size_t start = log.rfind('\n', at);
            const size_t end = log.find('\n', at);
            n += log.substr(start == std::string::npos ? 0 : start, end - start).find(folder) != std::string::npos;
        }
        return n;
    };
    for (int opening = 0; opening < 2; ++opening) {
        // Loaded as the opening code loads an overlay, then held.
        ASSERT_TRUE(m->LoadLayoutDocument(&doc, layout, false)) << opening;
        ui::SetOnLayout(layout, "Layer", "12");
        int lowest = 0, highest = 0;
        ASSERT_EQ(OutsideBand(layout, 1, 2), "") << "loaded alone, it keeps its own order";
        EXPECT_FALSE(near(panelPixel(), kPanel)) << "the HUD is not drawn over the window before it holds the game";
        ASSERT_TRUE(m->HoldGame(layout));
        EXPECT_EQ(m->HoldingLayout(), layout);
        EXPECT_EQ(OutsideBand(layout, ui::kZHolding, ui::kZHoldingTop, &lowest, &highest), "") << opening;
        EXPECT_LT(Widget("mod_panel")->GetFwWidget()->zOrder, Widget("mod_ok")->GetFwWidget()->zOrder);
        EXPECT_GT(lowest, ui::kZBarItem) << "under the HUD";
        EXPECT_LT(highest, ui::kZMessage) << "over the message window's line";
        EXPECT_TRUE(near(panelPixel(), kPanel)) << "the HUD is drawn over the window that holds the game: "
                                                << std::hex << panelPixel();
        EXPECT_NE(playthrough::CheckHoldingDeclarations().find("the layout " + layout + " is up, and its folder is "
                                                                                        "not classified"),
                  std::string::npos)
            << playthrough::CheckHoldingDeclarations();
        EXPECT_EQ(namings(), 1) << "the log names the folder once a run:\n" << log;
        m->CloseLayout(layout);
        EXPECT_EQ(m->HoldingLayout(), "");
    }
}

// The play-through's check of the hold against the bands: the code says which window holds,
// the rows say where each window goes, and a window where the two disagree is named.
TEST_F(WindowOrder, TheHarnessNamesAWindowWhoseHoldAndBandDisagree)
{
    FirstSceneWithoutTutorial();
    if (HasFatalFailure())
        return;
    hxManager* m = hxManager::Get();
    ASSERT_EQ(playthrough::CheckHoldingDeclarations(), "");
    const std::string options = "screen\\Options\\layout.xml";
    const std::string journal = "screen\\Journal\\loc_02_Olivia_2\\layout.xml";
    const std::string menu = "screen\\MainMenu\\layout.xml";
    struct Case {
        const char* what;
        std::string layout;
        std::function<void()> open;
        std::string named; // what the check says
    };
    const Case cases[] = {
        {"opened in the holding band without holding", options,
         [&] { ASSERT_TRUE(ui::LoadOverlay(options, false, ui::kNoHold)); },
         options + " is up in the band of the windows that hold the game (175..189), but the manager does not hold it"},
        {"held from the players' windows' band", journal,
         [&] { ASSERT_TRUE(m->LoadLayout(journal, false) && m->HoldGame(journal)); },
         "the manager holds the game with " + journal + ", whose row ranks it in 140..147, outside the band"},
        {"held from a folder that keeps its own order", menu,
         [&] { ASSERT_TRUE(m->LoadLayout(menu, false) && m->HoldGame(menu)); },
         "the manager holds the game with " + menu + ", whose folder keeps its own order"},
        {"held with a widget moved under the HUD", options,
         [&] {
             ASSERT_TRUE(ui::LoadOverlay(options, false, ui::kHolds));
             Widget("options_ok")->SetPropertyIntByName("zOrder", ui::kZHud, 0);
         },
         "\"options_ok\" of " + options + ", which holds the game, has zOrder 120, outside the band"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        const std::string said = playthrough::CheckHoldingDeclarations();
        EXPECT_EQ(said.substr(0, c.named.size()), c.named) << said;
        m->CloseLayout(c.layout);
        EXPECT_EQ(playthrough::CheckHoldingDeclarations(), "");
    }
}

// A framework dialog opened while a layout window holds the game keeps its hold across frames
// (the studio's refresh moves only its own layers' bases), and closing either of the two, in
// any order, gives the hold to the other.
TEST_F(WindowOrder, AFrameworkDialogAndALayoutWindowShareOneStackInOpeningOrder)
{
    FirstSceneWithoutTutorial();
    if (HasFatalFailure())
        return;
    hxManager* m = hxManager::Get();
    Fw::WidgetManager* wm = app->widgetManager;
    const std::string options = "screen\\Options\\layout.xml";
    ASSERT_TRUE(ui::LoadOverlay(options, false, ui::kHolds));
    Seconds(0.2);
    ASSERT_TRUE(m->InHoldingWindow(wm->baseModalWidget));
    Fw::Widget* ok = Widget("options_ok")->GetFwWidget();
    float ax = 0, ay = 0;
    for (Fw::WidgetContainer* c = ok; c && c != wm; c = c->parent)
        ax += c->x, ay += c->y;
    const int ox = int(ax) + ok->width / 2, oy = int(ay) + ok->height / 2;
    ASSERT_EQ(app->GetWidgetAt(ox, oy, nullptr, nullptr), ok);

    for (const bool dialogFirst : {true, false}) {
        if (!dialogFirst) {
            ASSERT_TRUE(ui::LoadOverlay(options, false, ui::kHolds));
            Seconds(0.2);
        }
        Fw::Dialog* dialog = app->ShowDialog(77, true, "Header", "Lines", "", 0);
        ASSERT_NE(dialog, nullptr);
        Seconds(0.5);
        EXPECT_EQ(wm->baseModalWidget, dialog) << "a frame took the framework dialog's hold";
        EXPECT_TRUE(app->HoldingWindowUp());
        EXPECT_EQ(m->TopHoldingLayout(), "") << "the keys would go to the window under the dialog";
        ok = Widget("options_ok")->GetFwWidget();
        EXPECT_NE(app->GetWidgetAt(ox, oy, nullptr, nullptr), ok) << "the options under the dialog took a click";
        if (dialogFirst) {
            app->KillDialogWithId(77);
            Seconds(0.2);
            EXPECT_TRUE(m->InHoldingWindow(wm->baseModalWidget));
            EXPECT_EQ(app->GetWidgetAt(ox, oy, nullptr, nullptr), Widget("options_ok")->GetFwWidget());
            m->CloseLayout(options);
        } else {
            m->CloseLayout(options);
            Seconds(0.2);
            EXPECT_EQ(wm->baseModalWidget, dialog) << "closing the window under the dialog took its hold";
            app->KillDialogWithId(77);
        }
        Seconds(0.2);
        EXPECT_EQ(wm->baseModalWidget, nullptr);
        EXPECT_FALSE(app->HoldingWindowUp());
    }
}

} // namespace
} // namespace gvtest
