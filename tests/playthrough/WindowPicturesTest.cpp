// What a player sees of each window over a scene, on the generated data, every window opened
// by the clicks a player makes: the picture with the window open against the same moment
// with the window's own widgets left out. Outside the window's own pictures the two are
// equal (the scene shows around it, undimmed: no window dims what it stands on), inside they
// differ and are no flat fill; every line of text a window or a cut-scene shows differs
// from what lies under it. A widget that covers the scene is named.
#include "app/Screenshot.h"
#include "game/GameMain.h"
#include "game/ui/ZoomScreenFrame.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace gvtest {
namespace {

struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu; }
};

// A screen rectangle of a widget (the widget manager's space, which the frame shares).
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The largest difference of one colour channel.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// A window a player opens, known by the layouts its widgets come from.
struct WindowLayouts {
    std::vector<std::string> prefixes; // of the layouts' keys, any letter case
};

class WindowPictures : public SceneTest {
protected:
    Picture Draw()
    {
        Picture p;
        app->widgetManager->InvalidateAll(); // a draw skips what has not changed
        app->DrawFrame();
        EXPECT_TRUE(Fw::ReadFramePixels(*app, p.pixels, p.width, p.height)) << "no frame was drawn";
        return p;
    }

    // With GV_WINDOW_PICTURES_DIR set, the pictures compared go there as PNG files.
    static void Keep(const std::string& name, const char* what, const Picture& p)
    {
        const char* folder = std::getenv("GV_WINDOW_PICTURES_DIR");
        if (!folder || !*folder)
            return;
        std::string file = name + "_" + what;
        std::replace_if(file.begin(), file.end(), [](char c) { return !std::isalnum((unsigned char)c); }, '_');
        WriteScreenPng(std::string(folder) + "/" + file + ".png", p.pixels, p.width, p.height);
    }

    // The widgets of the loaded layouts the prefixes name that are on screen now.
    std::vector<hxWidget*> ShownWidgetsOf(const std::vector<std::string>& prefixes)
    {
        std::vector<hxWidget*> out;
        for (const auto& [key, set] : hxManager::Get()->GetLayouts()) {
            const std::string k = Lower(key);
            if (std::none_of(prefixes.begin(), prefixes.end(),
                             [&k](const std::string& p) { return k.rfind(Lower(p), 0) == 0; }))
                continue;
            for (hxWidget* w : set)
                if (ShownOnScreen(w))
                    out.push_back(w);
        }
        return out;
    }

