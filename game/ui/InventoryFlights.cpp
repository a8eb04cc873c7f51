// Flights of picked objects into the inventory bar and of dropped items back to their slot.
#include "game/ui/Inventory.h"
#include "game/ui/WindowOrder.h"

#include "game/ui/UiWidgets.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"

#include <algorithm>
#include <cmath>

namespace {

struct Point {
    float x, y;
};

// A cubic curve from p0 to p3 whose inner control points are pushed sideways.
struct FlightCurveInventoryFlights {
    // The ends p[0] and p[3] lie on the path, while p[1] and p[2] only pull it towards them.
    Point p[4];

    // The inner points start about a third and two thirds along the chord, then both shift by half
    // its length at right angles to it. From (100, 100) to (500, 400) the chord is 500 long with
    // direction (0.8, 0.6), so the shift is (150, -200) and p[1] moves from (232, 199) to (382,
    // -1).
    FlightCurveInventoryFlights(Point p0, Point p3)
    {
        const float ex = p3.x - p0.x, ey = p3.y - p0.y;
        p[0] = p0;
        p[3] = p3;
        // The clamp acts before the sideways shift, so a finished control point can still lie
        // outside 0 to 700.
        p[1] = {std::clamp(p0.x + 0.33f * ex, 0.0f, 700.0f), p0.y + 0.33f * ey};
        p[2] = {std::clamp(p0.x + 0.66f * ex, 0.0f, 700.0f), p0.y + 0.66f * ey};
        const float l = std::sqrt(ex * ex + ey * ey);
        // Equal end points give length 0; the direction then stays zero instead of dividing by it,
        // and the curve shrinks to a point.
        const float ux = l > 0.0f ? ex / l : 0.0f, uy = l > 0.0f ? ey / l : 0.0f;
        // The sign of ux picks the side so that the shift's y is never positive: flights to the
        // left and to the right both bow up the screen. A vertical chord bows sideways.
        const Point b = ux > 0.0f ? Point{0.5f * l * uy, 0.5f * l * -ux} : Point{0.5f * l * -uy, 0.5f * l * ux};
        for (int i = 1; i <= 2; ++i) {
            p[i].x += b.x;
            p[i].y += b.y;
        }
    }

    Point At(float t) const
    {
        const float s = 1.0f - t;
        // The four cubic Bezier weights add up to 1, so t = 0 gives p[0] and t = 1 gives p[3].
        const float a = s * s * s, b = 3.0f * s * s * t, c = 3.0f * s * t * t, d = t * t * t;
        return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
    }
};

void Key(hxAnimation* a, const char* property, const std::string& widget, int frame, const std::string& value)
{
    a->AddKey(property, widget.c_str(), 1, frame, value.c_str());
}

std::string I(int v)
{
    return IntToString(v);
}

std::string F(float v)
{
    return FloatToString(v);
}

hxAnimationManager* Animations()
{
    return hxAnimationManager::Get();
}

} // namespace

bool TInventory::IsInFlights(const hxWidget* widget) const
{
    // Matches by pointer over both lists, so it covers picked objects and dropped items alike.
    for (const auto* list : {&m_vFlyInFlights, &m_vReturnFlights})
        for (const InventoryFlight& f : *list)
            if (f.widget == widget)
                return true;
    return false;
}

bool TInventory::IsWidgetFlying(const hxWidget* widget) const
{
    return widget && IsInFlights(widget);
}

// Drops the records only. A finish callback that arrives afterwards matches no serial in
// RemoveFlight and is ignored.
void TInventory::ClearFlights()
{
    m_vFlyInFlights.clear();
    m_vReturnFlights.clear();
}

