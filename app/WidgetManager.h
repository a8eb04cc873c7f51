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

    // The one stack of modal layers, in the order they opened: the topmost layer's widget is
    // the base of the modal walk (nothing drawn before it takes a click, the focus or a key).
    // A layer is named by its owner (a dialog: the widget itself); closing any layer gives the
    // hold back to the one below it, whichever opened last. A framework dialog's layer goes
    // when its widget leaves the tree; another owner's keeps its place with no base until the
    // owner gives it one (a layout window whose lowest widget went).
    void PushModalLayer(Widget* w, const WidgetFlagsMod& mod, const void* owner = nullptr);
    void PopModalLayer(const void* owner);
    void SetModalLayerBase(const void* owner, Widget* w);
    bool HasModalLayer(const void* owner) const;
    // The owner of the topmost layer (null when none).
    const void* TopModalOwner() const;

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

    struct ModalLayer {
        const void* owner = nullptr;
        Widget* modalWidget = nullptr;
        WidgetFlagsMod belowMod;
        Widget* prevFocus = nullptr; // given back when the layer closes
        bool dialog = false;         // the owner is the widget: the layer goes with it
    };
    // What the last press reached, as the input path delivered it: the widget that took it
    // (null for none) and the modal base it was judged against. Counted, so that a watcher
    // sees each press.
    struct PressRecord {
        long count = 0;
        Widget* target = nullptr;
        Widget* modalBase = nullptr;
        int x = 0;
        int y = 0;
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
    std::vector<ModalLayer> modalLayers;
    PressRecord lastPress;
    Rect mouseDestRect;
    Rect mouseSourceRect;
    bool mouseIn = false;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int heldButtons = 0;
    int buttonsDown = 0;
    bool keyDown[255] = {};
    int flags = kWidgetFlagsDefault;

private:
    // The walk's modal base and word from the topmost layer, releasing what now lies under it.
    void ApplyTopModalLayer();
    void RemoveModalLayer(size_t index);
};

} // namespace Fw
