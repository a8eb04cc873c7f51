/*
 * Keeps a z-sorted list of child widgets, bottom to top, and walks it forward to update and draw,
 * backward to find the widget under the mouse. Redraw requests climb through the parents to the
 * top container, which alone marks overlapping siblings; DrawAll clears the marks. The update
 * walks share one position per container, which removal and reordering step forward, so a child
 * may leave in mid-walk. Modal flags travel down with the walks and decide whether a node updates,
 * draws, clips or takes the mouse.
 */
#include "app/WidgetContainer.h"

#include "app/AppBase.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/swtri/SoftwareRasteriser.h"

#include <algorithm>

namespace Fw {

namespace {

enum { kAtEnd, kAtFront, kBehind, kInFront };

} // namespace

WidgetContainer::WidgetContainer() : updateWalkPos(children.end()) {}

// Destroys only the list of pointers; the children live on unless RemoveAllWidgets deleted them
// before.
WidgetContainer::~WidgetContainer() = default;

Rect WidgetContainer::GetRect()
{
    return Rect(int(x), int(y), width, height);
}

bool WidgetContainer::Intersects(Widget* other)
{
    Rect a = GetRect();
    Rect b = other->GetRect();
    // Strict comparisons: rectangles that merely touch do not count. Both must be in the same
    // parent's coordinates.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void WidgetContainer::InsertWidgetSorted(Widget* widget, ChildList::iterator start)
{
    ++childrenChanges;
    const int z = widget->zOrder;
    // Keeps the list sorted by rising z-order; start settles the place among equals. With z-orders
    // 0, 0, 5 and a new 0, starting at end() steps back over the 5 and lands above both zeros,
    // while starting at begin() lands below them.
    ChildList::iterator it = start;
    while (it != children.end()) {
        if ((*it)->zOrder >= z) {
            if (it == children.begin() || (*it)->zOrder == z) {
                children.insert(it, widget);
                return;
            }
            break; // a greater z-order further on: search backward from here
        }
        ++it;
    }
    for (;;) {
        if (it == children.begin()) {
            children.push_front(widget);
            return;
        }
        ChildList::iterator prev = std::prev(it);
        if ((*prev)->zOrder <= z) {
            children.insert(it, widget);
            return;
        }
        it = prev;
    }
}

void WidgetContainer::AddChild(Widget* widget)
{
    if (HasWidget(widget))
        return;
    InsertWidgetSorted(widget, children.end());
    // Both links must be set before AddedToManager, whose Invalidate climbs through parent.
    widget->manager = manager;
    widget->parent = this;
    if (manager) {
        widget->AddedToManager(manager);
        widget->InvalidateFull();
        manager->RefreshMouseOver();
    }
    Invalidate();
}

void WidgetContainer::StepWalkPastChild(ChildList::iterator it)
{
    if (updateWalkPos == it) {
        // Erasing would leave the walk on a dead iterator. The flag tells the loop that it has
        // already moved on.
        ++updateWalkPos;
        walkChanged = true;
    }
}

void WidgetContainer::RemoveChild(Widget* widget)
{
    auto it = std::find(children.begin(), children.end(), widget);
    if (it == children.end())
        return;
    // The manager detaches the tree while the parent link still stands. The widget itself is not
    // deleted here.
    if (manager)
        manager->DetachWidgetTree(widget);
    widget->parent = nullptr;
    StepWalkPastChild(it);
    children.erase(it);
    ++childrenChanges;
}

bool WidgetContainer::HasWidget(Widget* widget)
{
    return std::find(children.begin(), children.end(), widget) != children.end();
}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    while (!children.empty()) {
        Widget* child = children.front();
        RemoveChild(child);
        if (recursive)
            child->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets)
            delete child;
    }
}

bool WidgetContainer::IsBelowRecursive(Widget* a, Widget* b, bool* found)
{
    for (Widget* child : children) {
        // The search goes depth first in drawing order, and whichever of the two it meets first
        // lies below. The found flag separates b coming first from neither being there, as both
        // return false.
        if (child == a) {
            *found = true;
            return true;
        }
        if (child == b) {
            *found = true;
            return false;
        }
        bool below = child->IsBelowRecursive(a, b, found);
        if (*found)
            return below;
    }
    return false;
}

bool WidgetContainer::IsBelow(Widget* a, Widget* b)
{
    bool found = false;
    return IsBelowRecursive(a, b, &found);
}

void WidgetContainer::InvalidateAll()
{
    Invalidate();
    for (Widget* child : children) {
        // Set beforehand, so the child's own Invalidate stops at once in InvalidateChild instead
        // of climbing again.
        child->dirty = true;
        child->InvalidateAll();
    }
}

void WidgetContainer::Reorder(Widget* child, int where, Widget* reference)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    StepWalkPastChild(it);
    children.erase(it);
    ++childrenChanges;
    ChildList::iterator start = children.end();
    if (where == kAtFront) {
        start = children.begin();
    } else if (where == kBehind || where == kInFront) {
        // Searched after the erase; a missing reference, or the child itself, leaves start at the
        // end.
        auto ref = std::find(children.begin(), children.end(), reference);
        if (ref != children.end())
            start = where == kBehind ? ref : std::next(ref);
    }
    InsertWidgetSorted(child, start);
    child->OrderInParentChanged();
}

