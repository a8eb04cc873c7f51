/*
 * Generates small layout files as XML text, puts them into the test's data folder and starts the
 * game on them, so interface tests need no real art. SetUp writes every file before StartApp, and
 * a scene or zoom layout then comes into view when a test calls LoadLayout. From there a test
 * moves the clock with Advance, brings animations up to it with Animate and places the mouse with
 * SetMouse, none of which runs a frame. Results are read back from the widgets by name through
 * Prop and Text.
 */
#pragma once
// The game started headless with the interface's fixture layouts: item widgets, a scene
// with pickable objects, the HUD and the message window. Game time follows the fake clock.
#include "GameFixture.h"

#include "game/ui/Inventory.h"
#include "app/WidgetManager.h"
#include "studio/hxAnimationManager.h"

#include <string>
#include <vector>

namespace gvtest {

// The defaults let a layout name a widget and nothing else: {"GAMEMENU_LArrow"} is a 100 by 100
// bitmap at the origin without an image.
struct BitmapSpec {
    std::string name;
    float left = 0, top = 0;
    int width = 100, height = 100;
    std::string image = "";
};

// Bitmaps come first and labels after them, in the order given. Names and images go into the XML
// unescaped, so they must not hold quotes, ampersands or angle brackets. Left and top are floats
// and are written with six decimals, as in 194.000000.
inline std::string BitmapLayoutXml(const std::vector<BitmapSpec>& widgets, const std::vector<std::string>& labels = {})
{
    std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n";
    for (const BitmapSpec& w : widgets)
        xml += "  <Widget class=\"Bitmap\" name=\"" + w.name + "\"><Left value=\"" + std::to_string(w.left) +
               "\" /><Top value=\"" + std::to_string(w.top) + "\" /><Width value=\"" + std::to_string(w.width) +
               "\" /><Height value=\"" + std::to_string(w.height) + "\" /><Image value=\"" + w.image +
               "\" /></Widget>\n";
    for (const std::string& name : labels)
        xml += "  <Widget class=\"TextLabel\" name=\"" + name + "\"><Text value=\"\" /></Widget>\n";
    return xml + "</WidgetLayout>\n";
}

class UiFixture : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // Every item has the same 90 by 84 size and an image name of its own, such as img_other or
        // img3, so a test can tell from the image which item a slot shows.
        std::vector<BitmapSpec> items;
        for (const char* name : {"inventory_lemon", "inventory_lemon_peel", "stem_cnt1", "stem_cnt2", "stem_cnt3",
                                 "other", "inventory_scraper"})
            items.push_back({name, 0, 0, 90, 84, std::string("img_") + name});
        for (int i = 0; i < 10; ++i)
            items.push_back({"item" + std::to_string(i), 0, 0, 90, 84, "img" + std::to_string(i)});
        Put("screen\\inventory\\layout.xml", BitmapLayoutXml(items));
        // A scene with pickable objects, near the bar and far from it.
        Put(kScene, BitmapLayoutXml({{"s_near", 194, 676, 100, 100, "scene_near"},
                                     {"s_near_sh", 194, 676, 100, 100},
                                     {"s_far", -706, 676, 100, 100, "scene_far"},
                                     {"s_mid", 400, 300, 51, 40, "scene_mid"}}));
        // The path comes from the inventory's own constant, so the fixture's HUD stays where the
        // inventory looks for it.
        Put(TInventory::kHudLayout, BitmapLayoutXml({{"GAMEMENU_R_HINTSKIP_button", 900, 600, 100, 100},
                                                     {"GAMEMENU_LArrow"}, {"GAMEMENU_RArrow"},
                                                     {"GAMEMENU_lock_open"}, {"GAMEMENU_lock_closed"}},
                                                    {"GAMEMENU_itemname", "GameMenuAction", "GAMEMENU_inventory_label",
                                                     "GAMEMENU_list_label", "GAMEMENU_action_label", "InvItem_Cnt1",
                                                     "InvItem_Cnt2"}));
        Put("screen\\HintWindow\\layout.xml", BitmapLayoutXml({{"hint_top"}}, {"hint_text"}));
        Put("screen\\SceneryObjectsFound\\layout.xml", BitmapLayoutXml({{"sof_item1"}, {"SOF_OK_button"}}, {"sof_item_text"}));
        // Gives each hint animation a short file of 10 frames, a third of a second at 30 a second.
        for (const char* a : {"screen\\hintwindow\\hint_top.xml", "screen\\hintwindow\\hint_topb.xml",
                              "screen\\hintwindow\\hint_center.xml", "screen\\GameMenu\\animations\\hint.xml",
                              "screen\\GameMenu\\animations\\hint_down.xml",
                              "screen\\GameMenu\\animations\\hint_glow_loop.xml"})
            Put(a, AnimationXml(10));
        Put("screen\\Particles\\Hint\\layout.xml",
            BitmapLayoutXml({{"particle1_hint_line", 0, 0, 20, 40}, {"particle1_hint_round", 0, 0, 60, 60}}));
        Put("Screen\\Particles\\nicely\\layout.xml", BitmapLayoutXml({{"nicely_a", 0, 0, 51, 20}}));
        Put("Screen\\Particles\\nicely\\nicely.xml", AnimationXml(5));
        // The close field covers the whole 1024 by 768 screen, while the frame and its 30 by 30
        // close button lie inside it.
        Put("screen\\zoomframe\\layout.xml",
            BitmapLayoutXml({{"global_zoom_frame2", 195, 93, 635, 510}, {"global_zoom_frame_close_field2", 0, 0, 1024, 768},
                             {"global_zoom_frame_close_button2", 800, 100, 30, 30}}));
        Put("screen\\test\\zoom1.xml", BitmapLayoutXml({{"z1_picture", 300, 200, 200, 100}}, {"z1_label"}));
        Put("screen\\Particles\\Tail_800x600\\800x600.xml", AnimationXml(15));
        Put("screen\\particles\\Tail_800x600\\Layout.xml", BitmapLayoutXml({{"tail_a"}}));
        // The start files go in last and the game starts after them. A test that puts further
        // files later has to have them indexed itself.
        PutStartFiles(true, 3000);
        StartApp();
    }

    float Now() const { return float(GetGameTime()); }
    // Moves game time on without running frames.
    void Advance(double seconds) { clock.Advance(uint32_t(seconds * 1000.0 + 0.5)); }
    void SetMouse(int x, int y)
    {
        // Sets the last known position directly, without a mouse event. The screen margin is added
        // to x alone, so callers pass layout coordinates.
        app->widgetManager->lastMouseX = x + hxManager::Get()->GetScreenMarginX();
        app->widgetManager->lastMouseY = y;
    }
    float Prop(const std::string& widget, const char* property)
    {
        hxWidget* w = hxManager::Get()->FindWidget(widget);
        // The odd number marks a missing widget, so a wrong name fails a comparison instead of
        // passing as 0.
        return w ? w->GetPropertyFloatByName(property) : -12345.0f;
    }
    std::string Text(const std::string& widget, const char* property) { return WidgetText(widget.c_str(), property); }
    // The assertion ends this helper alone, so after a failed load the calling test still runs on.
    void LoadLayout(const std::string& file) { ASSERT_TRUE(hxManager::Get()->LoadLayout(file, false)) << file; }
    static constexpr const char* kScene = "screen\\test\\scene.xml";
    // Advances every animation to the current game time.
    void Animate() { hxAnimationManager::Get()->UpdateAnimations(); }
};

} // namespace gvtest
