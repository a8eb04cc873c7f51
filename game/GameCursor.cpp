/*
 * Shows the pointer as ordinary widgets, one per cursor kind, moved to the mouse position,
 * together with whatever widget hangs on the pointer or is being dragged. LoadLayout or Load must
 * have found the kind widgets before Place can do anything; Place then lets ApplyKind choose the
 * widget and positions it, the attachment and the dragged widget. A click that may have missed
 * arms a frame number in ScheduleDropCheck, and ResolvePendingDrop later sends the attachment back
 * unless a detach has cleared that number. A widget returned to the scene follows a generated
 * animation, tracked by handle until it ends. Save and Load carry the kind and the attachment by
 * widget name.
 */
#include "game/GameCursor.h"
#include "game/ui/WindowOrder.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/ui/UiCommon.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "platform/Random.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The widget drawn for a kind, and the system cursor number used in its place when the custom
// cursor is switched off.
struct KindInfo {
    const char* widget;
    int systemCursor;
};

constexpr int kArrow = 32512;
// The index is the cursor kind. It is written to the save as "kind", and 1, 2 and 14 are used
// directly below, so reordering the rows changes old saves and those uses. Row 0 has no widget,
// which is why the loops over kinds start at 1.
const KindInfo kKindInfo[TGameCursor::kKinds] = {
    {nullptr, 0},
    {"cursor_arrow", kArrow},
    {"cursor_action", 112},
    {"cursor_scroll_left", kArrow},
    {"cursor_scroll_right", kArrow},
    {"cursor_goback", 110},
    {"cursor_gofwd", 109},
    {"cursor_goleft", 113},
    {"cursor_goright", 117},
    {"cursor_gofr", 119},
    {"cursor_gofl", 115},
    {"cursor_gobr", 118},
    {"cursor_gobl", 114},
    {"cursor_zoom", 116},
    {"cursor_hand", 111},
};

// This attachment is treated apart: Place hides the pointer while it hangs, and a failed drop
// picks from its own lines.
const char* const kLensCursor = "GAMEMENU_L_SS_glow_ani";

using ui::Find;
using ui::Set;

// Without an app the custom cursor counts as on, so no system cursor number is chosen.
bool CustomCursor()
{
    GameApp* app = GetGameApp();
    return !app || app->customCursor;
}

// Gives 0 without an app; ResolvePendingDrop then never finds a pending frame passed and leaves
// the attachment alone.
unsigned FrameNow()
{
    GameApp* app = GetGameApp();
    return app ? unsigned(app->GetFrameCount()) : 0u;
}

void PlayEffectCursor(const char* name)
{
    GameApp* app = GetGameApp();
    if (app && app->SoundEffects())
        app->SoundEffects()->PlaySound(name, false);
}

// The fallback covers a null element, a missing attribute and one that does not hold a number.
int IntAttributeCursor(const TiXmlElement* e, const char* name, int fallback)
{
    int v = fallback;
    return e && e->QueryIntAttribute(name, &v) == TIXML_SUCCESS ? v : fallback;
}

} // namespace

int GetCursorX() { return GetMouseX(); }
int GetCursorY() { return GetMouseY(); }

// The drag functor is the one object deleted here; the widgets are only pointed to.
TGameCursor::~TGameCursor()
{
    delete m_dragFunctor;
}

// Drops the attachment without DetachWidget, so the old widget is not moved back to its level
// position. The kind becomes 0, so callers set one afterwards.
void TGameCursor::LoadCursorWidgets()
{
    for (int k = 1; k < kKinds; ++k) {
        m_kindWidgets[k] = Find(kKindInfo[k].widget);
        Set(m_kindWidgets[k], "zOrder", std::to_string(ui::kZCursor));
        // The pointer lies under the mouse all the time and must not catch the clicks meant for
        // what is below it.
        Set(m_kindWidgets[k], "IgnoreMouseClicks", "1");
    }
    m_secondSight = Find("cursor_SS");
    m_attachment = nullptr;
    m_current = nullptr;
    m_kind = 0;
}

