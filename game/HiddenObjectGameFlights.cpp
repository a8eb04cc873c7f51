// Flights of found objects, hint candidates, screen changes and developer helpers of the
// scene base.
#include "game/GameApp.h"
#include "game/ui/WindowOrder.h"
#include "game/GameCursor.h"
#include "game/GameFunctor.h"
#include "game/HiddenObjectGame.h"
#include "game/HiddenObjectsList.h"
#include "files/ImageLib.h"
#include "game/ui/UiCommon.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using ui::Find;

// Gives null without an animation manager or for an empty handle, so callers can compare the
// result with a live animation and need no checks of their own.
hxAnimation* ResolveFlights(const hxAnimationHandle& h)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    return am && h ? am->Resolve(h) : nullptr;
}

// Key values are passed on as text: sizes go in as whole numbers, positions and scales through
// FloatToString.
std::string Text(int v) { return std::to_string(v); }
std::string Text(float v) { return FloatToString(v); }

void Key(hxAnimation* a, const char* property, const std::string& widget, int type, int frame, const std::string& value)
{
    a->AddKey(property, widget.c_str(), type, frame, value.c_str());
}

// The path of a flight: a cubic curve from the object's place to its end.
struct FlightCurveFlights {
    // Start point, two control points and end point, all meant as the top left corner of the
    // widget and not its centre.
    float sx, sy, c1x, c1y, c2x, c2y, tx, ty;

    // Cubic Bezier in Bernstein form: t = 0 gives exactly (sx, sy) and t = 1 exactly (tx, ty). The
    // control points only pull the path and are not touched on the way.
    void At(float t, float& x, float& y) const
    {
        const float u = 1.0f - t;
        x = sx * u * u * u + 3 * c1x * u * u * t + 3 * c2x * u * t * t + tx * t * t * t;
        y = sy * u * u * u + 3 * c1y * u * u * t + 3 * c2y * u * t * t + ty * t * t * t;
    }
};

// A task bows up towards the middle of the screen; a found object bows to the side of the
// straight line to its end.
FlightCurveFlights PlanCurve(bool task, float left, float top, float tx, float ty)
{
    FlightCurveFlights c{left, top, 0.0f, 0.0f, 0.0f, 0.0f, tx, ty};
    const float sx = left, sy = top;
    if (task) {
        // The screen is split at x = 512: an object in the left half bows to the right, one in the
        // right half to the left. Only the start position counts here, not the end point.
        const float dir = left < 512.0f ? 1.0f : -1.0f;
        c.c1x = left + 100.0f * dir, c.c1y = top - 100.0f;
        c.c2x = left + 300.0f * dir, c.c2y = top - 100.0f;
        return c;
    }
    const float dx = tx - sx, dy = ty - sy;
    // The control points start at about one and two thirds of the straight line. Their x is held
    // within 0 to 700 before the sideways push below, so the push can still carry them outside
    // that range.
    c.c1x = std::clamp(sx + 0.33f * dx, 0.0f, 700.0f), c.c1y = sy + 0.33f * dy;
    c.c2x = std::clamp(sx + 0.66f * dx, 0.0f, 700.0f), c.c2y = sy + 0.66f * dy;
    const float len = std::sqrt(dx * dx + dy * dy);
    // With the start on the end point there is no direction to normalise; the guard avoids a
    // division by zero and leaves the control points where they are.
    if (len > 0.0f) {
        const float nx = dx / len, ny = dy / len;
        // Of the two perpendiculars this takes the one with py <= 0, so the bow goes upwards
        // whether the object flies left or right. A flight from (0, 0) to (300, 0) has n = (1, 0),
        // p = (0, -1) and both control points raised by 150.
        const float px = nx > 0 ? ny : -ny, py = nx > 0 ? -nx : nx;
        c.c1x += px * len / 2, c.c1y += py * len / 2;
        c.c2x += px * len / 2, c.c2y += py * len / 2;
    }
    return c;
}

