#include "tests/playthrough/HoldingWindowCheck.h"

#include "app/Screenshot.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "game/GameApp.h"
#include "game/ui/WindowOrder.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace playthrough {
namespace {

int TopZOrder(const hxWidgetSet& set)
{
    int top = INT_MIN;
    for (hxWidget* w : set)
        if (Fw::Widget* fw = w->GetFwWidget())
            top = std::max(top, fw->zOrder);
    return top;
}

std::string NameOf(const Fw::Widget* fw)
{
    if (hxManager* m = hxManager::Get(); m && fw)
        for (const auto& [name, w] : m->GetWidgets())
            if (w->GetFwWidget() == fw)
                return name;
    return fw ? const_cast<Fw::Widget*>(fw)->GetName() : std::string();
}

// The widget of the set that is fw or holds it.
bool InSet(const hxWidgetSet& set, const Fw::Widget* fw)
{
    std::set<const Fw::WidgetContainer*> mine;
    for (hxWidget* w : set)
        mine.insert(w->GetFwWidget());
    for (const Fw::WidgetContainer* c = fw; c; c = c->parent)
        if (mine.count(c))
            return true;
    return false;
}

// The box of a widget on the screen, in the widget manager's coordinates; false when it or
// a widget holding it is hidden.
bool ScreenBox(const GameApp& app, const Fw::Widget* fw, int& x, int& y, int& w, int& h)
{
    float ax = 0, ay = 0;
    for (const Fw::WidgetContainer* c = fw; c && c != app.widgetManager; c = c->parent) {
        if (auto* asWidget = dynamic_cast<const Fw::Widget*>(c); asWidget && !asWidget->visible)
            return false;
        ax += c->x;
        ay += c->y;
    }
    x = int(ax), y = int(ay), w = fw->width, h = fw->height;
    return w > 0 && h > 0;
}

bool IsControl(hxWidget* w)
{
    const std::string cls = w->GetClassName();
    if (cls == "Edit" || cls == "List" || cls == "Slider" || cls == "CheckBox" || cls == "Button")
        return true;
    std::string callback;
    w->GetPropertyTextByName("OnClickCallback", callback);
    return !callback.empty();
}

// The order in which the tree draws its widgets.
void DrawOrder(const Fw::WidgetContainer* node, std::map<const Fw::Widget*, int>& order)
{
    for (const Fw::Widget* child : node->children) {
        order.emplace(child, int(order.size()));
        DrawOrder(child, order);
    }
}

bool Draw(GameApp& app, std::vector<uint32_t>& pixels, int& width)
{
    int height = 0;
    app.widgetManager->InvalidateAll(); // a draw skips what has not changed
    app.DrawFrame();
    return Fw::ReadFramePixels(app, pixels, width, height);
}

} // namespace

std::string TopHoldingLayout()
{
    hxManager* m = hxManager::Get();
    if (!m)
        return "";
    std::string top;
    int topZ = INT_MIN;
    for (const auto& [key, set] : m->GetLayouts()) {
        const ui::LayoutBand* row = ui::FindLayoutBand(key);
        if (!row || !row->holding || set.empty())
            continue;
        bool shown = false;
        for (hxWidget* w : set)
            if (Fw::Widget* fw = w->GetFwWidget(); fw && fw->visible)
                shown = true;
        if (shown && TopZOrder(set) >= topZ) {
            topZ = TopZOrder(set);
            top = key;
        }
    }
    return top;
}

std::string CheckHoldingClick(GameApp& app, int x, int y)
{
    hxManager* m = hxManager::Get();
    const std::string holding = TopHoldingLayout();
    if (!m || holding.empty() || !app.widgetManager)
        return "";
    Fw::Widget* hit = app.widgetManager->GetWidgetAt(x, y, nullptr, nullptr);
    if (!hit || hit == (m->ScreenWidget() ? m->ScreenWidget()->GetFwWidget() : nullptr))
        return "";
    if (InSet(m->GetLayouts().at(holding), hit))
        return "";
    const std::string name = NameOf(hit);
    const std::string layout = m->FindLayoutOfWidget(name);
    return "a click at (" + std::to_string(x - m->GetScreenMarginX()) + "," + std::to_string(y) + ") while " +
           holding + " holds the game reached \"" + name + "\"" + (layout.empty() ? "" : " of " + layout) +
           ", outside it";
}

