#include "tests/playthrough/HoldingWindowCheck.h"

#include "app/Screenshot.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "game/GameApp.h"
#include "game/ui/WindowOrder.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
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

// The layout of each widget of a layout, once for a check (the manager's look-up walks every
// layout for one widget).
std::map<const hxWidget*, std::string> LayoutOfWidgets(hxManager& m)
{
    std::map<const hxWidget*, std::string> out;
    for (const auto& [key, set] : m.GetLayouts())
        for (hxWidget* w : set)
            out.emplace(w, key);
    return out;
}

bool Shown(const hxWidgetSet& set)
{
    for (hxWidget* w : set)
        if (Fw::Widget* fw = w->GetFwWidget(); fw && fw->visible)
            return true;
    return false;
}

// A layout's class and band row, worked out once a layout: the checks run at every frame over
// every layout up, and the folder tables' comparisons were a quarter of a play-through's time.
struct LayoutKind {
    ui::LayoutClass cls;
    const ui::LayoutBand* row;
};
const LayoutKind& KindOf(const std::string& key)
{
    static std::unordered_map<std::string, LayoutKind> kinds;
    auto it = kinds.find(key);
    if (it == kinds.end())
        it = kinds.emplace(key, LayoutKind{ui::ClassifyLayout(key), ui::FindLayoutBand(key)}).first;
    return it->second;
}

// A window the player opens over the scene: a journal or map page, a guide page, the guide's
// picture frame and picture (their band, less the cut-scenes that share it).
bool IsPlayerWindow(const std::string& key)
{
    const ui::LayoutBand* row = KindOf(key).row;
    if (!row || row->low != ui::kZBook)
        return false;
    std::string lower;
    for (char c : key)
        lower += c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("screen\\trailer", 0) != 0;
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
    return m ? m->HoldingLayout() : std::string();
}

