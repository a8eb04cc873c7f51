/*
 * Opens and closes the frame around a close-up by growing frame and content out of an origin point
 * and shrinking them back into it. LoadLayout comes before the callbacks are set, because it
 * clears them; the content layout must be loaded before SetContent. The appear and disappear
 * animations are built key by key for the widgets present, and their end handlers release them and
 * run the opened or closed callback. Close controls are switched off when an animation starts and
 * come back once the frame has opened. UpdateLayerClip makes the clipped layer follow the same
 * movement.
 */
#include "game/ui/ZoomScreenFrame.h"

#include "base/Utils.h"
#include "game/GameApp.h"
#include "game/ui/UiWidgets.h"
#include "app/Widget.h"
#include "studio/hxCallbacks.h"
#include "studio/hxResourceCache.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// Numbers the frames so that two made from the same layout still register different callback
// names.
int gFrameSerial = 0;

void SetCursorKindZoomScreenFrame(int kind)
{
    if (GameApp* app = GetGameApp())
        app->GameCursor().SetKind(kind);
}

void SetAll(hxWidgetSet* set, const char* property, const std::string& value)
{
    if (set)
        SetLayoutProperty(set, property, value);
}

} // namespace

TZoomScreenFrame::TZoomScreenFrame(std::string layout, std::string closeField, std::string closeButton,
                                   std::string frame)
    : m_layout(std::move(layout)), m_closeField(std::move(closeField)), m_closeButton(std::move(closeButton)),
      m_frame(std::move(frame))
{
    m_serial = ++gFrameSerial;
    // The order matters: formats and methods are paired by index, and LoadLayout uses names 0 and
    // 1 for the button and 2 and 3 for the field.
    const char* formats[4] = {"%d_%s_close_button_mouse_enter", "%d_%s_close_button_mouse_leave",
                              "%d_%s_field_mouse_enter", "%d_%s_field_mouse_leave"};
    void (TZoomScreenFrame::*methods[4])(hxCallbackArgs*) = {
        &TZoomScreenFrame::OnCloseButtonMouseEnter, &TZoomScreenFrame::OnCloseButtonMouseLeave,
        &TZoomScreenFrame::OnCloseFieldMouseEnter, &TZoomScreenFrame::OnCloseFieldMouseLeave};
    for (int i = 0; i < 4; ++i) {
        // The third frame, made for a layout a.xml, gets 3_a.xml_field_mouse_enter as its third
        // name.
        m_hoverNames[i] = Fw::FormatString(formats[i], m_serial, m_layout.c_str());
        m_hoverFunctors[i] = std::make_unique<ThxFunctor<TZoomScreenFrame>>(this, methods[i]);
        hxRegisterCallback::RegisterCallback(m_hoverNames[i], m_hoverFunctors[i].get());
    }
}

TZoomScreenFrame::~TZoomScreenFrame()
{
    // The map holds raw pointers to functors this object owns, so they are taken out before the
    // members are destroyed, unless another functor has taken the name.
    auto& map = hxRegisterCallback::GetCallbackMap();
    for (int i = 0; i < 4; ++i)
        if (auto it = map.find(m_hoverNames[i]); it != map.end() && it->second == m_hoverFunctors[i].get())
            hxRegisterCallback::UnregisterCallback(m_hoverNames[i]);
}

// An empty name switches its effect off: the hover handlers then play nothing, and
// CloseWithParticleTail closes without waiting.
void TZoomScreenFrame::SetEffects(const std::string& mouseEnter, const std::string& mouseLeave,
                                  const std::string& particleTail)
{
    m_mouseEnter = mouseEnter;
    m_mouseLeave = mouseLeave;
    m_tailAnimation = particleTail;
    m_tailLayout = "screen\\particles\\Tail_800x600\\Layout.xml";
}

