#include "studio/hxScreen.h"

#include "app/AppBase.h"
#include "app/WidgetManager.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const hxPropertyInfo kScreenProperties[] = {
    {"Color", kPropColor},          {"OverlayColor", kPropColor},    {"Layer0Width", kPropFloat},
    {"Layer1Width", kPropFloat},    {"Layer2Width", kPropFloat},     {"Layer3Width", kPropFloat},
    {"Layer4Width", kPropFloat},    {"Layer5Width", kPropFloat},     {"Layer6Width", kPropFloat},
    {"Layer7Width", kPropFloat},    {"Layer8Width", kPropFloat},     {"Layer9Width", kPropFloat},
    {"ScalePointX", kPropFloat},    {"ScalePointY", kPropFloat},     {"Scale", kPropFloat},
    {"Layer0OffsetX", kPropFloat},  {"Layer0OffsetY", kPropFloat},   {"Layer1OffsetX", kPropFloat},
    {"Layer1OffsetY", kPropFloat},  {"Layer2OffsetX", kPropFloat},   {"Layer2OffsetY", kPropFloat},
    {"Layer3OffsetX", kPropFloat},  {"Layer3OffsetY", kPropFloat},   {"Layer4OffsetX", kPropFloat},
    {"Layer4OffsetY", kPropFloat},  {"Layer5OffsetX", kPropFloat},   {"Layer5OffsetY", kPropFloat},
    {"Layer6OffsetX", kPropFloat},  {"Layer6OffsetY", kPropFloat},   {"Layer7OffsetX", kPropFloat},
    {"Layer7OffsetY", kPropFloat},  {"Layer8OffsetX", kPropFloat},   {"Layer8OffsetY", kPropFloat},
    {"Layer9OffsetX", kPropFloat},  {"Layer9OffsetY", kPropFloat},   {"Layer10OffsetX", kPropFloat},
    {"Layer10OffsetY", kPropFloat}, {"Layer11OffsetX", kPropFloat},  {"Layer11OffsetY", kPropFloat},
    {"Layer12OffsetX", kPropFloat}, {"Layer12OffsetY", kPropFloat},  {"Layer13OffsetX", kPropFloat},
    {"Layer13OffsetY", kPropFloat}, {nullptr, 0},
};
static_assert(sizeof(kScreenProperties) / sizeof(kScreenProperties[0]) == hxScreen::kPropertyCount + 1);

Fw::AppBase* App()
{
    hxManager* m = hxManager::Get();
    return (m && m->GetApp()) ? m->GetApp() : Fw::gAppBase;
}

} // namespace

bool hxScreen::leaveOutCovered = true;

hxScreen::hxScreen(const hxCreateInfo& info) : hxWidgetEx<Fw::Widget>(kScreenProperties, info)
{
    FillScreen();
}

void hxScreen::FillScreen()
{
    Fw::AppBase* app = App();
    const int w = app ? app->width : kBaseLayoutWidth;
    const int h = app ? app->height : 768;
    if (x == 0.0f && y == 0.0f && width == w && height == h)
        return;
    Resize(0.0f, 0.0f, w, h);
}

static float* FloatSlot(hxScreen& s, int i)
{
    if (i == 12)
        return &s.scalePointX;
    if (i == 13)
        return &s.scalePointY;
    if (i == 14)
        return &s.scale;
    if (i >= 15 && i < hxScreen::kPropertyCount) {
        const int k = (i - 15) / 2;
        return ((i - 15) % 2 == 0) ? &s.layerOffsetX[k] : &s.layerOffsetY[k];
    }
    return nullptr;
}

void hxScreen::GetPropertyText(int i, std::string& out)
{
    if (i == 0)
        out = hxColorText(screenColor);
    else if (i == 1)
        out = hxColorText(overlayColor);
    else if (i >= 2 && i < 2 + kLayerWidthProperties)
        out = hxIntText(layerWidths[i - 2]);
    else if (float* f = FloatSlot(*this, i))
        out = hxPositionText(*f);
}