std::string CheckHoldingClick(GameApp& app, int x, int y)
{
    hxManager* m = hxManager::Get();
    const std::string holding = TopHoldingLayout();
    if (!m || holding.empty() || !app.widgetManager)
        return "";
    // What the press will reach: the game's own search, which tries a ring around the point.
    Fw::Widget* hit = app.GetWidgetAt(x, y, nullptr, nullptr);
    // The root holds every layout and answers no click of its own.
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
    // The game's own search, as a press takes it: a point just beside a control reaches it.
    Fw::Widget* hit = app.GetWidgetAt(x, y, nullptr, nullptr);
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

std::string CheckHeldInput(GameApp& app, InputSeen& seen)
{
    hxManager* m = hxManager::Get();
    if (!app.widgetManager)
        return "";
    const Fw::WidgetManager::PressRecord& press = app.widgetManager->lastPress;
    const GameApp::ScreenInputUnderHold& screen = app.ScreenInputWhileHeld();
    std::string why;
    if (seen.screenInput >= 0 && screen.count != seen.screenInput)
        why = "the screen's own mouse handling took a " + screen.what + " at (" + std::to_string(screen.x) + "," +
              std::to_string(screen.y) + ") while " + screen.holder + " held the game";
    else if (seen.presses >= 0 && press.count != seen.presses && press.target && press.modalBase &&
             press.target != press.modalBase && app.widgetManager->IsBelow(press.target, press.modalBase) &&
             // The root holds every layout and answers no click of its own.
             !(m && m->ScreenWidget() && press.target == m->ScreenWidget()->GetFwWidget())) {
        const std::string name = NameOf(press.target);
        const std::string layout = m ? m->FindLayoutOfWidget(name) : std::string();
        const std::string holder = m ? m->HoldingLayout() : std::string();
        why = "a press at (" + std::to_string(press.x - (m ? m->GetScreenMarginX() : 0)) + "," +
              std::to_string(press.y) + ") reached \"" + name + "\"" + (layout.empty() ? "" : " of " + layout) +
              ", under " + (holder.empty() ? std::string("the window") : holder) + " that held the game";
    }
    seen.presses = press.count;
    seen.screenInput = screen.count;
    return why;
}

std::string CheckHoldingDeclarations()
{
    hxManager* m = hxManager::Get();
    if (!m)
        return "";
    const std::string band = std::to_string(ui::kZHolding) + ".." + std::to_string(ui::kZHoldingTop);
    for (const auto& [key, set] : m->GetLayouts()) {
        if (set.empty() || key.rfind("PARTICLE_", 0) == 0)
            continue;
        const LayoutKind& kind = KindOf(key);
        if (kind.cls == ui::LayoutClass::kUnclassified)
            return "the layout " + key + " is up, and its folder is not classified in game/ui/WindowOrder.h (a band "
                                         "row, or among the folders that keep their own order)";
        const ui::LayoutBand* row = kind.row;
        if (m->HoldsGame(key)) {
            if (!row)
                return "the manager holds the game with " + key + ", whose folder keeps its own order";
            if (!ui::InHoldingBand(*row))
                return "the manager holds the game with " + key + ", whose row ranks it in " + std::to_string(row->low) +
                       ".." + std::to_string(row->high) + ", outside the band of the windows that hold it (" + band + ")";
            // Held from its band: a widget under it could lie under the HUD, one over it over the
            // message window's line.
            for (hxWidget* w : set)
                if (Fw::Widget* fw = w->GetFwWidget(); fw && (fw->zOrder < ui::kZHolding || fw->zOrder > ui::kZHoldingTop))
                    return "\"" + w->GetNameRef() + "\" of " + key + ", which holds the game, has zOrder " +
                           std::to_string(fw->zOrder) + ", outside the band of the windows that hold it (" + band + ")";
        } else if (row && ui::InHoldingBand(*row) && Shown(set)) {
            return key + " is up in the band of the windows that hold the game (" + band +
                   "), but the manager does not hold it (opened without holding)";
        }
    }
    return "";
}

std::string CheckHoldingReach(GameApp& app)
{
    hxManager* m = hxManager::Get();
    if (!m || !app.widgetManager)
        return "";
    const std::string holding = m->TopHoldingLayout();
    if (holding.empty())
        return "";
    const hxWidgetSet& window = m->GetLayouts().at(holding);
    for (hxWidget* w : window) {
        Fw::Widget* fw = w->GetFwWidget();
        int x = 0, y = 0, width = 0, height = 0;
        if (!fw || fw->disabled || !IsControl(w) || !ScreenBox(app, fw, x, y, width, height) ||
            long(width) * long(height) * 2 >= long(app.widgetManager->width) * long(app.widgetManager->height))
            continue;
        bool reached = false;
        Fw::Widget* over = nullptr;
        for (int py = y + std::min(2, height / 2); py < y + height && !reached; py += 4)
            for (int px = x + std::min(2, width / 2); px < x + width && !reached; px += 4) {
                Fw::Widget* hit = app.widgetManager->GetWidgetAt(px, py, nullptr, nullptr);
                for (const Fw::WidgetContainer* c = hit; c && !reached; c = c->parent)
                    reached = c == fw;
                if (!reached && !over && px >= x + width / 2 - 2 && py >= y + height / 2 - 2)
                    over = hit;
            }
        if (!reached) {
            const std::string coverName = over ? NameOf(over) : std::string();
            const std::string coverLayout = coverName.empty() ? std::string() : m->FindLayoutOfWidget(coverName);
            return "the control \"" + w->GetNameRef() + "\" of " + holding + ", which holds the game, is reached by no click" +
                   (coverName.empty() ? std::string()
                                      : ": \"" + coverName + "\"" + (coverLayout.empty() ? "" : " of " + coverLayout) +
                                            " takes the clicks over it") +
                   " (zOrder " + std::to_string(fw->zOrder) + ")";
        }
    }
    return "";
}

std::string CheckHoldingCover(GameApp& app)
{
    hxManager* m = hxManager::Get();
    if (!m || !app.widgetManager)
        return "";
    const std::map<const hxWidget*, std::string> layoutOf = LayoutOfWidgets(*m);
    // The window judged: the topmost that holds the game, else the player's window drawn on top.
    std::string judged = m->TopHoldingLayout();
    const bool holding = !judged.empty();
    if (!holding) {
        // The one opened last lies above the others from its lowest widget on (the guide's
        // picture on its frame, a journal over both).
        std::pair<int, int> topZ{INT_MIN, INT_MIN};
        for (const auto& [key, set] : m->GetLayouts()) {
            if (set.empty() || !IsPlayerWindow(key) || !Shown(set))
                continue;
            int lowest = INT_MAX;
            for (hxWidget* w : set)
                if (Fw::Widget* fw = w->GetFwWidget(); fw && fw->visible)
                    lowest = std::min(lowest, fw->zOrder);
            if (std::pair<int, int>{lowest, TopZOrder(set)} >= topZ) {
                topZ = {lowest, TopZOrder(set)};
                judged = key;
            }
        }
    }
    if (judged.empty())
        return "";
    const hxWidgetSet& window = m->GetLayouts().at(judged);
    std::map<const Fw::Widget*, int> order;
    DrawOrder(app.widgetManager, order);

    struct Box {
        const Fw::Widget* fw;
        int x, y, w, h;
    };
    const long screen = long(app.widgetManager->width) * long(app.widgetManager->height);
    std::vector<Box> parts;
    int firstPart = INT_MAX;
    for (hxWidget* w : window) {
        Fw::Widget* fw = w->GetFwWidget();
        Box b{fw, 0, 0, 0, 0};
        // A ground that answers a click anywhere on it (the credits' picture) is no control one
        // aims at: the message window's line over its top hides no way out. A page's own
        // pictures are judged whole, its ground over most of the screen aside.
        if (!fw || (holding && !IsControl(w)) || !ScreenBox(app, fw, b.x, b.y, b.w, b.h))
            continue;
        const long area = long(b.w) * long(b.h);
        if (holding ? area * 2 >= screen : area * 4 >= screen * 3)
            continue;
        parts.push_back(b);
        firstPart = std::min(firstPart, order[fw]);
    }
    if (parts.empty())
        return "";
    // Widgets outside the window drawn after its first part: the cursor, a fade's curtain and
    // the message window's line lie over everything by design. Over a player's window only
    // the interface's windows count (a flight crossing it is gone a moment later).
    std::vector<std::pair<hxWidget*, Box>> after;
    for (const auto& [name, w] : m->GetWidgets()) {
        Fw::Widget* fw = w->GetFwWidget();
        if (!fw || order.count(fw) == 0 || order[fw] <= firstPart || InSet(window, fw))
            continue;
        if (fw->zOrder >= ui::kZCursorAttachment || fw->zOrder == ui::kZCurtain ||
            std::string(w->GetClassName()) == "Screen")
            continue;
        if (!holding) {
            auto layout = layoutOf.find(w);
            if (layout == layoutOf.end())
                continue;
            const ui::LayoutBand* row = KindOf(layout->second).row;
            if (!row || row->low == ui::kZMessage)
                continue;
        }
        Box b{fw, 0, 0, 0, 0};
        if (ScreenBox(app, fw, b.x, b.y, b.w, b.h))
            after.push_back({w, b});
    }
    std::vector<uint32_t> with, without;
    int width = 0;
    bool drawn = false;
    std::string failure;
    for (auto& [w, b] : after) {
        bool drawnWithout = false;
        for (const Box& c : parts) {
            const int x0 = std::max(c.x, b.x), x1 = std::min(c.x + c.w, b.x + b.w);
            const int y0 = std::max(c.y, b.y), y1 = std::min(c.y + c.h, b.y + b.h);
            if (x1 <= x0 || y1 <= y0 || order[b.fw] <= order[c.fw])
                continue;
            if (!drawn && !(drawn = Draw(app, with, width)))
                return "";
            Fw::Widget* fw = w->GetFwWidget();
            if (!drawnWithout) {
                fw->visible = false;
                const bool ok = Draw(app, without, width);
                fw->visible = true;
                app.widgetManager->InvalidateAll();
                if (!ok || width <= 0)
                    break;
                drawnWithout = true;
            }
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
                auto coverLayout = layoutOf.find(w);
                failure = std::string(holding ? "the control \"" : "\"") + NameOf(c.fw) + "\" of " + judged +
                          (holding ? "" : ", the window the player opened last,") + " is covered by \"" + coverName +
                          "\"" + (coverLayout == layoutOf.end() ? "" : " of " + coverLayout->second) +
                          ", drawn after it (zOrder " + std::to_string(fw->zOrder) + "), in " +
                          std::to_string(changed) + " of its " + std::to_string(box) + " pixels";
                break;
            }
        }
        if (!failure.empty())
            break;
    }
    if (drawn) {
        app.widgetManager->InvalidateAll();
        app.DrawFrame(); // the frame as the game drew it, for what looks at it next
    }
    return failure;
}

} // namespace playthrough
