/*
 * Wraps the widget manager, animation manager, sound effects and game clock in short calls that do
 * nothing, or return an empty result, when the manager, application or widget is absent. Widgets
 * and layouts are looked up by name on each call, so no pointer to them is kept here. The fade
 * works through its caller, who stores the start time FadeStep returns and passes it in again.
 * CallbackSet is the one part with state: it owns functors whose raw pointers the global callback
 * map holds.
 */
#include "game/ui/UiCommon.h"

#include "app/Widget.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "files/FileIndex.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace ui {

hxWidget* Find(const std::string& name)
{
    hxManager* m = hxManager::Get();
    return m && !name.empty() ? m->FindWidget(name) : nullptr;
}

void Set(hxWidget* w, const char* property, const std::string& value, int flags)
{
    if (w)
        w->SetPropertyTextByName(property, value, flags);
}

void SetText(const std::string& widget, const std::string& text)
{
    if (hxWidget* w = Find(widget))
        w->SetPropertyTextByName("Text", text, 1);
}

void SetVisible(const std::string& widget, bool on)
{
    if (hxWidget* w = Find(widget))
        w->SetPropertyTextByName("Visible", on ? "1" : "0", 1);
}

hxAnimation* Anim(const std::string& file)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    // A loose file is registered only when the name is neither registered nor in the file index.
    // If that fails too, the manager is not asked for the animation.
    if (!m || (!m->IsRegistered(file) && FindFileIndexEntry(file) < 0 && GrpRegisterLooseFile(file) < 0))
        return nullptr;
    return m->GetAnimation(file);
}

bool LoadOverlay(const std::string& layout, bool allScreenProperties, Hold hold)
{
    hxManager* m = hxManager::Get();
    if (!m || !m->LoadLayout(layout, allScreenProperties))
        return false;
    SetLayoutProperty(m->GetLayout(layout), "Layer", "12");
    // The hold comes after a successful load, so a layout that failed to load leaves no hold
    // behind.
    if (hold == kHolds)
        m->HoldGame(layout);
    return true;
}

void RaiseLayout(const std::string& layout, int band)
{
    hxManager* m = hxManager::Get();
    hxWidgetSet* set = m ? m->GetLayout(layout) : nullptr;
    if (!set || set->empty())
        return;
    // Widgets without a framework widget have no zOrder and are passed over. If none has one, this
    // stays at INT_MAX and the layout is not ranked.
    int lowest = INT_MAX;
    for (hxWidget* w : *set)
        if (Fw::Widget* fw = w->GetFwWidget())
            lowest = std::min(lowest, fw->zOrder);
    if (lowest < band)
        hxManager::RankLayout(*set, band);
}

void CloseLayout(const std::string& layout)
{
    if (hxManager* m = hxManager::Get())
        m->CloseLayout(layout);
}

bool IsLoaded(const std::string& layout)
{
    hxManager* m = hxManager::Get();
    return m && m->GetLayout(layout) != nullptr;
}

void SetLayoutColour(const std::string& layout, const std::string& colour)
{
    if (hxManager* m = hxManager::Get())
        if (hxWidgetSet* set = m->GetLayout(layout))
            SetLayoutProperty(set, "AnimColor", colour);
}

std::string AlphaColour(int alpha)
{
    char text[16];
    // The mask keeps the text at two alpha digits: 127 gives 0x7fFFFFFF, while 300 wraps to
    // 0x2cFFFFFF.
    std::snprintf(text, sizeof text, "0x%02xFFFFFF", static_cast<unsigned>(alpha) & 0xffu);
    return text;
}

// With start 10, seconds 0.5 and rate 2, a call at 10.25 sets alpha 127 and returns 10; one at
// 10.5 sets full white and returns 0. While the layout is not loaded the start comes back
// unchanged. Seconds times rate should not exceed 1, since an alpha above 255 wraps in
// AlphaColour.
float FadeStep(const std::string& layout, float start, float now, float seconds, float rate)
{
    if (start == 0.0f || !IsLoaded(layout))
        return start;
    if (now < start + seconds) {
        const float a = std::max(0.0f, (now - start) * rate);
        SetLayoutColour(layout, AlphaColour(static_cast<int>(a * 255.0f)));
        return start;
    }
    SetLayoutColour(layout, "0xFFFFFFFF");
    return 0.0f;
}

void PlaySound(const char* key, bool loop)
{
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->PlaySound(key, loop);
}

void StopSound(const char* key)
{
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->StopSound(key);
}

void ShowMessage(const std::string& text)
{
    if (GameApp* app = GetGameApp())
        app->HintWindow().ShowText(text, "0xFFFFFFFF");
}

void ResumeGame()
{
    if (GameApp* app = GetGameApp()) {
        app->InGameMenu().m_bFastMenuShown = false;
        app->InGameMenu().m_bOptionsHoldPause = false;
        app->InGameMenu().m_bOptionsOverGame = false;
    }
    // The clock resumes even without an application; only the menu flags depend on one.
    hxGameClock::Resume();
}

std::string UserFolder()
{
    GameApp* app = GetGameApp();
    return app ? app->GetUserDataFolder() : std::string();
}

CallbackSet::~CallbackSet()
{
    // This runs before m_entries is destroyed, so the map is not left with pointers to freed
    // functors.
    auto& map = hxRegisterCallback::GetCallbackMap();
    for (auto& [name, functor] : m_entries)
        if (auto it = map.find(name); it != map.end() && it->second == functor.get())
            hxRegisterCallback::UnregisterCallback(name);
}

void CallbackSet::Add(const std::string& name, std::function<void()> fn)
{
    // The functor sits behind a unique_ptr, so its address, which the map holds, stays the same
    // when the vector grows.
    m_entries.emplace_back(name, std::make_unique<TGameFunctor>(std::move(fn)));
    hxRegisterCallback::RegisterCallback(name, m_entries.back().second.get());
}

} // namespace ui
