// What a player sees of each window over a scene, on the generated data, every window opened
// by the clicks a player makes: the picture with the window open against the same moment
// with the window's own widgets left out. Outside the window's own pictures the two are
// equal (the scene shows around it, undimmed: no window dims what it stands on), inside they
// differ and are no flat fill, and each of the window's pictures shows what its image holds
// where the widget places it; every line of text a window, a cut-scene or a menu's dialog
// shows stands out from what lies under it in most of the glyph pixels it draws on a plain
// ground. A widget that covers the scene, a picture that shows otherwise and a text that
// does not stand out are named.
#include "app/Screenshot.h"
#include "game/GameMain.h"
#include "game/ui/ZoomScreenFrame.h"
#include "graphics/DDImage.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxResourceCache.h"
#include "studio/hxScreen.h"
#include "studio/hxTileFrames.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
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
        const std::vector<Fw::Widget*> order = DrawingOrder();
        std::string top;
        for (Fw::Widget* fw : order)
            for (hxWidget* w : widgets)
                if (w->GetFwWidget() == fw && BoxOf(w).Holds(x, y))
                    top = w->GetName();
        return top;
    }

    // The widgets in the order they are drawn (the widget manager keeps its children so,
    // nested ones after their parent).
    std::vector<Fw::Widget*> DrawingOrder() const
    {
        std::vector<Fw::Widget*> order;
        const std::function<void(Fw::WidgetContainer*)> walk = [&](Fw::WidgetContainer* c) {
            for (Fw::Widget* child : c->children) {
                order.push_back(child);
                walk(child);
            }
        };
        walk(app->widgetManager);
        return order;
    }

    // Each of the window's pictures as the frame shows it against what its image holds:
    // the image's texels scaled to the widget's rectangle where it is placed, laid over the
    // frame drawn without it, inside its layer's clip, wherever no widget drawn after it lies.
    // One line for each picture that shows otherwise (drawn black or white, missing, off its
    // place).
    std::vector<std::string> PictureMismatches(const Picture& open, const std::vector<hxWidget*>& widgets)
    {
        std::vector<std::string> out;
        const std::vector<Fw::Widget*> order = DrawingOrder();
        for (hxWidget* w : widgets) {
            auto* b = dynamic_cast<hxBitmapWidget*>(w->GetFwWidget());
            // Plain pictures only: one whole image, unturned, unscaled by animation, not
            // fading or blended, and without a hover picture that the mouse may call up.
            if (!b || b->image.empty() || !b->hoverImage.empty() || b->rotate != 0.0f || b->scale != 1.0f ||
                b->animScale != 1.0f || std::abs(b->tileCount) > 1 || b->IsDistorted() || b->alphaAtRight ||
                b->additive || (b->chromaKeyColor.alpha != 0) ||
                hxTile::Multiply(b->colour, b->animColor).alpha != 255 || b->image.find(".ogg") != std::string::npos)
                continue;
            const std::string name = w->GetName();
            Fw::DDImage* image = gResourceCache ? gResourceCache->GetImage(b->GetImageName(), int(b->tileIndex)) : nullptr;
            const uint32_t* texels = image ? image->GetPixels() : nullptr;
            if (!texels || image->width <= 0 || image->height <= 0) {
                out.push_back(name + ": its image " + b->GetImageName() + " cannot be had");
                continue;
            }
            const Box box = BoxOf(w);
            if (box.w <= 0 || box.h <= 0)
                continue;
            // The layer's clip, in the layout's space, which stands right of the screen's margin.
            Fw::Rect clip(-10000, -10000, 20000, 20000);
            const int margin = hxManager::Get()->GetScreenMarginX();
            if (!b->noClipping)
                hxManager::Get()->GetLayerRect(&clip, w->GetLayer());
            const int cx0 = std::max({box.x + 1, margin + clip.x, 0}), cy0 = std::max({box.y + 1, clip.y, 0});
            const int cx1 = std::min({box.x + box.w - 1, margin + clip.x + clip.width, open.width}),
                      cy1 = std::min({box.y + box.h - 1, clip.y + clip.height, open.height});
            // What is drawn after it, the window's or not, may lie over it.
            std::vector<Box> over;
            for (auto it = std::find(order.begin(), order.end(), b); it != order.end(); ++it) {
                if (*it == b || !(*it)->visible)
                    continue;
                auto* other = dynamic_cast<hxWidget*>(*it);
                auto* f = dynamic_cast<hxBitmapWidget*>(*it);
                if (other && ShownOnScreen(other) &&
                    (!f || hxTile::Multiply(f->colour, f->animColor).alpha > 0))
                    over.push_back(BoxOf(other));
            }
            const Picture under = DrawWithout({w});
            const auto texelAt = [&](int px, int py) {
                const int tx =
                    std::clamp(int((double(px - box.x) + 0.5) * image->width / box.w), 0, image->width - 1);
                const int ty =
                    std::clamp(int((double(py - box.y) + 0.5) * image->height / box.h), 0, image->height - 1);
                return texels[size_t(ty) * size_t(image->width) + size_t(tx)];
            };
            // The texel laid over the ground by its alpha.
            const auto laid = [](uint32_t texel, uint32_t ground) {
                const uint32_t a = texel >> 24;
                uint32_t c = 0;
                for (int shift : {0, 8, 16})
                    c |= ((((texel >> shift) & 0xFF) * a + ((ground >> shift) & 0xFF) * (255 - a)) / 255) << shift;
                return c;
            };
            long compared = 0, unlike = 0;
            for (int y = cy0; y < cy1; ++y)
                for (int x = cx0; x < cx1; ++x) {
                    if (std::any_of(over.begin(), over.end(), [x, y](const Box& o) { return o.Holds(x, y); }))
                        continue;
                    ++compared;
                    // A filtered or scaled draw may show a neighbour's texel.
                    bool like = false;
                    for (int dy = -1; dy <= 1 && !like; ++dy)
                        for (int dx = -1; dx <= 1 && !like; ++dx)
                            like = ChannelDistance(open.At(x, y), laid(texelAt(x + dx, y + dy), under.At(x, y))) <= 40;
                    unlike += !like;
                }
            if (compared > 0 && unlike * 20 > compared)
                out.push_back(name + ": " + std::to_string(unlike) + " of " + std::to_string(compared) +
                              " pixels do not show its image " + b->GetImageName() + " where it lies");
        }
        return out;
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
        for (const std::string& mismatch : PictureMismatches(open, widgets))
            ADD_FAILURE() << name << ": the picture " << mismatch;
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

    // The pixels of a widget's box that differ by 64 or more in a channel between two pictures.
    static long StandingOut(const Picture& a, const Picture& b, const Box& box)
    {
        long n = 0;
        for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, a.height); ++y)
            for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, a.width); ++x)
                n += ChannelDistance(a.At(x, y), b.At(x, y)) >= 64;
        return n;
    }

    // The frame with the widget's text as it is and with it emptied.
    std::pair<Picture, Picture> DrawWithAndWithoutText(hxWidget* w)
    {
        std::string text;
        w->GetPropertyTextByName("Text", text);
        Picture with = Draw();
        w->SetPropertyTextByName("Text", "", 0);
        Picture without = Draw();
        w->SetPropertyTextByName("Text", text, 0);
        return {std::move(with), std::move(without)};
    }

    // The glyph pixels the widget's text draws on a plain ground: every other widget left
    // out but the widget's parents, its box three times as high (a line its box cuts off
    // shows), on black and on white (light and dark letters), the more of the two.
    long GlyphPixelsOnAPlainGround(hxWidget* w)
    {
        std::set<Fw::WidgetContainer*> parents;
        for (Fw::WidgetContainer* c = w->GetFwWidget(); c; c = c->parent)
            parents.insert(c);
        std::vector<std::pair<hxWidget*, std::string>> hidden;
        for (const auto& [name, other] : hxManager::Get()->GetWidgets()) {
            Fw::Widget* fw = other->GetFwWidget();
            if (!fw || !fw->visible || parents.count(fw))
                continue;
            std::string was;
            other->GetPropertyTextByName("Visible", was);
            hidden.emplace_back(other, was);
            other->SetPropertyTextByName("Visible", "0", 0);
        }
        std::string height, ground;
        w->GetPropertyTextByName("Height", height);
        const int h = std::atoi(height.c_str());
        w->SetPropertyTextByName("Height", std::to_string(3 * h), 0);
        hxScreen* root = hxScreen::Current();
        if (root)
            root->GetPropertyTextByName("Color", ground);
        long glyphs = 0;
        for (const char* plain : {"0xff000000", "0xffffffff"}) {
            if (root)
                root->SetPropertyTextByName("Color", plain, 0);
            const auto [with, without] = DrawWithAndWithoutText(w);
            glyphs = std::max(glyphs, StandingOut(with, without, BoxOf(w)));
        }
        if (root)
            root->SetPropertyTextByName("Color", ground, 0);
        w->SetPropertyTextByName("Height", height, 0);
        for (const auto& [other, was] : hidden)
            other->SetPropertyTextByName("Visible", was, 0);
        return glyphs;
    }

    // The pixels of the widget's text that stand out from what lies under it, and the glyph
    // pixels it draws on a plain ground.
    std::pair<long, long> TextStandingOut(hxWidget* w)
    {
        const auto [with, without] = DrawWithAndWithoutText(w);
        return {StandingOut(with, without, BoxOf(w)), GlyphPixelsOnAPlainGround(w)};
    }

    // Every line of text among the widgets (a label's, an edit field's) stands out from what
    // lies under it in at least half of the glyph pixels the same text draws on a plain
    // ground: a text cut off by its box, or in about the colour of its ground, fails.
    int ExpectTextReadable(const std::string& name, const std::vector<hxWidget*>& widgets)
    {
        int texts = 0;
        for (hxWidget* w : widgets) {
            const std::string kind = w->GetClassName();
            if (kind != "TextLabel" && kind != "Edit")
                continue;
            std::string text;
            w->GetPropertyTextByName("Text", text);
            if (text.find_first_not_of(' ') == std::string::npos)
                continue;
            ++texts;
            const auto [clear, glyphs] = TextStandingOut(w);
            EXPECT_GT(glyphs, 0) << name << ": the text \"" << text << "\" of " << w->GetName()
                                 << " draws nothing even on a plain ground";
            EXPECT_GE(clear * 2, glyphs) << name << ": the text \"" << text << "\" of " << w->GetName()
                                         << " stands out from what lies under it in " << clear << " of its " << glyphs
                                         << " glyph pixels";
        }
        return texts;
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
    // The close-up's own picture drawn black, its image missing (a white panel shows), or 40 px
    // off its place inside the frame's clip: each named.
    {
        const std::vector<hxWidget*> zoom = ShownWidgetsOf({"screen\\zoomframe\\", app->ZoomFrame()->ContentFile()});
        hxWidget* picture = hxManager::Get()->FindWidgetIfAny("z2_background");
        ASSERT_NE(picture, nullptr);
        // As a fault of drawing would place it: what the picture shows moved right by 40 px
        // inside its rectangle, what lies under it showing in the 40 columns left.
        const auto drawnOff = [this, picture] {
            Picture p = Draw();
            const Picture under = DrawWithout({picture});
            const Box b = BoxOf(picture);
            for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, p.height); ++y)
                for (int x = std::min(b.x + b.w, p.width) - 1; x >= std::max(b.x, 0); --x)
                    p.pixels[size_t(y) * size_t(p.width) + size_t(x)] =
                        x >= b.x + 40 ? p.pixels[size_t(y) * size_t(p.width) + size_t(x - 40)]
                                      : under.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            return p;
        };
        const struct {
            const char* fault;
            const char* property; // set so for the draw, or none: `drawn` makes the picture
            const char* value;
            std::function<Picture()> drawn;
        } faults[] = {
            {"drawn black", "AnimColor", "0xff000000", nullptr},
            {"missing", "Image", "screen\\Screen_01\\zoom_2\\no_such_picture", nullptr},
            {"40 px off its place", nullptr, nullptr, drawnOff},
        };
        for (const auto& f : faults) {
            std::string was;
            if (f.property) {
                picture->GetPropertyTextByName(f.property, was);
                picture->SetPropertyTextByName(f.property, f.value, 0);
            }
            const std::vector<std::string> named = PictureMismatches(f.drawn ? f.drawn() : Draw(), zoom);
            if (f.property)
                picture->SetPropertyTextByName(f.property, was, 0);
            EXPECT_TRUE(std::any_of(named.begin(), named.end(),
                                    [](const std::string& n) { return n.rfind("z2_background: ", 0) == 0; }))
                << "the close-up's picture " << f.fault << " is not named";
        }
        EXPECT_TRUE(PictureMismatches(Draw(), zoom).empty());
    }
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