void TGameCursor::LoadLayout()
{
    hxManager* m = hxManager::Get();
    if (!m)
        return;
    const std::string layout = "screen\\cursor\\layout.xml";
    m->LoadLayout(layout, false);
    if (hxWidgetSet* set = m->GetLayout(layout))
        SetLayoutProperty(set, "Layer", "12");
    // Must follow the layout load, which supplies the widgets, and precede SetKind, whose kind it
    // would reset to 0.
    LoadCursorWidgets();
    SetKind(1);
    if (hxAnimationManager* am = hxAnimationManager::Get())
        for (const char* file : {"Screen\\Cursor\\action.xml", "Screen\\Cursor\\arrow.xml", "Screen\\Cursor\\zoom.xml",
                                 "Screen\\Cursor\\hand.xml", "Screen\\Cursor\\directions_loop.xml"})
            if (hxAnimation* a = am->GetAnimation(file))
                a->Play(nullptr, true);
    ClearMissClickPenalty();
}

// Place relies on this before using the kind widgets without null checks; a single missing one
// stops it altogether.
bool TGameCursor::HasAllKindWidgets() const
{
    for (int k = 1; k < kKinds; ++k)
        if (!m_kindWidgets[k])
            return false;
    return true;
}

// Hides all kinds, then shows the chosen one. During a miss-click penalty it changes nothing,
// because Place is then showing the turning arrow itself.
void TGameCursor::ApplyKind()
{
    if (!m_kindWidgets[1] || !m_kindWidgets[2] || IsMissClickPenaltyActive())
        return;
    for (int k = 1; k < kKinds; ++k)
        Set(m_kindWidgets[k], "Visible", "0");
    const bool custom = CustomCursor();
    if (m_kind >= 0 && m_kind < kKinds) {
        m_current = m_kindWidgets[m_kind];
        m_systemCursor = custom ? 0 : kKindInfo[m_kind].systemCursor;
    }
    // Anything attached shows the hand, kind 14, whatever m_kind says. m_kind itself is kept, so
    // the former pointer returns after the detach.
    if (m_attachment) {
        m_current = m_kindWidgets[14];
        m_systemCursor = custom ? 0 : 111;
    }
    if (m_current) {
        // Stored negated so that Place can simply add it: a PointerX of 10 gives -10, and with the
        // mouse at 300 the widget's Left becomes 290.
        m_hotX = -m_current->GetPropertyIntByName("PointerX");
        m_hotY = -m_current->GetPropertyIntByName("PointerY");
        Set(m_current, "Visible", "1");
    }
}