// The pulse before the flight: twice to 130 per cent around the object's centre, its own
// scale kept meanwhile.
void KeyPulse(hxAnimation* flight, hxWidget* w, float left, float top)
{
    const std::string n = w->GetName();
    const int W = w->GetWidth();
    const int H = w->GetHeight();
    std::string scale;
    w->GetPropertyTextByName("Scale", scale);
    // Frames 8 and 26 are the two peaks, the others the resting size. PlayFlight starts the path
    // at frame 35, where this pulse ends, so the two numbers must change together.
    const int frames[5] = {0, 8, 17, 26, 35};
    for (int i = 0; i < 5; ++i) {
        const bool big = i == 1 || i == 3;
        Key(flight, "Width", n, 1, frames[i], Text(big ? W * 130 / 100 : W));
        Key(flight, "Height", n, 1, frames[i], Text(big ? H * 130 / 100 : H));
        // Growing by 30 per cent needs a shift of 15 per cent to stay centred: a width of 80
        // becomes 104 and Left moves by 12. Left and Top get no key at frame 35 because the first
        // path step in PlayFlight writes them there.
        if (i < 4) {
            Key(flight, "Left", n, 1, frames[i], Text(big ? left - float(W * 15 / 100) : left));
            Key(flight, "Top", n, 1, frames[i], Text(big ? top - float(H * 15 / 100) : top));
        }
    }
    // The second key at frame 35 holds the scale through the pulse; with the first alone it would
    // start changing towards the final scale from frame 0. A widget without a Scale text gets only
    // the final key.
    if (!scale.empty()) {
        Key(flight, "Scale", n, 3, 0, scale);
        Key(flight, "Scale", n, 3, 35, scale);
    }
}

// An object flying into the inventory fades out over the ten frames after its arrival.
void KeyFadeOut(hxAnimation* flight, hxWidget* w, int end)
{
    const std::string n = w->GetName();
    std::string colour;
    w->GetPropertyTextByName("Color", colour);
    if (colour.empty())
        colour = "0xffffffff";
    // Two equal keys keep the colour unchanged up to the arrival, so that the fade fills only the
    // last ten frames.
    Key(flight, "Color", n, 2, 0, colour);
    Key(flight, "Color", n, 2, end, colour);
    char faded[16];
    // Masking with 0xffffff clears the top byte, the alpha, and keeps the colour itself:
    // 0xff804020 ends as 0x00804020. Base 0 lets strtoul accept the 0x prefix.
    std::snprintf(faded, sizeof faded, "0x%08x", unsigned(std::strtoul(colour.c_str(), nullptr, 0)) & 0xffffffu);
    Key(flight, "Color", n, 2, end + 10, faded);
}

} // namespace

// Can be called on a flight that is over, half over or was never started: handles that do not
// resolve and a preset of 0 are skipped. All three values are cleared at the end, so a second call
// does nothing.
void THiddenObjectGame::ReleaseFlight(hxAnimationHandle& flight, hxAnimationHandle& trail, int& preset)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    // A handle resolves only when the manager exists, so am needs no check of its own inside these
    // branches.
    if (hxAnimation* a = ResolveFlights(flight))
        am->ReleaseAnimationObject(a);
    if (hxAnimation* a = ResolveFlights(trail))
        am->ReleaseAnimationObject(a);
    if (preset && hxManager::Get())
        hxManager::Get()->RemoveParticlePreset(preset);
    flight = {};
    trail = {};
    preset = 0;
}