// The main menu's dialogs as a newcomer meets them, opened by a player's clicks: every text
// of theirs, the name typed into the login's field too, stands out from its ground.
TEST_F(WindowPictures, TheMenusDialogsAndTheirEditFieldsAreReadable)
{
    for (int i = 0; i < 1200 && app->State() != STATE_MAIN_MENU; ++i)
        Frames(1);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    Seconds(1.5);
    ASSERT_TRUE(Visible("LoginName")) << "the login is not up";
    hxManager::Get()->FindWidget("LoginName")->SetPropertyTextByName("Text", "Zoe", 0);
    EXPECT_GT(ExpectTextReadable("the login", ShownWidgetsOf({"screen\\Login\\"})), 1);
    // A text cut to the tops of its letters, or in about the colour of its ground, is not.
    hxWidget* welcome = hxManager::Get()->FindWidget("Login_welcome_text");
    const struct {
        const char* fault;
        const char* property;
        const char* value;
    } faults[] = {
        {"cut to the tops of its letters", "Height", "8"},
        {"dark on its dark ground", "Color", "0xff324a36"},
    };
    for (const auto& f : faults) {
        std::string was;
        welcome->GetPropertyTextByName(f.property, was);
        welcome->SetPropertyTextByName(f.property, f.value, 0);
        const auto [clear, glyphs] = TextStandingOut(welcome);
        welcome->SetPropertyTextByName(f.property, was, 0);
        EXPECT_LT(clear * 2, glyphs) << "the welcome " << f.fault << " passes: " << clear << " of " << glyphs;
    }
    ASSERT_TRUE(Click("Login_button_ok"));
    Seconds(1);
    EXPECT_GT(ExpectTextReadable("the main menu", ShownWidgetsOf({"screen\\mainmenu\\"})), 0);
    const struct {
        const char* name;
        std::vector<std::string> opening;
        const char* layout;
        std::vector<std::string> closing;
    } dialogs[] = {
        {"the options", {"MENU_options"}, "screen\\Options\\", {"=OptionsOK"}},
        {"the story chooser", {"MENU_play"}, "screen\\DLG_SECE\\", {}},
        {"the difficulty", {"SECE_Target_Normal"}, "screen\\Difficulty\\", {"=DifficultyOnBack"}},
    };
    for (const auto& d : dialogs) {
        for (const std::string& c : d.opening) {
            ASSERT_TRUE(ClickControl(c)) << d.name;
            Seconds(1);
        }
        EXPECT_GT(ExpectTextReadable(d.name, ShownWidgetsOf({d.layout})), 0) << d.name << " shows no text";
        for (const std::string& c : d.closing) {
            ASSERT_TRUE(ClickControl(c)) << d.name;
            Seconds(1);
        }
    }
}

} // namespace
} // namespace gvtest