// Later steps override the visibility set by earlier ones, so their order matters. With a penalty
// running it returns early: the attachment and the dragged widget stand still, and a released
// button is noticed only afterwards.
void TGameCursor::Place()
{
    if (!HasAllKindWidgets())
        return;
    Set(m_secondSight, "Visible", "0");
    const int mx = GetMouseX();
    const int my = GetMouseY();
    if (IsMissClickPenaltyActive()) {
        hxWidget* arrow = m_kindWidgets[1];
        for (int k = 2; k < kKinds; ++k)
            Set(m_kindWidgets[k], "Visible", "0");
        Set(arrow, "Visible", "1");
        // One full turn per clock unit: 1.5 units after the start the arrow stands at 540 degrees.
        arrow->SetPropertyFloatByName("Rotate", float((GetClockTime() - m_penaltyStart) * 360.0), 0);
        arrow->SetPropertyFloatByName("Left", float(mx - arrow->GetPropertyIntByName("PointerX")), 0);
        arrow->SetPropertyFloatByName("Top", float(my - arrow->GetPropertyIntByName("PointerY")), 0);
        return;
    }
    ApplyKind();
    if (m_dragged) {
        // The end of a drag is found by polling the button. The functor runs while m_dragged is
        // still set, and it stays owned here afterwards until the next drag replaces it or the
        // cursor is destroyed.
        if (!platform::WindowSystem::Current().KeyDown(platform::VK_LBUTTON)) {
            if (m_dragFunctor) {
                hxCallbackArgs args;
                m_dragFunctor->Call(&args);
            }
            m_dragged = nullptr;
        }
    }
    if (m_current) {
        // Clears the angle a penalty may have left on the arrow.
        m_current->SetPropertyFloatByName("Rotate", 0.0f, 0);
        m_current->SetPropertyFloatByName("Left", float(mx + m_hotX), 0);
        m_current->SetPropertyFloatByName("Top", float(my + m_hotY), 0);
    }
    if (m_attachment) {
        if (m_resize) {
            Set(m_attachment, "Width", "112");
            Set(m_attachment, "Height", "105");
        }
        int px = m_attachment->GetPropertyIntByName("PointerX");
        int py = m_attachment->GetPropertyIntByName("PointerY");
        // A hot spot of 0,0 counts as not given, and the widget hangs by its middle: a width of
        // 112 gives 56.
        if (px == 0 && py == 0) {
            px = m_attachment->GetWidth() / 2;
            py = m_attachment->GetHeight() / 2;
        }
        m_attachment->SetPropertyFloatByName("Left", float(mx - px), 0);
        m_attachment->SetPropertyFloatByName("Top", float(my - py), 0);
        if (m_attachment->GetName() == kLensCursor) {
            Set(m_current, "Visible", "0");
            return;
        }
    }
    if (m_dragged) {
        m_dragged->SetPropertyFloatByName("Left", float(mx - m_dragged->GetWidth() / 2), 0);
        m_dragged->SetPropertyFloatByName("Top", float(my - m_dragged->GetHeight() / 2), 0);
        Set(m_current, "Visible", "0");
    } else {
        Set(m_current, "Visible", "1");
    }
    // Comes last because the steps above have just made the pointer visible; with the custom
    // cursor off the widget must stay hidden.
    if (!CustomCursor())
        Set(m_current, "Visible", "0");
}

// A null widget only detaches. Behaviour 1 marks an item that goes back to its inventory slot
// after a failed drop, 2 a widget that flies back to its place in the scene; with other values it
// is simply put back.
void TGameCursor::AttachWidget(hxWidget* widget, int behaviour, bool resize)
{
    // Must come before the level fields are overwritten, since the previous attachment is put back
    // from them.
    DetachWidget();
    m_attachment = widget;
    m_behaviour = behaviour;
    m_resize = resize;
    if (widget) {
        // The place to return to, cut to whole units: a Left of 120.7 comes back as 120.
        m_levelX = int(widget->GetPropertyFloatByName("Left"));
        m_levelY = int(widget->GetPropertyFloatByName("Top"));
        m_levelZ = widget->GetPropertyIntByName("zOrder");
        Set(widget, "Visible", "1");
        Set(widget, "zOrder", std::to_string(ui::kZCursorAttachment));
        Set(widget, "IgnoreMouseClicks", "1");
    }
}

// Restores position and zOrder, but neither the size Place may have set nor the visibility. It
// also cancels a pending drop check, so an attachment taken off in time is not treated as a miss.
void TGameCursor::DetachWidget()
{
    if (m_attachment) {
        Set(m_attachment, "IgnoreMouseClicks", "0");
        m_attachment->SetPropertyFloatByName("Left", float(m_levelX), 0);
        m_attachment->SetPropertyFloatByName("Top", float(m_levelY), 0);
        m_attachment->SetPropertyIntByName("zOrder", m_levelZ, 0);
    }
    m_pendingDropFrame = 0;
    m_attachment = nullptr;
}