bool ReachesTopHoldingWindow(GameApp& app, int x, int y, bool controlsOnly)
{
    hxManager* m = hxManager::Get();
    const std::string holding = TopHoldingLayout();
    if (!m || holding.empty() || !app.widgetManager)
        return false;
    Fw::Widget* hit = app.widgetManager->GetWidgetAt(x, y, nullptr, nullptr);
    if (!hit || !InSet(m->GetLayouts().at(holding), hit))
        return false;
    if (!controlsOnly)
        return true;
    for (const Fw::WidgetContainer* c = hit; c; c = c->parent)
        for (hxWidget* w : m->GetLayouts().at(holding))
            if (w->GetFwWidget() == c && IsControl(w))
                return true;
    return false;
}

std::string CheckHoldingCover(GameApp& app)
{
    hxManager* m = hxManager::Get();
    const std::string holding = TopHoldingLayout();
    if (!m || holding.empty() || !app.widgetManager)
        return "";
    const hxWidgetSet& window = m->GetLayouts().at(holding);
    std::map<const Fw::Widget*, int> order;
    DrawOrder(app.widgetManager, order);

    struct Box {
        const Fw::Widget* fw;
        int x, y, w, h;
    };
    std::vector<Box> controls;
    int firstControl = INT_MAX;
    for (hxWidget* w : window) {
        Fw::Widget* fw = w->GetFwWidget();
        Box b{fw, 0, 0, 0, 0};
        // A ground that answers a click anywhere on it (the credits' picture) is no control one
        // aims at: the message window's line over its top hides no way out.
        if (fw && IsControl(w) && ScreenBox(app, fw, b.x, b.y, b.w, b.h) &&
            long(b.w) * long(b.h) * 2 < long(app.widgetManager->width) * long(app.widgetManager->height)) {
            controls.push_back(b);
            firstControl = std::min(firstControl, order[fw]);
        }
    }
    if (controls.empty())
        return "";
    // Widgets outside the window drawn after its first control: the cursor and a fade's
    // curtain lie over everything by design.
    std::vector<std::pair<hxWidget*, Box>> after;
    for (const auto& [name, w] : m->GetWidgets()) {
        Fw::Widget* fw = w->GetFwWidget();
        if (!fw || order.count(fw) == 0 || order[fw] <= firstControl || InSet(window, fw))
            continue;
        if (fw->zOrder >= ui::kZCursorAttachment || fw->zOrder == ui::kZCurtain ||
            std::string(w->GetClassName()) == "Screen")
            continue;
        Box b{fw, 0, 0, 0, 0};
        if (ScreenBox(app, fw, b.x, b.y, b.w, b.h))
            after.push_back({w, b});
    }
    std::vector<uint32_t> with, without;
    int width = 0;
    bool drawn = false;
    for (const Box& c : controls)
        for (auto& [w, b] : after) {
            const int x0 = std::max(c.x, b.x), x1 = std::min(c.x + c.w, b.x + b.w);
            const int y0 = std::max(c.y, b.y), y1 = std::min(c.y + c.h, b.y + b.h);
            if (x1 <= x0 || y1 <= y0 || order[b.fw] <= order[c.fw])
                continue;
            if (!drawn && !(drawn = Draw(app, with, width)))
                return "";
            Fw::Widget* fw = w->GetFwWidget();
            fw->visible = false;
            const bool ok = Draw(app, without, width);
            fw->visible = true;
            app.widgetManager->InvalidateAll();
            if (!ok || width <= 0)
                continue;
            const int height = int(with.size()) / width;
            long changed = 0;
            for (int py = std::max(0, y0); py < std::min(height, y1); ++py)
                for (int px = std::max(0, x0); px < std::min(width, x1); ++px) {
                    const size_t i = size_t(py) * size_t(width) + size_t(px);
                    changed += (with[i] & 0xFFFFFFu) != (without[i] & 0xFFFFFFu);
                }
            // A few pixels of an edge are no cover; a part of the control the player cannot see is.
            const long box = long(c.w) * long(c.h);
            if (changed * 50 > box && changed > 16) {
                const std::string coverName = w->GetNameRef();
                const std::string coverLayout = m->FindLayoutOfWidget(coverName);
                return "the control \"" + NameOf(c.fw) + "\" of " + holding + " is covered by \"" + coverName + "\"" +
                       (coverLayout.empty() ? "" : " of " + coverLayout) + ", drawn after it (zOrder " +
                       std::to_string(fw->zOrder) + "), in " + std::to_string(changed) + " of its " +
                       std::to_string(box) + " pixels";
            }
        }
    if (drawn) {
        app.widgetManager->InvalidateAll();
        app.DrawFrame(); // the frame as the game drew it, for what looks at it next
    }
    return "";
}

} // namespace playthrough
