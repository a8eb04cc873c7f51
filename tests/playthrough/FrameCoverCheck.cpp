#include "tests/playthrough/FrameCoverCheck.h"

#include "app/Screenshot.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "graphics/DDInterface.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxManager.h"
#include "studio/hxScreen.h"
#include "studio/hxTileFrames.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace playthrough {
namespace {

constexpr int kGridX = 32;
constexpr int kGridY = 24;
// A grid of samples misjudges a colour's share by a few percent; a sample this much below a
// limit is not worth a count of the whole picture.
constexpr double kSampleMargin = 0.1;
// Channels this close count as the same colour: a fill's colour as the picture holds it may
// be rounded on its way there.
constexpr int kColourSlack = 8;
// A fill at least this opaque shows its own colour, give or take the slack.
constexpr int kOpaqueAlpha = 0xF8;
// What lies over a fill is kept in cells of this many pixels a side.
constexpr int kCell = 8;
// Every channel at most this: black, as a loading screen or the end of a fade shows.
constexpr int kBlackChannel = 16;
constexpr int kBlockPixels = FrameCoverCheck::kFillBlock * FrameCoverCheck::kFillBlock;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool NearColour(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kColourSlack)
            return false;
    return true;
}

bool IsBlack(uint32_t colour)
{
    for (int shift : {0, 8, 16})
        if (int((colour >> shift) & 0xFF) > kBlackChannel)
            return false;
    return true;
}

std::string Hex(uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06x", colour & 0xFFFFFFu);
    return text;
}

// The layout a studio widget belongs to ("" when none holds it).
std::string LayoutOf(hxManager& m, hxWidget* w)
{
    for (const auto& [key, set] : m.GetLayouts())
        if (set.count(w))
            return key;
    return "";
}

bool FadePlays()
{
    if (hxAnimationManager* am = hxAnimationManager::Get())
        for (const auto& [name, animation] : am->Registry())
            if (animation && animation->IsPlaying() && Lower(name).find("fadeinfadeout") != std::string::npos)
                return true;
    // A fade stopped part way leaves its layer over the scene.
    hxManager* m = hxManager::Get();
    if (hxWidget* fade = m ? m->FindWidgetIfAny("FADE_black") : nullptr)
        if (auto* b = dynamic_cast<hxBitmapWidget*>(fade->GetFwWidget()))
            return b->visible && hxTile::Multiply(b->colour, b->animColor).alpha > 0;
    return false;
}

bool IsCutSceneLayout(const std::string& layout) { return Lower(layout).find("trailer") != std::string::npos; }

bool CutScenePlays(GameApp& app)
{
    const int state = app.State();
    if (state == STATE_INTRO1 || state == STATE_INTRO2 || app.TrailerOfState(state))
        return true;
    if (hxManager* m = hxManager::Get())
        for (const auto& [key, set] : m->GetLayouts())
            if (IsCutSceneLayout(key))
                return true;
    return false;
}

struct Shown {
    Fw::Widget* widget;
    float left, top; // in the widget manager's space
};

// The shown widgets in the order they are drawn (the last on top).
void CollectShown(Fw::WidgetContainer& node, float left, float top, std::vector<Shown>& out)
{
    for (Fw::Widget* child : node.children) {
        if (!child->visible)
            continue;
        const float x = left + child->x, y = top + child->y;
        out.push_back({child, x, y});
        CollectShown(*child, x, y, out);
    }
}

// The colour a widget fills its whole rectangle with, when it draws so opaquely.
bool FlatFill(Fw::Widget* w, Fw::Color& colour, std::string& what)
{
    if (auto* b = dynamic_cast<hxBitmapWidget*>(w)) {
        if (!b->image.empty())
            return false;
        colour = hxTile::Multiply(b->colour, b->animColor);
        what = "a picture without an image";
        return colour.alpha >= kOpaqueAlpha;
    }
    // A layout root's fill is what lies under everything; its overlay lies over everything.
    if (auto* s = dynamic_cast<hxScreen*>(w); s && s->overlayColor.alpha >= kOpaqueAlpha) {
        colour = s->overlayColor;
        what = "a layout root's overlay colour";
        return true;
    }
    return false;
}

// Whether a widget drawn after a fill hides it where it lies: a picture, or a fill, that is
// not see-through (a picture's own clear texels are not known here).
bool DrawsOver(Fw::Widget* w)
{
    if (auto* b = dynamic_cast<hxBitmapWidget*>(w))
        return hxTile::Multiply(b->colour, b->animColor).alpha > 0;
    if (auto* s = dynamic_cast<hxScreen*>(w))
        return s->overlayColor.alpha > 0;
    return false;
}

// A widget's rectangle in the picture's pixels, cut to the picture.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    long Area() const { return x1 > x0 && y1 > y0 ? long(x1 - x0) * long(y1 - y0) : 0; }
};