// The animation is kept as a handle and resolved on each use, so callers must expect null, which
// also means that none is current.
hxAnimation* TZoomScreenFrame::CurrentAnimation() const
{
    hxAnimationManager* m = hxAnimationManager::Get();
    return m && m_current ? m->Resolve(m_current) : nullptr;
}

// Looked up by name each time, so a content layout closed since SetContent gives null and not a
// stale pointer.
hxWidgetSet* TZoomScreenFrame::Content() const
{
    return m_content.empty() ? nullptr : ui::Layout(m_content);
}

namespace {
// The close field's mask while the bar is up is the layout's own with this ending.
constexpr std::string_view kBarMask = "_bar";
} // namespace

void TZoomScreenFrame::LoadLayout()
{
    if (hxManager* m = hxManager::Get()) {
        m->LoadLayout(m_layout, false);
        ui::SetOnLayout(m_layout, "Layer", "12");
    }
    if (!m_closeButton.empty() && ui::Find(m_closeButton)) {
        ui::SetText(m_closeButton, "OnMouseEnterCallback", m_hoverNames[0]);
        ui::SetText(m_closeButton, "OnMouseLeaveCallback", m_hoverNames[1]);
    }
    ui::SetText(m_closeField, "OnMouseEnterCallback", m_hoverNames[2]);
    ui::SetText(m_closeField, "OnMouseLeaveCallback", m_hoverNames[3]);
    // The mask is remembered without the bar ending, so FollowBar can add it exactly once: a field
    // found with door_bar is stored as door, never leading to door_bar_bar.
    m_fieldMask.clear();
    if (hxWidget* field = ui::Find(m_closeField))
        field->GetPropertyTextByName("MaskImage", m_fieldMask);
    // A layout loaded again over its widgets keeps the mask the bar gave the field.
    if (m_fieldMask.size() > kBarMask.size() && m_fieldMask.ends_with(kBarMask))
        m_fieldMask.resize(m_fieldMask.size() - kBarMask.size());
    // Hide runs m_onClosed, so the callbacks are dropped first; otherwise loading the layout for a
    // new close-up would report the previous one as closed.
    m_onClosed = nullptr;
    m_onOpened = nullptr;
    SetCloseCallback("");
    Hide();
}

// Switches the close field between its own mask and the bar variant, for example door and
// door_bar. Nothing happens before LoadLayout has found a mask, and an unchanged mask is not
// written again.
void TZoomScreenFrame::FollowBar(bool barUp)
{
    hxWidget* field = m_fieldMask.empty() ? nullptr : ui::Find(m_closeField);
    if (!field)
        return;
    const std::string wanted = barUp ? m_fieldMask + std::string(kBarMask) : m_fieldMask;
    std::string now;
    field->GetPropertyTextByName("MaskImage", now);
    if (now == wanted)
        return;
    // A field without a mask would take the clicks on the close-up itself.
    if (barUp && !(gResourceCache && gResourceCache->GetHitMask(wanted)))
        return;
    field->SetPropertyTextByName("MaskImage", wanted, 0);
}

bool TZoomScreenFrame::IsShown() const
{
    hxManager* m = hxManager::Get();
    // The layout is checked before the widget is looked up, since Find on a widget that is not
    // there is reported as a miss.
    hxWidget* frame = m && m->GetLayout(m_layout) ? ui::Find(m_frame) : nullptr;
    return frame && frame->GetPropertyIntByName("Visible") != 0;
}

void TZoomScreenFrame::Show()
{
    ui::SetOnLayout(m_layout, "Visible", "1");
}

void TZoomScreenFrame::RunOnClosed()
{
    // The pointer is cleared before the call, so the callback can set a new one for the next
    // close-up and the same one does not run twice.
    if (ThxFunctorBase* f = std::exchange(m_onClosed, nullptr))
        f->Call(nullptr);
}

// Hides the frame at once, without an animation, and still runs the closed callback.
void TZoomScreenFrame::Hide()
{
    SetCursorKindZoomScreenFrame(1);
    ui::SetOnLayout(m_layout, "Visible", "0");
    RunOnClosed();
}

