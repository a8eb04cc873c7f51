// A picture widget without an image fills its rectangle with its colour, and a layout root's
// overlay colour lies over everything: over a third of the screen or more, opaque, it hides
// the scene and every window under it. An animation's keys count as much as the layout's
// own colour: a field made opaque by a fade is as covering as one that starts so.
#include "tools/contentkit/ContentKit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace contentkit {

namespace {

constexpr long long kScreenArea = 1024LL * 768LL;
constexpr uint32_t kOpaqueAlpha = 0x80;

// The value of the last setting of a property, null when the manifest sets none.
const std::string* PropertyOf(const KitWidget& w, const std::string& name)
{
    const std::string* value = nullptr;
    for (const auto& [key, v] : w.properties)
        if (key == name)
            value = &v;
    return value;
}

uint32_t ColourOf(const std::string* text, uint32_t byDefault)
{
    return text ? uint32_t(std::strtoul(text->c_str(), nullptr, 0)) : byDefault;
}

// The most opaque a widget's colour gets (`colour` times `animColour`, as drawn), by its
// layout and by every animation's keys, with the value that gives it; `from` names the
// animation, empty when the layout's own colours give it.
struct Opaquest {
    uint32_t alpha = 0;
    uint32_t argb = 0;
    std::string from;
};

Opaquest OpaquestColour(const Manifests& m, const std::string& widget, const std::string& colourProperty,
                        uint32_t colour, const char* animProperty, uint32_t animColour)
{
    const auto alphaOf = [](uint32_t c) { return c >> 24; };
    Opaquest best{alphaOf(colour) * alphaOf(animColour) / 255, colour, ""};
    for (const KitAnimation& a : m.animations)
        for (const auto& [track, keys] : a.tracks) {
            const size_t bar = track.find('|');
            if (bar == std::string::npos || track.compare(0, bar, widget) != 0)
                continue;
            const std::string property = track.substr(bar + 1);
            const bool isColour = property == colourProperty;
            if (!isColour && (!animProperty || property != animProperty))
                continue;
            for (const KitKey& k : keys) {
                const uint32_t v = ColourOf(&k.value, 0);
                const uint32_t alpha = alphaOf(v) * alphaOf(isColour ? animColour : colour) / 255;
                if (alpha > best.alpha)
                    best = {alpha, isColour ? v : colour, a.path};
            }
        }
    return best;
}

std::string Hex(uint32_t argb)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", argb);
    return hex;
}

} // namespace

std::vector<std::string> CoveringFillWarnings(const Manifests& m)
{
    std::vector<std::string> lines;
    for (const KitLayout& layout : m.layouts)
        for (const KitWidget& w : layout.widgets) {
            const std::string where = w.file + ":" + std::to_string(w.line) + ": layout " + layout.path + ": widget " +
                                      w.name + " ";
            if (w.className == "Screen") {
                const Opaquest o =
                    OpaquestColour(m, w.name, "OverlayColor", ColourOf(PropertyOf(w, "OverlayColor"), 0), nullptr,
                                   0xFFFFFFFFu);
                if (o.alpha >= kOpaqueAlpha && !w.fill)
                    lines.push_back(where + "is a layout root whose overlay colour is " + Hex(o.argb) +
                                    (o.from.empty() ? "" : " in animation " + o.from) +
                                    ": it covers the whole screen (\"@fill\" says a fill is meant)");
                continue;
            }
            if (w.className != "Bitmap" || w.fill || !w.hasRect)
                continue;
            const std::string* image = PropertyOf(w, "Image");
            if (!image || !image->empty())
                continue; // the kit draws a placeholder, or the manifest names a picture
            if (static_cast<long long>(w.width) * w.height * 3 < kScreenArea)
                continue;
            const Opaquest o = OpaquestColour(m, w.name, "Color", ColourOf(PropertyOf(w, "Color"), 0xFFFFFFFFu),
                                              "AnimColor", ColourOf(PropertyOf(w, "AnimColor"), 0xFFFFFFFFu));
            if (o.alpha < kOpaqueAlpha)
                continue;
            lines.push_back(where + "is a picture without an image, " + std::to_string(w.width) + " x " +
                            std::to_string(w.height) + ", in the opaque colour " + Hex(o.argb) +
                            (o.from.empty() ? "" : " in animation " + o.from) +
                            ": it covers what lies under it (a see-through colour draws nothing; \"@fill\" says a "
                            "fill is meant)");
        }
    return lines;
}

} // namespace contentkit
