#pragma once
// A scene entered as a player enters it and left to come to rest: the fade-in plays out, an
// entry cut-scene is clicked through, an entry question is answered. What bench_scene's table
// measures, and what its set-up test checks.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Widget.h"
#include "harness/GameFrame.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/ui/HintWindow.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/TutorialWindow.h"
#include "platform/Clock.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxManager.h"
#include "studio/hxScreen.h"
#include "studio/hxTileFrames.h"
#include "harness/MouseMoves.h"

namespace benchgame {

constexpr const char* kEntryFade = "screen\\fadeinfadeout\\fadein_animation.xml";

// A frame this much or more in one colour is a cover, not the scene; the second check after
// the open windows and layouts. The busiest one-colour scene at rest, 45P1, is 89.6 %.
constexpr double kOneColourLimit = 0.95;

// The message box's and the question box's layouts, which any part of the game opens.
constexpr const char* kOkLayout = "screen\\OK\\layout.xml";
constexpr const char* kYnLayout = "screen\\YesNo\\layout.xml";

inline std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The layouts a scene's entry opened (its own, its zooms', the HUD's and the interface's that
// every scene loads), by state, as EnterAtRest recorded them when it switched to the state;
// a cut-scene's or a dialog's layout is left out, as those are never part of a scene at rest.
inline std::map<int, std::set<std::string>>& EntryLayouts()
{
    static std::map<int, std::set<std::string>> layouts;
    return layouts;
}

inline void RecordEntryLayouts(int state)
{
    std::set<std::string>& keys = EntryLayouts()[state];
    keys.clear();
    if (hxManager* m = hxManager::Get())
        for (const auto& [key, set] : m->GetLayouts()) {
            const std::string lower = LowerCase(key);
            if (lower.find("trailer") == std::string::npos && lower != LowerCase(kOkLayout) &&
                lower != LowerCase(kYnLayout))
                keys.insert(lower);
        }
}

// What still holds the entry back, or covers the scene ("" when the scene is at rest): the
// entry's fade, cut-scene or question; a window over the scene (journal, map, guide, pause
// menu, found window, tutorial, dialog); a layout the scene's entry did not open; a layout
// root's overlay colour.
inline std::string EntryPending(GameApp& app, int state)
{
    if (app.State() != state)
        return "in state " + std::to_string(app.State());
    if (GameAnim::IsPlaying(kEntryFade))
        return "the fade-in plays";
    hxManager* m = hxManager::Get();
    if (!m)
        return "no studio";
    // A fade stopped half way leaves its cover over the scene.
    if (hxWidget* fade = m->FindWidget("FADE_black"))
        if (auto* b = dynamic_cast<hxBitmapWidget*>(fade->GetFwWidget()))
            if (b->visible && hxTile::Multiply(b->colour, b->animColor).alpha > 0)
                return "the fade layer covers the scene";
    for (const auto& [key, set] : m->GetLayouts())
        if (LowerCase(key).find("trailer") != std::string::npos)
            return "a cut-scene runs (" + key + ")";
    if (hxWidget* question = m->FindWidget("YN_Back1"))
        if (Fw::Widget* fw = question->GetFwWidget(); fw && fw->visible)
            return "a question is open";
    TInGameMenu& hud = app.InGameMenu();
    if (hud.IsJournalOpen())
        return "the journal is open";
    if (hud.IsMapOpen())
        return "the map is open";
    if (hud.IsGuideOpen())
        return "the strategy guide is open";
    if (hud.IsFastMenuOpen())
        return "the pause menu is open";
    if (app.FoundWindow().IsOpen())
        return "the found window is open";
    if (app.TutorialWindow().m_bOpened)
        return "a tutorial window is open";
    for (const char* dialog : {kOkLayout, kYnLayout})
        if (m->GetLayout(dialog))
            return std::string("a dialog is open (") + dialog + ")";
    const auto entry = EntryLayouts().find(state);
    if (entry == EntryLayouts().end())
        return "the scene's own layouts are not known (not entered through EnterAtRest)";
    for (const auto& [key, set] : m->GetLayouts())
        if (!entry->second.count(LowerCase(key)))
            return "a layout beyond the scene's own and the HUD's is open (" + key + ")";
    for (Fw::Widget* w : app.widgetManager->children)
        if (auto* root = dynamic_cast<hxScreen*>(w); root && root->visible && root->overlayColor.alpha > 0)
            return "a layout root's overlay colour covers the scene (alpha " +
                   std::to_string(root->overlayColor.alpha) + ")";
    return "";
}

// Press and release at a point of the widget manager's space, a frame each.
inline void ClickAt(GameApp& app, platform::FakeClock& clock, platform::WindowSystem& ws, int wx, int wy,
                    uint32_t frameMs)
{
    const platform::Point p = gvtest::ClientPointOf(app, wx, wy);
    auto* win = static_cast<platform::Window*>(app.hwnd);
    ws.OnMouseMove(win, p);
    Step(app, clock, frameMs);
    ws.OnMouseButton(win, platform::MouseButton::Left, true, p);
    Step(app, clock, frameMs);
    ws.OnMouseButton(win, platform::MouseButton::Left, false, p);
    Step(app, clock, frameMs);
}

// Switches to `state` as an exit does (recording the layouts its entry opened) and plays its
// entry as a player would: watches the fade-in, clicks through a cut-scene (a click a second),
// answers a question with "no", takes what a found window gives (its OK), then lets the scene
// settle with the pointer over its middle. Answers "" when the scene came to rest, else what
// held it back.
inline std::string EnterAtRest(GameApp& app, platform::FakeClock& clock, platform::WindowSystem& ws, int state,
                               uint32_t frameMs, int width, int height)
{
    if (app.State() != state) {
        app.SwitchState(state, false);
        RecordEntryLayouts(state);
    }
    auto* win = static_cast<platform::Window*>(app.hwnd);
    const int framesPerSecond = int(1000 / frameMs);
    std::string pending;
    // At rest once nothing held the entry back for two seconds running: a cut-scene or a
    // question may come only when the fade-in ends.
    for (int second = 0, quiet = 0; second < 180 && quiet < 2; ++second) {
        pending = EntryPending(app, state);
        quiet = pending.empty() ? quiet + 1 : 0;
        if (pending.rfind("a cut-scene", 0) == 0) {
            ClickAt(app, clock, ws, width / 2, height / 2, frameMs);
        } else if (pending == "a question is open" || pending == "the found window is open") {
            int x = 0, y = 0;
            if (gvtest::WidgetCentre(app, pending == "a question is open" ? "YN_No" : "sof_ok", x, y))
                ClickAt(app, clock, ws, x, y, frameMs);
        } else if (pending.empty()) {
            ws.OnMouseMove(win, gvtest::ClientPointOf(app, width / 2, height / 2));
        }
        for (int i = 0; i < framesPerSecond; ++i)
            Step(app, clock, frameMs);
    }
    return EntryPending(app, state);
}

// The share of the pixels in the frame's most common colour (alpha byte ignored).
inline double MostCommonColourShare(const std::vector<uint32_t>& pixels)
{
    if (pixels.empty())
        return 1.0;
    std::unordered_map<uint32_t, size_t> counts;
    size_t most = 0;
    for (uint32_t p : pixels)
        most = std::max(most, ++counts[p & 0xFFFFFFu]);
    return double(most) / double(pixels.size());
}

} // namespace benchgame