void WidgetContainer::BringToFront(Widget* child)
{
    Reorder(child, kAtEnd, nullptr);
}

void WidgetContainer::SendToBack(Widget* child)
{
    Reorder(child, kAtFront, nullptr);
}

void WidgetContainer::MoveBehind(Widget* child, Widget* reference)
{
    Reorder(child, kBehind, reference);
}

void WidgetContainer::PutInFront(Widget* child, Widget* reference)
{
    Reorder(child, kInFront, reference);
}

void WidgetContainer::GetScreenPosition(int* outX, int* outY)
{
    int px = 0;
    int py = 0;
    if (parent)
        parent->GetScreenPosition(&px, &py);
    *outX = int(x) + px;
    *outY = int(y) + py;
}

void WidgetContainer::InvalidateChild(Widget* child)
{
    // Besides saving work, this ends the recursion between overlapping siblings, as each is marked
    // before its neighbours are visited.
    if (child->dirty)
        return;
    Invalidate();
    child->dirty = true;
    // Only the top container looks at overlaps; the call above has already passed the request
    // upward.
    if (parent)
        return;
    // What lies beneath a child with alpha shows through, so the widgets below must be redrawn
    // too.
    if (child->hasAlpha) {
        InvalidateChildFull(child);
        return;
    }
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    for (++it; it != children.end(); ++it) {
        Widget* w = *it;
        if (w->visible && w->Intersects(child))
            InvalidateChild(w);
    }
}

void WidgetContainer::Invalidate()
{
    if (parent)
        parent->InvalidateChild(static_cast<Widget*>(this));
    else
        dirty = true;
}

void WidgetContainer::InvalidateChildFull(Widget* child)
{
    InvalidateFull();
    child->dirty = true;
    if (parent)
        return;
    auto self = std::find(children.begin(), children.end(), child);
    if (self == children.end())
        return;
    // Downward: the widgets below get redrawn until one opaque widget covers the area.
    const Rect area = Rect::Intersection(Rect(int(child->x), int(child->y), child->width, child->height),
                                         Rect(0, 0, width, height));
    for (auto it = self; it != children.begin();) {
        --it;
        Widget* w = *it;
        if (!w->visible)
            continue;
        // Two opposite corners are enough for a rectangle; -1 gives the last pixel inside, so an
        // area at 10 with width 5 tests 10 and 14. Nothing under such an opaque widget can show,
        // which ends the search.
        if (!w->hasTransparencies && !w->hasAlpha && w->Contains(area.x, area.y) &&
            w->Contains(area.x + area.width - 1, area.y + area.height - 1)) {
            w->Invalidate();
            break;
        }
        if (w->Intersects(child))
            InvalidateChild(w);
    }
    // Upward: everything above that overlaps it.
    for (auto it = self; it != children.end(); ++it) {
        Widget* w = *it;
        if (w->visible && w->Intersects(child))
            InvalidateChild(w);
    }
}

void WidgetContainer::InvalidateFull()
{
    if (parent)
        parent->InvalidateChildFull(static_cast<Widget*>(this));
    else
        dirty = true;
}

void WidgetContainer::AddedToManager(WidgetManager* mgr)
{
    for (Widget* child : children) {
        child->manager = mgr;
        child->AddedToManager(mgr);
    }
    Invalidate();
}

void WidgetContainer::RemovedFromManager(WidgetManager* mgr)
{
    for (Widget* child : children) {
        mgr->ReleaseWidget(child);
        child->RemovedFromManager(mgr);
        child->manager = nullptr;
    }
    if (mgr->popupWidget == this)
        mgr->popupWidget = nullptr;
}

void WidgetContainer::Update()
{
    ++updateCount;
}

void WidgetContainer::UpdateAll(ModalFlags& flags)
{
    AutoModalFlags scoped(flags, flagsMod);
    if (flags.GetFlags() & kWidgetFlagInvalidateOnUpdate)
        Invalidate();
    if (!manager)
        return;
    // A child that moves itself up the list can be met again in the same walk; the stored tick
    // keeps it to one Update per manager tick.
    if ((flags.GetFlags() & kWidgetFlagUpdate) && lastManagerTick != uint32_t(manager->updateCount)) {
        lastManagerTick = uint32_t(manager->updateCount);
        Update();
    }
    // A child that removes or reorders itself (or a sibling at the walk position) moves
    // the walk position on by itself, so the walk neither skips nor repeats a sibling.
    updateWalkPos = children.begin();
    while (updateWalkPos != children.end()) {
        walkChanged = false;
        Widget* child = *updateWalkPos;
        if (child == manager->baseModalWidget)
            flags.isOver = true;
        child->UpdateAll(flags);
        if (!walkChanged)
            ++updateWalkPos;
    }
    // If this walk ran inside another over the same container, the outer loop finds the position
    // at end() and, seeing this flag, does not step past it.
    walkChanged = true;
}