void hxScreen::SetPropertyText(int i, const std::string& text, int flags)
{
    if (i == 0) {
        screenColor = ColorFromText(text, this, i, screenColor, flags);
    } else if (i == 1) {
        overlayColor = ColorFromText(text, this, i, overlayColor, flags);
    } else if (i >= 2 && i < 2 + kLayerWidthProperties) {
        layerWidths[i - 2] = IntFromText(text, this, i, layerWidths[i - 2], flags);
        if (hxManager* m = hxManager::Get())
            m->ApplyAllPositions();
    } else if (float* f = FloatSlot(*this, i)) {
        *f = FloatFromText(text, this, i, *f, flags);
    }
}

void hxScreen::SetLeft(float)
{
    m_layoutLeft = 0.0f;
}

void hxScreen::SetTop(float)
{
    m_layoutTop = 0.0f;
}

void hxScreen::ApplyPosition()
{
    Move(0.0f, 0.0f);
}

void hxScreen::SetWidth(int)
{
    Fw::AppBase* app = App();
    Resize(0.0f, 0.0f, app ? app->width : width, app ? app->height : height);
}

void hxScreen::SetHeight(int h)
{
    SetWidth(h);
}

void hxScreen::Update()
{
    hxWidgetEx<Fw::Widget>::Update();
    Invalidate();
}

Fw::Widget* hxScreen::FindCover(const Fw::Graphics& g, int walkFlags, Fw::DrawnQuad& cover)
{
    // Past the modal base the walk's flags change, so the search ends there. Only pictures of
    // an eighth of the screen or more are worth the look: a mini frame's close-up (404 x 404)
    // is one, and the scene and its frame picture under it are left out.
    cover = Fw::DrawnQuad();
    m_coverCount = 0;
    if (!leaveOutCovered)
        return nullptr;
    const int64_t worth = std::max<int64_t>(int64_t(width) * int64_t(height) / 8, 1);
    if (m_childArrayAt != childrenChanges) {
        m_childArray.assign(children.begin(), children.end());
        m_childArrayAt = childrenChanges;
    }
    // A scene has a couple of hundred children, few of them drawn and fewer large: the
    // search's time is the widgets' cache lines, fetched several at a time.
    constexpr size_t kAhead = 8;
    const size_t count = m_childArray.size();
    const Fw::Widget* const modalBase = manager ? manager->baseModalWidget : nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const Fw::Widget* next = m_childArray[i + kAhead];
            __builtin_prefetch(&next->width);
        }
        Fw::Widget* child = m_childArray[i];
        if (child == modalBase)
            break;
        // The size first: most children are small, and then its line is the only one read.
        if (int64_t(child->width) * int64_t(child->height) < worth || !child->visible)
            continue;
        if (auto* bitmap = dynamic_cast<hxBitmapWidget*>(child)) {
            const Fw::DrawnQuad quad = bitmap->OpaqueQuad(g, walkFlags);
            const Fw::Rect r = quad.Interior();
            const int64_t area = int64_t(r.width) * int64_t(r.height);
            if (r.IsEmpty())
                continue;
            // A later cover at least as large serves every child the earlier one does.
            while (m_coverCount > 0 && m_covers[m_coverCount - 1].area <= area)
                --m_coverCount;
            // Past the last slot a smaller one is only not used.
            if (m_coverCount < kMaxCovers)
                m_covers[m_coverCount++] = Cover{child, quad, area};
        }
    }
    if (m_coverCount == 0)
        return nullptr;
    cover = m_covers[0].quad;
    return m_covers[0].widget;
}

Fw::Widget* hxScreen::NextCoveringChild(const Fw::Graphics&, int, const Fw::Widget* passed, Fw::DrawnQuad& cover)
{
    // The walk passes the covers in the order the search found them, with its state.
    cover = Fw::DrawnQuad();
    for (size_t i = 0; i + 1 < m_coverCount; ++i) {
        if (m_covers[i].widget == passed) {
            cover = m_covers[i + 1].quad;
            return m_covers[i + 1].widget;
        }
    }
    return nullptr;
}

void hxScreen::DrawContent(Fw::Graphics& g)
{
    Fw::DrawnQuad cover;
    Fw::Widget* covering = DrawFindingCover(g, cover);
    if (m_walking)
        m_found = FoundCover{true, g.destination, g.translateX, g.translateY, g.clipRect, covering, cover};
}