// Works out size, end position and timing from its arguments alone, without touching any widget or
// scene state.
THiddenObjectGame::FlightPlan THiddenObjectGame::PlanFlight(int width, int height, float left, float top, int qx, int qy)
{
    FlightPlan p;
    // The object shrinks to fit a 100 x 100 box and is never enlarged. For 200 x 50 the factors
    // are 0.5 and 1, so the scale is 0.5 and the end size 100 x 25. A zero width or height counts
    // as factor 1 and avoids a division by zero.
    const float sw = width > 0 ? std::min(100.0f / float(width), 1.0f) : 1.0f;
    const float sh = height > 0 ? std::min(100.0f / float(height), 1.0f) : 1.0f;
    p.scale = std::min(sw, sh);
    p.endWidth = int(float(width) * p.scale);
    p.endHeight = int(float(height) * p.scale);
    // The destination is a centre but widgets are placed by their top left corner, so half the
    // shrunk size is taken off: 200 x 50 flying to (600, 40) ends at (550, 28).
    p.tx = float(qx - int(float(width) * p.scale * 0.5f));
    p.ty = float(qy - int(float(height) * p.scale * 0.5f));
    float d = std::hypot(p.tx - left, p.ty - top);
    // The minimum of 100 gives at least 45 frames, which keeps frames - 35 at 10 or more in the
    // division below.
    if (d < 100.0f)
        d = 100.0f;
    p.frames = int(d * 0.1f + 35.0f);
    // The part of the path covered in five frames at even speed. A distance of 500 gives 85 frames
    // and a step of 0.1.
    p.step = float(5.0 / double(p.frames - 35));
    float step = p.step;
    float sum = 0.0f;
    int k = 35;
    // Counts the five-frame steps until the growing step has covered the whole path. With a step
    // of 0.1 the sums are 0.15, 0.375, 0.7125 and 1.219, so the flight ends at frame 55 instead of
    // 85. PlayFlight repeats this growth, so both loops must stay alike.
    do {
        step *= 1.5f;
        k += 5;
        sum += step;
    } while (sum < 1.0f);
    p.endFrame = k;
    return p;
}

// Builds two animations that run side by side: one moves, shrinks and perhaps fades the widget,
// the other moves the particle source along with it. If the widget or a manager is absent, it
// returns before the handles and the preset are changed.
void THiddenObjectGame::PlayFlight(hxWidget* w, hxAnimationHandle& flightHandle, hxAnimationHandle& trailHandle,
                                   int& preset, int qx, int qy, bool toInventory, bool task)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    hxManager* m = hxManager::Get();
    if (!w || !am || !m)
        return;
    const std::string n = w->GetName();
    const int W = w->GetWidth();
    const int H = w->GetHeight();
    const float left = w->GetPropertyFloatByName("Left");
    const float top = w->GetPropertyFloatByName("Top");
    const FlightPlan plan = PlanFlight(W, H, left, top, qx, qy);
    const float s = plan.scale;
    // Tasks fly at even speed, found objects speed up, and each kind has its own end frame in the
    // plan.
    const int end = task ? plan.frames : plan.endFrame;

    hxAnimation* flight = am->CreateAnimation(n + "|flyout");
    hxAnimation* trail = am->CreateAnimation("p_" + n + "|flyout");
    // The handles are stored before anything plays, because the end callbacks find the owner by
    // comparing them. Old values are overwritten without being released, so a flight still in
    // progress has to go through ReleaseFlight first.
    flightHandle = flight->GetHandle();
    trailHandle = trail->GetHandle();
    preset = m->SpawnParticlePreset();
    // The trail's emitters span the whole strip: a click goes through them to the scene.
    hxIgnoreMouseClicks(m->GetParticlePreset(preset));
    // The source keys belong to the trail animation, not to the flight, so the particles can go on
    // after the flight has been released.
    auto source = [&](int frame, const std::string& x, const std::string& y) {
        m->AddParticlePresetKey("SourceX", x.c_str(), preset, trail, frame);
        m->AddParticlePresetKey("SourceY", y.c_str(), preset, trail, frame);
    };

    KeyPulse(flight, w, left, top);
    Key(flight, "Width", n, 1, end, Text(plan.endWidth));
    Key(flight, "Height", n, 1, end, Text(plan.endHeight));
    Key(flight, "Scale", n, 3, end, Text(s));
    // Two keys at the same spot hold the source on the object's centre while it pulses.
    for (int f : {0, 35})
        source(f, Text(int(left) + W / 2), Text(int(top) + H / 2));

    const FlightCurveFlights curve = PlanCurve(task, left, top, plan.tx, plan.ty);
    float step = plan.step;
    float t = 0.0f;
    // One key every five frames. The end frame is left out and keyed after the loop, so the object
    // lands exactly on the target even though the summed t does not hit 1 exactly.
    for (int f = 35; f < end; f += 5) {
        float x, y;
        curve.At(t, x, y);
        Key(flight, "Left", n, 1, f, Text(x));
        Key(flight, "Top", n, 1, f, Text(y));
        // The size factor goes from 1 to s along with t, to keep the source at the centre of the
        // shrinking object. With W = 200, s = 0.5 and t = 0.5 it is 0.75, and the source lies 75
        // to the right of x.
        const float sc = t * s + (1.0f - t);
        source(f, Text(float(W) * sc * 0.5f + x), Text(float(H) * sc * 0.5f + y));
        // The step grows before it is added, as in PlanFlight, so t stays below 1 for every key in
        // this loop.
        if (!task)
            step *= 1.5f;
        t += step;
    }
    Key(flight, "Left", n, 1, end, Text(plan.tx));
    Key(flight, "Top", n, 1, end, Text(plan.ty));
    source(end, Text(float(W) * s * 0.5f + plan.tx), Text(float(H) * s * 0.5f + plan.ty));

    if (toInventory)
        KeyFadeOut(flight, w, end);
    // Both callbacks hold a plain this, so the scene must outlive the flight or release it
    // beforehand.
    flight->PlayRange(0, toInventory ? end + 10 : end, false,
                      MakeFunctor([this](hxCallbackArgs* a) { OnObjectFlightEnd(a); }));
    // The trail's range goes 30 frames beyond the flight's in both cases, end + 40 against end +
    // 10 or end + 30 against end, which leaves the last particles time to die away.
    trail->PlayRange(0, end + (toInventory ? 40 : 30), false, MakeFunctor([this](hxCallbackArgs* a) { OnTrailEnd(a); }));
}

