/*
 * Draws a sine-based curve as a chain of short line segments and exchanges its settings with the
 * studio as text. SetPropertyText parses values into the fields, and DrawContent samples WaveY
 * afresh at each draw, so a changed field shows at the next draw without any rebuild. Property
 * indices not handled here go to the common properties of the base.
 */
#include "studio/hxWidgetClasses.h"
#include "studio/hxSinus.h"

#include "app/WidgetManager.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>

// An entry's position is the index used by the switches in GetPropertyText and SetPropertyText, so
// an entry moved here must move there too: f_amp is entry 11, hence case 11.
const hxPropertyInfo hxSinus::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"Image", kPropText},
    {"AdditiveBlending", kPropInt},
    {"Color", kPropColor},
    {"Visible", kPropInt},
    {"Layer", kPropInt},
    {"f_type", kPropInt},
    {"f_amp", kPropFloat},
    {"f_freq", kPropFloat},
    {"f_offset", kPropFloat},
    {nullptr, 0},
};

hxSinus::hxSinus(const hxCreateInfo& info) : hxStripWidget(kProperties, info, 100, 100, false)
{
}

hxSinus::~hxSinus() = default;

void hxSinus::SetWidth(int w)
{
    hxStripWidget::SetWidth(std::clamp(w, 0, kMaxWaveWidth));
}

// With type 0, amplitude 100, frequency 1, phase 0 and height 100, u = 0.25 gives sin(pi/2) = 1
// and y = 100 + 50 = 150. An unknown type leaves w at 0: a flat line at mid-height.
float hxSinus::WaveY(float u) const
{
    const float p = u * 6.2831855f * frequency;
    const float f = phase;
    float w = 0;
    switch (type) {
    case 0: w = float(std::sin(double(p + f))); break;
    case 1: w = float(std::sin(double(0.5f * p + f))) + float(std::sin(double(f + p))); break;
    case 2:
        w = float(std::cos(double(0.5f * p + f))) + float(std::sin(double(f + p))) +
            0.33333334f * float(std::sin(double(p)));
        break;
    default: break;
    }
    return amplitude * w + float(height / 2);
}

void hxSinus::DrawContent(Fw::Graphics& g)
{
    ClipToLayer(g);
    g.drawMode = 0;
    g.color = colour;
    const int W = width;
    // Each segment ends at the point where the next one starts. A width of 0 skips the loop, so
    // the division by W never meets a zero.
    for (int i = 0; i < 2 * W; ++i)
        g.DrawLine(i, hxToInt(WaveY(float(i) / float(W))), i + 1, hxToInt(WaveY(float(i + 1) / float(W))));
}

void hxSinus::GetPropertyText(int i, std::string& out)
{
    switch (i) {
    case 5: out = image; break;
    case 6: out = hxIntText(additive); break;
    case 7: out = hxColorText(colour); break;
    case 10: out = hxIntText(type); break;
    case 11: out = hxPositionText(amplitude); break;
    case 12: out = hxPositionText(frequency); break;
    case 13: out = hxPositionText(phase); break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxSinus::SetPropertyText(int i, const std::string& text, int flags)
{
    auto real = [&](float old) { return FloatFromText(text, this, i, old, flags); };
    auto integer = [&](int old) { return IntFromText(text, this, i, old, flags); };
    switch (i) {
    case 5: image = ReportTextChange(text, this, i, image, flags); break;
    case 6: additive = integer(additive) != 0; break;
    case 7: colour = ColorFromText(text, this, i, colour, flags); break;
    case 10: type = integer(type); break;
    case 11: amplitude = real(amplitude); break;
    case 12: frequency = real(frequency); break;
    case 13: phase = real(phase); break;
    default: SetCommonPropertyText(i, text, flags); break;
    }
}

hxWidget* hxCreateSinus(const hxCreateInfo& info)
{
    return new hxSinus(info);
}