// The item's own bar widget makes the flight, wearing the scene object's picture, while the scene
// widget is hidden at once. The item has to be in the display list already, because without a
// stack slot it is taken to be the last entry there. With a null widget or no animation manager
// nothing changes.
void TInventory::FlyItemIn(hxWidget* S, hxWidget* I_)
{
    hxAnimationManager* m = Animations();
    if (!S || !I_ || !m)
        return;
    const std::string itemName = I_->GetName();
    int slot;
    const int stack = FindStackSlot(itemName);
    if (stack >= 0) {
        slot = stack - m_iFirstVisibleSlot;
    } else {
        std::vector<InventoryItem> list;
        BuildDisplayList(list);
        const int n = int(list.size());
        // With 3 entries and no scroll d is 3, so the item lands in slot 2 at x = 350. With 10
        // entries and no scroll the bar must move: the first visible entry becomes 2, and the last
        // one, index 9, sits in slot 7 at x = 725.
        const int d = n - m_iFirstVisibleSlot;
        if (d >= 0 && d <= 7) {
            slot = d - 1;
        } else {
            slot = 7;
            m_iFirstVisibleSlot = n - 8;
            // Setting position and target together makes the bar jump, so the slot under the
            // landing point is in place before the flight starts.
            m_scrollSpring.position = m_scrollSpring.target = float(m_iFirstVisibleSlot);
        }
    }
    const int targetX = 200 + 75 * slot;
    const int targetCx = hxToInt(float(targetX) + 44.8f);

    const std::string sceneName = S->GetName();
    // The shadow twin is optional.
    if (hxManager* m = hxManager::Get())
        if (hxWidget* shadow = m->FindWidgetIfAny(sceneName + "_sh"))
            shadow->SetPropertyTextByName("Visible", "0", 1);
    std::string sceneImage, ownImage;
    S->GetPropertyTextByName("Image", sceneImage);
    S->SetPropertyTextByName("Visible", "0", 0);
    // The item's own picture is kept here because the last key of the animation has to put it
    // back.
    I_->GetPropertyTextByName("Image", ownImage);
    I_->SetPropertyTextByName("Image", sceneImage, 0);
    I_->SetPropertyTextByName("OnClickCallback", "", 0);
    I_->SetPropertyIntByName("zOrder", ui::kZBarFlight, 0);

    hxAnimation* a = m->CreateAnimation(sceneName + "|flyout");
    m_vFlyInFlights.push_back({a->GetHandle(), I_, itemName});

    const int w = S->GetWidth(), h = S->GetHeight();
    // The place is read with its layer offset before the scene widget is moved to layer 0 below.
    const int left = hxToInt(S->GetLeft() + S->GetLayerOffsetX());
    const int top = hxToInt(S->GetTop());
    const float w0 = S->GetPropertyFloatByName("Width"), h0 = S->GetPropertyFloatByName("Height");
    S->SetPropertyTextByName("Layer", "0", 0);

    // This scale, which fits the picture into 100 by 100, serves only to estimate the distance
    // flown; it is not keyed.
    const float s = std::min({1.0f, w > 0 ? 100.0f / float(w) : 1.0f, h > 0 ? 100.0f / float(h) : 1.0f});
    const float dx = float(targetCx - hxToInt(float(w) * s * 0.5f) - left);
    const float dy = float(726 - hxToInt(float(h) * s * 0.5f) - top);
    // One frame per 30 pixels after 35 opening frames. The floor of 100 pixels keeps n at 38 or
    // more, so the division by n - 35 below cannot hit zero. A distance of 600 gives 55 frames.
    const int n = hxToInt(std::max(std::sqrt(dx * dx + dy * dy), 100.0f) * 0.033333335f + 35.0f);
    m_lastFlightFrames = n;

    const FlightCurveInventoryFlights curve({float(left + w / 2), float(top + h / 2)}, {float(targetCx), 726.0f});
    Key(a, "Visible", itemName, 0, "0");
    Key(a, "Width", itemName, 0, I(w));
    Key(a, "Height", itemName, 0, I(h));
    Key(a, "Left", itemName, 0, I(left));
    Key(a, "Top", itemName, 0, I(top));
    Key(a, "Visible", itemName, 1, "1");
    // Two pulses before take-off: 130 percent at frames 8 and 26, normal size at 17. Moving left
    // and up by 15 percent keeps the picture centred, so a width of 100 at x = 300 becomes 130 at
    // x = 285.
    for (int frame : {8, 26}) {
        Key(a, "Width", itemName, frame, I(w * 130 / 100));
        Key(a, "Height", itemName, frame, I(h * 130 / 100));
        Key(a, "Left", itemName, frame, I(left - w * 15 / 100));
        Key(a, "Top", itemName, frame, I(top - h * 15 / 100));
    }
    Key(a, "Width", itemName, 17, I(w));
    Key(a, "Height", itemName, 17, I(h));
    Key(a, "Left", itemName, 17, I(left));
    Key(a, "Top", itemName, 17, I(top));
    // The curve parameter gains this much per key, five frames apart. With n = 55 it is 0.25, so
    // frames 35, 40, 45 and 50 take t = 0, 0.25, 0.5 and 0.75, and the landing key supplies the
    // end.
    const float step = 5.0f / float(n - 35);
    float t = 0.0f;
    for (int frame = 35; frame < n; frame += 5, t += step) {
        const Point c = curve.At(t);
        // Size is blended over the whole flight from frame 0, not from take-off; the curve gives
        // the centre, hence the half size taken off below.
        const int cw = hxToInt(float(frame) * (89.6f - w0) / float(n) + w0);
        const int ch = hxToInt(float(frame) * (84.0f - h0) / float(n) + h0);
        Key(a, "Left", itemName, frame, I(hxToInt(c.x) - cw / 2));
        Key(a, "Top", itemName, frame, I(hxToInt(c.y) - ch / 2));
        Key(a, "Width", itemName, frame, I(cw));
        Key(a, "Height", itemName, frame, I(ch));
    }
    // Half of 89.6 is 44.8 and half of 84 is 42, so the slot's corner at y = 684 has its centre at
    // the 726 used for the curve.
    Key(a, "Left", itemName, n, F(float(targetCx) - 44.8f));
    Key(a, "Top", itemName, n, "684");
    Key(a, "Width", itemName, n, F(89.6f));
    Key(a, "Height", itemName, n, "84");
    // The own picture returns one frame after landing, when the widget already has its slot size.
    a->AddKey("Image", itemName.c_str(), 0, n + 1, ownImage.c_str());
    Key(a, "Width", itemName, n + 1, F(89.6f));
    Key(a, "Height", itemName, n + 1, "84");
    Key(a, "Left", itemName, n + 1, I(targetX));
    Key(a, "Top", itemName, n + 1, "684");
    a->PlayRange(0, n + 1, false, new ThxFunctor<TInventory>(this, &TInventory::OnFlyInFinished));
}