// Takes ownership of the functor. Passing the same one again is allowed and does not delete it.
void TGameCursor::DragWidgetWithMouse(hxWidget* widget, ThxFunctorBase* functor)
{
    if (functor != m_dragFunctor)
        delete m_dragFunctor;
    m_dragged = widget;
    m_dragFunctor = functor;
}

void TGameCursor::ScheduleDropCheck()
{
    if (!m_attachment)
        return;
    const unsigned now = FrameNow();
    // Ignores clicks just after Load: restored at frame 500, drops are considered from frame 511
    // on.
    if (now <= m_restoreFrame + 10)
        return;
    // Leaves a few frames for something to take the attachment. Armed at frame 600 this stores
    // 603, and ResolvePendingDrop acts from 604.
    m_pendingDropFrame = now + 3;
}

void TGameCursor::ResolvePendingDrop()
{
    if (m_pendingDropFrame == 0 || FrameNow() <= m_pendingDropFrame)
        return;
    GameApp* app = GetGameApp();
    if (m_attachment && m_behaviour == 1) {
        // Returns with the pending frame kept, so the decision is taken by a later call, once the
        // zoom has finished.
        if (app && ((app->ZoomFrame() && app->ZoomFrame()->IsAnimating()) ||
                    (app->MiniZoomFrame() && app->MiniZoomFrame()->IsAnimating())))
            return;
        const std::string name = m_attachment->GetName();
        // These conditions decide only about the message and its sound. The item goes back to its
        // slot either way.
        if (app && app->Inventory().HasItem(name) && !app->Inventory().HasItemOverride(name) &&
            GetGameTime() > app->HintWindow().GetShownTime() + 0.2 && GetMouseY() < 630) {
            app->HintWindow().ShowText(LOC_GET_STRING("It doesn't work here..."), "0xffffffff");
            PlayEffectCursor("SE_CLICK_FAIL");
        }
        if (app)
            app->Inventory().ReturnItemToSlot(m_attachment);
        AttachWidget(nullptr, 0, true);
    } else if (m_attachment && m_behaviour == 2) {
        hxWidget* widget = m_attachment;
        if (widget->GetName() == kLensCursor) {
            static const char* const kLines[3] = {"Nothing mistical here...", "See no mysterious things in here...",
                                                  "Second sight reveals nothing here..."};
            if (app)
                app->HintWindow().ShowText(LOC_GET_STRING(kLines[platform::Rand() % 3]), "0xffffffff");
            PlayEffectCursor("SE_CLICK_FAIL");
        }
        // Must run before the detach: it takes the widget's present position as the start of the
        // flight, and the detach overwrites that with the level position.
        FlyAttachmentBack(widget);
        AttachWidget(nullptr, 0, true);
    } else {
        AttachWidget(nullptr, 0, true);
    }
    m_pendingDropFrame = 0;
}

