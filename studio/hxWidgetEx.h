/*
 * Joins a framework widget and the studio's text properties in one object. Property access by name
 * or as a number ends in the leaf's GetPropertyText or SetPropertyText, which can hand the shared
 * properties to GetCommonPropertyText and SetCommonPropertyText. The layout position is the value
 * that is kept, and ApplyPosition derives the framework position from it. In editor mode, mouse
 * presses, drags and releases go out as bus messages in place of the leaf's hooks, and the typed
 * setters report property changes.
 */
#pragma once
// hxWidgetEx<T>: the studio property interface implemented once over a framework widget
// class T. It holds the studio state (name, class, parent, property table, layer, layout
// position, editor flags), turns framework mouse events into studio events, draws the
// editor decorations and answers the widget part of the message bus. Leaf classes supply
// the property table, GetPropertyText/SetPropertyText and DrawContent.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "app/Widget.h"
#include "graphics/Graphics.h"
#include "graphics/Rect.h"
#include "studio/hxWidget.h"

namespace hxDetail {
bool EditorMode();
uint32_t Ticks();
int ScreenMargin();
float LayerOffsetX(unsigned layer);
float LayerOffsetY(unsigned layer);
Fw::Rect LayerRect(unsigned layer);
void ScreenTransform(float* cx, float* cy, float* scale, float* offsetsX, float* offsetsY);
// The same with one layer's offsets only (0 past the 16th).
void LayerScreenTransform(unsigned layer, float* cx, float* cy, float* scale, float* offsetX, float* offsetY);
int SendToAll(const hxMessageWriter& m);
void DeleteWidgetByName(const std::string& name);
void QueueOverlay(Fw::Widget* w, int priority);
bool PathDisplayOn();
void DrawEditorPath(hxWidget* w, Fw::Widget* fw, Fw::Graphics& g);
bool CtrlDown();
void MouseDownDebug(const char* className, const char* name, int x, int y);
// Sends message 15 in editor mode when the value changed or flags bit 0 is set.
void ReportChange(hxWidget* w, int index, int type, const std::string& oldText, const std::string& newText,
                  bool changed, int flags);
// Removes a framework widget from its parent, or from the application's widget manager.
void DetachFromTree(Fw::Widget* w);
// The animation manager's part of the bus.
int AnimationBus(const hxMessage* message);
// The properties every class but "Screen" has and treats alike, by name; kNotCommon for others.
enum CommonProperty { kNotCommon = -1, kTop, kLeft, kWidth, kHeight, kZOrder, kVisible, kLayer, kIgnoreMouseClicks };
CommonProperty CommonPropertyOf(const char* name);
} // namespace hxDetail

// T's members are reached through this-> because names in a base that depends on a template
// parameter are not found without it. T must offer the container and widget members used here,
// such as children, RemoveChild, Move and Resize.
template <class T>
class hxWidgetEx : public T, public hxWidget {
public:
    // The table and the class name are kept as pointers, so both must outlive the widget. The
    // selection time starts 10000 ticks in the past, which keeps a new widget from showing the
    // flash that Draw paints for the first 150 ticks after a selection.
    template <class... Args>
    hxWidgetEx(const hxPropertyInfo* table, const hxCreateInfo& info, Args&&... args)
        : T(std::forward<Args>(args)...), m_ownName(info.name), m_name(&m_ownName), m_parent(info.parent),
          m_className(info.className ? info.className : ""), m_selectionTime(hxDetail::Ticks() - 10000)
    {
        SetPropertyTable(table);
        this->hasAlpha = true;
    }

    ~hxWidgetEx() override
    {
        // The framework children must not keep pointing at this widget.
        while (!this->children.empty())
            this->RemoveChild(this->children.front());
        // Runs while the framework base is still whole, so the parent or manager is left without a
        // pointer to a dead widget.
        hxDetail::DetachFromTree(this);
    }