// Indexes outside the lists and a widget that is not found are ignored, and no flight starts.
void THiddenObjectGame::FlyOutHiddenObject(int entry, int index)
{
    if (entry < 0 || entry >= int(m_hidden.size()) || index < 0 || index >= int(m_hidden[size_t(entry)].sub.size()))
        return;
    THiddenObject& e = m_hidden[size_t(entry)];
    SubObject& s = e.sub[size_t(index)];
    hxWidget* w = Find(s.widgetName);
    if (!w)
        return;
    const bool toInventory = !s.inventoryWidgetName.empty();
    int qx = 0, qy = 0;
    if (GameApp* app = GetGameApp()) {
        app->ObjectsList().GetItemCenter(e.displayName, qx, qy);
        // A centre of (0, 0) is taken to mean that the list does not show this item, and the
        // picture list is asked instead.
        if (qx == 0 && qy == 0)
            app->PictureObjectsList().GetItemCenter(e.displayName, qx, qy);
    }
    // Both points get the same place, so the choice between them in the PlayFlight call makes no
    // difference to where this flight ends.
    SetFlyOutPoint(qx, qy);
    SetInventoryFlyOutPoint(qx, qy);
    w->SetPropertyIntByName("zOrder", toInventory ? ui::kZInventoryFlight : ui::kZSceneFlight, 0);
    PlayFlight(w, s.flightAnimation, s.trailAnimation, s.trailPreset, toInventory ? m_invFlyOutX : m_flyOutX,
               toInventory ? m_invFlyOutY : m_flyOutY, toInventory, false);
}

