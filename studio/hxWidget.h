#pragma once
// The property interface of every studio widget: a table of named, typed properties read
// and written as text, by index or by name. Layouts store nothing but these texts,
// animations drive widgets through them, game code sets them by name.
#include <cstdint>
#include <string>

#include "base/Numeric.h"
#include "graphics/Color.h"
#include "studio/hxMessage.h"

namespace Fw {
class Widget;
class Graphics;
}

// Property type codes.
enum hxPropertyType : int { kPropText = 0, kPropInt = 1, kPropColor = 2, kPropFloat = 3 };

// Flags of SetPropertyText.
enum : int {
    kPropFlagForceReport = 1, // report even an unchanged value; set by animations
    kPropFlagOnKey = 2,       // an animation frame that lies on a key
    kPropFlagSelected = 4,    // added to the report when the widget is editor-selected
    kPropFlagAutoSize = 8,    // image widget: fit the size to the image
    kPropFlagHoldKey = 16,    // an animation key that holds
};

struct hxPropertyInfo {
    const char* name; // null ends a table
    int type;
};

class hxWidget;

// What the class registry hands to a creator.
struct hxCreateInfo {
    std::string name;
    hxWidget* parent = nullptr;
    const char* className = ""; // the registry's own text, lives as long as the program
    std::string layoutPath;
};

class hxWidget {
public:
    virtual ~hxWidget() = default;

    virtual int GetPropertyCount() = 0;
    virtual const char* GetPropertyName(int i) = 0;
    // An index the class does not know leaves out untouched.
    virtual void GetPropertyText(int i, std::string& out) = 0;
    virtual void GetPropertyTextByName(const char* name, std::string& out) = 0;
    // An index the class does not know changes nothing.
    virtual void SetPropertyText(int i, const std::string& text, int flags) = 0;
    virtual void SetPropertyTextByName(const char* name, const std::string& text, int flags) = 0;
    virtual int GetPropertyIntByName(const char* name) = 0;
    virtual int GetPropertyInt(int i) = 0;
    virtual float GetPropertyFloatByName(const char* name) = 0;
    virtual float GetPropertyFloat(int i) = 0;
    virtual void SetPropertyInt(int i, int value, int flags) = 0;
    virtual void SetPropertyIntByName(const char* name, int value, int flags) = 0;
    virtual void SetPropertyFloat(int i, float value, int flags) = 0;
    virtual void SetPropertyFloatByName(const char* name, float value, int flags) = 0;
    virtual float GetLeft() = 0;
    virtual float GetTop() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetBottom() = 0;
    virtual int GetRight() = 0;
    virtual float GetLayerOffsetX() = 0;
    virtual float GetLayerOffsetY() = 0;
    virtual void SetLeft(float x) = 0;
    virtual void SetTop(float y) = 0;
    // 0 clears, 1 sets, 2 toggles the editor selection.
    virtual void SetEditorSelected(int mode) = 0;
    // The widget part of the bus; non-zero stops the bus.
    virtual int HandleMessage(const hxMessage* message, int flags, const char* name) = 0;
    virtual const char* GetClassName() = 0;
    virtual std::string GetName() = 0;
    virtual hxWidget* GetParent() = 0;
    virtual Fw::Widget* GetFwWidget() = 0;
    virtual void ApplyPosition() = 0;
    virtual int GetRawDataCount() = 0;
    virtual std::string GetRawData(int i) = 0;
    virtual void SetRawData(int i, const std::string& text) = 0;
    virtual void UpdateVideoFrame() = 0;
    virtual void GetDrawTransform(float* x, float* y, float* scale) = 0;

    // ---- beyond the property contract: what the manager and loaders need ----
    // -1 when the class has no property of that exact name.
    virtual int FindPropertyIndex(const char* name) = 0;
    virtual int GetPropertyType(int i) = 0;
    // The widget's name without a copy.
    virtual const std::string& GetNameRef() = 0;
    // Points the name at the manager's key; null makes the widget keep its own copy.
    virtual void SetNameKey(const std::string* key) = 0;
    virtual void SetParentWidget(hxWidget* parent) = 0;
    virtual bool IsEditorSelected() = 0;
    virtual bool IsEditorHidden() = 0;
    virtual bool IsEditorFrozen() = 0;
    virtual void SetEditorHidden(bool on) = 0;
    virtual void SetEditorFrozen(bool on) = 0;
    virtual int GetLayer() = 0;
};

// Truncation toward zero that stays defined for any value (data may hold 1e30 or nan).
inline int hxToInt(double v)
{
    return Fw::ToIntSaturated(v);
}

// Counts, sizes and rates that layouts and animations set are bounded where the property is
// set, by what a 1024 x 768 game can use; a hostile file must not turn them into endless
// loops or allocations. Positions and pixel sizes stay within this many pixels either way.
constexpr int kMaxLayoutPixels = 1 << 20;

// The value within lo..hi; nan gives lo.
inline int hxClampInt(double v, int lo, int hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : int(v);
}
inline float hxClampFloat(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}
inline int hxClampPixels(double v)
{
    return v != v ? 0 : hxClampInt(v, -kMaxLayoutPixels, kMaxLayoutPixels);
}
inline float hxClampLayoutPosition(float v)
{
    return v != v ? 0.0f : hxClampFloat(v, -float(kMaxLayoutPixels), float(kMaxLayoutPixels));
}

// Text conversions of the property types. Parsing is lenient: it stops at the first
// character that does not fit, and a text that does not parse gives 0.
int hxParseInt(const std::string& text);         // signed, base from the prefix
uint32_t hxParseColor(const std::string& text);  // unsigned, base from the prefix
float hxParseFloat(const std::string& text);     // decimal
int hxParseDecimal(const std::string& text);     // decimal leading digits
std::string hxIntText(int v);                    // "%d"
std::string hxColorText(const Fw::Color& c);     // "0x%08x" of 0xAARRGGBB
std::string hxFloatText(float v);                // "%1.5f"
std::string hxPositionText(float v);             // "%f"
// Numbers as a default-formatted stream writes them (six significant digits).
std::string FloatToString(double v);
std::string IntToString(int v);