    // ---- hxWidget ----
    int GetPropertyCount() override { return m_propCount; }
    // An index out of range gives an empty text and not null, so callers can compare the result
    // without a check of their own.
    const char* GetPropertyName(int i) override { return (i >= 0 && i < m_propCount) ? m_props[i].name : ""; }
    int GetPropertyType(int i) override { return (i >= 0 && i < m_propCount) ? m_props[i].type : -1; }
    // Exact, case-sensitive search from the front of the table: of two entries with the same name
    // the first wins. The -1 for an unknown or null name may be passed straight on, since the
    // functions that take an index ignore one they do not know.
    int FindPropertyIndex(const char* name) override
    {
        if (!name)
            return -1;
        for (int i = 0; i < m_propCount; ++i)
            if (std::strcmp(m_props[i].name, name) == 0)
                return i;
        return -1;
    }
    void GetPropertyTextByName(const char* name, std::string& out) override
    {
        GetPropertyText(FindPropertyIndex(name), out);
    }
    void SetPropertyTextByName(const char* name, const std::string& text, int flags) override
    {
        SetPropertyText(FindPropertyIndex(name), text, flags);
    }
    int GetPropertyIntByName(const char* name) override { return GetPropertyInt(FindPropertyIndex(name)); }
    // The number is read back from the property's text. The text starts empty, so an unknown index
    // gives 0. Only leading decimal digits count: "2.75000" gives 2, and a colour text such as
    // "0xff000000" gives 0.
    int GetPropertyInt(int i) override
    {
        std::string text;
        GetPropertyText(i, text);
        return hxParseDecimal(text);
    }
    float GetPropertyFloatByName(const char* name) override { return GetPropertyFloat(FindPropertyIndex(name)); }
    float GetPropertyFloat(int i) override
    {
        std::string text;
        GetPropertyText(i, text);
        return hxParseFloat(text);
    }
    void SetPropertyInt(int i, int value, int flags) override { SetPropertyText(i, IntToString(value), flags); }
    void SetPropertyIntByName(const char* name, int value, int flags) override
    {
        SetPropertyInt(FindPropertyIndex(name), value, flags);
    }
    // The value travels as text with six significant digits, so 1234.567 reaches SetPropertyText
    // as "1234.57".
    void SetPropertyFloat(int i, float value, int flags) override
    {
        SetPropertyText(i, FloatToString(value), flags);
    }
    void SetPropertyFloatByName(const char* name, float value, int flags) override
    {
        SetPropertyFloat(FindPropertyIndex(name), value, flags);
    }