// Sends a found task item to the fixed point (0, 700), with the even timing and the upward bow.
void THiddenObjectGame::FlyOutTaskObject(hxWidget* w, TTaskObject& task)
{
    if (!w)
        return;
    // The widget leaves its layouts and loses its click callback before it takes off, so it flies
    // on its own and a second click during the flight cannot find the task again.
    if (hxManager* m = hxManager::Get())
        m->DetachWidgetFromLayouts(w->GetName());
    w->SetPropertyIntByName("Layer", 0, 0);
    w->SetPropertyTextByName("OnClickCallback", "", 0);
    w->SetPropertyIntByName("zOrder", ui::kZTaskFlight, 0);
    SetFlyOutPoint(0, 700);
    SetInventoryFlyOutPoint(0, 700);
    PlayFlight(w, task.flightAnimation, task.trailAnimation, task.trailPreset, 0, 700, false, true);
}

// The sender is the only link back to the object: its owner is whichever entry has a flight handle
// that resolves to this animation. An unknown sender changes nothing.
void THiddenObjectGame::OnObjectFlightEnd(hxCallbackArgs* args)
{
    hxAnimation* a = args ? static_cast<hxAnimation*>(args->sender) : nullptr;
    if (!a)
        return;
    hxAnimationManager* am = hxAnimationManager::Get();
    for (size_t i = 0; i < m_hidden.size(); ++i)
        for (size_t j = 0; j < m_hidden[i].sub.size(); ++j) {
            SubObject& s = m_hidden[i].sub[j];
            if (ResolveFlights(s.flightAnimation) != a)
                continue;
            am->ReleaseAnimationObject(a);
            // Handle and animation are gone before SetHiddenObjectFound runs, so code called from
            // there no longer sees this object as flying. The trail keeps running and is cleaned
            // up in OnTrailEnd.
            s.flightAnimation = {};
            if (GameApp* app = GetGameApp(); app && app->SoundEffects())
                app->SoundEffects()->PlaySound("SE_ho_cross", false);
            SetHiddenObjectFound(m_hidden[i].displayName, int(j));
            return;
        }
    bool any = false;
    // For a task the end of the flight means that it becomes hidden; the widgets are refreshed
    // once after the loop.
    for (TTaskObject& t : m_tasks)
        if (ResolveFlights(t.flightAnimation) == a) {
            t.bHidden = true;
            any = true;
        }
    if (any)
        RefreshObjectWidgets();
}

void THiddenObjectGame::OnTrailEnd(hxCallbackArgs* args)
{
    hxAnimation* a = args ? static_cast<hxAnimation*>(args->sender) : nullptr;
    if (!a)
        return;
    hxAnimationManager* am = hxAnimationManager::Get();
    // Animation, handle and preset are given up together. The preset goes back to 0, so a later
    // ReleaseFlight does not remove it a second time.
    auto end = [&](hxAnimationHandle& trail, int& preset) {
        am->ReleaseAnimationObject(a);
        trail = {};
        if (hxManager* m = hxManager::Get())
            m->RemoveParticlePreset(preset);
        preset = 0;
    };
    for (THiddenObject& e : m_hidden)
        for (SubObject& s : e.sub)
            if (ResolveFlights(s.trailAnimation) == a) {
                end(s.trailAnimation, s.trailPreset);
                return;
            }
    for (TTaskObject& t : m_tasks)
        if (ResolveFlights(t.trailAnimation) == a) {
            end(t.trailAnimation, t.trailPreset);
            RefreshObjectWidgets();
            return;
        }
}

// ---------------------------------------------------------------- hints

bool THiddenObjectGame::IsWidgetOnScreen(hxWidget* widget)
{
    // Only the left border is tested: a widget at -80 with width 60 ends at -20 and is off screen.
    // A null widget counts as on screen, so callers check for null themselves.
    return !widget || widget->GetLeft() + float(widget->GetWidth()) >= 0.0f;
}

namespace {
bool Clickable(hxWidget* w)
{
    return w && w->GetPropertyIntByName("Visible") != 0 && w->GetPropertyIntByName("IgnoreMouseClicks") == 0;
}
} // namespace