    bool ShownOnScreen(hxWidget* w) const
    {
        Fw::Widget* fw = w ? w->GetFwWidget() : nullptr;
        if (!fw)
            return false;
        for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent)
            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible)
                return false;
        return true;
    }

    Box BoxOf(hxWidget* w) const
    {
        Fw::Widget* fw = w->GetFwWidget();
        float ax = 0, ay = 0;
        for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent) {
            ax += c->x;
            ay += c->y;
        }
        // An offset moves the picture where it is drawn, not the widget.
        for (const char* offset : {"OffsetLeft", "OffsetTop"})
            if (w->FindPropertyIndex(offset) >= 0) {
                std::string value;
                w->GetPropertyTextByName(offset, value);
                (offset[6] == 'L' ? ax : ay) += float(std::atof(value.c_str()));
            }
        return {int(ax), int(ay), fw->width, fw->height};
    }

    // Whether the widget draws a picture or text of its own (a picture without an image
    // is a fill, not a picture).
    static bool DrawsItsOwn(hxWidget* w)
    {
        if (std::string(w->GetClassName()) == "TextLabel")
            return true;
        if (w->FindPropertyIndex("Image") < 0)
            return false;
        std::string image;
        w->GetPropertyTextByName("Image", image);
        return !image.empty();
    }

    // The frame with the widgets left out (their "Visible" 0 for one draw, then as they were).
    Picture DrawWithout(const std::vector<hxWidget*>& widgets)
    {
        std::vector<std::string> was(widgets.size());
        for (size_t i = 0; i < widgets.size(); ++i) {
            widgets[i]->GetPropertyTextByName("Visible", was[i]);
            widgets[i]->SetPropertyTextByName("Visible", "0", 0);
        }
        Picture p = Draw();
        for (size_t i = 0; i < widgets.size(); ++i)
            widgets[i]->SetPropertyTextByName("Visible", was[i], 0);
        return p;
    }

    // The widget drawn on top at a point among these, "" when none holds it.
    std::string TopAt(const std::vector<hxWidget*>& widgets, int x, int y) const
    {
        // The widget manager's children are kept in drawing order, nested ones after their parent.
        std::vector<Fw::Widget*> order;
        const std::function<void(Fw::WidgetContainer*)> walk = [&](Fw::WidgetContainer* c) {
            for (Fw::Widget* child : c->children) {
                order.push_back(child);
                walk(child);
            }
        };
        walk(app->widgetManager);
        std::string top;
        for (Fw::Widget* fw : order)
            for (hxWidget* w : widgets)
                if (w->GetFwWidget() == fw && BoxOf(w).Holds(x, y))
                    top = w->GetName();
        return top;
    }

    // The checks of one window, open now: `name` labels the failures. `closed` gives the
    // scene without the window as the player had it (before the clicks that opened it, or
    // after those that close it); it runs last.
    void ExpectTheSceneAroundAndTheWindowsOwnPictures(const std::string& name, const WindowLayouts& window,
                                                      const std::function<Picture()>& closed)
    {
        SCOPED_TRACE(name);
        const std::vector<hxWidget*> widgets = ShownWidgetsOf(window.prefixes);
        ASSERT_FALSE(widgets.empty()) << name << ": none of its widgets is on screen";
        const Picture open = Draw();
        const Picture under = DrawWithout(widgets);
        Keep(name, "open", open);
        Keep(name, "under", under);
        ASSERT_EQ(open.pixels.size(), under.pixels.size());
        std::vector<Box> own;
        for (hxWidget* w : widgets)
            if (DrawsItsOwn(w))
                own.push_back(BoxOf(w));
        const auto isOwn = [&own](int x, int y) {
            return std::any_of(own.begin(), own.end(), [x, y](const Box& b) { return b.Holds(x, y); });
        };
        long outside = 0, coveredOutside = 0, inside = 0, drawnInside = 0;
        std::map<uint32_t, long> insideColours;
        std::map<std::string, long> coverers;
        for (int y = 0; y < open.height; ++y)
            for (int x = 0; x < open.width; ++x) {
                const bool differs = open.At(x, y) != under.At(x, y);
                if (isOwn(x, y)) {
                    ++inside;
                    drawnInside += differs;
                    ++insideColours[open.At(x, y)];
                    continue;
                }
                ++outside;
                if (!differs)
                    continue;
                ++coveredOutside;
                if (coverers.size() < 4 && (x % 16 == 0) && (y % 16 == 0))
                    ++coverers[TopAt(widgets, x, y)];
            }
        ASSERT_GT(outside, 0) << name << ": the window covers the whole screen";
        std::string named;
        for (const auto& [widget, count] : coverers)
            named += (named.empty() ? "" : ", ") + (widget.empty() ? std::string("(no widget of the window)") : widget);
        // A glow or a shadow at the window's edge may reach a little beyond its pictures.
        EXPECT_LE(coveredOutside * 100, outside) << name << ": " << coveredOutside << " of " << outside
                                                 << " pixels beside the window do not show the scene under it; "
                                                 << "drawn there by " << named;
        const auto largestShare = [](const std::map<uint32_t, long>& colours, long total) {
            long most = 0;
            for (const auto& [colour, count] : colours)
                most = std::max(most, count);
            return total > 0 ? double(most) / double(total) : 1.0;
        };
        ASSERT_GT(inside, 0);
        EXPECT_GT(drawnInside * 2, inside) << name << ": the window's own pictures hardly show (" << drawnInside
                                           << " of " << inside << " pixels drawn)";
        EXPECT_LT(largestShare(insideColours, inside), 0.99) << name << ": the window is one flat colour";
        ExpectTextReadable(name, widgets);
        // The scene itself stays under the window: a close-up zooms it a little, its
        // animations and fades go on, but most of what shows around the window is the scene's.
        const Picture scene = closed();
        Keep(name, "closed", scene);
        ASSERT_EQ(open.pixels.size(), scene.pixels.size());
        long asClosed = 0;
        for (int y = 0; y < open.height; ++y)
            for (int x = 0; x < open.width; ++x)
                asClosed += !isOwn(x, y) && ChannelDistance(open.At(x, y), scene.At(x, y)) <= 8;
        EXPECT_GT(asClosed * 2, outside) << name << ": around the window the scene shows in only " << asClosed
                                         << " of " << outside << " pixels";
    }

    // Every line of text among the widgets differs from what lies under it.
    int ExpectTextReadable(const std::string& name, const std::vector<hxWidget*>& widgets)
    {
        int labels = 0;
        for (hxWidget* w : widgets) {
            if (std::string(w->GetClassName()) != "TextLabel")
                continue;
            std::string text;
            w->GetPropertyTextByName("Text", text);
            if (text.find_first_not_of(' ') == std::string::npos)
                continue;
            ++labels;
            const Picture with = Draw();
            const Picture without = DrawWithout({w});
            const Box b = BoxOf(w);
            int clear = 0;
            for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, with.height); ++y)
                for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, with.width); ++x)
                    clear += ChannelDistance(with.At(x, y), without.At(x, y)) >= 64;
            EXPECT_GE(clear, 20) << name << ": the text \"" << text << "\" of " << w->GetName()
                                 << " hardly differs from what lies under it (" << clear << " pixels stand out)";
        }
        return labels;
    }

    // The newcomer's first compartment, the opening cut-scene watched out: the tutorial's
    // question is up.
    void FirstCompartment()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_01);
        Seconds(7);
    }

    // Clicks a widget, or ("=<callback>") the control on screen that runs the callback.
    bool ClickControl(const std::string& what)
    {
        if (what.empty() || what[0] != '=')
            return Click(what);
        const std::string callback = what.substr(1);
        for (const auto& [name, w] : hxManager::Get()->GetWidgets()) {
            std::string on;
            w->GetPropertyTextByName("OnClickCallback", on);
            if (on == callback && ShownOnScreen(w) && w->GetFwWidget()) {
                const Box b = BoxOf(w);
                if (app->widgetManager->GetWidgetAt(b.x + b.w / 2, b.y + b.h / 2, nullptr, nullptr) == w->GetFwWidget())
                    return Click(name);
            }
        }
        ADD_FAILURE() << "no control on screen runs " << callback;
        return false;
    }

    // A prepared save of the play-throughs becomes the player's and is loaded.
    void LoadPreparedSave(const std::string& file, int state)
    {
        NewGame();
        std::filesystem::create_directories(std::filesystem::path(SavePath()).parent_path());
        WriteFile(SavePath(), ReadFile(std::filesystem::path(GV_SAVES_DIR) / file));
        ASSERT_TRUE(LoadGame()) << file;
        ASSERT_EQ(app->State(), state) << file;
    }
};