    // The position getters answer in layout coordinates, without layer offset and screen margin;
    // the framework's x and y include both.
    float GetLeft() override { return m_layoutLeft; }
    float GetTop() override { return m_layoutTop; }
    int GetWidth() override { return this->width; }
    int GetHeight() override { return this->height; }
    // Added as double and then cut toward zero: top 10.6 with height 20 gives 30.
    int GetBottom() override { return hxToInt(double(m_layoutTop) + this->height); }
    int GetRight() override { return hxToInt(double(m_layoutLeft) + this->width); }
    float GetLayerOffsetX() override { return hxDetail::LayerOffsetX(LayerIndex()); }
    float GetLayerOffsetY() override { return hxDetail::LayerOffsetY(LayerIndex()); }
    // The clamped value is stored first, because ApplyPosition reads it from the member. A nan
    // becomes 0.
    void SetLeft(float x) override
    {
        m_layoutLeft = hxClampLayoutPosition(x);
        ApplyPosition();
    }
    void SetTop(float y) override
    {
        m_layoutTop = hxClampLayoutPosition(y);
        ApplyPosition();
    }
    // A mode other than 0, 1 or 2 is ignored, and a call that changes nothing sends no message.
    // The flag is stored before the message goes out, so a receiver that asks this widget sees the
    // new state, and a repeated request from inside the bus ends at once.
    void SetEditorSelected(int mode) override
    {
        bool now = m_selected;
        if (mode == 0)
            now = false;
        else if (mode == 1)
            now = true;
        else if (mode == 2)
            now = !m_selected;
        else
            return;
        if (now == m_selected)
            return;
        m_selected = now;
        if (now) {
            m_selectionTime = hxDetail::Ticks();
            hxDetail::SendToAll(hxMessageWriter(kMsgSelected).PutText(m_name->c_str()));
        } else {
            hxDetail::SendToAll(hxMessageWriter(kMsgDeselected).PutText(m_name->c_str()));
        }
    }
    int HandleMessage(const hxMessage* message, int flags, const char* name) override;
    const char* GetClassName() override { return m_className; }
    std::string GetName() override { return *m_name; }
    hxWidget* GetParent() override { return m_parent; }
    Fw::Widget* GetFwWidget() override { return this; }
    // Derives the framework position afresh from the layout position, so repeated calls do not add
    // up. The margin applies to x only: left 100, layer offset 20 and margin 8 give x 128. It has
    // to run again whenever a layer offset or the margin changes.
    void ApplyPosition() override
    {
        this->Move(m_layoutLeft + GetLayerOffsetX() + float(hxDetail::ScreenMargin()),
                   m_layoutTop + GetLayerOffsetY());
    }
    // A class without raw data blocks or video can leave these defaults in place; they hold
    // nothing and ignore what they are given.
    int GetRawDataCount() override { return 0; }
    std::string GetRawData(int) override { return std::string(); }
    void SetRawData(int, const std::string&) override {}
    void UpdateVideoFrame() override {}
    void GetDrawTransform(float* outX, float* outY, float* outScale) override
    {
        // Taken as unsigned and without LayerIndex's cap: a negative layer becomes a huge number,
        // fails both tests below and keeps the plain position with scale 1.
        const unsigned layer = unsigned(m_layer);
        float x = this->offsetX + this->x;
        float y = this->offsetY + this->y;
        float s = 1.0f;
        if (layer == 0) {
            float cx = 0, cy = 0, scale = 1.0f, ox = 0, oy = 0;
            hxDetail::LayerScreenTransform(layer, &cx, &cy, &scale, &ox, &oy);
            x += ox;
            y += oy;
            const int hw = this->width / 2;
            const int hh = this->height / 2;
            // Zooms the widget's centre about the screen centre and then steps back by the
            // unscaled half size. With x 300, width 100, cx 400 and scale 2, the centre 350 moves
            // to 300 and x becomes 250. The caller still has to apply the scale to the size.
            x = ((x + float(hw)) - cx) * scale + cx - float(hw);
            y = ((y + float(hh)) - cy) * scale + cy - float(hh);
            s = scale;
        } else if (layer < 16) {
            // Only layer 0 zooms: the others need just their offsets.
            float ox = 0, oy = 0;
            hxDetail::LayerScreenTransform(layer, nullptr, nullptr, nullptr, &ox, &oy);
            x += ox;
            y += oy;
        }
        // Each result is optional; a null pointer skips it.
        if (outX)
            *outX = x;
        if (outY)
            *outY = y;
        if (outScale)
            *outScale = s;
    }

    const std::string& GetNameRef() override { return *m_name; }
    // The key is used in place, so it must stay alive until another key or null is set. With null
    // the text is copied from the old key before the pointer changes, which means the old key must
    // still exist during the call. The comparison avoids copying the own name onto itself.
    void SetNameKey(const std::string* key) override
    {
        if (key) {
            m_name = key;
        } else {
            if (m_name != &m_ownName)
                m_ownName = *m_name;
            m_name = &m_ownName;
        }
    }
    void SetParentWidget(hxWidget* parent) override { m_parent = parent; }
    bool IsEditorSelected() override { return m_selected; }
    bool IsEditorHidden() override { return m_editorHidden; }
    bool IsEditorFrozen() override { return m_editorFrozen; }
    // Unlike the bus messages for hiding and freezing, these two setters leave the selection as it
    // is.
    void SetEditorHidden(bool on) override { m_editorHidden = on; }
    void SetEditorFrozen(bool on) override { m_editorFrozen = on; }
    int GetLayer() override { return m_layer; }