// The first candidate in list order wins. The point is returned in the widgets' coordinates; x and
// y stay untouched when the result is null.
hxWidget* THiddenObjectGame::FindHintPickableObject(int& x, int& y)
{
    for (const TPickableObject& p : m_pickables) {
        if (!p.bVisible || p.bHidden || !p.bHintEnabled || !CanHintPickableObject(p.widgetName))
            continue;
        hxWidget* w = Find(p.widgetName);
        if (!Clickable(w))
            continue;
        // The centre is preset because GetWidgetHintPoint can return without writing. Its result
        // is relative to the widget, hence the added Left and Top.
        int px = w->GetWidth() / 2, py = w->GetHeight() / 2;
        GetWidgetHintPoint(w, px, py);
        x = int(w->GetLeft() + float(px));
        y = int(w->GetTop() + float(py));
        return w;
    }
    return nullptr;
}

// Yields two points: the object to take and the place to use it on. The target only has to exist;
// it need not be visible or clickable.
hxWidget* THiddenObjectGame::FindHintUsableObject(int& x1, int& y1, int& x2, int& y2)
{
    for (const TUsableObject& u : m_usables) {
        if (!u.bVisible || u.bHidden || !CanHintUsableObject(u.widgetName))
            continue;
        hxWidget* w = Find(u.widgetName);
        hxWidget* target = Find(u.onWidgetName);
        if (!Clickable(w) || !target)
            continue;
        int px = w->GetWidth() / 2, py = w->GetHeight() / 2;
        GetWidgetHintPoint(w, px, py);
        x1 = int(w->GetLeft() + float(px));
        y1 = int(w->GetTop() + float(py));
        px = target->GetWidth() / 2, py = target->GetHeight() / 2;
        GetWidgetHintPoint(target, px, py);
        x2 = int(target->GetLeft() + float(px));
        y2 = int(target->GetTop() + float(py));
        return target;
    }
    return nullptr;
}

hxWidget* THiddenObjectGame::FindHintHiddenObject(int& x, int& y)
{
    for (const THiddenObject& e : m_hidden) {
        // Entries whose display name starts with an asterisk are never offered as hints.
        if (!e.displayName.empty() && e.displayName[0] == '*')
            continue;
        for (const SubObject& s : e.sub) {
            if (s.bFound || !s.bAccesible || !s.bVisible)
                continue;
            hxWidget* w = Find(s.widgetName);
            if (!w || !IsWidgetOnScreen(w))
                continue;
            int px = w->GetWidth() / 2, py = w->GetHeight() / 2;
            GetWidgetHintPoint(w, px, py);
            x = int(w->GetLeft() + float(px));
            y = int(w->GetTop() + float(py));
            return w;
        }
    }
    return nullptr;
}

bool THiddenObjectGame::HintAtPickableObject()
{
    int x = 0, y = 0;
    if (!FindHintPickableObject(x, y))
        return false;
    if (m_hintManager)
        m_hintManager->HintToPoint(x, y, 0);
    // True means that a candidate exists, even when no hint manager is set to show it. The other
    // two HintAt methods answer in the same way.
    return true;
}

bool THiddenObjectGame::HintAtUsableObject()
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!FindHintUsableObject(x1, y1, x2, y2))
        return false;
    if (m_hintManager) {
        m_hintManager->HintToPoint(x1, y1, 0);
        m_hintManager->SecondHintToPoint(x2, y2, 0);
    }
    return true;
}

bool THiddenObjectGame::HintAtHiddenObject()
{
    int x = 0, y = 0;
    if (!FindHintHiddenObject(x, y))
        return false;
    if (m_hintManager)
        m_hintManager->HintToPoint(x, y, 0);
    return true;
}

