#pragma once
// Mouse moves without a press for the scene tests: to a widget's centre or to a point of
// the layout, through the window system as a player's mouse would arrive.
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "game/GameApp.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxManager.h"

namespace gvtest {

// A point in the widget manager's space, as the window system must report it.
inline platform::Point ClientPointOf(GameApp& app, int wx, int wy)
{
    Fw::WidgetManager* wm = app.widgetManager;
    platform::Point p{wx, wy};
    const Fw::Rect& src = wm->mouseSourceRect;
    const Fw::Rect& dst = wm->mouseDestRect;
    if (src.width && src.height && dst.width && dst.height) {
        p.x = (wx - dst.x) * src.width / dst.width + src.x;
        p.y = (wy - dst.y) * src.height / dst.height + src.y;
        for (int i = 0; i < 8; ++i) {
            int fx = p.x, fy = p.y;
            wm->TranslateMousePosition(&fx, &fy);
            if (fx == wx && fy == wy)
                break;
            p.x += wx > fx ? 1 : (wx < fx ? -1 : 0);
            p.y += wy > fy ? 1 : (wy < fy ? -1 : 0);
        }
    }
    return p;
}

// Moves the mouse to a point of the layout (the screen margin added).
inline void MoveToLayoutPoint(GameApp& app, platform::WindowSystem& ws, int lx, int ly)
{
    hxManager* m = hxManager::Get();
    const int margin = m ? m->GetScreenMarginX() : 0;
    ws.OnMouseMove(static_cast<platform::Window*>(app.hwnd), ClientPointOf(app, lx + margin, ly));
}

// A widget's centre in the widget manager's space; false when the widget is not on screen.
inline bool WidgetCentre(GameApp& app, const std::string& name, int& wx, int& wy)
{
    hxManager* m = hxManager::Get();
    hxWidget* w = m ? m->FindWidget(name) : nullptr;
    Fw::Widget* fw = w ? w->GetFwWidget() : nullptr;
    if (!fw)
        return false;
    float ax = 0, ay = 0;
    for (Fw::WidgetContainer* c = fw; c && c != app.widgetManager; c = c->parent) {
        ax += c->x;
        ay += c->y;
    }
    wx = int(ax) + fw->width / 2;
    wy = int(ay) + fw->height / 2;
    return true;
}

// Moves the mouse to a widget's centre; false when the widget is not on screen.
inline bool MoveToWidget(GameApp& app, platform::WindowSystem& ws, const std::string& name)
{
    int wx = 0, wy = 0;
    if (!WidgetCentre(app, name, wx, wy))
        return false;
    ws.OnMouseMove(static_cast<platform::Window*>(app.hwnd), ClientPointOf(app, wx, wy));
    return true;
}

} // namespace gvtest
