#pragma once
// A scene entered as a player enters it and left to come to rest: the fade-in plays out, an
// entry cut-scene is clicked through, an entry question is answered. What bench_scene's table
// measures, and what its set-up test checks.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Widget.h"
#include "bench/GameFrame.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "platform/Clock.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxManager.h"
#include "studio/hxTileFrames.h"
#include "tests/scenes/MouseMoves.h"

namespace benchgame {

constexpr const char* kEntryFade = "screen\\fadeinfadeout\\fadein_animation.xml";

// What still holds the entry back ("" when the scene is at rest).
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
    for (const auto& [key, set] : m->GetLayouts()) {
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("trailer") != std::string::npos)
            return "a cut-scene runs (" + key + ")";
    }
    if (hxWidget* question = m->FindWidget("YN_Back1"))
        if (Fw::Widget* fw = question->GetFwWidget(); fw && fw->visible)
            return "a question is open";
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

// Switches to `state` as an exit does and plays its entry as a player would: watches the
// fade-in, clicks through a cut-scene (a click a second), answers a question with "no", then
// lets the scene settle with the pointer over its middle. Answers "" when the scene came to
// rest, else what held it back.
inline std::string EnterAtRest(GameApp& app, platform::FakeClock& clock, platform::WindowSystem& ws, int state,
                               uint32_t frameMs, int width, int height)
{
    if (app.State() != state)
        app.SwitchState(state, false);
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
        } else if (pending == "a question is open") {
            int x = 0, y = 0;
            if (gvtest::WidgetCentre(app, "YN_No", x, y))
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