PixelRect RectOf(const Shown& s, const PictureView& picture, double sx, double sy)
{
    PixelRect r;
    r.x0 = std::clamp(int(s.left * sx), 0, picture.width);
    r.y0 = std::clamp(int(s.top * sy), 0, picture.height);
    r.x1 = std::clamp(int((s.left + s.widget->width) * sx), 0, picture.width);
    r.y1 = std::clamp(int((s.top + s.widget->height) * sy), 0, picture.height);
    return r;
}

bool CloseUpOpen(GameApp& app)
{
    hxManager* m = hxManager::Get();
    if (!m)
        return false;
    for (TZoomScreenFrame* frame : {app.ZoomFrame(), app.MiniZoomFrame(), app.GuideZoomFrame()}) {
        if (!frame)
            continue;
        for (const auto& [key, set] : m->GetLayouts())
            if (Lower(key) == Lower(frame->Layout()))
                for (hxWidget* w : set)
                    if (Fw::Widget* fw = w->GetFwWidget(); fw && fw->visible && w != nullptr) {
                        bool shown = true;
                        for (Fw::WidgetContainer* c = fw->parent; c && shown; c = c->parent)
                            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c))
                                shown = asWidget->visible;
                        if (shown)
                            return true;
                    }
    }
    return false;
}

} // namespace

OneColour SampleOneColour(const PictureView& picture)
{
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0)
        return {};
    std::array<uint32_t, kGridX * kGridY> samples;
    size_t n = 0;
    for (int gy = 0; gy < kGridY; ++gy) {
        const int y = (2 * gy + 1) * picture.height / (2 * kGridY);
        const uint32_t* row = picture.pixels + size_t(y) * size_t(picture.pitch);
        for (int gx = 0; gx < kGridX; ++gx)
            samples[n++] = row[(2 * gx + 1) * picture.width / (2 * kGridX)] & 0xFFFFFFu;
    }
    std::sort(samples.begin(), samples.end());
    OneColour most;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && samples[j] == samples[i])
            ++j;
        if (double(j - i) / double(n) > most.share)
            most = {samples[i], double(j - i) / double(n)};
        i = j;
    }
    return most;
}

double ColourShare(const PictureView& picture, uint32_t colour)
{
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0)
        return 0.0;
    size_t count = 0;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* row = picture.pixels + size_t(y) * size_t(picture.pitch);
        for (int x = 0; x < picture.width; ++x)
            count += (row[x] & 0xFFFFFFu) == colour;
    }
    return double(count) / (double(picture.width) * double(picture.height));
}

CoverWidget FindCoverWidget(GameApp& app, const PictureView& picture, const uint32_t* colour)
{
    CoverWidget found;
    hxManager* m = hxManager::Get();
    Fw::WidgetManager* wm = app.widgetManager;
    if (!m || !wm || wm->width <= 0 || wm->height <= 0 || !picture.pixels || picture.width <= 0 ||
        picture.height <= 0)
        return found;
    std::vector<Shown> shown;
    CollectShown(*wm, 0.0f, 0.0f, shown);
    const double sx = double(picture.width) / wm->width, sy = double(picture.height) / wm->height;
    const double screen = double(picture.width) * double(picture.height);
    const int cellsX = (picture.width + kCell - 1) / kCell, cellsY = (picture.height + kCell - 1) / kCell;
    std::vector<char> over;
    for (size_t i = shown.size(); i-- > 0;) {
        Fw::Color fill;
        std::string what;
        if (!FlatFill(shown[i].widget, fill, what))
            continue;
        const uint32_t argb = fill.ToARGB() & 0xFFFFFFu;
        if (colour && !NearColour(argb, *colour))
            continue;
        const PixelRect r = RectOf(shown[i], picture, sx, sy);
        if (r.x1 - r.x0 < FrameCoverCheck::kFillBlock || r.y1 - r.y0 < FrameCoverCheck::kFillBlock)
            continue;
        // What is drawn over the fill, cell by cell (a cell any part of which is covered).
        over.assign(size_t(cellsX) * size_t(cellsY), 0);
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (!DrawsOver(shown[j].widget))
                continue;
            const PixelRect a = RectOf(shown[j], picture, sx, sy);
            if (a.Area() == 0)
                continue;
            for (int cy = a.y0 / kCell; cy <= (a.y1 - 1) / kCell; ++cy)
                for (int cx = a.x0 / kCell; cx <= (a.x1 - 1) / kCell; ++cx)
                    over[size_t(cy) * size_t(cellsX) + size_t(cx)] = 1;
        }
        long inColour = 0, open = 0;
        for (int y = r.y0; y < r.y1; ++y) {
            const uint32_t* row = picture.pixels + size_t(y) * size_t(picture.pitch);
            const char* cells = over.data() + size_t(y / kCell) * size_t(cellsX);
            for (int x = r.x0; x < r.x1; ++x) {
                inColour += NearColour(row[x], argb);
                open += !cells[x / kCell];
            }
        }
        const double cover = double(inColour) / screen;
        const double showing = std::min(1.0, double(inColour) / double(std::max(open, 1L)));
        const bool seen = inColour >= long(kBlockPixels) && showing >= FrameCoverCheck::kFillShowing;
        if (seen < found.seen || (seen == found.seen && cover <= found.cover))
            continue;
        auto* hx = dynamic_cast<hxWidget*>(shown[i].widget);
        if (!hx)
            continue;
        found.name = hx->GetName();
        found.layout = LayoutOf(*m, hx);
        char rect[96];
        std::snprintf(rect, sizeof rect, " at %d,%d %dx%d", int(shown[i].left), int(shown[i].top),
                      shown[i].widget->width, shown[i].widget->height);
        found.what = what + rect;
        found.colour = argb;
        found.cover = cover;
        found.pixels = inColour;
        found.showing = showing;
        found.seen = seen;
    }
    return found;
}