// Builds an animation along a cubic Bezier curve from the widget's present position to its level
// position, so m_levelX, m_levelY and m_levelZ must still belong to this widget.
void TGameCursor::FlyAttachmentBack(hxWidget* w)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    if (!w || !am)
        return;
    w->SetPropertyIntByName("zOrder", m_levelZ, 0);
    const std::string name = w->GetName();
    hxAnimation* a = am->CreateAnimation(name + "|flyout");
    // Pruned before the new entry is added, since that one is not playing yet and would be removed
    // as finished.
    PruneFlyBacks();
    m_flyBacks.push_back({a->GetHandle(), name});

    const float width = float(w->GetWidth());
    const float height = float(w->GetHeight());
    // Scale that fits the widget into 100 by 100 without enlarging it: 200 by 50 gives 0.5. It
    // shifts only the end point used to measure the distance; neither the widget's size nor the
    // end of the curve changes.
    const float sx = width > 0 ? std::min(100.0f / width, 1.0f) : 1.0f;
    const float sy = height > 0 ? std::min(100.0f / height, 1.0f) : 1.0f;
    const float s = std::min(sx, sy);
    const float x0 = w->GetPropertyFloatByName("Left");
    const float y0 = w->GetPropertyFloatByName("Top");
    const float ex = float(m_levelX - int(width * s * 0.5f));
    const float ey = float(m_levelY - int(height * s * 0.5f));
    float d = std::hypot(ex - x0, ey - y0);
    if (d < 100.0f)
        d = 100.0f;
    // One frame per 30 units of distance: 600 gives 20 frames, and the minimum of 100 gives 3, so
    // n is never zero.
    const int n = int(d * 0.033333335f);

    const float px = float(m_levelX), py = float(m_levelY);
    const float dx = px - x0, dy = py - y0;
    const float len = std::hypot(dx, dy);
    // Control points at about one and two thirds of the straight line. Only x is clamped, and the
    // sideways push below may carry it out of that range again.
    float c1x = std::clamp(x0 + 0.33f * dx, 0.0f, 700.0f), c1y = y0 + 0.33f * dy;
    float c2x = std::clamp(x0 + 0.66f * dx, 0.0f, 700.0f), c2y = y0 + 0.66f * dy;
    if (len > 0) {
        // The perpendicular is chosen by direction so that the curve bows upwards both ways: for
        // dx of 300 or -300 with dy 0, ny is -1 and both control points rise by 150.
        const float nx = dx > 0 ? dy / len : -dy / len;
        const float ny = dx > 0 ? -dx / len : dx / len;
        c1x += nx * len * 0.5f;
        c1y += ny * len * 0.5f;
        c2x += nx * len * 0.5f;
        c2y += ny * len * 0.5f;
    }
    a->AddKey("Visible", name.c_str(), 1, 0, "0");
    a->AddKey("Visible", name.c_str(), 1, 1, "1");
    float t = 0.0f;
    const float step = n > 0 ? 5.0f / float(n) : 1.0f;
    // A key every fifth frame: with n of 20, keys fall at 0, 5, 10 and 15 with t of 0, 0.25, 0.5
    // and 0.75. The loop stops short of n, so the exact end position gets its own keys below.
    for (int f = 0; f < n; f += 5, t += step) {
        const float u = 1.0f - t;
        const float x = x0 * u * u * u + 3 * c1x * u * u * t + 3 * c2x * u * t * t + px * t * t * t;
        const float y = y0 * u * u * u + 3 * c1y * u * u * t + 3 * c2y * u * t * t + py * t * t * t;
        a->AddKey("Left", name.c_str(), 1, f, FloatToString(x).c_str());
        a->AddKey("Top", name.c_str(), 1, f, FloatToString(y).c_str());
    }
    a->AddKey("Left", name.c_str(), 1, n, FloatToString(px).c_str());
    a->AddKey("Top", name.c_str(), 1, n, FloatToString(py).c_str());
    // The callback finds its entry by serial, because indexes in m_flyBacks shift when entries are
    // removed.
    const uint64_t serial = a->Serial();
    a->PlayRange(0, n, false, MakeFunctor([this, serial](hxCallbackArgs*) { OnFlyBackEnd(serial); }));
}

// Releases the finished animation and forgets its entry. A serial already pruned matches nothing
// and is ignored.
void TGameCursor::OnFlyBackEnd(uint64_t serial)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    for (size_t i = 0; i < m_flyBacks.size(); ++i) {
        if (m_flyBacks[i].animation.serial != serial)
            continue;
        if (hxAnimation* a = am ? am->Resolve(m_flyBacks[i].animation) : nullptr)
            am->ReleaseAnimationObject(a);
        // The last entry fills the gap; the order of the list has no meaning.
        m_flyBacks[i] = m_flyBacks.back();
        m_flyBacks.pop_back();
        return;
    }
}

