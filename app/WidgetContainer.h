#pragma once
// A node of the widget tree: the ordered child list (ascending z-order, last = top), the
// geometry, the dirty flag and the recursive update, draw and hit-test walks. Children
// are not owned: adding, removing and reordering never create or delete widgets, except
// RemoveAllWidgets when asked to delete.
#include "app/ModalFlags.h"
#include "app/WidgetFlagsMod.h"
#include "graphics/Rect.h"

#include <cstdint>
#include <list>

namespace Fw {

class Widget;
class WidgetManager;
class Graphics;
struct DrawnQuad;

class WidgetContainer {
public:
    using ChildList = std::list<Widget*>;

    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~WidgetContainer();
    virtual Rect GetRect();
    virtual bool Intersects(Widget* other);
    virtual void AddChild(Widget* widget);
    virtual void RemoveChild(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void ReleaseWidget(Widget* widget) {}
    virtual void RemoveAllWidgets(bool deleteWidgets, bool recursive);
    virtual void SetFocus(Widget* widget) {}
    virtual bool IsBelow(Widget* a, Widget* b);
    virtual void InvalidateAll();
    virtual void BringToFront(Widget* child);
    virtual void SendToBack(Widget* child);
    virtual void MoveBehind(Widget* child, Widget* reference);
    virtual void PutInFront(Widget* child, Widget* reference);
    virtual void GetScreenPosition(int* outX, int* outY);
    virtual void InvalidateChild(Widget* child);
    virtual void Invalidate();
    virtual void InvalidateChildFull(Widget* child);
    virtual void InvalidateFull();
    virtual void AddedToManager(WidgetManager* mgr);
    virtual void RemovedFromManager(WidgetManager* mgr);
    virtual void Update();
    virtual void UpdateAll(ModalFlags& flags);
    virtual void UpdateFrac(float fraction) {}
    virtual void UpdateFracAll(ModalFlags& flags, float fraction);
    virtual void Draw(Graphics& g) {}
    virtual void DrawAll(ModalFlags& flags, Graphics& g);
    virtual void SystemSettingsChangedAll();
    virtual void SystemSettingsChanged() {}
    // Occlusion in the draw walk: a child that paints an area over with opaque pixels spares
    // the draw of the children before it that reach only pixels under it. The child that
    // does when the walk draws the children with `g` and the flag word `walkFlags` (before
    // each child's own modifier), none by default.
    virtual Widget* CoveringChild(const Graphics& g, int walkFlags, DrawnQuad& cover) { return nullptr; }
    // Asked by the same walk once it reaches the covering child `passed`: the next child after
    // it that covers the children between them (with the same state), none by default.
    virtual Widget* NextCoveringChild(const Graphics& g, int walkFlags, const Widget* passed, DrawnQuad& cover)
    {
        return nullptr;
    }
    // Whether drawing this node with its parent's state `parent` and flag word reaches only
    // pixels a draw of `cover` reaches and does nothing else; a node that cannot tell says no.
    virtual bool DrawsOnlyWithin(const Graphics& parent, int walkFlags, const DrawnQuad& cover) { return false; }

    // ---- non-virtual operations ----
    // Inserts by z-order, searching from the start position.
    void InsertWidgetSorted(Widget* widget, ChildList::iterator start);
    // The recursive hit search in this node's coordinates.
    Widget* FindWidgetAtPoint(int px, int py, int flags, bool* found, int* localX, int* localY);
    bool IsBelowRecursive(Widget* a, Widget* b, bool* found);
    // The walk's clip to this node's own rectangle (scaled by the screen transform) when the
    // node clips and the flag word `word` (its own modifier applied) asks for clipping.
    void ClipToOwnRect(Graphics& g, int word);

    // ---- fields, in order ----
    ChildList children;
    WidgetManager* manager = nullptr;
    WidgetContainer* parent = nullptr;
    bool walkChanged = false;
    ChildList::iterator updateWalkPos; // end of children while no walk runs here
    uint32_t lastManagerTick = 0;
    int updateCount = 0;
    bool dirty = false;
    float x = 0.0f;
    float y = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool clip = true;
    WidgetFlagsMod flagsMod;
    int priority = 0;
    int zOrder = 0;
    // Counts every change of `children` or of their order: who keeps a copy of the list
    // knows when it is out of date.
    uint64_t childrenChanges = 0;

private:
    // The overlays queued below this node's priority are drawn before it.
    void DrawOverlaysBelow();
    // Moves the running update walk off a child that leaves its place in the list.
    void StepWalkPastChild(ChildList::iterator it);
    void Reorder(Widget* child, int where, Widget* reference);
};

} // namespace Fw