Fw::Widget* hxScreen::DrawFindingCover(Fw::Graphics& g, Fw::DrawnQuad& cover)
{
    // What a child paints over opaquely need not be filled first: such a draw does not read
    // what lies below. The walk's flags are not known here: with the children's own clips,
    // the cover is the least it can be.
    Fw::Widget* covering = FindCover(g, Fw::kWidgetFlagsDefault, cover);
    g.color = screenColor;
    g.FillRectExcept(0, 0, width, height, cover.Interior());
    if (overlayColor.alpha != 0)
        hxDetail::QueueOverlay(this, 254);
    return covering;
}

void hxScreen::DrawAll(Fw::ModalFlags& flags, Fw::Graphics& g)
{
    // The walk draws this widget and then asks for the covering child with nothing run in
    // between: only there may the answer of the fill's search be used again.
    m_walking = true;
    m_found.held = false;
    hxWidgetEx<Fw::Widget>::DrawAll(flags, g);
    m_walking = false;
    m_found.held = false;
}

Fw::Widget* hxScreen::CoveringChild(const Fw::Graphics& g, int walkFlags, Fw::DrawnQuad& cover)
{
    const FoundCover found = m_found;
    m_found.held = false;
    if (hxDetail::EditorMode())
        return nullptr;
    // The walk asks right after the fill with the same state: the search need not run twice
    // a frame.
    if (m_walking && found.held && walkFlags == Fw::kWidgetFlagsDefault && found.destination == g.destination &&
        found.translateX == g.translateX && found.translateY == g.translateY && found.clip == g.clipRect) {
        cover = found.cover;
        return found.covering;
    }
    return FindCover(g, walkFlags, cover);
}

void hxScreen::DrawOverlayContent(Fw::Graphics& g)
{
    g.color = overlayColor;
    g.FillRect(0, 0, width, height);
}

hxScreen* hxScreen::Current()
{
    // Every widget's draw reads the view transform, some of them several times: the widget
    // named "Screen" is checked for its class once per change of the manager's widgets.
    static uint64_t knownGeneration = ~uint64_t(0);
    static hxScreen* known = nullptr;
    hxManager* m = hxManager::Get();
    if (!m)
        return nullptr;
    if (m->widgetGeneration != knownGeneration) {
        hxWidget* w = m->ScreenWidget();
        known = w ? dynamic_cast<hxScreen*>(w) : nullptr;
        knownGeneration = m->widgetGeneration;
    }
    return known;
}

void hxScreen::GetScreenTransform(float* centerX, float* centerY, float* outScale, float* offsetsX, float* offsetsY)
{
    GetLayerTransform(0, centerX, centerY, outScale, nullptr, nullptr);
    const hxScreen* s = Current();
    // Whole blocks of a fixed size: the compiler turns them into a few stores.
    static_assert(sizeof(layerOffsetX) == 16 * sizeof(float) && sizeof(layerOffsetY) == 16 * sizeof(float));
    static constexpr float kNone[16] = {};
    if (offsetsX)
        std::memcpy(offsetsX, s ? s->layerOffsetX : kNone, sizeof(kNone));
    if (offsetsY)
        std::memcpy(offsetsY, s ? s->layerOffsetY : kNone, sizeof(kNone));
}

void hxScreen::GetLayerTransform(unsigned layer, float* centerX, float* centerY, float* outScale, float* offsetX,
                                 float* offsetY)
{
    const hxScreen* s = Current();
    if (centerX) {
        hxManager* m = hxManager::Get();
        *centerX = (s ? s->scalePointX : 0.0f) + float(m ? m->GetScreenMarginX() : 0);
    }
    if (centerY)
        *centerY = s ? s->scalePointY : 0.0f;
    if (outScale) {
        const float sc = s ? s->scale : 1.0f;
        *outScale = sc < 0.01f ? 1.0f : sc;
    }
    const bool known = s && layer < 16;
    if (offsetX)
        *offsetX = known ? s->layerOffsetX[layer] : 0.0f;
    if (offsetY)
        *offsetY = known ? s->layerOffsetY[layer] : 0.0f;
}

hxWidget* hxCreateScreen(const hxCreateInfo& info)
{
    return new hxScreen(info);
}