TEST_F(WindowPictures, EveryWindowOverASceneShowsTheSceneAroundItAndItsOwnPicturesInside)
{
    FirstCompartment();
    ASSERT_TRUE(Visible("YN_No")) << "the tutorial's question is not up";
    // Until the question is answered the scene's blocker covers the compartment, as the
    // scene's rules have it: that is the scene the question stands on.
    ExpectTheSceneAroundAndTheWindowsOwnPictures("the tutorial's question", {{"screen\\YesNo\\"}}, [this] {
        return DrawWithout(ShownWidgetsOf({"screen\\YesNo\\"}));
    });
    ASSERT_TRUE(Click("YN_No"));
    Seconds(0.5);

    ASSERT_TRUE(Click("GAMEMENU_L_SS_button")); // the lens on the ghost dog first
    ASSERT_TRUE(Click("Target_SS1"));
    Seconds(1.5);
    const Picture compartment = Draw();
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(1);
    ASSERT_TRUE(Visible("global_zoom_frame2"));
    ExpectTheSceneAroundAndTheWindowsOwnPictures("the main zoom frame",
                                                 {{"screen\\zoomframe\\", app->ZoomFrame()->ContentFile()}},
                                                 [&compartment] { return compartment; });
    // The newspaper cut-scene: its phrase, white letters, over its picture.
    ASSERT_TRUE(Click("z2_Target_click_lens_letter"));
    Seconds(1.5);
    EXPECT_GT(ExpectTextReadable("the newspaper cut-scene", ShownWidgetsOf({"screen\\Trailer_01_Newspaper\\"})), 0)
        << "the newspaper cut-scene shows no phrase";
    Seconds(7);
    ClickAtLayout({150, 400});
    Seconds(1);
    ASSERT_FALSE(Visible("global_zoom_frame2")) << "a click beside the close-up left it open";

    // Each opened by the player's clicks on what is on screen (a control found by its
    // callback), and closed by its own control when the next is not opened from it.
    const struct {
        const char* name;
        std::vector<std::string> opening; // widgets, or "=<callback>" for the control that runs it
        std::vector<std::string> layouts;
        std::vector<std::string> closing;
    } windows[] = {
        {"the pause menu", {"GAMEMENU_L_MENU_button"}, {"screen\\FastMenu\\"}, {}},
        {"the options from the pause menu", {"FASTMENU_options"}, {"screen\\Options\\"}, {"=OptionsOK"}},
        {"the journal", {"GAMEMENU_L_book"}, {"screen\\Journal\\"}, {"=OnMenuBookButtonCloseClick"}},
        {"the guide", {"GAMEMENU_L_GUIDE_button", "guide_right"}, {"screen\\guide\\page_"}, {}},
        {"the guide's picture frame", {"guide_zoom1"}, {"screen\\ZoomFrame3\\", "screen\\guide\\page_001\\zoom_"},
         {"GUIDE_ZOOM_FRAMECLOSE", "guide_close"}},
        {"the map", {"GAMEMENU_R_MAP_button"}, {"screen\\map\\"}, {"=OnMenuMapButtonCloseClick"}},
    };
    app->SetHasMap(true);
    Seconds(0.5);
    for (const auto& w : windows) {
        const Picture before = Draw();
        for (const std::string& c : w.opening) {
            ASSERT_TRUE(ClickControl(c)) << w.name;
            Seconds(1);
        }
        ExpectTheSceneAroundAndTheWindowsOwnPictures(w.name, {w.layouts}, [&before] { return before; });
        for (const std::string& c : w.closing) {
            ASSERT_TRUE(ClickControl(c)) << w.name;
            Seconds(1);
        }
    }
}