void TZoomScreenFrame::CloseLayout()
{
    if (hxManager* m = hxManager::Get())
        m->CloseLayout(m_layout);
}

void TZoomScreenFrame::SetCloseCallback(const std::string& name)
{
    // The name is kept as well as written to the widgets, because DisableCloseControls blanks it
    // there and EnableCloseControls has to put it back.
    m_closeCallback = name;
    if (!m_closeButton.empty())
        ui::SetText(m_closeButton, "OnClickCallback", name);
    ui::SetText(m_closeField, "OnClickCallback", name);
}

void TZoomScreenFrame::SetOrigin(int x, int y)
{
    m_originX = float(x);
    m_originY = float(y);
    // The scroll layer goes back to 0 here, so one chosen earlier does not outlast a new origin.
    m_scrollLayer = 0;
}

void TZoomScreenFrame::SetLayer(int layer)
{
    // The layer clipped so far is reset before the change; it would otherwise stay cut to the last
    // rectangle set on it. Layer 0 means no clipping.
    if (m_clipLayer > 0)
        if (hxManager* m = hxManager::Get())
            m->ResetLayerRect(m_clipLayer);
    m_clipLayer = layer;
}

// A layout that is not loaded is stored as an empty name, and the animations then move the frame
// alone.
void TZoomScreenFrame::SetContent(const std::string& layoutFile)
{
    m_content = ui::Layout(layoutFile) ? layoutFile : std::string();
}

// Blanks the click callbacks on the widgets only. m_closeCallback stays, so the particle tail can
// still run it when it ends.
void TZoomScreenFrame::DisableCloseControls()
{
    m_enabled = false;
    if (!m_closeButton.empty())
        ui::SetText(m_closeButton, "OnClickCallback", "");
    ui::SetText(m_closeField, "OnClickCallback", "");
}

void TZoomScreenFrame::EnableCloseControls()
{
    m_enabled = true;
    if (!m_closeButton.empty())
        ui::SetText(m_closeButton, "OnClickCallback", m_closeCallback);
    ui::SetText(m_closeField, "OnClickCallback", m_closeCallback);
    // The pointer may already rest on the field when the controls come back, so the hit is tested
    // here and the enter handler called by hand. HitTest takes a position within the field: mouse
    // 500 over a field at left 480 is 20.
    hxWidget* field = ui::Find(m_closeField);
    Fw::Widget* fw = field ? field->GetFwWidget() : nullptr;
    if (!fw)
        return;
    const int lx = GetMouseX() - hxToInt(field->GetLeft()), ly = GetMouseY() - hxToInt(field->GetTop());
    if (lx >= 0 && ly >= 0 && lx < field->GetWidth() && ly < field->GetHeight() && fw->HitTest(lx, ly))
        OnCloseFieldMouseEnter(nullptr);
}

