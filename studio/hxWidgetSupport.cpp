// The non-template parts of hxWidgetEx and the property text conversions.
#include "studio/hxWidgetEx.h"

#include "app/AppBase.h"
#include "base/Utils.h"
#include "app/WidgetManager.h"
#include "platform/Clock.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

using Fw::DebugOut;
using Fw::FormatString;

int hxParseInt(const std::string& text)
{
    // Base 0 lets the prefix choose the base: "0x10" gives 16 and "010" gives 8. Text without a
    // leading number gives 0.
    return hxClampInt(double(std::strtol(text.c_str(), nullptr, 0)), INT32_MIN, INT32_MAX);
}

uint32_t hxParseColor(const std::string& text)
{
    // Parsed unsigned, so a colour with the top bit set, such as 0xff102030, keeps all its bits
    // instead of meeting the int limit of hxParseInt.
    return uint32_t(std::strtoul(text.c_str(), nullptr, 0));
}

float hxParseFloat(const std::string& text)
{
    return float(std::strtod(text.c_str(), nullptr));
}

int hxParseDecimal(const std::string& text)
{
    // Base 10 ignores prefixes: "010" gives 10, and "0x10" stops at the x and gives 0.
    return hxClampInt(double(std::strtol(text.c_str(), nullptr, 10)), INT32_MIN, INT32_MAX);
}

std::string hxIntText(int v)
{
    return FormatString("%d", v);
}

std::string hxColorText(const Fw::Color& c)
{
    return FormatString("0x%08x", c.ToARGB());
}

std::string hxFloatText(float v)
{
    // Five decimals are kept, so 0.000004 is written as 0.00000 and reads back as zero.
    return FormatString("%1.5f", double(v));
}

std::string hxPositionText(float v)
{
    return FormatString("%f", double(v));
}

std::string FloatToString(double v)
{
    std::ostringstream s;
    // The stream's default is six significant digits, not six decimals: 1234567 becomes
    // 1.23457e+06.
    s << v;
    return s.str();
}

std::string IntToString(int v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

namespace hxDetail {

bool EditorMode()
{
    hxManager* m = hxManager::Get();
    return m && m->IsEditorMode();
}

uint32_t Ticks()
{
    return platform::GetTickCount();
}

int ScreenMargin()
{
    hxManager* m = hxManager::Get();
    return m ? m->GetScreenMarginX() : 0;
}

float LayerOffsetX(unsigned layer)
{
    hxManager* m = hxManager::Get();
    return m ? m->GetLayerOffsetX(int(layer)) : 0.0f;
}

float LayerOffsetY(unsigned layer)
{
    hxManager* m = hxManager::Get();
    return m ? m->GetLayerOffsetY(int(layer)) : 0.0f;
}

Fw::Rect LayerRect(unsigned layer)
{
    // This rectangle is the answer while there is no manager.
    Fw::Rect r(-168, 0, 1360, 768);
    if (hxManager* m = hxManager::Get())
        m->GetLayerRect(&r, int(layer));
    return r;
}

static Fw::AppBase* App()
{
    hxManager* m = hxManager::Get();
    // The manager's application wins over the global one. Both can be null, so callers test the
    // result.
    return (m && m->GetApp()) ? m->GetApp() : Fw::gAppBase;
}

void ScreenTransform(float* cx, float* cy, float* scale, float* offsetsX, float* offsetsY)
{
    // With no application the outputs are not written, so the caller must set them beforehand.
    if (Fw::AppBase* app = App())
        app->GetScreenTransform(cx, cy, scale, offsetsX, offsetsY);
}

void LayerScreenTransform(unsigned layer, float* cx, float* cy, float* scale, float* offsetX, float* offsetY)
{
    if (Fw::AppBase* app = App())
        app->GetScreenTransformAt(layer, cx, cy, scale, offsetX, offsetY);
}

int SendToAll(const hxMessageWriter& m)
{
    hxManager* mgr = hxManager::Get();
    return mgr ? mgr->SendMessage(m.Get(), -1, nullptr) : 0;
}

void DeleteWidgetByName(const std::string& name)
{
    if (hxManager* m = hxManager::Get())
        m->DeleteWidget(name);
}

void QueueOverlay(Fw::Widget* w, int priority)
{
    // Uses the widget's own manager, not the hxManager singleton; a widget without one queues
    // nothing.
    if (w->manager)
        w->manager->QueueOverlayDraw(w, priority);
}

bool CtrlDown()
{
    return IsCtrlKeyDown();
}

void MouseDownDebug(const char* className, const char* name, int x, int y)
{
    DebugOut("MouseDown: %s, %s (%d:%d)\n", className, name, x, y);
}

void ReportChange(hxWidget* w, int index, int type, const std::string& oldText, const std::string& newText,
                  bool changed, int flags)
{
    // EditorMode is also false without a manager, so outside the editor no message is built.
    if (!EditorMode() || !w)
        return;
    // An unchanged value is still reported when the caller sets the force flag.
    if (!changed && !(flags & kPropFlagForceReport))
        return;
    // Must come before the message is built, since the flags are copied into it. Only the local
    // copy gains the selected bit.
    if (w->IsEditorSelected())
        flags |= kPropFlagSelected;
    // The order of the fields is part of the message: type, widget name, property name, old text,
    // new text, flags. A receiver has to read them in this same order.
    SendToAll(hxMessageWriter(kMsgPropertyChanged)
                  .Put(type)
                  .PutText(w->GetNameRef().c_str())
                  .PutText(w->GetPropertyName(index))
                  .PutText(oldText.c_str())
                  .PutText(newText.c_str())
                  .Put(flags));
}

CommonProperty CommonPropertyOf(const char* name)
{
    // A name's position here is cast straight to CommonProperty, so the order must match that
    // enum: "Width" yields value 2. The comparison is case-sensitive, and a name not listed yields
    // kNotCommon.
    static const char* const kNames[] = {"Top",     "Left",  "Width", "Height", "zOrder",
                                         "Visible", "Layer", "IgnoreMouseClicks"};
    for (int k = 0; k < int(std::size(kNames)); ++k)
        if (std::strcmp(name, kNames[k]) == 0)
            return CommonProperty(k);
    return kNotCommon;
}

void DetachFromTree(Fw::Widget* w)
{
    // Return after the parent has removed the widget, because the manager below is only for a
    // widget without a parent.
    if (w->parent) {
        w->parent->RemoveChild(w);
        return;
    }
    Fw::AppBase* app = App();
    if (app && app->widgetManager)
        app->widgetManager->RemoveChild(w);
}

} // namespace hxDetail
