#pragma once
// Where the hint manager last sent a hint, compared as "x,y" with a widget's centre as the
// hint computes it, or with a point.
#include "game/GameApp.h"
#include "studio/hxManager.h"
#include "studio/hxWidget.h"

#include <string>

namespace gvtest {

inline std::string HintPoint(const GameApp& app, int n = 0)
{
    return std::to_string(int(app.m_hintManager.TargetX(n))) + "," + std::to_string(int(app.m_hintManager.TargetY(n)));
}

inline std::string PointText(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

// "(no widget)" when the widget is not on screen.
inline std::string CentreOf(const std::string& widget)
{
    hxManager* m = hxManager::Get();
    hxWidget* w = m ? m->FindWidget(widget) : nullptr;
    if (!w)
        return "(no widget)";
    return PointText(hxToInt(w->GetLeft() + float(w->GetWidth() / 2)), hxToInt(w->GetTop() + float(w->GetHeight() / 2)));
}

// Sends the hint somewhere no hint goes, so that a hint not given shows as that point.
inline void ResetHintPoint(GameApp& app)
{
    app.m_hintManager.HintToPoint(-1, -1, 0);
    app.m_hintManager.SecondHintToPoint(-1, -1, 0);
}

} // namespace gvtest
