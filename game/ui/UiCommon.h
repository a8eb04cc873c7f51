#pragma once
// Small services shared by the menu screens and dialogs: widget look-ups by name, overlay
// layouts on layer 12, the fade-in, sounds, the message window and the game clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "studio/hxCallbacks.h"

class hxAnimation;
class hxWidget;

namespace ui {

// The widget of a name; null for a missing one (the manager's miss probe hears of it) and for
// an empty name, which stands for "no widget" and is never a miss.
hxWidget* Find(const std::string& name);
// Sets a property's text on a widget, when there is one.
void Set(hxWidget* w, const char* property, const std::string& value, int flags = 0);
// Sets "Text" of a widget when it exists.
void SetText(const std::string& widget, const std::string& text);
// Sets "Visible" to "1" or "0" when the widget exists.
void SetVisible(const std::string& widget, bool on);
// The animation of a file, loaded on first use; null without the file (asked every frame
// for optional animations, so a missing one costs no load attempt).
hxAnimation* Anim(const std::string& file);
// Moves a loaded layout's widgets up so that the lowest of their zOrders is `band` (the
// order of game/ui/WindowOrder.h), their order among themselves kept. A layout already at or
// above it is left as it is.
void RaiseLayout(const std::string& layout, int band);
// Whether a window the code opens holds what lies under it (hxManager::HoldGame): nothing
// under it takes a click, the focus or a key while it is up. Every screen opened over
// another one holds it.
enum Hold { kNoHold, kHolds };
// Loads a layout and puts every widget of it on layer 12; the manager has put it in its place
// of the order as it loaded, and above the windows up that hold the game when it holds too.
// False when it did not load.
bool LoadOverlay(const std::string& layout, bool allScreenProperties, Hold hold = kNoHold);
void CloseLayout(const std::string& layout);
bool IsLoaded(const std::string& layout);
// Sets "AnimColor" on every widget of a loaded layout.
void SetLayoutColour(const std::string& layout, const std::string& colour);
// One step of a fade-in that started at start (0: none) and rises at rate per second: sets
// "AnimColor" from the alpha and returns the start, or 0 once the fade is over.
float FadeStep(const std::string& layout, float start, float now, float seconds, float rate);
// "0x%02xFFFFFF" for an alpha byte.
std::string AlphaColour(int alpha);

void PlaySound(const char* key, bool loop = false);
void StopSound(const char* key);
// A remark in the message window, white.
void ShowMessage(const std::string& text);
// Clears the in-game menu's pause flag and lets the game clock run again.
void ResumeGame();
// The application's per-user data folder ("" without an application).
std::string UserFolder();

// The named callbacks of one object: registered on Add, and unregistered when the object
// goes (only those still registered to it).
class CallbackSet {
public:
    CallbackSet() = default;
    CallbackSet(const CallbackSet&) = delete;
    CallbackSet& operator=(const CallbackSet&) = delete;
    ~CallbackSet();
    void Add(const std::string& name, std::function<void()> fn);

private:
    std::vector<std::pair<std::string, std::unique_ptr<ThxFunctorBase>>> m_entries;
};

} // namespace ui