void TGameCursor::PruneFlyBacks()
{
    // A fly-back whose animation was released elsewhere (a screen change stops and purges
    // animations) will never report its end; forget it so it cannot hold anything back.
    hxAnimationManager* am = hxAnimationManager::Get();
    // Without an animation manager no handle resolves, and the whole list is emptied.
    m_flyBacks.erase(std::remove_if(m_flyBacks.begin(), m_flyBacks.end(),
                                    [am](const FlyBack& f) {
                                        hxAnimation* a = am ? am->Resolve(f.animation) : nullptr;
                                        return !a || !a->IsPlaying();
                                    }),
                     m_flyBacks.end());
}

bool TGameCursor::HasFlyBacks()
{
    PruneFlyBacks();
    return !m_flyBacks.empty();
}

// The start time doubles as the flag: 0 means no penalty.
void TGameCursor::StartMissClickPenalty()
{
    m_penaltyStart = float(GetClockTime());
}

bool TGameCursor::IsMissClickPenaltyActive() const
{
    // A start at 12.5 holds until 15.5. Moving the mouse below 670 only suspends the penalty; it
    // resumes if the mouse comes back up in time.
    return GetMouseY() <= 670 && m_penaltyStart != 0.0f && GetClockTime() < double(m_penaltyStart) + 3.0;
}

// Replaces any earlier "Cursor" element, so repeated saves into the same document do not pile up.
// A drag in progress and running fly-backs are not written.
void TGameCursor::Save(TiXmlElement* root) const
{
    if (!root)
        return;
    if (TiXmlElement* old = root->FirstChildElement("Cursor"))
        root->RemoveChild(old);
    TiXmlElement e("Cursor");
    e.SetAttribute("version", kSaveVersion);
    e.SetAttribute("kind", m_kind);
    if (m_attachment) {
        e.SetAttribute("AttachmentWidget", m_attachment->GetName());
        e.SetAttribute("AttachmentBehaviour", m_behaviour);
        e.SetAttribute("ResizeAttachment", m_resize ? 1 : 0);
        e.SetAttribute("iAttachmentOnLevelX", m_levelX);
        e.SetAttribute("iAttachmentOnLevelY", m_levelY);
        e.SetAttribute("iAttachmentOnLevelZ", m_levelZ);
    }
    // TinyXML inserts a copy, so the local element may go out of scope.
    root->InsertEndChild(e);
}

// The attachment is looked up by name, so the saved scene must already be entered, as LoadGame
// does. Without a "Cursor" element the result is the arrow with nothing attached.
void TGameCursor::Load(TiXmlElement* root)
{
    LoadCursorWidgets();
    TiXmlElement* e = root ? root->FirstChildElement("Cursor") : nullptr;
    int kind = IntAttributeCursor(e, "kind", 1);
    // A kind outside the table keeps the arrow rather than an unknown widget index.
    if (kind < 0 || kind >= kKinds)
        kind = 1;
    SetKind(kind);
    const char* widgetName = e ? e->Attribute("AttachmentWidget") : nullptr;
    const int behaviour = IntAttributeCursor(e, "AttachmentBehaviour", 1);
    const int resize = IntAttributeCursor(e, "ResizeAttachment", 1);
    m_levelX = IntAttributeCursor(e, "iAttachmentOnLevelX", 0);
    m_levelY = IntAttributeCursor(e, "iAttachmentOnLevelY", 0);
    m_levelZ = IntAttributeCursor(e, "iAttachmentOnLevelZ", 0);
    hxWidget* widget = widgetName && *widgetName ? Find(widgetName) : nullptr;
    if (widget) {
        // Reads the level position afresh from the widget, replacing the saved values.
        AttachWidget(widget, behaviour, resize != 0);
    } else if (widgetName && *widgetName) {
        // The widget is not in this screen: nothing hangs, the level position stays as read.
        m_attachment = nullptr;
    } else {
        AttachWidget(nullptr, 0, true);
    }
    m_pendingDropFrame = 0;
    // Starts the short span in which ScheduleDropCheck ignores clicks, so a restored attachment is
    // not dropped at once.
    m_restoreFrame = FrameNow();
}