const ImageLib::Image* THiddenObjectGame::HintImage(const std::string& name)
{
    auto it = m_hintImages.find(name);
    // The result is stored even when it is null, so an image that fails to load is not tried again
    // at each hint. The map keeps ownership, and the caller gets a borrowed pointer.
    if (it == m_hintImages.end())
        it = m_hintImages.emplace(name, std::shared_ptr<ImageLib::Image>(ImageLib::LoadImageWithAlpha(name))).first;
    return it->second.get();
}

// Finds a point on the visible, opaque part of the widget, so that a hint does not point at a
// transparent corner or hole. The result is an offset from the widget's top left corner.
void THiddenObjectGame::GetWidgetHintPoint(hxWidget* w, int& x, int& y)
{
    if (!w)
        return;
    const int left = int(w->GetLeft());
    const int top = int(w->GetTop());
    const int width = w->GetWidth();
    const int height = w->GetHeight();
    int x0 = left, y0 = top, x1 = left + width, y1 = top + height;
    if (hxManager* m = hxManager::Get()) {
        Fw::Rect r;
        m->GetLayerRect(&r, w->GetPropertyIntByName("Layer"));
        // Clips the widget to its layer. An empty layer rectangle is ignored, since clamping to it
        // would squeeze the widget to a single point.
        if (r.width > 0 && r.height > 0) {
            x0 = std::clamp(x0, r.x, r.x + r.width);
            x1 = std::clamp(x1, r.x, r.x + r.width);
            y0 = std::clamp(y0, r.y, r.y + r.height);
            y1 = std::clamp(y1, r.y, r.y + r.height);
        }
    }
    // Clamping keeps the corners in order, so only a negative width or height leads here; the
    // caller's preset point then stands.
    if (x0 > x1 || y0 > y1)
        return;
    std::string imageName;
    w->GetPropertyTextByName("Image", imageName);
    const ImageLib::Image* image = imageName.empty() ? nullptr : HintImage(imageName);
    if (!image || !image->bits) {
        x = width / 2;
        y = height / 2;
        return;
    }
    // The middle of the clipped part, turned back into a widget offset. With left = -40, width =
    // 100 and a layer starting at 0, x runs from 0 to 60 and the offset is 70.
    x = x0 - left + (x1 - x0) / 2;
    y = y0 - top + (y1 - y0) / 2;
    auto solid = [image](int px, int py) {
        if (px < 0 || py < 0 || px >= image->width || py >= image->height)
            return false;
        // The top byte of a pixel is its alpha; from 0xB0 (176 of 255) upwards it counts as solid.
        // Offsets in the widget are used as image pixels directly, without scaling.
        return (image->bits[size_t(py) * size_t(image->width) + size_t(px)] >> 24) >= 0xB0;
    };
    if (solid(x, y))
        return;
    const int R = std::max(width, height);
    if (R <= 1)
        return;
    const int cx = x, cy = y;
    // Searches outwards from the middle in square rings and stops at the first solid pixel it
    // meets. If none turns up, x and y keep the middle point.
    for (int r = 1; r < R; ++r) {
        for (int px = cx - r; px <= cx + r; ++px) {
            if (px >= 0 && px < width && cy - r >= 0 && cy - r < height) {
                if (solid(px, cy - r)) {
                    x = px, y = cy - r;
                    return;
                }
                if (cy + r >= 0 && cy + r < height && solid(px, cy + r)) {
                    x = px, y = cy + r;
                    return;
                }
            }
        }
        for (int py = cy - r; py <= cy + r; ++py) {
            if (cx - r >= 0 && cx - r < width && py >= 0 && py < height) {
                if (solid(cx - r, py)) {
                    x = cx - r, y = py;
                    return;
                }
                if (cx + r >= 0 && cx + r < width && solid(cx + r, py)) {
                    x = cx + r, y = py;
                    return;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- screens and developer helpers

void THiddenObjectGame::ChangeScreen(THiddenObjectGame* scene, ThxFunctorBase* functor, const std::string&, bool force)
{
    // Owning the functor from the first line means that every early return deletes it without
    // running it.
    std::unique_ptr<ThxFunctorBase> owned(functor);
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->PlaySound("SE_CLICK_CHANGESCREEN", false);
    hxAnimationManager* am = hxAnimationManager::Get();
    if (!am)
        return;
    // While a fade is still playing a further change is dropped, unless it is forced. This keeps a
    // double click from starting two changes.
    hxAnimation* fade = am->GetAnimation("screen\\fadeinfadeout\\fadeout_animation.xml");
    if (fade && fade->IsPlaying() && !force)
        return;
    // The zoom animation is named after the instance number of the target scene, or of this scene
    // when there is no target, and is created only once per number.
    const std::string zoom = "HOZOOMANIM" + std::to_string(scene ? scene->GetInstanceNumber() : m_instanceNumber);
    if (!am->IsRegistered(zoom))
        am->CreateAnimation(zoom);
    if (fade) {
        // Ownership passes to the animation here; release() keeps the functor from being deleted a
        // second time on return.
        fade->Play(owned.release(), false);
    } else if (owned) {
        // Without the fade the change still happens, at once.
        hxCallbackArgs args;
        owned->Call(&args);
    }
}

bool THiddenObjectGame::SceneHasPendingActions(int callerKey, THiddenObjectGame* scene)
{
    // The list starts with the caller's key, so a search that goes from scene to scene can tell
    // that the caller has already been visited.
    std::vector<int> visited{callerKey};
    return scene && scene->HasPendingActions(visited);
}

void THiddenObjectGame::DrawDebugOutlines(Fw::Graphics& g)
{
    g.color = Fw::Color(255, 0, 0, 255);
    hxManager* m = hxManager::Get();
    Fw::ImageFont* font = nullptr;
    // The font is optional: without it the frames are still drawn, only without names.
    if (gResourceCache)
        font = gResourceCache->GetFont("fonts\\DaisyRegular12.txt");
    if (font) {
        font->SetScale(1.0);
        font->Prepare();
        g.font = font;
    }
    const int margin = m ? m->GetScreenMarginX() : 0;
    auto outline = [&](const std::string& name) {
        hxWidget* w = Find(name);
        if (!Clickable(w))
            return;
        // Widget positions do not include the screen margin, so it is added to x for drawing.
        // Widgets that Clickable rejects get no frame.
        const int x = w->GetPropertyIntByName("Left") + int(margin);
        const int y = w->GetPropertyIntByName("Top");
        const int wd = w->GetPropertyIntByName("Width");
        const int ht = w->GetPropertyIntByName("Height");
        g.DrawLine(x, y, x + wd, y);
        g.DrawLine(x + wd, y, x + wd, y + ht);
        g.DrawLine(x + wd, y + ht, x, y + ht);
        g.DrawLine(x, y + ht, x, y);
        if (font)
            g.DrawTextLine(name, x, y, 0.0f, 0, -1, true);
    };
    for (const TTargetObject& t : m_targets)
        outline(t.widgetName);
    for (const TPickableObject& p : m_pickables)
        outline(p.widgetName);
    for (const TUsableObject& u : m_usables)
        outline(u.widgetName);
    for (const THiddenObject& e : m_hidden)
        for (const SubObject& s : e.sub)
            outline(s.widgetName);
}

bool THiddenObjectGame::IsTesterProfile()
{
    GameApp* app = GetGameApp();
    return app && app->IsTesterProfile();
}

bool THiddenObjectGame::IsCheaterProfile()
{
    GameApp* app = GetGameApp();
    return app && app->IsCheaterProfile();
}

void THiddenObjectGame::GiveTesterItem(const std::string& displayName, const std::string& widgetName)
{
    // Does nothing for ordinary profiles, so the call can stay in place in normal play.
    if (IsTesterProfile() && m_inventory)
        m_inventory->AddItem(displayName, widgetName, 0, 0, 0);
}