TEST_F(WindowPictures, TheTutorialTheFoundWindowAndTheMiniZoomFrameShowTheSceneAroundThem)
{
    FirstCompartment();
    ASSERT_TRUE(Click("YN_Yes"));
    Seconds(1.5);
    ASSERT_TRUE(Visible("tut_frame")) << "the tutorial's first step is not up";
    ExpectTheSceneAroundAndTheWindowsOwnPictures("the tutorial's window", {{"screen\\Tutorial\\"}}, [this] {
        return DrawWithout(ShownWidgetsOf({"screen\\Tutorial\\"}));
    });

    LoadPreparedSave("dining_car_start.xml", STATE_SCREEN_03);
    Seconds(6);
    ASSERT_TRUE(app->FoundWindow().IsOpen()) << "the found window is not up";
    ExpectTheSceneAroundAndTheWindowsOwnPictures("the found window", {{"screen\\SceneryObjectsFound\\"}}, [this] {
        EXPECT_TRUE(Click("sof_ok"));
        Seconds(1);
        return Draw();
    });

    LoadPreparedSave("stopped_car_first_visit.xml", STATE_SCREEN_14);
    Seconds(1.3);
    ASSERT_TRUE(Click("Trailer_14_3_skip"));
    Seconds(1.5);
    const Picture car = Draw();
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(1);
    ASSERT_TRUE(Visible("global_minizoom_frame"));
    ExpectTheSceneAroundAndTheWindowsOwnPictures("the mini zoom frame",
                                                 {{"screen\\miniZoomFrame\\", app->MiniZoomFrame()->ContentFile()}},
                                                 [&car] { return car; });
}

} // namespace
} // namespace gvtest