void WidgetContainer::UpdateFracAll(ModalFlags& flags, float fraction)
{
    AutoModalFlags scoped(flags, flagsMod);
    if (!manager)
        return;
    // Unlike Update, this has no tick guard and runs on every call that carries the flag.
    if (flags.GetFlags() & kWidgetFlagUpdate)
        UpdateFrac(fraction);
    updateWalkPos = children.begin();
    while (updateWalkPos != children.end()) {
        walkChanged = false;
        Widget* child = *updateWalkPos;
        if (child == manager->baseModalWidget)
            flags.isOver = true;
        child->UpdateFracAll(flags, fraction);
        if (!walkChanged)
            ++updateWalkPos;
    }
    walkChanged = true;
}

void WidgetContainer::DrawOverlaysBelow()
{
    // Overlays waiting at a lower priority must be drawn before this widget, or they would cover
    // it.
    if (manager && manager->lowestOverlayPriority < priority)
        manager->DrawDeferredOverlays(priority);
}

void WidgetContainer::ClipToOwnRect(Graphics& g, int word)
{
    if (!clip || !(word & kWidgetFlagClip))
        return;
    float scale = 1.0f;
    if (AppBase* app = manager ? manager->app : gAppBase)
        app->GetScreenTransform(nullptr, nullptr, &scale, nullptr, nullptr);
    // The rectangle grows about its centre: width 100 at scale 1.5 starts at -25 and spans 150,
    // reaching 125.
    g.IntersectClip(int(-width * (scale - 1.0f) * 0.5f), int(-height * (scale - 1.0f) * 0.5f), int(width * scale),
                    int(height * scale));
}

void WidgetContainer::DrawAll(ModalFlags& flags, Graphics& g)
{
    DrawOverlaysBelow();
    AutoModalFlags scoped(flags, flagsMod);

    const int word = flags.GetFlags();
    ClipToOwnRect(g, word);

    if (children.empty()) {
        if (word & kWidgetFlagDraw)
            Draw(g);
        return;
    }
    DrawnQuad cover;
    Widget* covering = nullptr;
    if (word & kWidgetFlagDraw) {
        // State changes made by Draw must not reach the children.
        g.SaveState();
        Draw(g);
        g.RestoreState();
        covering = CoveringChild(g, flags.GetFlags(), cover);
    }
    for (Widget* child : children) {
        if (!child->visible)
            continue;
        if (manager && child == manager->baseModalWidget)
            flags.isOver = true;
        if (child == covering) {
            // Only widgets drawn earlier can leave pixels to a cover, so from here the next one
            // counts.
            covering = NextCoveringChild(g, flags.GetFlags(), child, cover);
        } else if (covering && child->DrawsOnlyWithin(g, flags.GetFlags(), cover)) {
            // A skipped child still brings out the overlays due before it and loses its mark, as
            // if drawn.
            child->DrawOverlaysBelow();
            child->dirty = false;
            continue;
        }
        float tx = 0.0f;
        float ty = 0.0f;
        float unusedScale = 1.0f;
        child->GetDrawTransform(&tx, &ty, &unusedScale);
        // A copy per child keeps its translation and clipping from reaching the siblings.
        Graphics copy(g);
        copy.translateX += tx;
        copy.translateY += ty;
        // A child partly under the cover leaves to it the pixels it certainly overwrites later.
        const AxisQuadExcept except(g.destination, covering ? cover.Interior() : Rect());
        child->DrawAll(flags, copy);
        child->dirty = false;
    }
}


void WidgetContainer::SystemSettingsChangedAll()
{
    SystemSettingsChanged();
    for (Widget* child : children)
        child->SystemSettingsChangedAll();
}

Widget* WidgetContainer::FindWidgetAtPoint(int px, int py, int walkFlags, bool* found, int* localX, int* localY)
{
    const int own = flagsMod.Apply(walkFlags);
    // The search runs from top to bottom, so the children met after the base modal widget lie
    // below it and get the extra modifier.
    bool belowModal = false;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Widget* child = *it;
        int childFlags = child->flagsMod.Apply(own);
        if (belowModal && manager)
            childFlags = manager->belowModalMod.Apply(childFlags);
        if ((childFlags & kWidgetFlagMouse) && child->visible) {
            const int cx = int(float(px) - child->x);
            const int cy = int(float(py) - child->y);
            // Descendants come first, so the deepest hit wins. A child with mouseVisible off is
            // passed over itself, yet its own children can still be found.
            if (Widget* w = child->FindWidgetAtPoint(cx, cy, childFlags, found, localX, localY))
                return w;
            // GetInnerRect is in this container's coordinates, HitTest in the child's.
            if (child->mouseVisible && child->GetInnerRect().Contains(px, py) && child->HitTest(cx, cy)) {
                *localX = cx;
                *localY = cy;
                *found = true;
                return child;
            }
        }
        if (manager && child == manager->baseModalWidget)
            belowModal = true;
    }
    *found = false;
    return nullptr;
}

} // namespace Fw
