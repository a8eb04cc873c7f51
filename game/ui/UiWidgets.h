#pragma once
// Small look-ups shared by the interface classes: widgets are found by name each time and a
// missing widget is skipped. `Find` and `SetVisible` are UiCommon's.
#include "game/ui/UiCommon.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxManager.h"
#include "studio/hxWidget.h"

#include <cstdio>
#include <string>

namespace ui {

inline void SetText(const std::string& widget, const char* property, const std::string& value, int flags = 0)
{
    if (hxWidget* w = Find(widget))
        w->SetPropertyTextByName(property, value, flags);
}

inline hxWidgetSet* Layout(const std::string& file)
{
    hxManager* m = hxManager::Get();
    return m ? m->GetLayout(file) : nullptr;
}

inline void SetOnLayout(const std::string& file, const char* property, const std::string& value)
{
    if (hxWidgetSet* set = Layout(file))
        SetLayoutProperty(set, property, value);
}

inline bool IsEditor()
{
    hxManager* m = hxManager::Get();
    return m && m->IsEditorMode();
}

inline hxAnimation* Animation(const std::string& file)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    return m ? m->GetAnimation(file) : nullptr;
}

inline float FloatProp(hxWidget* w, const char* name)
{
    return w ? w->GetPropertyFloatByName(name) : 0.0f;
}

// "0x%02xFFFFFF" of an alpha byte, the fades' colour.
inline std::string AlphaWhite(int alpha)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02xFFFFFF", unsigned(alpha) & 0xFFu);
    return text;
}

} // namespace ui