// Gives one widget a key for the dot, where it has no size, is transparent and is centred on the
// origin, and one for its full state. Opening runs from dot to full, closing the other way. A
// widget at left 100 with width 200 has its centre at 200, so an origin at 600 gives the dot an
// offset of 400.
void TZoomScreenFrame::AddGrowKeys(hxAnimation* a, hxWidget* w, bool appear, bool contentWidget)
{
    const std::string name = w->GetName();
    const char* n = name.c_str();
    const float cx = w->GetPropertyFloatByName("Left") + w->GetPropertyFloatByName("Width") * 0.5f;
    const float cy = w->GetPropertyFloatByName("Top") + w->GetPropertyFloatByName("Height") * 0.5f;
    hxManager* m = hxManager::Get();
    // The origin scrolls with its layer while the offsets are relative to the screen, so the
    // horizontal scroll is taken off; no vertical scroll is applied.
    const float ox = m_originX - (m ? m->GetLayerScrollX(m_scrollLayer) : 0.0f);
    const float oy = m_originY;
    const std::string dotX = FloatToString(ox - cx), dotY = FloatToString(oy - cy);
    const int dotFrame = appear ? 0 : m_length;
    const int fullFrame = appear ? m_length : 0;
    a->AddKey("OffsetLeft", n, 3, dotFrame, dotX.c_str());
    a->AddKey("OffsetTop", n, 3, dotFrame, dotY.c_str());
    a->AddKey("AnimScale", n, 3, dotFrame, "0");
    a->AddKey("AnimColor", n, 2, dotFrame, "0x00ffffff");
    // Content labels get an extra transparent key next to the full one, so their text shows only
    // at the open end: with length 10, it stays transparent up to frame 9 when opening and from
    // frame 1 when closing.
    if (contentWidget && std::string(w->GetClassName()) == "TextLabel")
        a->AddKey("AnimColor", n, 2, appear ? m_length - 1 : 1, "0x00ffffff");
    a->AddKey("OffsetLeft", n, 3, fullFrame, "0");
    a->AddKey("OffsetTop", n, 3, fullFrame, "0");
    a->AddKey("AnimScale", n, 3, fullFrame, "1");
    a->AddKey("AnimColor", n, 2, fullFrame, "0xffffffff");
}

void TZoomScreenFrame::PlayAppearAnimation(bool zoomScreen)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    if (!am)
        return;
    // The counter gives each animation its own name, so a new one does not share a name with one
    // not yet released.
    const int n = ++m_counter;
    m_opening = true;
    m_length = 10;
    hxAnimation* a = am->CreateAnimation("ZoomScreenAppearAnimation" + std::to_string(n));
    m_current = a->GetHandle();
    if (hxWidgetSet* content = Content()) {
        SetLayoutProperty(content, "Visible", "1");
        for (hxWidget* w : *content) {
            // Offsets left by an interrupted animation are cleared before the keys are made.
            w->SetPropertyTextByName("OffsetLeft", "0", 0);
            w->SetPropertyTextByName("OffsetTop", "0", 0);
            AddGrowKeys(a, w, true, true);
        }
    }
    if (hxWidgetSet* frame = ui::Layout(m_layout)) {
        SetLayoutProperty(frame, "Visible", "1");
        for (hxWidget* w : *frame) {
            std::string colour;
            w->GetPropertyTextByName("Color", colour);
            // Colours are stored with the widget's name and not its pointer, so
            // OnDisappearFinished simply skips a widget that has gone by then.
            m_savedColours.emplace_back(colour, w->GetName());
            AddGrowKeys(a, w, true, false);
        }
    }
    if (zoomScreen) {
        // Equal keys at both ends hold the zoom's centre on the origin while the scale goes from
        // 1.0 to 1.2. Closing must be given the same zoomScreen value, as it starts from 1.2.
        const std::string px = FloatToString(m_originX), py = FloatToString(m_originY);
        for (int f : {0, m_length}) {
            a->AddKey("ScalePointX", "Screen", 3, f, px.c_str());
            a->AddKey("ScalePointY", "Screen", 3, f, py.c_str());
        }
        a->AddKey("Scale", "Screen", 3, 0, "1.0");
        a->AddKey("Scale", "Screen", 3, m_length, "1.2");
    }
    // The controls stay off until OnAppearFinished, so a click cannot close the frame while it is
    // still growing.
    DisableCloseControls();
    a->PlayRange(0, m_length, false, new ThxFunctor<TZoomScreenFrame>(this, &TZoomScreenFrame::OnAppearFinished));
}

void TZoomScreenFrame::ReleaseFinished(hxCallbackArgs* args)
{
    // The animation that ended is released, even when a newer one became current since.
    auto* finished = args ? static_cast<hxAnimation*>(args->sender) : nullptr;
    hxAnimationManager* am = hxAnimationManager::Get();
    if (am && finished)
        am->ReleaseAnimationObject(finished);
    m_current = {};
}