    // ---- framework operations replaced ----
    void Draw(Fw::Graphics& g) override
    {
        T::Draw(g);
        const bool editor = hxDetail::EditorMode();
        // The hidden flag counts only in editor mode; outside it the content is drawn whatever the
        // flag says.
        if (!(m_editorHidden && editor))
            DrawContent(g);
        // Paints a half-transparent grey over the widget for 150 ticks after it was selected. The
        // unsigned subtraction gives the right age even when the tick counter has wrapped in
        // between.
        if (int32_t(hxDetail::Ticks() - m_selectionTime) < 150) {
            g.color = Fw::Color(128, 128, 128, 128);
            g.FillRect(0, 0, this->width, this->height);
        }
        if (editor && m_selected)
            hxDetail::QueueOverlay(this, 255);
    }
    // The leaf's overlay comes first, so the selection frame and the editor path are drawn over
    // it.
    void DrawOverlay(Fw::Graphics& g) override
    {
        DrawOverlayContent(g);
        if (m_selected) {
            g.color = Fw::Color(255, 0, 255, 255);
            g.DrawRect(0, 0, this->width - 1, this->height - 1);
        }
        if (hxDetail::PathDisplayOn())
            hxDetail::DrawEditorPath(this, this, g);
    }
    void MouseEnter() override
    {
        T::MouseEnter();
        // Set before the hook, so IsMouseOver already answers true inside OnMouseEnter; MouseLeave
        // likewise clears it before its hook.
        m_mouseOver = true;
        OnMouseEnter();
    }
    void MouseLeave() override
    {
        T::MouseLeave();
        m_mouseOver = false;
        OnMouseLeave();
    }
    void MouseMove(int x, int y) override
    {
        T::MouseMove(x, y);
        OnMouseMove(x, y);
    }
    void MouseDownButton(int x, int y, int button, int clicks) override
    {
        T::MouseDownButton(x, y, button, clicks);
        hxDetail::MouseDownDebug(m_className, m_name->c_str(), x, y);
        if (hxDetail::EditorMode()) {
            // Adding the widget's own position makes the point independent of where the widget
            // stands, which the drag steps rely on.
            const int px = hxToInt(double(this->x) + x);
            const int py = hxToInt(double(this->y) + y);
            // The message carries the point twice: first in framework coordinates, then in layout
            // coordinates. The added 0.5 rounds positive values to the nearest pixel: left 10.6
            // plus x 5 gives 16.1 and is sent as 16.
            hxDetail::SendToAll(hxMessageWriter(kMsgMousePress)
                                    .Put(px)
                                    .Put(py)
                                    .Put(button)
                                    .Put(clicks)
                                    .PutByte(hxDetail::CtrlDown())
                                    .Put(hxToInt(double(m_layoutLeft) + x + 0.5))
                                    .Put(hxToInt(double(m_layoutTop) + y + 0.5)));
            m_mouseDown = true;
            m_dragX = px;
            m_dragY = py;
        } else {
            OnClick(x, y, button, clicks);
        }
    }
    void MouseUpButton(int x, int y, int button, int clicks) override
    {
        T::MouseUpButton(x, y, button, clicks);
        if (hxDetail::EditorMode()) {
            const int px = hxToInt(double(this->x) + x);
            const int py = hxToInt(double(this->y) + y);
            hxDetail::SendToAll(hxMessageWriter(kMsgMouseRelease)
                                    .Put(px)
                                    .Put(py)
                                    .Put(button)
                                    .Put(clicks)
                                    .PutByte(hxDetail::CtrlDown())
                                    .Put(hxToInt(double(m_layoutLeft) + x + 0.5))
                                    .Put(hxToInt(double(m_layoutTop) + y + 0.5)));
            // Ends the drag, so further MouseDrag calls in editor mode send nothing until the next
            // press.
            m_mouseDown = false;
        } else {
            OnMouseUp(x, y, button, clicks);
        }
    }
    void MouseDrag(int x, int y) override
    {
        T::MouseDrag(x, y);
        if (hxDetail::EditorMode()) {
            // Without a press seen in editor mode there is no start point to measure from, as when
            // the mode is switched on while a button is held.
            if (!m_mouseDown)
                return;
            const int px = hxToInt(double(this->x) + x);
            const int py = hxToInt(double(this->y) + y);
            // Sends the step since the last press or drag, then the point itself. A press at 110
            // followed by a drag to 115 sends a step of 5. If a receiver moves the widget by that
            // step, the stored point stays valid because px was worked out before the message went
            // out.
            hxDetail::SendToAll(
                hxMessageWriter(kMsgMouseDrag).Put(px - m_dragX).Put(py - m_dragY).Put(px).Put(py));
            m_dragX = px;
            m_dragY = py;
        } else {
            OnMouseDrag(x, y);
        }
    }

