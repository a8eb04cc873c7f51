#pragma once
// The root of the widget tree and the one place where input enters it: hover, mouse
// capture, keyboard focus, modal layers, the key-down table, the per-frame update and draw
// of the dirty top-level widgets and the overlays queued while drawing.
#include "app/WidgetContainer.h"
#include "app/WidgetFlagsMod.h"
#include "graphics/Rect.h"

#include <climits>
#include <vector>

namespace Fw {

class AppBase;
class Image;

class WidgetManager : public WidgetContainer {
public:
    // Buttons as bits of the held and down sets.
    enum : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

    explicit WidgetManager(AppBase* application);
    ~WidgetManager() override;

    void ReleaseWidget(Widget* w) override;
    void SetFocus(Widget* w) override;

    void Resize(const Rect& destination, const Rect& source);
    void TranslateMousePosition(int* px, int* py) const;

    bool MouseDown(int px, int py, int clickCount);
    bool MouseUp(int px, int py, int clickCount);
    bool MouseMove(int px, int py);
    bool MouseDrag(int px, int py);
    bool MouseExit();
    bool MouseWheel(int delta);
    bool KeyDown(int key);
    bool KeyUp(int key);
    bool KeyChar(char c);
    void LostFocus();
    void FlushMouseUps();

    Widget* GetWidgetAt(int px, int py, int* localX, int* localY);
    void SetMousePosition(int px, int py);
    void RefreshMouseOver();
    void SendMouseEnter(Widget* w);
    void SendMouseLeave(Widget* w);
    void SendMouseUps(Widget* w, int buttons);

    void PushModalLayer(Widget* w, const WidgetFlagsMod& mod);
    void PopModalLayer(Widget* w);
    void SetModalLayer(Widget* w, const WidgetFlagsMod& mod);

    bool UpdateFrame();
    bool UpdatePartialStep(float fraction);
    bool DrawScreen();

    void QueueOverlayDraw(Widget* w, int overlayPriority);
    void DrawDeferredOverlays(int limit);

    // The detaching step of RemoveChild: the subtree leaves the managed tree.
    void DetachWidgetTree(Widget* w);

    // Flag words of the walks: the effective word (with the lost-focus modifier while the
    // application has no focus) and the walk record built from it.
    int GetEffectiveFlags() const;
    ModalFlags MakeWalkFlags() const;
    // The button bit of a signed click count.
    static int ButtonBit(int clickCount);

    struct PreModalRecord {
        Widget* modalWidget = nullptr;
        Widget* prevBaseModal = nullptr;
        Widget* prevFocus = nullptr;
        WidgetFlagsMod prevBelowModalMod;
    };
    struct OverlayEntry {
        Widget* widget = nullptr;
        int priority = 0;
        bool drawn = false;
    };

    // ---- fields, in order ----
    Widget* ctrlTabWidget = nullptr;
    Graphics* currentGraphics = nullptr;
    AppBase* app = nullptr;
    Image* screenImage = nullptr;
    Widget* popupWidget = nullptr;
    std::vector<OverlayEntry> overlayQueue;
    int lowestOverlayPriority = INT_MAX;
    bool appHasFocus = true;
    Widget* focusWidget = nullptr;
    Widget* captureWidget = nullptr;
    Widget* overWidget = nullptr;
    Widget* baseModalWidget = nullptr;
    WidgetFlagsMod lostFocusMod;
    WidgetFlagsMod belowModalMod;
    WidgetFlagsMod defaultBelowModalMod{0, kWidgetFlagMouse | kWidgetFlagFocus};
    std::vector<PreModalRecord> preModalRecords;
    Rect mouseDestRect;
    Rect mouseSourceRect;
    bool mouseIn = false;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int heldButtons = 0;
    int buttonsDown = 0;
    bool keyDown[255] = {};
    int flags = kWidgetFlagsDefault;
};

} // namespace Fw
