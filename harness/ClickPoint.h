#pragma once
// Where a player clicks a widget: at its centre, or, when its own shape leaves the centre out
// (a close field around its frame), at the nearest point of it that a click reaches.
#include "app/Widget.h"
#include "app/WidgetManager.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace gvtest {

// `left`, `top`: the widget's place in the widget manager's space. Rings around the centre,
// 8 pixels apart, within the widget: its own shape first (a mask bit), then what a click
// there reaches. None when the centre is in its shape but covered, or no point is reached.
inline std::optional<std::pair<int, int>> ClickPointOf(Fw::WidgetManager& wm, Fw::Widget* fw, int left, int top)
{
    const int w = fw->width, h = fw->height, mx = w / 2, my = h / 2;
    if (wm.GetWidgetAt(left + mx, top + my, nullptr, nullptr) == fw)
        return std::make_pair(left + mx, top + my);
    if (fw->HitTest(mx, my))
        return std::nullopt;
    constexpr int kStep = 8;
    for (int r = kStep; r <= std::max(w, h); r += kStep)
        for (int dy = -r; dy <= r; dy += kStep)
            for (int dx = -r; dx <= r; dx += (dy == -r || dy == r) ? kStep : 2 * r) {
                const int x = mx + dx, y = my + dy;
                if (x < 0 || y < 0 || x >= w || y >= h || !fw->HitTest(x, y))
                    continue;
                if (wm.GetWidgetAt(left + x, top + y, nullptr, nullptr) == fw)
                    return std::make_pair(left + x, top + y);
            }
    return std::nullopt;
}

} // namespace gvtest