    // ---- operations added by the template ----
    virtual int ReportIfInRect(const hxMessage* message);
    // Keeps the framework position and the other dimension. The clamp allows negative sizes down
    // to -kMaxLayoutPixels and turns nan into 0.
    virtual void SetWidth(int w) { this->Resize(this->x, this->y, hxClampPixels(w), this->height); }
    virtual void SetHeight(int h) { this->Resize(this->x, this->y, this->width, hxClampPixels(h)); }
    virtual void ClipToLayer(Fw::Graphics& g)
    {
        float x = 0, y = 0, s = 1.0f;
        GetDrawTransform(&x, &y, &s);
        ClipToLayerAt(g, x, y, s);
    }
    // The same with the draw transform (GetDrawTransform's x, y and scale) already at hand.
    void ClipToLayerAt(Fw::Graphics& g, float x, float y, float s)
    {
        // The draw position contains the margin that ApplyPosition added, while the layer
        // rectangle is compared without it.
        x -= float(hxDetail::ScreenMargin());
        const Fw::Rect r = hxDetail::LayerRect(LayerIndex());
        // The clip is given relative to the widget: a layer starting at 0 and a widget drawn at
        // 108 with margin 8 give a clip start of -100. The sums run in double and saturate, so
        // extreme positions cannot overflow an int. Only the size of the rectangle is scaled.
        g.IntersectClip(hxToInt(double(r.x) - hxToInt(x)), hxToInt(double(r.y) - hxToInt(y)), hxToInt(double(r.width) * s),
                       hxToInt(double(r.height) * s));
    }
    virtual void DrawContent(Fw::Graphics&) {}
    virtual void DrawOverlayContent(Fw::Graphics&) {}
    virtual void OnClick(int, int, int, int) {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseDrag(int, int) {}
    virtual void OnMouseMove(int, int) {}
    virtual void OnMouseUp(int, int, int, int) {}

    // ---- typed setters shared by the leaf classes: parse, report, return the value ----
    static int IntFromText(const std::string& text, hxWidget* w, int index, int old, int flags)
    {
        // The report goes out before the caller stores the value, and it carries the parsed
        // number, ahead of any clamp that the caller's setter applies. A text that does not parse
        // counts as 0.
        const int v = hxParseInt(text);
        ReportIntChange(v, w, index, old, flags);
        return v;
    }
    static float FloatFromText(const std::string& text, hxWidget* w, int index, float old, int flags)
    {
        const float v = hxParseFloat(text);
        ReportFloatChange(v, w, index, old, flags);
        return v;
    }
    static Fw::Color ColorFromText(const std::string& text, hxWidget* w, int index, const Fw::Color& old,
                                   int flags)
    {
        const Fw::Color v = Fw::Color::FromARGB(hxParseColor(text));
        ReportColorChange(v, w, index, old, flags);
        return v;
    }
    static std::string ReportTextChange(const std::string& text, hxWidget* w, int index, const std::string& old,
                                        int flags)
    {
        // The mode is tested here and in the three functions below before ReportChange, which
        // spares the game the formatting of both values on each property change.
        if (hxDetail::EditorMode())
            hxDetail::ReportChange(w, index, kPropText, old, text, text != old, flags);
        return text;
    }
    static void ReportIntChange(int v, hxWidget* w, int index, int old, int flags)
    {
        if (hxDetail::EditorMode())
            hxDetail::ReportChange(w, index, kPropInt, hxIntText(old), hxIntText(v), v != old, flags);
    }
    static void ReportFloatChange(float v, hxWidget* w, int index, float old, int flags)
    {
        // The values are compared, not their texts: 1.000001 and 1.000002 count as a change
        // although both are reported as "1.00000".
        if (hxDetail::EditorMode())
            hxDetail::ReportChange(w, index, kPropFloat, hxFloatText(old), hxFloatText(v), v != old, flags);
    }
    static void ReportColorChange(const Fw::Color& v, hxWidget* w, int index, const Fw::Color& old, int flags)
    {
        if (hxDetail::EditorMode())
            hxDetail::ReportChange(w, index, kPropColor, hxColorText(old), hxColorText(v), !(v == old), flags);
    }

    // ---- the common properties, written and read alike by every leaf class ----
    // "Top", "Left", "Width", "Height", "zOrder", "Visible", "Layer" and "IgnoreMouseClicks"
    // of property i; a leaf class hands over the indices it does not treat itself. False,
    // with nothing read or changed, for any other property.
    bool GetCommonPropertyText(int i, std::string& out);
    // The new value is reported by the typed setters on the way, so a leaf that passes an index
    // here must not report it again.
    bool SetCommonPropertyText(int i, const std::string& text, int flags);

    // ---- state ----
    bool IsMouseOver() const { return m_mouseOver; }
    float LayoutLeft() const { return m_layoutLeft; }
    float LayoutTop() const { return m_layoutTop; }
    // Stores the number without a report and without moving the widget; the framework position
    // takes up the new layer's offset at the next ApplyPosition.
    void SetLayer(int layer) { m_layer = layer; }

    Fw::Color color{0, 0, 0, 255};

protected:
    // The layer whose offsets and clip apply: "Layer", unsigned, at most 13.
    unsigned LayerIndex() { return std::min(unsigned(m_layer), 13u); }
    // Counts the entries up to the one whose name is null. A null table gives a count of 0, so
    // each index is then unknown.
    void SetPropertyTable(const hxPropertyInfo* table)
    {
        m_props = table;
        m_propCount = 0;
        while (table && table[m_propCount].name)
            ++m_propCount;
    }
    // For a table without an end entry. The count must not exceed the entries present, and each
    // name must be non-null because FindPropertyIndex compares them all.
    void SetPropertyTable(const hxPropertyInfo* table, int count)
    {
        m_props = table;
        m_propCount = count;
    }
    // Re-sorts the widget among its siblings after a z-order change.
    void SetZOrder(int z)
    {
        // Read once at the start, so that the widget can be added back even if RemoveChild clears
        // its parent. The order value changes while the widget is outside the container, which
        // lets AddChild place it by the new value. Without a parent only the value is set.
        Fw::WidgetContainer* p = this->parent;
        if (p)
            p->RemoveChild(this);
        this->zOrder = z;
        if (p)
            p->AddChild(this);
    }

    // Holds the text only while m_name points here; with a manager's key in use it may be out of
    // date.
    std::string m_ownName;
    // Never null: it points at m_ownName or at the key given to SetNameKey.
    const std::string* m_name;
    bool m_selected = false;
    bool m_editorFrozen = false;
    bool m_editorHidden = false;
    const hxPropertyInfo* m_props = nullptr;
    int m_propCount = 0;
    hxWidget* m_parent;
    const char* m_className;
    bool m_mouseDown = false;
    // The point of the last editor press or drag in framework coordinates, meaningful only while
    // m_mouseDown is set.
    int m_dragX = 0;
    int m_dragY = 0;
    bool m_mouseOver = false;
    // Kept as it was set, without a range check, so that it reads back unchanged. LayerIndex caps
    // it for use: 20 and -1 both end up as 13.
    int m_layer = 0;
    // The position as layouts know it. Change it through SetLeft or SetTop, or the framework
    // widget stays where it was.
    float m_layoutLeft = 0.0f;
    float m_layoutTop = 0.0f;
    uint32_t m_selectionTime;
};

template <class T>
bool hxWidgetEx<T>::GetCommonPropertyText(int i, std::string& out)
{
    // Chosen by name because each leaf class has its own table, in which the same property can
    // have another index. An index out of range has an empty name and ends in the default.
    switch (hxDetail::CommonPropertyOf(GetPropertyName(i))) {
    case hxDetail::kTop: out = hxPositionText(GetTop()); return true;
    case hxDetail::kLeft: out = hxPositionText(GetLeft()); return true;
    case hxDetail::kWidth: out = hxIntText(this->width); return true;
    case hxDetail::kHeight: out = hxIntText(this->height); return true;
    case hxDetail::kZOrder: out = hxIntText(this->zOrder); return true;
    case hxDetail::kVisible: out = hxIntText(this->visible); return true;
    case hxDetail::kLayer: out = hxIntText(m_layer); return true;
    // The property is the reverse of the framework's flag: mouseVisible true reads as "0".
    case hxDetail::kIgnoreMouseClicks: out = hxIntText(this->mouseVisible ? 0 : 1); return true;
    default: return false;
    }
}

template <class T>
bool hxWidgetEx<T>::SetCommonPropertyText(int i, const std::string& text, int flags)
{
    // The old value for the report is read before the setter runs, as an argument of the parsing
    // call. Position and size go through their setters and are clamped there, so the value read
    // back can differ from the text given.
    switch (hxDetail::CommonPropertyOf(GetPropertyName(i))) {
    case hxDetail::kTop: SetTop(FloatFromText(text, this, i, GetTop(), flags)); return true;
    case hxDetail::kLeft: SetLeft(FloatFromText(text, this, i, GetLeft(), flags)); return true;
    case hxDetail::kWidth: SetWidth(IntFromText(text, this, i, this->width, flags)); return true;
    case hxDetail::kHeight: SetHeight(IntFromText(text, this, i, this->height, flags)); return true;
    case hxDetail::kZOrder: SetZOrder(IntFromText(text, this, i, this->zOrder, flags)); return true;
    // Any number but 0 shows the widget. The old value is put as 1 or 0, so "5" on a visible
    // widget still counts as a change.
    case hxDetail::kVisible: this->visible = IntFromText(text, this, i, this->visible ? 1 : 0, flags) != 0; return true;
    case hxDetail::kLayer: m_layer = IntFromText(text, this, i, m_layer, flags); return true;
    case hxDetail::kIgnoreMouseClicks:
        this->mouseVisible = IntFromText(text, this, i, this->mouseVisible ? 0 : 1, flags) == 0;
        return true;
    default: return false;
    }
}

template <class T>
int hxWidgetEx<T>::ReportIfInRect(const hxMessage* message)
{
    // Hidden and frozen widgets cannot be picked with a rectangle in the editor.
    if (hxDetail::EditorMode() && (m_editorHidden || m_editorFrozen))
        return 0;
    hxMessageReader r(message);
    // The reads must keep the order x, y, width, height in which the message holds them; separate
    // declarators are evaluated from left to right.
    const int rx = r.Get<int>(), ry = r.Get<int>(), rw = r.Get<int>(), rh = r.Get<int>();
    // Uses the framework position, margin and layer offset included, and 64 bits so that the sums
    // below cannot overflow.
    const int64_t wx = hxToInt(this->x), wy = hxToInt(this->y);
    // Edges that only touch do not count: a rectangle from 0 with width 100 misses a widget at
    // 100, since 100 > 100 is false.
    if (int64_t(rx) + rw > wx && int64_t(ry) + rh > wy && rx < wx + this->width && ry < wy + this->height) {
        hxDetail::SendToAll(hxMessageWriter(kMsgWidgetReport)
                                .PutText(m_name->c_str())
                                .PutText(m_parent ? m_parent->GetNameRef().c_str() : nullptr)
                                .PutByte(m_selected)
                                .PutByte(m_editorHidden)
                                .PutByte(m_editorFrozen)
                                .Put(uint8_t(this->zOrder & 0xFF)));
    }
    return 0;
}

// Answers 0 for each code, so the bus goes on to the other widgets.
template <class T>
int hxWidgetEx<T>::HandleMessage(const hxMessage* message, int, const char*)
{
    hxMessageReader r(message);
    switch (r.Code()) {
    case kMsgReportIfInRect:
        ReportIfInRect(message);
        break;
    case kMsgMoveBy: {
        if (hxDetail::EditorMode() && (m_editorFrozen || m_editorHidden))
            break;
        // Both steps are read before anything is set. The move goes through SetPropertyText like
        // any other change, so the leaf class sees it and the editor gets its report; a class
        // without "Left" or "Top" skips that direction.
        const int dx = r.Get<int>(), dy = r.Get<int>();
        const int left = FindPropertyIndex("Left");
        if (left >= 0)
            SetPropertyText(left, hxPositionText(GetLeft() + float(dx)), 0);
        const int top = FindPropertyIndex("Top");
        if (top >= 0)
            SetPropertyText(top, hxPositionText(GetTop() + float(dy)), 0);
        break;
    }
    case kMsgSelect:
        SetEditorSelected(r.Get<int>());
        break;
    case kMsgReportProperties:
        // Sends one message for each property in table order. Texts are cut to 4095 bytes, so a
        // longer value arrives incomplete.
        for (int i = 0; i < m_propCount; ++i) {
            std::string text;
            GetPropertyText(i, text);
            if (text.size() > 4095)
                text.resize(4095);
            hxDetail::SendToAll(
                hxMessageWriter(kMsgPropertyReport).PutText(m_props[i].name).Put(m_props[i].type).PutText(text.c_str()));
        }
        break;
    case kMsgSetProperty: {
        const char* property = r.Text();
        const char* text = r.Text();
        const int flags = r.Get<int>();
        // A null text becomes an empty one, because a std::string must not be built from null. A
        // null or unknown property name ends as index -1 and changes nothing.
        SetPropertyTextByName(property, text ? std::string(text) : std::string(), flags);
        break;
    }
    case kMsgReportYourself:
        // Answers without the rectangle and without regard to the hidden or frozen flags. Only the
        // low byte of the z-order is sent: 300 arrives as 44 and -1 as 255.
        hxDetail::SendToAll(hxMessageWriter(kMsgWidgetReport)
                                .PutText(m_name->c_str())
                                .PutText(m_parent ? m_parent->GetNameRef().c_str() : nullptr)
                                .PutByte(m_selected)
                                .PutByte(m_editorHidden)
                                .PutByte(m_editorFrozen)
                                .Put(uint8_t(this->zOrder & 0xFF)));
        break;
    case kMsgDeleteYourself: {
        // The name is copied because the deletion can destroy this widget together with the text
        // m_name points at. Nothing after the call may touch a member.
        const std::string own = *m_name;
        hxDetail::DeleteWidgetByName(own);
        break;
    }
    case kMsgSetEditorHidden:
        m_editorHidden = r.Byte();
        // A hidden widget gives up its selection, and the deselection message goes out only if it
        // was selected. Freezing below works the same way.
        if (m_editorHidden)
            SetEditorSelected(0);
        break;
    case kMsgSetEditorFrozen:
        m_editorFrozen = r.Byte();
        if (m_editorFrozen)
            SetEditorSelected(0);
        break;
    default:
        break;
    }
    return 0;
}