void TZoomScreenFrame::OnAppearFinished(hxCallbackArgs* args)
{
    EnableCloseControls();
    ReleaseFinished(args);
    // The opened callback runs last: ReleaseFinished clears m_current, which would wipe the handle
    // of an animation the callback had started.
    if (ThxFunctorBase* f = std::exchange(m_onOpened, nullptr))
        f->Call(nullptr);
}

void TZoomScreenFrame::PlayDisappearAnimation(bool zoomScreen)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    if (!am)
        return;
    // The slow close of 30 frames is used up by one closing; the next takes 10 again unless
    // another particle tail sets the flag.
    m_length = m_slowClose ? 30 : 10;
    m_slowClose = false;
    SetCursorKindZoomScreenFrame(1);
    const int n = ++m_counter;
    m_opening = false;
    hxAnimation* a = am->CreateAnimation("ZoomScreenDisappearAnimation" + std::to_string(n));
    m_current = a->GetHandle();
    for (hxWidgetSet* set : {Content(), ui::Layout(m_layout)}) {
        if (!set)
            continue;
        // Tells AddGrowKeys whether the widget belongs to the content, which matters only for the
        // extra key of text labels.
        const bool content = set != ui::Layout(m_layout);
        for (hxWidget* w : *set) {
            w->SetPropertyTextByName("OffsetLeft", "0", 0);
            w->SetPropertyTextByName("OffsetTop", "0", 0);
            AddGrowKeys(a, w, false, content);
        }
    }
    if (zoomScreen) {
        const std::string px = FloatToString(m_originX), py = FloatToString(m_originY);
        for (int f : {0, m_length}) {
            a->AddKey("ScalePointX", "Screen", 3, f, px.c_str());
            a->AddKey("ScalePointY", "Screen", 3, f, py.c_str());
        }
        a->AddKey("Scale", "Screen", 3, 0, "1.2");
        a->AddKey("Scale", "Screen", 3, m_length, "1.0");
    }
    DisableCloseControls();
    a->PlayRange(0, m_length, false, new ThxFunctor<TZoomScreenFrame>(this, &TZoomScreenFrame::OnDisappearFinished));
}

// Hides both layouts, gives the frame's widgets back the colours saved on opening and releases the
// animation. The closed callback comes last, so a close-up opened from it does not have its saved
// colours or animation handle cleared here.
void TZoomScreenFrame::OnDisappearFinished(hxCallbackArgs* args)
{
    ui::SetOnLayout(m_layout, "Visible", "0");
    SetAll(Content(), "Visible", "0");
    for (const auto& [colour, name] : m_savedColours)
        ui::SetText(name, "Color", colour);
    m_savedColours.clear();
    ReleaseFinished(args);
    RunOnClosed();
}

void TZoomScreenFrame::CloseWithParticleTail()
{
    // Switched off first, so that a second click cannot start another close while the particles
    // fly.
    DisableCloseControls();
    if (hxManager* m = hxManager::Get()) {
        m->LoadLayout(m_tailLayout, false);
        ui::SetOnLayout(m_tailLayout, "Layer", "12");
        // The particles lie over the close-up and must not catch clicks.
        hxIgnoreMouseClicks(ui::Layout(m_tailLayout));
    }
    hxAnimation* tail = m_tailAnimation.empty() ? nullptr : ui::Animation(m_tailAnimation);
    if (!tail) {
        // Nothing would ever end the tail: close at once.
        OnParticleTailFinished(nullptr);
        return;
    }
    tail->Play(new ThxFunctor<TZoomScreenFrame>(this, &TZoomScreenFrame::OnParticleTailFinished), false);
}

void TZoomScreenFrame::OnParticleTailFinished(hxCallbackArgs* args)
{
    ui::SetOnLayout(m_tailLayout, "Visible", "0");
    // Set before the close callback runs, because a PlayDisappearAnimation started from it reads
    // the flag and clears it.
    m_slowClose = true;
    hxRegisterCallback::Run(m_closeCallback, args);
}