// Keys only position and visibility; the size comes from TInventory::Update, which sets it for
// returning items too. An item that is not held flies to x = 200, the first slot.
void TInventory::ReturnItemToSlot(hxWidget* I_)
{
    hxAnimationManager* m = Animations();
    if (!I_ || !m)
        return;
    const std::string itemName = I_->GetName();
    int targetX = 200;
    for (size_t i = 0; i < m_vItems.size(); ++i)
        if (m_vItems[i].inventoryWidgetName == itemName) {
            targetX = 200 + 75 * (int(i) - m_iFirstVisibleSlot);
            break;
        }
    I_->SetPropertyTextByName("OnClickCallback", "", 0);
    I_->SetPropertyIntByName("zOrder", ui::kZBarFlight, 0);
    hxAnimation* a = m->CreateAnimation(itemName + "|flyout");
    m_vReturnFlights.push_back({a->GetHandle(), I_, itemName});

    const int w = I_->GetWidth(), h = I_->GetHeight();
    const float left = I_->GetLeft(), top = I_->GetTop();
    const float s = std::min({1.0f, w > 0 ? 100.0f / float(w) : 1.0f, h > 0 ? 100.0f / float(h) : 1.0f});
    const float dx = float(targetX - hxToInt(float(w) * s * 0.5f)) - left;
    const float dy = float(684 - hxToInt(float(h) * s * 0.5f)) - top;
    // At least three frames: a drop on the slot itself still lands.
    const int n = std::max(3, hxToInt(std::max(std::sqrt(dx * dx + dy * dy), 100.0f) * 0.033333335f));
    m_lastFlightFrames = n;

    const FlightCurveInventoryFlights curve({left, top}, {float(targetX), 684.0f});
    Key(a, "Visible", itemName, 0, "0");
    Key(a, "Visible", itemName, 1, "1");
    // A 300 pixel return takes 10 frames with a step of 0.5, so the curve is sampled at frames 0
    // and 5 and the exact slot is keyed at 10.
    const float step = 5.0f / float(n);
    float t = 0.0f;
    for (int frame = 0; frame < n; frame += 5, t += step) {
        const Point c = curve.At(t);
        Key(a, "Left", itemName, frame, I(hxToInt(c.x)));
        Key(a, "Top", itemName, frame, I(hxToInt(c.y)));
    }
    Key(a, "Left", itemName, n, I(targetX));
    Key(a, "Top", itemName, n, "684");
    a->PlayRange(0, n, false, new ThxFunctor<TInventory>(this, &TInventory::OnReturnFinished));
}

// The finished animation is recognised by its serial, released, and its record replaced by the
// last one, so the order of a list means nothing. Missing arguments or an unknown serial leave the
// list as it is.
void TInventory::RemoveFlight(std::vector<InventoryFlight>& list, hxCallbackArgs* args)
{
    auto* finished = args ? static_cast<hxAnimation*>(args->sender) : nullptr;
    if (!finished)
        return;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].animation.serial != finished->Serial())
            continue;
        if (hxAnimationManager* m = Animations())
            m->ReleaseAnimationObject(finished);
        list[i] = std::move(list.back());
        list.pop_back();
        return;
    }
}

// Once the record is gone, Update lays the widget out as an ordinary bar item again.
void TInventory::OnFlyInFinished(hxCallbackArgs* args)
{
    RemoveFlight(m_vFlyInFlights, args);
}

void TInventory::OnReturnFinished(hxCallbackArgs* args)
{
    RemoveFlight(m_vReturnFlights, args);
}