std::string CoverExplanation(GameApp& app, uint32_t colour, const std::string& coverLayout)
{
    if (IsBlack(colour) && !CloseUpOpen(app))
        return "a black screen";
    if (FadePlays())
        return "a fade";
    // A cut-scene explains its own pictures, not a fill of another layout under its phrases.
    if (CutScenePlays(app) && (coverLayout.empty() || IsCutSceneLayout(coverLayout)))
        return "a cut-scene";
    return "";
}

std::string FrameCoverCheck::CheckDrawn(GameApp& app, long frameNumber, double gameTime)
{
    // The display's draw surface, which the 3D renderer draws into too, read in place where
    // it holds 0xXXRRGGBB words; else converted as a screenshot is.
    Fw::DDInterface* display = app.display;
    const Fw::DDInterface::Surface surface = display ? display->drawSurface : nullptr;
    platform::DDSURFACEDESC2 desc;
    if (surface && surface->Lock(nullptr, desc, platform::DDLOCK_WAIT | platform::DDLOCK_READONLY) == platform::DD_OK) {
        const platform::DDPIXELFORMAT& f = desc.pixelFormat;
        std::string cover;
        const bool xrgb = f.rgbBitCount == 32 && f.rBitMask == 0xFF0000u && f.gBitMask == 0xFF00u &&
                          f.bBitMask == 0xFFu && desc.pitch % 4 == 0;
        const PictureView picture{static_cast<const uint32_t*>(desc.surface), int(desc.width), int(desc.height),
                                  desc.pitch / 4};
        if (xrgb)
            cover = Check(app, picture, frameNumber, gameTime);
        surface->Unlock(nullptr);
        if (xrgb)
            return cover;
    }
    int w = 0, h = 0;
    if (!Fw::ReadFramePixels(app, m_copy, w, h))
        return "";
    return Check(app, {m_copy.data(), w, h, w}, frameNumber, gameTime);
}

std::string FrameCoverCheck::Check(GameApp& app, const PictureView& picture, long frameNumber, double gameTime)
{
    // A fill a player notices is looked for on every frame checked: a cleared picture's panel
    // is a small share of the picture, and the HUD, the bar and a close button lie over any
    // fill, so a large one's colour may hold well under half of the picture.
    CoverWidget cover = FindCoverWidget(app, picture);
    if (!cover.seen)
        cover = {};
    uint32_t colour = cover.colour;
    double share = cover.cover;
    if (cover.name.empty()) {
        const OneColour sample = SampleOneColour(picture);
        if (sample.share < kCoverShare - kSampleMargin)
            return "";
        share = ColourShare(picture, sample.colour);
        if (share < kCoverShare)
            return "";
        colour = sample.colour;
        cover = FindCoverWidget(app, picture, &colour); // to name what drew it, when a fill did
    }
    if (const std::string why = CoverExplanation(app, colour, cover.layout); !why.empty()) {
        ++m_explained[why];
        return "";
    }
    const char* scene = GetStateName(app.State());
    char head[240];
    const int at = std::clamp(std::snprintf(head, sizeof head, "frame %ld (game time %.2f s) of %s: ", frameNumber,
                                            gameTime, scene && *scene ? scene : std::to_string(app.State()).c_str()),
                              0, int(sizeof head) - 1);
    if (share >= kCoverShare || cover.name.empty())
        std::snprintf(head + at, sizeof head - size_t(at), "%.1f %% of the picture is one colour, %s, ",
                      100.0 * share, Hex(colour).c_str());
    else
        std::snprintf(head + at, sizeof head - size_t(at), "a flat fill shows %ld pixels (%.1f %% of the picture), %s, ",
                      cover.pixels, 100.0 * share, Hex(colour).c_str());
    std::string text = head;
    if (cover.name.empty())
        return text + "and no widget draws it as a flat fill";
    char shows[80];
    std::snprintf(shows, sizeof shows, ", showing over %.0f %% of what it could cover", 100.0 * cover.showing);
    text += "drawn by \"" + cover.name + "\" (" + cover.what;
    if (!cover.layout.empty())
        text += " in " + cover.layout;
    return text + shows + ")";
}

} // namespace playthrough
