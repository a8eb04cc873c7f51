/*
 * Turns raw pointer, button and key input into calls on widgets, and drives the update and draw
 * walks from the root. Hover, capture and focus are three pointers into the tree; a handler may
 * change the tree, so they are usually cleared before the hook that reports the loss runs. The
 * topmost modal layer supplies the base widget and the modifier for what lies below it, and both
 * the walk flags and the loss of hover, capture or focus follow from these. DrawScreen draws dirty
 * top-level widgets first, then drains the overlays queued on the way.
 */
#include "app/WidgetManager.h"

#include "app/AppBase.h"
#include "app/Widget.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"

#include <algorithm>

namespace Fw {

WidgetManager::WidgetManager(AppBase* application) : app(application)
{
    // The root counts as its own manager, so inherited container code that reads this field finds
    // the manager here too.
    manager = this;
}

WidgetManager::~WidgetManager()
{
    // The loop ends only because RemoveChild takes the child off the list. The widgets are
    // detached, not deleted. Layers and overlays are cleared afterwards, since detaching still
    // walks the layer stack.
    while (!children.empty())
        RemoveChild(children.front());
    modalLayers.clear();
    overlayQueue.clear();
}

// The sign is tested before the value: -1 and -2 both give the right button, 3 gives the middle
// one, and 1 or 2 give the left.
int WidgetManager::ButtonBit(int clickCount)
{
    if (clickCount < 0)
        return kRightButton;
    if (clickCount == 3)
        return kMiddleButton;
    return kLeftButton;
}

int WidgetManager::GetEffectiveFlags() const
{
    return appHasFocus ? flags : lostFocusMod.Apply(flags);
}

ModalFlags WidgetManager::MakeWalkFlags() const
{
    ModalFlags walk;
    walk.overFlags = GetEffectiveFlags();
    // Built on the effective word, so the lost-focus modifier applies under the modal base as
    // well. With the default word 61 and a layer that removes mouse and focus (16 + 32), widgets
    // below the base get 13: update, draw and clip.
    walk.underFlags = belowModalMod.Apply(walk.overFlags);
    // Walks go from bottom to top, so with a modal base they start below it; DrawScreen flips this
    // on reaching the base. Without a base everything counts as over.
    walk.isOver = baseModalWidget == nullptr;
    return walk;
}

void WidgetManager::Resize(const Rect& destination, const Rect& source)
{
    // The destination offset is taken as a border of equal size on both sides: x = 80 and width =
    // 640 give a width of 800.
    width = destination.width + 2 * destination.x;
    height = destination.height + 2 * destination.y;
    mouseDestRect = destination;
    mouseSourceRect = source;
}

// Maps from the source rectangle to the destination in integers, multiplying before dividing to
// keep precision. With a source 400 wide at 0 and a destination 800 wide at 80, x = 100 becomes
// 100 * 800 / 400 + 80 = 280.
void WidgetManager::TranslateMousePosition(int* px, int* py) const
{
    // Input before the first Resize has nothing to map onto: it is left unchanged.
    if (mouseSourceRect.width == 0 || mouseSourceRect.height == 0)
        return;
    *px = (*px - mouseSourceRect.x) * mouseDestRect.width / mouseSourceRect.width + mouseDestRect.x;
    *py = (*py - mouseSourceRect.y) * mouseDestRect.height / mouseSourceRect.height + mouseDestRect.y;
}

Widget* WidgetManager::GetWidgetAt(int px, int py, int* localX, int* localY)
{
    bool found = false;
    int lx = 0;
    int ly = 0;
    Widget* w = FindWidgetAtPoint(px, py, GetEffectiveFlags(), &found, &lx, &ly);
    if (localX)
        *localX = lx;
    if (localY)
        *localY = ly;
    // A disabled widget still ends the search, so it hides what lies beneath it instead of letting
    // the hit through. The local coordinates are written even then.
    if (w && w->disabled)
        return nullptr;
    return w;
}

void WidgetManager::SendMouseEnter(Widget* w)
{
    w->isOver = true;
    w->MouseEnter();
    if (w->handCursor)
        w->ShowHandCursor(true);
}

void WidgetManager::SendMouseLeave(Widget* w)
{
    w->isOver = false;
    w->MouseLeave();
    if (w->handCursor)
        w->ShowHandCursor(false);
}

void WidgetManager::SetMousePosition(int px, int py)
{
    const int prevX = lastMouseX;
    const int prevY = lastMouseY;
    lastMouseX = px;
    lastMouseY = py;
    int lx = 0;
    int ly = 0;
    Widget* w = app ? app->GetHoverWidgetAt(px, py, &lx, &ly) : GetWidgetAt(px, py, &lx, &ly);
    if (w != overWidget) {
        if (Widget* old = overWidget) {
            // Cleared before the leave hook, so that a hook which removes the old widget does not
            // make ReleaseWidget send a second leave.
            overWidget = nullptr;
            SendMouseLeave(old);
        }
        overWidget = w;
        if (w) {
            SendMouseEnter(w);
            w->MouseMove(lx, ly);
        }
    } else if (w && (px != prevX || py != prevY)) {
        // Sent only when the pointer really moved: RefreshMouseOver passes the last position
        // again, and a widget that stays hovered must not see that as a move.
        w->MouseMove(lx, ly);
    }
}

void WidgetManager::RefreshMouseOver()
{
    // During a capture a refresh can only take hover away, when the pointer is no longer on the
    // capture widget. MouseDrag is what gives it back.
    if (captureWidget) {
        if (overWidget) {
            int lx = 0;
            int ly = 0;
            if (app->GetWidgetAt(lastMouseX, lastMouseY, &lx, &ly) != captureWidget) {
                Widget* old = overWidget;
                overWidget = nullptr;
                SendMouseLeave(old);
            }
        }
        return;
    }
    // Repeats the hit test at the last position, because widgets may have moved under a still
    // pointer. Nothing happens until a first move or drag has set mouseIn.
    if (mouseIn)
        SetMousePosition(lastMouseX, lastMouseY);
}

bool WidgetManager::MouseDown(int px, int py, int clickCount)
{
    const int bit = ButtonBit(clickCount);
    buttonsDown |= bit;
    // While a drag holds the capture, hover stays with the capture widget: a further
    // button must not make the widget under the pointer hovered before the release.
    if (captureWidget) {
        lastMouseX = px;
        lastMouseY = py;
    } else {
        SetMousePosition(px, py);
    }
    // A press outside the popup closes it and then carries on as an ordinary press, so the hit
    // test below already runs without the popup.
    if (popupWidget && !popupWidget->Contains(px, py)) {
        Widget* popup = popupWidget;
        popupWidget = nullptr;
        RemoveChild(popup);
    }
    int button = 0;
    int clicks = 0;
    Widget::DecodeClickCount(clickCount, &button, &clicks);
    // Recorded before the application sees the press, so one it consumes is still counted, with a
    // null target. The modal base is the one in force before any press handler could open or close
    // a layer.
    lastPress = PressRecord{lastPress.count + 1, nullptr, baseModalWidget, px, py};
    if (app->OnMouseDown(px, py, button, clicks))
        return true;

    int lx = 0;
    int ly = 0;
    Widget* target = app->GetWidgetAt(px, py, &lx, &ly);
    if (captureWidget) {
        // Every further button goes to the widget that received the first one.
        if (target != captureWidget) {
            // The hit test gave coordinates local to another widget, or to none, so they are
            // worked out again from the capture widget's screen position.
            int sx = 0;
            int sy = 0;
            captureWidget->GetScreenPosition(&sx, &sy);
            lx = px - sx;
            ly = py - sy;
        }
        target = captureWidget;
    }
    // Set even when nothing was hit: until the release, MouseMove then goes to MouseDrag and no
    // widget gains hover.
    heldButtons |= bit;
    // Capture is in place before the focus and press handlers run, so a handler that removes the
    // widget goes through the capture branch of ReleaseWidget.
    captureWidget = target;
    lastPress.target = target;
    if (target) {
        if (target->AcceptsFocus())
            SetFocus(target);
        target->isDown = true;
        target->MouseDown(lx, ly, clickCount);
    }
    return true;
}

bool WidgetManager::MouseUp(int px, int py, int clickCount)
{
    int button = 0;
    int clicks = 0;
    Widget::DecodeClickCount(clickCount, &button, &clicks);
    if (app->OnMouseUp(px, py, button, clicks))
        return true;
    const int bit = ButtonBit(clickCount);
    buttonsDown &= ~bit;
    // Only a button whose press was recorded as held is released to the widget; a press the
    // application consumed never set its bit.
    if (captureWidget && (heldButtons & bit)) {
        heldButtons &= ~bit;
        Widget* w = captureWidget;
        // Capture ends with the last button. With left and right held (3), releasing right leaves
        // 1 and the capture stays; releasing left then clears it, before the handler is called.
        if (heldButtons == 0)
            captureWidget = nullptr;
        w->isDown = false;
        w->MouseUp(px - int(w->x), py - int(w->y), clickCount);
    } else {
        heldButtons &= ~bit;
    }
    if (captureWidget) {
        // Other buttons still hold the capture: hover waits for the last release.
        lastMouseX = px;
        lastMouseY = py;
    } else {
        // Hover was frozen during the capture, so the widget now under the pointer gets its enter
        // here.
        SetMousePosition(px, py);
    }
    return true;
}

bool WidgetManager::MouseMove(int px, int py)
{
    app->OnMouseMove(px, py);
    // Any held button turns the move into a drag, including a press that landed on no widget.
    if (heldButtons != 0) {
        MouseDrag(px, py);
    } else {
        mouseIn = true;
        SetMousePosition(px, py);
    }
    return true;
}

bool WidgetManager::MouseDrag(int px, int py)
{
    mouseIn = true;
    lastMouseX = px;
    lastMouseY = py;
    // During a drag only the capture widget may be hovered; with no capture, nothing may.
    if (overWidget && overWidget != captureWidget) {
        Widget* old = overWidget;
        overWidget = nullptr;
        SendMouseLeave(old);
    }
    if (captureWidget) {
        int sx = 0;
        int sy = 0;
        captureWidget->GetScreenPosition(&sx, &sy);
        captureWidget->MouseDrag(px - sx, py - sy);
        if (!captureWidget)
            return true; // the drag handler let go of the capture
        int lx = 0;
        int ly = 0;
        Widget* w = app->GetWidgetAt(px, py, &lx, &ly);
        if (w == captureWidget) {
            // Hover follows the pointer across the edge of the capture widget, with one enter or
            // leave for each crossing, while drag calls continue on both sides.
            if (!overWidget) {
                overWidget = captureWidget;
                SendMouseEnter(captureWidget);
            }
        } else if (overWidget) {
            Widget* old = overWidget;
            overWidget = nullptr;
            SendMouseLeave(old);
        }
    }
    return true;
}

bool WidgetManager::MouseExit()
{
    if (Widget* w = overWidget) {
        overWidget = nullptr;
        SendMouseLeave(w);
    }
    return true;
}

bool WidgetManager::MouseWheel(int delta)
{
    // The wheel goes to the focused widget, not to the one under the pointer.
    if (focusWidget)
        focusWidget->MouseWheel(delta);
    return true;
}

bool WidgetManager::KeyDown(int key)
{
    // The table has 255 entries, 0 to 254. A key outside that range is not recorded but still
    // reaches the focused widget.
    if (key >= 0 && key <= 254)
        keyDown[key] = true;
    if (focusWidget)
        focusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    if (key >= 0 && key <= 254)
        keyDown[key] = false;
    // Key 9 while 17 is down is kept from the focused widget, matching KeyChar, which routes that
    // pair to ctrlTabWidget.
    if (key == 9 && keyDown[17])
        return true;
    if (focusWidget)
        focusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::KeyChar(char c)
{
    if (c == 9 && keyDown[17]) {
        if (ctrlTabWidget)
            ctrlTabWidget->KeyChar(9);
        // Consumed even when no ctrlTabWidget is set, so the focused widget does not receive this
        // character.
        return true;
    }
    if (focusWidget)
        focusWidget->KeyChar(c);
    return true;
}

void WidgetManager::LostFocus()
{
    if (!appHasFocus)
        return;
    buttonsDown = 0;
    // Each key recorded as down gets a release, so the focused widget does not keep a key pressed
    // whose real release will go elsewhere.
    for (int k = 0; k <= 254; ++k) {
        if (!keyDown[k])
            continue;
        keyDown[k] = false;
        // Keys are released in ascending order, so entry 17 is still set when 9 is reached and the
        // pair can be recognised.
        const bool ctrlTab = k == 9 && keyDown[17];
        if (!ctrlTab && focusWidget)
            focusWidget->KeyUp(k);
    }
    // focusWidget is kept: it is told of the loss but remains the target. From here on
    // GetEffectiveFlags applies the lost-focus modifier.
    appHasFocus = false;
    if (focusWidget)
        focusWidget->LostFocus();
}

void WidgetManager::FlushMouseUps()
{
    if (captureWidget && heldButtons != 0) {
        Widget* w = captureWidget;
        const int bits = heldButtons;
        // The held set and the capture are emptied first, so the handlers find no capture and a
        // nested flush does nothing.
        heldButtons = 0;
        captureWidget = nullptr;
        SendMouseUps(w, bits);
    }
}

void WidgetManager::SendMouseUps(Widget* w, int bits)
{
    static const int kBits[3] = {kLeftButton, kRightButton, kMiddleButton};
    // These are the click counts that ButtonBit maps back to the bits in the same position. Bits 5
    // give a release with 1 and then one with 3, both at the last known pointer position.
    static const int kCounts[3] = {1, -1, 3};
    for (int i = 0; i < 3; ++i) {
        if (bits & kBits[i]) {
            w->isDown = false;
            w->MouseUp(lastMouseX - int(w->x), lastMouseY - int(w->y), kCounts[i]);
        }
    }
}

void WidgetManager::SetFocus(Widget* w)
{
    if (w == focusWidget)
        return;
    if (Widget* old = focusWidget) {
        focusWidget = nullptr;
        old->LostFocus();
    }
    // A null widget, or one outside this manager, leaves nothing focused. While the application
    // has no focus the widget is stored without a GotFocus call.
    if (w && w->manager == this) {
        focusWidget = w;
        if (appHasFocus)
            w->GotFocus();
    } else {
        focusWidget = nullptr;
    }
}

void WidgetManager::ReleaseWidget(Widget* w)
{
    if (w == overWidget) {
        overWidget = nullptr;
        w->isOver = false;
        w->MouseLeave();
        if (w->handCursor)
            w->ShowHandCursor(false);
    }
    if (w == captureWidget) {
        captureWidget = nullptr;
        // The held bits must still be set here, as they say which releases the departing widget is
        // owed.
        SendMouseUps(w, heldButtons);
        heldButtons = 0;
    }
    if (w == focusWidget) {
        focusWidget = nullptr;
        w->LostFocus();
    }
    if (w == baseModalWidget)
        baseModalWidget = nullptr;
}

void WidgetManager::DetachWidgetTree(Widget* w)
{
    if (!w->manager)
        return;
    // Copied: a widget's release hooks may change its own child list.
    const ChildList kids = w->children;
    // Children go first, so each descendant is released while its ancestors still have their
    // manager.
    for (Widget* child : kids)
        DetachWidgetTree(child);
    ReleaseWidget(w);
    // A closing layer must not hand the focus back to a widget that has left the tree.
    for (ModalLayer& layer : modalLayers)
        if (layer.prevFocus == w)
            layer.prevFocus = nullptr;
    // Runs backwards because RemoveModalLayer erases entry i, which shifts only entries already
    // visited.
    for (size_t i = modalLayers.size(); i-- > 0;) {
        if (modalLayers[i].modalWidget != w)
            continue;
        if (modalLayers[i].dialog) {
            RemoveModalLayer(i);
        } else {
            modalLayers[i].modalWidget = nullptr;
            if (i + 1 == modalLayers.size())
                ApplyTopModalLayer();
        }
    }
    w->RemovedFromManager(this);
    w->InvalidateChildFull(w);
    // Cleared last, so the release hooks and the invalidation above still find the manager. A null
    // here also makes a repeated detach return at once.
    w->manager = nullptr;
}

void WidgetManager::ApplyTopModalLayer()
{
    Widget* w = nullptr;
    WidgetFlagsMod mod;
    if (!modalLayers.empty()) {
        w = modalLayers.back().modalWidget;
        mod = modalLayers.back().belowMod;
    }
    // Base and modifier are stored before any hook below runs, so handlers already see the new
    // modal state.
    baseModalWidget = w;
    belowModalMod = mod;
    if (!w)
        return;
    // Hover, capture and focus are each dropped only if the layer's modifier removes the matching
    // flag and the widget lies below the base. A layer with an empty modifier takes nothing away.
    if (overWidget && (mod.removeFlags & kWidgetFlagMouse) && IsBelow(overWidget, w)) {
        Widget* old = overWidget;
        overWidget = nullptr;
        SendMouseLeave(old);
    }
    if (captureWidget && (mod.removeFlags & kWidgetFlagMouse) && IsBelow(captureWidget, w)) {
        Widget* old = captureWidget;
        const int bits = heldButtons;
        captureWidget = nullptr;
        heldButtons = 0;
        SendMouseUps(old, bits);
    }
    if (focusWidget && (mod.removeFlags & kWidgetFlagFocus) && IsBelow(focusWidget, w)) {
        Widget* old = focusWidget;
        focusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::PushModalLayer(Widget* w, const WidgetFlagsMod& mod, const void* owner)
{
    // A layer opened again goes on top, where it opened last.
    for (size_t i = 0; i < modalLayers.size(); ++i)
        if (modalLayers[i].owner == (owner ? owner : w)) {
            // Erased directly, not through RemoveModalLayer, so reopening does not hand focus back
            // in between.
            modalLayers.erase(modalLayers.begin() + std::ptrdiff_t(i));
            break;
        }
    // The current focus is saved before ApplyTopModalLayer, which may take it away. With no owner
    // given, the widget names the layer and the layer counts as a dialog.
    modalLayers.push_back(ModalLayer{owner ? owner : w, w, mod, focusWidget, owner == nullptr || owner == w});
    ApplyTopModalLayer();
}

void WidgetManager::RemoveModalLayer(size_t index)
{
    const ModalLayer layer = modalLayers[index];
    modalLayers.erase(modalLayers.begin() + std::ptrdiff_t(index));
    if (index < modalLayers.size()) {
        // The layer above gives back, when it closes, what this one would have.
        ModalLayer& above = modalLayers[index];
        // Example: A opens while F has the focus, then B opens while a widget above A's base has
        // it. If A closes first, B takes over F, as the widget it remembered belonged to A's time
        // on top.
        if (!above.prevFocus || (layer.modalWidget && IsBelow(layer.modalWidget, above.prevFocus)))
            above.prevFocus = layer.prevFocus;
        return;
    }
    ApplyTopModalLayer();
    Widget* back = layer.prevFocus;
    // Focus returns only if no hook has set one meanwhile, the widget is still in this manager,
    // and the layer now on top does not bar it.
    if (!focusWidget && back && back->manager == this &&
        !(baseModalWidget && (belowModalMod.removeFlags & kWidgetFlagFocus) && IsBelow(back, baseModalWidget))) {
        focusWidget = back;
        focusWidget->GotFocus();
    }
}

void WidgetManager::PopModalLayer(const void* owner)
{
    for (size_t i = modalLayers.size(); i-- > 0;)
        if (modalLayers[i].owner == owner) {
            RemoveModalLayer(i);
            return;
        }
}

void WidgetManager::SetModalLayerBase(const void* owner, Widget* w)
{
    for (size_t i = 0; i < modalLayers.size(); ++i)
        if (modalLayers[i].owner == owner) {
            if (modalLayers[i].modalWidget == w)
                return;
            modalLayers[i].modalWidget = w;
            // A lower layer only stores its new base; it takes effect once the layers above have
            // closed.
            if (i + 1 == modalLayers.size())
                ApplyTopModalLayer();
            return;
        }
}

bool WidgetManager::HasModalLayer(const void* owner) const
{
    return std::any_of(modalLayers.begin(), modalLayers.end(), [owner](const ModalLayer& l) { return l.owner == owner; });
}

const void* WidgetManager::TopModalOwner() const
{
    return modalLayers.empty() ? nullptr : modalLayers.back().owner;
}

bool WidgetManager::UpdateFrame()
{
    ++updateCount;
    lastManagerTick = uint32_t(updateCount);
    ModalFlags walk = MakeWalkFlags();
    UpdateAll(walk);
    return dirty;
}

bool WidgetManager::UpdatePartialStep(float fraction)
{
    ModalFlags walk = MakeWalkFlags();
    UpdateFracAll(walk, fraction);
    return dirty;
}

bool WidgetManager::DrawScreen()
{
    ModalFlags walk = MakeWalkFlags();
    int dirtyCount = 0;
    for (Widget* w : children) {
        if (w->dirty)
            ++dirtyCount;
    }
    // Overlay state starts afresh for each draw, so entries queued before this point are dropped.
    lowestOverlayPriority = INT_MAX;
    overlayQueue.clear();

    Graphics screen(screenImage);
    // Points to a local object, so it must be reset before returning; DrawDeferredOverlays takes
    // it as the sign that a draw is running.
    currentGraphics = &screen;
    DDImage* surfaceImage = screenImage ? screenImage->AsDDImage() : nullptr;
    const bool locked = surfaceImage && surfaceImage->LockSurface();
    bool drewSomething = false;
    if (dirtyCount > 0) {
        Graphics base(screen);
        base.translateX -= float(mouseDestRect.x);
        base.translateY -= float(mouseDestRect.y);
        const bool is3D = base.is3D;
        // Copied: a widget's drawing may not change the list, but a removal must not crash.
        const ChildList top = children;
        for (Widget* w : top) {
            // Tested before the skip below, so a base that is clean or hidden still switches the
            // walk to the over flags for the widgets above it.
            if (w == baseModalWidget)
                walk.isOver = true;
            // A hidden widget keeps its dirty flag and is therefore drawn once it becomes visible.
            if (!w->dirty || !w->visible)
                continue;
            Graphics copy(base);
            copy.fastStretch = !is3D;
            copy.bilinear = is3D;
            copy.translateX += w->x;
            copy.translateY += w->y;
            w->DrawAll(walk, copy);
            w->dirty = false;
            drewSomething = true;
        }
    }
    // Runs even when no widget was dirty, and the maximum limit drains whatever the walk left
    // queued.
    DrawDeferredOverlays(INT_MAX);
    if (locked)
        surfaceImage->UnlockSurface();
    currentGraphics = nullptr;
    return drewSomething;
}


void WidgetManager::QueueOverlayDraw(Widget* w, int overlayPriority)
{
    // The entry goes to the widget's own manager when it has one, since that queue is the one its
    // draw will drain.
    WidgetManager* target = w->manager ? w->manager : this;
    target->overlayQueue.push_back(OverlayEntry{w, overlayPriority, false});
    target->lowestOverlayPriority = std::min(target->lowestOverlayPriority, overlayPriority);
}

// Each pass draws the entries at the lowest priority, in queue order, and finds the next lowest.
// With 5, 1, 5 queued and a limit of 5, the first pass draws 1 and stops, as the next priority
// reaches the limit; a later call with INT_MAX draws both 5s and clears the queue.
void WidgetManager::DrawDeferredOverlays(int limit)
{
    for (;;) {
        int next = INT_MAX;
        // By index: an overlay may queue further overlays while it draws.
        for (size_t i = 0; i < overlayQueue.size(); ++i) {
            if (overlayQueue[i].drawn)
                continue;
            const int entryPriority = overlayQueue[i].priority;
            if (entryPriority == lowestOverlayPriority) {
                Widget* w = overlayQueue[i].widget;
                // Marked before drawing, so a nested call does not draw it again. Widget and
                // priority are held in locals because queuing more overlays may reallocate the
                // vector.
                overlayQueue[i].drawn = true;
                // Outside DrawScreen there is nothing to draw on, and the entry is used up without
                // being drawn.
                if (currentGraphics) {
                    Graphics context(*currentGraphics);
                    context.translateX += -float(mouseDestRect.x) + w->x;
                    context.translateY += -float(mouseDestRect.y) + w->y;
                    const bool is3D = context.is3D;
                    context.fastStretch = !is3D;
                    context.bilinear = is3D;
                    w->DrawOverlayForPriority(context, entryPriority);
                }
            } else {
                next = std::min(next, entryPriority);
            }
        }
        lowestOverlayPriority = next;
        if (next == INT_MAX) {
            overlayQueue.clear();
            break;
        }
        if (next >= limit)
            break;
    }
}


} // namespace Fw