bool TZoomScreenFrame::IsAnimating() const
{
    hxAnimation* a = CurrentAnimation();
    return a && a->IsPlaying();
}

bool TZoomScreenFrame::IsParticleTailPlaying() const
{
    hxAnimation* tail = m_tailAnimation.empty() ? nullptr : ui::Animation(m_tailAnimation);
    return tail && tail->IsPlaying();
}

void TZoomScreenFrame::OnCloseButtonMouseEnter(hxCallbackArgs*)
{
    Fw::DebugOut("%s ;\n", m_mouseEnter.c_str());
    Fw::DebugOut("%s ;\n", m_layout.c_str());
    if (hxAnimation* a = m_mouseEnter.empty() ? nullptr : ui::Animation(m_mouseEnter))
        a->Play(nullptr, false);
}

void TZoomScreenFrame::OnCloseButtonMouseLeave(hxCallbackArgs*)
{
    Fw::DebugOut("%s ;\n", m_mouseLeave.c_str());
    Fw::DebugOut("%s ;\n", m_layout.c_str());
    if (hxAnimation* a = m_mouseLeave.empty() ? nullptr : ui::Animation(m_mouseLeave))
        a->Play(nullptr, false);
}

void TZoomScreenFrame::OnCloseFieldMouseEnter(hxCallbackArgs*)
{
    if (!m_enabled)
        return;
    hxAnimationManager* am = hxAnimationManager::Get();
    hxAnimation* a = am && m_current ? am->Resolve(m_current) : nullptr;
    // Cursor kind 5 is set only when no animation is current. While one plays the cursor is left
    // as it is.
    if (!m_current)
        SetCursorKindZoomScreenFrame(5);
    else if (!a || !a->IsPlaying())
        SetCursorKindZoomScreenFrame(1);
}

void TZoomScreenFrame::OnCloseFieldMouseLeave(hxCallbackArgs*)
{
    SetCursorKindZoomScreenFrame(1);
}

// Fits the layer's clip rectangle to the growing or shrinking close-up, so it has to be called
// again as the animation advances. With no current animation it sets the full open rectangle.
void TZoomScreenFrame::UpdateLayerClip()
{
    hxManager* m = hxManager::Get();
    if (m_clipLayer == 0 || !m)
        return;
    hxAnimation* a = CurrentAnimation();
    if (!a) {
        m->SetLayerRect(m_clipLayer, m_openRect);
        return;
    }
    // Progress runs from 0 closed to 1 open: at frame 4 of 10 it is 0.4 when opening and 0.6 when
    // closing.
    float p = std::clamp(a->GetCurrentFrame() / float(m_length), 0.0f, 1.0f);
    if (!m_opening)
        p = 1.0f - p;
    const float s = m->GetLayerScrollX(m_scrollLayer);
    const float ox = m_originX, oy = m_originY;
    const Fw::Rect& r = m_openRect;
    // The corner moves in a line from the origin to the open rectangle, and the size grows from
    // zero. With origin 600, scroll 100 and open left 200, half way gives 350, midway between 500
    // and 200.
    const Fw::Rect clip(hxToInt((float(r.x) + s - ox) * p + (ox - s)), hxToInt((float(r.y) - oy) * p + oy),
                        hxToInt(float(r.width) * p), hxToInt(float(r.height) * p));
    m->SetLayerRect(m_clipLayer, clip);
}

void TZoomScreenFrame::CancelAnimation()
{
    // Counts each call, even when there is nothing to cancel.
    ++cancelCount;
    hxAnimationManager* am = hxAnimationManager::Get();
    hxAnimation* a = CurrentAnimation();
    if (am && a && a->IsPlaying()) {
        am->ReleaseAnimationObject(a);
        // With the handle cleared, UpdateLayerClip goes back to the full open rectangle.
        m_current = {};
    }
}
